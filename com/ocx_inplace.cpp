// The in-place container interfaces a hosted control activates through: the
// frame, the UI window, the in-place site and the simple frame site. A form
// has no menus, toolbars or status line to share, so most requests are
// refused; what matters is the window, the rectangle and the active object.
#include <cstring>

#include "../gui/gui_model.h"
#include "../platform/gdi/gdi.h"
#include "ocx_hosting.h"
#include "ocx_site.h"

namespace {

// Implements the container side of in-place activation as plain functions set out in method
// tables, one table per interface. The objects hold just an object number, and each call looks up
// the current site record, window or rectangle from it. The control learns its window and
// rectangle through get_window_context, reports its active object through set_active_object, and
// asks to be moved through on_pos_rect_change. Identity and counting come from the site_*
// functions shared by the four tables.
constexpr IID IID_IOleInPlaceFrame = {0x116, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr int INPLACE_UI_DEACTIVATE = 6, INPLACE_SET_OBJECT_RECTS = 7;

struct size_pair {
    int32_t cx, cy;
};

// Passed to the control as raw memory, so field order and sizes are part of the interface.
struct frame_info {
    uint32_t cb;
    int32_t mdi_app;
    uintptr_t frame;
    void* accelerators;
    uint32_t accelerator_count;
};
// With 8-byte pointers: 4 + 4 + 8 + 8 + 4 makes 28, padded to 32.
static_assert(sizeof(frame_info) == 32);

// Calls method number slot through the object's method table, whose address is the object's first
// word. The function type is built from the arguments as passed, so each must have exactly the
// type the method expects; hence the casts at the call sites.
template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

HRESULT not_implemented_0(com_iface*) { return E_NOTIMPL; }
HRESULT not_implemented_ptr(com_iface*, void*) { return E_NOTIMPL; }
HRESULT not_implemented_int(com_iface*, int32_t) { return E_NOTIMPL; }
HRESULT accepted_0(com_iface*) { return S_OK; }
HRESULT accepted_ptr(com_iface*, const void*) { return S_OK; }
HRESULT accepted_int(com_iface*, int32_t) { return S_OK; }

// The window is looked up at each call, not kept in the interface object.
HRESULT get_window(com_iface* p, uintptr_t* out) {
    if (!out) return E_POINTER;
    *out = ocx_container_window(p->object_number);
    return S_OK;
}

// The active object is what keystrokes go to: the new one is counted before
// the old one goes, so the same object given twice survives.
HRESULT set_active_object(com_iface* p, IUnknown* active, const OLECHAR*) {
    if (active) active->AddRef();
    control_interface_table* t = ocx_site_record(p->object_number);
    if (!t) {
        // Nowhere to keep the object, so the reference just taken is given back and the call still
        // succeeds.
        if (active) active->Release();
        return S_OK;
    }
    IUnknown* old = t->slots[CT_INPLACE_ACTIVE];
    // The slot owns the reference taken above. A null active object simply empties it.
    t->slots[CT_INPLACE_ACTIVE] = active;
    if (old) old->Release();
    return S_OK;
}

HRESULT insert_menus(com_iface*, void*, void*) { return E_NOTIMPL; }
HRESULT set_menu(com_iface*, void*, void*, uintptr_t) { return E_NOTIMPL; }
HRESULT set_status_text(com_iface*, const OLECHAR*) { return E_NOTIMPL; }
HRESULT translate_accelerator(com_iface*, void*, uint16_t) { return E_NOTIMPL; }

HRESULT get_window_context(com_iface* p, IUnknown** frame, IUnknown** document, RECT* position, RECT* clip,
                           frame_info* info) {
    int32_t n = p->object_number;
    if (info) {
        // The caller's cb is overwritten, not checked.
        info->cb = sizeof(frame_info);
        info->mdi_app = 0;
        info->frame = ocx_container_window(n);
        // the program's accelerators: this build carries no "Accel" resource
        info->accelerators = nullptr;
        info->accelerator_count = 1;
    }
    if (frame) {
        *frame = nullptr;
        // The query goes through the same site, so the control gets the frame made for this object
        // number, with a reference that it must release. If none is found the pointer stays null
        // and the call still returns S_OK.
        site_query_interface(p, IID_IOleInPlaceFrame, reinterpret_cast<void**>(frame));
    }
    if (document) *document = nullptr;
    RECT r{};
    ocx_object_rect(n, &r);
    if (position) *position = r;
    // Clip and position are the same rectangle, so the control may draw over its whole area.
    if (clip) *clip = r;
    return S_OK;
}

// The pair comes by value, as the interface defines it, not by pointer.
HRESULT scroll(com_iface*, size_pair) { return E_NOTIMPL; }

HRESULT deactivate_and_undo(com_iface* p) {
    control_interface_table* t = ocx_site_record(p->object_number);
    // The control is asked to drop its user interface but stays active in place; there is no undo
    // step.
    if (IUnknown* ip = t ? t->slots[CT_INPLACE_OBJECT] : nullptr) call_slot(ip, INPLACE_UI_DEACTIVATE);
    return S_OK;
}

// The control's own move is always taken: the site places it there.
HRESULT on_pos_rect_change(com_iface* p, const RECT* r) {
    // ocx_site_record also answers for OLE client objects; the test for a hosted site limits moves
    // to hosted controls.
    control_interface_table* t = ocx_hosted_site(p->object_number) ? ocx_site_record(p->object_number) : nullptr;
    IUnknown* ip = t ? t->slots[CT_INPLACE_OBJECT] : nullptr;
    if (!ip || !r) return S_OK;
    RECT box = *r;
    // The same box serves as position and clip. The object's own rectangle follows only when the
    // control accepts it, so the two stay in step after a refusal.
    if (call_slot(ip, INPLACE_SET_OBJECT_RECTS, static_cast<const RECT*>(&box), static_cast<const RECT*>(&box)) ==
        S_OK)
        ocx_rect_taken(p->object_number, box);
    return S_OK;
}

// S_OK from the filter tells the control to go on with the message itself.
HRESULT message_filter(com_iface*, uintptr_t, uint32_t, uintptr_t, intptr_t, void*, void*) { return S_OK; }
HRESULT post_message_filter(com_iface*, uintptr_t, uint32_t, uintptr_t, intptr_t, void*, uint32_t) { return S_OK; }

#define M(f) reinterpret_cast<com_method>(&f)

// The place in the table is the method's slot number, so order is binding: IUnknown's three first,
// then the interface's methods in their declared order. A function put in the wrong place would be
// called with another method's arguments.
const com_method frame_methods[] = {
    M(site_query_interface), M(site_add_ref),          M(site_release),      M(get_window),
    M(not_implemented_int),  M(not_implemented_ptr),   M(accepted_ptr),      M(not_implemented_ptr),
    M(set_active_object),    M(insert_menus),          M(set_menu),          M(not_implemented_ptr),
    M(set_status_text),      M(not_implemented_int),   M(translate_accelerator)};

const com_method ui_window_methods[] = {
    M(site_query_interface), M(site_add_ref),        M(site_release),        M(get_window),
    M(not_implemented_int),  M(not_implemented_ptr), M(not_implemented_ptr), M(not_implemented_ptr),
    M(set_active_object)};

// Slots 5 to 7, asking leave to activate and reporting activation, must succeed or the control
// would not go in place. Slots 10 and 11 take note of deactivation without doing anything.
const com_method site_methods[] = {
    M(site_query_interface), M(site_add_ref),         M(site_release),     M(get_window),
    M(not_implemented_int),  M(accepted_0),           M(accepted_0),       M(accepted_0),
    M(get_window_context),   M(scroll),               M(accepted_int),     M(accepted_0),
    M(not_implemented_0),    M(deactivate_and_undo),  M(on_pos_rect_change)};

const com_method simple_frame_methods[] = {M(site_query_interface), M(site_add_ref), M(site_release),
                                           M(message_filter), M(post_message_filter)};

#undef M

}  // namespace

// These four are called from site_interface_set_new, which stores the results in the slots that
// site_query_interface answers from.
com_iface* inplace_frame_new(int32_t n) { return com_iface_new(frame_methods, "IOLEINPLACEFRAME", n); }
com_iface* inplace_site_new(int32_t n) { return com_iface_new(site_methods, "IOLEINPLACESITE", n); }
com_iface* inplace_ui_window_new(int32_t n) { return com_iface_new(ui_window_methods, "IOLEINPLACEUIWINDOW", n); }
com_iface* simple_frame_site_new(int32_t n) { return com_iface_new(simple_frame_methods, "ISIMPLEFRAMESITE", n); }
