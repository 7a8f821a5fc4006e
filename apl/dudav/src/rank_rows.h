// The rank operator's cell kernels: float64 scalar functions meeting rows or
// repeating runs, squad of major cells, and match of cells.
#pragma once
#include <cstdint>

// Larg f Rarg -> Rslt when both are float64, f is + − × ⌈ or ⌊, and the lower
// argument's n axes are the leading or the trailing axes of the higher (axes
// 0-based, in order). 0 (nothing done) otherwise, or when a result is not
// finite, so that the general scalar path raises the error.
int rank_rows_float(unsigned code, const uint32_t* axes, unsigned n);

// L⌷⍤0 b ⊢ R for a non-scalar L of R's frame shape (b the right cell rank,
// neither 0 nor R's rank): each cell's major cell L[f] -> Rslt. 0 when it
// declines (an index type it does not read, or an empty result).
int rank_squad_cells(unsigned b);

// Larg ≡ Rarg (≢ when negate) on cells of effective ranks a and b, frames
// already checked: the result bits -> Rslt. 0 when it declines (nested
// arguments, Boolean cells not filling whole bytes, tolerant or mixed types).
int rank_match_cells(int negate, unsigned a, unsigned b);

// Larg ⍳ Rarg on rows (a 1) and scalars (b 0), the left argument of rank 2
// or more: each row searched in place -> Rslt. 0 when it declines (other
// ranks, a Boolean left argument without the shared 0 or 1 on the right,
// differing or unserved types).
int rank_index_of_cells(unsigned a, unsigned b);
