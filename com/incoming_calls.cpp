// The incoming-call filter: while the interpreter cannot run APL code, an
// Invoke on one of its own dispatch objects is held off unless the owning
// object's events are queued anyway; every other call is taken.
#include "incoming_calls.h"

#include "../gui/gui_model.h"
#include "ole_client.h"
#include "server_dispatch.h"
#include "wrapcall.h"

namespace {

constexpr int INVOKE_SLOT = 6;
constexpr int PID_QUEUE_EVENTS = 344;

// An interface object of the interpreter's own (the slot stubs are its table).
const com_iface* own_object(IUnknown* p) {
    auto* c = reinterpret_cast<const com_iface*>(p);
    return c->public_table == com_call_thunks ? c : nullptr;
}

uint32_t filter_handle_incoming(com_iface*, uint32_t, void*, uint32_t, INTERFACEINFO* info) {
    if (!info) return SERVERCALL_ISHANDLED;
    return ocx_accept_incoming_call(info->pUnk, info->wMethod) ? SERVERCALL_ISHANDLED : SERVERCALL_RETRYLATER;
}

// Our own outgoing calls are not retried: the caller sees the refusal.
uint32_t filter_retry_rejected(com_iface*, void*, uint32_t, uint32_t) { return uint32_t(-1); }
uint32_t filter_message_pending(com_iface*, void*, uint32_t, uint32_t) { return PENDINGMSG_WAITDEFPROCESS; }

HRESULT filter_query_interface(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IMessageFilter)) return E_NOINTERFACE;
    p->ref_count++;
    *out = p;
    return S_OK;
}
ULONG filter_add_ref(com_iface* p) { return ULONG(++p->ref_count); }
ULONG filter_release(com_iface* p) {
    int32_t left = --p->ref_count;
    if (left <= 0) com_iface_free(p);
    return ULONG(left > 0 ? left : 0);
}

const com_method filter_methods[6] = {
    reinterpret_cast<com_method>(&filter_query_interface), reinterpret_cast<com_method>(&filter_add_ref),
    reinterpret_cast<com_method>(&filter_release),         reinterpret_cast<com_method>(&filter_handle_incoming),
    reinterpret_cast<com_method>(&filter_retry_rejected),  reinterpret_cast<com_method>(&filter_message_pending),
};

}  // namespace

const IID IID_IMessageFilter = {0x00000016, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

bool ocx_accept_incoming_call(IUnknown* p, uint32_t method) {
    if (com_callbacks_allowed || !p || method != INVOKE_SLOT) return true;
    void* got = nullptr;
    if (FAILED(p->QueryInterface(IID_IDispatch, &got)) || !got) return true;
    static_cast<IUnknown*>(got)->Release();
    if (got != p) return true;
    const com_iface* own = own_object(p);
    int n = own ? own->object_number : 0;
    switch (n > 0 ? gui_class_of(n) : -1) {
        case GC_OLECLIENT: return true;
        case GC_OCXCONTROL: return ocx_queues_events(n);
        default: return false;
    }
}

com_iface* message_filter_new() {
    com_iface* f = com_iface_new(filter_methods, "IMESSAGEFILTER", 0);
    if (f) f->ref_count = 1;
    return f;
}

uintptr_t message_filter_set(uintptr_t state) {
    auto* filter = reinterpret_cast<IUnknown*>(state);
    IUnknown* previous = nullptr;
    CoRegisterMessageFilter(filter, &previous);
    // the state handed in carried a reference the layer now holds its own of
    if (filter) filter->Release();
    return uintptr_t(previous);
}

void message_filter_register() {
    com_iface* f = message_filter_new();
    if (!f) return;
    auto* filter = reinterpret_cast<IUnknown*>(f);
    IUnknown* previous = nullptr;
    CoRegisterMessageFilter(filter, &previous);
    filter->Release();
    if (previous) previous->Release();
    message_filter_set_hook = message_filter_set;
}

bool ocx_queues_events(int n) {
    int index = gui_property_of_id(PID_QUEUE_EVENTS);
    word v = gui_other_value(n, PID_QUEUE_EVENTS);
    if (!v && index >= 0) v = gui_value(n, REC_PROPS + index);
    bool ok = false;
    return v && gui_int_of(v, &ok) != 0 && ok;
}
