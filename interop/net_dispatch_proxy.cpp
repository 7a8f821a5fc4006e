// The request records of calls on COM objects of other threads and the
// NDISPATCH proxy: on the interpreter's thread every call goes through a
// request; on any other thread QueryInterface goes straight to the inner
// interface. The count changes atomically, as the proxy may be held and let
// go on several threads at once.
#include "net_dispatch_proxy.h"
#include <atomic>
#include <cstring>
#include "error.h"
#include "thread.h"
#include "../com/variant_convert.h"
#include "host_process.h"

namespace {

template <class T> T& field(uint8_t* r, size_t offset) { return *reinterpret_cast<T*>(r + offset); }

int64_t send_here(int64_t, uint8_t* record) { return dispatch_request_run(record); }

int64_t send(uint8_t* record) {
    return dispatch_request_send_hook(int64_t(current_thread_number()), record);
}

ndispatch_object* self_of(com_iface* p) { return reinterpret_cast<ndispatch_object*>(p); }

std::atomic_ref<int32_t> count_of(com_iface* p) { return std::atomic_ref<int32_t>(p->ref_count); }

HRESULT nd_query(com_iface* p, const IID& iid, void** out) {
    IDispatch* inner = self_of(p)->inner;
    if (!is_interpreter_thread()) return inner->QueryInterface(iid, out);
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_QUERY;
    field<void*>(r, 24) = inner;
    field<const IID*>(r, 32) = &iid;
    field<void**>(r, 40) = out;
    return HRESULT(send(r));
}

ULONG nd_add_ref(com_iface* p) { return ULONG(count_of(p).fetch_add(1) + 1); }

ULONG nd_release(com_iface* p) {
    auto count = count_of(p);
    int32_t now = count.load();
    // only a count above 0 is taken down: one more Release than AddRef does nothing
    while (now > 0 && !count.compare_exchange_weak(now, now - 1)) {}
    if (now > 1) return ULONG(now - 1);
    if (now <= 0) return 0;
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_RELEASE;
    field<void*>(r, 24) = self_of(p)->inner;
    self_of(p)->inner = nullptr;
    send(r);
    com_iface_free(p);
    return 0;
}

HRESULT nd_type_info_count(com_iface* p, uint32_t* count) {
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_TYPEINFO_COUNT;
    field<void*>(r, 24) = self_of(p)->inner;
    field<uint32_t*>(r, 32) = count;
    return HRESULT(send(r));
}

HRESULT nd_type_info(com_iface* p, uint32_t index, LCID lcid, ITypeInfo** out) {
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_TYPEINFO;
    field<void*>(r, 24) = self_of(p)->inner;
    field<int32_t>(r, 32) = int32_t(index);
    field<int32_t>(r, 36) = int32_t(lcid);
    field<ITypeInfo**>(r, 40) = out;
    return HRESULT(send(r));
}

HRESULT nd_ids(com_iface* p, const IID& iid, OLECHAR** names, uint32_t count, LCID lcid, DISPID* ids) {
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_IDS;
    field<void*>(r, 24) = self_of(p)->inner;
    field<const IID*>(r, 32) = &iid;
    field<OLECHAR**>(r, 40) = names;
    field<int32_t>(r, 48) = int32_t(count);
    field<int32_t>(r, 52) = int32_t(lcid);
    field<DISPID*>(r, 56) = ids;
    return HRESULT(send(r));
}

HRESULT nd_invoke(com_iface* p, DISPID id, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                  VARIANT* result, EXCEPINFO* excep, uint32_t* arg_error) {
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_INVOKE;
    field<void*>(r, 24) = self_of(p)->inner;
    field<int32_t>(r, 32) = int32_t(id);
    field<const IID*>(r, 40) = &iid;
    field<int32_t>(r, 48) = int32_t(lcid);
    field<uint16_t>(r, 52) = flags;
    field<DISPPARAMS*>(r, 56) = params;
    field<VARIANT*>(r, 64) = result;
    field<EXCEPINFO*>(r, 72) = excep;
    field<uint32_t*>(r, 80) = arg_error;
    return HRESULT(send(r));
}

const com_method ndispatch_methods[7] = {
    reinterpret_cast<com_method>(&nd_query),          reinterpret_cast<com_method>(&nd_add_ref),
    reinterpret_cast<com_method>(&nd_release),        reinterpret_cast<com_method>(&nd_type_info_count),
    reinterpret_cast<com_method>(&nd_type_info),      reinterpret_cast<com_method>(&nd_ids),
    reinterpret_cast<com_method>(&nd_invoke),
};

}  // namespace

int64_t (*dispatch_request_send_hook)(int64_t thread, uint8_t* record) = send_here;

int64_t dispatch_request_run(uint8_t* r) {
    IDispatch* d = field<IDispatch*>(r, 24);
    switch (field<int32_t>(r, 0)) {
        case DR_QUERY: return d->QueryInterface(*field<const IID*>(r, 32), field<void**>(r, 40));
        case DR_RELEASE: return d ? int64_t(d->Release()) : 0;
        case DR_TYPEINFO_COUNT: return d->GetTypeInfoCount(field<uint32_t*>(r, 32));
        case DR_TYPEINFO:
            return d->GetTypeInfo(uint32_t(field<int32_t>(r, 32)), LCID(field<int32_t>(r, 36)),
                                  field<ITypeInfo**>(r, 40));
        case DR_IDS:
            return d->GetIDsOfNames(*field<const IID*>(r, 32), field<OLECHAR**>(r, 40),
                                    uint32_t(field<int32_t>(r, 48)), LCID(field<int32_t>(r, 52)),
                                    field<DISPID*>(r, 56));
        case DR_INVOKE:
            return d->Invoke(DISPID(field<int32_t>(r, 32)), *field<const IID*>(r, 40), LCID(field<int32_t>(r, 48)),
                             field<uint16_t>(r, 52), field<DISPPARAMS*>(r, 56), field<VARIANT*>(r, 64),
                             field<EXCEPINFO*>(r, 72), field<uint32_t*>(r, 80));
        default: return E_NOTIMPL;
    }
}

bool ndispatch_wrap(IDispatch** slot) {
    if (!slot || !*slot) return false;
    com_iface* p = com_iface_new(ndispatch_methods, "NDISPATCH", 0, sizeof(ndispatch_object));
    if (!p) return false;
    self_of(p)->inner = *slot;
    p->ref_count = 1;
    *slot = reinterpret_cast<IDispatch*>(p);
    return true;
}

bool dispatch_request_object(void* object, void** out) {
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_OBJECT;
    field<void*>(r, 8) = object;
    field<void**>(r, 16) = out;
    return send(r) == 0;
}

bool dispatch_request_proxy(void** out, void* object) {
    uint8_t r[DISPATCH_REQUEST_BYTES] = {};
    field<int32_t>(r, 0) = DR_DISPATCH;
    field<void**>(r, 16) = out;
    field<void*>(r, 24) = object;
    if (send(r) == 0) ndispatch_wrap(reinterpret_cast<IDispatch**>(out));
    return out && *out;
}

namespace {

void wrap_foreign_dispatch(word* slot, IDispatch* d) {
    IDispatch* p = d;
    if (!ndispatch_wrap(&p)) {
        d->Release();
        signal_error(ERR_DOMAIN, 0, 0, "ndispatch", __LINE__);
    }
    if (!ole_object_wrap(slot, p, 0)) {
        p->Release();
        signal_error(ERR_DOMAIN, 0, 0, "ndispatch", __LINE__);
    }
}

}  // namespace

void dispatch_proxy_install() { dispatch_request_interface = wrap_foreign_dispatch; }
