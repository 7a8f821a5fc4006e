// The IOleItemContainer a control site offers: it holds no items, so every
// request has one fixed answer.
#include "array_streams.h"
#include "ocx_site.h"

namespace {

// Answers IOleItemContainer for a control site with fixed results and no state of its own: parsing
// and enumeration are not implemented, and a lookup finds no object. Each method with an out
// pointer clears it when one is given, so a failed call leaves no stale pointer behind. Identity
// and reference counting go to the site functions that head the table.
HRESULT ic_parse_display_name(com_iface*, void*, OLECHAR*, ULONG*, void** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}
HRESULT ic_enum_objects(com_iface*, uint32_t, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT ic_lock_container(com_iface*, int) { return S_OK; }
HRESULT ic_get_object(com_iface*, OLECHAR*, uint32_t, void*, const IID&, void** out) {
    if (out) *out = nullptr;
    return MK_E_NOOBJECT;
}
HRESULT ic_get_object_storage(com_iface*, OLECHAR*, void*, const IID&, void** out) {
    if (out) *out = nullptr;
    return E_FAIL;
}
HRESULT ic_is_running(com_iface*, OLECHAR*) { return S_OK; }

// Callers reach these by slot, so the order must stay the interface's own: IUnknown,
// IParseDisplayName, IOleContainer, then the item methods.
const com_method item_container_methods[9] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&ic_parse_display_name),
    reinterpret_cast<com_method>(&ic_enum_objects),
    reinterpret_cast<com_method>(&ic_lock_container),
    reinterpret_cast<com_method>(&ic_get_object),
    reinterpret_cast<com_method>(&ic_get_object_storage),
    reinterpret_cast<com_method>(&ic_is_running),
};

}  // namespace

com_iface* item_container_new(int32_t n) { return com_iface_new(item_container_methods, "IOLEITEMCONTAINER", n); }
