// Event sinks an APL program adds to an OLEClient for further event
// interfaces (OLEAddEventSink, OLEDeleteEventSink, OLEListEventSinks).
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "../platform/com/typelib.h"
#include "pocket.h"

// An interface named as a braced IID or by its registered name; false when neither.
bool event_interface_of_name(const char16_t* name, IID* out);
// The type information of an interface: from a library the workspace has
// loaded, else from the one the registry names for it; counted, or null.
ITypeInfo* event_type_info_of_guid(const GUID& g);
// IDispatch, a dispinterface, or an interface marked dual or dispatchable.
bool iid_is_dispatchable(const IID& iid);
// Non-zero when the interface now has a sink.
int ocx_add_event_sink(int32_t n, const char16_t* name);
// 1 when a sink was released: its connection is unadvised with it.
int ocx_delete_event_sink(int32_t n, const char16_t* name);
// The registered names of the interfaces with sinks, in the order added (counted).
pocket* ocx_list_event_sinks(int32_t n);
// The three methods of an OLEClient; *handled 0 for other events.
pocket* client_sink_method(int n, int event, word message, int* handled);
