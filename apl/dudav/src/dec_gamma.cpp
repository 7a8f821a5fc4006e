// Factorial, gamma and binomial over float64 and decimal: one design written
// once over a small set of number operations and instantiated for both.
// The series coefficients are worked out once, at 60 digits, from Bernoulli
// numbers, so that no long table of hand-copied digits can hide a typo.
#define DECNUMDIGITS 60
#include <decNumber.h>
#include "dec_gamma.h"
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "arith.h"
#include "error.h"
#include "fpstatus.h"

namespace {

// Computes factorials, gamma and binomials with one algorithm, gamma_design, run over doubles or
// decQuads through the operation sets f64_ops and dec_ops. On first use the coefficients are built
// as 60-digit text, and each operation set parses them into its own constants. factorial answers
// small whole arguments from a table and passes other values to gamma, which shifts its argument
// close to 1 and evaluates a series there. binomial sums products directly when one part is a
// small whole number and otherwise combines the logarithms of three factorials. Poles and
// arguments past the limits leave through domain without a value.
[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, "factor_template", line); }

// ---- coefficients at 60 digits ----
constexpr int STIRLING_TERMS_DEC = 24, SERIES_TERMS_DEC = 99;   // aₖ for k = 2 … 100
// The zeta sums use all fifteen. The Stirling logarithm needs the first twelve, because its powers
// 2j − 1 stop at 23.
constexpr int BERNOULLI_COUNT = 15;                             // B2 … B30

// Working context for decNumber: 60 digits leave 26 guard digits over the 34 of a decQuad. Traps
// are cleared because the base defaults would turn a condition such as division by zero into a
// SIGFPE signal.
struct wide_context {
    decContext c;
    wide_context() {
        decContextDefault(&c, DEC_INIT_BASE);
        c.digits = 60;
        c.emax = 999999;
        c.emin = -999999;
        c.traps = 0;
    }
};

// Text lets each number type parse the coefficients itself and round once, from 60 digits to its
// own precision. decNumberToString may need digits + 14 characters, 74 here, so more working
// digits would call for wider buffers.
struct coefficient_text {
    char stirling[STIRLING_TERMS_DEC][80];
    char series[SERIES_TERMS_DEC][80];
};

void set_int(decNumber* n, int32_t v) { decNumberFromInt32(n, v); }

// Stirling coefficients of x! ≈ √(2πx)(x÷e)ˣ Σ cₖ x⁻ᵏ: the exponential of the
// series Σ B₂ⱼ ÷ (2j(2j−1)) x^(1−2j); and aₖ = (−1)ᵏ (ζ(k) − 1) ÷ k, with ζ(k)
// by Euler–Maclaurin summation from N = 30.
const coefficient_text& coefficients() {
    // The lambda runs at the first call, concurrent first callers wait for it, and later calls get
    // the same static table.
    static const coefficient_text* text = [] {
        static coefficient_text t;
        wide_context w;
        decContext* c = &w.c;
        static const char* const bernoulli[BERNOULLI_COUNT][2] = {
            {"1", "6"}, {"-1", "30"}, {"1", "42"}, {"-1", "30"}, {"5", "66"}, {"-691", "2730"}, {"7", "6"},
            {"-3617", "510"}, {"43867", "798"}, {"-174611", "330"}, {"854513", "138"},
            {"-236364091", "2730"}, {"8553103", "6"}, {"-23749461029", "870"}, {"8615841276005", "14322"}};
        decNumber B[BERNOULLI_COUNT], x, y, z;
        for (int j = 0; j < BERNOULLI_COUNT; j++) {
            decNumberFromString(&x, bernoulli[j][0], c);
            decNumberFromString(&y, bernoulli[j][1], c);
            decNumberDivide(&B[j], &x, &y, c);
        }
        // Stirling: a[k] coefficient of x^-k in the logarithm, s[n] of the exponential.
        decNumber a[STIRLING_TERMS_DEC], s[STIRLING_TERMS_DEC];
        for (int k = 0; k < STIRLING_TERMS_DEC; k++) decNumberZero(&a[k]);
        // Only odd powers of 1÷x get a term; the even entries stay zero. For j = 1 the entry is
        // (1÷6) ÷ 2 = 1÷12.
        for (int j = 1; 2 * j - 1 < STIRLING_TERMS_DEC; j++) {
            set_int(&x, 2 * j * (2 * j - 1));
            decNumberDivide(&a[2 * j - 1], &B[j - 1], &x, c);
        }
        set_int(&s[0], 1);
        // Exponentiates the series term by term: S = exp(A) gives S′ = A′S, hence n·s[n] = Σ
        // k·a[k]·s[n−k]. Each s[n] needs the earlier ones, so n must rise. s[1] = 1÷12, and s[2] =
        // (1÷12 · 1÷12 + 0) ÷ 2 = 1÷288.
        for (int n = 1; n < STIRLING_TERMS_DEC; n++) {
            decNumberZero(&z);
            for (int k = 1; k <= n; k++) {
                set_int(&x, k);
                decNumberMultiply(&y, &x, &a[k], c);
                decNumberMultiply(&y, &y, &s[n - k], c);
                decNumberAdd(&z, &z, &y, c);
            }
            set_int(&x, n);
            decNumberDivide(&s[n], &z, &x, c);
        }
        for (int n = 0; n < STIRLING_TERMS_DEC; n++) decNumberToString(&s[n], t.stirling[n]);
        // ζ(k) − 1.
        const int N = 30;
        decNumber factorial2j[BERNOULLI_COUNT];   // (2j)!
        set_int(&x, 1);
        // x and f carry over from one j to the next, so each factorial continues the last: f = 1,
        // 2 gives 2!, then f = 3, 4 gives 4! = 24.
        for (int j = 1, f = 1; j <= BERNOULLI_COUNT; j++) {
            for (; f <= 2 * j; f++) {
                set_int(&y, f);
                decNumberMultiply(&x, &x, &y, c);
            }
            factorial2j[j - 1] = x;
        }
        decNumber bigN, sum, term, power;
        set_int(&bigN, N);
        for (int k = 2; k <= 100; k++) {
            decNumberZero(&sum);
            // Starting at n = 2 leaves out the leading 1 of ζ(k), so ζ(k) − 1 keeps its full
            // digits even at k = 100, where it is about 7.9 × 10⁻³¹.
            for (int n = 2; n < N; n++) {
                set_int(&x, n);
                set_int(&y, -k);
                decNumberPower(&term, &x, &y, c);
                decNumberAdd(&sum, &sum, &term, c);
            }
            set_int(&y, 1 - k);
            decNumberPower(&power, &bigN, &y, c);   // N^(1−k)
            set_int(&x, k - 1);
            // The integral of the tail from N, then half the term at N; the Bernoulli corrections
            // below complete the sum from N onwards.
            decNumberDivide(&term, &power, &x, c);
            decNumberAdd(&sum, &sum, &term, c);
            decNumberDivide(&power, &power, &bigN, c);   // N^−k
            set_int(&x, 2);
            decNumberDivide(&term, &power, &x, c);
            decNumberAdd(&sum, &sum, &term, c);
            decNumber rising;   // k(k+1)…(k+2j−2), N^(−k−2j+1)
            set_int(&rising, k);
            decNumberDivide(&power, &power, &bigN, c);   // N^(−k−1)
            for (int j = 1; j <= BERNOULLI_COUNT; j++) {
                decNumberDivide(&term, &B[j - 1], &factorial2j[j - 1], c);
                decNumberMultiply(&term, &term, &rising, c);
                decNumberMultiply(&term, &term, &power, c);
                decNumberAdd(&sum, &sum, &term, c);
                // Steps to the next j with two more rising factors and two more powers of N. For k
                // = 2 the factor goes from 2 to 2·3·4 = 24 while the power goes from 30⁻³ to 30⁻⁵.
                set_int(&x, k + 2 * j - 1);
                decNumberMultiply(&rising, &rising, &x, c);
                set_int(&x, k + 2 * j);
                decNumberMultiply(&rising, &rising, &x, c);
                decNumberMultiply(&y, &bigN, &bigN, c);
                decNumberDivide(&power, &power, &y, c);
            }
            // A signed divisor applies (−1)ᵏ and ÷ k together: k = 2 gives 0.6449 ÷ 2 ≈ 0.3225, k
            // = 3 gives 0.2021 ÷ −3 ≈ −0.0674.
            set_int(&x, (k % 2 == 0) ? k : -k);
            decNumberDivide(&term, &sum, &x, c);
            decNumberToString(&term, t.series[k - 2]);
        }
        return &t;
    }();
    return *text;
}

// ---- the two number types ----
struct f64_ops {
    using T = double;
    static T from_int(int64_t v) { return double(v); }
    static T add(T a, T b) { return a + b; }
    static T sub(T a, T b) { return a - b; }
    static T mul(T a, T b) { return a * b; }
    static T div(T a, T b) { return a / b; }
    static T neg(T a) { return -a; }
    static T abs(T a) { return std::fabs(a); }
    static T floor(T a) { return std::floor(a); }
    static bool lt(T a, T b) { return a < b; }
    static bool eq(T a, T b) { return a == b; }
    static bool whole(T a) { return std::isfinite(a) && a == std::floor(a); }
    // Meaningful for whole a, since a fraction also leaves a remainder. For −3 fmod gives −1,
    // which still counts as odd.
    static bool odd(T a) { return std::fmod(a, 2) != 0; }
    static bool finite(T a) { return std::isfinite(a); }
    static bool negative(T a) { return a < 0; }
    // The conversion is defined only if the rounded value fits an int32_t; gamma tests its limit
    // before calling.
    static int32_t nearest(T a) { return int32_t(round_nearest(a)); }
    // Needs a ≥ 0, as converting a negative whole double to an unsigned type is undefined; the
    // callers test the sign first.
    static uint64_t count(T a) { return uint64_t(a); }
    static T exp(T a) { return std::exp(a); }
    static T ln(T a) { return std::log(a); }
    static bool status_raised() { return false; }   // the float flags are read by the callers
    struct consts {
        T limit, factorials[37], stirling[24], series[99], one_minus_euler, two_pi;
        int factorial_count, stirling_count, series_count;
    };
    static const consts& k();
};

// Offers the same operation names as f64_ops, so that gamma_design compiles against either; an
// operation added to one is needed in the other.
struct dec_ops {
    using T = decQuad;
    static T from_int(int64_t v) { return dq_from_int64(v); }
    static T add(T a, T b) { return dec_add(a, b); }
    static T sub(T a, T b) { return dec_sub(a, b); }
    static T mul(T a, T b) { return dec_mul(a, b); }
    static T div(T a, T b) { return dec_div(a, b); }
    static T neg(T a) { return dec_negate(a); }
    static T abs(T a) { return dec_abs(a); }
    static T floor(T a) { return dec_floor(a); }
    static bool lt(T a, T b) { return dec_lt(a, b); }
    static bool eq(T a, T b) { return dec_eq(a, b); }
    static bool whole(T a) { return dec_is_finite(a) && dec_eq(dec_floor(a), a); }
    static bool odd(T a) {
        static const decQuad two = dq_from_int32(2);
        return !dec_is_zero(dec_rem(a, two));
    }
    static bool finite(T a) { return dec_is_finite(a); }
    static bool negative(T a) { return dec_is_negative(a); }
    static int32_t nearest(T a) { return dec_to_i32_trunc(dq_round_integral(a)); }
    static uint64_t count(T a) { return dec_to_u64_trunc(a); }
    static T exp(T a) { return dec_exp(a); }
    static T ln(T a) { return dec_log_fn(a); }
    static bool status_raised() { return dec_take_status() != 0; }
    struct dconsts {
        T limit, factorials[37], stirling[24], series[99], one_minus_euler, two_pi;
        int factorial_count, stirling_count, series_count;
    };
    static const dconsts& k();
};

const f64_ops::consts& f64_ops::k() {
    static const consts* c = [] {
        static consts v;
        const coefficient_text& t = coefficients();
        // 170! ≈ 7.26 × 10³⁰⁶ fits a double and 171! does not, so the bound lies between the two.
        v.limit = 170.62437695630268;
        v.factorial_count = 22;
        v.factorials[0] = 1;
        // These products are exact: 21! is 2¹⁸ times an odd number below 2⁵³. Whole arguments from
        // 22 on go through the product loop in gamma.
        for (int i = 1; i < 22; i++) v.factorials[i] = v.factorials[i - 1] * i;
        v.stirling_count = 16;
        for (int i = 0; i < 16; i++) v.stirling[i] = strtod(t.stirling[i], nullptr);
        v.series_count = 39;
        // Fewer terms than the decimal type needs: with |b| about one half at most, term k is near
        // 4⁻ᵏ ÷ k, which at k = 40 is already about 2⁻⁸⁵.
        for (int i = 0; i < 39; i++) v.series[i] = strtod(t.series[i], nullptr);
        v.one_minus_euler = 0.42278433509846713;
        v.two_pi = 6.283185307179586;
        return &v;
    }();
    return *c;
}

const dec_ops::dconsts& dec_ops::k() {
    static const dconsts* c = [] {
        static dconsts v;
        const coefficient_text& t = coefficients();
        v.limit = double_to_dec(2123.549956662463);
        v.factorial_count = 37;
        // Exact products at 60 digits, rounded once to 34.
        wide_context w;
        decNumber f, m;
        decNumberFromInt32(&f, 1);
        char text[80];
        // 36! has 42 digits, the last 8 of them zeros, so its 34 leading digits just fit a
        // decQuad. 37! would need 36 digits and could not be held exactly.
        for (int i = 0; i < 37; i++) {
            if (i > 0) {
                decNumberFromInt32(&m, i);
                decNumberMultiply(&f, &f, &m, &w.c);
            }
            decNumberToString(&f, text);
            v.factorials[i] = dq_from_string(text);
        }
        v.stirling_count = 24;
        for (int i = 0; i < 24; i++) v.stirling[i] = dq_from_string(t.stirling[i]);
        v.series_count = 99;
        for (int i = 0; i < 99; i++) v.series[i] = dq_from_string(t.series[i]);
        v.one_minus_euler = dq_from_string("0.4227843350984671393934879099175976");
        v.two_pi = dec_mul(dq_from_int32(2), dq_pi());
        dec_take_status();   // the roundings above are no one's error
        return &v;
    }();
    return *c;
}

// Floating-point flags raised by one step, the earlier ones kept for the record's check.
struct flag_watch {
    // Flags standing before the watched step. They are put back by raised(), so a watch on which
    // raised() is not called would lose them.
    uint32_t before;
    flag_watch() : before(fp_flags_take()) {}
    // Returns the newly raised flags without raising them again at that moment, so the caller has
    // to act on the result. The saved mask goes straight to feraiseexcept, so its bits must be the
    // FE_ constants.
    uint32_t raised() {
        uint32_t now = fp_flags_take();
        if (before) feraiseexcept(int(before));
        before |= now;
        return now;
    }
};

// ---- the generic design ----
template <class O> struct gamma_design {
    using T = typename O::T;

    static T one() { return O::from_int(1); }

    // Γ(x) for x near 1, as exp(b²p(b) + (1 − γ)b − ln|x|) with b = x − 1. The first two parts are
    // the series for ln Γ(x + 1), and subtracting ln|x| steps down to Γ(x). At x = 1 the exponent
    // is 0 and the result 1.
    static T series(T x) {
        const auto& k = O::k();
        if (O::whole(x) && O::negative(x)) domain(278);
        T b = O::sub(x, one());
        T p = k.series[k.series_count - 1];
        for (int i = k.series_count - 2; i >= 0; i--) p = O::add(O::mul(p, b), k.series[i]);
        T e = O::add(O::sub(O::mul(O::mul(b, b), p), O::ln(O::abs(x))), O::mul(k.one_minus_euler, b));
        return O::exp(e);
    }

    static T gamma(T x) {
        const auto& k = O::k();
        if (O::whole(x) && O::lt(x, one())) domain(314);
        // The negated less-than also stops a float64 NaN, for which comparisons are false. The
        // test has to precede nearest, whose int32_t could not hold a huge x.
        if (!O::lt(O::abs(O::sub(x, one())), k.limit)) domain(315);
        int32_t n = O::nearest(x);
        // A whole x needs no series: Γ(5) = 2·3·4 = 24, and for n = 1 or 2 the loop is empty and
        // gives 1.
        if (O::eq(x, O::from_int(n))) {
            T r = one();
            for (int32_t i = 2; i < n; i++) r = O::mul(r, O::from_int(i));
            return r;
        }
        // Shifts x to within about a half of 1 and undoes the shift with Γ(x + 1) = xΓ(x). x = 3.4
        // gives n = 3 and Γ(1.4)·2.4·1.4. x = −1.7 gives n = −2 and Γ(1.3) ÷ (−1.7 · −0.7 · 0.3).
        // Poles were refused above, so no divisor factor is a whole-number zero.
        T r = series(O::sub(x, O::from_int(n - 1)));
        if (n == 1) return r;
        T product = one();
        if (n >= 2) {
            for (int32_t i = 1; i <= n - 1; i++) product = O::mul(product, O::sub(x, O::from_int(i)));
            return O::mul(r, product);
        }
        for (int32_t i = 0; i <= -n; i++) product = O::mul(product, O::add(x, O::from_int(i)));
        return O::div(r, product);
    }

    static T factorial(T x) {
        const auto& k = O::k();
        if (!O::lt(O::abs(x), k.limit)) domain(349);
        // Negative whole numbers are poles and must be refused before the lookup, where the value
        // becomes an unsigned index.
        if (O::whole(x)) {
            if (O::negative(x)) domain(351);
            if (O::lt(x, O::from_int(k.factorial_count))) return k.factorials[O::count(x)];
        }
        // The watch covers gamma alone, so a flag left by an earlier element is not taken for a
        // failure of this one.
        flag_watch w;
        T r = gamma(O::add(x, one()));
        if (w.raised()) domain(363);
        if (!O::finite(r)) domain(365);
        return r;
    }

    // Stirling's ln x! for large x.
    static T stirling_log(T x) {
        const auto& k = O::k();
        // Horner's rule in 1÷x, from the last coefficient down to c₀ = 1. The sum is accurate only
        // for large x, which log_factorial ensures. The result stays a logarithm, so x! itself may
        // lie far beyond the number range.
        T inv = O::div(one(), x);
        T s = k.stirling[k.stirling_count - 1];
        for (int i = k.stirling_count - 2; i >= 0; i--) s = O::add(O::mul(s, inv), k.stirling[i]);
        T lx = O::ln(x);
        T half = O::div(one(), O::from_int(2));
        return O::add(O::add(O::mul(half, O::add(O::ln(k.two_pi), lx)), O::mul(O::sub(lx, one()), x)),
                      O::ln(O::abs(s)));
    }

    static void log_factorial(T x, int32_t* sign, T* value) {
        const auto& k = O::k();
        if (O::lt(O::abs(x), k.limit)) {
            T f = factorial(x);
            *sign = O::negative(f) ? -1 : 1;
            *value = O::ln(O::abs(f));
            return;
        }
        if (!O::negative(x)) {
            *sign = 1;
            *value = stirling_log(x);
            return;
        }
        // Reflect across an even shift into [−150, −148).
        T fl = O::floor(x);
        // x!·(−1−x)! depends on x only through sin πx, so an even shift leaves it unchanged, and
        // ln|x!| follows from e! and two Stirling values. For x = −200.3 the floor is −201, c = 51
        // and e = −149.3; 51 is odd, so e becomes −148.3. There factorial(e) is inside both limits
        // and −1 − e is still above 147. A negative whole x gives a whole e, which factorial
        // refuses.
        T c = O::sub(O::from_int(-150), fl);
        T e = O::add(x, c);
        if (O::odd(c)) e = O::add(e, one());
        T le = O::ln(O::abs(factorial(e)));
        // The sign of x! follows floor(x), odd being positive: (−1.5)! = Γ(−0.5) ≈ −3.54 has floor
        // −2.
        T minus_one = O::from_int(-1);
        *value = O::sub(le, O::sub(stirling_log(O::sub(minus_one, x)), stirling_log(O::sub(minus_one, e))));
        *sign = O::odd(fl) ? 1 : -1;
    }

    // C(w, k) by Vandermonde's identity: w is split into two halves and C(half, j)·C(half, k−j) is
    // summed over j, so one table serves both. k must not exceed 149, the last table index;
    // binomial checks this.
    static T direct_product(uint64_t k, T w) {
        if (k == 0) return one();
        if (k == 1) return w;
        T table[150];   // C(h, j) for j = 0 … k
        // An odd whole w is split into m and m + 1, which keeps the table entries whole; an even
        // or fractional w is simply halved.
        bool unequal = O::whole(w) && O::odd(w);
        T h = unequal ? O::div(O::sub(w, one()), O::from_int(2)) : O::div(w, O::from_int(2));
        table[0] = one();
        for (uint64_t j = 1; j <= k; j++)
            table[j] = O::div(O::mul(table[j - 1], O::sub(O::add(h, one()), O::from_int(int64_t(j)))),
                              O::from_int(int64_t(j)));
        if (!unequal) {
            // Terms j and k − j are equal, so each pair is summed once and doubled, and an even k
            // adds its middle square. C(6, 2): h = 3, table 1, 3, 3, then 2·3 + 3·3 = 15.
            T sum = table[k];
            for (uint64_t j = 1; j < k - j; j++) sum = O::add(sum, O::mul(table[j], table[k - j]));
            T r = O::mul(O::from_int(2), sum);
            if (k % 2 == 0) r = O::add(r, O::mul(table[k / 2], table[k / 2]));
            return r;
        }
        // Halves m and m + 1, with C(m+1, i) = C(m, i) + C(m, i−1).
        auto upper = [&](uint64_t i) { return i == 0 ? one() : O::add(table[i], table[i - 1]); };
        auto term = [&](uint64_t j) { return O::mul(table[j], upper(k - j)); };
        // C(5, 2): m = 2, table 1, 2, 1, and the terms 3 + 6 + 1 give 10.
        T sum = O::add(O::add(term(0), term(k - 1)), term(k));
        // k ≥ 2 holds here, so the unsigned k − 2 cannot wrap. When the two ends meet, as at 1 for
        // k = 3, that term is added once after the loop.
        uint64_t lo = 1, hi = k - 2;
        for (; lo < hi; lo++, hi--) sum = O::add(sum, O::add(term(lo), term(hi)));
        if (lo == hi) sum = O::add(sum, term(lo));
        return sum;
    }

    static T binomial(T a, T w) {
        T g = O::sub(w, a);
        // C(w, a) = C(w, w−a), so the smaller whole part becomes a: 98!100 turns into 2!100,
        // within reach of direct_product. A whole g also replaces a fractional a.
        if (O::whole(g) && (O::lt(g, a) || !O::whole(a))) {
            T t = a;
            a = g;
            g = t;
        }
        bool A = O::whole(a) && O::negative(a), W = O::whole(w) && O::negative(w),
             G = O::whole(g) && O::negative(g);
        bool negate = false;
        // Negative whole numbers are poles of the factorial. A pole in the denominator alone gives
        // 0, a pole of w alone an error. A whole a ≥ 0 under a negative whole w does not reach
        // that error: its g is negative, and the swap above has already moved it into a.
        if (A && W && G) return O::from_int(0);
        if (A && !W) return O::from_int(0);
        if (!A && W) domain(464);
        // C(w, a) = (−1)ᵍ C(−1−a, g) leads to non-negative arguments. For a = −3 and w = −2, g is
        // 1, and the result is −C(2, 1) = −2.
        if (A && W) {
            negate = O::odd(g);
            T na = g, nw = O::sub(O::from_int(-1), a), ng = O::sub(O::from_int(-1), w);
            a = na;
            w = nw;
            g = ng;
        }
        T r;
        if (O::whole(a) && !O::negative(a) && O::lt(a, O::from_int(150))) {
            r = direct_product(O::count(a), w);
        } else {
            int32_t s1, s2, s3;
            T l1, l2, l3;
            log_factorial(a, &s1, &l1);
            log_factorial(w, &s2, &l2);
            log_factorial(g, &s3, &l3);
            // Opened after the three logarithms, so it reports the float flags of the final
            // combination and exponential. Signs are ±1, so their product serves for the quotient
            // too.
            flag_watch fw;
            r = O::exp(O::sub(O::sub(l2, l1), l3));
            if (s1 * s2 * s3 == -1) r = O::neg(r);
            if (fw.raised() || O::status_raised()) domain(491);
            if (!O::finite(r)) domain(494);
        }
        return negate ? O::neg(r) : r;
    }
};

using F = gamma_design<f64_ops>;
using D = gamma_design<dec_ops>;


}  // namespace

// Each memcpy is sized by its destination: 22, 16 and 39 entries, equal to the counts set in
// f64_ops::k(). A count changed there has to change in the header as well.
const gamma_constants_f64& gamma_f64_constants() {
    static const gamma_constants_f64* c = [] {
        static gamma_constants_f64 v;
        const f64_ops::consts& k = f64_ops::k();
        v.limit = k.limit;
        memcpy(v.factorials, k.factorials, sizeof v.factorials);
        memcpy(v.stirling, k.stirling, sizeof v.stirling);
        memcpy(v.log_gamma_series, k.series, sizeof v.log_gamma_series);
        v.one_minus_euler = k.one_minus_euler;
        v.two_pi = k.two_pi;
        return &v;
    }();
    return *c;
}

double factorial_f64(double x) { return F::factorial(x); }
decQuad factorial_dec(decQuad x) { return D::factorial(x); }
double gamma_f64(double x) { return F::gamma(x); }
decQuad gamma_dec(decQuad x) { return D::gamma(x); }
double binomial_f64(double a, double w) { return F::binomial(a, w); }
decQuad binomial_dec(decQuad a, decQuad w) { return D::binomial(a, w); }

// The accessor's routine runs once per element and before acc_get reads the value.
void kernel_factorial_f64(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        right_accessor.routine(&right_accessor);
        result_put<double>(factorial_f64(acc_get<double>(right_accessor)));
    }
}
void kernel_factorial_dec(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        right_accessor.routine(&right_accessor);
        result_put<decQuad>(factorial_dec(acc_get<decQuad>(right_accessor)));
    }
}
// The left operand is a and the right is w, so the result is C(w, a).
void kernel_binomial_f64(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        left_accessor.routine(&left_accessor);
        right_accessor.routine(&right_accessor);
        result_put<double>(binomial_f64(acc_get<double>(left_accessor), acc_get<double>(right_accessor)));
    }
}
void kernel_binomial_dec(uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        left_accessor.routine(&left_accessor);
        right_accessor.routine(&right_accessor);
        result_put<decQuad>(binomial_dec(acc_get<decQuad>(left_accessor), acc_get<decQuad>(right_accessor)));
    }
}
