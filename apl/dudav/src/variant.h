// The variant operator f⍠options: its frame, the option tables functions
// declare, and the walk that hands a running function its options.
#pragma once
#include <cstdint>
#include "pocket.h"

// One entry of a table of option names (or of the words an option accepts);
// the table ends with an entry whose name is null. Identifiers count from 1;
// 0 is the principal option.
struct variant_option_entry {
    int32_t id;
    uint64_t length;
    const char32_t* name;
};

// Called once per option: identifier, the slot holding the value (counted by
// the walk while the callback runs), the caller's context.
using variant_option_callback = void (*)(int32_t id, word* value, void* context);

// Operator body for codes 251 and 252 (⎕OPT and ⍠/⎕VARIANT).
void variant_apply(int resuming, unsigned code);
// Hands every option of the variant frames directly beneath frame (the
// innermost first) to callback. has_principal: the function takes a value
// without a name.
void variant_apply_options(pocket* frame, const variant_option_entry* table, int has_principal,
                           variant_option_callback callback, void* context);
// The identifier of the name (a character scalar or vector) in the table.
// value_flag only picks the word of the error message ("option"/"value").
int32_t variant_option_lookup(const variant_option_entry* table, word name, int value_flag);
// The identifier of an option value that must be one of the table's words.
int32_t variant_value_lookup(const variant_option_entry* table, word value);
