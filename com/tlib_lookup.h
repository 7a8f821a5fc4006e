// Member lookups over type-library records, event numbers, and the texts
// and name lists made from the records (tlib_lookup.cpp, tlib_texts.cpp).
#pragma once
#include "../platform/com/com_types.h"
#include "pocket.h"
#include "root.h"

// Nine nodes on the temporaries stack: each holds a member table (counted)
// and an index in its cursor word.
enum : int { LK_METHODS = 0, LK_PROPERTIES = 1, LK_GETS = 2, LK_PUTS = 3, LK_PUTREFS = 4, LK_CONSTANT = 5,
             LK_ENUM = 7, LK_EVENTS = 8 };
struct tlib_lookup {
    temps_node node[9];
};
void gc_frame_push(tlib_lookup* l);
void tlib_lookup_release(tlib_lookup* l);
inline pocket* lk_table(tlib_lookup* l, int k) { return as_pocket(l->node[k].pocket); }
inline uint64_t lk_index(tlib_lookup* l, int k) { return l->node[k].cursor; }

// Name lookups: bits of the filled nodes (see each); any, when given, tells
// whether some entry matched the name, accepted or not.
int tlib_find_property(pocket* iface, const char16_t* name, uint64_t n, tlib_lookup* l, bool strict,
                       bool ignore_case, int* any);
int tlib_member_by_name(pocket* iface, const char16_t* name, uint64_t n, tlib_lookup* l, bool strict,
                        bool ignore_case, int* any);
int tlib_find_default_member(pocket* iface, tlib_lookup* l);
int tlib_lookup_param_count(tlib_lookup* l);

// Events: numbered from 0 across the library's event sets in list order.
bool tlib_event_at(pocket* lib, uint64_t number, tlib_lookup* l);
bool tlib_event_by_dispid(pocket* lib, const GUID& iid, int32_t dispid, bool (*has_sink)(const GUID&, void*),
                          void* user, uint64_t* out);
bool tlib_find_event(pocket* lib, const char16_t* name, uint64_t n, bool ignore_case,
                     bool (*has_sink)(const GUID&, void*), void* user, uint64_t* out);
uint64_t tlib_event_count(pocket* set);

// Entry texts.
// The k-th name of a names vector (0 the member) into out (room units); its length.
uint64_t tlib_name_at(pocket* names, uint64_t k, char16_t* out, uint64_t room);
bool tlib_name_matches(pocket* names, const char16_t* name, uint64_t n, bool ignore_case);
// The text of item i of a type list (room units with the 0).
void tlib_type_text(pocket* list, uint64_t i, char16_t* out, uint64_t room);
// The help string (counted character vector) of a member of the record.
pocket* tlib_member_doc(pocket* record, int32_t memid, uint32_t* help_context, pocket** help_file);
// (result type, help, (name type)...) or, without result first,
// ((help result) (name type)...): counted.
pocket* tlib_member_signature(pocket* record, pocket* table, uint64_t entry, bool result_first);

// Name lists: counted nested vectors of character vectors (prototype '').
pocket* tlib_method_names(pocket* iface);
pocket* tlib_property_names(pocket* iface);
// The events of the sets that have_sink accepts (all sets when it is null).
pocket* tlib_event_names(pocket* lib, bool (*has_sink)(const GUID&, void*), void* user);
pocket* tlib_enum_names(pocket* lib);
// (name value help) triples of the first enum agreeing with name: counted, or null.
pocket* tlib_enum_constants(pocket* lib, const char16_t* name, uint64_t n);
// The value of the constant whose help string, else name, is text: counted, or null.
pocket* typelib_enum_value(pocket* enum_record, const char16_t* text, uint64_t n, int* vartype);
// A counted nested vector of character vectors.
pocket* tlib_text_list(const char16_t* const* texts, uint64_t n);
