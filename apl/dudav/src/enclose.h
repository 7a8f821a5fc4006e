// Enclose with an axis, first, mix, split, partitioned enclose and partition:
// the primitives that move an array's items into or out of enclosures.
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- enclose (enclose.cpp) ----
// The parser's monadic ⊂: with a bracket axis enclose_axis, else enclose_array.
void enclose_handler();
// Rarg cut into cells along the axes in the axis register -> Rslt.
void enclose_axis();
// Cells of the last k axes; 0 (nothing done) when Rarg is empty.
int enclose_trailing_axes(unsigned k);
// The cells along the listed 0-based axes (n of them, no repeats) -> Rslt.
void enclose_axis_cells(const unsigned* axes, unsigned n);
// n elements from position sp of src to position dp of dst (same element
// type; nested items gain a reference). Allocates nothing.
void copy_elements(pocket* dst, uint64_t dp, pocket* src, uint64_t sp, uint64_t n);
// The n stored elements of dst made the prototype of src (same type).
void fill_with_prototype(pocket* dst, uint64_t n, pocket* src);

// ---- first and split (enclose.cpp) ----
void first_handler();          // the parser's first: no axis, mode 2
void first_item(int mode);     // Rarg -> its first item in Rslt
void split_array();            // monadic ↓, optional axis
void monadic_up_arrow();       // ↑ : mix for ⎕ML of 1 or less, else first
void monadic_right_shoe();     // ⊃ : first for ⎕ML of 1 or less, else mix

// ---- mix (mix.cpp) ----
void mix_handler();            // the parser's mix: mode 2
void mix_nested(int mode);     // Rarg -> its mix in Rslt, optional axis
void mix_right_argument();     // Rarg -> its mix in Rarg (a list of names made a matrix)
int mix_laminate_items();      // 1 when the fast path built the result
int mix_pad_first_axis();      // 1 when the fast path built the result
// The axis order of a mix with argument rank b and item rank r: entry j is
// the result position of axis j of the unordered result. 0 when no
// reordering is needed. Consumes the axis register.
int mix_axis_permutation(unsigned b, unsigned r, uint32_t* order);

// ---- partition (partition.cpp) ----
void dyadic_partition();       // dyadic ⊂ by ⎕ML
void partitioned_enclose();    // Boolean left argument
void partition_ml3();          // non-negative integer left argument
// Reads Larg for d positions; leaves the int32 run vector in Larg and
// returns the number of pieces.
uint64_t partition_runs(uint64_t d);
