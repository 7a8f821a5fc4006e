// Events of OLEClient objects: the sinks a client gives its object's event
// interfaces, their connection, and the APL events incoming calls raise.
#pragma once
#include <cstddef>
#include <cstdint>

#include "../platform/com/com_types.h"
#include "com_iface.h"
struct temps_node;
#include "ocx_site.h"

// The node for the interface, added at the head when missing; null when short of memory.
event_connection* event_list_node(int32_t n, const IID& iid);
bool ocx_event_interface_has_sink(int32_t n, const IID& iid);
// 0 connected, 1 not connected, 2 the interface was already in the list.
int ocx_connect_event_interface(int32_t n, IUnknown* point, const IID& iid);
// Gives the node a sink when it has none and advises the point with it: 0
// connected, 1 not.
int ocx_advise_event_node(int32_t n, IUnknown* point, event_connection* node);
// Connects every event interface of object n once; 1.
int ocx_connect_events(int32_t n);
// An OLEClient's events connected; other objects are left alone.
void ocx_connect_if_client(int32_t n);
// A sink for the event interface iid of object n (count 0), or null when
// the interface's type information is not found or has no 1 to 256 functions.
com_iface* client_event_sink_new(int32_t n, const IID& iid);
// Frees a sink client_event_sink_new or the property sink made.
void client_event_sink_free(com_iface* sink);
// Whether an interface object is such a sink or the client's property
// sink (its owner frees it).
bool is_client_event_sink(const void* iface);
// The event number (600 up) of an event name of object n, -1 when it has none.
int ocx_event_number_of_name(int n, const char32_t* name, uint64_t len);
// The name of event number event (600 up) in object n's type library into
// out (room units, ended by 0); false when the library has no such event.
bool ocx_event_name_of_number(int n, int event, char16_t* out, size_t room);
// Whether an OLEClient connected to its events has a handler for one of
// them: ⎕DQ of the root waits for such events as for a form.
bool ole_clients_listen();
// The event's arguments as a nested vector in declaration order, after
// first leading zeros, into the node's pocket; false when one could not be
// read.
bool ocx_read_event(DISPPARAMS* params, temps_node* message, uint32_t first);
// Fills the GUI's hook through which event names of OLE objects resolve.
void client_events_install();
