// What an incoming call to an exported object needs again at the next call:
// a DISPID's member name, the object's namespace and whether its LastError
// is empty, each kept only while what it was read from stands still.
#pragma once
#include <cstdint>
#include "../platform/com/com_types.h"
#include "comexport.h"
#include "pocket.h"

// Moves on whenever an interface array is freed: names read from a type
// library held by an array are good while it stands still.
extern uint64_t server_interfaces_epoch;

// The member name of DISPID id as the type library held by array gave it;
// false when not remembered.
bool server_cached_member(const void* array, DISPID id, char16_t* out, uint32_t room);
void server_remember_member(const void* array, DISPID id, const char16_t* name, uint32_t length);

// The namespace of object n, as gui_space_of_object gives it.
pocket* server_object_space(int n);

// Whether object n is known to have no LastError value; the note that it has none.
bool server_last_error_known_empty(int n);
void server_last_error_note_empty(int n);

// Where a DISPID called with the same flags on one dispatch object led last
// time: the object, its namespace, the member's node and description. Kept
// only while the object's LastError was empty, it stands while nothing it
// was read from changes: no interface array freed, no node joined or left a
// tree, the heap unmoved, the object table and the kept values (the export
// lists, LastError) unchanged and the namespace still the object's.
constexpr uint32_t CALL_NAME_UNITS = 64;   // longer names are looked up each time
struct server_call_row {
    const void* iface;
    DISPID id;
    uint16_t flags;
    int n;
    uint64_t interfaces_epoch, tree_stamp, code_epoch, table_stamp, other_stores;
    word table;              // the object table
    pocket* record;          // the object's record
    word path;               // its path item
    pocket* space;           // its namespace
    word link;               // the namespace's link to the object
    uint64_t link_flags;
    int32_t serial;
    pocket* node;            // the member's node, owned by the namespace
    export_member* member;   // its description, or null
    uint16_t result_type;    // the VARTYPE its description gives the result
    uint32_t name_length;
    char16_t name[CALL_NAME_UNITS];   // the APL name
};
// The row of that call while it stands, else null.
const server_call_row* server_call_row_of(const void* iface, int n, DISPID id, uint16_t flags);
// Keeps r (its key, object, namespace, node, member and name given) with
// the stamps as they are now; nothing when the name is too long.
void server_call_row_keep(const server_call_row& r);
