// Replicate (/ ⌿, compress when the left argument is Boolean) and expand
// (\ ⍀): the shared routine, its steps, and the compress kernels it offers
// Boolean selections to first.
#pragma once
#include <cstdint>
#include "accessor.h"
#include "pocket.h"

// Counts shared by the steps and the kernels; rewritten by every call.
struct replicate_counts {
    uint64_t L;        // effective left length (a one-item replicate extends to the axis)
    uint64_t T;        // sum of magnitudes
    uint64_t P, Z, N;  // positive, zero and negative elements
    uint64_t F, A, C;  // frames before the axis, axis extent, cell size in elements
    int boolean_path;  // set-up took the Boolean way: copy runs of bits
};
extern replicate_counts replicate_state;
// Reads the fill element held in scratch register 5.
extern accessor fill_accessor;

// axis: 0-based, or -1 to read axis_register (else the default); default_last:
// 1 last axis, 0 first; expand: 0 replicate, 1 expand; mode: prototype_mode.
void replicate_expand_axis(int axis, int default_last, int expand, int mode);
// Returns the 0-based axis, or -1 when the result is already in Rslt.
int replicate_expand_setup(int axis, int default_last, int expand, int* flag);
void replicate_left_sums();
void replicate_copy_general(int expand);
void replicate_copy_runs(int expand);

// The dyadic handlers of / ⌿ \ ⍀.
void replicate_last_handler();
void replicate_first_handler();
void expand_last_handler();
void expand_first_handler();

// ---- compress kernels ----
// 1 when the result has been written, 0 when the case is not theirs.
int compress_kernels(int axis);
// A byte kernel: mask bit 128 selects the first of eight cells at src; the
// selected cells go to out in order; returns out advanced past them.
uint8_t* compress_cells_1(unsigned mask, uint8_t* out, const uint8_t* src);
uint8_t* compress_cells_2(unsigned mask, uint8_t* out, const uint8_t* src);
uint8_t* compress_cells_4(unsigned mask, uint8_t* out, const uint8_t* src);
uint8_t* compress_cells_8(unsigned mask, uint8_t* out, const uint8_t* src);
uint8_t* compress_cells_wide(unsigned mask, uint8_t* out, const uint8_t* src, uint64_t width);
uint8_t* compress_items(unsigned mask, uint8_t* out, const uint8_t* src);
void compress_bits();
void compress_bit_cells();
// A Boolean vector of n bits: Larg's bits repeated end to end.
pocket* mask_repeat(uint64_t n);

// Bit services: the number of 1 bits among the first n bits at p; n bits
// copied from bit position sp of s to bit position dp of d.
uint64_t bits_count_prefix(const uint8_t* p, uint64_t n);
void bits_copy_range(uint8_t* d, uint64_t dp, const uint8_t* s, uint64_t sp, uint64_t n);
