// Which incoming COM calls the interpreter takes while a call of its own is
// out, and the message filter that asks it.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "com_iface.h"

constexpr uint32_t SERVERCALL_ISHANDLED = 0, SERVERCALL_REJECTED = 1, SERVERCALL_RETRYLATER = 2;
constexpr uint32_t PENDINGMSG_WAITDEFPROCESS = 2;

struct INTERFACEINFO {
    IUnknown* pUnk;
    IID iid;
    uint16_t wMethod;
};

extern const IID IID_IMessageFilter;

// Whether object n's QueueEvents is set, so its events queue even when they could run at once.
bool ocx_queues_events(int n);
// Whether a call of method `method` on interface p may be handled now.
bool ocx_accept_incoming_call(IUnknown* p, uint32_t method);
// The filter object (IMessageFilter): HandleInComingCall asks the question above.
com_iface* message_filter_new();
// Registers the filter with the layer at OLE start-up and lets calls from
// outside turn it off while their APL code runs.
void message_filter_register();
// 0 turns the filter off, a state it answered before puts that back; the
// state replaced is answered (it carries the filter's reference).
uintptr_t message_filter_set(uintptr_t state);
