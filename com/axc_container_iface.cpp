// The IOleContainer a control site offers its control: the hosted controls
// of the site's object enumerated, nothing parsed or locked.
#include "axc_objects.h"
#include "ocx_site.h"
#include "site_enum_unknown.h"

namespace {

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }

HRESULT enum_objects(com_iface* p, uint32_t flags, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    enum_unknown_object* e = ienumunknown_new(p->object_number);
    if (!e) return E_OUTOFMEMORY;
    e->flags = flags;
    e->position = 0;
    auto* u = reinterpret_cast<IUnknown*>(e);
    u->AddRef();
    *out = u;
    return S_OK;
}

const com_method methods[6] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&not_implemented),   // ParseDisplayName
    reinterpret_cast<com_method>(&enum_objects),
    reinterpret_cast<com_method>(&not_implemented),   // LockContainer
};

}  // namespace

com_iface* container_iface_new(int32_t n) { return com_iface_new(methods, "IOLECONTAINER", n); }
