// The matrix kernels written once over an element layer and built for float64,
// complex and decimal: the Gauss-Jordan solver with its lower-triangular
// shortcut, determinant, LU and QR. Kernels work in place and never allocate.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include "complex.h"
#include "decquad.h"
#include "error.h"
#include "util.h"

// Ctrl-C stops a long factorisation at its next row.
inline void matalg_poll() {
    // A request made while interrupts are not allowed stays set and is reported by the first poll
    // after they are allowed again. The flag is cleared before the error is signalled, so one
    // Ctrl-C is not reported twice.
    if (interrupt_requested && interrupts_allowed) {
        interrupt_requested = 0;
        signal_error(ERR_INTERRUPT, 0, 0, "matalg_template", __LINE__);
    }
}

// ---- the element layer: the only difference between the three instances ----
struct mat_f64 {
    using T = double;
    using S = double;
    static constexpr unsigned type = 5;
    static T add(T a, T b) { return a + b; }
    static T sub(T a, T b) { return a - b; }
    static T mul(T a, T b) { return a * b; }
    static T div(T a, T b) { return a / b; }
    static T neg(T a) { return -a; }
    static T conj(T a) { return a; }
    static T one() { return 1.0; }
    static T zero() { return 0.0; }
    static T from_scale(S s) { return s; }
    static bool is_zero(T a) { return a == 0; }
    static bool is_negative(T a) { return a < 0; }
    static S mag(T a) { return std::fabs(a); }
    static S hyp(S a, S b) { return std::hypot(a, b); }
    static S root(S a) { return std::sqrt(a); }
    static S sadd(S a, S b) { return a + b; }
    static S ssub(S a, S b) { return a - b; }
    static S smul(S a, S b) { return a * b; }
    static S sdiv(S a, S b) { return a / b; }
    static S sneg(S a) { return -a; }
    static bool slt(S a, S b) { return a < b; }
    static bool szero(S a) { return a == 0; }
    static S sone() { return 1.0; }
    static S szerov() { return 0.0; }
    static S count(uint64_t n) { return double(n); }
    static S max_value() { return 1.7976931348623157e308; }
    // The gap between 1 and the next larger double, 2^−52. The solver uses it as a ratio against
    // the size of other elements, not as an absolute bound.
    static S eps() { return 2.220446049250313e-16; }
    static S eps100() { return 2.220446049250313e-14; }
    // 1 ÷ max_value(), a subnormal double. It is the floor for row scales, so that dividing by the
    // scale of an all-zero row is not a division by zero.
    static S inv_max() { return 5.562684646268003e-309; }
    static S tiny() { return 1e-14; }
};

// Elements are complex but S is double, so pivots, scales and thresholds compare as plain
// magnitudes; from_scale brings such a magnitude back as an element with imaginary part 0.
struct mat_cmpx {
    using T = acc_complex;
    using S = double;
    // The SVD kernel's 2 × 2 step tests this value at compile time to pick its complex branch, so
    // the two must change together.
    static constexpr unsigned type = 10;
    static T add(T a, T b) { return complex_add(a, b); }
    static T sub(T a, T b) { return complex_subtract(a, b); }
    static T mul(T a, T b) { return complex_multiply(a, b); }
    static T div(T a, T b) { return complex_divide(a, b); }
    static T neg(T a) { return complex_negate(a); }
    static T conj(T a) { return complex_conjugate(a); }
    static T one() { return acc_complex{1, 0}; }
    static T zero() { return acc_complex{0, 0}; }
    static T from_scale(S s) { return acc_complex{s, 0}; }
    static bool is_zero(T a) { return a.re == 0 && a.im == 0; }
    // Looks at the real part alone: −1+5i counts as negative, 1−5i does not.
    static bool is_negative(T a) { return a.re < 0; }
    static S mag(T a) { return complex_magnitude(a); }
    static S hyp(S a, S b) { return std::hypot(a, b); }
    static S root(S a) { return std::sqrt(a); }
    static S sadd(S a, S b) { return a + b; }
    static S ssub(S a, S b) { return a - b; }
    static S smul(S a, S b) { return a * b; }
    static S sdiv(S a, S b) { return a / b; }
    static S sneg(S a) { return -a; }
    static bool slt(S a, S b) { return a < b; }
    static bool szero(S a) { return a == 0; }
    static S sone() { return 1.0; }
    static S szerov() { return 0.0; }
    static S count(uint64_t n) { return double(n); }
    static S max_value() { return 1.7976931348623157e308; }
    static S eps() { return 2.220446049250313e-16; }
    static S eps100() { return 2.220446049250313e-14; }
    static S inv_max() { return 5.562684646268003e-309; }
    static S tiny() { return 1e-14; }
};

decQuad dec_hypot(const decQuad& a, const decQuad& b);

// T and S are the same type here, so conj and from_scale are identities and the scale operations
// repeat the element ones.
struct mat_dec {
    using T = decQuad;
    using S = decQuad;
    static constexpr unsigned type = 12;
    static T add(T a, T b) { return dec_add(a, b); }
    static T sub(T a, T b) { return dec_sub(a, b); }
    static T mul(T a, T b) { return dec_mul(a, b); }
    static T div(T a, T b) { return dec_div(a, b); }
    static T neg(T a) { return dec_negate(a); }
    static T conj(T a) { return a; }
    static T one() { return dq_from_int32(1); }
    static T zero() { return dq_zero(); }
    static T from_scale(S s) { return s; }
    static bool is_zero(T a) { return dec_is_zero(a); }
    static bool is_negative(T a) { return dec_is_negative(a); }
    static S mag(T a) { return dec_abs(a); }
    static S hyp(S a, S b) { return dec_hypot(a, b); }
    static S root(S a) { return dec_sqrt(a); }
    static S sadd(S a, S b) { return dec_add(a, b); }
    static S ssub(S a, S b) { return dec_sub(a, b); }
    static S smul(S a, S b) { return dec_mul(a, b); }
    static S sdiv(S a, S b) { return dec_div(a, b); }
    static S sneg(S a) { return dec_negate(a); }
    static bool slt(S a, S b) { return dec_lt(a, b); }   // false with a NaN
    static bool szero(S a) { return dec_is_zero(a); }
    static S sone() { return dq_from_int32(1); }
    static S szerov() { return dq_zero(); }
    static S count(uint64_t n) {
        // dec_from_u32 is given 32 bits at a time, so the count is put together from two halves: n
        // = 4294967301 gives low half 5 and high half 1, hence 5 + 1 × 4294967296.
        return dec_add(dec_from_u32(uint32_t(n)), dec_mul(dec_from_u32(uint32_t(n >> 32)), u64_to_dec(4294967296ull)));
    }
    static S max_value() {
        // A function-local static: the string is parsed at the first call and the value kept.
        // inv_max() relies on this, as it may be the first to ask for the maximum.
        static const decQuad m = dq_from_string("9.999999999999999999999999999999999E+6144");
        return m;
    }
    static S eps() {
        // The gap between 1 and the next 34-digit decimal, the counterpart of 2^−52 in the binary
        // layers.
        static const decQuad e = dq_from_string("1E-33");
        return e;
    }
    static S eps100() {
        static const decQuad e = dec_mul(dq_from_string("1E-33"), dq_from_int32(100));
        return e;
    }
    static S inv_max() {
        static const decQuad e = dec_div(dq_from_int32(1), max_value());
        return e;
    }
    static S tiny() {
        static const decQuad e = dq_from_string("1E-14");
        return e;
    }
};

// A NaN in b loses, because slt is false with a NaN; so row maxima built up as smax(m, x) from
// zero pass over NaN elements.
template <class E> inline typename E::S smax(typename E::S a, typename E::S b) { return E::slt(a, b) ? b : a; }

// ---- the lower-triangular shortcut ----
template <class E> bool matalg_lower_shortcut(typename E::T* a, uint64_t r, uint64_t w, int solve) {
    using T = typename E::T;
    using S = typename E::S;
    // The first r columns must form a lower-triangular block with no zero on its diagonal; columns
    // r to w are right-hand sides. Every test that can answer false comes before the first write,
    // so the caller can go on to general elimination with the matrix untouched.
    if (r > w) return false;
    if (r == 0) return true;
    S dmin = E::max_value(), dmax = E::szerov();
    for (uint64_t i = 0; i < r; i++) {
        const T* row = a + i * w;
        for (uint64_t j = i + 1; j < r; j++)
            if (!E::is_zero(row[j])) return false;
        if (E::is_zero(row[i])) return false;
        S m = E::mag(row[i]);
        if (E::slt(m, dmin)) dmin = m;
        if (E::slt(dmax, m)) dmax = m;
    }
    // Diagonals 1 and 1e-15 fail this test for float64, as 1e-15 is below 2.2e-14; the general
    // solver then decides about singularity with its own pivots. A reduction has no such limit.
    if (solve && E::slt(dmin, E::smul(dmax, E::eps100()))) return false;
    for (uint64_t i = 0; i < r; i++) {
        matalg_poll();
        T* row = a + i * w;
        T d = row[i];
        // The diagonal element itself is not rewritten; from here on it counts as 1. The loops
        // skip it and the zeros between it and column r.
        for (uint64_t j = 0; j < i; j++) row[j] = E::div(row[j], d);
        for (uint64_t j = r; j < w; j++) row[j] = E::div(row[j], d);
    }
    // Forward substitution: row i is final when its turn comes, since the rows above have already
    // been subtracted from it. With rows 2 0 | 4 and 3 4 | 14, scaling gives right sides 2 and 3.5
    // and multiplier 0.75, then 3.5 − 2 × 0.75 = 2, so the solution is 2 2.
    for (uint64_t i = 0; i < r; i++) {
        matalg_poll();
        const T* ri = a + i * w;
        for (uint64_t l = i + 1; l < r; l++) {
            T* rl = a + l * w;
            T f = rl[i];
            for (uint64_t c = r; c < w; c++)
                if (!E::is_zero(ri[c])) rl[c] = E::sub(rl[c], E::mul(ri[c], f));
        }
    }
    if (solve) {
        uint64_t e = w - r;
        // Packs the solution from row width w to width e in the same storage. Going upwards, row i
        // lands at or before its source and ends before the next row's source, so no unread row is
        // overwritten; memmove covers the overlap within a row.
        for (uint64_t i = 0; i < r; i++) memmove(a + i * e, a + i * w + r, e * sizeof(T));
    } else {
        // The left block still holds the scaled multipliers, so the identity that the reduced form
        // needs is written out here.
        for (uint64_t i = 0; i < r; i++)
            for (uint64_t j = 0; j < r; j++) a[i * w + j] = i == j ? E::one() : E::zero();
    }
    return true;
}

// Row scales of the solver; answers whether they are square roots of norms
// (rows too large to square safely).
template <class E>
bool matalg_row_scales(const typename E::T* a, uint64_t n, uint64_t w, uint64_t d, typename E::S* scales) {
    using S = typename E::S;
    S big = E::szerov();
    for (uint64_t i = 0; i < n; i++) {
        S m = E::szerov();
        for (uint64_t j = 0; j < d; j++) {
            S x = E::mag(a[i * w + j]);
            if (E::slt(m, x)) m = x;
        }
        // An all-zero row is marked with a negative value, which cannot be a magnitude. It also
        // cannot raise big, and the second pass recognises it by its sign.
        if (E::szero(m)) m = E::sneg(E::max_value());
        scales[i] = m;
        if (E::slt(big, m)) big = m;
    }
    if (d == 0) return false;
    // Below this bound d squares add up without overflow. For d = 4 in float64 the bound is about
    // 3.35e153; four squares of that size sum to about 4.5e307, still under the maximum of
    // 1.8e308.
    bool doubled = !E::slt(big, E::sdiv(E::root(E::max_value()), E::count(d)));
    S floor = doubled ? E::root(E::inv_max()) : E::inv_max();
    for (uint64_t i = 0; i < n; i++) {
        S m = scales[i], sum = E::szerov(), s;
        if (doubled) {
            if (E::slt(m, E::szerov())) {
                // an all-zero row: the floor, never the root of its negative sentinel
                scales[i] = floor;
                continue;
            }
            for (uint64_t j = 0; j < d; j++) {
                S x = E::sdiv(E::mag(a[i * w + j]), m);
                sum = E::sadd(sum, E::smul(x, x));
            }
            // The square root of the row's norm, made without squaring the large elements. Row
            // 3e200 4e200 has m = 4e200 and sum = 0.5625 + 1 = 1.5625, so the result is 1.118 ×
            // 2e100 = 2.236e100, the root of 5e200.
            s = E::smul(E::root(E::root(sum)), E::root(m));
        } else {
            for (uint64_t j = 0; j < d; j++) {
                S x = E::mag(a[i * w + j]);
                sum = E::sadd(sum, E::smul(x, x));
            }
            s = E::root(sum);
        }
        scales[i] = E::slt(s, floor) ? floor : s;
    }
    return doubled;
}

// The largest scaled measure of column j among rows [from, to), its row, and
// the largest raw magnitude there.
template <class E> struct mat_column_best {
    // The two maxima are tracked apart and may come from different rows; row belongs to measure,
    // not to raw.
    typename E::S measure, raw;
    uint64_t row;
};
template <class E>
mat_column_best<E> matalg_column_best(const typename E::T* a, uint64_t w, uint64_t j, uint64_t from, uint64_t to,
                                      const typename E::S* scales, bool doubled) {
    // An empty range, or a column of zeros, returns zero maxima and row = from. The solver depends
    // on this for the rows above when k is 0.
    mat_column_best<E> b{E::szerov(), E::szerov(), from};
    for (uint64_t i = from; i < to; i++) {
        typename E::S x = E::mag(a[i * w + j]);
        typename E::S t = E::sdiv(x, scales[i]);
        // When the scales are roots of norms, dividing twice gives element ÷ norm, the same
        // measure as in the plain case, without forming the norm itself.
        if (doubled) t = E::sdiv(t, scales[i]);
        // The strict comparison keeps the first of equal rows, and a NaN measure is not taken.
        if (E::slt(b.measure, t)) {
            b.measure = t;
            b.row = i;
        }
        if (E::slt(b.raw, x)) b.raw = x;
    }
    return b;
}

// Gauss-Jordan with scaled partial pivoting: solve (1) leaves the solution in
// the first rows × (w − rows) elements; reduce (0) leaves the reduced row
// echelon form. False: singular (solve only).
template <class E> bool matalg_solve(typename E::T* a, uint64_t n, uint64_t w, typename E::S* scales, int solve) {
    using T = typename E::T;
    using S = typename E::S;
    if (matalg_lower_shortcut<E>(a, n, w, solve)) return true;
    if (n == 0) return true;
    // When solving, the scales cover the coefficient columns alone, so large right-hand sides do
    // not sway the choice of pivot. A reduction measures whole rows.
    uint64_t d = (n >= w || !solve) ? w : n;
    bool doubled = matalg_row_scales<E>(a, n, w, d, scales);
    uint64_t k = 0, j = 0;
    // Smallest and largest pivot magnitude so far, kept when solving for the final singularity
    // test.
    S h = E::max_value(), c = E::szerov();
    while (k < n && j < w) {
        matalg_poll();
        mat_column_best<E> below = matalg_column_best<E>(a, w, j, k, n, scales, doubled);
        mat_column_best<E> above = matalg_column_best<E>(a, w, j, 0, k, scales, doubled);
        S t = below.measure, B = above.measure;
        uint64_t o = below.row;
        // A pivot that is tiny beside what the finished rows hold in this column is taken for
        // rounding residue: 1e-16 below against 0.5 above gives 2e-16, under the 1e-14 limit.
        bool weak = E::szero(t) || (!E::szero(B) && E::slt(E::sdiv(t, B), E::tiny()));
        if (!solve) {
            S x = E::mag(a[o * w + j]);
            if (weak || E::szero(x) || (!E::szero(above.raw) && E::slt(E::sdiv(x, above.raw), E::eps()))) {
                // Only the column advances; row k looks for its pivot in the next one. So j can
                // run ahead of k in a reduction, while in a solve the two stay equal.
                j++;
                continue;
            }
        } else if (weak) {
            // Earlier steps may already have overwritten the matrix, so a caller told false cannot
            // count on its argument being intact.
            return false;
        }
        if (o != k) {
            T* ro = a + o * w;
            T* rk = a + k * w;
            // Elements left of column j are not exchanged. In a solve, stale values remain below
            // the diagonal there, and back substitution does not read them.
            for (uint64_t q = j; q < w; q++) {
                T tmp = ro[q];
                ro[q] = rk[q];
                rk[q] = tmp;
            }
            S tmp = scales[o];
            scales[o] = scales[k];
            scales[k] = tmp;
        }
        T* rk = a + k * w;
        T p = rk[j];
        S av = E::mag(p);
        if (solve) {
            if (E::slt(av, h)) h = av;
            if (E::slt(c, av)) c = av;
        }
        if (doubled) av = E::root(av);
        // The scale follows the division of the row by its pivot; when scales are roots of norms,
        // the root of the pivot is the matching divisor. The pivot element becomes 1, so the row's
        // norm cannot be less than 1, hence the lower limit.
        scales[k] = E::sdiv(scales[k], av);
        if (E::slt(scales[k], E::sone())) scales[k] = E::sone();
        for (uint64_t q = j; q < w; q++) rk[q] = E::div(rk[q], p);
        if (!solve) {
            // A reduction clears the column in the rows above as well as below. A solve clears
            // below and leaves the rows above to back substitution.
            for (uint64_t m = 0; m < n; m++) {
                if (m == k) continue;
                T* rm = a + m * w;
                T f = rm[j];
                if (E::is_zero(f)) continue;
                for (uint64_t q = j; q < w; q++) rm[q] = E::sub(rm[q], E::mul(f, rk[q]));
            }
        } else {
            for (uint64_t m = k + 1; m < n; m++) {
                T* rm = a + m * w;
                T f = rm[k];
                if (E::is_zero(f)) continue;
                for (uint64_t q = k + 1; q < w; q++) rm[q] = E::sub(rm[q], E::mul(f, rk[q]));
            }
        }
        k++;
        j++;
    }
    if (!solve) return true;
    // Each pivot may have passed its own column's test while their spread still shows a singular
    // matrix, so smallest and largest are compared once more.
    if (E::slt(h, E::smul(c, E::eps100()))) return false;
    // Back substitution from the last row up. Row r is final when used, and the pivots count as 1,
    // so no division is needed; just the right-hand columns from n on are updated.
    for (uint64_t r = n; r-- > 0;) {
        matalg_poll();
        const T* rr = a + r * w;
        for (uint64_t q = r; q-- > 0;) {
            T* rq = a + q * w;
            T f = rq[r];
            for (uint64_t col = n; col < w; col++)
                if (!E::is_zero(rr[col])) rq[col] = E::sub(rq[col], E::mul(rr[col], f));
        }
    }
    uint64_t e = w - n;
    for (uint64_t i = 0; i < n; i++) memmove(a + i * e, a + i * w + n, e * sizeof(T));
    return true;
}

// ---- determinant by elimination (the matrix is destroyed) ----
template <class E> typename E::T matalg_det(typename E::T* a, uint64_t n, typename E::S* scales) {
    using T = typename E::T;
    using S = typename E::S;
    for (uint64_t i = 0; i < n; i++) {
        S m = E::szerov();
        for (uint64_t j = 0; j < n; j++) m = smax<E>(m, E::mag(a[i * n + j]));
        scales[i] = m;
    }
    uint64_t swaps = 0;
    for (uint64_t i = 0; i < n; i++) {
        matalg_poll();
        uint64_t e = i;
        S best = E::szerov();
        for (uint64_t r = i; r < n; r++) {
            S x = E::mag(a[r * n + i]);
            if (E::slt(best, x)) {
                best = x;
                e = r;
            }
        }
        // No usable pivot in the column: the determinant is 0 and elimination stops. The quotient
        // also catches a pivot so small beside the row scale that it underflows to zero.
        if (E::szero(best) || E::szero(E::sdiv(best, scales[i]))) return E::zero();
        if (e != i) {
            for (uint64_t q = i; q < n; q++) {
                T t = a[e * n + q];
                a[e * n + q] = a[i * n + q];
                a[i * n + q] = t;
            }
            // One assignment is enough, because scales[i] is not read again after step i.
            scales[e] = scales[i];
            swaps++;
        }
        for (uint64_t j = i + 1; j < n; j++) {
            T l = E::div(a[j * n + i], a[i * n + i]);
            if (E::is_zero(l)) continue;
            a[j * n + i] = E::zero();
            for (uint64_t k = i + 1; k < n; k++) a[j * n + k] = E::sub(a[j * n + k], E::mul(l, a[i * n + k]));
        }
    }
    // The product of the diagonal; an empty matrix gives 1. Each exchange flips the sign: for rows
    // 0 2 and 3 4, one exchange leaves diagonal 3 2 with product 6, and the answer is −6.
    T p = E::one();
    for (uint64_t i = 0; i < n; i++) p = E::mul(p, a[i * n + i]);
    return swaps & 1 ? E::sub(E::zero(), p) : p;
}

// ---- LU with row exchanges. With P (the permutation left in perm): partial pivoting, P +.× A ≡ L +.× U.
// Without P: exchanges only at zero pivots, L +.× U ≡ A. ----
template <class E>
bool matalg_lu(typename E::T* L, typename E::T* U, typename E::T* work, bool P, uint64_t m, uint64_t n,
               typename E::S* scales, uint64_t* perm) {
    using T = typename E::T;
    using S = typename E::S;
    // U holds the m × n matrix on entry and is reduced in place. The scales serve to detect a
    // negligible pivot, not to rank the candidates.
    for (uint64_t i = 0; i < m; i++) {
        S s = E::szerov();
        for (uint64_t j = 0; j < n; j++) s = smax<E>(s, E::mag(U[i * n + j]));
        scales[i] = s;
        perm[i] = i;
    }
    // With P the multipliers are stored straight into L. Without P they go to work first, as their
    // rows must be put back in the argument's order at the end.
    T* Tm = P ? L : work;
    uint64_t kmax = m < n ? m : n;
    for (uint64_t k = 0; k < kmax; k++) {
        matalg_poll();
        if (P || E::is_zero(U[k * n + k])) {
            uint64_t g = k;
            S best = E::szerov();
            for (uint64_t r = k; r < m; r++) {
                S x = E::mag(U[r * n + k]);
                if (E::slt(best, x)) {
                    best = x;
                    g = r;
                }
            }
            if (E::szero(best) || E::szero(E::sdiv(best, scales[k]))) return false;
            if (g != k) {
                for (uint64_t c = k; c < n; c++) {
                    T t = U[g * n + c];
                    U[g * n + c] = U[k * n + c];
                    U[k * n + c] = t;
                }
                // The multipliers found so far belong to their rows and must move with them, or
                // the product would no longer match the permuted matrix.
                for (uint64_t c = 0; c < k; c++) {
                    T t = Tm[g * m + c];
                    Tm[g * m + c] = Tm[k * m + c];
                    Tm[k * m + c] = t;
                }
                // perm[j] is the argument's row now at position j. Exchanging 0 with 2 and then 1
                // with 2 turns 0 1 2 into 2 1 0 and then 2 0 1.
                uint64_t t = perm[g];
                perm[g] = perm[k];
                perm[k] = t;
                scales[g] = scales[k];
            }
        }
        for (uint64_t j = k + 1; j < m; j++) {
            T v = E::div(U[j * n + k], U[k * n + k]);
            if (!E::is_zero(v)) {
                U[j * n + k] = E::zero();
                for (uint64_t c = k + 1; c < n; c++) U[j * n + c] = E::sub(U[j * n + c], E::mul(v, U[k * n + c]));
            }
            // Stored even when zero, since the target is not cleared beforehand.
            Tm[j * m + k] = v;
        }
        Tm[k * m + k] = E::one();
        for (uint64_t c = k + 1; c < m; c++) Tm[k * m + c] = E::zero();
    }
    // For m > n the last m − n columns have no pivot; identity elements there complete the square
    // unit lower-triangular factor.
    for (uint64_t r = kmax; r < m; r++)
        for (uint64_t c = kmax; c < m; c++) Tm[r * m + c] = r == c ? E::one() : E::zero();
    // With P the caller builds it from perm: P(j, c) is 1 when c = perm(j).
    if (!P) {
        // Row j of T goes to row perm(j): L is ⍉P +.× T, so L +.× U ≡ A for any cycle of exchanges.
        for (uint64_t j = 0; j < m; j++) memcpy(L + perm[j] * m, work + j * m, m * sizeof(T));
    }
    return true;
}

// ---- QR by plane rotations (m ≥ n); Q is m × m, or compacted to m × n ----
template <class E> void matalg_qr(typename E::T* Q, typename E::T* R, uint64_t m, uint64_t n, int economy) {
    using T = typename E::T;
    // R holds the argument on entry. Starting from Q = identity, each rotation is applied to the
    // rows of R and its conjugate transpose to the columns of Q, so Q +.× R stays equal to the
    // argument up to rounding.
    for (uint64_t i = 0; i < m; i++)
        for (uint64_t j = 0; j < m; j++) Q[i * m + j] = i == j ? E::one() : E::zero();
    for (uint64_t j = 0; j < n; j++) {
        matalg_poll();
        for (uint64_t r = j + 1; r < m; r++) {
            T x = R[r * n + j];
            if (E::is_zero(x)) continue;
            T d = R[j * n + j];
            // x is not zero here, so h is not zero in the divisions below, even when d is.
            T h = E::from_scale(E::hyp(E::mag(d), E::mag(x)));
            T c = E::div(d, h), s = E::div(x, h);
            T cc = E::conj(c), sc = E::conj(s);
            // With d = 3 and x = 4: h = 5, c = 0.6, s = 0.8, the diagonal becomes 0.6 × 3 + 0.8 ×
            // 4 = 5, and the lower element 0.8 × 3 − 0.6 × 4 = 0, which is stored as an exact
            // zero.
            R[j * n + j] = E::add(E::mul(cc, d), E::mul(sc, x));
            R[r * n + j] = E::zero();
            // Columns before j are already zero in both rows, so the rotation cannot disturb them
            // and starts to the right of j.
            for (uint64_t k = j + 1; k < n; k++) {
                T a = R[j * n + k], b = R[r * n + k];
                R[j * n + k] = E::add(E::mul(cc, a), E::mul(sc, b));
                R[r * n + k] = E::sub(E::mul(s, a), E::mul(c, b));
            }
            for (uint64_t i = 0; i < m; i++) {
                T a = Q[i * m + j], b = Q[i * m + r];
                Q[i * m + j] = E::add(E::mul(c, a), E::mul(s, b));
                Q[i * m + r] = E::sub(E::mul(sc, a), E::mul(cc, b));
            }
        }
    }
    // Keeps the first n columns of Q; the dropped ones meet the zero rows of R. With n ≤ m the
    // upward order moves each row before its source is overwritten.
    if (economy)
        for (uint64_t i = 0; i < m; i++) memmove(Q + i * n, Q + i * m, n * sizeof(T));
}
