// The view object of an exported control: its stored extents, the
// container's advise sink, and a placeholder drawn while its window is hidden.
#include <cstdlib>

#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "ole_server.h"
#include "server_objects.h"
#include "../gui/gui_model.h"

using namespace axc;

namespace {

constexpr uint32_t CAPTION_UNITS = 256;
constexpr unsigned DT_CENTER_ = 0x1, DT_VCENTER_ = 0x4, DT_SINGLELINE_ = 0x20;
constexpr int TRANSPARENT_ = 1;

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }

HRESULT draw(com_iface* p, uint32_t, int32_t, void*, void*, HDC, HDC dc, const RECT* bounds) {
    int n = p->object_number;
    HWND w = HWND(gui_window_handle(n));
    // the running control paints itself
    if (w && IsWindowVisible(w)) return S_OK;
    // Checked only after the visibility test, so a visible control answers S_OK even without a
    // device context or bounds.
    if (!dc || !bounds) return E_INVALIDARG;
    int before = SetBkMode(dc, TRANSPARENT_);
    char16_t caption[CAPTION_UNITS];
    // The fixed text stands in when the class has no name or an empty one.
    if (!ole_server_class_name(n, caption, CAPTION_UNITS) || !caption[0]) {
        const char* fallback = "Tavrel APL OCX Control";
        uint32_t k = 0;
        for (; fallback[k]; k++) caption[k] = char16_t(fallback[k]);
        caption[k] = 0;
    }
    // DrawTextW takes a writable rectangle, while bounds is const.
    RECT r = *bounds;
    // The length -1 relies on the caption's closing 0, and vertical centring works only together
    // with the single-line flag.
    DrawTextW(dc, caption, -1, &r, DT_CENTER_ | DT_VCENTER_ | DT_SINGLELINE_);
    SetBkMode(dc, before);
    return S_OK;
}

HRESULT set_advise(com_iface* p, uint32_t aspects, uint32_t flags, IUnknown* sink) {
    auto* v = reinterpret_cast<view_object*>(p);
    IUnknown* old = v->advise_sink;
    // The field is emptied before the release, so a call coming back in during Release does not
    // find the old sink.
    v->advise_sink = nullptr;
    if (old) old->Release();
    v->advise_aspects = aspects;
    v->advise_flags = flags;
    v->advise_sink = sink;
    if (sink) sink->AddRef();
    return S_OK;
}

// Each output is optional. A sink handed out carries a reference the caller must release.
HRESULT get_advise(com_iface* p, uint32_t* aspects, uint32_t* flags, IUnknown** sink) {
    auto* v = reinterpret_cast<view_object*>(p);
    if (aspects) *aspects = v->advise_aspects;
    if (flags) *flags = v->advise_flags;
    if (sink) {
        if (v->advise_sink) v->advise_sink->AddRef();
        *sink = v->advise_sink;
    }
    return S_OK;
}

HRESULT get_extent(com_iface* p, uint32_t aspect, int32_t, void*, SIZEL_* out) {
    return activex_get_extent(p->object_number, aspect, out);
}

// Serves both as the release hook and through view_object_let_go; clearing the field makes a
// second call do nothing.
void let_go(com_iface* p) {
    auto* v = reinterpret_cast<view_object*>(p);
    IUnknown* old = v->advise_sink;
    v->advise_sink = nullptr;
    if (old) old->Release();
}

// The table's address also marks an interface as a view object: view_object_changed and
// view_object_let_go compare it before they cast.
const com_method methods[10] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&draw),
    reinterpret_cast<com_method>(&not_implemented),   // GetColorSet
    reinterpret_cast<com_method>(&not_implemented),   // Freeze
    reinterpret_cast<com_method>(&not_implemented),   // Unfreeze
    reinterpret_cast<com_method>(&set_advise),
    reinterpret_cast<com_method>(&get_advise),
    reinterpret_cast<com_method>(&get_extent),
};

}  // namespace

view_object* view_object_new(int32_t n) {
    // The larger size makes room for the advise fields behind the com_iface part, which the casts
    // in this file rely on.
    com_iface* p = com_iface_new(methods, "IVIEWOBJECT2", n, sizeof(view_object));
    if (p) p->release_hook = let_go;
    return reinterpret_cast<view_object*>(p);
}

void view_object_changed(com_iface* p) {
    if (!p || p->impl_table != methods) return;
    auto* v = reinterpret_cast<view_object*>(p);
    // Only a sink that asked for aspect bit 1 is told: aspects 5 passes the test, 4 does not.
    if (v->advise_sink && (v->advise_aspects & 1)) call_slot<void>(v->advise_sink, SINK_ON_VIEW_CHANGE, 1u, -1);
}

void view_object_let_go(com_iface* p) {
    if (p && p->impl_table == methods) let_go(p);
}
