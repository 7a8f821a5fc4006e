// OLERegister and OLEUnregister: the library and every exported class's
// registry entries written, and taken away again.
#pragma once
#include <cstdint>

#include "../platform/com/typelib.h"
#include "../platform/registry/registry.h"

constexpr uint32_t PROGID_NAME_MAX = 31;   // the class name's part of a ProgID

// The ProgID ("tavrel." and the class name cut to 31) and description of n (room 64 each).
void server_progid(int n, char16_t* progid, char16_t* description);

// Whether two classes the pass would write share a ProgID (said on the status window).
bool server_progids_clash();
// Writes the library; with register_it also registers it and each class.
bool register_servers(bool register_it, const char16_t* command_line);
// Removes every class's entries and the library file: 0, or the first error.
LONG unregister_servers();
HRESULT server_register(int n, const char16_t* command_line, int bitmap);
// The entries of n and of every object below it: 0 or the first error.
LONG server_unregister_walk(int n);
bool type_library_add_win32_key(const char16_t* path, const TLIBATTR* attributes);
// OLERegister's action with the event's argument; whether the pass succeeded.
bool register_from_event(const char16_t* argument);
