// .NET objects held as GUI objects of the classes NetClient, NetType and
// NetControl: the bridge handles each keeps, and the objects made for
// .NET objects the bridge hands over.
#pragma once
#include <cstdint>
#include "pocket.h"

constexpr int GC_NET_CLIENT = 83, GC_NET_TYPE = 84, GC_NET_CONTROL = 88;

struct net_handles {
    void* object;       // the .NET object; null for a dead one
    void* aux;          // the value handed over with it, or a NetType's built type
    void* sink;         // the event relay the bridge attaches
    void* class_type;   // NetType: the .NET type of its APL class
};

// The handles of object n, or null when n is no .NET object.
net_handles* net_object_handles(int n);
bool gui_object_is_net(int n);
// The object number of the .NET object a value (a namespace or a reference)
// designates, 0 when none.
int net_object_number_of(word v);
// A NetClient object for a .NET object, made under the innermost namespace
// that is no NetClient's: its namespace (counted) in *out; its number.
int net_client_for_object(void* handle, void* aux, word* out);
// The first .NET object (counted namespace in *out) the bridge says holds
// the same .NET object; 0 when none.
int net_find_object_space(void* handle, word* out);
// Releases (release true) or forgets every handle the objects hold.
void net_handles_walk(bool release);
// Releases every handle the objects hold that AppDomain number domain issued.
void net_handles_release_domain(int32_t domain);
// The type handle a namespace that stands for a .NET type keeps, or null.
void* net_space_type_handle(pocket* ns);
// The handle a hidden name of namespace ns holds, or null; and its store.
void* net_hidden_handle_in(pocket* ns, const char16_t* name);
void net_hidden_handle_store(pocket* ns, const char16_t* name, void* handle);
// The type ⎕USING finds for the text, with the current namespace's ⎕USING
// (its full name into full, when given); null when none.
void* net_using_find_type(const char16_t* text, uint64_t n, char16_t* full = nullptr, uint64_t room = 0);
// Signals the bridge's status when it is not 0.
void net_status(int32_t status, int line);
// ⎕EXCEPTION: keeps the exception's object; its number, 0 when none was made.
int net_exception_store(void* exception);
// (2510⌶): Rarg with every reference to a dead .NET object made ⎕NULL, into Rslt.
void net_dead_refs_to_null();
// ⎕EXCEPTION emptied (its AppDomain went).
void net_exception_forget();

// The member kinds the bridge's member search answers.
constexpr int32_t NET_MEMBER_PROPERTY = 1, NET_MEMBER_METHOD = 2;
// Asks the bridge for the member of object n by name: its kind (0 when
// none) and its handle into *member (the caller releases it).
int32_t net_member_lookup(int n, const char16_t* name, void** member);
// obj.Member[I]: the .NET indexer read for every combination of the
// indices (counted), nullptr when the object has no such property; and the
// store of Rarg through it (items 0: whether the member takes one).
pocket* net_member_index(pocket* ns, int n, pocket* node, word items);
bool net_member_index_set(pocket* ns, int n, pocket* node, word items);
// obj.onEvent: the handler last connected (counted), nullptr when the name
// is no event of the object; obj.onEvent←h connects Rarg as its handler
// (false when the name is no event).
pocket* net_event_handler_value(pocket* ns, int n, pocket* node);
bool net_event_handler_set(pocket* ns, int n, pocket* node);
// A name node's name as UTF-16, cut to cap - 1 units and NUL-ended; its length.
uint64_t net_node_text(pocket* node, char16_t* out, uint64_t cap);
// The .NET exception ⎕EXCEPTION holds, or null.
void* net_exception_handle();
// Runs the APL function of that name for the bridge, with the array in
// *slot as its right argument (taken) and its result put back there: in the
// namespace of GUI object n, or (n 0) in the namespace that holds the name.
// 1 when it ran, -1 when there is no such function, 0 after an APL error,
// the exception's handle after a .NET exception.
intptr_t net_run_function(int32_t n, const char16_t* name, word* slot);
// How many functions .NET runs now in the middle of a call out to it.
extern int net_callins_running;
// The names the bridge lists for the current namespace's .NET type (kinds
// as the mask asks: 4 properties, 8 events, 256 methods, 512 nested types),
// counted; nullptr when it stands for no type.
pocket* net_type_names(uint64_t mask);
// Lets go of the assembly (2100⌶) built for the workspace, when there is one.
void net_release_active_assembly();
// The .NET type built for the class of that name (the aux handle of its
// NetType object), searched from object n's namespace outwards; null when
// none.
void* net_find_class_type(int n, const char16_t* name);
// The .NET type built for a class that has a NetType object: its aux
// handle, asked of the bridge by the class's dotted path the first time;
// null for other namespaces.
void* net_class_type(pocket* cls);
// The class's NetType object, made when it has none; 0 when none could be.
int net_class_type_object(pocket* cls);
// The constructor set of the .NET type a namespace stands for, asked of
// the bridge once and kept under a hidden name; null when it has none.
void* net_type_constructors(pocket* ns);
// The name of the namespace of an AppDomain (and assembly, when given) of
// a hosted interpreter into out (NUL-ended, at most cap units); its length.
uint64_t net_domain_space_name(const char16_t* domain, const char16_t* assembly, char16_t* out, uint64_t cap);
// The NetType object that stands for a .NET object of the exported class
// whose NetType object is class_object: an instance of the class made for
// it, no constructor run; its number, 0 when the class is none.
int net_class_instance_object(int class_object, void* object, void* aux);
