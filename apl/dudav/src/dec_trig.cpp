// Decimal trigonometric and hyperbolic functions and their inverses to about
// 34 digits, from the series, the fixed-point engine and the exponential and
// logarithm of dec_cordic. Trigonometric arguments are reduced by π/2 with
// 120-digit arithmetic, so large arguments keep their digits.
#define DECNUMDIGITS 120
#include "dec_elem.h"
#include <cerrno>
#include <cstring>
#include <decNumber.h>

// The library's conversions between its number form and the stored decimal128.
struct dpd128_bytes { uint8_t bytes[16]; };
extern "C" {
// The callers cast a decQuad's address to dpd128_bytes*, so both must remain the same 16-byte
// decimal128 image.
dpd128_bytes* __dpd128FromNumber(dpd128_bytes*, const decNumber*, decContext*);
decNumber* __dpd128ToNumber(const dpd128_bytes*, decNumber*);
}

namespace {

// Each constant is parsed on the first call of its function, so it does not depend on the order of
// static initialisers, and C++ runs that parse once even when threads race.
#define DEC_CONSTANT(NAME, TEXT)                                  \
    const decQuad& NAME() {                                       \
        static const decQuad v = dq_from_string(TEXT);            \
        return v;                                                 \
    }
DEC_CONSTANT(pi, "3.141592653589793238462643383279503")
DEC_CONSTANT(half_pi, "1.570796326794896619231321691639751")
DEC_CONSTANT(quarter_pi, "0.7853981633974483096156608458198757")
DEC_CONSTANT(root_half, "0.7071067811865475244008443621048490")
DEC_CONSTANT(ln2, "0.6931471805599453094172321214581766")
DEC_CONSTANT(ln10_high, "2.302585092994045684017991454")
DEC_CONSTANT(ln10_low, "6.84364207601101488628772976E-28")
DEC_CONSTANT(quarter, "0.25")
DEC_CONSTANT(half, "0.5")
DEC_CONSTANT(hundredth, "0.01")
DEC_CONSTANT(hundred, "100")
DEC_CONSTANT(five, "5")
DEC_CONSTANT(ten, "10")
DEC_CONSTANT(huge, "1E20")
DEC_CONSTANT(tiny, "1E-20")
DEC_CONSTANT(log_high, "1.01")
// Beyond this the 120-digit reduction would keep too few digits of the angle.
DEC_CONSTANT(reduction_limit, "1E50")

inline decQuad one() { return dq_from_int32(1); }
// A series ends when a term no longer changes the 34-digit sum. A non-finite sum ends it too: a
// NaN is unequal even to itself and would otherwise loop forever.
inline bool settled(const decQuad& next, const decQuad& sum) { return !dec_is_finite(next) || dec_eq(next, sum); }

// ---- series ----
decQuad sin_series(const decQuad& x) {
    // Each term comes from the one before: the divisors 2×3 = 6 and then 4×5 = 20 give x³/3! and
    // x⁵/5!. One pass subtracts a term and adds the next, so the signs need no variable.
    decQuad sum = x, b = dec_mul(x, x), t = x;
    for (uint32_t k = 1;; k += 4) {
        t = dec_mul(dec_div(t, dec_from_u32((k + 1) * (k + 2))), b);
        decQuad next = dec_sub(sum, t);
        if (settled(next, sum)) return next;
        sum = next;
        t = dec_mul(dec_div(t, dec_from_u32((k + 3) * (k + 4))), b);
        next = dec_add(sum, t);
        if (settled(next, sum)) return next;
        sum = next;
    }
}

// Same scheme as sin_series, but starting from 1 with the divisors 1×2 and 3×4, which gives 1 −
// x²/2! + x⁴/4!.
decQuad cos_series(const decQuad& x) {
    decQuad sum = one(), b = dec_mul(x, x), t = one();
    for (uint32_t k = 0;; k += 4) {
        t = dec_mul(dec_div(t, dec_from_u32((k + 1) * (k + 2))), b);
        decQuad next = dec_sub(sum, t);
        if (settled(next, sum)) return next;
        sum = next;
        t = dec_mul(dec_div(t, dec_from_u32((k + 3) * (k + 4))), b);
        next = dec_add(sum, t);
        if (settled(next, sum)) return next;
        sum = next;
    }
}

// Term c is the previous one times x²(2c−1)² / (2c(2c+1)): 1/6 for c = 1, then 1/6 × 9/20 = 3/40.
// The terms shrink little faster than x² does, so dec_asin keeps the argument at or below about
// 0.7071, where each term is less than half the one before.
decQuad asin_series(const decQuad& x) {
    decQuad sum = x, t = x, x2 = dec_mul(x, x);
    for (uint64_t c = 1;; c++) {
        uint64_t odd = 2 * c - 1;
        decQuad ratio = dec_div(dec_mul(x2, u64_to_dec(odd * odd)), u64_to_dec(2 * c * (2 * c + 1)));
        t = dec_mul(t, ratio);
        decQuad next = dec_add(sum, t);
        if (settled(next, sum)) return next;
        sum = next;
    }
}

// ---- reduction by π/2 in 120 digits ----
struct reduced {
    decQuad r;      // x − n × π/2, |r| ≤ π/4 (about)
    unsigned quarter;   // n mod 4
};

void to_number(const decQuad& v, decNumber* n) { __dpd128ToNumber(reinterpret_cast<const dpd128_bytes*>(&v), n); }

// False (and the invalid-operation status) when the argument is too large to reduce.
bool reduce_quarter_turns(const decQuad& x, reduced* out) {
    if (!dec_lt(dec_abs(x), reduction_limit())) {
        dec_context()->status |= DEC_Invalid_operation;
        return false;
    }
    // The product n × π/2 may have 50 digits before the point, which the subtraction cancels; 118
    // digits leave about 68 after it for the 34-digit remainder. The precision must stay within
    // DECNUMDIGITS, which sizes the decNumber storage.
    decContext c;
    decContextDefault(&c, DEC_INIT_BASE);
    c.digits = 118;
    c.emax = 999999;
    c.emin = -999999;
    c.round = DEC_ROUND_HALF_EVEN;
    c.traps = 0;
    static decNumber two_over_pi, half_pi_long, four;
    // The initialiser of this static fills the three shared numbers once; other threads wait for
    // it, and afterwards the numbers are only read.
    static bool ready = [] {
        decContext k;
        decContextDefault(&k, DEC_INIT_BASE);
        k.digits = 118;
        k.traps = 0;
        decNumberFromString(&half_pi_long,
                            "1.57079632679489661923132169163975144209858469968755291048747229615390820314310449931401"
                            "7412671058533991074043256641153323546922305",
                            &k);
        decNumber one_n;
        decNumberFromInt32(&one_n, 1);
        decNumberDivide(&two_over_pi, &one_n, &half_pi_long, &k);
        decNumberFromInt32(&four, 4);
        return true;
    }();
    (void)ready;
    decNumber X, N, R, Q;
    to_number(x, &X);
    decNumberMultiply(&N, &X, &two_over_pi, &c);
    // Rounding to the nearest integer, not truncating, is what keeps |r| within about π/4. For x =
    // 2, 2 × 2/π = 1.27 gives n = 1 and r = 0.4292.
    decNumberToIntegralValue(&N, &N, &c);
    decNumberMultiply(&R, &N, &half_pi_long, &c);
    decNumberSubtract(&R, &X, &R, &c);
    decNumberRemainder(&Q, &N, &four, &c);
    int32_t q = decNumberToInt32(&Q, &c);
    // The decimal remainder takes the sign of n, so n = ¯1 gives ¯1; adding 4 turns that into
    // quarter 3.
    out->quarter = unsigned((q % 4 + 4) % 4);
    decContext d;
    decContextDefault(&d, DEC_INIT_DECIMAL128);
    d.traps = 0;
    // Rounds the long remainder once to the 34 digits of decimal128 before it is packed.
    decNumberPlus(&R, &R, &d);
    __dpd128FromNumber(reinterpret_cast<dpd128_bytes*>(&out->r), &R, &d);
    return true;
}

// Sine (cos false) or cosine (cos true) of x.
decQuad sine_or_cosine(const decQuad& x, bool cosine) {
    if (!dec_is_finite(x)) return dec_snan();
    // Arguments up to π/4 skip the reduction and go to the series unchanged as quarter 0.
    reduced q{x, 0};
    if (dec_gt(dec_abs(x), quarter_pi()) && !reduce_quarter_turns(x, &q)) return dec_snan();
    // Cosine is sine one quarter turn further on. An odd k takes the cosine series, and k of 2 or
    // 3 changes the sign: sin 2 has quarter 1, hence cos 0.4292 = 0.9093.
    unsigned k = (q.quarter + (cosine ? 1 : 0)) & 3;
    decQuad v = (k & 1) ? cos_series(q.r) : sin_series(q.r);
    if (k >= 2) v = dec_negate(v);
    // never outside [¯1, 1], whatever the rounding of the last term
    if (dec_gt(dec_abs(v), one())) v = dec_copy_sign(one(), v);
    return v;
}

}  // namespace

decQuad dec_sin(decQuad x) { return sine_or_cosine(x, false); }
decQuad dec_cos(decQuad x) { return sine_or_cosine(x, true); }

decQuad dec_tan(decQuad x) {
    if (!dec_is_finite(x)) return dec_snan();
    reduced q{x, 0};
    if (dec_gt(dec_abs(x), quarter_pi()) && !reduce_quarter_turns(x, &q)) return dec_snan();
    decQuad s = sin_series(q.r), c = cos_series(q.r);
    // The tangent repeats every half turn, so only the parity of the quarter matters: tan(r + π/2)
    // = −cos r / sin r.
    return (q.quarter & 1) ? dec_negate(dec_div(c, s)) : dec_div(s, c);
}

decQuad dec_asin(decQuad x) {
    // NaN needs its own test because it passes both range comparisons as false.
    if (dec_lt(x, dec_negate(one())) || dec_gt(x, one()) || dec_is_nan(x)) {
        errno = ERANGE;
        return dec_snan();
    }
    decQuad a = dec_abs(x);
    // From √½ upwards asin a = π/2 − asin √(1−a²), which keeps the series argument small: a = 0.8
    // becomes 1.5708 − asin 0.6 = 0.9273. The sign is put back at the end, as the work is done on
    // |x|.
    decQuad v = dec_lt(a, root_half()) ? asin_series(a)
                                       : dec_sub(half_pi(), asin_series(dec_sqrt(dec_sub(one(), dec_mul(a, a)))));
    return dec_is_signed(x) ? dec_negate(v) : v;
}

decQuad dec_acos(decQuad x) {
    if (dec_lt(x, dec_negate(one())) || dec_gt(x, one()) || dec_is_nan(x)) {
        errno = ERANGE;
        return dec_snan();
    }
    // the ends exactly: 0 and π
    if (dec_eq(x, dec_negate(one()))) return pi();
    // At x = 1 dec_asin returns half_pi itself, because its series argument is 0, so this
    // difference is exactly 0.
    return dec_sub(half_pi(), dec_asin(x));
}

decQuad dec_atan(decQuad x) {
    if (!dec_is_finite(x)) return x;
    decQuad c = dq_zero(), k = one();
    // The result is built as c + k × atan(reduced x). Above 1, atan x = ±π/2 − atan(1/x), hence
    // the signed c and k = ¯1.
    if (dec_gt(dec_abs(x), one())) {
        c = dec_copy_sign(half_pi(), x);
        x = dec_div(one(), x);
        k = dec_negate(one());
    }
    // Each turn replaces x by the tangent of half its angle, (√(1+x²) − 1)/x, written with w =
    // ¯1/x, and doubles k to make up for it. Starting from 1, x becomes 0.4142 and then 0.1989
    // with k = 4, and 4 × atan 0.1989 = 0.7854.
    while (dec_gt(dec_abs(x), quarter())) {
        decQuad w = dec_div(dec_negate(one()), x);
        decQuad root = dec_sqrt(dec_add(dec_mul(w, w), one()));
        x = dec_is_negative(w) ? dec_add(w, root) : dec_sub(w, root);
        k = dec_add(k, k);
    }
    // t holds the bare power of x with its alternating sign from m; the odd divisor j is applied
    // only to the term added, so it does not build up in t.
    decQuad sum = x, t = x, m = dec_negate(dec_mul(x, x));
    for (uint32_t j = 3;; j += 2) {
        t = dec_mul(t, m);
        decQuad next = dec_add(sum, dec_div(t, dec_from_u32(j)));
        if (settled(next, sum)) {
            sum = next;
            break;
        }
        sum = next;
    }
    return dec_add(c, dec_mul(k, sum));
}

decQuad dec_sinh(decQuad x) {
    decQuad a = dec_abs(x);
    // Near 0 the form (e^x − e^−x)/2 would cancel leading digits, so small arguments use the power
    // series and those up to 1 the fixed-point rotation.
    if (dec_le(a, hundredth())) {
        decQuad sum = x, t = x, x2 = dec_mul(x, x);
        for (int32_t k = 1;; k += 2) {
            t = dec_mul(dec_div(t, dec_from_i32((k + 2) * (k + 1))), x2);
            decQuad next = dec_add(sum, t);
            if (settled(next, sum)) return next;
            sum = next;
        }
    }
    if (dec_le(a, one())) {
        __int128 ch, sh;
        cordic_rotation(dec_to_fixed(x), &ch, &sh);
        return fixed_to_dec(sh);
    }
    if (dec_le(a, hundred())) {
        decQuad e = dec_exp(x);
        return dec_mul(dec_sub(e, dec_div(one(), e)), half());
    }
    // Beyond 100, e^−x is about e^−200 of e^x, far below the 34th digit, so half of e^a is the
    // whole result.
    decQuad v = dec_scaled_exp(a, half());
    return dec_is_signed(x) ? dec_negate(v) : v;
}

decQuad dec_cosh(decQuad x) {
    decQuad a = dec_abs(x);
    // Cosh is even and works on |x|; a NaN is sent here with the large arguments. Below, both
    // exponentials are positive, so no small-argument case is needed.
    if (dec_gt(a, hundred()) || dec_is_nan(a)) return dec_scaled_exp(a, half());
    decQuad e = dec_exp(a);
    return dec_mul(dec_add(e, dec_div(one(), e)), half());
}

decQuad dec_tanh(decQuad x) {
    // Coefficients of x³ to x¹⁵ in the tanh series, without their signs, which come from m. For
    // |x| ≤ 0.01 the first omitted term is about 6E−36 of the result, so seven are enough.
    static const uint32_t numerator[7] = {1, 2, 17, 62, 1382, 21844, 929569};
    static const uint32_t denominator[7] = {3, 15, 315, 2835, 155925, 6081075, 638512875};
    decQuad a = dec_abs(x);
    // Here 1 − |tanh x| is below 2e^−200, about 3E−87, so ±1 is the correctly rounded value.
    if (dec_gt(a, hundred())) return dec_is_signed(x) ? dec_negate(one()) : one();
    if (dec_gt(a, one())) {
        decQuad e = dec_exp(dec_add(x, x));
        return dec_div(dec_sub(e, one()), dec_add(e, one()));
    }
    if (dec_gt(a, hundredth())) {
        __int128 ch, sh;
        cordic_rotation(dec_to_fixed(x), &ch, &sh);
        return dec_div(fixed_to_dec(sh), fixed_to_dec(ch));
    }
    decQuad sum = x, t = x, m = dec_negate(dec_mul(x, x));
    for (int k = 0; k < 7; k++) {
        t = dec_mul(t, m);
        decQuad next = dec_add(sum, dec_div(dec_mul(t, dec_from_u32(numerator[k])), dec_from_u32(denominator[k])));
        if (settled(next, sum)) return next;
        sum = next;
    }
    return sum;
}

decQuad dec_asinh(decQuad x) {
    decQuad a = dec_abs(x), v;
    if (!dec_lt(a, huge())) {
        // From 1E20 up, a² + 1 rounds to a², so the result is ln 2a; taking it as ln a + ln 2 also
        // avoids overflow in the square.
        v = dec_add(dec_log_fn(a), ln2());
    } else if (dec_lt(a, tiny())) {
        // The first correction, a³/6, is below 1E−40 of a and cannot show in 34 digits.
        v = a;
    } else if (dec_gt(a, one())) {
        v = dec_log_fn(dec_add(a, dec_sqrt(dec_add(dec_mul(a, a), one()))));
    } else {
        decQuad a2 = dec_mul(a, a);
        // q is √(a²+1) − 1 without the subtraction that would cancel for small a, so the result is
        // ln(1 + a + q).
        decQuad q = dec_div(a2, dec_add(one(), dec_sqrt(dec_add(a2, one()))));
        if (dec_lt(a, hundredth())) {
            v = dec_log1p_series(dec_add(a, q));
        } else {
            // Uses ln(1+W) = 2 × atanh(W/(W+2)). For a = 0.75, q = 0.25 and W = 1, so 2 ×
            // atanh(1/3) = 0.6931.
            __int128 W = dec_to_fixed(dec_add(a, q));
            __int128 z = cordic_vectoring(W + 2 * fixed_one(), W, 0);
            v = fixed_to_dec(2 * z);
        }
    }
    return dec_is_signed(x) ? dec_negate(v) : v;
}

decQuad dec_acosh(decQuad x) {
    if (!dec_lt(x, huge())) return dec_add(dec_log_fn(x), ln2());
    // The factored form of x² − 1 keeps the digits that squaring an x near 1 would round away.
    decQuad d = dec_mul(dec_sub(x, one()), dec_add(x, one()));
    if (dec_is_negative(d)) {
        errno = EDOM;
        return dec_snan();
    }
    decQuad s = dec_sqrt(d);
    // Just above 1 the logarithm's argument is close to 1, so only its small excess (x−1) + s goes
    // to the series.
    if (!dec_lt(x, one()) && dec_lt(x, log_high())) return dec_log1p_series(dec_add(dec_sub(x, one()), s));
    return dec_log_fn(dec_add(x, s));
}

decQuad dec_atanh(decQuad x) {
    if (!dec_lt(dec_abs(x), one())) {
        errno = ERANGE;
        return dec_snan();
    }
    if (dec_lt(dec_abs(x), hundredth())) return dec_mul(half(), dec_log1p_series(dec_div(dec_add(x, x), dec_sub(one(), x))));
    decQuad p = dec_add(one(), x), m = dec_sub(one(), x);
    // Computes ½ ln(p/m), with powers of ten taken out of both: ½ ln(m1/m2) + (e1−e2) × ½ ln 10.
    // For x = 0.99, 1.99 and 0.01 = 1 × 10^−2 give ½ ln 1.99 + ln 10 = 2.6467.
    int32_t e1 = dec_exponent_of(p), e2 = dec_exponent_of(m);
    decQuad m1 = dec_scale10(p, -e1), m2 = dec_scale10(m, -e2);
    // One branch suffices: p + m = 2, so when one of them is below 1 the other lies between 1 and
    // 2 and its mantissa cannot exceed 5.
    if (dec_gt(m1, five())) {
        m1 = dec_div(m1, ten());
        e1++;
    } else if (dec_gt(m2, five())) {
        m2 = dec_div(m2, ten());
        e2++;
    }
    __int128 f1 = dec_to_fixed(m1), f2 = dec_to_fixed(m2);
    // Vectoring yields atanh((f1−f2)/(f1+f2)), which equals ½ ln(f1/f2).
    __int128 z = cordic_vectoring(f1 + f2, f1 - f2, 0);
    // (e1 − e2) × ½ ln 10 with ln 10 split, so that its large part is exact
    decQuad h = dec_mul(dec_from_i32(e1 - e2), half());
    // The two small parts are added first, so their digits join the exact large part in a single
    // rounding.
    return dec_add(dec_mul(h, ln10_high()), dec_add(fixed_to_dec(z), dec_mul(h, ln10_low())));
}
