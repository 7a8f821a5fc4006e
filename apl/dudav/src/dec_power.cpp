// Power, exponential, logarithm and circle functions element by element in
// float64, complex and decimal. A real argument whose result is not real
// restarts the primitive in complex; overflow is a DOMAIN ERROR, never an
// infinity stored.
#include "dec_power.h"
#include "dec_elem.h"
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include "arith.h"
#include "error.h"
#include "residue.h"
#include "startup.h"

namespace {

using cmpx = acc_complex;

// Applies power, exponential, logarithm and circle functions to doubles, complex pairs and
// decQuads, one element at a time. Each kernel hands an element function to the dyadic or monadic
// loop, which steps the shared accessors and stores the result. An element function may instead
// signal a domain error or call scalar_overflow_restart, so that the primitive starts again in
// complex; complex_as_v12 turns some restarts into real answers or errors. The two cached
// integer-power functions remember their last result between elements and so depend on serial
// calls. Circle functions come from 25-entry tables and report failure through errno.
[[noreturn]] void domain(const char* where, int line) { signal_error(ERR_DOMAIN, 0, 0, where, line); }

const double PI = 3.141592653589793;
const double E = 2.718281828459045;
const double NEAR_ZERO_EXPONENT = 4.656612875245797e-10;   // 2^-31 rounded up
const double EXP_LIMIT = 709.782712893384;                 // largest argument of the exponential
// At or below this, exp_cmpx answers 0 at once, before it looks at the size of the imaginary part.
const double EXP_UNDERFLOW = -745.1332191019412;
const double EXP_IMAG_LIMIT = 72057594037927936.0;         // 2^56
const double LOG_SCALE_LIMIT = 9.480751908109176e153;      // √(largest double ÷ 2)
const double LN2 = 0.6931471805599453;
// power_int_cached keeps a result only above this, which also leaves out negative ones. A value
// that lost digits near underflow would pass the loss on to the neighbours derived from it.
const double CACHE_FLOOR = 1e-307;

const decQuad& dq_one() {
    static const decQuad v = dq_from_int32(1);
    return v;
}
const decQuad& dq_half() {
    static const decQuad v = dq_from_string("0.5");
    return v;
}

// ---- accessor loops ----
template <class T, class Fn> inline void dyadic(uint64_t n, Fn f) {
    // f may leave by an error or a restart, when earlier elements have already gone through
    // result_put. The left value is the base of a power or logarithm, or the number of a circle
    // function.
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        l->routine(l);
        r->routine(r);
        result_put<T>(f(acc_get<T>(*l), acc_get<T>(*r)));
    }
}
template <class T, class Fn> inline void monadic(uint64_t n, Fn f) {
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        r->routine(r);
        result_put<T>(f(acc_get<T>(*r)));
    }
}

// ---- integer powers ----
// Fixed multiplication chains for exponents 2 to 16; the decimal chains differ
// from the float ones in places, and each is kept as it is so results repeat.
double chain_f64(double x, int n) {
    // n must lie in 2 … 16; the default label stands for 16. The grouping decides how the last
    // bits round, so a regrouped case would change results.
    double x2 = x * x, x3, x4, x5, x6, x7, x8, x10;
    switch (n) {
    case 2: return x2;
    case 3: return x2 * x;
    case 4: return x2 * x2;
    case 5: x3 = x2 * x; return x3 * x2;
    case 6: x3 = x2 * x; return x3 * x3;
    case 7: x3 = x2 * x; x4 = x3 * x; return x4 * x3;
    case 8: x4 = x2 * x2; return x4 * x4;
    case 9: x4 = x2 * x2; x5 = x4 * x; return x5 * x4;
    case 10: x3 = x2 * x; x5 = x2 * x3; return x5 * x5;
    case 11: x3 = x2 * x; x5 = x2 * x3; x6 = x5 * x; return x6 * x5;
    case 12: x4 = x2 * x2; x6 = x2 * x4; return x6 * x6;
    case 13: x4 = x2 * x2; x6 = x2 * x4; x7 = x6 * x; return x7 * x6;
    case 14: x3 = x2 * x; x4 = x3 * x; x7 = x3 * x4; return x7 * x7;
    case 15: x3 = x2 * x; x5 = x2 * x3; x10 = x5 * x5; return x10 * x5;
    default: x4 = x2 * x2; x8 = x4 * x4; return x8 * x8;
    }
}
// Same range and default as chain_f64 with other groupings: the fifth power is x⁴·x here and x³·x²
// there.
decQuad chain_dec(const decQuad& x, int n) {
    auto m = [](const decQuad& a, const decQuad& b) { return dec_mul(a, b); };
    decQuad x2 = m(x, x), x3, x4, x5, x6, x7, x8, x10, x12;
    switch (n) {
    case 2: return x2;
    case 3: return m(x2, x);
    case 4: return m(x2, x2);
    case 5: x4 = m(x2, x2); return m(x4, x);
    case 6: x3 = m(x2, x); return m(x3, x3);
    case 7: x3 = m(x2, x); x6 = m(x3, x3); return m(x6, x);
    case 8: x4 = m(x2, x2); return m(x4, x4);
    case 9: x4 = m(x2, x2); x8 = m(x4, x4); return m(x8, x);
    case 10: x4 = m(x2, x2); x5 = m(x4, x); return m(x5, x5);
    case 11: x4 = m(x2, x2); x5 = m(x4, x); x10 = m(x5, x5); return m(x10, x);
    case 12: x3 = m(x2, x); x6 = m(x3, x3); return m(x6, x6);
    case 13: x3 = m(x2, x); x6 = m(x3, x3); x12 = m(x6, x6); return m(x12, x);
    case 14: x3 = m(x2, x); x6 = m(x3, x3); x7 = m(x6, x); return m(x7, x7);
    case 15: x4 = m(x2, x2); x5 = m(x4, x); x10 = m(x5, x5); return m(x10, x5);
    default: x4 = m(x2, x2); x8 = m(x4, x4); return m(x8, x8);
    }
}

// The last integer power, so that runs of consecutive exponents over one base
// (as in 3*⍳N) cost one multiplication each. Process-wide: only the serial
// integer-power kernels use it.
struct power_cache_entry { int32_t exponent; double base; double result; };
struct dec_power_cache_entry { int32_t exponent; decQuad base; decQuad result; };
// Exponents 0 to 16 are answered before the cache is consulted, so this entry, with exponent 1 and
// neighbours 0 and 2, matches nothing and serves as the empty state.
power_cache_entry power_cache = {1, 0, 0};
dec_power_cache_entry dec_power_cache = {1, {0, 0x2208000000000000ull}, {0, 0x2208000000000000ull}};

// ---- the circle tables ----
[[noreturn]] double circle_complex_f64(double) { scalar_overflow_restart(); }
double circle_identity_f64(double x) { return x; }
double circle_zero_f64(double) { return 0; }
double circle_phase_f64(double x) { return x >= 0 ? 0 : PI; }
double circle_sqrt_1_plus_sq_f64(double x) {
    // From 1e10 on, a² is at least 1e20 and adding 1 is lost in a double, so a is already the
    // rounded answer. Returning it also avoids overflow of a² for huge a.
    double a = std::fabs(x);
    return a >= 1e10 ? a : std::sqrt(a * a + 1);
}
// The factored form avoids the cancellation of 1 − x² near ±1. Beyond them the product is
// negative, sqrt sets errno to EDOM, and circle_real restarts in complex.
double circle_sqrt_1_minus_sq_f64(double x) { return std::sqrt((1 - x) * (x + 1)); }
// √(x² − 1) with the sign of x, or without it under the version-12 switch. x = −2 gives −1·√(−3 ÷
// −1) ≈ −1.732. x = −1 is answered apart because x + 1 would be a zero divisor.
double circle_neg4_f64(double x) {
    double a = std::fabs(x);
    if (a < 1) scalar_overflow_restart();
    if (complex_as_v12()) return a >= 1e10 ? a : std::sqrt(x * x - 1);
    if (a >= 1e10) return x;
    if (x == -1) return 0;
    return (x + 1) * std::sqrt((x - 1) / (x + 1));
}
// The std functions are overloaded; these wrappers give the table entries one plain double
// signature.
double c_atanh(double x) { return std::atanh(x); }
double c_acosh(double x) { return std::acosh(x); }
double c_asinh(double x) { return std::asinh(x); }
double c_atan(double x) { return std::atan(x); }
double c_acos(double x) { return std::acos(x); }
double c_asin(double x) { return std::asin(x); }
double c_sin(double x) { return std::sin(x); }
double c_cos(double x) { return std::cos(x); }
double c_tan(double x) { return std::tan(x); }
double c_sinh(double x) { return std::sinh(x); }
double c_cosh(double x) { return std::cosh(x); }
double c_tanh(double x) { return std::tanh(x); }
double c_fabs(double x) { return std::fabs(x); }

using circle_f64_fn = double (*)(double);
// Indexed by function number + 12: entry 0 is −12, entry 12 is 0 and entry 24 is 12. The order
// must match the decimal table, since both use the same numbering.
const circle_f64_fn circle_table_f64[25] = {
    circle_complex_f64, circle_complex_f64, circle_identity_f64, circle_identity_f64, circle_complex_f64,
    c_atanh, c_acosh, c_asinh, circle_neg4_f64, c_atan, c_acos, c_asin,
    circle_sqrt_1_minus_sq_f64,
    c_sin, c_cos, c_tan, circle_sqrt_1_plus_sq_f64, c_sinh, c_cosh, c_tanh,
    circle_complex_f64, circle_identity_f64, c_fabs, circle_zero_f64, circle_phase_f64};

[[noreturn]] decQuad circle_complex_dec(decQuad) { scalar_overflow_restart(); }
decQuad circle_identity_dec(decQuad x) { return x; }
decQuad circle_zero_dec(decQuad) { return dq_zero(); }
decQuad circle_phase_dec(decQuad x) { return dec_is_negative(x) ? dq_pi() : dq_zero(); }
decQuad circle_abs_dec(decQuad x) { return dec_abs(x); }
// At 1E20 the square is 1E40, and adding 1 falls beyond 34 digits, so a is returned as it is.
decQuad circle_sqrt_1_plus_sq_dec(decQuad x) {
    static const decQuad big = dq_from_string("1E20");
    decQuad a = dec_abs(x);
    if (dec_ge(a, big)) return a;
    return dec_sqrt(dec_add(dec_mul(a, a), dq_one()));
}
decQuad circle_sqrt_1_minus_sq_dec(decQuad x) {
    return dec_sqrt(dec_mul(dec_add(dq_one(), x), dec_sub(dq_one(), x)));
}
// Takes the root of x² − 1 directly and copies the sign afterwards, so unlike the float version it
// needs no special case at −1.
decQuad circle_neg4_dec(decQuad x) {
    static const decQuad big = dq_from_string("1E20");
    decQuad a = dec_abs(x);
    if (dec_lt(a, dq_one())) scalar_overflow_restart();
    if (dec_ge(a, big)) return complex_as_v12() ? a : x;
    decQuad r = dec_sqrt(dec_sub(dec_mul(x, x), dq_one()));
    return complex_as_v12() ? r : dec_copy_sign(r, x);
}

using circle_dec_fn = decQuad (*)(decQuad);
const circle_dec_fn circle_table_dec[25] = {
    circle_complex_dec, circle_complex_dec, circle_identity_dec, circle_identity_dec, circle_complex_dec,
    dec_atanh, dec_acosh, dec_asinh, circle_neg4_dec, dec_atan, dec_acos, dec_asin,
    circle_sqrt_1_minus_sq_dec,
    dec_sin, dec_cos, dec_tan, circle_sqrt_1_plus_sq_dec, dec_sinh, dec_cosh, dec_tanh,
    circle_complex_dec, circle_identity_dec, circle_abs_dec, circle_zero_dec, circle_phase_dec};

// ---- complex helpers ----
cmpx cmul(cmpx a, cmpx b) { return cmpx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
bool finite(cmpx z) { return std::isfinite(z.re) && std::isfinite(z.im); }

}  // namespace

// ==== version-12 switch, caches and status checks ====
int complex_as_v12() {
    // −1 means the environment has not been read yet. Threads racing on the first call may each
    // read it and store their answer; afterwards the value is fixed for the process, and only the
    // exact text 1 turns the switch on.
    static std::atomic<int> answer{-1};
    int a = answer.load(std::memory_order_acquire);
    if (a < 0) {
        const char* v = getenv_shadow("APL_COMPLEX_AS_V12");
        a = v && strcmp(v, "1") == 0 ? 1 : 0;
        answer.store(a, std::memory_order_release);
    }
    return a;
}

// Does not come back to its caller: it ends in an error or a restart. The logarithm functions rely
// on this when they go on to their real formula.
void real_result_impossible() {
    if (complex_as_v12()) domain("darith", 80);
    scalar_overflow_restart();
}

void power_cache_reset() { power_cache = power_cache_entry{1, 0, 0}; }
void dec_power_cache_reset() { dec_power_cache = dec_power_cache_entry{1, dq_zero(), dq_zero()}; }

// Taking the status also clears it, and anything still pending from before the caller's own
// arithmetic counts too.
void dec_status_domain_check() {
    if (dec_take_status()) domain("nans", 49);
}

// ==== power ====
double power_real(double base, double exponent) {
    if (base >= 0) {
        // sqrt is correctly rounded, which pow need not be. Zero to a negative power comes out
        // infinite and is stopped by the finite test.
        double r = exponent == 0.5 ? std::sqrt(base) : std::pow(base, exponent);
        if (!std::isfinite(r)) domain("darith", 155);
        return r;
    }
    // Negative bases come here even with a whole exponent; in complex, power_cmpx multiplies those
    // out without logarithms.
    fp_flags_take();
    if (complex_as_v12()) return power_negative_base_real(base, exponent);
    scalar_overflow_restart();
}

double power_negative_base_real(double base, double exponent) {
    // −base is positive, so power_real takes its first branch and does not call back into this
    // function.
    double c = power_real(-base, exponent);
    double b = std::fabs(exponent), w = std::floor(b), f = b - w;
    if (b < NEAR_ZERO_EXPONENT) {
        if (exponent == 0) return 1;
        domain("darith", 110);
    }
    double p = 0, q = 1;
    // Searches for the fraction p ÷ q nearest f with the smallest q, raising p while too low and
    // otherwise lowering p and raising q. For f = 1÷3 it passes 0÷1, 1÷1, 0÷2, 1÷2, 0÷3 and stops
    // at 1÷3. A whole exponent matches at once with 0 ÷ 1.
    while (std::fabs(f - p / q) > 1e-14) {
        if (f > p / q) {
            p += 1;
        } else {
            p -= 1;
            q += 1;
        }
        // Past this denominator the search is given up and the negative value is returned.
        if (q > 256) return -c;
    }
    // An even root of a negative number is not real. Otherwise the parity of the full numerator n
    // = q·w + p sets the sign: for exponent 5÷3, w = 1, p = 2 and q = 3 give n = 5, so −8 yields
    // −32.
    if (std::fmod(q, 2) == 0) domain("darith", 131);
    double n = q * w + p;
    if (!(n >= 0 && n <= 4294967295.0) || n != std::floor(n)) domain("darith", 135);
    return std::fmod(n, 2) == 0 ? c : -c;
}

double power_int_cached(double base, double exponent) {
    // The bounds are tested before the cast because converting an out-of-range double to int32_t
    // is undefined; such exponents saturate.
    int32_t n = exponent >= 2147483647.0 ? INT32_MAX : exponent <= -2147483648.0 ? INT32_MIN : int32_t(exponent);
    if (n == 0) return 1;
    if (n == 1) return base;
    // Returning here keeps INT32_MIN out of the cache, so c.exponent − 1 below cannot wrap.
    if (n == INT32_MIN) return power_real(base, -2147483648.0);
    if (n >= 2 && n <= 16) return chain_f64(base, n);
    power_cache_entry& c = power_cache;
    double r;
    if (n == c.exponent && base == c.base) return c.result;
    // A neighbouring exponent over the same base costs one division or multiplication: after 3 to
    // the 17 is cached, 3 to the 18 is that result times 3.
    if (n == c.exponent - 1 && base == c.base) {
        r = c.result / base;
    } else if (n == c.exponent + 1 && base == c.base) {
        r = c.result * base;
    } else {
        // Unsigned negation yields the magnitude without signed overflow. The loop multiplies on
        // odd k and squares on even k: 17 takes y once, squares four times, then takes y¹⁶. No
        // square is formed that the product does not use.
        uint32_t k = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
        double p = 1, y = base;
        while (k) {
            if (k & 1) {
                p *= y;
                k--;
            } else {
                y *= y;
                k /= 2;
            }
        }
        if (n >= 0) {
            r = p;
        } else if (!std::isfinite(p)) {
            // The positive power overflowed: the library's power may still find a tiny result.
            fp_flags_take();
            // A flag raised by this call becomes a domain error; the flags of the overflowed
            // product were taken just before so they do not count.
            r = power_real(base, exponent);
            if (fp_flags_take()) domain("darith", 269);
        } else {
            r = 1 / p;
        }
    }
    if (!std::isfinite(r)) domain("darith", 283);
    if (r > CACHE_FLOOR) c = power_cache_entry{n, base, r};
    return r;
}

decQuad dec_power_real(decQuad base, decQuad exponent) {
    // 2³⁰, so a whole exponent within the limit fits int32_t and can be negated below.
    static const decQuad limit = dq_from_int64(1073741824);
    if (dec_eq(exponent, dec_trunc(exponent)) && dec_le(dec_abs(exponent), limit)) {
        int32_t k = dec_to_i32_trunc(exponent);
        decQuad a = base, r = dq_one();
        if (k < 0) {
            // The base is inverted before the squaring, not the result after it, so a large
            // negative exponent does not pass through an overflowing positive power.
            // dec_power_int_cached falls back on this.
            a = dec_div(dq_one(), a);
            k = -k;
        }
        if (k != 0) {
            // Trailing zero bits are squared away first so that r starts from a rather than from a
            // product with 1. For k = 6: a = x², k = 3, r = x², then a = x⁴ and r = x⁶.
            while (!(k & 1)) {
                a = dec_mul(a, a);
                k >>= 1;
            }
            r = a;
            for (k >>= 1; k; k >>= 1) {
                a = dec_mul(a, a);
                if (k & 1) r = dec_mul(r, a);
            }
        }
        dec_status_domain_check();
        return r;
    }
    if (dec_is_signed(base)) {
        dec_take_status();
        if (complex_as_v12()) return dec_power_negative_base_real(base, exponent);
        scalar_overflow_restart();
    }
    if (dec_eq(exponent, dq_half())) return dec_sqrt(base);
    decQuad r = dec_power(base, exponent);
    // Where the size of base and exponent points to a huge result, this is a domain error. In the
    // remaining cases, such as a base below 1 with a positive exponent, the true value is tiny and
    // becomes 0.
    if (!dec_is_finite(r)) {
        if (dec_is_negative(exponent) && dec_le(base, dq_one())) domain("darith", 345);
        if (!dec_is_negative(exponent) && dec_ge(base, dq_one())) domain("darith", 352);
        return dq_zero();
    }
    return r;
}

decQuad dec_power_negative_base_real(decQuad base, decQuad exponent) {
    static const decQuad tolerance = dq_from_string("1E-14"), two = dq_from_int32(2);
    dec_fraction f;
    // Approximates the exponent by a fraction. An even denominator has no real root; an odd
    // numerator makes the result negative, so exponent 1÷3 negates and 2÷3 does not.
    dec_rational_approx(&f, exponent, tolerance);
    if (dec_is_zero(dec_rem(f.denominator, two))) domain("darith", 294);
    decQuad r = dec_power_real(dec_negate(base), exponent);
    return dec_is_zero(dec_rem(f.numerator, two)) ? r : dec_negate(r);
}

decQuad dec_power_int_cached(decQuad base, decQuad exponent) {
    static const decQuad cache_floor = dq_from_string("1E-6143");
    int32_t n = dec_to_i32_trunc(exponent);
    if (n == 0) return dq_one();
    if (n == 1) return base;
    if (n == INT32_MIN) return dec_power_real(base, exponent);
    if (n >= 2 && n <= 16) return chain_dec(base, n);
    dec_power_cache_entry& c = dec_power_cache;
    decQuad r;
    // Same scheme as power_int_cached: step from the cached neighbour, reuse an exact match, or
    // multiply out in binary. Both the exponent and the base have to agree.
    bool same = dec_eq(base, c.base);
    if (n == c.exponent + 1 && same) {
        r = dec_mul(c.result, base);
    } else if (n == c.exponent && same) {
        return c.result;
    } else if (n == c.exponent - 1 && same) {
        r = dec_div(c.result, base);
    } else {
        uint32_t k = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
        decQuad p = dq_one(), y = base;
        while (k) {
            if (k & 1) {
                p = dec_mul(p, y);
                k--;
            } else {
                y = dec_mul(y, y);
                k /= 2;
            }
        }
        if (n >= 0) {
            r = p;
        } else if (dec_is_finite(p)) {
            r = dec_div(dq_one(), p);
        } else {
            // Discards the status left by the overflowed product, which would otherwise fail the
            // check inside dec_power_real.
            dec_take_status();
            r = dec_power_real(base, exponent);
            if (dec_take_status()) domain("darith", 475);
        }
    }
    if (!dec_is_finite(r)) domain("darith", 489);
    // 1E-6143 is the smallest normal decQuad, so subnormal results, which may have lost digits,
    // are not used for later steps.
    if (dec_gt(r, cache_floor)) c = dec_power_cache_entry{n, base, r};
    return r;
}

cmpx power_cmpx(cmpx base, cmpx e) {
    double a = base.re, b = base.im, c = e.re, d = e.im;
    // Zero has no logarithm, so it is settled first: 0 to the 0 is 1, a negative real exponent is
    // an error, and other exponents give 0.
    if (a == 0 && b == 0) {
        if (c < 0 && d == 0) domain("z", 250);
        return c == 0 && d == 0 ? cmpx{1, 0} : cmpx{0, 0};
    }
    int64_t k;
    if (d == 0 && c == std::floor(c) && c > -2147483647.5 && c < 2147483647.5) {
        k = int64_t(c);
    } else if (d == 0 && b == 0 && a < 0 && 2 * c == std::floor(2 * c) && 2 * c > -2147483647.5 &&
               2 * c < 2147483647.5) {
        // Real and half-integer powers of a negative real stay exact.
        base = cmpx{0, std::sqrt(-a)};
        // (−4) to the 1.5 becomes (2i) cubed, −8i, with no logarithm or sine to leave a rounding
        // residue.
        k = int64_t(2 * c);
    } else {
        // General case: e to the power exponent × ln base, written out as a complex product.
        cmpx l = ln_cmpx(base);
        return exp_cmpx(cmpx{l.re * c - l.im * d, l.re * d + l.im * c});
    }
    if (k < 0) {
        double x = base.re, y = base.im, t, s;
        // Reciprocal with the larger part divided out first, so that x² + y² is not formed and
        // cannot overflow. k is 64-bit, which leaves room to negate it.
        if (std::fabs(y) > std::fabs(x)) {
            t = x / y;
            s = 1 / (x * t + y);
            base = cmpx{t * s, -s};
        } else {
            if (x == 0) domain("z", 85);
            t = y / x;
            s = 1 / (y * t + x);
            base = cmpx{s, -t * s};
        }
        k = -k;
    }
    cmpx p{1, 0};
    for (;;) {
        if (k & 1) p = cmul(p, base);
        // Leaving before the last squaring avoids a square that p would not use and that might
        // overflow. k = 0 leaves p at 1.
        if (k < 2) break;
        base = cmpx{base.re * base.re - base.im * base.im, 2 * base.re * base.im};
        k /= 2;
    }
    if (!finite(p)) domain("z", 271);
    return p;
}

// ==== exponential and logarithms ====
double exp_real(double x) {
    // Gives exactly the constant that exp_pi_times_cmpx compares its base with to recognise e.
    if (x == 1) return E;
    if (x > EXP_LIMIT) domain("darith", 983);
    return std::exp(x);
}

decQuad dec_exp_real(decQuad x) { return dec_exp(x); }

cmpx exp_cmpx(cmpx z) {
    double x = z.re, y = z.im;
    if (x <= EXP_UNDERFLOW) return cmpx{0, 0};
    // From 2⁵⁶ on, neighbouring doubles are 16 apart, more than two full turns, so the angle
    // carries no information.
    if (std::fabs(y) >= EXP_IMAG_LIMIT) domain("z", 221);
    if (x <= EXP_LIMIT) {
        double m = std::exp(x);
        return cmpx{m * std::cos(y), m * std::sin(y)};
    }
    // Beyond the exponential's range each part may still be finite.
    double c = std::cos(y), s = std::sin(y), re = 0, im = 0;
    if (c != 0) {
        // Multiplying by the cosine is moved into the exponent. For 710 + iπ÷4 the plain
        // exponential overflows, but 710 + ln 0.7071 ≈ 709.65 is within the limit.
        double t = x + std::log(std::fabs(c));
        if (t > EXP_LIMIT) domain("z", 223);
        re = std::copysign(std::exp(t), c);
    }
    if (s != 0) {
        double t = x + std::log(std::fabs(s));
        if (t > EXP_LIMIT) domain("z", 224);
        im = std::copysign(std::exp(t), s);
    }
    return cmpx{re, im};
}

double ln_real(double x) {
    // The negated test sends NaN and 0 along with the negatives. In complex, 0 still ends as the
    // domain error of ln_cmpx.
    if (!(x > 0)) real_result_impossible();
    return std::log(x);
}

decQuad dec_ln_real(decQuad x) {
    if (!dec_is_positive(x)) real_result_impossible();
    return dec_log_fn(x);
}

cmpx ln_cmpx(cmpx z) {
    double x = z.re, y = z.im;
    if (y != 0) {
        double ax = std::fabs(x), ay = std::fabs(y), add = 0, m;
        // Up to the limit the two squares add up to a finite double. Above it both parts are
        // halved and ln 2 is added back; if the sum still overflows, m is infinite and refused.
        if (ax > LOG_SCALE_LIMIT || ay > LOG_SCALE_LIMIT) {
            m = std::sqrt((x / 2) * (x / 2) + (y / 2) * (y / 2));
            add = LN2;
        } else {
            m = std::sqrt(x * x + y * y);
        }
        if (std::isinf(m)) domain("z", 180);
        return cmpx{std::log(m) + add, std::atan2(y, x)};
    }
    if (x > 0) return cmpx{std::log(x), 0};
    // A negative real gets the imaginary part +π, also when its imaginary part is −0, which
    // compares equal to 0.
    if (x < 0) return cmpx{std::log(-x), PI};
    domain("z", 210);
}

double log_base_real(double a, double w) {
    // The order matters: equal arguments give 1 even for 1, 0 or negatives, then w = 1 gives 0,
    // and only then is base 1 refused, whose logarithm would be a zero divisor.
    if (a == w) return 1;
    if (w == 1) return 0;
    if (a == 1) domain("darith", 894);
    if (a <= 0 || w <= 0) real_result_impossible();
    return std::log(w) / std::log(a);
}

decQuad dec_log_base(decQuad a, decQuad w) {
    if (dec_eq(a, w)) return dq_one();
    if (dec_eq(w, dq_one())) return dq_zero();
    if (dec_eq(a, dq_one())) domain("darith", 912);
    if (!dec_is_positive(a) || !dec_is_positive(w)) real_result_impossible();
    return dec_div(dec_log_fn(w), dec_log_fn(a));
}

cmpx log_base_cmpx(cmpx a, cmpx w) {
    if (a.re == w.re && a.im == w.im) return cmpx{1, 0};
    if (w.re == 1 && w.im == 0) return cmpx{0, 0};
    cmpx la = ln_cmpx(a), lw = ln_cmpx(w);
    // Complex division of the two logarithms, scaled by the larger part of the divisor so that its
    // squares are not needed.
    if (std::fabs(la.im) > std::fabs(la.re)) {
        double t = la.re / la.im, den = la.re * t + la.im;
        return cmpx{(lw.re * t + lw.im) / den, (lw.im * t - lw.re) / den};
    }
    if (la.re != 0) {
        double t = la.im / la.re, den = la.im * t + la.re;
        return cmpx{(lw.im * t + lw.re) / den, (lw.im - t * lw.re) / den};
    }
    // Reached when ln a is zero in both parts, so there is nothing to divide by.
    if (lw.re == 0 && lw.im == 0) return cmpx{1, 0};
    domain("z", 160);
}

// ==== circle functions ====
double circle_real(double a, double w) {
    int32_t k = float_to_int32_tolerant(a, nullptr);
    if (k < -12 || k > 12) domain("darith", 594);
    // Math functions set errno on failure but do not clear it on success, so an old value would
    // force a needless restart. arcsine of 2 reports EDOM and is then redone in complex.
    errno = 0;
    double r = circle_table_f64[k + 12](w);
    if (errno == ERANGE || errno == EDOM) scalar_overflow_restart();
    return r;
}

int32_t circle_index_from_dec(decQuad a) {
    static const decQuad tolerance = dq_from_string("1E-14");
    decQuad r = dq_round_integral(a);
    // Accepts values within 1E-14 of a whole number: 1 + 1E-15 counts as 1, while 1.001 is an
    // error.
    if (!dec_eq(r, a) && (dec_lt(r, dec_sub(a, tolerance)) || dec_gt(r, dec_add(a, tolerance))))
        domain("darith", 721);
    int32_t n = dec_to_i32_trunc(r);
    // Converting back exposes whole numbers too large for int32_t.
    if (!dec_eq(dec_from_i32(n), r)) domain("darith", 727);
    return n;
}

decQuad dec_circle(decQuad a, decQuad w) {
    int32_t k = circle_index_from_dec(a);
    if (k < -12 || k > 12) domain("darith", 738);
    errno = 0;
    decQuad r = circle_table_dec[k + 12](w);
    if (errno == ERANGE || errno == EDOM) {
        // Drops the decimal status of the failed real attempt before the restart, so that later
        // checks do not see it.
        dec_take_status();
        scalar_overflow_restart();
    }
    return r;
}

// ==== ⍺*○⍵ ====
cmpx exp_pi_times_cmpx(cmpx a, cmpx w) {
    if (a.re == E && a.im == 0) {
        if (w.re == 0) {
            // Exact quarter turns: e*○0J1 is ¯1 and e*○0J0.5 is 0J1, without rounding residue.
            static const cmpx powers_of_i[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            double y = w.im;
            // Reducing with fmod first keeps the cast in range for huge y, and & 3 folds
            // negatives: y = −1 gives −2 & 3 = 2, which is −1. For half turns, y = −0.5 gives −1 &
            // 3 = 3, which is −i.
            if (y == std::floor(y) && std::isfinite(y)) return powers_of_i[int64_t(2 * std::fmod(y, 2)) & 3];
            if (2 * y == std::floor(2 * y) && std::isfinite(y))
                return powers_of_i[int64_t(std::fmod(2 * y, 4)) & 3];
        }
        return exp_cmpx(cmpx{PI * w.re, PI * w.im});
    }
    return power_cmpx(a, cmpx{PI * w.re, PI * w.im});
}

decQuad exp_pi_times_dec(decQuad a, decQuad w) { return dec_power_real(a, dec_mul(dq_pi(), w)); }

// ==== kernels ====
void kernel_power_int_f64(uint64_t n) { dyadic<double>(n, power_int_cached); }
void kernel_power_f64(uint64_t n) { dyadic<double>(n, power_real); }
void kernel_power_cmpx(uint64_t n) { dyadic<cmpx>(n, power_cmpx); }
void kernel_power_int_dec(uint64_t n) { dyadic<decQuad>(n, dec_power_int_cached); }
void kernel_power_dec(uint64_t n) { dyadic<decQuad>(n, dec_power_real); }
void kernel_log_base_f64(uint64_t n) { dyadic<double>(n, log_base_real); }
void kernel_log_base_dec(uint64_t n) { dyadic<decQuad>(n, dec_log_base); }
void kernel_log_base_cmpx(uint64_t n) { dyadic<cmpx>(n, log_base_cmpx); }
void kernel_circle_f64(uint64_t n) { dyadic<double>(n, circle_real); }
void kernel_circle_dec(uint64_t n) { dyadic<decQuad>(n, dec_circle); }
void kernel_exp_pi_times_dec(uint64_t n) { dyadic<decQuad>(n, exp_pi_times_dec); }
void kernel_exp_pi_times_cmpx(uint64_t n) { dyadic<cmpx>(n, exp_pi_times_cmpx); }
void kernel_exp_f64(uint64_t n) { monadic<double>(n, exp_real); }
void kernel_exp_dec(uint64_t n) { monadic<decQuad>(n, dec_exp_real); }
void kernel_exp_cmpx(uint64_t n) { monadic<cmpx>(n, exp_cmpx); }
void kernel_ln_f64(uint64_t n) { monadic<double>(n, ln_real); }
void kernel_ln_dec(uint64_t n) { monadic<decQuad>(n, dec_ln_real); }
void kernel_ln_cmpx(uint64_t n) { monadic<cmpx>(n, ln_cmpx); }
