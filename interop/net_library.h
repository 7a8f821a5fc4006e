// The .NET bridge library as the interpreter sees it: its state record, the
// loader, and the interface record (pointer-sized words) InitBridge gives.
#pragma once
#include <cstdint>
#include <pthread.h>

struct pocket;

// Passed by address to every bridge entry and to the library's exports.
struct bridge_state {
    void* host_services;
    void* net_services;
    void* memory_services;
    void* reserved_services;
    void* request_services;
    void* object_services;
    void* bridge_lock;
    int32_t domain_counter;     // number of the next AppDomain's name
    int32_t load_attempted;
    void** current_interface;
    int32_t bridge_mode;        // set by the library's report_mode entry
};
constexpr int32_t BRIDGE_FORWARD_CALLS = 1, BRIDGE_FORWARD_QUERIES = 2;
constexpr uint16_t BRIDGE_LEAST_BUILD = 26276;   // third field of the file version

extern bridge_state net_state;

// Makes sure the library is present and initialised (a null handle: look it
// up by name); the interface of the current AppDomain, or null.
void** load_bridge_library(void* handle);
// The bridge's number of the AppDomain an interface belongs to, -1 when unknown.
int32_t net_domain_number(void** iface);
// The AppDomain interface calls go through now, or null (nothing loaded).
void** net_interface();
// I-beam 2101: unloads every AppDomain; whether any was.
bool net_unload_domains();
// Whether the library is loaded (its module handle is held).
bool net_library_loaded();
// An export of the loaded library, or null.
void* net_bridge_export(const char* name);
// The interpreter runs for the bridge: the host flags say so, and its end
// tells the bridge (its "ExitApplication" export, with 0) before the
// interpreter's thread leaves.
void dotnet_exit_hook_install();
// Whether ⎕USING of the current namespace has items (.NET namespaces to look in).
bool net_using_names_namespaces();

// Puts the interpreter's service objects and the lock into the state record.
void net_services_fill(bridge_state* s);
// I-beam 2102: the bridge's information array (counted), or null.
pocket* net_info_array();

// Drops the current namespace's using handle and the .NET names found
// through ⎕USING.
void net_using_forget();

// Expunges the current namespace's names found through ⎕USING and its using
// handle without releasing it: a copied namespace's handles are its source's.
void net_names_forget_copied();
// Expunges every name found through ⎕USING, in every namespace.
void net_names_drop_everywhere();
// Counts the AppDomain unloads: handles kept from before one are dead.
uint64_t net_generation();

// The current namespace's using handle (made and kept when it has none),
// null while ⎕USING has no items or no bridge is loaded.
void* net_using_handle();
// The bridge's question of a name (a text in *slot): resolved through the
// current namespace's ⎕USING, the qualified name found replaces it; the
// number of ⎕USING's items.
int32_t net_using_resolve_name(uint64_t* slot);
// The namespace parts of ⎕USING's items, separated by commas (an empty part
// kept the first time only), at most cap characters; its length.
uint64_t net_using_namespace_list(char16_t* out, uint64_t cap);

void net_install();   // ⎕USING's check, ⎕EXCEPTION and the bridge's I-beams

// The host's request that the interpreter run (its record: word 1 the
// command text, word 2 the bridge library's module): started on a thread
// of its own unless it runs already; 1 when it runs.
int32_t net_start_interpreter(void** host, pthread_mutex_t* lock);

// The class-binding request of a bridge that starts the interpreter with a
// class: the class's .NET type and aux handle, the AppDomain's and the
// assembly's names, the class's name, the start kind (2 to 4: in the root
// namespace, else in the AppDomain's namespace), the APL thread, the two
// values that name the workspace, and where the object number goes.
struct net_class_start {
    void* type;
    void* aux;
    const char16_t* domain;
    const char16_t* assembly;
    const char16_t* class_name;
    int64_t kind;
    int64_t thread;
    const void* workspace[2];
    int32_t* result;
};
// Binds the class on the interpreter's thread: its NetType object keeps the
// request's type and aux handle, ⎕WSID becomes the assembly's name; 0 when
// bound (the object number in *result), 1 when the class is not there. With
// may_load (nothing runs yet) a missing class has the request's workspace (an
// image in memory and its byte count) loaded and is looked for again.
int32_t net_bind_class(const net_class_start* s, bool may_load);
// The start with a class: an interpreter not yet running is started on a
// thread of its own, which binds the class and then keeps the interpreter
// running there; a running one binds it when called on its thread. The
// object number (0: nothing bound).
int32_t net_start_with_class(const net_class_start* s, pthread_mutex_t* lock);
