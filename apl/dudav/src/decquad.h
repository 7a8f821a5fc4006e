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
// Whole value toward minus infinity (floor) or plus infinity (ceiling).
decQuad dq_floor(const decQuad& a);
decQuad dq_ceiling(const decQuad& a);
bool dq_is_finite(const decQuad& v);
// The sign bit (set for ¯0 too).
inline bool dq_is_signed(const decQuad& v) { return (v.hi >> 63) != 0; }
// π to 34 digits.
decQuad dq_pi();

// ==== the decimal context of each thread and the system-wide conversions ====
// Status bits as callers see them (the five conditions of IEEE 754).
constexpr uint32_t DEC_STATUS_INEXACT = 0x01, DEC_STATUS_DIVISION_BY_ZERO = 0x02, DEC_STATUS_UNDERFLOW = 0x04,
                   DEC_STATUS_OVERFLOW = 0x08, DEC_STATUS_INVALID = 0x10;
// Division by zero, overflow and invalid operation: the conditions that are errors.
constexpr uint32_t dec_status_error_mask = 0x1A;
// The smallest power-of-ten scale accepted: −2 × (6144 + 34); anything below gives plus zero.
constexpr int32_t dec_scaleb_limit = -12356;

// The calling thread's context, made on first use (never null: the record is
// part of the thread). It carries 34 digits, since the general decNumber
// routines under our decimal layer read the precision.
decContext* dec_context();
// The raised error conditions (under dec_status_error_mask), which are cleared;
// inexact and underflow are left to accumulate.
uint32_t dec_take_status();

// Digits of |v| rounded half away from zero to at most n significant digits and
// at most m decimal places, padded with "0" to n; the value is 0.d1d2… × 10^point.
// The buffer holds at least max(34, n) + 1 bytes. Returns the digit count.
int dec_to_digits(const decQuad& v, int n, int m, int* point, bool* negative, char* buffer);
int dec_to_digits34(const decQuad& v, int* point, bool* negative, char* buffer);
// The 34 coefficient digits unrounded (no terminator), the exponent of the last digit and the sign.
void dec_digits_raw(const decQuad& v, int* exponent, bool* negative, char* buffer34);
decQuad text_to_dec(const char16_t* text);
decQuad u64_to_dec(uint64_t u);
decQuad i64_to_dec(int64_t i);
decQuad dec_from_u32(uint32_t u);
decQuad dec_from_i32(int32_t i);
// Truncations toward zero; a value out of range gives 0 (or a partial value,
// for the 64-bit ones) with invalid operation raised in the status.
int64_t dec_to_i64_trunc(const decQuad& v);
uint64_t dec_to_u64_trunc(const decQuad& v);
int32_t dec_to_i32_trunc(const decQuad& v);
bool dec_is_whole(const decQuad& v, int32_t* out);
decQuad double_to_dec(double d);   // shortest digits of a finite double
double dec_to_double_via_text(const decQuad& v);
// The signalling NaN that failed conversions give.
inline decQuad dec_snan() { return decQuad{0, 0x7E00000000000000ull}; }

decQuad dec_add(const decQuad& a, const decQuad& b);
decQuad dec_sub(const decQuad& a, const decQuad& b);
decQuad dec_mul(const decQuad& a, const decQuad& b);
decQuad dec_div(const decQuad& a, const decQuad& b);
decQuad dec_rem(const decQuad& a, const decQuad& b);   // of the division truncated toward zero
decQuad dec_abs(const decQuad& a);
decQuad dec_negate(const decQuad& a);                   // a zero becomes plus zero
decQuad dec_copy_sign(const decQuad& a, const decQuad& sign_of);
// Comparisons are false when either value is a NaN, except dec_ne.
bool dec_eq(const decQuad& a, const decQuad& b);
bool dec_ne(const decQuad& a, const decQuad& b);
bool dec_lt(const decQuad& a, const decQuad& b);
bool dec_le(const decQuad& a, const decQuad& b);
bool dec_gt(const decQuad& a, const decQuad& b);
bool dec_ge(const decQuad& a, const decQuad& b);
bool dec_is_nan(const decQuad& v);
bool dec_is_infinite(const decQuad& v);
bool dec_is_finite(const decQuad& v);
bool dec_is_zero(const decQuad& v);
bool dec_is_positive(const decQuad& v);   // false for zeros and NaNs
bool dec_is_negative(const decQuad& v);   // false for zeros and NaNs
bool dec_is_signed(const decQuad& v);     // the sign bit alone
decQuad dec_floor(const decQuad& v);
decQuad dec_trunc(const decQuad& v);
decQuad dec_round_half_up(const decQuad& v);   // halves away from zero
decQuad dec_round_exact(const decQuad& v);     // halves to even; inexact when a fraction goes
decQuad dec_scale10(const decQuad& v, int32_t k);
int32_t dec_exponent_of(const decQuad& v);
decQuad dec_frexp10(const decQuad& v, decQuad* exponent);

// ---- elementary functions to 34 digits (domain failures: errno 34 and the signalling NaN) ----
decQuad dec_exp(const decQuad& x);
decQuad dec_log_fn(const decQuad& x);
decQuad dec_sqrt(const decQuad& x);
decQuad dec_power(const decQuad& x, const decQuad& y);
