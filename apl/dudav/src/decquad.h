// 128-bit decimal values as the workspace stores them (densely packed decimal,
// two little-endian words) and the few conversions the element accessors need.
#pragma once
#include <cstdint>
#include <decContext.h>

// Word 0 holds the low 64 bits of the encoding, word 1 the sign, the
// combination field and the high coefficient bits.
struct decQuad {
    uint64_t lo, hi;
};
static_assert(sizeof(decQuad) == 16);

// The calling thread's decimal context: 34 digits, exponents 6144 and -6143,
// rounding half even, no traps, clamping on.
decContext* dq_context();

inline decQuad dq_zero() { return decQuad{0, 0x2208000000000000ull}; }
decQuad dq_from_int32(int32_t v);
decQuad dq_from_int64(int64_t v);
decQuad dq_from_uint64(uint64_t v);
// The decimal with the shortest digits that read back as x (0.1 gives 0.1).
decQuad dq_from_double(double x);
decQuad dq_from_string(const char* text);
// Text of the value (scientific form), at most 43 characters and the 0.
char* dq_to_string(const decQuad& v, char* buffer);
// Through the value's text and the C library's conversion: no range test, so a
// value beyond the largest double gives an infinity.
double dq_to_double(const decQuad& v);

bool dq_is_zero(const decQuad& v);
bool dq_is_nan(const decQuad& v);
// Negative and not zero.
bool dq_is_negative(const decQuad& v);
// -1, 0 or 1; 2 when either is a NaN.
int dq_compare(const decQuad& a, const decQuad& b);
// Rounded to a whole number under the thread's context (halves to even).
decQuad dq_round_integral(const decQuad& v);
// A whole value, already rounded, as a 64-bit integer; false when it does not fit.
bool dq_integral_to_int64(const decQuad& r, int64_t* out);
bool dq_integral_to_uint64(const decQuad& r, uint64_t* out);
// Rounded toward zero to a 32-bit integer; 0 when it does not fit (the
// context then notes an invalid operation).
int32_t dq_to_int32_round_down(const decQuad& v);
// True, with the integer stored, when v is not a NaN, equals its rounded value
// and lies in the 32-bit range.
bool dq_is_whole32(const decQuad& v, int32_t* out);
// Tolerant equality with a relative tolerance ct (different signs never equal).
bool dq_tolerant_equal(const decQuad& a, const decQuad& b, const decQuad& ct);

// ---- arithmetic for the scalar functions, each in the calling thread's context ----
// The exceptions the scalar functions judge afterwards: invalid operation,
// overflow and division by zero (status bits left in the context).
uint32_t dq_exception_mask();
// The exception bits of the context (of the mask above), cleared.
uint32_t dq_status_take();
decQuad dq_add(const decQuad& a, const decQuad& b);
decQuad dq_subtract(const decQuad& a, const decQuad& b);
decQuad dq_multiply(const decQuad& a, const decQuad& b);
decQuad dq_divide(const decQuad& a, const decQuad& b);
decQuad dq_max(const decQuad& a, const decQuad& b);
decQuad dq_min(const decQuad& a, const decQuad& b);
decQuad dq_abs(const decQuad& a);
decQuad dq_minus(const decQuad& a);
decQuad dq_exp(const decQuad& a);
decQuad dq_ln(const decQuad& a);
decQuad dq_power(const decQuad& a, const decQuad& b);
// Whole value toward minus infinity (floor) or plus infinity (ceiling).
decQuad dq_floor(const decQuad& a);
decQuad dq_ceiling(const decQuad& a);
bool dq_is_finite(const decQuad& v);
// The sign bit (set for ¯0 too).
inline bool dq_is_signed(const decQuad& v) { return (v.hi >> 63) != 0; }
// π to 34 digits.
decQuad dq_pi();
