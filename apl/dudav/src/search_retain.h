// Search tables kept between searches of one table argument: the argument
// bound in X∘⍳, ∊∘X or ~∘X, or an array marked by I-beam 1500.
#pragma once
#include <cstdint>
#include "pocket.h"

// The flag of an array marked by I-beam 1500 (on its own private copy).
constexpr uint64_t FLAG_HASH_MARK = 0x8000;

// What a kept table answers and how its words lie: the first index of each
// value (⍳, ~ and the set functions) or only whether it is present (∊), for
// integer and character searches; first indices of the floating, complex
// and other simple searches (general), and of nested ones.
enum search_table_kind : uint64_t {
    TABLE_KIND_INDEX = 1,
    TABLE_KIND_MEMBER = 2,
    TABLE_KIND_GENERAL = 3,
    TABLE_KIND_NESTED = 4,
    TABLE_KIND_PAIR = 5  // the type-pair kernels (search_pair.h)
};
// A kept table's first word: its kind, and in the low byte the number of the
// way of searching that built it (search_state.h); a kept table serves only
// that way.
constexpr uint64_t search_table_word(uint64_t kind, int strategy) { return kind << 8 | uint64_t(strategy); }
inline int search_table_strategy(uint64_t first_word) { return int(first_word & 0xFF); }

// Whether a search of the table argument array should keep its table: it
// is the bound argument of the bound search running now (A∘⍳, A∘∪, ∊∘A,
// ~∘A, ∩∘A), or marked by I-beam 1500.
bool search_table_wanted(word array);
// The kept table of kind for the array, uncounted, or 0.
word search_table_find(word array, uint64_t kind);
// Keeps the table in the slot (its reference moves in, the slot is emptied)
// for the array in array_slot (a slot the compactor updates: keeping may
// allocate); it replaces a table of the same kind kept for the array, and
// the oldest kept table goes when there is no room.
void search_table_keep(word* array_slot, word* table_slot);
// Whether any table is kept for the array.
bool search_table_held(word array);
// The array in old_slot grew by appending into the array in grown_slot (its
// items from first_new are new): the tables kept for the old array are
// brought up to date and kept for the grown one, or dropped when they cannot
// take the new items.
void search_table_extend(word* old_slot, word* grown_slot, uint64_t first_new);
// The array in old_slot lost major cells by a drop into the array in
// kept_slot, which holds keep of them: its last ones when from_end is clear.
// The tables kept for it forget the dropped cells and are kept for the
// shorter array; those that cannot, and all of them when the drop was not
// by one count (counted clear), are dropped.
void search_table_trim(word* old_slot, word* kept_slot, uint64_t keep, bool counted, bool from_end);
// Drops every kept table: before a workspace is saved or cleared.
void search_tables_drop_all();
