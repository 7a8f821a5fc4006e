// Exported servers' COM identity: the server part of each OLEServer or
// ActiveXControl, its server object, its interface array, and the IUnknown
// that every interface object of a server answers with.
#pragma once
#include "../platform/com/com_types.h"
#include "com_iface.h"

// Entries of a server's interface array: 0-17 its own interface objects,
// then the ITypeLib of its library and the dispatch of the server that
// handed it out (both foreign: released, not freed).
enum : int {
    SV_UNKNOWN = 0, SV_CLASS_FACTORY = 1, SV_DISPATCH = 2, SV_OLE_OBJECT = 3, SV_INPLACE_OBJECT = 4,
    SV_INPLACE_ACTIVE = 5, SV_VIEW_OBJECT = 6, SV_PERSIST_STREAM = 7, SV_PERSIST_STORAGE = 8,
    SV_POINT_CONTAINER = 9, SV_CLASS_INFO = 10, SV_OLE_CONTROL = 11, SV_ENUM_POINTS = 12,
    SV_EVENT_POINT = 13, SV_PROPERTY_BROWSING = 14, SV_PROPSINK_POINT = 15, SV_DATA_OBJECT = 16,
    SV_PROPERTY_BAG = 17
};
constexpr int SERVER_INTERFACES = 20, SERVER_OWN_INTERFACES = 18;
struct server_interface_array {
    com_iface* own[SERVER_OWN_INTERFACES];
    IUnknown* type_library;
    IUnknown* parent_dispatch;
};

struct server_object {
    server_interface_array* interfaces;
    CLSID clsid;
    GUID libid;
    GUID dispatch_iid;
    uint32_t class_cookie;
    uint32_t active_cookie;
    uint32_t registration;   // REGISTERED_ bits
    GUID event_iid;
    void* pending_list;      // nodes whose first word is the next; freed with the object
    IUnknown* outer_unknown;
};

enum ole_run_mode : int32_t {
    RUN_SINGLE_USE = 0, RUN_MULTI_USE = 1, RUN_MULTI_USE_SEPARATE = 2, RUN_RUNNING_OBJECT = 123,
};
enum : uint32_t { SERVER_IS_INSTANCE = 1, SERVER_UI_ACTIVE = 8, SERVER_CLOSING = 16 };
enum : uint32_t { REGISTERED_CLASS_OBJECT = 1, REGISTERED_RUNNING_OBJECT = 2 };

struct server_part {
    int32_t version_major, version_minor;
    server_object* server;      // null before set-up and after a tear-down
    int32_t outstanding_refs;   // all references held on the server's interface objects
    int32_t run_mode;           // ole_run_mode
    uint32_t server_flags;      // SERVER_ bits
};

// The server part of an OLEServer or ActiveXControl object (made on first
// use when make is set); null for any other object or a free number.
server_part* server_part_of(int n, bool make = false);
// Forgets the part of object n (its GUI object has gone).
void server_part_forget(int n);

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
// Frees the own entries that are set, releases the foreign ones, frees the array.
void server_interfaces_free(server_interface_array* array);
void server_teardown(int n);
void server_destroy(int n);
// When the returned dispatch is entry 2 of a live server other than the
// caller, that server keeps the caller's dispatch alive in entry 19.
void server_retain_dispatch(IDispatch* returned, IDispatch* caller);

// Filled by the GUI side: closing an instance object once its last client
// has gone, and ending an interpreter nobody typed into (message 2207).
extern void (*server_close_instance_hook)(int n);
extern void (*server_last_release_hook)();
