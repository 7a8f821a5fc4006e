// Descriptions of OLE objects' member names for the development tools
// (ole_member_texts.cpp).
#pragma once
#include <cstdint>

#include "pocket.h"

// Filled by ole_member_info. The caller sets bits 28-31 of kind_request to
// say which texts it wants (0x10000000 the one-line prototype, 0x20000000
// the help file and context, 0x40000000 and 0x80000000 the name and help
// line for tips); the low bits receive the kind: 1 method, 0x1E property.
// Texts are the caller's to free (member_description_free); null when not given.
struct member_description {
    uint32_t kind_request;
    char16_t* text[5];   // 1 prototype, 2 unused, 3 name, 4 help string, 5 help file
    uint32_t help_context;
};

bool ole_member_info(int n, const char16_t* name, uint64_t len, member_description* d);
// The lookup node (LK_METHODS, or a property's first of LK_PROPERTIES, LK_GETS,
// LK_PUTS, LK_PUTREFS) holding the member's entry, with its kind; -1 for none.
struct tlib_lookup;
int ole_member_entry(pocket* iface, const char16_t* name, uint64_t len, tlib_lookup* l, uint32_t* kind);
void member_description_free(member_description* d);
// "name:" "prototype|" "help", each part only when given, cut to capacity - 1.
uint64_t ole_member_tip_text(const member_description& d, char16_t* out, uint64_t capacity);
// The member's one-line text (255 units at most), empty for a name of no OLE member.
const char16_t* ole_member_status_text(int n, const char16_t* name, uint64_t len);
// The type code of a named function (kind 0), property (1) or event (2); 0 for none.
int ole_member_value_type(int n, const char16_t* name, uint64_t len, int kind);
// The 0-based position of the object's property of that name ("Item[2]" as "Item"); -1 for none.
int64_t ole_property_number(int n, const char16_t* name, uint64_t len);
