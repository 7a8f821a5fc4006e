// The search and set primitives (dyadic ⍳, ∊, ∪, ∩, ~ and monadic ∪) and
// the item search under them.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

void prim_index_of();      // ⍺⍳⍵: Larg, Rarg -> Rslt
void prim_membership();    // ⍺∊⍵
void prim_unique();        // ∪⍵
void prim_union();         // ⍺∪⍵
void prim_intersection();  // ⍺∩⍵
void prim_without();       // ⍺~⍵

// The search driver (search_driver.cpp): the table and probe arrays sit in
// compactor-visible slots (either may be converted to nested or squeezed
// there); their items are runs of `cell` elements in ravel order, nt of the
// table and np of the probe. The answer goes into the pocket in out_slot by
// mode (search_state.h): for index-of the index of the first equal table
// item, or nt, plus search_state.result_origin, in the pocket's type (int8,
// int16, int32, int64 or float64); for ∊ and ∩ a Boolean pocket whose bit j
// is set when probe j is found, for ∪ and ~ when it is not; for unique (the
// table slot also the probe slot) the bits of the items kept. Numbers
// compare within ⎕CT (⎕DCT for decimals), characters never equal numbers,
// nested items compare as ≡ does.
void search_driver(int mode, word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np,
                   word* out_slot);

// The ways of searching under the driver, for the types set up in
// search_state. The general ways (search_find.cpp): the one that serves the
// record's types (hash of exact keys, type-pair buckets of tolerant floats,
// sorted table of other tolerant items), and running it: for each probe item
// j, hits[j] (an int64 pocket of np words in its own slot) gets the smallest
// table index of an equal item, or nt; with unique set (the probe slot the
// table slot) hits[j] is j when item j equals no earlier kept item, otherwise
// n (an item is dropped only when it is tolerantly equal to an item already
// kept). 0 when strategy is not that way.
int search_general_strategy(uint64_t cell);
int search_general(int strategy, word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np,
                   int unique, word* hits_slot);
// The integer and character ways (search_int.cpp) for 1-, 2- and 4-byte
// integer items or two character arrays: the direct-address table
// (STRATEGY_DIRECT, declined when the values are too spread out) or the hash
// table (STRATEGY_HASH). 0 when declined or the types are others, and
// nothing is then done. Hits as search_general gives them:
int int_search_hits(int strategy, word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* hits_slot);
// the found bits written into the Boolean pocket in out_slot:
int int_membership(int strategy, word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* out_slot);
// the indices, in the origin, written into the index result in out_slot
// (int8, int16, int32, int64 or float64):
int int_index_of(int strategy, word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* out_slot,
                 int64_t origin);
// From this many items a hashed a⍳a splits its keys by hash into groups
// whose tables fit the cache (tuned; a variable so that tests can compare
// the two ways).
extern uint64_t int_self_split_least;
// Items of nested arrays (search_nested.cpp), the slots holding arrays of
// pointer type; the arguments as search_general.
void nested_search(word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np, int unique,
                   word* hits_slot);
// A kept integer or character table (search_retain.h) brought up to date for
// its array grown by appending: grown is the new vector whose items before
// first_new are the old array's. 0 when the table cannot take the new items
// (it is then dropped and the next search builds another).
int int_table_extend(pocket* table, pocket* grown, uint64_t first_new);
// The same table made to forget the items of array (the array it was kept
// for) before they are dropped, keeping keep items: its last ones when
// from_end is clear (the indices then count from the first kept item). 0
// when it cannot (it is then dropped). Nothing is allocated.
int int_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end);

// The same search keeping its table (search_retain.h) for the table array,
// not converted; 0 when its items cannot be kept (nothing is then done).
int nested_search_kept(word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np, word* hits_slot);
// Kept tables of the floating, complex, exact and nested searches brought up
// to date for their grown array, as int_table_extend.
int general_table_extend(pocket* table, pocket* grown, uint64_t first_new);
int nested_table_extend(pocket* table, pocket* grown, uint64_t first_new);
// Kept tables of those searches trimmed as int_table_trim.
int general_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end);
int nested_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end);
