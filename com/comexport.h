// The members an OLEServer exports, one list per kind, with their COM
// signatures; built from the Exported* properties and the Set*Info methods.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "pocket.h"

enum export_kind : int { EXPORT_FUNCTIONS = 0, EXPORT_EVENTS = 1, EXPORT_VARIABLES = 2 };
constexpr uint64_t EXPORT_HIDDEN = uint64_t(1) << 62;    // in export_flags
constexpr uint64_t ENTRY_OPTIONAL = uint64_t(1) << 63;   // in a signature's type word
constexpr uint32_t NO_DISPATCH_ID = 0xFFFFFFFF;
constexpr int32_t LIST_ALL_EXPORTED = 2;                  // bit of a list's mode
constexpr uint32_t EXPORT_NAME_MAX = 255;

// Entry 0 the result, then the parameters in order. Texts are 0-ended heap copies.
struct export_signature {
    uint32_t count;
    char16_t** names;     // entry 0 names the result ("Result" unless given)
    char16_t** classes;   // the name of the exported object whose class the entry is, or null
    uint64_t* types;      // VARTYPE word in the low 16 bits, ENTRY_OPTIONAL
};
struct export_help {
    char16_t* text;
    int64_t help_id;      // -1 when none
};
struct export_member {
    export_member* next;
    char16_t* name;            // the APL name
    uint32_t name_length;
    export_signature* signature;
    export_help* help;
    char16_t* property_name;   // COM name of a property function, or null
    uint64_t export_flags;     // invoke kind (1 method, 2 get, 4 put, 8 put by reference, 0 variable), EXPORT_HIDDEN
    uint32_t dispatch_id;      // NO_DISPATCH_ID when none
};
struct export_member_list {
    export_member* first_member;
    int32_t mode;              // LIST_ALL_EXPORTED: members not listed are exported too
};

// A signature as handed in (from SetFnInfo and its kin, or the property page's rows).
struct export_param {
    char16_t name[EXPORT_NAME_MAX + 1];
    uint64_t type;             // VARTYPE word
    bool optional;
    bool has_class;            // the type names another exported class of the workspace
    CLSID class_id;
};
struct export_description {
    char16_t name[EXPORT_NAME_MAX + 1];
    export_param result;
    export_param* params;      // count of them, heap
    uint32_t count;
    uint32_t optional_count;   // the trailing ones
    uint64_t invoke_kind;
    uint32_t dispatch_id;
    int64_t help_id;
    char16_t help_text[EXPORT_NAME_MAX + 1];
    int32_t locale;
};
void comexport_description_free(export_description* d);

// ---- lookups (find_function and is_exported treat a hidden member as absent) ----
export_member_list* comexport_list(int n, int kind);   // null when no member was ever named
bool comexport_find_member(const export_member_list* l, const char16_t* name, uint32_t length, export_member** out);
export_member* comexport_find_function(int n, const char16_t* name, uint32_t length);
export_member* comexport_find_by_property_name(const export_member_list* l, uint64_t kind_bits, const char16_t* name,
                                               uint32_t length);
// With a list: found and not hidden gives the member; not found, the list's
// mode decides. Without a list: true unless n is an ActiveXControl.
bool comexport_is_exported(const export_member_list* l, const char16_t* name, uint32_t length, int n,
                           export_member** out);
// The APL name a COM name stands for (a property get or put through its
// function's property name); its length in *out_length.
const char16_t* comexport_resolve_name(int n, const char16_t* com_name, uint32_t length, uint32_t invoke_flags,
                                       uint32_t* out_length);
uint16_t comexport_param_type(const export_member* m, uint32_t i);   // VT_VARIANT without a signature
uint32_t comexport_optional_count(const export_signature* s);

// ---- building ----
export_member* comexport_add_member(int n, const char16_t* name, uint32_t length, int kind);
bool comexport_remove_member(int n, const char16_t* name, uint32_t length, int kind);
// A property value (a nested vector of names, or a simple value) made the list of a kind.
void comexport_set_list(int n, int kind, word value);
// The list as a property value (counted).
pocket* comexport_list_names(int n, int kind);
// Functions, then variables, then events; hidden members skipped.
void comexport_for_each_member(int n, void (*fn)(int n, int kind, export_member* m, void* data), void* data);
// Adds or finds the member and replaces its signature, help, property name,
// flags and DISPID from the description.
export_member* comexport_define_member(int n, int kind, const export_description* d, const char16_t* property_name);
// Parses a member description value (result, then (name type) per
// parameter, "[name]" optional) into d: 0, or the fault 4, 5 or 11.
int comexport_parse_description(int n, word value, export_description* d);

// ---- reading ----
// (help text, result type) then (parameter name, type) per parameter (counted), null when no such member.
pocket* comexport_signature_array(int n, int kind, const char16_t* name, uint32_t length);
// The event's description (heap; free with comexport_description_free), or null.
export_description* comexport_describe_event(int n, const char16_t* name, uint32_t length);

// ---- the object's lists as kept ----
void comexport_lists_free(export_member_list* lists[3]);
// The lists into a value kept with the object (counted) and back.
pocket* comexport_lists_saved(export_member_list* const lists[3]);
void comexport_lists_restore(word saved, export_member_list* lists[3]);
