// The accessor loops of the arithmetic, Boolean and monadic scalar functions:
// each reads its arguments through the loop context's accessors, already set
// to the record's conversion type, and writes through the result accessor.
#include <cmath>
#include <complex>
#include <cstring>
#include "arith.h"
#include "root.h"
#include "util.h"

namespace {

using cmpx = acc_complex;
using zc = std::complex<double>;

template <class T> inline T get(const accessor& a) {
    T v;
    memcpy(&v, &a.value, sizeof v);
    return v;
}
template <class T> inline void put(T v) {
    memcpy(result_accessor.cursor, &v, sizeof v);
    result_accessor.cursor += sizeof v;
}
inline void put_bit(bool b) {
    result_accessor.value.u8 = b;
    result_accessor.routine(&result_accessor);
}

template <class In, class Out, class Fn> inline void dyadic(uint64_t n, Fn f) {
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        l->routine(l);
        r->routine(r);
        put<Out>(f(get<In>(*l), get<In>(*r)));
    }
}
template <class Fn> inline void dyadic_bits(uint64_t n, Fn f) {
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        l->routine(l);
        r->routine(r);
        put_bit(f(l->value.u8, r->value.u8));
    }
}
template <class In, class Out, class Fn> inline void monadic(uint64_t n, Fn f) {
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        r->routine(r);
        put<Out>(f(get<In>(*r)));
    }
}

inline zc Z(cmpx c) { return zc(c.re, c.im); }
inline cmpx C(zc z) { return cmpx{z.real(), z.imag()}; }
inline double pos0(double x) { return x + 0.0; }  // ¯0 becomes 0

[[noreturn]] void divide_by_zero(int line) { signal_error(ERR_DOMAIN, 1, 0, "arith_su", line); }
[[noreturn]] void domain(const char* where, int line) { signal_error(ERR_DOMAIN, 0, 0, where, line); }

bool whole(double x) { return std::isfinite(x) && x == std::floor(x); }
bool dq_whole(const decQuad& x) { return dq_is_finite(x) && dq_compare(x, dq_round_integral(x)) == 0; }

const double PI = 3.141592653589793;

}  // namespace

// ---- fills ----
void loop_fill_zeros(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) put_bit(false);
}
void loop_fill_ones(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) put_bit(true);
}
void loop_monadic_fill(uint64_t n) { loop_fill_zeros(n); }

// ---- + − × ----
void loop_plus_i8(uint64_t n) { dyadic<int8_t, int16_t>(n, [](int8_t a, int8_t b) { return int16_t(a + b); }); }
void loop_plus_i16(uint64_t n) { dyadic<int16_t, int32_t>(n, [](int16_t a, int16_t b) { return int32_t(a + b); }); }
void loop_plus_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int32_checked_add); }
void loop_plus_i32_f64(uint64_t n) {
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

void loop_times_i8(uint64_t n) { dyadic<int8_t, int16_t>(n, [](int8_t a, int8_t b) { return int16_t(a * b); }); }
void loop_times_i16(uint64_t n) {
    dyadic<int16_t, int32_t>(n, [](int16_t a, int16_t b) { return int32_t(a) * int32_t(b); });
}
void loop_times_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int32_checked_multiply); }
void loop_times_i32_f64(uint64_t n) {
    dyadic<int32_t, double>(n, [](int32_t a, int32_t b) { return double(b) * double(a); });
}
void loop_times_f64(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return a * b; }); }
void loop_times_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) {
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
    int div = division_method();
    dyadic<int32_t, int32_t>(n, [div](int32_t a, int32_t b) -> int32_t {
        if (b == 0) {
            if (div) return 0;
            if (a == 0) return 1;
            divide_by_zero(669);
        }
        if (b == -1 && a == INT32_MIN) scalar_overflow_restart();
        if (a % b != 0) scalar_overflow_restart();
        return a / b;
    });
}
void loop_divide_f64_fast(uint64_t n) { dyadic<double, double>(n, [](double a, double b) { return a / b; }); }
void loop_divide_f64(uint64_t n) {
    int div = division_method();
    dyadic<double, double>(n, [div](double a, double b) {
        double q = a / b;
        if (std::isfinite(q)) return q;
        fp_flags_take();
        if (std::fabs(b) > 1e-14) divide_by_zero(3612);
        if (div) return 0.0;
        if (std::fabs(a) > 1e-14) divide_by_zero(3620);
        return 1.0;
    });
}

// Smith's division; a zero divisor by ⎕DIV.
static cmpx complex_divide(cmpx l, cmpx r, int div) {
    double a = l.re, b = l.im, c = r.re, d = r.im;
    if (std::fabs(d) > std::fabs(c)) {
        double t = c / d, s = c * t + d;
        return cmpx{(a * t + b) / s, (b * t - a) / s};
    }
    if (c != 0) {
        double t = d / c, s = d * t + c;
        return cmpx{(b * t + a) / s, (b - a * t) / s};
    }
    if (div) return cmpx{0, 0};
    if (a == 0 && b == 0) return cmpx{1, 0};
    domain("z", 160);
}
void loop_divide_cmpx(uint64_t n) {
    int div = division_method();
    dyadic<cmpx, cmpx>(n, [div](cmpx a, cmpx b) { return complex_divide(a, b, div); });
}
void loop_divide_dec_fast(uint64_t n) { dyadic<decQuad, decQuad>(n, dq_divide); }
void loop_divide_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad a, decQuad b) {
        if (division_method()) {
            if (dq_is_zero(b)) return dq_zero();
        } else if (!dq_is_nan(a) && !dq_is_nan(b) && dq_compare(a, b) == 0) {
            return dq_from_int32(1);
        }
        return dq_divide(a, b);
    });
}

// ---- * and *○ ----
void loop_power_f64_int(uint64_t n) {
    dyadic<double, double>(n, [](double base, double e) { return e == 0 ? 1.0 : std::pow(base, e); });
}
static double float_power(double base, double e) {
    if (base >= 0) {
        double r = e == 0.5 ? std::sqrt(base) : std::pow(base, e);
        if (!std::isfinite(r)) domain("darith", 155);
        return r;
    }
    // A negative base has a real power only for a whole exponent; others are complex.
    if (whole(e)) return std::pow(base, e);
    fp_flags_take();
    scalar_overflow_restart();
}
void loop_power_f64(uint64_t n) { dyadic<double, double>(n, float_power); }

static cmpx complex_power(cmpx base, cmpx e) {
    if (base.re == 0 && base.im == 0) {
        if (e.re == 0 && e.im == 0) return cmpx{1, 0};
        if (e.re > 0) return cmpx{0, 0};
        domain("z", 85);
    }
    // A real base with a whole real exponent stays exact.
    if (base.im == 0 && e.im == 0 && whole(e.re)) return cmpx{std::pow(base.re, e.re), 0};
    return C(std::exp(Z(e) * std::log(Z(base))));
}
void loop_power_cmpx(uint64_t n) { dyadic<cmpx, cmpx>(n, complex_power); }

void loop_power_dec_int(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad base, decQuad e) {
        return dq_is_zero(e) ? dq_from_int32(1) : dq_power(base, e);
    });
}
static decQuad dec_power(const decQuad& base, const decQuad& e) {
    if (dq_is_negative(base) && !dq_whole(e)) scalar_overflow_restart();
    if (dq_is_zero(e)) return dq_from_int32(1);
    return dq_power(base, e);
}
void loop_power_dec(uint64_t n) { dyadic<decQuad, decQuad>(n, dec_power); }

void loop_pi_power_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx a, cmpx b) { return complex_power(a, cmpx{b.re * PI, b.im * PI}); });
}
void loop_pi_power_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad a, decQuad b) { return dec_power(a, dq_multiply(b, dq_pi())); });
}

// ---- ⍟ ----
void loop_log_f64(uint64_t n) {
    dyadic<double, double>(n, [](double l, double r) {
        if (l == 1) {
            if (r == 1) return 1.0;
            domain("darith", 633);
        }
        if (l == 0 || r == 0) {
            if (l == r) return 1.0;
            domain("darith", 633);
        }
        if (l < 0 || r < 0) scalar_overflow_restart();  // complex logarithms
        double z = std::log(r) / std::log(l);
        if (!std::isfinite(z)) domain("darith", 633);
        return z;
    });
}
void loop_log_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx l, cmpx r) {
        bool lz = l.re == 0 && l.im == 0, rz = r.re == 0 && r.im == 0;
        if (lz || rz) {
            if (lz && rz) return cmpx{1, 0};
            domain("darith", 633);
        }
        zc d = std::log(Z(l));
        if (d == zc(0, 0)) {
            if (r.re == 1 && r.im == 0) return cmpx{1, 0};
            domain("darith", 633);
        }
        cmpx z = C(std::log(Z(r)) / d);
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) domain("darith", 633);
        return z;
    });
}
void loop_log_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad l, decQuad r) {
        decQuad one = dq_from_int32(1);
        if (dq_compare(l, one) == 0) {
            if (dq_compare(r, one) == 0) return one;
            domain("darith", 633);
        }
        if (dq_is_zero(l) || dq_is_zero(r)) {
            if (dq_is_zero(l) && dq_is_zero(r)) return one;
            domain("darith", 633);
        }
        if (dq_is_negative(l) || dq_is_negative(r)) scalar_overflow_restart();
        return dq_divide(dq_ln(r), dq_ln(l));
    });
}

// ---- | ----
template <class T> static T int_residue(T l, T r) {
    if (l == 0) return r;
    if (l == -1) return 0;
    T z = T(r % l);
    if (z != 0 && ((z < 0) != (l < 0))) z = T(z + l);
    return z;
}
void loop_residue_i8(uint64_t n) { dyadic<int8_t, int8_t>(n, int_residue<int8_t>); }
void loop_residue_i16(uint64_t n) { dyadic<int16_t, int16_t>(n, int_residue<int16_t>); }
void loop_residue_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int_residue<int32_t>); }

static double float_residue(double l, double r, double t) {
    if (l == 0) return r;
    double q = r / l;
    double k = std::nearbyint(q);
    if (std::fabs(q - k) <= t * std::max(1.0, std::fabs(q))) return 0.0;
    double z = r - l * std::floor(q);
    if (z != 0 && ((z < 0) != (l < 0))) z += l;
    return pos0(z);
}
void loop_residue_f64(uint64_t n) {
    double t = tolerance_float;
    dyadic<double, double>(n, [t](double l, double r) { return float_residue(l, r, t); });
}

// Complex floor with tolerance t (each part floored, then the larger fraction raised).
static double part_floor(double x, double t) {
    double d = std::nearbyint(x);
    if (x < d && d - x > t * std::max(d, -x)) d -= 1;
    return d;
}
static cmpx complex_floor(cmpx z, double t) {
    double d = part_floor(z.re, t), e = part_floor(z.im, t);
    if ((z.re - d) + (z.im - e) >= 1) {
        if (z.re - d >= z.im - e)
            d += 1;
        else
            e += 1;
    }
    return cmpx{pos0(d), pos0(e)};
}
static cmpx complex_residue(cmpx l, cmpx r, double t) {
    if (l.re == 0 && l.im == 0) return r;
    cmpx f = complex_floor(complex_divide(r, l, 0), t);
    return cmpx{pos0(r.re - (l.re * f.re - l.im * f.im)), pos0(r.im - (l.re * f.im + l.im * f.re))};
}
void loop_residue_cmpx(uint64_t n) {
    double t = tolerance_float;
    dyadic<cmpx, cmpx>(n, [t](cmpx l, cmpx r) { return complex_residue(l, r, t); });
}

static decQuad dec_residue(const decQuad& l, const decQuad& r, const decQuad& t) {
    if (dq_is_zero(l)) return r;
    decQuad q = dq_divide(r, l);
    decQuad k = dq_round_integral(q);
    if (dq_compare(q, k) == 0 || (!dq_is_zero(t) && dq_tolerant_equal(q, k, t))) return dq_zero();
    decQuad z = dq_subtract(r, dq_multiply(l, dq_floor(q)));
    if (!dq_is_zero(z) && dq_is_signed(z) != dq_is_signed(l)) z = dq_add(z, l);
    return z;
}
void loop_residue_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    dyadic<decQuad, decQuad>(n, [t](decQuad l, decQuad r) { return dec_residue(l, r, t); });
}

// ---- ! ----
// Binomial of whole numbers, extended to negative ones.
static double whole_binomial(double l, double r) {
    auto choose = [](double m, double k) {  // m ≥ k ≥ 0
        if (k > m - k) k = m - k;
        double z = 1;
        for (double i = 1; i <= k; i++) z = z * (m - k + i) / i;
        return std::nearbyint(z) == std::nearbyint(z) && std::isfinite(z) ? std::nearbyint(z) : z;
    };
    if (r >= 0) return (l < 0 || l > r) ? 0.0 : choose(r, l);
    if (l >= 0) return (std::fmod(l, 2) != 0 ? -1 : 1) * choose(l - r - 1, l);
    if (l <= r) return (std::fmod(r - l, 2) != 0 ? -1 : 1) * choose(-l - 1, r - l);
    return 0.0;
}
static double float_binomial(double l, double r) {
    if (whole(l) && whole(r)) return whole_binomial(l, r);
    double num = std::tgamma(r + 1), a = std::tgamma(l + 1), b = std::tgamma(r - l + 1);
    fp_flags_take();  // poles of the denominator give 0, not an error
    if (!std::isfinite(a) || !std::isfinite(b)) return 0.0;
    if (!std::isfinite(num)) domain("darith", 700);
    return num / (a * b);
}
void loop_binomial_f64(uint64_t n) { dyadic<double, double>(n, float_binomial); }
void loop_binomial_cmpx(uint64_t n) {
    dyadic<cmpx, cmpx>(n, [](cmpx l, cmpx r) {
        if (l.im != 0 || r.im != 0) signal_error(ERR_NONCE, 0, 0, "darith", 701);
        return cmpx{float_binomial(l.re, r.re), 0};
    });
}
void loop_binomial_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad l, decQuad r) {
        int64_t li, ri;
        if (dq_whole(l) && dq_whole(r) && dq_integral_to_int64(l, &li) && dq_integral_to_int64(r, &ri) &&
            ri >= 0 && li >= 0 && li <= ri) {
            int64_t k = std::min(li, ri - li);
            decQuad z = dq_from_int32(1);
            for (int64_t i = 1; i <= k; i++)
                z = dq_divide(dq_multiply(z, dq_from_int64(ri - k + i)), dq_from_int64(i));
            return z;
        }
        return dq_from_double(float_binomial(dq_to_double(l), dq_to_double(r)));
    });
}

// ---- ○ ----
static int circle_number(double k) {
    if (!whole(k) || k < -12 || k > 12) domain("darith", 594);
    return int(k);
}
static double float_circle(double k, double x) {
    double r;
    switch (circle_number(k)) {
    case 0: r = std::sqrt(1 - x * x); break;
    case 1: r = std::sin(x); break;
    case 2: r = std::cos(x); break;
    case 3: r = std::tan(x); break;
    case 4: r = std::sqrt(1 + x * x); break;
    case 5: r = std::sinh(x); break;
    case 6: r = std::cosh(x); break;
    case 7: r = std::tanh(x); break;
    case 9: case -9: case -10: r = x; break;
    case 10: r = std::fabs(x); break;
    case 11: r = 0; break;
    case 12: r = x < 0 ? PI : 0; break;
    case -1: r = std::asin(x); break;
    case -2: r = std::acos(x); break;
    case -3: r = std::atan(x); break;
    case -4: r = x == -1 ? 0 : (x + 1) * std::sqrt((x - 1) / (x + 1)); break;
    case -5: r = std::asinh(x); break;
    case -6: r = std::acosh(x); break;
    case -7: r = std::atanh(x); break;
    default: r = NAN; break;  // 8, ¯8, ¯11, ¯12: complex results
    }
    if (std::isnan(r)) {
        fp_flags_take();
        scalar_overflow_restart();  // the complex record takes over
    }
    return r;
}
void loop_circle_f64(uint64_t n) { dyadic<double, double>(n, float_circle); }

static cmpx complex_circle(cmpx k, cmpx x) {
    if (k.im != 0) domain("darith", 594);
    zc z = Z(x), one(1, 0), i(0, 1);
    zc r;
    switch (circle_number(k.re)) {
    case 0: r = std::sqrt(one - z * z); break;
    case 1: r = std::sin(z); break;
    case 2: r = std::cos(z); break;
    case 3: r = std::tan(z); break;
    case 4: r = std::sqrt(one + z * z); break;
    case 5: r = std::sinh(z); break;
    case 6: r = std::cosh(z); break;
    case 7: r = std::tanh(z); break;
    case 8: r = std::sqrt(-one - z * z); break;
    case 9: r = z.real(); break;
    case 10: r = std::abs(z); break;
    case 11: r = z.imag(); break;
    case 12: r = std::arg(z); break;
    case -1: r = std::asin(z); break;
    case -2: r = std::acos(z); break;
    case -3: r = std::atan(z); break;
    case -4: r = x.re == -1 && x.im == 0 ? zc(0, 0) : (z + one) * std::sqrt((z - one) / (z + one)); break;
    case -5: r = std::asinh(z); break;
    case -6: r = std::acosh(z); break;
    case -7: r = std::atanh(z); break;
    case -8: r = -std::sqrt(-one - z * z); break;
    case -9: r = z; break;
    case -10: r = std::conj(z); break;
    case -11: r = z * i; break;
    default: r = std::exp(z * i); break;  // ¯12
    }
    return C(r);
}
void loop_circle_cmpx(uint64_t n) { dyadic<cmpx, cmpx>(n, complex_circle); }
void loop_circle_dec(uint64_t n) {
    dyadic<decQuad, decQuad>(n, [](decQuad k, decQuad x) {
        return dq_from_double(float_circle(dq_to_double(k), dq_to_double(x)));
    });
}

// ---- ∨ ∧ on numbers: greatest common divisor and least common multiple ----
static int32_t int_gcd(int32_t a, int32_t b) {
    uint32_t x = a < 0 ? 0u - uint32_t(a) : uint32_t(a), y = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    while (y) {
        uint32_t r = x % y;
        x = y;
        y = r;
    }
    if (x > uint32_t(INT32_MAX)) scalar_overflow_restart();
    return int32_t(x);
}
void loop_gcd_i32(uint64_t n) { dyadic<int32_t, int32_t>(n, int_gcd); }

static double float_gcd(double a, double b, double t) {
    a = std::fabs(a);
    b = std::fabs(b);
    if (a < b) std::swap(a, b);
    for (int i = 0; i < 4096 && b > t * a && b != 0; i++) {
        double r = std::fmod(a, b);
        a = b;
        b = r;
    }
    return a;
}
void loop_gcd_f64(uint64_t n) {
    double t = tolerance_float;
    dyadic<double, double>(n, [t](double a, double b) { return float_gcd(a, b, t); });
}

static double cmag(cmpx z) { return std::hypot(z.re, z.im); }
static cmpx complex_gcd(cmpx a, cmpx b, double t) {
    for (int i = 0; i < 4096; i++) {
        if (cmag(b) <= t * cmag(a) || (b.re == 0 && b.im == 0)) {
            // into the first quadrant: the real part positive, the imaginary not negative
            while (!(a.re > 0 && a.im >= 0) && !(a.re == 0 && a.im == 0)) a = cmpx{a.im, -a.re};
            return a;
        }
        cmpx r = complex_residue(b, a, t);
        a = b;
        b = r;
    }
    domain("z", 318);
}
void loop_gcd_cmpx(uint64_t n) {
    double t = tolerance_float;
    dyadic<cmpx, cmpx>(n, [t](cmpx a, cmpx b) { return complex_gcd(a, b, t); });
}
static decQuad dec_gcd(decQuad a, decQuad b, const decQuad& t) {
    a = dq_abs(a);
    b = dq_abs(b);
    if (dq_compare(a, b) < 0) std::swap(a, b);
    for (int i = 0; i < 4096 && !dq_is_zero(b) && dq_compare(b, dq_multiply(t, a)) > 0; i++) {
        decQuad r = dq_subtract(a, dq_multiply(b, dq_floor(dq_divide(a, b))));
        a = b;
        b = r;
    }
    return a;
}
void loop_gcd_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    dyadic<decQuad, decQuad>(n, [t](decQuad a, decQuad b) { return dec_gcd(a, b, t); });
}

void loop_lcm_i32(uint64_t n) {
    dyadic<int32_t, int32_t>(n, [](int32_t a, int32_t b) {
        int32_t g = int_gcd(a, b);
        return g == 0 ? 0 : int32_checked_multiply(a / g, b);
    });
}
void loop_lcm_i32_f64(uint64_t n) {
    dyadic<int32_t, double>(n, [](int32_t a, int32_t b) {
        double g = float_gcd(a, b, 0);
        return g == 0 ? 0.0 : double(a) / g * double(b);
    });
}
void loop_lcm_i32_dec(uint64_t n) {
    dyadic<int32_t, decQuad>(n, [](int32_t a, int32_t b) {
        double g = float_gcd(a, b, 0);
        return g == 0 ? dq_zero() : dq_multiply(dq_from_int64(int64_t(double(a) / g)), dq_from_int32(b));
    });
}
void loop_lcm_f64(uint64_t n) {
    double t = tolerance_float;
    dyadic<double, double>(n, [t](double a, double b) {
        double g = float_gcd(a, b, t);
        return g == 0 ? 0.0 : a * (b / g);
    });
}
void loop_lcm_cmpx(uint64_t n) {
    double t = tolerance_float;
    dyadic<cmpx, cmpx>(n, [t](cmpx a, cmpx b) {
        cmpx g = complex_gcd(a, b, t);
        if (g.re == 0 && g.im == 0) return cmpx{0, 0};
        cmpx q = complex_divide(b, g, 0);
        return cmpx{q.re * a.re - q.im * a.im, q.re * a.im + q.im * a.re};
    });
}
void loop_lcm_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    dyadic<decQuad, decQuad>(n, [t](decQuad a, decQuad b) {
        decQuad g = dec_gcd(a, b, t);
        return dq_is_zero(g) ? dq_zero() : dq_multiply(a, dq_divide(b, g));
    });
}

// ==== monadic loops ====
void loop_conjugate_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return cmpx{z.re, -z.im}; }); }

template <class T> static T negate_int(T x) {
    if (x == std::numeric_limits<T>::min()) scalar_overflow_restart();
    return T(-x);
}
void loop_negate_i8(uint64_t n) { monadic<int8_t, int8_t>(n, negate_int<int8_t>); }
void loop_negate_i16(uint64_t n) { monadic<int16_t, int16_t>(n, negate_int<int16_t>); }
void loop_negate_i32(uint64_t n) { monadic<int32_t, int32_t>(n, negate_int<int32_t>); }
void loop_negate_f64(uint64_t n) { monadic<double, double>(n, [](double x) { return -x; }); }
void loop_negate_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return cmpx{-z.re, -z.im}; }); }
void loop_negate_dec(uint64_t n) { monadic<decQuad, decQuad>(n, dq_minus); }

void loop_direction_i32(uint64_t n) { monadic<int32_t, int8_t>(n, [](int32_t x) { return int8_t((x > 0) - (x < 0)); }); }
void loop_direction_f64(uint64_t n) { monadic<double, int8_t>(n, [](double x) { return int8_t((x > 0) - (x < 0)); }); }
void loop_direction_dec(uint64_t n) {
    monadic<decQuad, int8_t>(n, [](decQuad x) { return int8_t(dq_is_zero(x) ? 0 : dq_is_signed(x) ? -1 : 1); });
}
void loop_direction_cmpx(uint64_t n) {
    monadic<cmpx, cmpx>(n, [](cmpx z) {
        double a = z.re, b = z.im;
        if (std::fabs(b) > std::fabs(a)) {
            double r = a / b, s = std::copysign(1 / std::sqrt(r * r + 1), b);
            return cmpx{s * r, s};
        }
        if (a != 0) {
            double r = b / a, s = std::copysign(1 / std::sqrt(r * r + 1), a);
            return cmpx{s, s * r};
        }
        return cmpx{0, 0};
    });
}

void loop_reciprocal_f64(uint64_t n) {
    int div = division_method();
    monadic<double, double>(n, [div](double x) {
        double y = 1 / x;
        if (std::isfinite(y)) return y;
        if (std::fabs(x) > 1e-14) divide_by_zero(3612);
        fp_flags_take();
        if (!div) divide_by_zero(3620);
        return 0.0;
    });
}
void loop_reciprocal_cmpx(uint64_t n) {
    int div = division_method();
    monadic<cmpx, cmpx>(n, [div](cmpx z) {
        double a = z.re, b = z.im;
        if (div) {
            if (std::fabs(b) > std::fabs(a)) {
                double c = (a / b) * a + b;
                return cmpx{(a / b) / c, -1 / c};
            }
            if (a != 0) {
                double s = 1 / ((b / a) * b + a);
                return cmpx{s, -(b / a) * s};
            }
            return cmpx{0, 0};
        }
        if (std::fabs(b) > std::fabs(a)) {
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
    monadic<decQuad, decQuad>(n, [div](decQuad x) {
        decQuad y = dq_divide(dq_from_int32(1), x);
        if (dq_is_finite(y)) return y;
        dq_status_take();
        decQuad m = dq_abs(x);
        static const decQuad limit = dq_from_string("1E-14");
        if (!dq_is_nan(m) && dq_compare(m, limit) > 0) divide_by_zero(3629);
        fp_flags_take();
        if (!div) divide_by_zero(3640);
        return dq_zero();
    });
}

// ---- ⌈ ⌊ and rounding ----
static double tolerant_floor(double x, double t) {
    if (t == 0) return pos0(std::floor(x));
    double r = std::nearbyint(x);
    if (x >= r) return pos0(r);
    return pos0((r - x) <= t * std::max(1.0, std::fabs(x)) ? r : r - 1);
}
static double tolerant_ceiling(double x, double t) { return pos0(-tolerant_floor(-x, t)); }
static double tolerant_round(double x, double t) { return tolerant_floor(x + 0.5, t); }

static int32_t to_int32_or_restart(double r) {
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) scalar_overflow_restart();
    return int32_t(r);
}
template <double (*F)(double, double)> static void rounding_i32(uint64_t n) {
    double t = comparison_tolerance();
    monadic<double, int32_t>(n, [t](double x) { return to_int32_or_restart(F(x, t)); });
}
template <double (*F)(double, double)> static void rounding_f64(uint64_t n) {
    double t = comparison_tolerance();
    monadic<double, double>(n, [t](double x) { return F(x, t); });
}
void loop_ceiling_f64_i32(uint64_t n) { rounding_i32<tolerant_ceiling>(n); }
void loop_floor_f64_i32(uint64_t n) { rounding_i32<tolerant_floor>(n); }
void loop_round_f64_i32(uint64_t n) { rounding_i32<tolerant_round>(n); }
void loop_ceiling_f64(uint64_t n) { rounding_f64<tolerant_ceiling>(n); }
void loop_floor_f64(uint64_t n) { rounding_f64<tolerant_floor>(n); }
void loop_round_f64(uint64_t n) { rounding_f64<tolerant_round>(n); }

void loop_floor_cmpx(uint64_t n) {
    double t = comparison_tolerance();
    monadic<cmpx, cmpx>(n, [t](cmpx z) { return complex_floor(z, t); });
}
void loop_ceiling_cmpx(uint64_t n) {
    double t = comparison_tolerance();
    monadic<cmpx, cmpx>(n, [t](cmpx z) {
        cmpx f = complex_floor(cmpx{-z.re, -z.im}, t);
        return cmpx{pos0(-f.re), pos0(-f.im)};
    });
}
void loop_round_cmpx(uint64_t n) {
    double t = comparison_tolerance();
    monadic<cmpx, cmpx>(n, [t](cmpx z) { return complex_floor(cmpx{z.re + 0.5, z.im}, t); });
}

static decQuad dec_tolerant_floor(const decQuad& x, const decQuad& t) {
    decQuad f = dq_floor(x);
    if (dq_is_zero(t)) return f;
    decQuad up = dq_add(f, dq_from_int32(1));
    // The next whole number up when x lies within the tolerance of it.
    decQuad gap = dq_subtract(up, x);
    decQuad m = dq_abs(x);
    decQuad one = dq_from_int32(1);
    if (dq_compare(m, one) < 0) m = one;
    return dq_compare(gap, dq_multiply(t, m)) <= 0 ? up : f;
}
void loop_floor_dec(uint64_t n) {
    decQuad t = decimal_comparison_tolerance();
    monadic<decQuad, decQuad>(n, [t](decQuad x) { return dec_tolerant_floor(x, t); });
}
void loop_ceiling_dec(uint64_t n) {
    decQuad t = decimal_comparison_tolerance();
    monadic<decQuad, decQuad>(n, [t](decQuad x) { return dq_minus(dec_tolerant_floor(dq_minus(x), t)); });
}
void loop_round_dec(uint64_t n) {
    decQuad t = decimal_comparison_tolerance();
    decQuad half = dq_from_string("0.5");
    monadic<decQuad, decQuad>(n, [t, half](decQuad x) { return dec_tolerant_floor(dq_add(x, half), t); });
}

// ---- * ⍟ | ! ○ ----
void loop_exp_f64(uint64_t n) {
    monadic<double, double>(n, [](double x) {
        double r = std::exp(x);
        if (!std::isfinite(r)) domain("darith", 520);
        return r;
    });
}
void loop_exp_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return C(std::exp(Z(z))); }); }
void loop_exp_dec(uint64_t n) { monadic<decQuad, decQuad>(n, dq_exp); }

void loop_ln_f64(uint64_t n) {
    monadic<double, double>(n, [](double x) {
        if (!(x > 0)) scalar_overflow_restart();  // the complex record takes over
        return std::log(x);
    });
}
void loop_ln_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return C(std::log(Z(z))); }); }
void loop_ln_dec(uint64_t n) {
    monadic<decQuad, decQuad>(n, [](decQuad x) {
        if (dq_is_zero(x) || dq_is_negative(x)) scalar_overflow_restart();
        return dq_ln(x);
    });
}

template <class T> static T magnitude_int(T x) {
    if (x == std::numeric_limits<T>::min()) scalar_overflow_restart();
    return T(x < 0 ? -x : x);
}
void loop_magnitude_i8(uint64_t n) { monadic<int8_t, int8_t>(n, magnitude_int<int8_t>); }
void loop_magnitude_i16(uint64_t n) { monadic<int16_t, int16_t>(n, magnitude_int<int16_t>); }
void loop_magnitude_i32(uint64_t n) { monadic<int32_t, int32_t>(n, magnitude_int<int32_t>); }
void loop_magnitude_f64(uint64_t n) { monadic<double, double>(n, [](double x) { return std::fabs(x); }); }
void loop_magnitude_cmpx(uint64_t n) {
    monadic<cmpx, double>(n, [](cmpx z) {
        double r = std::hypot(z.re, z.im);
        if (std::isinf(r)) domain("z", 180);
        return r;
    });
}
void loop_magnitude_dec(uint64_t n) { monadic<decQuad, decQuad>(n, dq_abs); }

static double float_factorial(double x) {
    // Γ(x+1): negative whole numbers are poles (the post-check reports them).
    if (whole(x) && x >= 0 && x <= 170) {
        double z = 1;
        for (double i = 2; i <= x; i++) z *= i;
        return z;
    }
    return std::tgamma(x + 1);
}
void loop_factorial_f64(uint64_t n) { monadic<double, double>(n, float_factorial); }
void loop_factorial_cmpx(uint64_t n) {
    monadic<cmpx, cmpx>(n, [](cmpx z) {
        if (z.im != 0) signal_error(ERR_NONCE, 0, 0, "darith", 702);
        return cmpx{float_factorial(z.re), 0};
    });
}
void loop_factorial_dec(uint64_t n) {
    monadic<decQuad, decQuad>(n, [](decQuad x) {
        int64_t k;
        if (dq_whole(x) && dq_integral_to_int64(x, &k) && k >= 0 && k <= 5000) {
            decQuad z = dq_from_int32(1);
            for (int64_t i = 2; i <= k; i++) z = dq_multiply(z, dq_from_int64(i));
            if (!dq_is_finite(z)) domain("darith", 703);
            return z;
        }
        return dq_from_double(float_factorial(dq_to_double(x)));
    });
}

void loop_pi_times_f64(uint64_t n) { monadic<double, double>(n, [](double x) { return x * PI; }); }
void loop_pi_times_cmpx(uint64_t n) { monadic<cmpx, cmpx>(n, [](cmpx z) { return cmpx{z.re * PI, z.im * PI}; }); }
void loop_pi_times_dec(uint64_t n) {
    monadic<decQuad, decQuad>(n, [](decQuad x) { return dq_multiply(x, dq_pi()); });
}

void loop_pi_exp_cmpx(uint64_t n) {
    monadic<cmpx, cmpx>(n, [](cmpx z) {
        if (z.re == 0 && std::isfinite(z.im)) {
            double y = z.im;
            if (y == std::floor(y)) return cmpx{std::fmod(y, 2) == 0 ? 1.0 : -1.0, 0};
            if (2 * y == std::floor(2 * y)) {
                static const cmpx quarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                return quarter[int64_t(std::fmod(2 * y, 4)) & 3];
            }
        }
        return C(std::exp(zc(PI * z.re, PI * z.im)));
    });
}
void loop_pi_exp_dec(uint64_t n) {
    monadic<decQuad, decQuad>(n, [](decQuad x) { return dq_exp(dq_multiply(x, dq_pi())); });
}

void loop_not_bool(uint64_t n) {
    accessor* r = &right_accessor;
    for (uint64_t i = 0; i < n; i++) {
        r->routine(r);
        put_bit(r->value.u8 == 0);
    }
}
