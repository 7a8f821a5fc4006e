// Selection by index: X[I;J], I⌷X, I⊃X, choose and reach indexing, and the
// typed kernels that move the selected elements.
#pragma once
#include <cstdint>
#include "pocket.h"

// Index origin of the selection in progress; every caller sets it from
// index_origin() just before calling index_select.
extern int32_t selection_origin;

// X in Larg, first-axis index (or nothing) in Rarg, one index frame (class 7)
// per further axis on top of the state indicator: the selection into Rslt.
// Rarg and the index frames are consumed; Larg is left for the caller.
void index_select();
// Boolean first-axis selection of cells of c elements: Larg X (not nested),
// Rarg a Boolean array; result in Rslt.
void bool_cell_select(uint64_t c);

void reach_index();

// X[...] outside an assignment: Larg X, Rarg the first part (or nothing),
// index frames for the others as for index_select; the selection into Rslt.
void bracket_select();

// Handlers.
void bracket_index_handler();      // dyadic [
void squad_monadic();              // ⌷X
void squad_dyadic();               // I⌷X, I⌷[K]X
void index_entry(int resume);
void dyadic_pick();                // I⊃X
void pick();

// ---- kernels ----
// One innermost run: positions base + stride × v (list values v) or
// base + stride × i (elided run, list null), count of them.
using index_kernel = void (*)(uint64_t base, uint64_t stride, const void* list, uint64_t count);
// [set: 0 scatter, 1 gather][row: 0 elided, 1 int8, 2 int16, 3 int32, 4 int64][X's element type]
extern const index_kernel index_kernel_table[2][5][14];
enum { INDEX_SCATTER = 0, INDEX_GATHER = 1 };

// The context of the kernels, set before the first call. Gather: src is X's
// data, dst the result's data with dst_pos elements written so far. Scatter:
// dst is X's data, src V's data (V of X's element type) with src_pos elements
// consumed; a single-element V (src_single) is stored everywhere.
struct index_kernel_context {
    const uint8_t* src;
    uint8_t* dst;
    uint64_t src_pos;
    uint64_t dst_pos;
    int src_single;
};
extern index_kernel_context index_ctx;

// ---- shared by the selection routines ----
// Element i of an index array as a whole number (origin not taken off).
uint64_t index_element_value(pocket* a, uint64_t i);
// Choose indexing, falling back to reach indexing when an item does not fit.
void choose_or_reach();
