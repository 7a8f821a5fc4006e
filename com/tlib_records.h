// Type-library records in the workspace: one record per loaded library in
// root slot 39, under it its interfaces, event sets, coclasses and enums with
// their member tables and type lists; constructors, finders, cached COM
// pointers, unloading, reading libraries into records, member lookups, texts
// and name lists.
#pragma once
#include <cstdint>

#include "../platform/com/typelib.h"
#include "pocket.h"

constexpr int RS_TYPE_LIBRARIES = 39;

// Record kinds (bits 4-11 of the flags word; the header is 0x5005 | kind << 4).
enum tlib_kind : unsigned {
    TK_LIBRARY = 0x2C, TK_ENUM = 0x30, TK_EVENT_SET = 0x31, TK_COCLASS = 0x32, TK_TABLE = 0x33,
    TK_TYPES = 0x34, TK_LINK = 0x35, TK_INFO = 0x36, TK_INTERFACE = 0x37
};
// Reference slots by record.
enum : int { L_NAME = 0, L_INTERFACES = 1, L_ENUMS = 2, L_COCLASSES = 3, L_EVENT_SETS = 4, L_REFERENCED = 5 };
enum : int { I_NAME = 0, I_PROPERTIES = 1, I_PUTS = 2, I_GETS = 3, I_PUTREFS = 4, I_METHODS = 5 };
enum : int { C_NAME = 0, C_INTERFACES = 1, C_EVENT_SETS = 2 };
enum : int { E_NAME = 0, E_CONSTANTS = 1 };
// Raw byte offsets.
constexpr int LR_LIBID = 0, LR_STATE = 16, LR_MAJOR = 20, LR_MINOR = 24, LR_LCID = 28, LR_TYPELIB = 32,
              LR_READ_FLAGS = 48;
constexpr int RR_GUID = 0, RR_TYPEINFO = 16, RR_STATE_BITS = 24, RR_VARTYPE = 24;
// Read flags.
constexpr int TLR_QUIET = 1, TLR_SHALLOW = 2, TLR_CONTENTS = 4;
// Type codes beyond the VARTYPEs.
constexpr int TC_BYREF = 0x4000, TC_ARRAY = 0x2000, TC_COLOR = 256, TC_HANDLE = 257, TC_COORD = 258,
              TC_PICTURE = 259, TC_FONT = 260, TC_UNSUPPORTED = 261, TC_COCLASS = 264;
// Moves on whenever a record is made, filled anew or let go: what was read
// from the records stands while it and the heap stand still.
extern uint64_t tlib_records_epoch;

// Entry flags.
constexpr uint8_t EF_GENERATED = 1, EF_KIND_CHANGED = 2;

inline unsigned tlib_kind_of(const pocket* p) { return unsigned(p->flags >> 4) & 0xFF; }
inline word& tlib_next(pocket* p) { return pword(p, 3); }
inline uint64_t tlib_ref_count(pocket* p) { return pword(p, 4); }
inline word& tlib_ref(pocket* p, uint64_t i) { return pword(p, 5 + i); }
inline uint8_t* tlib_raw(pocket* p) { return reinterpret_cast<uint8_t*>(&pword(p, 5 + pword(p, 4))); }
inline pocket* tlib_at(pocket* p, uint64_t i) { return as_pocket(tlib_ref(p, i)); }
// A type-library record: class 5 with one of the kinds above.
bool is_tlib_block(uint64_t flags_word);
inline bool is_tlib(const pocket* p, unsigned kind) {
    return p && is_tlib_block(p->flags) && tlib_kind_of(p) == kind;
}

// ---- member tables and type lists ----
struct tlib_entry_raw {
    int32_t memid;
    uint8_t optional_count;
    uint8_t entry_flags;
    int16_t func_index;
};
static_assert(sizeof(tlib_entry_raw) == 8);
inline uint64_t tlib_entries(pocket* table) { return table ? tlib_ref_count(table) / 3 : 0; }
inline tlib_entry_raw& tlib_entry(pocket* table, uint64_t i) {
    return reinterpret_cast<tlib_entry_raw*>(tlib_raw(table))[i];
}
inline pocket* tlib_entry_params(pocket* t, uint64_t i) { return tlib_at(t, 3 * i); }
inline pocket* tlib_entry_result(pocket* t, uint64_t i) { return tlib_at(t, 3 * i + 1); }
inline pocket* tlib_entry_names(pocket* t, uint64_t i) { return tlib_at(t, 3 * i + 2); }
inline uint64_t tlib_items(pocket* list) { return list ? tlib_ref_count(list) : 0; }
inline int16_t& tlib_item_code(pocket* list, uint64_t i) {
    return reinterpret_cast<int16_t*>(tlib_raw(list))[2 * i];
}
inline uint16_t& tlib_item_flags(pocket* list, uint64_t i) {
    return reinterpret_cast<uint16_t*>(tlib_raw(list))[2 * i + 1];
}

// ---- constructors (tlib_records.cpp) ----
// Each new record has count 1; a named owner's list holds it.
pocket* tlib_library_new();
pocket* tlib_enum_new(pocket* library, const GUID& g);
pocket* tlib_event_set_new(pocket* library, const GUID& g);
pocket* tlib_interface_new(pocket* library, const GUID& g);
pocket* tlib_coclass_new(pocket* library, const GUID& g);
// Counted; null for c = 0.
pocket* tlib_member_table_new(uint64_t c);
pocket* tlib_type_list_new(uint64_t k);
// A member lookup kept in the workspace: reference slots 0-4 the methods,
// properties, gets, puts and putrefs tables, 5 the enum, 7 the events table;
// raw words 0-4 their indexes, 5 the constant row, 6 the enum's index, 7
// the event's. Zeroed, count 1.
constexpr uint64_t TI_REFS = 9, TI_RAW_WORDS = 8;
enum : int { TI_ENUM = 5, TI_EVENTS = 7 };
pocket* tlib_member_info_new();
void tlib_link_add(pocket* coclass, pocket* record, bool source);
// slot: a list head inside a record held by the caller (re-found after allocation).
void tlib_link_add_unique(pocket* holder, int slot, pocket* record);
// The table in holder's slot replaced by one a row longer; the new row's index + 1.
uint64_t tlib_member_table_grow(pocket* holder, int slot);

// ---- finders ----
pocket* tlib_first_library();
bool tlib_any_loaded();
pocket* tlib_library_of(pocket* record);
pocket* tlib_find_library(const GUID& libid, int major, int minor);
pocket* tlib_find_library_by_name(const char16_t* text, uint64_t n);
pocket* tlib_find_in_list(pocket* first, const GUID& g);
pocket* tlib_find_record_by_name(pocket* first, const char16_t* text, uint64_t n);
pocket* tlib_find_interface(pocket* library, const GUID& g, bool read, int read_flags);
pocket* tlib_find_enum_by_name(pocket* library, const char16_t* text, uint64_t n);
GUID tlib_guid(pocket* record);
// The record's name as UTF-16 (room units with the 0), its length.
uint64_t tlib_name_text(pocket* name, char16_t* out, uint64_t room);

// ---- cached pointers ----
ITypeLib* tlib_library_typelib(pocket* library);
ITypeInfo* tlib_record_type_info(pocket* record);
void tlib_release_interfaces();
void tlib_forget_interfaces();

// ---- unloading ----
void tlib_unload(pocket* library);
