// Event sinks for event interfaces that controls may fire through the
// method table as well as through Invoke (dual event interfaces).
#pragma once
#include <cstdint>

#include "../platform/com/typelib.h"
#include "com_iface.h"

// The head every event sink of a client shares: the interface it serves.
struct event_sink_head {
    com_iface head;
    IID iid;
};

constexpr uint32_t DUAL_SINK_MAX_FUNCTIONS = 256;

// A sink for interface iid of object n whose entries 0-6 call `impl` (the
// IUnknown and IDispatch methods) and whose entries 7 + k turn a call of the
// type's function k into impl's Invoke with that function's DISPID and its
// arguments read by their declared types. Null unless the type has 1 to 256
// functions, or when memory is short. Count 0; freed by dual_sink_free.
com_iface* dual_sink_new(int32_t n, const IID& iid, ITypeInfo* t, const com_method* impl);
bool is_dual_sink(const void* iface);
void dual_sink_free(com_iface* p);
