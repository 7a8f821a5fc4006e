// What the Object Properties sheet shows of a member of an OLE object: its
// prototype and help line, its parameters, the constants of an enumerated
// property, and its help (ole_member_pages.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ole_member_view {
    uint32_t kind = 0;           // 1 method, 0x1E property
    bool enumeration = false;    // a property whose type is an enum of the library
    std::u16string prototype, help, help_file;
    uint32_t help_context = 0;
    std::vector<std::array<std::u16string, 3>> params;      // name, type, "Optional" or ""
    std::vector<std::array<std::u16string, 2>> constants;   // name, value
};

// Whether object n is one whose members are resolved when referenced: an
// OLEClient, OCXControl or OCXClass.
bool ole_member_object(int n);
// The member of object n so named; false (v untouched) when it has none.
// May signal (WS FULL): the caller runs it under a recovery point.
bool ole_member_view_of(int n, const char16_t* name, uint64_t len, ole_member_view* v);
// Opens the member's help file at its context; false when it names none.
bool ole_member_show_help(int n, const char16_t* name, uint64_t len);
bool ole_member_has_help(int n, const char16_t* name, uint64_t len);
