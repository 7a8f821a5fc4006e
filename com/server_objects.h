// Exported servers' COM identity: the server part of each OLEServer or
// ActiveXControl, its server object, its interface array, and the IUnknown
// that every interface object of a server answers with.
#pragma once
#include "../platform/com/com_types.h"
#include "com_iface.h"
#include "ole_server.h"

// Entries of a server's own interface objects.
enum : int {
    SV_UNKNOWN = 0, SV_CLASS_FACTORY = 1, SV_DISPATCH = 2, SV_OLE_OBJECT = 3, SV_INPLACE_OBJECT = 4,
    SV_INPLACE_ACTIVE = 5, SV_VIEW_OBJECT = 6, SV_PERSIST_STREAM = 7, SV_PERSIST_STORAGE = 8,
    SV_POINT_CONTAINER = 9, SV_CLASS_INFO = 10, SV_OLE_CONTROL = 11, SV_ENUM_POINTS = 12,
    SV_EVENT_POINT = 13, SV_PROPERTY_BROWSING = 14, SV_PROPSINK_POINT = 15, SV_DATA_OBJECT = 16,
    SV_PROPERTY_BAG = 17
};
// The server part of an exported object; null for any other object or a
// free number.
inline server_part* server_part_of(int n) { return ole_server_part(n); }

// Live server objects plus class-factory locks; registered class objects.
extern int32_t server_live_count;
extern int32_t server_class_objects;

// A zeroed server object with a zeroed interface array; null when short.
server_object* server_object_new();
// The interface array of an exported object, or null.
server_interface_array* server_of_object(int n);
// Entry 2 of the object's array, or null.
IDispatch* server_dispatch(int n);
// Entry 0: the object's own IUnknown, or null.
IUnknown* server_object_unknown(int n);

// Entry 0: the inner IUnknown, which never passes to an outer unknown.
com_iface* server_inner_unknown_new(int n);

HRESULT server_query_interface(com_iface* p, const IID& iid, void** out);
ULONG server_add_ref(com_iface* p);
ULONG server_release(com_iface* p);
HRESULT server_own_query_interface(com_iface* p, const IID& iid, void** out);
// The property-notification point of the object (AddRef'd), else E_NOINTERFACE.
HRESULT server_property_sink_point(com_iface* p, void** out);
// Frees the own entries that are set, releases the foreign ones, frees the array.
void server_interfaces_free(server_interface_array* array);
// The server of these interfaces has gone while clients still hold some: they
// answer as of no server, and the array goes with the last reference.
void server_interfaces_orphan(server_interface_array* array);
void server_teardown(int n);
void server_destroy(int n);
// When the returned dispatch is entry 2 of a live server other than the
// caller, that server keeps the caller's dispatch alive in entry 19.
void server_retain_dispatch(IDispatch* returned, IDispatch* caller);

// Filled by the GUI side: closing an instance object once its last client
// has gone, and ending an interpreter nobody typed into (message 2207).
extern void (*server_close_instance_hook)(int n);
extern void (*server_last_release_hook)();
