// What an incoming call to an exported object needs again at the next call:
// a DISPID's member name, the object's namespace and whether its LastError
// is empty, each kept only while what it was read from stands still.
#pragma once
#include <cstdint>
#include "../platform/com/com_types.h"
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
