// Tables of names sorted by name (case-blind) or by number, searched by
// halving, with an exact-case pick among names that differ only in case.
#pragma once
#include <cstdint>
#include "pocket.h"

struct name_table_entry {
    const char16_t* name;   // zero-terminated
    int64_t number;
    uint64_t flags;         // the table user's
};

enum name_table_order : int { NTO_NAME = 0, NTO_NUMBER = 1 };

// Case-blind comparison of zero-terminated wide names.
int wcs_icompare(const char16_t* a, const char16_t* b);
int name_table_compare_names(const void* a, const void* b);
int name_table_compare_numbers(const void* a, const void* b);
using name_table_comparator = int (*)(const void*, const void*);
extern const name_table_comparator name_table_comparators[2];

// The first entry (in table order) whose name equals name case-blind.
const name_table_entry* name_table_find_first(const name_table_entry* table, int64_t count, const char16_t* name);
// Among those, the first spelt exactly as name; null when none is.
const name_table_entry* name_table_find_exact(const name_table_entry* table, int64_t count, const char16_t* name);
// A name held in a character array of any character type (n characters,
// no terminator), case-blind; null for an empty or non-character array.
const name_table_entry* name_table_find_array(const name_table_entry* table, int64_t count, pocket* array);
// Position of name_table_find_first's entry, -1 when none.
int64_t name_table_index(const name_table_entry* table, int64_t count, const char16_t* name);
// Any entry equal to key's name (order 0) or number (order 1).
const name_table_entry* name_table_search(const name_table_entry* table, int64_t count,
                                          const name_table_entry& key, int order);
void name_table_sort(name_table_entry* table, int64_t count, int order);
// Entries for names[0..count): the name and its position, sorted by name.
void name_table_build(const char16_t* const* names, name_table_entry* table, int64_t count);
