// Descriptions of type-library members for help, tips and the browser: the
// member's name, help string, help file and context, result type and the
// interface that holds it, as a request asks.
#pragma once
#include <cstdint>

#include "../platform/com/typelib.h"
#include "pocket.h"

// Kinds to try (low byte), in the order 1, 2, 8, 4, 0x10, 0x20, 0x80, 0x40;
// and the fields to fill.
enum : uint32_t {
    MD_METHODS = 1, MD_PROPERTIES = 2, MD_PUTS = 4, MD_GETS = 8, MD_PUTREFS = 0x10, MD_CONSTANT = 0x20,
    MD_ENUM = 0x40, MD_EVENTS = 0x80, MD_NAME = 0x10000000, MD_HELP = 0x20000000, MD_RESULT = 0x40000000,
    MD_INTERFACE = 0x80000000
};

// The caller fills flags and owns the record; the texts (0-ended, C heap)
// are made here and freed by member_doc_request_clear.
struct member_doc_request {
    uint32_t flags;
    char16_t* member_name;
    char16_t* help_string;
    char16_t* result_type_text;
    char16_t* interface_name;
    char16_t* help_file;
    int32_t help_context;
    int16_t result_type_code;
};
void member_doc_request_clear(member_doc_request* r);

// Entry index of a table of interface iface (an interface or event set);
// help texts only when a type is given. 1.
int tlib_describe_entry(ITypeInfo* t, pocket* iface, pocket* table, uint64_t index, member_doc_request* r);
// An enum seen from an interface. 1.
int tlib_describe_enum(pocket* iface, pocket* enum_record, member_doc_request* r);
// The first kind the request asks for that the member information names; 0 when none.
int tlib_describe_member(pocket* iface, pocket* info, member_doc_request* r);
// The member of that exact name among the library's interfaces, then its
// events; 0 when none (an empty name names none).
int tlib_describe_by_name(pocket* lib, const char16_t* name, uint64_t n, member_doc_request* r);
// Event number (from 0 across the library's event sets), without help
// texts; the result type code, 0 beyond the events.
int tlib_describe_event(pocket* lib, uint64_t number, member_doc_request* r);
