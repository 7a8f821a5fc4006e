// The small interface objects of an exported control: IOleControl, the two
// in-place interfaces and IProvideClassInfo2, each calling the control's
// own operations with the object number it carries.
#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "connection_points.h"
#include "ole_server.h"
#include "server_objects.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"

using namespace axc;

// Filled by the ambient module: a change the container announced.
int (*activex_ambient_change_hook)(int n, int32_t dispid) = nullptr;

namespace {

// Serves the container's calls on four small interfaces of a control. The factories at the end
// pair a method table with an object number, and the methods read that number back from the
// com_iface they are called on. The window, the server part and the site record are looked up
// afresh in each call that needs them. The tables share one query, add-ref and release trio, and
// the two in-place tables also share get_window.
HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }
HRESULT fine(com_iface*) { return S_OK; }

// ---- IOleControl ----
struct control_info_ {
    uint32_t cb;
    void* accelerators;
    uint16_t count;
    uint32_t flags;
};

// Reports that there is no accelerator table. The fields are cleared although the call fails, so a
// container that ignores the result reads a count of 0; cb stays as the caller set it.
HRESULT get_control_info(com_iface*, control_info_* info) {
    if (info) {
        info->accelerators = nullptr;
        info->count = 0;
        info->flags = 0;
    }
    return E_NOTIMPL;
}

// The change is only passed on through the hook, which may be null; the container gets S_OK either
// way.
HRESULT on_ambient_property_change(com_iface* p, int32_t dispid) {
    if (activex_ambient_change_hook) activex_ambient_change_hook(p->object_number, dispid);
    return S_OK;
}

HRESULT freeze_events(com_iface* p, int32_t freeze) {
    com_point_freeze_events(p->object_number, freeze);
    return S_OK;
}

// The entries after IUnknown's three stand in IOleControl's own order. A container calls by
// position, so a method that does nothing must still hold its place; the other tables here follow
// the same rule.
const com_method control_methods[7] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_control_info),
    reinterpret_cast<com_method>(&not_implemented),   // OnMnemonic
    reinterpret_cast<com_method>(&on_ambient_property_change),
    reinterpret_cast<com_method>(&freeze_events),
};

// ---- IOleInPlaceObject and IOleInPlaceActiveObject ----
HRESULT get_window(com_iface* p, HWND* out) {
    if (!out) return E_POINTER;
    *out = HWND(gui_window_handle(p->object_number));
    return S_OK;
}

HRESULT inplace_deactivate(com_iface* p) {
    activex_set_active_object(p->object_number, false);
    return S_OK;
}

// Acts only while the UI-active bit is set, so calling it again afterwards returns S_OK without
// telling the container twice.
HRESULT ui_deactivate(com_iface* p) {
    int n = p->object_number;
    server_part* sp = ole_server_part(n);
    if (!sp || !(sp->server_flags & SERVER_UI_ACTIVE)) return S_OK;
    IUnknown** site = activex_site_record(n);
    if (site && site[SITE_INPLACE]) call_slot(site[SITE_INPLACE], INPLACE_ON_UI_DEACTIVATE, 0);
    // The call into the container may run code that tears the server part down, so the pointer is
    // fetched again and not reused.
    if ((sp = ole_server_part(n))) sp->server_flags &= ~SERVER_UI_ACTIVE;
    return S_OK;
}

// Turns the rectangle's corners into a position and a size: left 10 and right 110 give x 10 and
// width 100. The clipping rectangle is not used, and without a window or a position nothing moves.
HRESULT set_object_rects(com_iface* p, const RECT* position, const RECT*) {
    HWND w = HWND(gui_window_handle(p->object_number));
    if (w && position)
        MoveWindow(w, position->left, position->top, position->right - position->left, position->bottom - position->top, 1);
    return S_OK;
}

const com_method inplace_methods[9] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_window),
    reinterpret_cast<com_method>(&not_implemented),   // ContextSensitiveHelp
    reinterpret_cast<com_method>(&inplace_deactivate),
    reinterpret_cast<com_method>(&ui_deactivate),
    reinterpret_cast<com_method>(&set_object_rects),
    reinterpret_cast<com_method>(&not_implemented),   // ReactivateAndUndo
};

HRESULT translate_accelerator(com_iface* p, const MSG* m) { return activex_translate_accelerator(p->object_number, m); }

// IOleWindow's two methods come first, as in the table above, then the five of
// IOleInPlaceActiveObject. The last four are accepted without action.
const com_method active_methods[10] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_window),
    reinterpret_cast<com_method>(&not_implemented),   // ContextSensitiveHelp
    reinterpret_cast<com_method>(&translate_accelerator),
    reinterpret_cast<com_method>(&fine),   // OnFrameWindowActivate
    reinterpret_cast<com_method>(&fine),   // OnDocWindowActivate
    reinterpret_cast<com_method>(&fine),   // ResizeBorder
    reinterpret_cast<com_method>(&fine),   // EnableModeless
};

// ---- IProvideClassInfo2 ----
constexpr int LIB_GET_TYPE_INFO_OF_GUID = 6;

// Asks the type library for the description of the control's class by its CLSID. The result is
// null beforehand, so a missing library or server part leaves no stray pointer with the caller.
HRESULT get_class_info(com_iface* p, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    server_interface_array* a = server_of_object(p->object_number);
    server_part* sp = ole_server_part(p->object_number);
    if (!a || !a->type_library || !sp || !sp->server) return E_FAIL;
    return call_slot(a->type_library, LIB_GET_TYPE_INFO_OF_GUID, &sp->server->clsid, out);
}

// Gives the container the IID under which to connect a sink for the control's events. Unlike
// get_class_info it needs no type library, only the server record.
HRESULT get_guid(com_iface* p, uint32_t kind, GUID* out) {
    if (!out) return E_POINTER;
    if (kind != 1) return E_INVALIDARG;   // only the default source dispinterface
    server_part* sp = ole_server_part(p->object_number);
    if (!sp || !sp->server) return E_FAIL;
    *out = sp->server->event_iid;
    return S_OK;
}

const com_method class_info_methods[5] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_class_info),
    reinterpret_cast<com_method>(&get_guid),
};

}  // namespace

com_iface* control_iface_new(int32_t n) { return com_iface_new(control_methods, "IOLECONTROL", n); }
com_iface* inplace_object_new(int32_t n) { return com_iface_new(inplace_methods, "IOLEINPLACEOBJECT", n); }
com_iface* inplace_active_object_new(int32_t n) { return com_iface_new(active_methods, "IOLEINPLACEACTIVEOBJECT", n); }
com_iface* class_info_new(int32_t n) { return com_iface_new(class_info_methods, "IPROVIDECLASSINFO2", n); }
