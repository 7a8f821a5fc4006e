// Reduction: the operator body (f/ f⌿ along any axis, N-wise shortcut), the
// slice-wise scalar-kernel reduction, whole-array reductions, the Boolean
// reduction kernels, the exact wide integer sums and the vector extremes.
#pragma once
#include <cstdint>
#include "arith.h"
#include "pocket.h"

// ---- the operator body (reduce.cpp) ----
// resuming 0 first application, 1 continuation of the general loop's frame;
// code 64 (/) or 65 (⌿); axis zero-based, or -1 for the axis register or the default.
void reduce_apply(int resuming, unsigned code, int axis);
// Typed fast kernels for + × ⌈ ⌊ on simple numeric arrays: 1 with Rslt set
// (Rarg and PFUNCTION released), 0 when they do not apply.
int reduce_fast_kernels(word operand, unsigned axis);
// 2 f/ V on a simple vector: 1 when done, 0 otherwise.
int reduce_pairs(word operand);
// The subsystem-4 path: reduces Rarg along axis with the dyadic scalar
// function code; 0 when the code or type has no kernel.
int scalar_reduce_run(unsigned code, unsigned axis);

// ---- along an axis with a kernel record (reduce_scalar.cpp) ----
// Rarg set up in right_accessor; result in Rslt.
void kernel_reduce(const scalar_kernel_record* record, unsigned axis);
// Rarg becomes the identity of the record (DOMAIN ERROR when it has none).
void reduction_identity(const scalar_kernel_record* record);
// Overflow restarts that moved a reduction to a wider record.
extern uint64_t operator_restart_count;
// Installs the whole-array and Boolean reductions into the descriptors of both ⎕FR sets.
void reduction_entries_install();

// ---- whole-array reductions (reduce_whole.cpp) ----
// Rarg with right_accessor set; the result's rank in result_accessor.rank.
int plus_whole_reduction();
int times_whole_reduction();
int max_whole_reduction();
int min_whole_reduction();
// The sum of all elements: answers the element type of the sum (int32,
// float64, cmpx or decf_dpd) written into out (16 bytes), 0 when not summed here.
unsigned sum_elements(unsigned type, uint64_t count, const void* data, void* out);

// ---- Boolean reductions (boolreduce.cpp) ----
// Argument in Rarg (Boolean); the reduced axis has length n ≥ 2; result in Rslt.
void bool_reduce_or(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_and(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_plus(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_equal(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_not_equal(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
// ⍱ ⍲ < ≤ ≥ > along the last axis; the function's code is read from boolean_run_code.
void bool_reduce_by_run(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
extern unsigned boolean_run_code;
// Entries of the and-reduction by group length, used by the whole-array paths.
void bool_reduce_short(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_bytes(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_word(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
void bool_reduce_long(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner);
// Whether the kernel family of the Boolean function code accepts this layout.
bool bool_reduce_layout_ok(unsigned code, uint64_t outer, uint64_t inner);

// ---- wide sums and Boolean transpose (widesum.cpp) ----
struct wide_sum {
    int64_t high;
    uint64_t low;
};
wide_sum* sum_int8_vec(wide_sum* dst, const int8_t* data, uint64_t n);
wide_sum* sum_int16_vec(wide_sum* dst, const int16_t* data, uint64_t n);
wide_sum* sum_int32_vec(wide_sum* dst, const int32_t* data, uint64_t n);
__int128 sum_int64_vec(const int64_t* data, uint64_t n);
// The same sums by a chosen road (0 plain or SSE4.1, 1 AVX2, 2 AVX-512), a
// road the processor lacks falling back to the next below.
__int128 sum_int32_road(int road, const int32_t* data, uint64_t n);
__int128 sum_int64_road(int road, const int64_t* data, uint64_t n);
inline __int128 wide_sum_value(const wide_sum& s) { return (__int128(s.high) << 64) | __int128(s.low); }
uint64_t bits_transpose_8x8(uint64_t block);
// Rarg: Boolean matrix with both lengths multiples of 8; Rslt: its transpose.
void bool_matrix_transpose();
void bool_matrix_transpose_pdep();

// A float64 vector's sum as +/ gives it (reduce_whole.cpp): in order from
// the last element to the first, or in running sums for long vectors.
double float_sum(const double* d, uint64_t n);
// The same sum by the form for processors without AVX2 (any n).
double float_sum_sse2(const double* d, uint64_t n);

// ---- vector extremes (vecminmax.cpp); n at least one 16-byte block ----
int16_t min_int16_vec(const int16_t* data, uint64_t n);
int16_t max_int16_vec(const int16_t* data, uint64_t n);
double min_float_vec(const double* data, uint64_t n);
double max_float_vec(const double* data, uint64_t n);
int8_t min_int8_vec_biased(const int8_t* data, uint64_t n);
int8_t min_int8_vec(const int8_t* data, uint64_t n);
int8_t max_int8_vec_biased(const int8_t* data, uint64_t n);
int8_t max_int8_vec(const int8_t* data, uint64_t n);
int32_t min_int32_vec(const int32_t* data, uint64_t n);
int32_t max_int32_vec(const int32_t* data, uint64_t n);
