// IOleClientSite for a hosted control's site: the methods the control calls
// to save, show and lay itself out, each accepted; no moniker; the container
// as the site's own QueryInterface finds it.
#include "client_site.h"
#include "ocx_site.h"

namespace {

constexpr IID container_iid = {0x0000011B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT save_object(com_iface*) { return S_OK; }
HRESULT get_moniker(com_iface*, uint32_t, uint32_t, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
// The query's own answer: a site without a container says E_NOINTERFACE.
HRESULT get_container(com_iface* p, void** out) { return site_query_interface(p, container_iid, out); }
HRESULT show_object(com_iface*) { return S_OK; }
HRESULT on_show_window(com_iface*, int32_t) { return S_OK; }
HRESULT request_new_object_layout(com_iface*) { return S_OK; }

const com_method client_site_methods[9] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&save_object),
    reinterpret_cast<com_method>(&get_moniker),
    reinterpret_cast<com_method>(&get_container),
    reinterpret_cast<com_method>(&show_object),
    reinterpret_cast<com_method>(&on_show_window),
    reinterpret_cast<com_method>(&request_new_object_layout),
};

}  // namespace

com_iface* client_site_new(int32_t object_number) {
    return com_iface_new(client_site_methods, "IOLECLIENTSITE", object_number);
}
