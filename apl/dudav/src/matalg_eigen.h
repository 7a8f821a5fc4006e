// Eigenvalues and eigenvectors of a square complex matrix: a balancing
// permutation, Hessenberg form by stabilised elementary similarities,
// explicitly shifted QR steps until triangular, then back substitution.
// Works in complex doubles in caller-supplied buffers; nothing allocated.
#pragma once
#include <cstdlib>
#include <utility>
#include "matalg_template.h"

// Finds the eigenvalues, and on request unit eigenvectors, of an n × n complex matrix. The matrix
// is reordered by the sorted records, reduced to Hessenberg form and driven towards a triangle by
// shifted QR steps; the same transformations are gathered in V, so that eigenvectors of the
// triangle can be carried back to the original matrix. The matrix, V and the two work areas trade
// places during the QR steps, so a pointer's name does not tell which caller buffer it holds, and
// the last steps copy the results home. A false return means the iteration limit was reached;
// results are written even then.
struct balance_record {
    double key, index;
};

// Larger keys sort first: 3, -1, 2 become 3, 2, -1. The keys are compared, not subtracted, because
// a difference below one would become 0 as an int.
inline int eigen_key_desc(const void* x, const void* y) {
    double a = static_cast<const balance_record*>(x)->key, b = static_cast<const balance_record*>(y)->key;
    return a < b ? 1 : b < a ? -1 : 0;
}

namespace eigen_detail {
using cx = acc_complex;
// A pivot measure without a square root, between |z|/√2 and |z|: 3+4i gives 4, where the magnitude
// is 5.
inline double big_part(cx z) { return std::fabs(z.re) > std::fabs(z.im) ? std::fabs(z.re) : std::fabs(z.im); }
inline cx scale(cx z, double f) { return cx{z.re * f, z.im * f}; }
// Z = X +.× Y (n × n), Z distinct from both.
inline void product(cx* Z, const cx* X, const cx* Y, uint64_t n) {
    for (uint64_t i = 0; i < n; i++) {
        matalg_poll();
        cx* zi = Z + i * n;
        // Row i of Z is cleared before X and Y are read for it, which is why Z may share storage
        // with neither.
        for (uint64_t j = 0; j < n; j++) zi[j] = cx{0, 0};
        for (uint64_t k = 0; k < n; k++) {
            cx x = X[i * n + k];
            // Zero factors skip a whole inner loop, which saves about half the work when X is a
            // triangle.
            if (x.re == 0 && x.im == 0) continue;
            const cx* yk = Y + k * n;
            for (uint64_t j = 0; j < n; j++) {
                zi[j].re += x.re * yk[j].re - x.im * yk[j].im;
                zi[j].im += x.re * yk[j].im + x.im * yk[j].re;
            }
        }
    }
}
inline cx root(cx z) { return complex_power(z, cx{0.5, 0}); }
}  // namespace eigen_detail

// Exceptional shifts are this fraction of the mean magnitude (2^-40).
constexpr double EIGEN_EXCEPTIONAL_SCALE = 9.094947017729282e-13;
// Serves as a relative bound on eigenvalue gaps, an absolute bound on sums in the back
// substitution and the tolerance for dropping imaginary parts, so a change moves all three.
constexpr double EIGEN_TOLERANCE = 1e-14;

// X (or null): eigenvectors out; A: the matrix, eigenvalues in its first n
// elements on return; w1, w2: work. All n × n.
inline bool eigen_solve(acc_complex* X, acc_complex* A, acc_complex* w1, acc_complex* w2, uint64_t n) {
    using namespace eigen_detail;
    // Leaving here also avoids a division by n × n = 0 for the mean.
    if (n == 0) return true;
    // A moves from buffer to buffer below; the eigenvalues are owed to this one.
    cx* const own_a = A;
    cx* V = X ? X : nullptr;
    // 1. balancing order (records in w2, the permuted matrix built in w1)
    auto* rec = reinterpret_cast<balance_record*>(w2);
    double total = 0;
    for (uint64_t i = 0; i < n; i++) {
        matalg_poll();
        double rs = 0, cs = 0;
        for (uint64_t j = 0; j < n; j++) {
            rs += complex_magnitude(A[i * n + j]);
            cs += complex_magnitude(A[j * n + i]);
        }
        total += rs;
        // The diagonal element is in both sums and cancels. Rows (1 0) and (5 1) get keys -5 and
        // 5, so the second row and column go first and the 5 lands above the diagonal.
        rec[i] = balance_record{rs - cs, double(i)};
    }
    double mean = total / (double(n) * double(n));
    qsort(rec, n, sizeof rec[0], eigen_key_desc);
    // Rows and columns are taken in the same order, which makes this a similarity and keeps the
    // eigenvalues.
    for (uint64_t i = 0; i < n; i++) {
        uint64_t r = uint64_t(rec[i].index);
        for (uint64_t j = 0; j < n; j++) w1[i * n + j] = A[r * n + uint64_t(rec[j].index)];
    }
    if (V) {
        for (uint64_t i = 0; i < n * n; i++) V[i] = cx{0, 0};
        // Column c is the unit vector of the row that moved to place c, so original × V = V ×
        // reordered. Each later column operation on A is repeated on V to keep that equation true.
        for (uint64_t c = 0; c < n; c++) V[uint64_t(rec[c].index) * n + c] = cx{1, 0};
    }
    memcpy(A, w1, n * n * sizeof(cx));
    // 2. Hessenberg form
    for (uint64_t m = 1; m < n; m++) {
        matalg_poll();
        uint64_t p = m;
        double best = 0;
        for (uint64_t i = m; i < n; i++) {
            double x = big_part(A[i * n + m - 1]);
            if (x > best) {
                best = x;
                p = i;
            }
        }
        if (p != m) {
            // Columns left of m - 1 hold old multipliers that are cleared later, so the row swap
            // can skip them. The column swap needs all rows to complete the similarity.
            for (uint64_t j = m - 1; j < n; j++) std::swap(A[p * n + j], A[m * n + j]);
            for (uint64_t i = 0; i < n; i++) std::swap(A[i * n + p], A[i * n + m]);
            if (V)
                for (uint64_t i = 0; i < n; i++) std::swap(V[i * n + p], V[i * n + m]);
        }
        cx x = A[m * n + m - 1];
        // A zero pivot means that the column has nothing left to eliminate.
        if (big_part(x) != 0) {
            for (uint64_t i = m + 1; i < n; i++) {
                cx y = A[i * n + m - 1];
                if (y.re == 0 && y.im == 0) continue;
                // The pivot has the largest part, so the multiplier's magnitude stays within about
                // √2. Row i loses y times row m, then column m gains y times column i; without
                // that second, inverse half the eigenvalues would change.
                y = complex_divide(y, x);
                A[i * n + m - 1] = y;
                for (uint64_t j = m; j < n; j++)
                    A[i * n + j] = complex_subtract(A[i * n + j], complex_multiply(y, A[m * n + j]));
                for (uint64_t r = 0; r < n; r++)
                    A[r * n + m] = complex_add(A[r * n + m], complex_multiply(y, A[r * n + i]));
                if (V)
                    for (uint64_t r = 0; r < n; r++)
                        V[r * n + m] = complex_add(V[r * n + m], complex_multiply(y, V[r * n + i]));
            }
        }
    }
    // Multipliers were stored where the eliminated elements stood, and the QR steps would take
    // them for matrix elements.
    for (uint64_t i = 2; i < n; i++)
        for (uint64_t j = 0; j + 1 < i; j++) A[i * n + j] = cx{0, 0};
    bool converged = true;
    if (n >= 2) {
        // 3. shifted QR steps; buffers rotate among A, V and the two work areas
        cx* free1 = w1;
        cx* free2 = w2;
        // d counts the negligible subdiagonal elements from the bottom, E the steps since d last
        // changed, and O the rounds of six steps. The starting last_d matches no real d, so the
        // first step has E = 0.
        uint64_t d = 0, last_d = ~uint64_t(0), E = 0, O = 0;
        converged = false;
        for (;;) {
            for (int step = 0; step < 6; step++) {
                matalg_poll();
                if (d == last_d) {
                    E++;
                } else {
                    E = 0;
                    last_d = d;
                }
                cx sigma{0, 0};
                // Every tenth step without progress takes a tiny shift that varies with E and O,
                // to break a cycle. With E = 9 and O = 1 it is mean × (-2 - 1) × 1 × 2^-40.
                if (E % 10 == 9) {
                    sigma.re = mean * (0.5 * double(int(O % 11) - 5) + double(int(E % 7) - 3)) * double(E / 10 + 1) *
                               EIGEN_EXCEPTIONAL_SCALE;
                } else if (E % 60 < 20) {
                    // The shift is the eigenvalue of the lowest active 2 × 2 block nearer its
                    // corner e. For rows (4 2) and (1 3), h = 3.5 and q = 1.5 give 2 and 5, and 2
                    // is nearer to 3. As d is at most n - 2 here, k - 1 is a valid index.
                    uint64_t k = n - 1 - d;
                    cx a = A[(k - 1) * n + k - 1], b = A[(k - 1) * n + k], c = A[k * n + k - 1], e = A[k * n + k];
                    cx h = scale(complex_add(a, e), 0.5);
                    cx ae = complex_subtract(a, e);
                    cx q = root(complex_add(scale(complex_multiply(ae, ae), 0.25), complex_multiply(b, c)));
                    cx lo = complex_subtract(h, q), hi = complex_add(h, q);
                    sigma = complex_magnitude(complex_subtract(lo, e)) <= complex_magnitude(complex_subtract(hi, e)) ? lo : hi;
                } else if (E % 60 < 40 && n >= 3 && n - 1 - d >= 3) {
                    auto at = [&](uint64_t i, uint64_t j) { return A[(n - 3 + i) * n + n - 3 + j]; };
                    cx s = complex_add(
                        complex_subtract(complex_multiply(at(0, 0), at(1, 1)), complex_multiply(at(0, 1), at(1, 0))),
                        complex_subtract(complex_multiply(at(1, 1), at(2, 2)), complex_multiply(at(1, 2), at(2, 1))));
                    // The candidates are the roots of x² - t·x + s², where s adds two 2 × 2
                    // minors.
                    cx t = scale(s, 1.5);
                    cx q = root(complex_subtract(complex_multiply(t, t), scale(complex_multiply(s, s), 4)));
                    cx plus = scale(complex_add(t, q), 0.5), minus = scale(complex_subtract(t, q), 0.5);
                    cx e = A[(n - 1) * n + n - 1];
                    double dm = complex_magnitude(complex_subtract(minus, e)),
                           dp = complex_magnitude(complex_subtract(plus, e));
                    // Steps 20 to 39 and 80 to 99 take the root nearer the corner, steps 140 to
                    // 159 the farther one.
                    if (E % 80 < 40)
                        sigma = dm <= dp ? minus : plus;
                    else
                        sigma = dm >= dp ? minus : plus;
                }
                for (uint64_t i = 0; i < n; i++) A[i * n + i] = complex_subtract(A[i * n + i], sigma);
                cx* Q = free1;
                // A is overwritten by R. R +.× Q with sigma added back is similar to the old A, so
                // the shift changes the speed and not the eigenvalues.
                matalg_qr<mat_cmpx>(Q, A, n, n, 0);
                product(free2, A, Q, n);   // R +.× Q
                cx* old_a = A;
                A = free2;
                for (uint64_t i = 0; i < n; i++) A[i * n + i] = complex_add(A[i * n + i], sigma);
                if (V) {
                    // R's buffer may be reused now that R +.× Q is formed; doing this earlier
                    // would destroy R. The old V then becomes the free buffer.
                    product(old_a, V, Q, n);   // V +.× Q
                    free2 = V;
                    V = old_a;
                } else {
                    free2 = old_a;
                }
                free1 = Q;
            }
            // deflation check from the bottom
            d = 0;
            bool done = false;
            for (uint64_t k = n - 1; k >= 1; k--) {
                double sub = complex_magnitude(A[k * n + k - 1]), diag = complex_magnitude(A[k * n + k]);
                // An element is negligible when adding it to the diagonal magnitude is lost in
                // rounding: beside 1, 1e-17 vanishes and 1e-15 does not.
                if ((sub + diag) - diag != 0) break;
                A[k * n + k - 1] = cx{0, 0};
                if (++d == n - 1) {
                    done = true;
                    break;
                }
            }
            if (done) {
                converged = true;
                break;
            }
            // The limit is 20n rounds, or 120n steps.
            if (++O >= 20 * n) break;
        }
        // 4. eigenvectors of the triangular matrix, transformed back
        if (V) {
            cx* Y = free1;
            cx* out = free2;
            for (uint64_t k = 0; k < n; k++) {
                matalg_poll();
                for (uint64_t i = 0; i < n; i++) Y[i * n + k] = cx{i == k ? 1.0 : 0.0, 0};
                double tk = complex_magnitude(A[k * n + k]);
                for (uint64_t i = k; i-- > 0;) {
                    cx s{0, 0};
                    for (uint64_t j = i + 1; j <= k; j++) s = complex_add(s, complex_multiply(A[i * n + j], Y[j * n + k]));
                    cx delta = complex_subtract(A[k * n + k], A[i * n + i]);
                    if (complex_magnitude(delta) > EIGEN_TOLERANCE * tk) {
                        // For rows (1 2) and (0 3) with k = 1, s = 2 and delta = 2 give the vector
                        // (1, 1), and the matrix times it is (3, 3).
                        Y[i * n + k] = complex_divide(s, delta);
                    } else if (complex_magnitude(s) >= EIGEN_TOLERANCE) {
                        // A repeated eigenvalue without a second independent vector gets a copy of
                        // the earlier column, already finished since i < k. Rows (1 1) and (0 1)
                        // yield (1, 0) twice.
                        for (uint64_t r = 0; r < n; r++) Y[r * n + k] = Y[r * n + i];
                        break;
                    } else {
                        // Any value would solve this row, and 1 is taken.
                        Y[i * n + k] = cx{1, 0};
                    }
                }
            }
            product(out, V, Y, n);
            for (uint64_t c = 0; c < n; c++) {
                matalg_poll();
                double N = 0, big = -1;
                cx mx{0, 0};
                for (uint64_t r = 0; r < n; r++) {
                    double x = complex_magnitude(out[r * n + c]);
                    N = std::hypot(N, x);
                    if (x > big) {
                        big = x;
                        mx = out[r * n + c];
                    }
                }
                if (N == 0) continue;
                double mm = complex_magnitude(mx);
                // Dividing by f gives norm 1 and makes the largest element real and positive: (3,
                // 4i) has N = 5 and f = 5i, and becomes (-0.6i, 0.8).
                cx f = cx{mx.re / mm * N, mx.im / mm * N};
                for (uint64_t r = 0; r < n; r++) {
                    cx x = complex_divide(out[r * n + c], f);
                    // The imaginary part is weighed against 1, the vector's norm, and not against
                    // its own real part.
                    if (complex_tolerant_equal(cx{1, x.im}, cx{1, 0}, EIGEN_TOLERANCE)) x.im = 0;
                    out[r * n + c] = x;
                }
            }
            // the diagonal is kept in a buffer that is neither T nor the vectors' home
            cx* D = Y != X ? Y : V;
            // This must come before the copy to X, because the triangle itself may lie in X's
            // buffer.
            for (uint64_t i = 0; i < n; i++) D[i] = A[i * n + i];
            if (out != X) memcpy(X, out, n * n * sizeof(cx));
            A = D;
        }
    }
    // 5. the eigenvalues, in diagonal order, to the front of the caller's matrix
    bool packed = V && n >= 2;
    // When A is still the whole matrix in the caller's buffer, writing element i is harmless: the
    // diagonal elements yet to be read lie further on.
    for (uint64_t i = 0; i < n; i++) {
        cx l = packed ? A[i] : A[i * n + i];
        if (complex_tolerant_equal(l, cx{l.re, 0}, EIGEN_TOLERANCE)) l.im = 0;
        own_a[i] = l;
    }
    return converged;
}
