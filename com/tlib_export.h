// The workspace's type library for its exported OLEServers: which members
// are exported, under which DISPIDs and types, each decision reported on
// the Status window.
#pragma once
#include <cstdint>

#include "../platform/com/typelib.h"
#include "comexport.h"
#include "pocket.h"

// Reasons a member is not exported (0: it is).
enum export_refusal : int {
    REFUSE_NONE = 0, REFUSE_DYADIC = 1, REFUSE_EXTERNAL_FN = 2, REFUSE_DERIVED = 3, REFUSE_DFN = 4,
    REFUSE_EXTERNAL_VAR = 5, REFUSE_SHARED_VAR = 6, REFUSE_MISSING = 7, REFUSE_UNKNOWN = 8, REFUSE_NAME_LENGTH = 9,
    REFUSE_OLE_CALL = 10,
};
constexpr uint32_t FIRST_EVENT_DISPID = 0x1000000;
constexpr uint32_t EXPORTED_NAME_MAX = 128;

// ⎕WSID's full path with its last extension (or none) replaced by ".tlb".
void type_library_file_name(char16_t* out, uint32_t room);
// "Tavrel<base>Lib" and "Tavrel <base> Objects": the base name is the
// file's name after its folder and before its first ".".
void type_library_names(char16_t* name, char16_t* doc, uint32_t room);

ICreateTypeLib2* type_library_create(const char16_t* file);
// One object's types (and with register, its registry entries): 1, or 0 on failure.
int type_library_add_object(ICreateTypeLib2* lib, int n, const char16_t* command_line, bool register_it);
HRESULT type_info_add_object(ICreateTypeLib2* lib, int n, const char16_t* command_line);

// The DISPID an exported event of n is known by: its own, else the next of
// 16777216, 16777217 ... in the list's order (hidden events take theirs too).
uint32_t exported_event_dispid(int n, const char16_t* name, uint32_t length);
