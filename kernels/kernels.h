// The hand-written element kernels of + − × on int8, int16, int32 and float64
// data, their record table and the dispatch that runs them before the
// record-driven scalar path; and the 32-bit kernels that restart on overflow.
#pragma once
#include <cstdint>

// One kernel: count result elements from the raw data of both arguments (a
// single-element argument's address points at its one element). Answers 0
// when every element was written, 1 on an integer overflow (it stops at once),
// 8 when a floating-point result overflowed (it completes the pass).
using typed_kernel_fn = uint32_t (*)(uint64_t count, const void* left, const void* right, void* result);

struct kernel_descriptor {
    typed_kernel_fn kernel;  // none: pass over this try
    uint64_t result_type;    // element type of the result; 0 in an empty record
};

// Operation (token code − 2), form, try, left type − 2, right type − 2.
enum kernel_form : unsigned { KF_SV = 0, KF_VS = 1, KF_VV = 2 };
constexpr unsigned KERNEL_TABLE_SIZE = 288;
extern const kernel_descriptor kernel_descriptor_table[KERNEL_TABLE_SIZE];
inline unsigned kernel_table_index(unsigned code, unsigned form, unsigned attempt, unsigned left_type,
                                   unsigned right_type) {
    return ((((code - 2) * 3 + form) * 2 + attempt) * 16) + (left_type - 2) * 4 + (right_type - 2);
}

// Runs + (2), − (3) or × (4) over Larg and Rarg with the hand-written kernels,
// the left and right accessors already set up over them. 1: the result is in
// Rslt; 0: the record-driven path must compute it (nothing has changed).
int typed_kernel_dispatch(unsigned code);
inline int kernel_table_apply(unsigned code) { return typed_kernel_dispatch(code); }

// ---- int32 kernels that restart the scalar function on overflow ----
// Elements are computed from the last to the first; on overflow the wrapped
// value is stored and scalar_overflow_restart is called (it never returns).
void int32_add_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result);
void int32_add_scalar_array(uint64_t count, int32_t value, const int32_t* array, int32_t* result);
void int32_sub_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result);
void int32_sub_array_scalar(uint64_t count, const int32_t* left, int32_t value, int32_t* result);
void int32_sub_scalar_array(uint64_t count, int32_t value, const int32_t* right, int32_t* result);
void int32_mul_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result);
void int32_mul_scalar_array(uint64_t count, int32_t value, const int32_t* array, int32_t* result);
int32_t int32_add_checked(int32_t a, int32_t b);
int32_t int32_sub_checked(int32_t a, int32_t b);
int32_t int32_mul_checked(int32_t a, int32_t b);
