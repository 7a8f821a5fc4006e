// Match and not-match with the deep comparison behind them, depth and
// enlist, the one-pass range of a vector, and transpose.
#pragma once
#include <cstdint>
#include "decquad.h"
#include "pocket.h"

// ---- match (match.cpp) ----
void prim_match();        // dyadic ≡
void prim_not_match();    // dyadic ≢
// 1 when the two values are identical in the language's sense (numbers
// within the comparison tolerance), else 0. Either may be any value.
int arrays_match(pocket* left, pocket* right);
// One pair of values in two compactor-visible slots: 0 no match, 1 match,
// 2 two containers whose items are still to be compared. May replace a
// placeholder in a slot by its value and narrow a complex array in place.
int match_items(word* left_slot, word* right_slot);
// Fills the tolerance cells below for a comparison whose target is the type.
void match_tolerance_setup(unsigned target_type);
// 1 when two arrays of one element type and shape hold identical data.
int match_exact_data(pocket* left, pocket* right);
extern double match_tolerance_float;
extern int match_tolerance_is_zero;
extern decQuad match_tolerance_decimal;

// ---- depth and enlist (depth.cpp) ----
void prim_depth();                 // monadic ≡
int64_t depth_compute();           // depth of Rarg
int64_t depth_of_leaf(pocket* p);  // a value that needs no walk
void enlist();                     // monadic ∊ (⎕ML above 0)
void type_of();                    // monadic ∊ (⎕ML 0 or below)
void monadic_epsilon();            // monadic ∊ chosen by ⎕ML

// ---- range of a vector (vecminmax.cpp) ----
// Minimum and maximum of n >= 1 elements of char8, wchar8, int8, int16,
// wchar16, int32, wchar32 or float64 data, written in the element's own
// width; any other type is INTERNAL ERROR.
void vector_max_min(unsigned type, uint64_t n, const void* data, void* min_out, void* max_out);
// The SIMD forms, n >= 16.
void vector_max_min_u8(uint64_t n, const void* data, void* min_out, void* max_out);
void vector_max_min_i8(uint64_t n, const void* data, void* min_out, void* max_out);
void vector_max_min_i16(uint64_t n, const void* data, void* min_out, void* max_out);
void vector_max_min_u16(uint64_t n, const void* data, void* min_out, void* max_out);
void vector_max_min_i32(uint64_t n, const void* data, void* min_out, void* max_out);
void vector_max_min_u32(uint64_t n, const void* data, void* min_out, void* max_out);
// Single extremes, n >= 1.
int8_t vector_max_int8(const int8_t* data, uint64_t n);
int8_t vector_min_int8(const int8_t* data, uint64_t n);
int16_t vector_max_int16(const int16_t* data, uint64_t n);
int16_t vector_min_int16(const int16_t* data, uint64_t n);
int32_t vector_max_int32(const int32_t* data, uint64_t n);
int32_t vector_min_int32(const int32_t* data, uint64_t n);
double vector_max_float64(const double* data, uint64_t n);
double vector_min_float64(const double* data, uint64_t n);
// int8, int16 and int32 only.
int64_t vector_min_by_type(unsigned type, uint64_t n, const void* data);

// ---- transpose (transpose.cpp) ----
void prim_transpose();             // ⍉, both valences
// Rarg permuted by the axis list (entry i: the result axis of argument axis
// i) into Rslt; RANK ERROR when the targets leave a gap.
void transpose_core(const uint32_t* axes);
