// The complex-number library: division, exponential, logarithm, powers, the
// circle functions, residue, floor, gcd and lcm, and tolerant equality. It holds
// no state; operands arrive by value so they may serve as scratch.
#include "complex.h"
#include <cfenv>
#include <cmath>
#include "arith.h"
#include "error.h"

// Scalar complex arithmetic in which the harder functions are built from a few simpler ones.
// complex_power multiplies repeatedly for whole exponents and otherwise goes through complex_log,
// complex_multiply and complex_exp; complex_sqrt is a power of 0.5, and the circle functions
// combine these with division and sqrt_rule. complex_gcd scales its operands to whole numbers,
// hands them to gaussian_integer_gcd and scales the answer back; complex_lcm builds on it. An
// error leaves through signal_error and does not return, so callers test no status.
const acc_complex complex_zero = {0.0, 0.0}, complex_one = {1.0, 0.0};
const acc_complex quarter_turn_table[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

namespace {

using cz = acc_complex;

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, "z", line); }

constexpr double PI = 3.141592653589793, HALF_PI = 1.5707963267948966, LN2 = 0.6931471805599453;
// Tuned bounds: below the first e^x is 0; above the second e^x overflows.
constexpr double EXP_UNDERFLOW = -745.1332191019412, EXP_OVERFLOW = 709.782712893384;
constexpr double EXP_IMAG_LIMIT = 72057594037927936.0;        // 2^56: sin and cos lose every digit
constexpr double SQRT_RULE_BOUND = 94906265.62425156;         // √(2^53): beyond it 1 ± z² is z²
constexpr double LOG_SCALE_BOUND = 9.480751908109176e153;     // √(largest ÷ 2)
constexpr double SQRT2 = 1.4142135623730951;
constexpr double CIRCLE_IMAG_TOLERANCE = 1e-14;
constexpr double GCD_SHRINK = 0.9;                            // a Euclid step must shrink the norm
constexpr double GCD_SMALLEST_LIMIT = 1.99584e292, GCD_SPREAD = 9.0072e15, GCD_START = 1e300;

// Inexact and underflow are left out, so ordinary rounding never counts as a failed computation.
constexpr int FP_FLAGS = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

double norm(cz z) { return z.re * z.re + z.im * z.im; }

// Smith's division with no zero test: the divisor is not zero.
cz smith(cz a, cz b) {
    double p = a.re, q = a.im, r = b.re, s = b.im;
    // Dividing by the larger part keeps |t| at most 1 and never forms r² + s², which could
    // overflow. 1 ÷ 3J4: t = 0.75, d = 6.25, giving 0.12J¯0.16.
    if (std::fabs(s) > std::fabs(r)) {
        double t = r / s, d = t * r + s;
        return cz{(t * p + q) / d, (t * q - p) / d};
    }
    double t = s / r, d = t * s + r;
    return cz{(q * t + p) / d, (q - t * p) / d};
}

// The convergents of the continued fraction of x: the pair (h, k) with h ÷ k
// equal to x or within a relative 1e-14 of it.
void convergent(double x, double* num, double* den) {
    // h1 ÷ k1 is the last convergent and h2 ÷ k2 the one before. For 0.75 the terms 0, 1, 3 give
    // 0÷1, 1÷1, 3÷4.
    double h1 = 1, k1 = 0, h2 = 0, k2 = 1, y = x, h = 0, k = 1;
    for (int term = 0; term < 53; term++) {
        double a = std::floor(y);
        h = a * h1 + h2;
        k = a * k1 + k2;
        double q = h / k;
        // This test must come before the reciprocal below: a whole x stops here at its first term
        // with k = 1, where y − a would be 0.
        if (q == x || std::fabs(x - q) <= 1e-14 * float_max(std::fabs(x), std::fabs(q))) break;
        y = 1 / (y - a);
        h2 = h1, k2 = k1, h1 = h, k1 = k;
    }
    *num = h, *den = k;
}

double euclid(double a, double b) {
    a = std::fabs(a), b = std::fabs(b);
    while (b != 0 || std::isnan(b)) {
        // fmod gives NaN for an infinite dividend; the NaN is handed on as the result. With one
        // argument 0 the result is the other's absolute value.
        if (std::isnan(b)) return b;
        double r = std::fmod(a, b);
        a = b, b = r;
    }
    return a;
}

cz first_quadrant(cz z) {
    // Turning by i keeps the norm, so this picks one of four equivalent divisors: ¯3J4 becomes
    // ¯4J¯3, 3J¯4, then 4J3. The bound on k ends the loop for NaN parts, which never pass the
    // test.
    for (int k = 0; k < 4 && !(z.re >= 0 && z.im >= 0); k++) z = complex_times_i(z);
    if (z.re == 0) z = cz{z.im, 0};
    return z;
}

// √(1 − z²), √(1 + z²) or √(−1 − z²) by the sign pair (one, sign of z²).
cz sqrt_rule(cz z, int n) {
    double x = z.re, y = z.im;
    if (std::fabs(x) <= SQRT_RULE_BOUND && std::fabs(y) <= SQRT_RULE_BOUND) {
        double sq = x * x - y * y, xy = 2 * x * y;
        // n is the circle function's number: 0, 4 or 8. Adding to or subtracting from 0 makes a
        // zero imaginary part +0, never −0.
        cz v = n == 0 ? cz{1 - sq, 0 - xy} : n == 4 ? cz{sq + 1, xy + 0} : cz{-1 - sq, 0 - xy};
        return complex_sqrt(v);
    }
    // The root is z or −z here, and iz or −iz below. The sign is chosen so that the real part is
    // not negative and, when it is zero, the imaginary part is positive, as for a principal root.
    if (n == 4) return (x < 0 || (x == 0 && y < 0)) ? complex_negate(z) : z;
    return (y > 0 || (y == 0 && x < 0)) ? cz{y, -x} : cz{-y, x};
}

}  // namespace

// ---- division ----
acc_complex complex_divide(acc_complex a, acc_complex b) {
    if (!complex_is_zero(b)) return smith(a, b);
    if (complex_is_zero(a)) return complex_one;
    domain(160);
}

acc_complex complex_divide_flagged(acc_complex a, acc_complex b, int flag) {
    // Tested before complex_divide, so with the flag set even 0÷0 gives 0 instead of 1.
    if (flag && complex_is_zero(b)) return complex_zero;
    return complex_divide(a, b);
}

acc_complex complex_divide_or_zero(acc_complex a, acc_complex b) {
    return complex_is_zero(b) ? complex_zero : smith(a, b);
}

acc_complex complex_reciprocal(acc_complex z) {
    double x = z.re, y = z.im;
    if (std::fabs(y) > std::fabs(x)) {
        double t = x / y, q = 1 / (t * x + y);
        return cz{q * t, -q};
    }
    // |y| is not above |x| here, so x = 0 means that both parts are zero.
    if (x == 0) domain(85);
    double t = y / x, q = 1 / (t * y + x);
    return cz{q, -(q * t)};
}

// ---- exponential and logarithm ----
acc_complex complex_exp(acc_complex z) {
    double x = z.re, y = z.im;
    // Comes before the angle check: a result that underflows to 0 needs no sine or cosine, however
    // large y is.
    if (x <= EXP_UNDERFLOW) return complex_zero;
    if (y <= -EXP_IMAG_LIMIT || y >= EXP_IMAG_LIMIT) domain(221);
    if (x <= EXP_OVERFLOW) {
        double m = std::exp(x);
        return cz{m * std::cos(y), m * std::sin(y)};
    }
    // e^x alone would overflow: each part is e^(x + log|c|) with the sign of c.
    auto part = [x](double c, int line) {
        if (c == 0) return 0.0;
        double l = std::log(std::fabs(c));
        // With x = 710 and y = π÷4, log|c| is about −0.347, so the exponent 709.653 still fits
        // although e^710 does not.
        if (x + l > EXP_OVERFLOW) domain(line);
        return std::copysign(std::exp(x + l), c);
    };
    return cz{part(std::cos(y), 223), part(std::sin(y), 224)};
}

acc_complex complex_log(acc_complex z) {
    double x = z.re, y = z.im;
    // A −0 imaginary part also lands here, so a negative real gets +π, where atan2 would give −π.
    if (y == 0) {
        if (x > 0) return cz{std::log(x), 0};
        if (x < 0) return cz{std::log(-x), PI};
        domain(210);
    }
    double m, k = 0;
    if (std::fabs(x) <= LOG_SCALE_BOUND && std::fabs(y) <= LOG_SCALE_BOUND) {
        m = std::hypot(x, y);
    } else {
        // Halving both parts keeps the magnitude of large finite operands in range; k then adds
        // log 2 back.
        m = std::hypot(x / 2, y / 2);
        k = 1;
    }
    if (std::isinf(m)) domain(180);
    return cz{std::log(m) + k * LN2, std::atan2(y, x)};
}

// ---- powers ----
static acc_complex integer_power(acc_complex z, int64_t k) {
    // The caller's pending flags are kept apart from the ones this product raises.
    fexcept_t before;
    fegetexceptflag(&before, FP_FLAGS);
    feclearexcept(FP_FLAGS);
    // z is not zero here, since complex_power answers zero bases itself, so the reciprocal finds a
    // divisor.
    if (k < 0) {
        z = complex_reciprocal(z);
        k = -k;
    }
    cz r = complex_one;
    for (;;) {
        if (k & 1) r = complex_multiply(r, z);
        k >>= 1;
        // Leaving before the next squaring matters: that square would go unused but could overflow
        // and raise a flag. For k = 5 (binary 101), r takes z and then z⁴.
        if (k == 0) break;
        z = cz{z.re * z.re - z.im * z.im, z.re * z.im + z.im * z.re};
    }
    bool raised = fetestexcept(FP_FLAGS) != 0;
    feclearexcept(FP_FLAGS);
    // Restored before the error is raised, so either way out leaves the caller's flags as they
    // were.
    fesetexceptflag(&before, FP_FLAGS);
    if (raised) domain(271);
    return r;
}

acc_complex complex_power(acc_complex z, acc_complex w) {
    constexpr double LOW = -2147483647.5, HIGH = 2147483647.5;
    if (complex_is_zero(z)) {
        // Only a real negative exponent is an error for base 0; an exponent with an imaginary part
        // gives 0.
        if (w.re < 0 && w.im == 0) domain(250);
        return complex_is_zero(w) ? complex_one : complex_zero;
    }
    if (w.im == 0) {
        double n = w.re;
        if (n > LOW && n < HIGH && n == std::floor(n)) return integer_power(z, int64_t(n));
        // A negative real to a half-integer power is √z to the power 2n, which keeps the zero part
        // exact: ¯4*0.5 has n2 = 1 and base 0J2, giving 0J2 with no rounding residue from π.
        double n2 = 2 * n;
        if (z.im == 0 && z.re < 0 && n2 > LOW && n2 < HIGH && n2 == std::floor(n2))
            return integer_power(cz{0, std::sqrt(-z.re)}, int64_t(n2));
    }
    return complex_exp(complex_multiply(w, complex_log(z)));
}

acc_complex complex_sqrt(acc_complex z) { return complex_power(z, cz{0.5, 0}); }

acc_complex complex_exp_i(acc_complex z) { return complex_exp(complex_times_i(z)); }

acc_complex complex_pi_exp(acc_complex z) {
    if (z.re == 0 && std::isfinite(z.im)) {
        double y = z.im;
        // fmod comes before the cast so that a huge y cannot overflow the integer. Odd y picks ¯1,
        // even y picks 1; the mask also handles negative remainders.
        if (y == std::floor(y)) return quarter_turn_table[2 * (int64_t(std::fmod(y, 2)) & 1)];
        double y2 = 2 * y;
        // y = ¯0.5 gives y2 = ¯1, and ¯1 & 3 is 3, which selects ¯i.
        if (y2 == std::floor(y2)) return quarter_turn_table[int64_t(std::fmod(y2, 4)) & 3];
    }
    return complex_exp(complex_pi_times(z));
}

// ---- circle functions ----
acc_complex complex_arcsin(acc_complex z) {
    cz iz = complex_times_i(z);
    cz u1 = complex_add(iz, sqrt_rule(z, 0));
    // There are two candidates, −i·log(iz + √(1 − z²)) and the negated arcsine of −z. Equal in
    // exact arithmetic, they lose different digits when the sum cancels. For z = ¯1e9 the first
    // sum is exactly 0; a candidate of 0 stands in, as complex_log would raise an error, and the
    // second wins.
    cz c1 = complex_is_zero(u1) ? complex_zero : complex_times_minus_i(complex_log(u1));
    cz mz = complex_negate(z);
    cz u2 = complex_add(complex_times_i(mz), sqrt_rule(mz, 0));
    cz l2 = complex_is_zero(u2) ? complex_zero : complex_log(u2);
    cz c2 = complex_negate(complex_times_minus_i(l2));
    // Takes the sine of a candidate and measures its distance from z. Circle function 1 never
    // calls complex_arcsin, so the two do not recurse endlessly.
    auto residual = [&z](cz c) {
        cz s = complex_circle(complex_from(1), c);
        double r = std::hypot(z.re - s.re, z.im - s.im);
        if (std::isinf(r)) domain(180);
        return r;
    };
    double r1 = residual(c1), r2 = residual(c2);
    return r2 < r1 ? c2 : c1;
}

acc_complex complex_circle(acc_complex nz, acc_complex z) {
    double in = std::fabs(nz.im);
    // The left argument may carry an imaginary part that is tiny either absolutely or relative to
    // its real part; it is rejected only when both limits are exceeded.
    if (in > CIRCLE_IMAG_TOLERANCE && in > std::fabs(nz.re) * CIRCLE_IMAG_TOLERANCE)
        signal_error(ERR_DOMAIN, 0, 0, "acc", 129);
    int32_t n = float_to_int32_tolerant(nz.re, nullptr);
    if (n < -12 || n > 12) domain(370);
    const cz half{0.5, 0}, one = complex_one;
    switch (n) {
    case 0: return sqrt_rule(z, 0);
    case 1: {
        cz h = complex_multiply(complex_subtract(complex_exp_i(z), complex_exp_i(complex_negate(z))), half);
        // Swapping the parts with this sign multiplies by −i, which is the division by i in the
        // sine formula.
        return cz{h.im, -h.re};
    }
    case 2: return complex_multiply(complex_add(complex_exp_i(z), complex_exp_i(complex_negate(z))), half);
    case 3: return complex_divide(complex_circle(complex_from(1), z), complex_circle(complex_from(2), z));
    case 4: return sqrt_rule(z, 4);
    case 5: return complex_multiply(complex_subtract(complex_exp(z), complex_exp(complex_negate(z))), half);
    case 6: return complex_multiply(complex_add(complex_exp(z), complex_exp(complex_negate(z))), half);
    case 7: return complex_divide(complex_circle(complex_from(5), z), complex_circle(complex_from(6), z));
    case 8: return sqrt_rule(z, 8);
    case 9: return cz{z.re, 0};
    case 10: return cz{complex_magnitude(z), 0};
    case 11: return cz{z.im, 0};
    case 12: return cz{std::atan2(z.im, z.re), 0};
    case -1: return complex_arcsin(z);
    case -2: {
        cz a = complex_arcsin(z);
        return cz{HALF_PI - a.re, 0 - a.im};
    }
    case -3: {
        // At z = i or −i the quotient is taken as 0, v becomes 0, and complex_log raises the
        // error.
        cz u = complex_divide_or_zero(one, complex_add(one, complex_multiply(z, z)));
        cz v = complex_multiply(complex_add(one, complex_times_i(z)), complex_sqrt(u));
        return complex_times_minus_i(complex_log(v));
    }
    case -4: {
        // The factored form fixes the sign of √(z² − 1): for z = ¯2, q = 3 and the result is ¯1 ×
        // √3, not +√3. At z = ¯1 both factors are 0.
        cz q = complex_divide_or_zero(complex_subtract(z, one), complex_add(z, one));
        return complex_multiply(complex_add(z, one), complex_sqrt(q));
    }
    case -5: return complex_log(complex_add(z, sqrt_rule(z, 4)));
    case -6: return complex_log(complex_add(z, complex_circle(complex_from(-4), z)));
    case -7: {
        cz u = complex_divide_or_zero(one, complex_subtract(one, complex_multiply(z, z)));
        return complex_log(complex_multiply(complex_add(one, z), complex_sqrt(u)));
    }
    case -8: return complex_negate(sqrt_rule(z, 8));
    case -9: return z;
    case -10: return complex_conjugate(z);
    case -11: return complex_times_i(z);
    default: return complex_exp_i(z);  // ¯12
    }
}

// ---- floor, residue ----
double z_tolerant_floor(double x, double ct) {
    double n = acc_round_nearest(x);
    // With ct = 1e¯14, 2.9999999999999996 gives 3, while 2.7 gives 2.
    if (x >= n || n - x <= ct * float_max(n, -x)) return n;
    return n - 1;
}

acc_complex complex_floor(acc_complex z, double ct) {
    cz f{z_tolerant_floor(z.re, ct), z_tolerant_floor(z.im, ct)};
    double dx = z.re - f.re, dy = z.im - f.im;
    // When the two fractions add up to 1 or more, the part with the larger one moves up, the real
    // part on a tie. 2.7J3.6 has fractions 0.7 and 0.6 and becomes 3J3.
    if (dx + dy >= 1) {
        if (dx >= dy)
            f.re += 1;
        else
            f.im += 1;
    }
    return f;
}

acc_complex complex_ceiling(acc_complex z, double ct) { return complex_negate(complex_floor(complex_negate(z), ct)); }

acc_complex complex_residue(acc_complex a, acc_complex b, double ct) {
    // A zero modulus returns b before the division could fail. Otherwise a = 3, b = ¯1 has
    // quotient floor ¯1 and residue 2.
    if (complex_is_zero(a)) return b;
    cz f = complex_floor(complex_divide(b, a), ct);
    return complex_subtract(b, complex_multiply(a, f));
}

// ---- gcd, lcm ----
acc_complex gaussian_integer_gcd(acc_complex a, acc_complex b) {
    a = first_quadrant(a);
    b = first_quadrant(b);
    if (norm(b) > norm(a)) std::swap(a, b);
    for (double g = norm(b); g != 0; g = norm(b)) {
        // The quotient rounds to the nearest Gaussian integer: the remainder's
        // norm is then at most half of b's. The floored residue can leave
        // nearly all of it (4J20 by 3J20) and stall an ordinary gcd.
        cz q = complex_divide(a, b);
        q = cz{acc_round_nearest(q.re), acc_round_nearest(q.im)};
        cz r = complex_subtract(a, complex_multiply(b, q));
        // Written as a negated comparison so that a NaN ratio also ends in the error instead of
        // looping on.
        if (!(norm(r) / g < GCD_SHRINK)) domain(318);
        a = b, b = r;
    }
    return first_quadrant(a);
}

acc_complex complex_gcd(acc_complex a, acc_complex b) {
    double n[4], d[4];
    const double parts[4] = {a.re, a.im, b.re, b.im};
    for (int k = 0; k < 4; k++) convergent(parts[k], &n[k], &d[k]);
    // l becomes the least common multiple of the four denominators, dividing before multiplying to
    // keep it small. For 0.5 and 0.75, l = 4, the scaled parts are 2 and 3, their gcd is 1, and
    // the answer is 1 ÷ 4.
    double l = d[1] / euclid(d[0], d[1]) * d[0];
    l = l * (d[2] / euclid(l, d[2]));
    l = l * (d[3] / euclid(l, d[3]));
    double p[4], big = 0, small = GCD_START;
    bool all_zero = true;
    for (int k = 0; k < 4; k++) {
        p[k] = acc_round_nearest(l / d[k] * n[k]);
        double m = std::fabs(p[k]);
        // Zero parts are kept out of small; otherwise one real operand would make the spread test
        // below fail.
        if (m != 0) all_zero = false, small = m < small ? m : small;
        big = float_max(big, m);
    }
    // Must precede the limit test: with no nonzero part, small still holds its start value, which
    // is above the limit.
    if (all_zero) return complex_zero;
    if (small > GCD_SMALLEST_LIMIT || big > small * GCD_SPREAD) domain(348);
    cz g = gaussian_integer_gcd(cz{p[0], p[1]}, cz{p[2], p[3]});
    return cz{g.re / l, g.im / l};
}

acc_complex complex_lcm(acc_complex a, acc_complex b) {
    cz g = complex_gcd(a, b);
    // Two zero operands have gcd 0, and the quotient is then 0 instead of an error.
    return complex_multiply(a, complex_divide_or_zero(b, g));
}

// ---- equality, magnitude, direction ----
uint8_t complex_tolerant_equal(acc_complex a, acc_complex b, double ct) {
    if (a.re == b.re && a.im == b.im) return 1;
    // With both signs opposite, the distance is at least either magnitude, so no tolerance below 1
    // could make them equal.
    if ((a.re < 0) != (b.re < 0) && (a.im < 0) != (b.im < 0)) return 0;
    double dr = std::fabs(a.re - b.re), di = std::fabs(a.im - b.im);
    if (std::isinf(dr) || std::isinf(di)) {
        // The difference may have overflowed; the flags are cleared so that a comparison answered
        // with 0 leaves no error pending.
        feclearexcept(FP_FLAGS);
        return 0;
    }
    double largest = float_max(float_max(std::fabs(a.re), std::fabs(a.im)), float_max(std::fabs(b.re), std::fabs(b.im)));
    // A cheap rejection before the three hypot calls: the distance is at least the larger
    // difference, and neither magnitude exceeds √2 times the largest part, so the full test would
    // fail too.
    if (float_max(dr, di) > ct * SQRT2 * largest) return 0;
    double d = std::hypot(a.re - b.re, a.im - b.im), mb = std::hypot(b.re, b.im), ma = std::hypot(a.re, a.im);
    if (std::isinf(d) || std::isinf(mb) || std::isinf(ma)) domain(180);
    return ct * float_max(ma, mb) >= d;
}

double complex_magnitude(acc_complex z) {
    double m = std::hypot(z.re, z.im);
    if (std::isinf(m)) domain(180);
    return m;
}

acc_complex complex_direction(acc_complex z) {
    double x = z.re, y = z.im;
    if (std::fabs(y) > std::fabs(x)) {
        // Scaling by the larger part avoids squaring large values. For 3J4, t = 0.75 and s = 0.8,
        // giving 0.6J0.8; copysign keeps the quadrant.
        double t = x / y, s = std::copysign(1 / std::sqrt(t * t + 1), y);
        return cz{s * t, s};
    }
    if (x != 0) {
        double t = y / x, s = std::copysign(1 / std::sqrt(t * t + 1), x);
        return cz{s, s * t};
    }
    return complex_zero;
}

// Once a is above b, the larger of a and −b is the larger absolute value, so the tolerance is
// relative without calling fabs.
bool float_tolerant_le(double a, double b, double ct) { return a <= b || a - b <= ct * float_max(a, -b); }
