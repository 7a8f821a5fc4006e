// The IOleObject an exported control offers its container: the client site
// and host names kept, verbs, extents, the one advise sink and misc status.
#include <cstdlib>

#include "../platform/com/ole_advise.h"
#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "ole_server.h"
#include "server_objects.h"

using namespace axc;

namespace {

// Answers a container that drives a control through IOleObject. Most methods only unpack the
// object number and call the control's own operations, which keep the site, the names and the
// extents; the advise sink is held in the interface object itself. advise and unadvise exchange
// it, close notifies it, and let_go, set as the release hook, drops it at tear-down. The
// connection counter is shared, so the numbers run on from one control to the next.
uint32_t advise_counter = 0;   // each Advise's connection number, the first 1
constexpr uint32_t MISC_STATUS = 131473;   // recompose on resize, no links inside, inside-out, active when visible, site first

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }
HRESULT fine(com_iface*) { return S_OK; }

HRESULT set_client_site(com_iface* p, IUnknown* site) {
    activex_set_client_site(p->object_number, site);
    return S_OK;
}

HRESULT get_client_site(com_iface* p, IUnknown** out) {
    if (!out) return E_POINTER;
    IUnknown** s = activex_site_record(p->object_number);
    *out = s ? s[SITE_CLIENT] : nullptr;
    // COM hands out counted pointers, so the caller owns this reference. Without a site it gets
    // null and still S_OK.
    if (*out) (*out)->AddRef();
    return S_OK;
}

HRESULT set_host_names(com_iface* p, const char16_t* application, const char16_t* document) {
    activex_set_host_names(p->object_number, application, document);
    return S_OK;
}

// The site is let go first, then the window, and the sink hears of the close last. The sink stays
// held until unadvise, a new advise or let_go drops it. The save option is not used.
HRESULT close(com_iface* p, uint32_t) {
    auto* o = reinterpret_cast<ole_object_iface*>(p);
    activex_set_client_site(p->object_number, nullptr);
    activex_destroy_window(p->object_number);
    if (IUnknown* sink = o->advise_sink) call_slot<void>(sink, SINK_ON_CLOSE);
    return S_OK;
}

HRESULT do_verb(com_iface* p, int32_t verb, const MSG*, IUnknown*, int32_t, HWND parent, const RECT* position) {
    return activex_do_verb(p->object_number, verb, parent, position);
}

HRESULT get_user_class_id(com_iface* p, CLSID* out) {
    if (!out) return E_POINTER;
    server_part* sp = ole_server_part(p->object_number);
    if (!sp || !sp->server) return E_UNEXPECTED;
    *out = sp->server->clsid;
    return S_OK;
}

// Looks the name up in the registry by the control's CLSID. OleRegGetUserType allocates the string
// with the task allocator, so the caller must free it; when no CLSID is found the result stays
// null.
HRESULT get_user_type(com_iface* p, uint32_t form, char16_t** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CLSID c{};
    HRESULT h = get_user_class_id(p, &c);
    return FAILED(h) ? h : OleRegGetUserType(c, form, out);
}

HRESULT set_extent(com_iface* p, uint32_t aspect, const SIZEL_* size) {
    return activex_set_extent(p->object_number, aspect, size);
}

HRESULT get_extent(com_iface* p, uint32_t aspect, SIZEL_* out) { return activex_get_extent(p->object_number, aspect, out); }

// Holds one sink at a time, so a second call replaces the first. The first call gives connection 1
// and the next 2, even when it is made on another control.
HRESULT advise(com_iface* p, IUnknown* sink, uint32_t* connection) {
    if (!connection) return E_POINTER;
    auto* o = reinterpret_cast<ole_object_iface*>(p);
    // The new sink is counted before the old one is released, so advising the same sink again
    // cannot destroy it in between.
    if (sink) sink->AddRef();
    IUnknown* old = o->advise_sink;
    o->advise_sink = sink;
    if (old) old->Release();
    *connection = ++advise_counter;
    return S_OK;
}

HRESULT unadvise(com_iface* p, uint32_t) {
    auto* o = reinterpret_cast<ole_object_iface*>(p);
    IUnknown* old = o->advise_sink;
    // Cleared before Release, so a call back into this object during the release does not meet the
    // old sink.
    o->advise_sink = nullptr;
    if (old) old->Release();
    return S_OK;
}

HRESULT get_misc_status(com_iface*, uint32_t, uint32_t* out) {
    if (!out) return E_POINTER;
    *out = MISC_STATUS;
    return S_OK;
}

void let_go(com_iface* p) {
    auto* o = reinterpret_cast<ole_object_iface*>(p);
    IUnknown* old = o->advise_sink;
    o->advise_sink = nullptr;
    if (old) old->Release();
}

// The 21 entries after IUnknown's three follow IOleObject's own order; a method that is not
// offered keeps its place, since callers go by position.
const com_method methods[24] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&set_client_site),
    reinterpret_cast<com_method>(&get_client_site),
    reinterpret_cast<com_method>(&set_host_names),
    reinterpret_cast<com_method>(&close),
    reinterpret_cast<com_method>(&not_implemented),   // SetMoniker
    reinterpret_cast<com_method>(&not_implemented),   // GetMoniker
    reinterpret_cast<com_method>(&not_implemented),   // InitFromData
    reinterpret_cast<com_method>(&not_implemented),   // GetClipboardData
    reinterpret_cast<com_method>(&do_verb),
    reinterpret_cast<com_method>(&not_implemented),   // EnumVerbs
    reinterpret_cast<com_method>(&fine),              // Update
    reinterpret_cast<com_method>(&fine),              // IsUpToDate
    reinterpret_cast<com_method>(&get_user_class_id),
    reinterpret_cast<com_method>(&get_user_type),
    reinterpret_cast<com_method>(&set_extent),
    reinterpret_cast<com_method>(&get_extent),
    reinterpret_cast<com_method>(&advise),
    reinterpret_cast<com_method>(&unadvise),
    reinterpret_cast<com_method>(&not_implemented),   // EnumAdvise
    reinterpret_cast<com_method>(&get_misc_status),
    reinterpret_cast<com_method>(&not_implemented),   // SetColorScheme
};

}  // namespace

com_iface* object_iface_new(int32_t n) {
    com_iface* p = com_iface_new(methods, "IOLEOBJECT", n, sizeof(ole_object_iface));
    // The tear-down of the interface array reaches let_go only through this hook, so without it
    // the container's sink would stay counted.
    if (p) p->release_hook = let_go;
    return p;
}
