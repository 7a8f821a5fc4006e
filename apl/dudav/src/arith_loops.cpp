// The accessor loops of the arithmetic, Boolean and monadic scalar functions:
// each reads its arguments through the loop context's accessors, already set
// to the record's conversion type, and writes through the result accessor.
#include <cfenv>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include "arith.h"
#include "dec_gamma.h"
#include "dec_power.h"
#include "complex.h"
#include "residue.h"
#include "root.h"
#include "util.h"

namespace {

using cmpx = acc_complex;
using zc = std::complex<double>;

// The value must be in place before the routine runs, because the routine takes it from there to
// write the element. A bool converts to exactly 0 or 1.
inline void put_bit(bool b) {
    result_accessor.value.u8 = b;
    result_accessor.routine(&result_accessor);
}

// Each turn calls both accessor routines once, left before right, and only then reads their
// values, so the order inside the loop matters. In has to be the type both accessors were set to
// deliver, and Out the type the result accessor expects. When f signals or restarts at element i,
// the results of the elements before i have already been put.
template <class In, class Out, class Fn> inline void dyadic(uint64_t n, Fn f) {
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        l->routine(l);
        r->routine(r);
        result_put<Out>(f(acc_get<In>(*l), acc_get<In>(*r)));
    }
}
// Like dyadic, but reads both values as bytes and writes through put_bit. The functions passed in
// combine the bytes bit by bit, so they rely on each byte being 0 or 1: 1 & 2 would count as
// false.
template <class Fn> inline void dyadic_bits(uint64_t n, Fn f) {
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        l->routine(l);
        r->routine(r);
        put_bit(f(l->value.u8, r->value.u8));
    }
}
// The left accessor is not touched here, so a monadic loop can run whatever state the left one is
// in.
template <class In, class Out, class Fn> inline void monadic(uint64_t n, Fn f) {
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        r->routine(r);
        result_put<Out>(f(acc_get<In>(*r)));
    }
}

inline zc Z(cmpx c) { return zc(c.re, c.im); }
inline cmpx C(zc z) { return cmpx{z.real(), z.imag()}; }
// In round-to-nearest, ¯0 + 0 is +0 and every other number is unchanged by the addition.
inline double pos0(double x) { return x + 0.0; }  // ¯0 becomes 0

// Being noreturn lets the lambdas below end a branch with this call and no return value. The line
// argument is a fixed number passed on to signal_error, so it does not follow the position of the
// call in this file.
[[noreturn]] void divide_by_zero(int line) { signal_error(ERR_DOMAIN, 1, 0, "arith_su", line); }
[[noreturn]] void domain(const char* where, int line) { signal_error(ERR_DOMAIN, 0, 0, where, line); }


const double PI = 3.141592653589793;

}  // namespace

// ---- fills ----
void loop_fill_zeros(uint64_t n) {
    // No argument is fetched; the value written does not depend on any element.
    for (uint64_t i = 0; i < n; i++) put_bit(false);
}
void loop_fill_ones(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) put_bit(true);
}
// The right argument is not read either, so this suits a monadic function whose result is 0 for
// the whole array.
void loop_monadic_fill(uint64_t n) { loop_fill_zeros(n); }

// ---- + − × ----
void loop_plus_i8(uint64_t n) { dyadic<int8_t, int16_t>(n, [](int8_t a, int8_t b) { return int16_t(a + b); }); }
// The operands are promoted to int before the addition and the result type is one size wider, so
// no sum can overflow: ¯32768 + ¯32768 is ¯65536. The int8 loops for + and − widen to int16 for
// the same reason.
void loop_plus_i16(uint64_t n) { dyadic<int16_t, int32_t>(n, [](int16_t a, int16_t b) { return int32_t(a + b); }); }
// There is no wider integer result to fall back on here, so the addition goes through the checked
// helper. loop_plus_i32_f64 takes the same int32 arguments with a float64 result.
void loop_plus_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int32_checked_add); }
void loop_plus_i32_f64(uint64_t n) {
    // Converting before adding keeps the sum out of int32 arithmetic: 2147483647 + 1 gives
    // 2147483648 exactly, as every sum of two int32 values fits the 53 bits of a double.
    dyadic<int32_t, double>(n, [](int32_t a, int32_t b) { return double(a) + double(b); });
}
void loop_plus_f64(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return a + b; }); }
void loop_plus_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) { return cmpx{a.re + b.re, a.im + b.im}; });
}
void loop_plus_dec(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_add); }

void loop_minus_i8(uint64_t n) { dyadic<int8_t, int16_t>(n, [](int8_t a, int8_t b) { return int16_t(a - b); }); }
void loop_minus_i16(uint64_t n) {
    dyadic<int16_t, int32_t>(n, [](int16_t a, int16_t b) { return int32_t(a - b); });
}
void loop_minus_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int32_checked_subtract); }
void loop_minus_i32_f64(uint64_t n) {
    dyadic<int32_t, double>(n, [](int32_t a, int32_t b) { return double(a) - double(b); });
}
void loop_minus_f64(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return a - b; }); }
void loop_minus_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) { return cmpx{a.re - b.re, a.im - b.im}; });
}
void loop_minus_dec(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_subtract); }

// The largest product, ¯128 × ¯128 = 16384, still fits int16, so no check is needed.
void loop_times_i8(uint64_t n) { dyadic<int8_t, int16_t>(n, [](int8_t a, int8_t b) { return int16_t(a * b); }); }
void loop_times_i16(uint64_t n) {
    // The extreme product, ¯32768 × ¯32768 = 1073741824, fits int32.
    dyadic<int16_t, int32_t>(n, [](int16_t a, int16_t b) { return int32_t(a) * int32_t(b); });
}
void loop_times_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int32_checked_multiply); }
void loop_times_i32_f64(uint64_t n) {
    // The product can reach 2 to the 62nd power, more than the 53 bits a double holds, so large
    // results are rounded rather than exact.
    dyadic<int32_t, double>(n, [](int32_t a, int32_t b) { return double(b) * double(a); });
}
void loop_times_f64(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return a * b; }); }
void loop_times_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) {
        // The textbook product with i² = ¯1: 1J2 × 3J4 has real part 3 − 8 and imaginary part 4 +
        // 6, which is ¯5J10.
        return cmpx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    });
}
void loop_times_dec(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_multiply); }

// ---- Boolean functions (also × ⌊ and ⌈ on Booleans) ----
void loop_and_bool(uint64_t n) { dyadic_bits(n, [](uint8_t a, uint8_t b) { return (a & b) != 0; }); }
void loop_or_bool(uint64_t n) { dyadic_bits(n, [](uint8_t a, uint8_t b) { return (a | b) != 0; }); }
void loop_nand_bool(uint64_t n) { dyadic_bits(n, [](uint8_t a, uint8_t b) { return (a & b) == 0; }); }
void loop_nor_bool(uint64_t n) { dyadic_bits(n, [](uint8_t a, uint8_t b) { return (a | b) == 0; }); }

// ---- ⌈ ⌊ ----
template <class T> static void max_loop(uint64_t n) { dyadic<T, T>(n, [](T a, T b) { return a > b ? a : b; }); }
// On a tie b is returned, in max_loop as well. For float64 this decides the sign of a zero: 0⌊¯0
// is ¯0, while ¯0⌊0 is 0.
template <class T> static void min_loop(uint64_t n) { dyadic<T, T>(n, [](T a, T b) { return a < b ? a : b; }); }
void loop_max_i8(uint64_t n) { max_loop<int8_t>(n); }
void loop_max_i16(uint64_t n) { max_loop<int16_t>(n); }
void loop_max_i32(uint64_t n) { max_loop<int32_t>(n); }
void loop_max_f64(uint64_t n) { max_loop<double>(n); }
void loop_max_dec(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_max); }
void loop_min_i8(uint64_t n) { min_loop<int8_t>(n); }
void loop_min_i16(uint64_t n) { min_loop<int16_t>(n); }
void loop_min_i32(uint64_t n) { min_loop<int32_t>(n); }
void loop_min_f64(uint64_t n) { min_loop<double>(n); }
void loop_min_dec(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_min); }

// ---- ÷ ----
void loop_divide_i32(uint64_t n) {
    // The division method is read once, so one setting holds for the whole loop.
    int div = division_method();
    dyadic<int32_t, int32_t>(n, [div](int32_t a, int32_t b) -> int32_t {
        // With a nonzero method any dividend over 0 gives 0, including 0÷0. With method 0, 0÷0 is
        // 1 and any other dividend is an error.
        if (b == 0) {
            if (div) return 0;
            if (a == 0) return 1;
            divide_by_zero(669);
        }
        // This quotient would be 2147483648, one above the int32 range. The test has to precede
        // the remainder below, since % with these two operands is undefined in C++ as well.
        if (b == -1 && a == INT32_MIN) scalar_overflow_restart();
        // An int32 result can hold only whole quotients: 6÷2 leaves no remainder and gives 3,
        // while 7÷2 leaves 1 and restarts.
        if (a % b != 0) scalar_overflow_restart();
        return a / b;
    });
}
// Nothing is tested per element: a zero divisor puts an infinity or a NaN into the result.
void loop_divide_f64_fast(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return a / b; }); }
void loop_divide_f64(uint64_t n) {
    int div = division_method();
    dyadic<double, double>(n, [div](double a, double b) {
        double q = a / b;
        // A finite quotient is accepted whatever the size of the divisor, so the rules for zero
        // below cost nothing in the usual case.
        if (std::isfinite(q)) return q;
        fp_flags_take();
        // The divisor is not near zero, so the quotient itself overflowed, as in 1E300 ÷ 1E¯10.
        // That is an error under either division method.
        if (std::fabs(b) > 1e-14) divide_by_zero(3612);
        // Under ⎕DIV 1 only a true zero divisor gives 0; a tiny one that overflows is an error.
        if (div) {
            if (b == 0) return 0.0;
            divide_by_zero(3612);
        }
        // Here ⎕DIV is 0 and the divisor is within 1E¯14 of zero. A dividend just as close to zero
        // makes the case count as 0÷0, which is 1: 1E¯20÷0 gives 1, 1÷0 an error.
        if (std::fabs(a) > 1e-14) divide_by_zero(3620);
        return 1.0;
    });
}

// Smith's division; a zero divisor by ⎕DIV (an overflow is judged by the post-check).
static cmpx complex_divide(cmpx l, cmpx r, int div) { return complex_divide_flagged(l, r, div); }
void loop_divide_cmpx(uint64_t n) {
    int div = division_method();
    dyadic<cmpx, cmpx>(n, [div](cmpx a, cmpx b) { return complex_divide(a, b, div); });
}
void loop_divide_dec_fast(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_divide); }
// The rule of the float64 loop: a non-finite quotient is an error unless the
// divisor (and, under ⎕DIV 0, the dividend) is within 1E¯14 of zero; so
// 1E¯300÷0 is 1 here as on the direct path. The errors are those the result
// scan gave before this rule was applied here.
void loop_divide_dec(uint64_t n) {
    // Being static, the limit is parsed from its text on the first call only, and the lambdas can
    // use it without capturing it.
    static const decQuad limit = dq_from_string("1E-14");
    int div = division_method();
    dyadic<decQuad, decQuad>(n, [div](decQuad a, decQuad b) {
        decQuad q = dq_divide(a, b);
        if (dq_is_finite(q)) return q;
        dq_status_take();
        // True when the magnitude of x exceeds the limit. A NaN is ruled out before the comparison
        // and counts as not above.
        auto above = [](const decQuad& x) {
            decQuad m = dq_abs(x);
            return !dq_is_nan(m) && dq_compare(m, limit) > 0;
        };
        // Under a nonzero method the divisor must be exactly zero to give 0, so 1E6000÷1E¯6000,
        // which overflows, is an error although its divisor is tiny. Under method 0 it is the
        // dividend that must be near zero, and the answer is then 1.
        if (above(b) || (div ? !dq_is_zero(b) : above(a))) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 4445);
        return div ? dq_zero() : dq_from_int32(1);
    });
}

// ---- * and *○ ----
void loop_power_f64_int(uint64_t n) { kernel_power_int_f64(n); }
void loop_power_f64(uint64_t n) { kernel_power_f64(n); }

void loop_power_cmpx(uint64_t n) { kernel_power_cmpx(n); }

void loop_power_dec_int(uint64_t n) { kernel_power_int_dec(n); }
void loop_power_dec(uint64_t n) { kernel_power_dec(n); }

void loop_pi_power_cmpx(uint64_t n) { kernel_exp_pi_times_cmpx(n); }
void loop_pi_power_dec(uint64_t n) { kernel_exp_pi_times_dec(n); }

// ---- ⍟ ----
void loop_log_f64(uint64_t n) { kernel_log_base_f64(n); }
void loop_log_cmpx(uint64_t n) { kernel_log_base_cmpx(n); }
void loop_log_dec(uint64_t n) { kernel_log_base_dec(n); }

// ---- | ----
template <class T> static T int_residue(T l, T r) {
    // 0|r is r itself; the test also keeps a zero divisor away from the % below.
    if (l == 0) return r;
    // Every integer is a multiple of ¯1. Answering early also avoids ¯2147483648 % ¯1, which is
    // undefined for int32.
    if (l == -1) return 0;
    T z = T(r % l);
    // The C++ remainder takes the sign of r, but the residue must take the sign of l. For 3|¯7 the
    // remainder is ¯1, and adding 3 gives 2; for ¯3|7 it is 1, and adding ¯3 gives ¯2. The two
    // addends have opposite signs, so the sum cannot overflow.
    if (z != 0 && ((z < 0) != (l < 0))) z = T(z + l);
    return z;
}
void loop_residue_i8(uint64_t n) { dyadic<int8_t, int8_t>(n, int_residue<int8_t>); }
void loop_residue_i16(uint64_t n) { dyadic<int16_t, int16_t>(n, int_residue<int16_t>); }
void loop_residue_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int_residue<int32_t>); }

void loop_residue_f64(uint64_t n) {
    // The tolerance is used as it stands in the shared variable, so it must be set before this
    // loop runs. The rounding loops further down, by contrast, set it themselves.
    double t = tolerance_float;
    dyadic<double, double>(n, [t](double l, double r) { return float_tolerant_residue(l, r, t); });
}

void loop_residue_cmpx(uint64_t n) {
    double t = tolerance_float;
    dyadic<cmpx, cmpx>(n, [t](cmpx l, cmpx r) { return complex_residue(l, r, t); });
}

void loop_residue_dec(uint64_t n) {
    // As with the float64 loop, tolerance_decimal must already hold the current tolerance. The
    // local copy is then captured by value.
    decQuad t = tolerance_decimal;
    dyadic<decQuad, decQuad>(n, [t](decQuad l, decQuad r) {
        decQuad z;
        return *dec_tolerant_residue(&z, l, r, t);
    });
}

// ---- ! ----
void loop_binomial_f64(uint64_t n) { kernel_binomial_f64(n); }
void loop_binomial_cmpx(uint64_t n) { kernel_binomial_cmpx(n); }
void loop_binomial_dec(uint64_t n) { kernel_binomial_dec(n); }

// ---- ○ ----
void loop_circle_f64(uint64_t n) { kernel_circle_f64(n); }

void loop_circle_cmpx(uint64_t n) { dyadic<cmpx, cmpx>(n, complex_circle); }
void loop_circle_dec(uint64_t n) { kernel_circle_dec(n); }

// ---- ∨ ∧ on numbers: greatest common divisor and least common multiple ----
static int32_t int_gcd(int32_t a, int32_t b) {
    // The divisor is unsigned because the magnitude of ¯2147483648 does not fit int32. It comes
    // out as 2147483648 when both arguments are ¯2147483648, or one is and the other is 0.
    uint32_t g = int32_gcd(a, b);
    if (g > uint32_t(INT32_MAX)) scalar_overflow_restart();  // 2147483648
    return int32_t(g);
}
void loop_gcd_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int_gcd); }

void loop_gcd_f64(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return float_gcd(a, b); }); }

void loop_gcd_cmpx(uint64_t n) { dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) { return complex_gcd(a, b); }); }
void loop_gcd_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad a, decQuad b) {
        decQuad z;
        return *dec_gcd(&z, a, b);
    });
}

// R ÷ g is whole and fits 32 bits; 0 when both are 0.
static int64_t lcm_cofactor(int32_t a, int32_t b, uint32_t* g) {
    *g = int32_gcd(a, b);
    // Both operands become int64 first: dividing a negative b by the unsigned g directly would
    // turn b into a large positive number. For 4∧¯6, g is 2 and the quotient ¯3.
    return *g == 0 ? 0 : int64_t(b) / int64_t(*g);
}
void loop_lcm_i32(uint64_t n) {
    dyadic<int32_t, int32_t>(n, [](int32_t a, int32_t b) {
        uint32_t g;
        int64_t q = lcm_cofactor(a, b, &g);
        // Dividing before multiplying avoids needless overflow: for 100000∧150000, g is 50000 and
        // q is 3, so the product is 300000, whereas the plain product of the arguments would not
        // fit int32. The sign follows both arguments, so 4∧¯6 is ¯12.
        return g == 0 ? 0 : int32_checked_multiply(a, int32_t(q));
    });
}
void loop_lcm_i32_f64(uint64_t n) {
    dyadic<int32_t, double>(n, [](int32_t a, int32_t b) {
        uint32_t g;
        int64_t q = lcm_cofactor(a, b, &g);
        return g == 0 ? 0.0 : double(q) * double(a);
    });
}
void loop_lcm_i32_dec(uint64_t n) {
    dyadic<int32_t, decQuad>(n, [](int32_t a, int32_t b) {
        uint32_t g;
        int64_t q = lcm_cofactor(a, b, &g);
        // The product is at most 2 to the 62nd power, 19 digits, so the 34 digits of a decQuad
        // hold it exactly.
        return g == 0 ? dq_zero() : dq_multiply(dq_from_int64(q), dq_from_int32(a));
    });
}
void loop_lcm_f64(uint64_t n) {
    dyadic<double, double>(n, [](double a, double b) {
        double g = float_gcd(a, b);
        // Without this test 0∧0 would compute 0÷0 and yield a NaN.
        if (g == 0) return 0.0;
        // The quotient is taken first so that the intermediate stays small. For 0.5∧0.75 the
        // divisor is 0.25, the quotient 3 and the result 1.5.
        double z = (b / g) * a;
        // The divisor's own check clears the flags: the result check must still see this.
        if (!std::isfinite(z)) feraiseexcept(FE_OVERFLOW);
        return z;
    });
}
void loop_lcm_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) {
        cmpx z = complex_lcm(a, b);
        // Smith's quotient inside may clear the flags: keep an overflow visible to the result check.
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) feraiseexcept(FE_OVERFLOW);
        return z;
    });
}
void loop_lcm_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad a, decQuad b) {
        // This answers 0∧0 before a zero divisor can be used. With a nonzero left argument the
        // divisor is nonzero too, so a zero right argument needs no test of its own and gives 0
        // through the division.
        if (dq_is_zero(a)) return dq_zero();
        decQuad g;
        dec_gcd(&g, a, b);
        return dq_multiply(a, dq_divide(b, g));
    });
}

// ==== monadic loops ====
void loop_conjugate_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return cmpx{z.re, -z.im}; }); }

template <class T> static T negate_int(T x) {
    // The smallest value has no positive counterpart in its type: 128 does not fit int8. The test
    // comes first because negating the int32 minimum is itself undefined.
    if (x == std::numeric_limits<T>::min()) scalar_overflow_restart();
    return T(-x);
}
void loop_negate_i8(uint64_t n) { monadic<int8_t, int8_t>(n, negate_int<int8_t>); }
void loop_negate_i16(uint64_t n) { monadic<int16_t, int16_t>(n, negate_int<int16_t>); }
void loop_negate_i32(uint64_t n) { monadic<int32_t, int32_t>(n, negate_int<int32_t>); }
void loop_negate_f64(uint64_t n) { monadic<double, double>(n, [](double x) { return -x; }); }
void loop_negate_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return cmpx{-z.re, -z.im}; }); }
void loop_negate_dec(uint64_t n) { monadic<decQuad, decQuad>(n, dq_minus); }

// The difference of the two comparisons is 1, 0 or ¯1, so int8 is enough for the result whatever
// the argument type.
void loop_direction_i32(uint64_t n) { monadic<int32_t, int8_t>(n, [](int32_t x) { return int8_t((x > 0) - (x < 0)); }); }
void loop_direction_f64(uint64_t n) { monadic<double, int8_t>(n, [](double x) { return int8_t((x > 0) - (x < 0)); }); }
void loop_direction_dec(uint64_t n) {
    // Zero is tested before the sign because a decimal zero can carry a minus sign and would
    // otherwise give ¯1.
    monadic<decQuad, int8_t>(n, [](decQuad x) { return int8_t(dq_is_zero(x) ? 0 : dq_is_signed(x) ? -1 : 1); });
}
void loop_direction_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, complex_direction); }

void loop_reciprocal_f64(uint64_t n) {
    int div = division_method();
    monadic<double, double>(n, [div](double x) {
        double y = 1 / x;
        // The reciprocal is not finite when x is zero, but also when x is so tiny that 1÷x
        // overflows, such as 1E¯310. Both go on to the rules below.
        if (std::isfinite(y)) return y;
        if (std::fabs(x) > 1e-14) divide_by_zero(3612);
        fp_environment_check();
        if (!div) divide_by_zero(3620);
        return 0.0;
    });
}
void loop_reciprocal_cmpx(uint64_t n) {
    int div = division_method();
    monadic<cmpx, cmpx>(n, [div](cmpx z) {
        double a = z.re, b = z.im;
        if (div) {
            // Smith's method divides by the larger component, so the squares of a and b, which
            // could overflow, are never formed. For 3J4 the ratio is 0.75 and c is 6.25, giving
            // 0.12J¯0.16.
            if (std::fabs(b) > std::fabs(a)) {
                double c = (a / b) * a + b;
                return cmpx{(a / b) / c, -1 / c};
            }
            // At this point |b| is not above |a|, so a nonzero a is a usable divisor, and a zero a
            // means that b is zero too.
            if (a != 0) {
                double s = 1 / ((b / a) * b + a);
                return cmpx{s, -(b / a) * s};
            }
            return cmpx{0, 0};
        }
        if (std::fabs(b) > std::fabs(a)) {
            // The same formula as in the ⎕DIV branch, but multiplying by a reciprocal instead of
            // dividing by c. The order of operations affects the rounding, so merging the two
            // branches could change last digits.
            double g = 1 / ((a / b) * a + b);
            return cmpx{(a / b) * g, -g};
        }
        if (a == 0) domain("z", 85);
        double r = b / a, e = 1 / (r * b + a);
        return cmpx{e, -(e * r)};
    });
}
void loop_reciprocal_dec(uint64_t n) {
    int div = division_method();
    const decQuad one = dq_from_int32(1), limit = dq_from_string("1E-14");
    monadic<decQuad, decQuad>(n, [div, one, limit](decQuad x) {
        decQuad y = dq_divide(one, x);
        if (dq_is_finite(y)) return y;
        decQuad m = dq_abs(x);
        if (!dq_is_nan(m) && dq_compare(m, limit) == 1) divide_by_zero(3629);
        fp_environment_check();
        if (!div) divide_by_zero(3640);
        return dq_zero();
    });
}

// ---- ⌈ ⌊ and rounding ----
// The nearest integer d of x, lowered by 1 when x lies below d by more than the
// tolerance relative to the larger magnitude (an absolute t around 0).
double float_tolerant_floor(double x, double t) {
    double d = acc_round_nearest(x);
    // With t = 0.001, 2.9999 has d = 3 and lies 0.0001 below it, within 0.003, so the floor is 3;
    // 2.9 lies 0.1 below and gives 2. For negative d both sides are negative, so the comparison is
    // turned round: ¯3.2 gives ¯0.0032 > ¯0.2 and the floor is ¯4. An x at or above d needs no
    // test.
    if (x < d && (d > 0 ? d - x > t * d : d < 0 ? x * t > x - d : t < -x)) return d - 1;
    return d;
}
double float_tolerant_ceiling(double x, double t) {
    double d = acc_round_nearest(x);
    // The mirror image of the floor. With t = 0.001, 3.2 lies 0.2 above d = 3, more than 0.0032,
    // and gives 4; ¯2.9999 lies 0.0001 above ¯3, within 0.003, and stays ¯3.
    if (x > d && (d > 0 ? x - d > t * x : d < 0 ? d * t > d - x : x > t)) return d + 1;
    return d;
}
decQuad dec_tolerant_floor(const decQuad& x, const decQuad& t) {
    decQuad n = dq_round_integral(x);
    // When the nearest integer is not above x it already is the floor. A NaN is returned as it is,
    // before any comparison is relied on.
    if (dq_is_nan(n) || dq_is_nan(x) || dq_compare(n, x) <= 0) return n;
    bool lower;
    if (dq_is_zero(n))
        lower = dq_compare(dq_minus(x), t) == 1;
    else if (dq_is_signed(n))
        lower = dq_compare(dq_multiply(x, t), dq_subtract(x, n)) == 1;
    else
        lower = dq_compare(dq_subtract(n, x), dq_multiply(n, t)) == 1;
    // One step down suffices, because n is the nearest integer and so less than 1 above x.
    return lower ? dq_subtract(n, dq_from_int32(1)) : n;
}
decQuad dec_tolerant_ceiling(const decQuad& x, const decQuad& t) {
    decQuad n = dq_round_integral(x);
    if (dq_is_nan(n) || dq_is_nan(x) || dq_compare(n, x) >= 0) return n;
    bool raise;
    if (dq_is_zero(n))
        raise = dq_compare(x, t) == 1;
    else if (dq_is_signed(n))
        raise = dq_compare(dq_multiply(n, t), dq_subtract(n, x)) == 1;
    else
        raise = dq_compare(dq_subtract(x, n), dq_multiply(x, t)) == 1;
    return raise ? dq_add(n, dq_from_int32(1)) : n;
}

// The second parameter is ignored; it is there so that the exact and the tolerant rules share the
// rounding_fn signature and can both be template arguments.
static double exact_floor(double x, double) { return std::floor(x); }
static double exact_ceiling(double x, double) { return std::ceil(x); }
// Halves go up, not away from zero: 2.5 gives 3 and ¯2.5 gives ¯2.
static double exact_round(double x, double) { return std::floor(x + 0.5); }
static double tolerant_round(double x, double t) { return float_tolerant_floor(x + 0.5, t); }

static int32_t to_int32_or_restart(double r) {
    // Written as a negated range test so that a NaN, which fails both comparisons, restarts as
    // well. The argument has been rounded already, so the cast below drops no fraction.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) scalar_overflow_restart();
    return int32_t(r);
}
using rounding_fn = double (*)(double, double);
// Each loop picks its element rule once: ⎕CT 0 means the exact rounding.
template <rounding_fn Tolerant, rounding_fn Exact> static void rounding_i32(uint64_t n) {
    // This also stores the tolerance in the shared tolerance_float, where the residue loops read
    // it.
    double t = tolerance_float = comparison_tolerance();
    if (t == 0)
        monadic<double, int32_t>(n, [](double x) { return to_int32_or_restart(Exact(x, 0)); });
    else
        monadic<double, int32_t>(n, [t](double x) { return to_int32_or_restart(Tolerant(x, t)); });
}
template <rounding_fn Tolerant, rounding_fn Exact> static void rounding_f64(uint64_t n) {
    double t = tolerance_float = comparison_tolerance();
    // pos0 is needed because rounding can produce ¯0, as the ceiling of ¯0.5 does. The int32
    // version does without it, since an integer has no negative zero.
    if (t == 0)
        monadic<double, double>(n, [](double x) { return pos0(Exact(x, 0)); });
    else
        monadic<double, double>(n, [t](double x) { return pos0(Tolerant(x, t)); });
}
void loop_ceiling_f64_i32(uint64_t n) { rounding_i32<float_tolerant_ceiling, exact_ceiling>(n); }
void loop_floor_f64_i32(uint64_t n) { rounding_i32<float_tolerant_floor, exact_floor>(n); }
void loop_round_f64_i32(uint64_t n) { rounding_i32<tolerant_round, exact_round>(n); }
void loop_ceiling_f64(uint64_t n) { rounding_f64<float_tolerant_ceiling, exact_ceiling>(n); }
void loop_floor_f64(uint64_t n) { rounding_f64<float_tolerant_floor, exact_floor>(n); }
void loop_round_f64(uint64_t n) { rounding_f64<tolerant_round, exact_round>(n); }

// ⎕CT, or under ⎕FR 1287 ⎕DCT read back as a double from its text.
static double complex_rounding_tolerance() {
    if (float_representation_now() == 645) return comparison_tolerance();
    char text[64];
    return std::strtod(dq_to_string(decimal_comparison_tolerance(), text), nullptr);
}
void loop_floor_cmpx(uint64_t n) {
    double t = complex_rounding_tolerance();
    monadic<cmpx, cmpx>(n, [t](cmpx z) { return complex_floor(z, t); });
}
void loop_ceiling_cmpx(uint64_t n) {
    double t = complex_rounding_tolerance();
    monadic<cmpx, cmpx>(n, [t](cmpx z) { return complex_ceiling(z, t); });
}
void loop_round_cmpx(uint64_t n) {
    double t = complex_rounding_tolerance();
    // The half is added to the real part alone; complex_floor then treats the shifted number as a
    // whole.
    monadic<cmpx, cmpx>(n, [t](cmpx z) { return complex_floor(cmpx{z.re + 0.5, z.im}, t); });
}

template <decQuad (*Tolerant)(const decQuad&, const decQuad&), decQuad (*Exact)(const decQuad&)>
static void rounding_dec(uint64_t n, bool add_half) {
    // Like the float64 version, this refreshes the shared tolerance as well as the local one.
    decQuad t = tolerance_decimal = decimal_comparison_tolerance();
    const decQuad half = dq_from_string("5E-1");
    bool exact = dq_is_zero(t);
    monadic<decQuad, decQuad>(n, [t, half, add_half, exact](decQuad x) {
        // x is the lambda's own copy, so adding the half leaves the argument alone. 2.5 becomes 3
        // before the floor is taken.
        if (add_half) x = dq_add(x, half);
        return exact ? Exact(x) : Tolerant(x, t);
    });
}
void loop_floor_dec(uint64_t n) { rounding_dec<dec_tolerant_floor, dq_floor>(n, false); }
void loop_ceiling_dec(uint64_t n) { rounding_dec<dec_tolerant_ceiling, dq_ceiling>(n, false); }
void loop_round_dec(uint64_t n) { rounding_dec<dec_tolerant_floor, dq_floor>(n, true); }

// ---- * ⍟ | ! ○ ----
void loop_exp_f64(uint64_t n) { kernel_exp_f64(n); }
void loop_exp_cmpx(uint64_t n) { kernel_exp_cmpx(n); }
void loop_exp_dec(uint64_t n) { kernel_exp_dec(n); }

void loop_ln_f64(uint64_t n) { kernel_ln_f64(n); }
void loop_ln_cmpx(uint64_t n) { kernel_ln_cmpx(n); }
void loop_ln_dec(uint64_t n) { kernel_ln_dec(n); }

template <class T> static T magnitude_int(T x) {
    // The magnitude of the smallest value is one above the largest of its type, so it needs a
    // wider result and restarts.
    if (x == std::numeric_limits<T>::min()) scalar_overflow_restart();
    return T(x < 0 ? -x : x);
}
void loop_magnitude_i8(uint64_t n) { monadic<int8_t, int8_t>(n, magnitude_int<int8_t>); }
void loop_magnitude_i16(uint64_t n) { monadic<int16_t, int16_t>(n, magnitude_int<int16_t>); }
void loop_magnitude_i32(uint64_t n) { monadic<int32_t, int32_t>(n, magnitude_int<int32_t>); }
void loop_magnitude_f64(uint64_t n) { monadic<double, double>(n, [](double x) { return std::fabs(x); }); }
// The argument is read as complex but the result is written as a real float64, so In and Out
// differ here.
void loop_magnitude_cmpx(uint64_t n) { monadic<cmpx, double>(n, complex_magnitude); }
void loop_magnitude_dec(uint64_t n) { monadic<decQuad, decQuad>(n, dq_abs); }

void loop_factorial_f64(uint64_t n) { kernel_factorial_f64(n); }
void loop_factorial_cmpx(uint64_t n) { kernel_factorial_cmpx(n); }
void loop_factorial_dec(uint64_t n) { kernel_factorial_dec(n); }

void loop_pi_times_f64(uint64_t n) { monadic<double, double>(n, [](double x) { return x * PI; }); }
void loop_pi_times_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return cmpx{z.re * PI, z.im * PI}; }); }
void loop_pi_times_dec(uint64_t n) {
    monadic<decQuad, decQuad>(n, [](decQuad x) { return dq_multiply(x, dq_pi()); });
}

void loop_pi_exp_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, complex_pi_exp); }
void loop_pi_exp_dec(uint64_t n) {
    // The product with π is rounded to decimal precision before the exponential is taken.
    monadic<decQuad, decQuad>(n, [](decQuad x) { return dec_exp(dq_multiply(x, dq_pi())); });
}

// This has its own loop because monadic writes through result_put, whereas a Boolean result goes
// through put_bit.
void loop_not_bool(uint64_t n) {
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        r->routine(r);
        put_bit(r->value.u8 == 0);
    }
}
