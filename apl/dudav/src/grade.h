// Grade up and grade down: the entry that checks the argument and picks a
// kernel, the comparison stage, the counting and radix kernels, and dyadic grade.
#pragma once
#include <cstdint>
#include "pocket.h"

// 1 for ⍋, -1 for ⍒; set by whoever starts a grade, read by every kernel.
extern int32_t grade_direction;

// Grades the major cells of Rarg into Rslt (positions plus ⎕IO). Rarg is kept.
void grade_entry();
// Rslt becomes the int64 vector 0 .. count-1: count is Rarg's first-axis
// length (whole 0) or its element count (whole 1).
void grade_index_vector(int whole);
// An int64 vector in Rslt is narrowed in place to int32 (or float64 beyond).
void grade_result_finish();
// Permutes the int64 index vector in Rslt into the order of Rarg's cells.
void grade_compare_sort();

// Kernels that do not compare; all write positions plus ⎕IO into a new Rslt.
void grade_bool(int direction);
// 1-, 2-, 4- or 8-byte keys made from each cell (key_bytes 1 counts bytes).
void grade_keys(int direction, unsigned key_bytes);
// int16 and int32 vectors of narrow range; 0 when the argument is declined.
int grade_count(int direction);
// Whether cells of Rarg can be turned into unsigned keys of at most 64 bits,
// and how many bytes those keys take (1, 2, 4 or 8).
unsigned grade_key_bytes(pocket* p, uint64_t cell_items);

// The key of cell j of a simple array of key bytes up to 8: cells order as
// their keys do (-0 and 0 share one).
uint64_t grade_cell_key(pocket* a, uint64_t j);
// The sort idioms ⍵[⍋⍵] and ⍵[⍒⍵] (direction 1 or -1) on Rarg: 1 with the
// sorted array in Rslt, 0 declined with nothing done.
int sort_entry(int direction);

// The element type of an index vector whose largest item is top.
unsigned grade_index_type(uint64_t top);

// A⍋B and A⍒B with Larg and Rarg.
void grade_dyadic();
// Replaces B in Rarg by its matrix of collation keys from A in Larg (released);
// hold is the caller's node for the work area.
void collate_transform(struct temps_node* hold);

// The collation table of a 16-bit character vector A in Larg: entry u is the
// rank of u among A's distinct characters (all -1 when there are too many).
pocket* collate_table_new();
// A∘⍋ and A∘⍒ reached through jot: the table is built and cached in the
// derived function (codes 305 and 306); 0 when the general path must run.
int grade_collate_shortcut();
// B's cells in Rarg graded by a collation table; int64 result with ⎕IO added.
void grade_collate_table_sort(int direction, word table);
// The cached function applied again: PFUNCTION holds it, Rarg B.
void grade_bound_apply(int direction);

void grade_up_handler();
void grade_down_handler();
void grade_up_dyadic_handler();
void grade_down_dyadic_handler();
