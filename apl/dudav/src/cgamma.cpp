// Factorial, gamma and binomial of complex numbers: the float64 design carried
// to complex values, with Gauss's multiplication formula for arguments whose
// imaginary part is large. Real values take the float64 path.
#include <cfenv>
#include <cmath>
#include <cstring>
#include "arith.h"
#include "dec_gamma.h"
#include "dec_power.h"
#include "error.h"

namespace {

using cmpx = acc_complex;

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, "factor_template", line); }

cmpx add(cmpx a, cmpx b) { return cmpx{a.re + b.re, a.im + b.im}; }
cmpx sub(cmpx a, cmpx b) { return cmpx{a.re - b.re, a.im - b.im}; }
cmpx mul(cmpx a, cmpx b) { return cmpx{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
cmpx real(double x) { return cmpx{x, 0}; }
bool is_zero(cmpx a) { return a.re == 0 && a.im == 0; }
// Infinity equals its own floor, so without the isfinite test it would pass as a whole number.
bool whole_real(cmpx a) { return a.im == 0 && std::isfinite(a.re) && a.re == std::floor(a.re); }
bool both_bad(cmpx a) { return !std::isfinite(a.re) && !std::isfinite(a.im); }

// Smith's division; a zero divisor is DOMAIN ERROR.
cmpx divide(cmpx a, cmpx b) {
    // Dividing by the larger part of b keeps the ratio t within ±1, so the sum of squares is never
    // formed and cannot overflow.
    if (std::fabs(b.im) > std::fabs(b.re)) {
        double t = b.re / b.im, den = b.re * t + b.im;
        return cmpx{(a.re * t + a.im) / den, (a.im * t - a.re) / den};
    }
    if (b.re == 0) signal_error(ERR_DOMAIN, 0, 0, "z", 160);
    double t = b.im / b.re, den = b.im * t + b.re;
    return cmpx{(a.im * t + a.re) / den, (a.im - t * a.re) / den};
}

// Tells the flags an operation raises from those already pending: the earlier ones are taken first
// and raised again in raised(), so they neither count as new nor get lost.
struct flag_watch {
    uint32_t before;
    flag_watch() : before(fp_flags_take()) {}
    uint32_t raised() {
        uint32_t now = fp_flags_take();
        if (before) feraiseexcept(int(before));
        before |= now;
        return now;
    }
};

// Γ near 1 as exp(b²·p(b) − ln z + (1−γ)·b) with b = z − 1. gamma_reduced passes real parts from ½
// to 1½.
cmpx series(cmpx z) {
    const gamma_constants_f64& k = gamma_f64_constants();
    if (whole_real(z) && z.re < 0) domain(278);
    cmpx b = sub(z, real(1));
    cmpx p = real(k.log_gamma_series[38]);
    for (int i = 37; i >= 0; i--) p = add(mul(p, b), real(k.log_gamma_series[i]));
    cmpx e = add(sub(mul(mul(b, b), p), ln_cmpx(z)), mul(real(k.one_minus_euler), b));
    return exp_cmpx(e);
}

// Γ after reducing the real part to within ½ of 1.
cmpx gamma_reduced(cmpx z) {
    double m = std::rint(z.re);
    if (whole_real(z)) {
        double r = 1;
        for (double i = 2; i < m; i++) r *= i;
        return real(r);
    }
    cmpx s = series(sub(z, real(m - 1)));
    if (m == 1) return s;
    cmpx product = real(1);
    if (m >= 2) {
        // A real part of 3.7 has m = 4, so the series ran at 0.7 and (z−1)(z−2)(z−3) leads back
        // up.
        for (double i = 1; i <= m - 1; i++) product = mul(product, sub(z, real(i)));
        return mul(s, product);
    }
    // Downwards the factors divide: -1.3 has m = -1, so the series ran at 0.7 and z(z+1) is the
    // divisor.
    for (double i = 0; i <= -m; i++) product = mul(product, add(z, real(i)));
    if (is_zero(product)) {
        if (is_zero(s)) return real(1);
        signal_error(ERR_DOMAIN, 0, 0, "z", 160);
    }
    return divide(s, product);
}

// The log of z!, not of Γ(z): ½ln(2πz) + z(ln z − 1) plus the log of a series in 1/z.
cmpx stirling_log(cmpx z) {
    const gamma_constants_f64& k = gamma_f64_constants();
    if (is_zero(z)) signal_error(ERR_DOMAIN, 0, 0, "z", 85);
    cmpx inv = divide(real(1), z);
    cmpx s = real(k.stirling[15]);
    for (int i = 14; i >= 0; i--) s = add(mul(s, inv), real(k.stirling[i]));
    cmpx lz = ln_cmpx(z);
    cmpx first = mul(real(0.5), add(real(std::log(k.two_pi)), lz));
    return add(add(first, mul(sub(lz, real(1)), z)), ln_cmpx(s));
}

// Binomial of w over k by Vandermonde's sum, from the binomials of about half w. The table needs k
// < 150, which binomial_cmpx tests first.
cmpx direct_product(uint64_t k, cmpx w) {
    if (k == 0) return real(1);
    if (k == 1) return w;
    cmpx table[150];
    // An odd whole w is halved as (w−1)/2 so that h stays whole.
    bool unequal = whole_real(w) && std::fmod(w.re, 2) != 0;
    cmpx h = unequal ? mul(sub(w, real(1)), real(0.5)) : mul(w, real(0.5));
    table[0] = real(1);
    for (uint64_t j = 1; j <= k; j++)
        table[j] = divide(mul(table[j - 1], sub(add(h, real(1)), real(double(j)))), real(double(j)));
    if (!unequal) {
        cmpx sum = table[k];
        // The products are symmetric in j and k−j, so each pair is added once and doubled, and an
        // even k adds the middle square: w = 6, k = 2 has the table 1, 3, 3 and gives 2·3 + 9 =
        // 15.
        for (uint64_t j = 1; j < k - j; j++) sum = add(sum, mul(table[j], table[k - j]));
        cmpx r = mul(real(2), sum);
        if (k % 2 == 0) r = add(r, mul(table[k / 2], table[k / 2]));
        return r;
    }
    // Pascal's rule gives the binomials of h + 1, the other half of an odd w: w = 5, k = 2 sums to
    // 1·3 + 2·3 + 1·1 = 10.
    auto upper = [&](uint64_t i) { return i == 0 ? real(1) : add(table[i], table[i - 1]); };
    auto term = [&](uint64_t j) { return mul(table[j], upper(k - j)); };
    cmpx sum = add(add(term(0), term(k - 1)), term(k));
    uint64_t lo = 1, hi = k - 2;
    for (; lo < hi; lo++, hi--) sum = add(sum, add(term(lo), term(hi)));
    if (lo == hi) sum = add(sum, term(lo));
    return sum;
}


}  // namespace

cmpx gamma_cmpx(cmpx z) {
    const gamma_constants_f64& k = gamma_f64_constants();
    if (whole_real(z) && z.re < 1) domain(314);
    if (std::fabs(z.re - 1) >= k.limit || std::fabs(z.im - 1) >= k.limit) domain(315);
    double n = std::ceil(2 * std::fabs(z.im));
    if (n <= 1) return gamma_reduced(z);
    // Gauss: Γ(z) = √(2π÷n) Π (n^(z÷n) ÷ √(2π)) Γ(z÷n + k÷n), every argument's imaginary part at most ½.
    cmpx w = divide(z, real(n));
    cmpx f = power_cmpx(real(n), w);
    f = divide(f, real(std::sqrt(k.two_pi)));
    cmpx product = real(1);
    // f goes in with each factor, so its n-th power is never formed on its own.
    for (double i = 0; i < n; i++) product = mul(product, mul(f, gamma_reduced(add(w, real(i / n)))));
    return mul(real(std::sqrt(k.two_pi / n)), product);
}

cmpx factorial_cmpx(cmpx z) {
    const gamma_constants_f64& k = gamma_f64_constants();
    if (std::fabs(z.re) >= k.limit || std::fabs(z.im) >= k.limit) domain(349);
    if (whole_real(z)) {
        if (z.re < 0) domain(351);
        if (z.re < 22) return real(k.factorials[int(z.re)]);
    }
    flag_watch fw;
    cmpx r = gamma_cmpx(add(z, real(1)));
    if (fw.raised()) domain(363);
    if (both_bad(r)) domain(365);
    return r;
}

cmpx log_factorial_cmpx(cmpx z) {
    const gamma_constants_f64& k = gamma_f64_constants();
    if (std::fabs(z.re) < k.limit && std::fabs(z.im) < k.limit) return ln_cmpx(factorial_cmpx(z));
    if (z.re < 0) {
        // Moves z by an even whole number to a real part near -150. By the reflection formula
        // z!·(−1−z)! then equals e!·(−1−e)!, and the Stirling terms supply the difference. A real
        // part of -200.3 gives c = 51, which is odd, so e has -148.3.
        double c = -150 - std::floor(z.re);
        cmpx e = add(z, real(c));
        if (std::fmod(c, 2) != 0) e = add(e, real(1));
        cmpx le = ln_cmpx(factorial_cmpx(e));
        return sub(le, sub(stirling_log(sub(real(-1), z)), stirling_log(sub(real(-1), e))));
    }
    return stirling_log(z);
}

cmpx binomial_cmpx(cmpx a, cmpx w) {
    cmpx g = sub(w, a);
    // C(w,a) = C(w,w−a), so the smaller whole number becomes a and direct_product stays short: 98
    // of 100 becomes 2 of 100. For a negative whole w it also makes a the negative one, which the
    // cases below expect.
    if (whole_real(g) && (a.re > g.re || !whole_real(a))) {
        cmpx t = a;
        a = g;
        g = t;
    }
    bool A = whole_real(a) && a.re < 0, W = whole_real(w) && w.re < 0, G = whole_real(g) && g.re < 0;
    bool negate = false;
    if (A && W && G) return real(0);
    if (A && !W) return real(0);
    if (!A && W) domain(464);
    if (A && W) {
        // Here g is a whole number >= 0, and C(w,a) = (−1)^g · C(−1−a, g). For w = -3 and 3 the
        // swap left a = -6, g = 3, so the result is −C(5,3) = -10.
        negate = std::fmod(g.re, 2) != 0;
        cmpx na = g, nw = sub(real(-1), a), ng = sub(real(-1), w);
        a = na;
        w = nw;
        g = ng;
    }
    cmpx r;
    if (whole_real(a) && a.re >= 0 && a.re < 150) {
        r = direct_product(uint64_t(a.re), w);
    } else {
        cmpx la = log_factorial_cmpx(a), lw = log_factorial_cmpx(w), lg = log_factorial_cmpx(g);
        // Watching starts after the three logarithms, so only flags from the final exponential
        // cause the error.
        flag_watch fw;
        r = exp_cmpx(sub(sub(lw, la), lg));
        if (fw.raised()) domain(491);
        if (both_bad(r)) domain(494);
    }
    return negate ? cmpx{-r.re, -r.im} : r;
}

void kernel_factorial_cmpx(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        right_accessor.routine(&right_accessor);
        cmpx z = acc_get<cmpx>(right_accessor);
        // The path is chosen per element, so one array may mix both; an imaginary part of -0.0
        // also counts as real.
        result_put<cmpx>(z.im == 0 ? real(factorial_f64(z.re)) : factorial_cmpx(z));
    }
}

void kernel_binomial_cmpx(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        left_accessor.routine(&left_accessor);
        right_accessor.routine(&right_accessor);
        cmpx a = acc_get<cmpx>(left_accessor), w = acc_get<cmpx>(right_accessor);
        result_put<cmpx>(a.im == 0 && w.im == 0 ? real(binomial_f64(a.re, w.re)) : binomial_cmpx(a, w));
    }
}
