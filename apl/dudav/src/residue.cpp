// Residue, greatest common divisor and least common multiple of non-Boolean
// numbers element by element, the continued-fraction approximations that the
// non-integer divisor rests on, and 1215⌶ which shows such an approximation.
#include "residue.h"
#include <cfenv>
#include <cmath>
#include "fpstatus.h"
#include "ibeam.h"
#include "arith_direct_rest.h"
#include "root.h"
#include "util.h"

namespace {

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, "arith_su", line); }

// Terms of a continued fraction before giving up (about one per bit of the coefficient).
constexpr int FLOAT_FRACTION_TERMS = 53;   // tuned
constexpr int DEC_FRACTION_TERMS = 106;    // tuned

double euclid_fmod(double a, double b) {
    while (b != 0) {
        double t = std::fmod(a, b);
        a = b;
        b = t;
    }
    return a;
}

const decQuad& dec_one() {
    static const decQuad one = dq_from_int32(1);
    return one;
}

}  // namespace

// ---- residue ----
double float_tolerant_residue(double l, double r, double t) {
    if (l == 0) return r;
    if (r == 0) return 0.0;
    double q = r / l;
    if (q == 0) {
        // |R| is so small beside |L| that the quotient vanished: R itself when the
        // signs agree, else R + L, which cannot be told from L: tolerantly 0.
        return (r < 0) == (l < 0) ? r : 0.0;
    }
    if (!std::isfinite(q)) {
        fp_flags_take();
        return 0.0;
    }
    double n = round_nearest(q);
    if (n == 0 ? std::fabs(q) < t : float_tolerant_equal(q, n, t)) return 0.0;
    double z = r - round_floor(q) * l;
    if (!std::isfinite(z)) domain(1283);
    return z;
}

decQuad* dec_tolerant_residue(decQuad* result, const decQuad& l, const decQuad& r, const decQuad& t) {
    if (dq_is_zero(l)) return &(*result = r);
    if (dq_is_zero(r)) return &(*result = dq_zero());
    decQuad q = dq_divide(r, l);
    if (dq_is_zero(q)) return &(*result = dq_is_signed(l) == dq_is_signed(r) ? r : dq_zero());
    if (!dq_is_finite(q)) {
        dq_status_take();
        return &(*result = dq_zero());
    }
    decQuad n = dq_round_integral(q);
    bool whole = dq_is_zero(n) ? dq_compare(dq_abs(q), t) < 0 : dq_tolerant_equal(q, n, t);
    if (whole) return &(*result = dq_zero());
    decQuad z = dq_subtract(r, dq_multiply(dq_floor(q), l));
    if (!dq_is_finite(z)) domain(1348);
    return &(*result = z);
}

// ---- rational approximation ----
float_fraction* float_rational_approx(float_fraction* pair, double x) {
    // Only this approximation's own exceptions count: those an earlier element
    // left for the loop's result check are put back afterwards.
    const int earlier = fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    feclearexcept(earlier);
    double t = tolerance_float;
    double h1 = 1, k1 = 0, h2 = 0, k2 = 1, y = x;
    double h = 0, k = 1;
    for (int term = 0; term < FLOAT_FRACTION_TERMS; term++) {
        double a = round_floor(y);
        h = a * h1 + h2;
        k = a * k1 + k2;
        double v = h / k;
        if (v == x || std::fabs(x - v) <= t * std::fmax(std::fabs(x), std::fabs(v))) break;
        // A whole y ends the fraction: the convergent is as near as it gets.
        if (y == a) break;
        y = 1 / (y - a);
        h2 = h1;
        k2 = k1;
        h1 = h;
        k1 = k;
    }
    if (fp_flags_take()) domain(969);
    if (earlier) feraiseexcept(earlier);
    pair->numerator = h;
    pair->denominator = k;
    return pair;
}

dec_fraction* dec_rational_approx(dec_fraction* pair, const decQuad& x, const decQuad& tolerance) {
    decQuad h1 = dec_one(), k1 = dq_zero(), h2 = dq_zero(), k2 = dec_one(), y = x;
    decQuad h = dq_zero(), k = dec_one();
    for (int term = 0; term < DEC_FRACTION_TERMS; term++) {
        decQuad a = dq_floor(y);
        h = dq_add(dq_multiply(a, h1), h2);
        k = dq_add(dq_multiply(a, k1), k2);
        if (dq_tolerant_equal(x, dq_divide(h, k), tolerance)) break;
        decQuad f = dq_subtract(y, a);
        if (dq_is_zero(f)) break;
        y = dq_divide(dec_one(), f);
        h2 = h1;
        k2 = k1;
        h1 = h;
        k1 = k;
    }
    if (!dq_is_finite(h) || !dq_is_finite(k)) domain(1007);
    pair->numerator = h;
    pair->denominator = k;
    return pair;
}

// ---- greatest common divisor ----
double float_gcd(double l, double r) {
    float_fraction a, b;
    float_rational_approx(&a, l);
    float_rational_approx(&b, r);
    double gn = std::fabs(euclid_fmod(a.numerator, b.numerator));
    double gd = std::fabs(euclid_fmod(a.denominator, b.denominator));
    // The least common multiple of the denominators, divided before it is
    // multiplied (1E¯300∨1E¯300 has denominators 1E300); one beyond the
    // float64 range makes the divisor meaningless.
    double lcm = a.denominator / gd * b.denominator;
    if (!std::isfinite(lcm)) {
        feclearexcept(FE_OVERFLOW);
        domain(969);
    }
    return gn / lcm;
}

decQuad* dec_integer_gcd(decQuad* result, const decQuad& p0, const decQuad& q0) {
    decQuad p = p0, q = q0;
    while (!dq_is_zero(q)) {
        decQuad r = dec_rem(p, q);
        if (!dq_is_finite(r)) return &(*result = dec_one());
        p = q;
        q = r;
    }
    return &(*result = dq_abs(p));
}

decQuad* dec_gcd(decQuad* result, const decQuad& l, const decQuad& r) {
    dec_fraction a, b;
    dec_rational_approx(&a, l, tolerance_decimal);
    dec_rational_approx(&b, r, tolerance_decimal);
    decQuad gn, gd;
    dec_integer_gcd(&gn, a.numerator, b.numerator);
    dec_integer_gcd(&gd, a.denominator, b.denominator);
    return &(*result = dq_divide(gn, dq_divide(dq_multiply(a.denominator, b.denominator), gd)));
}

// ---- 1215⌶ ----
void rational_approx_ibeam() {
    pocket* p = as_pocket(Rarg.pocket);
    if (!pocket_is_array(p) || pocket_rank(p) != 0) signal_error(ERR_RANK, 0, 0, "arith_su", 1016);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) domain(1022);
    const void* d = pocket_data(p);
    double num, den = 1;
    switch (pocket_type(p)) {
    case ET_BOOLEAN: num = (*static_cast<const uint8_t*>(d) & 0x80) ? 1 : 0; break;
    case ET_INT8: num = *static_cast<const int8_t*>(d); break;
    case ET_INT16: num = *static_cast<const int16_t*>(d); break;
    case ET_INT32: num = *static_cast<const int32_t*>(d); break;
    case ET_FLOAT64: {
        tolerance_float = comparison_tolerance();
        float_fraction f;
        fp_flags_take();
        float_rational_approx(&f, *static_cast<const double*>(d));
        num = f.numerator;
        den = f.denominator;
        break;
    }
    default: domain(1022);
    }
    pocket* z = pocket_alloc(ET_FLOAT64, 1, 2);
    z->w[0] = 2;
    double* out = static_cast<double*>(pocket_data(z));
    out[0] = num;
    out[1] = den;
    release_register(Rslt);
    Rslt.pocket = as_word(z);
}

static const int rational_approx_installed = (ibeam_install(1215, rational_approx_ibeam), 1);

// The direct loops of these functions are attached with the rest of the family.
static const int direct_rest_installed = (direct_rest_install(), 1);
