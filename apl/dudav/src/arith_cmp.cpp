// The accessor loops of the comparison functions: one tolerant
// greater-or-equal test serves the four orderings (arguments swapped, answer
// negated) and one tolerant equality serves = and ≠.
#include <cmath>
#include <cstring>
#include "arith.h"
#include "root.h"
#include "util.h"

// Past the first test l is below r, so max(r, -l) is the larger of the two magnitudes whatever the
// signs. With t = 0.5, l = 2 and r = 4 pass because 2 <= 0.5 * 4, while l = 1 and r = 4 fail
// because 3 > 2. A NaN on either side fails both tests.
bool float_tolerant_ge(double l, double r, double t) {
    if (l >= r) return true;
    return r - l <= t * std::max(r, -l);
}

// The exact test also settles equal infinities, whose difference is NaN and would fail the
// tolerant test.
bool float_tolerant_eq(double l, double r, double t) {
    if (l == r) return true;
    return std::fabs(l - r) <= t * std::max(std::fabs(l), std::fabs(r));
}

bool dec_tolerant_ge(const decQuad& l, const decQuad& r, const decQuad& t) {
    if (!dq_is_nan(l) && !dq_is_nan(r) && dq_compare(l, r) >= 0) return true;
    // With a zero tolerance the exact answer is final and the decimal arithmetic is skipped.
    if (dq_is_zero(t)) return false;
    bool ln = dq_is_signed(l), rn = dq_is_signed(r);
    if (ln && !rn) return false;
    decQuad a = l, b = r;
    // Negating and swapping two negative values keeps their order and distance and makes b the
    // larger magnitude, to which the tolerance is relative: -4 against -2 becomes a = 2, b = 4.
    if (ln && rn) {
        a = dq_minus(r);
        b = dq_minus(l);
    }
    decQuad p = dq_multiply(b, t);
    decQuad e = dq_subtract(b, a);
    return !dq_is_nan(e) && !dq_is_nan(p) && dq_compare(e, p) <= 0;
}

bool complex_tolerant_eq(const acc_complex& l, const acc_complex& r, double t) {
    if (l.re == r.re && l.im == r.im) return true;
    // Values that differ in sign in both parts lie at least as far apart as the larger magnitude,
    // so a tolerance below 1 cannot join them.
    if (((l.re < 0) != (r.re < 0)) && ((l.im < 0) != (r.im < 0))) return false;
    double dr = std::fabs(l.re - r.re), di = std::fabs(l.im - r.im);
    if (dr > 1.7976931348623157e308 || di > 1.7976931348623157e308) {
        // The difference overflowed; its sticky flag is cleared so that a later result check does
        // not take it for an overflow of its own.
        fp_flags_take();
        return false;
    }
    double big = std::max(std::max(std::fabs(l.re), std::fabs(l.im)), std::max(std::fabs(r.re), std::fabs(r.im)));
    // Rejects before the three hypot calls: the distance is at least its larger part, and neither
    // magnitude exceeds √2 times big. With t = 0.1, 3+4i against 3+5i ends here because 1 > 0.71.
    if (std::max(dr, di) > t * 1.4142135623730951 * big) return false;
    double d = std::hypot(l.re - r.re, l.im - r.im), ml = std::hypot(l.re, l.im), mr = std::hypot(r.re, r.im);
    // Finite parts can still have an infinite magnitude, which would make the bound infinite and
    // let any finite distance pass.
    if (std::isinf(d) || std::isinf(ml) || std::isinf(mr)) signal_error(ERR_DOMAIN, 0, 0, "z", 180);
    return d <= t * std::max(ml, mr);
}

namespace {

template <class T> inline T get(const accessor& a) {
    T v;
    memcpy(&v, &a.value, sizeof v);
    return v;
}

template <class In, class Fn> inline void compare(uint64_t n, Fn f) {
    accessor* l = &left_accessor;
    accessor* r = &right_accessor;
    accessor* z = &result_accessor;
    // The argument routines run before their values are read, and the result routine runs after
    // the 0 or 1 has been put in its value.
    for (uint64_t i = 0; i < n; i++) {
        l->routine(l);
        r->routine(r);
        z->value.u8 = f(get<In>(*l), get<In>(*r));
        z->routine(z);
    }
}

}  // namespace

// The order tests on exact types (Booleans and integers; wchar units for = ≠).
#define EXACT_LOOPS(name, op)                                                                        \
    void loop_##name##_bool(uint64_t n) { compare<uint8_t>(n, [](uint8_t a, uint8_t b) { return a op b; }); } \
    void loop_##name##_i8(uint64_t n) { compare<int8_t>(n, [](int8_t a, int8_t b) { return a op b; }); }     \
    void loop_##name##_i16(uint64_t n) { compare<int16_t>(n, [](int16_t a, int16_t b) { return a op b; }); } \
    void loop_##name##_i32(uint64_t n) { compare<int32_t>(n, [](int32_t a, int32_t b) { return a op b; }); }
// The character records reuse the eq and ne loops; reading code units as signed is harmless there,
// since equality depends on the bits alone.
EXACT_LOOPS(less, <)
EXACT_LOOPS(le, <=)
EXACT_LOOPS(ge, >=)
EXACT_LOOPS(gt, >)
EXACT_LOOPS(eq, ==)
EXACT_LOOPS(ne, !=)
#undef EXACT_LOOPS

void loop_less_f64(uint64_t n) {
    double t = tolerance_float;
    // Values within tolerance count as not less: with t = 0.5, 2 < 4 gives 0.
    compare<double>(n, [t](double a, double b) { return !float_tolerant_ge(a, b, t); });
}
void loop_le_f64(uint64_t n) {
    double t = tolerance_float;
    // a ≤ b is asked as b ≥ a, so tolerantly equal values satisfy both ≤ and ≥.
    compare<double>(n, [t](double a, double b) { return float_tolerant_ge(b, a, t); });
}
void loop_ge_f64(uint64_t n) {
    double t = tolerance_float;
    compare<double>(n, [t](double a, double b) { return float_tolerant_ge(a, b, t); });
}
void loop_gt_f64(uint64_t n) {
    double t = tolerance_float;
    compare<double>(n, [t](double a, double b) { return !float_tolerant_ge(b, a, t); });
}
void loop_eq_f64(uint64_t n) {
    double t = tolerance_float;
    compare<double>(n, [t](double a, double b) { return float_tolerant_eq(a, b, t); });
}
void loop_ne_f64(uint64_t n) {
    double t = tolerance_float;
    compare<double>(n, [t](double a, double b) { return !float_tolerant_eq(a, b, t); });
}

void loop_less_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    compare<decQuad>(n, [t](decQuad a, decQuad b) { return !dec_tolerant_ge(a, b, t); });
}
void loop_le_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    compare<decQuad>(n, [t](decQuad a, decQuad b) { return dec_tolerant_ge(b, a, t); });
}
void loop_ge_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    compare<decQuad>(n, [t](decQuad a, decQuad b) { return dec_tolerant_ge(a, b, t); });
}
void loop_gt_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    compare<decQuad>(n, [t](decQuad a, decQuad b) { return !dec_tolerant_ge(b, a, t); });
}
void loop_eq_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    compare<decQuad>(n, [t](decQuad a, decQuad b) { return dec128_tolerant_equal(&a, &b, &t) != 0; });
}
void loop_ne_dec(uint64_t n) {
    decQuad t = tolerance_decimal;
    compare<decQuad>(n, [t](decQuad a, decQuad b) { return dec128_tolerant_equal(&a, &b, &t) == 0; });
}

void loop_eq_cmpx(uint64_t n) {
    // Complex values stay binary under both ⎕FR settings, hence the float tolerance here. A
    // magnitude that overflows ends the loop with a DOMAIN ERROR.
    double t = tolerance_float;
    compare<acc_complex>(n, [t](acc_complex a, acc_complex b) { return complex_tolerant_eq(a, b, t); });
}
void loop_ne_cmpx(uint64_t n) {
    double t = tolerance_float;
    compare<acc_complex>(n, [t](acc_complex a, acc_complex b) { return !complex_tolerant_eq(a, b, t); });
}
