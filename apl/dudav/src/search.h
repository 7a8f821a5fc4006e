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

// The item search (search_find.cpp). The table and probe arrays sit in
// compactor-visible slots (either may be converted to nested there); their
// items are runs of `cell` elements in ravel order, nt of the table and np
// of the probe. For each probe item j, hits[j] (an int64 pocket of np words
// in its own slot) gets the smallest table index of an equal item, or nt.
// Numbers compare within ⎕CT (⎕DCT for decimals), characters never equal
// numbers, nested items compare as ≡ does.
void search_first_hits(word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np,
                       word* hits_slot);
// Unique: the array in the slot is searched against itself; hits[j] is j
// when item j equals no earlier kept item, otherwise n. An item is dropped
// only when it is tolerantly equal to an item already kept.
void search_unique_marks(word* slot, uint64_t n, word* hits_slot);

// The same search for 1-, 2- and 4-byte integer items (search_int.cpp): 0
// when the arguments are of other types, and nothing is done.
int int_search_hits(word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* hits_slot);
// Membership of integer probes: the result bits written into the Boolean
// pocket in out_slot; 0 for other types.
int int_membership(word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* out_slot);
// Items of nested arrays (search_nested.cpp), the slots holding arrays of
// pointer type; the arguments as search_first_hits, with unique set (and
// the probe slot the table slot) for the marks of search_unique_marks.
void nested_search(word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np, int unique,
                   word* hits_slot);
// Index-of over integer vectors: the indices, in the origin, written into
// the index result in out_slot (int8, int16, int32 or float64); 0 for other types.
int int_index_of(word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* out_slot, int64_t origin);
// A kept integer or character table (search_retain.h) brought up to date for
// its array grown by appending: grown is the new vector whose items before
// first_new are the old array's. 0 when the table cannot take the new items
// (it is then dropped and the next search builds another).
int int_table_extend(pocket* table, pocket* grown, uint64_t first_new);

// The same search keeping its table (search_retain.h) for the table array,
// not converted; 0 when its items cannot be kept (nothing is then done).
int nested_search_kept(word* table_slot, word* probe_slot, uint64_t cell, uint64_t nt, uint64_t np, word* hits_slot);
// Kept tables of the floating, complex, exact and nested searches brought up
// to date for their grown array, as int_table_extend.
int general_table_extend(pocket* table, pocket* grown, uint64_t first_new);
int nested_table_extend(pocket* table, pocket* grown, uint64_t first_new);
