// The FDISPATCH wrapper around interfaces that are not automation
// interfaces, and the event sink made for a source interface.
#include "fdispatch.h"

#include <cstdlib>

namespace {

fdispatch_wrapper* self(com_iface* p) { return reinterpret_cast<fdispatch_wrapper*>(p); }

HRESULT fd_query_interface(com_iface* p, const IID& iid, void** out) {
    IUnknown* w = self(p)->wrapped;
    if (!w) {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    return w->QueryInterface(iid, out);
}
ULONG fd_add_ref(com_iface* p) { return ULONG(++p->ref_count); }
ULONG fd_release(com_iface* p) {
    // a wrapper nobody added a reference to goes with one Release: the
    // creator's hold is not counted
    if (p->ref_count) p->ref_count--;
    if (p->ref_count) return ULONG(p->ref_count);
    if (IUnknown* w = self(p)->wrapped) w->Release();
    com_iface_free(p);
    return 0;
}
HRESULT fd_get_type_info_count(com_iface*, uint32_t* count) {
    if (count) *count = 0;
    return E_NOTIMPL;
}
HRESULT fd_get_type_info(com_iface*, uint32_t, LCID, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
HRESULT fd_get_ids_of_names(com_iface*) { return E_NOTIMPL; }
HRESULT fd_invoke(com_iface*) { return E_NOTIMPL; }

const com_method fdispatch_methods[7] = {
    reinterpret_cast<com_method>(&fd_query_interface),
    reinterpret_cast<com_method>(&fd_add_ref),
    reinterpret_cast<com_method>(&fd_release),
    reinterpret_cast<com_method>(&fd_get_type_info_count),
    reinterpret_cast<com_method>(&fd_get_type_info),
    reinterpret_cast<com_method>(&fd_get_ids_of_names),
    reinterpret_cast<com_method>(&fd_invoke),
};

}  // namespace

fdispatch_wrapper* fdispatch_create(int32_t object_number) {
    return reinterpret_cast<fdispatch_wrapper*>(
        com_iface_new(fdispatch_methods, "FDISPATCH", object_number, sizeof(fdispatch_wrapper)));
}

bool is_fdispatch(const void* iface) {
    if (!iface) return false;
    auto* p = static_cast<const com_iface*>(iface);
    return p->public_table[0] == com_call_thunks[0] && p->impl_table[0] == fdispatch_methods[0];
}

IUnknown* fdispatch_target(IUnknown* iface) {
    return is_fdispatch(iface) ? reinterpret_cast<fdispatch_wrapper*>(iface)->wrapped : iface;
}

com_iface* dual_dispatch_for_interface(int32_t, const IID&) {
    // the sink is sized from the interface's type information, which comes
    // from type libraries; none is loaded, so there is nothing to size it by
    return nullptr;
}
