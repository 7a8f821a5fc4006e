// The server unknown object: QueryInterface gives itself for IUnknown,
// AddRef and Release count, and the last Release runs the final-release
// callback before the object goes.
#include "server_unknown.h"

namespace {

HRESULT su_query_interface(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (!IsEqualGUID(iid, IID_IUnknown)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = p;
    p->ref_count++;
    return S_OK;
}

ULONG su_add_ref(com_iface* p) { return ULONG(++p->ref_count); }

ULONG su_release(com_iface* p) {
    if (p->ref_count > 0) p->ref_count--;
    if (p->ref_count) return ULONG(p->ref_count);
    if (p->release_hook) p->release_hook(p);
    com_iface_free(p);
    return 0;
}

const com_method server_unknown_methods[3] = {
    reinterpret_cast<com_method>(&su_query_interface),
    reinterpret_cast<com_method>(&su_add_ref),
    reinterpret_cast<com_method>(&su_release),
};

}  // namespace

com_iface* server_unknown_new(int32_t object_number) {
    return com_iface_new(server_unknown_methods, "SUNKNOWN", object_number);
}

bool is_server_unknown(const void* iface) {
    return iface && static_cast<const com_iface*>(iface)->impl_table == server_unknown_methods;
}
