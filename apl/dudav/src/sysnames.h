// The table of ⎕ names: every system name with its code byte and syntactic
// class, searched by name (the tokeniser) or by code (display and listings).
#pragma once
#include <cstdint>

enum system_name_class : int32_t {
    SYSNAME_FUNCTION = 0,
    SYSNAME_VARIABLE = 1,
    SYSNAME_NILADIC = 2,
    SYSNAME_OPERATOR = 3,
};

struct system_name_row {
    const char16_t* name;  // upper case, without the ⎕
    uint32_t value;        // bits 0-7 the code; bit 8 set: the name may be typed
    int32_t cls;           // system_name_class
};
constexpr unsigned SYSTEM_NAME_COUNT = 170;
constexpr unsigned SYSTEM_NAME_MAX_LENGTH = 31;
extern const system_name_row system_name_table[SYSTEM_NAME_COUNT];
extern uint8_t system_names_by_name[SYSTEM_NAME_COUNT];
extern uint8_t system_names_by_code[SYSTEM_NAME_COUNT];

void sort_system_names();
// With record->name set: the row of exactly that name; otherwise the row of
// (record->value & 0xFF, record->cls). Copies the row (keeping the caller's
// name pointer) and returns 1; 0 when there is none.
int system_name_entry(system_name_row* record);
// "⎕" and the name of the row with that key, in a buffer the next call
// overwrites; "" when there is none.
const char16_t* system_name_text(unsigned code, int32_t cls);
// The tokeniser's lookup of the name after a typed ⎕ (32-bit characters): as
// typed, then with a-z in upper case. Fills *row and returns 1 when found and
// the row may be typed; 0 otherwise.
int system_name_typed(const char32_t* text, uint64_t length, system_name_row* row);
