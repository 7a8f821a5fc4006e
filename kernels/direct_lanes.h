// AVX2 blocks of the direct loops: comparisons packed straight into Boolean
// bytes, int32 ⌈ ⌊ and the float64 quotient. Each answers how many elements
// from the front it did (0 without AVX2); the caller's element loop does the rest.
#pragma once
#include <cstdint>

namespace direct_lanes {

bool available();

// Below this many elements the element loops are as quick (tuned).
constexpr uint64_t FROM = 64;

// Tests of l against r, element k of each (or the one element of a side whose
// flag is 0): equal, or l ≥ r (≤ is ≥ with the sides swapped). Bits go to z
// in groups of 64, first element in the most significant bit of its byte,
// each byte XOR mask. The float64 tests are the tolerant ones with tolerance
// t, bit for bit: exactly equal (or ≥) first, else the relative test.
uint64_t compare_i8(bool ge, const int8_t* l, uint32_t la, const int8_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                    uint8_t mask);
uint64_t compare_i16(bool ge, const int16_t* l, uint32_t la, const int16_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                     uint8_t mask);
uint64_t compare_i32(bool ge, const int32_t* l, uint32_t la, const int32_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                     uint8_t mask);
uint64_t compare_f64(bool ge, double t, const double* l, uint32_t la, const double* r, uint32_t ra, uint8_t* z,
                     uint64_t n, uint8_t mask);
// Whether compare_f64 takes eight lanes at a time (set where AVX-512 is
// offered); cleared, it takes the four-lane AVX2 form, which gives the same bits.
extern bool f64_eight_lanes;

// z[k] = l[k] ⌈ r[k] (or ⌊), in blocks of 32; z may be l or r itself.
uint64_t max_i32(bool max, const int32_t* l, uint32_t la, const int32_t* r, uint32_t ra, int32_t* z, uint64_t n);
// z[k] = l[k] ÷ r[k] as IEEE quotients (the same exception flags as the
// element loop), in blocks of 16; z may be l or r itself.
uint64_t divide_f64(const double* l, uint32_t la, const double* r, uint32_t ra, double* z, uint64_t n);

}  // namespace direct_lanes
