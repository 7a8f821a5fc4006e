// Numeric conversion helpers of the accessors, also used on their own by
// arithmetic, indexing and system functions. Whole numbers are recognised with
// a fixed relative tolerance of 1e-14, never with ⎕CT.
#include <cmath>
#include <cstring>
#include "accessor.h"
#include "error.h"

// Scaling by these moves a value just outward and just inward: 3 becomes 3.00000000000003 and
// 2.99999999999997, truncating to 3 and 2, while 2.5 truncates to 2 both ways.
constexpr double UP = 1.00000000000001, DOWN = 0.99999999999999;
constexpr double TWO_63 = 9223372036854775808.0, TWO_64 = 18446744073709551616.0;

double acc_round_nearest(double x) { return std::nearbyint(x); }

bool is_near_zero(double x) { return x >= -ACC_TOLERANCE && x <= ACC_TOLERANCE; }

// A value within a relative 1e-14 of a non-zero whole number n straddles n
// under the two scalings, so the truncations differ and give n; any other
// value gives equal truncations.
int32_t float_to_int32_tolerant(double x, const accessor* a) {
    double up = x * UP;
    // The extra half lets 2147483647 scaled up still pass, and truncation brings it back into
    // range.
    if (!(up >= -2147483648.5 && up <= 2147483647.5)) acc_signal_error(ERR_DOMAIN, a);  // NaN too
    int32_t i = int32_t(up);
    // Zero needs its own test because both truncations give 0 there, which the comparison below
    // would reject; 0.5 goes on to fail that way.
    if (i == 0 && is_near_zero(x)) return 0;
    double down = x * DOWN;
    if (!(down >= -2147483648.5 && down <= 2147483647.5)) acc_signal_error(ERR_DOMAIN, a);
    if (int32_t(down) == i) acc_signal_error(ERR_DOMAIN, a);
    return i;
}

// The gap must exceed both the absolute and the relative tolerance, so 1000000.000000001 counts as
// whole. NaN compares false and comes out as whole, so callers test for it themselves.
static bool not_whole(double x, double r) {
    double d = std::fabs(x - r);
    return d > ACC_TOLERANCE && d > std::fabs(x) * ACC_TOLERANCE;
}

// Wholeness is tested before range: -1.5 gives ERR_DOMAIN, -1 gives ERR_INDEX. On failure *out is
// left unwritten.
int float_to_unsigned64(double x, uint64_t* out) {
    if (std::isnan(x)) return ERR_DOMAIN;
    double r = acc_round_nearest(x);
    if (not_whole(x, r)) return ERR_DOMAIN;
    if (r < 0 || r >= TWO_64) return ERR_INDEX;  // -0.0 passes as 0
    *out = r >= TWO_63 ? uint64_t(r - TWO_63) | 0x8000000000000000ull : uint64_t(r);
    return 0;
}

int64_t float_to_int64_tolerant(double x, const accessor* a) {
    double r = acc_round_nearest(x);
    if (std::isnan(x) || not_whole(x, r) || r < -TWO_63 || r >= TWO_63) acc_signal_error(ERR_DOMAIN, a);
    return int64_t(r);
}

// Negation is done unsigned, so -2^63 works: its magnitude 2^63 does not fit int64_t.
int64_t float_to_int64_by_magnitude(double x, const accessor* a) {
    uint64_t u;
    if (!(x >= -TWO_63 && x < TWO_63)) acc_signal_error(ERR_DOMAIN, a);
    if (float_to_unsigned64(x < 0 ? -x : x, &u) != 0) acc_signal_error(ERR_DOMAIN, a);
    return x < 0 ? int64_t(0 - u) : int64_t(u);
}

// m must be the absolute imaginary part; a negative one would pass unchecked.
double imag_negligible(double re, const accessor* a, double m) {
    if (m > ACC_TOLERANCE && m > std::fabs(re) * ACC_TOLERANCE) acc_signal_error(ERR_DOMAIN, a);
    return re;
}

static const decQuad& dec_constant(int which) {
    // The order must match the enum below. The integer limits end in .5, so the first whole number
    // past each range compares beyond it.
    static const decQuad values[] = {
        dq_from_string("1.7976931348623157E308"), dq_from_string("-1.7976931348623157E308"),
        dq_from_string("9223372036854775807.5"),  dq_from_string("-9223372036854775808.5"),
        dq_from_string("18446744073709551615.5"), dq_from_string("1E-14"),
    };
    return values[which];
}
enum { DEC_MAX_DOUBLE, DEC_MIN_DOUBLE, DEC_MAX_I64, DEC_MIN_I64, DEC_MAX_U64, DEC_TOLERANCE };

double dec_to_double_checked(const decQuad& v, const accessor* a) {
    if (dq_compare(v, dec_constant(DEC_MAX_DOUBLE)) == 1 || dq_compare(v, dec_constant(DEC_MIN_DOUBLE)) == -1)
        acc_signal_error(ERR_DOMAIN, a);
    return dq_to_double(v);
}

int64_t dec_to_int64_checked(const decQuad& v, const accessor* a) {
    decQuad r = dq_round_integral(v);
    int64_t out;
    if (dq_compare(r, dec_constant(DEC_MAX_I64)) == 1 || dq_compare(r, dec_constant(DEC_MIN_I64)) == -1 ||
        !dq_tolerant_equal(v, r, dec_constant(DEC_TOLERANCE)) || !dq_integral_to_int64(r, &out))
        acc_signal_error(ERR_DOMAIN, a);
    return out;
}

// The caller's error covers every failure, so a fractional index such as 2.5 signals ERR_INDEX
// here but ERR_DOMAIN in float_to_index.
uint64_t dec_to_unsigned64(const decQuad& v, uint32_t error, const accessor* a) {
    decQuad r = dq_round_integral(v);
    uint64_t out;
    if (dq_is_negative(r) || dq_compare(r, dec_constant(DEC_MAX_U64)) == 1 ||
        !dq_tolerant_equal(v, r, dec_constant(DEC_TOLERANCE)) || !dq_integral_to_uint64(r, &out))
        acc_signal_error(error, a);
    return out;
}

uint64_t dec_to_index(const decQuad& v, const accessor* a) { return dec_to_unsigned64(v, ERR_INDEX, a); }

uint64_t float_to_index(double x, const accessor* a) {
    uint64_t u;
    if (int code = float_to_unsigned64(x, &u)) acc_signal_error(uint32_t(code), a);
    return u;
}

uint64_t float_to_natural(double x, const accessor* a) {
    uint64_t u;
    if (float_to_unsigned64(x, &u) != 0) acc_signal_error(ERR_DOMAIN, a);
    return u;
}
