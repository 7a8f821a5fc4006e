// The singular value decomposition kernel, written once over the element
// layer of matalg_template: rows and columns ordered by norm, plane rotations
// to upper bidiagonal form, then alternating rotation sweeps that end in a
// closed-form 2 × 2 step. A ≡ U +.× S +.× V ᴴ throughout; nothing allocated.
#pragma once
#include <cstdlib>
#include "matalg_template.h"

// One row (or column) of the norm ordering. The two links are position
// tables used while rows are exchanged one by one.
template <class S> struct norm_sort_record {
    S key;
    uint64_t index;
    uint64_t at;    // the argument's row now at this position
    uint64_t pos;   // where the argument's row of this number now is
};

template <class E> int matalg_key_desc(const void* x, const void* y) {
    const auto* a = static_cast<const norm_sort_record<typename E::S>*>(x);
    const auto* b = static_cast<const norm_sort_record<typename E::S>*>(y);
    if (E::slt(a->key, b->key)) return 1;
    if (E::slt(b->key, a->key)) return -1;
    return 0;
}

// The real part of an element (the value itself for the real types).
inline double mat_real(double x) { return x; }
inline double mat_real(acc_complex x) { return x.re; }
inline decQuad mat_real(decQuad x) { return x; }
// x ÷ |x|, or 1 for 0.
inline acc_complex mat_phase(acc_complex x) {
    if (x.re == 0 && x.im == 0) return acc_complex{1, 0};
    double m = complex_magnitude(x);
    return acc_complex{x.re / m, x.im / m};
}

template <class E> struct svd_kernel {
    using T = typename E::T;
    using S = typename E::S;
    T *U, *A, *V;
    uint64_t m, n;

    T& a(uint64_t i, uint64_t j) { return A[i * n + j]; }
    bool negative(T x) { return E::is_negative(x); }

    // Columns p and q of X (r rows): p ← x·p + y·q, q ← z·p + w·q.
    void combine_columns(T* X, uint64_t r, uint64_t p, uint64_t q, T x, T y, T z, T w) {
        for (uint64_t i = 0; i < r; i++) {
            T u = X[i * r + p], v = X[i * r + q];
            X[i * r + p] = E::add(E::mul(x, u), E::mul(y, v));
            X[i * r + q] = E::add(E::mul(z, u), E::mul(w, v));
        }
    }

    // The real 2 × 2 core [[ra, rb], [0, rd]] = Ur diag(s1, s2) Vrᵀ: a rotation
    // that makes the block symmetric, then the Jacobi rotation of that block.
    static void real_2x2(S ra, S rb, S rd, S* s1, S* s2, S ur[4], S vr[4]) {
        S zero = E::szerov(), one = E::sone();
        S rho = E::sadd(ra, rd), sigma = E::sneg(rb);
        S h = E::hyp(E::slt(rho, zero) ? E::sneg(rho) : rho, E::slt(sigma, zero) ? E::sneg(sigma) : sigma);
        S c = one, s = zero;
        if (!E::szero(h)) {
            c = E::sdiv(rho, h);
            s = E::sdiv(sigma, h);
        }
        S p = E::smul(c, ra), q = E::sneg(E::smul(s, ra)), r = E::ssub(E::smul(c, rd), E::smul(s, rb));
        S t = zero, cj = one, sj = zero;
        if (!E::szero(q)) {
            S zeta = E::sdiv(E::ssub(r, p), E::sadd(q, q));
            S az = E::slt(zeta, zero) ? E::sneg(zeta) : zeta;
            t = E::sdiv(one, E::sadd(az, E::hyp(one, az)));
            if (E::slt(zeta, zero)) t = E::sneg(t);
            cj = E::sdiv(one, E::hyp(one, E::slt(t, zero) ? E::sneg(t) : t));
            sj = E::smul(cj, t);
        }
        *s1 = E::ssub(p, E::smul(t, q));
        *s2 = E::sadd(r, E::smul(t, q));
        // Ur = Gᵀ J with G = [[c, s], [−s, c]], J = [[cj, sj], [−sj, cj]]; Vr = J
        ur[0] = E::sadd(E::smul(c, cj), E::smul(s, sj));
        ur[1] = E::ssub(E::smul(c, sj), E::smul(s, cj));
        ur[2] = E::ssub(E::smul(s, cj), E::smul(c, sj));
        ur[3] = E::sadd(E::smul(s, sj), E::smul(c, cj));
        vr[0] = cj;
        vr[1] = sj;
        vr[2] = E::sneg(sj);
        vr[3] = cj;
    }

    // Diagonalises the block at (k, k): unitary rotations on both sides, so
    // U and V stay unitary for complex blocks too.
    void two_by_two(uint64_t k) {
        T ta = a(k, k), tb = a(k, k + 1), td = a(k + 1, k + 1);
        if (E::is_zero(tb)) return;
        S s1, s2, ur[4], vr[4];
        T u00, u01, u10, u11, v00, v01, v10, v11;
        if constexpr (E::type == 10) {
            // Phases D1 = diag(p1, p2), D2 = diag(1, q2) make the block real:
            // A = D1 R D2, so U gets D1 Ur and V gets D2ᴴ Vr.
            acc_complex ea = mat_phase(ta), eb = mat_phase(tb), ed = mat_phase(td);
            acc_complex q2 = complex_multiply(eb, complex_conjugate(ea));
            acc_complex p1 = ea, p2 = complex_multiply(ed, complex_conjugate(q2));
            real_2x2(complex_magnitude(ta), complex_magnitude(tb), complex_magnitude(td), &s1, &s2, ur, vr);
            u00 = complex_multiply(p1, acc_complex{ur[0], 0});
            u01 = complex_multiply(p1, acc_complex{ur[1], 0});
            u10 = complex_multiply(p2, acc_complex{ur[2], 0});
            u11 = complex_multiply(p2, acc_complex{ur[3], 0});
            acc_complex cq = complex_conjugate(q2);
            v00 = acc_complex{vr[0], 0};
            v01 = acc_complex{vr[1], 0};
            v10 = complex_multiply(cq, acc_complex{vr[2], 0});
            v11 = complex_multiply(cq, acc_complex{vr[3], 0});
        } else {
            real_2x2(mat_real(ta), mat_real(tb), mat_real(td), &s1, &s2, ur, vr);
            u00 = E::from_scale(ur[0]);
            u01 = E::from_scale(ur[1]);
            u10 = E::from_scale(ur[2]);
            u11 = E::from_scale(ur[3]);
            v00 = E::from_scale(vr[0]);
            v01 = E::from_scale(vr[1]);
            v10 = E::from_scale(vr[2]);
            v11 = E::from_scale(vr[3]);
        }
        a(k, k) = E::from_scale(s1);
        a(k, k + 1) = E::zero();
        a(k + 1, k) = E::zero();
        a(k + 1, k + 1) = E::from_scale(s2);
        // new column k = u00·col k + u10·col k+1; new column k+1 = u01·col k + u11·col k+1
        combine_columns(U, m, k, k + 1, u00, u10, u01, u11);
        combine_columns(V, n, k, k + 1, v00, v10, v01, v11);
    }

    // Rotation coefficients that send (x, y) to (h, 0): c = x ÷ h, s = y ÷ h.
    void rotation(T x, T y, T* c, T* s) {
        T h = E::from_scale(E::hyp(E::mag(x), E::mag(y)));
        *c = E::div(x, h);
        *s = E::div(y, h);
    }

    bool sweep(uint64_t e, uint64_t amax, uint64_t cap, uint64_t* spent) {
        uint64_t top = 0, sweeps = 0;
        bool converged = true;
        if (cap == 0) return false;
        for (;;) {
            matalg_poll();
            if (e - top == 1 && e == amax) {
                two_by_two(e - 1);
                break;
            }
            // column half-sweep: clears the superdiagonal
            bool col_done = true, negated = false;
            for (uint64_t i = top; i < amax; i++) {
                if (E::is_zero(a(i, i + 1))) continue;
                T c, s;
                rotation(a(i, i), a(i, i + 1), &c, &s);
                T cc = E::conj(c), sc = E::conj(s);
                a(i, i) = E::add(E::mul(cc, a(i, i)), E::mul(sc, a(i, i + 1)));
                a(i, i + 1) = E::zero();
                if (i < e) {
                    T t = a(i + 1, i + 1);
                    a(i + 1, i) = E::add(E::mul(sc, t), E::mul(cc, a(i + 1, i)));
                    if (!E::is_zero(a(i + 1, i))) col_done = false;
                    a(i + 1, i + 1) = E::mul(c, t);
                    negated = negative(a(i + 1, i + 1));
                    if (negated) a(i + 1, i + 1) = E::neg(a(i + 1, i + 1));
                } else {
                    amax--;
                }
                if (negated)
                    combine_columns(V, n, i, i + 1, cc, sc, s, E::neg(c));
                else
                    combine_columns(V, n, i, i + 1, cc, sc, E::neg(s), c);
            }
            if (col_done) break;
            if (e <= top) break;
            // row half-sweep: clears the subdiagonal
            bool row_done = true;
            for (uint64_t i = top; i < e; i++) {
                if (E::is_zero(a(i + 1, i))) continue;
                T c, s;
                rotation(a(i, i), a(i + 1, i), &c, &s);
                T cc = E::conj(c), sc = E::conj(s);
                a(i, i) = E::add(E::mul(cc, a(i, i)), E::mul(sc, a(i + 1, i)));
                a(i + 1, i) = E::zero();
                // U becomes U +.× Gᴴ for the row rotation G = [[c̄, s̄], [∓s, ±c]]
                if (i >= amax) {
                    e--;
                    combine_columns(U, m, i, i + 1, c, s, sc, E::neg(cc));
                    continue;
                }
                T d = a(i + 1, i + 1);
                a(i, i + 1) = E::add(E::mul(sc, d), E::mul(cc, a(i, i + 1)));
                a(i + 1, i + 1) = E::mul(c, d);
                bool neg = negative(a(i + 1, i + 1));
                if (neg) {
                    a(i + 1, i + 1) = E::neg(a(i + 1, i + 1));
                    combine_columns(U, m, i, i + 1, c, s, sc, E::neg(cc));
                } else {
                    combine_columns(U, m, i, i + 1, c, s, E::neg(sc), cc);
                }
                S dd = E::mag(a(i + 1, i + 1)), up = E::mag(a(i, i + 1)), di = E::mag(a(i, i));
                if (E::szero(E::ssub(E::sadd(dd, up), dd)) && E::szero(E::ssub(E::sadd(up, di), di))) {
                    a(i, i + 1) = E::zero();
                    if (i == top) {
                        top++;
                    } else if (i == e) {
                        e = amax = e - 1;
                    } else {
                        uint64_t used = 0;
                        if (!sweep(i, i, cap - sweeps, &used)) converged = false;
                        top = i + 1;
                    }
                } else {
                    row_done = false;
                }
            }
            if (row_done) break;
            if (++sweeps >= cap) {
                converged = false;
                break;
            }
        }
        *spent = sweeps;
        return converged;
    }
};

// U (m × m), A (m × n, S on exit) and V (n × n). With rank wanted, U, S and V
// are compacted to the k kept singular values (S k × k) and k stored there.
template <class E>
bool matalg_svd(typename E::T* U, typename E::T* A, typename E::T* V, uint64_t m, uint64_t n,
                norm_sort_record<typename E::S>* rec, uint64_t* rank) {
    using T = typename E::T;
    using S = typename E::S;
    for (uint64_t i = 0; i < m; i++)
        for (uint64_t j = 0; j < m; j++) U[i * m + j] = i == j ? E::one() : E::zero();
    for (uint64_t i = 0; i < n; i++)
        for (uint64_t j = 0; j < n; j++) V[i * n + j] = i == j ? E::one() : E::zero();
    // rows by descending norm; U the permutation with U +.× A(now) ≡ A(argument)
    for (uint64_t i = 0; i < m; i++) {
        matalg_poll();
        S h = E::szerov();
        for (uint64_t j = 0; j < n; j++) h = E::hyp(h, E::mag(A[i * n + j]));
        rec[i] = norm_sort_record<S>{h, i, 0, 0};
    }
    qsort(rec, m, sizeof rec[0], matalg_key_desc<E>);
    for (uint64_t i = 0; i < m; i++) rec[i].at = rec[i].pos = i;
    for (uint64_t i = 0; i < m; i++) {
        uint64_t want = rec[i].index, j = rec[want].pos;
        if (j != i) {
            for (uint64_t q = 0; q < n; q++) {
                T t = A[i * n + q];
                A[i * n + q] = A[j * n + q];
                A[j * n + q] = t;
            }
            uint64_t here = rec[i].at;
            rec[j].at = here;
            rec[here].pos = j;
            rec[i].at = want;
            rec[want].pos = i;
        }
        U[i * m + i] = E::zero();
    }
    for (uint64_t i = 0; i < m; i++) U[rec[i].index * m + i] = E::one();
    // columns likewise; V the permutation with A(now) +.× ⍉V ≡ A(row-ordered)
    for (uint64_t j = 0; j < n; j++) {
        matalg_poll();
        S h = E::szerov();
        for (uint64_t i = 0; i < m; i++) h = E::hyp(h, E::mag(A[i * n + j]));
        rec[j] = norm_sort_record<S>{h, j, 0, 0};
    }
    qsort(rec, n, sizeof rec[0], matalg_key_desc<E>);
    for (uint64_t j = 0; j < n; j++) rec[j].at = rec[j].pos = j;
    for (uint64_t j = 0; j < n; j++) {
        uint64_t want = rec[j].index, k = rec[want].pos;
        if (k != j) {
            for (uint64_t q = 0; q < m; q++) {
                T t = A[q * n + j];
                A[q * n + j] = A[q * n + k];
                A[q * n + k] = t;
            }
            uint64_t here = rec[j].at;
            rec[k].at = here;
            rec[here].pos = k;
            rec[j].at = want;
            rec[want].pos = j;
        }
        V[j * n + j] = E::zero();
    }
    for (uint64_t j = 0; j < n; j++) V[rec[j].index * n + j] = E::one();

    // to upper bidiagonal form
    uint64_t kmax = m < n ? m : n;
    for (uint64_t k = 0; k < kmax; k++) {
        matalg_poll();
        for (uint64_t r = k + 1; r < m; r++) {
            T x = A[r * n + k];
            if (E::is_zero(x)) continue;
            T d = A[k * n + k];
            T h = E::from_scale(E::hyp(E::mag(d), E::mag(x)));
            T c = E::div(d, h), s = E::div(x, h), cc = E::conj(c), sc = E::conj(s);
            A[k * n + k] = E::add(E::mul(cc, d), E::mul(sc, x));
            A[r * n + k] = E::zero();
            for (uint64_t q = k + 1; q < n; q++) {
                T u = A[k * n + q], v = A[r * n + q];
                A[k * n + q] = E::add(E::mul(cc, u), E::mul(sc, v));
                A[r * n + q] = E::sub(E::mul(s, u), E::mul(c, v));
            }
            for (uint64_t i = 0; i < m; i++) {
                T u = U[i * m + k], v = U[i * m + r];
                U[i * m + k] = E::add(E::mul(c, u), E::mul(s, v));
                U[i * m + r] = E::sub(E::mul(sc, u), E::mul(cc, v));
            }
        }
        for (uint64_t q = k + 2; q < n; q++) {
            T x = A[k * n + q];
            if (E::is_zero(x)) continue;
            T d = A[k * n + k + 1];
            T h = E::from_scale(E::hyp(E::mag(d), E::mag(x)));
            T c = E::div(d, h), s = E::div(x, h), cc = E::conj(c), sc = E::conj(s);
            A[k * n + k + 1] = E::add(E::mul(cc, d), E::mul(sc, x));
            A[k * n + q] = E::zero();
            for (uint64_t r = k + 1; r < m; r++) {
                T u = A[r * n + k + 1], v = A[r * n + q];
                A[r * n + k + 1] = E::add(E::mul(cc, u), E::mul(sc, v));
                A[r * n + q] = E::sub(E::mul(s, u), E::mul(c, v));
            }
            for (uint64_t i = 0; i < n; i++) {
                T u = V[i * n + k + 1], v = V[i * n + q];
                V[i * n + k + 1] = E::add(E::mul(cc, u), E::mul(sc, v));
                V[i * n + q] = E::sub(E::mul(s, u), E::mul(c, v));
            }
        }
    }
    svd_kernel<E> kern{U, A, V, m, n};
    uint64_t spent = 0;
    bool converged = true;
    if (m > 0 && n > 0) {
        uint64_t e = m - 1 < n ? m - 1 : n, amax = m < n - 1 ? m : n - 1;
        converged = kern.sweep(e, amax, (kmax + 10) * 30, &spent);
    }
    if (rank) {
        uint64_t k = 0;
        T d0 = kmax ? A[0] : E::zero();
        for (uint64_t i = 0; i < kmax; i++)
            if (!E::is_zero(E::sub(E::add(d0, A[i * n + i]), d0))) rec[k++].index = i;
        for (uint64_t r = 0; r < m; r++)
            for (uint64_t j = 0; j < k; j++) U[r * k + j] = U[r * m + rec[j].index];
        for (uint64_t r = 0; r < n; r++)
            for (uint64_t j = 0; j < k; j++) V[r * k + j] = V[r * n + rec[j].index];
        // S keeps the kept diagonal: k × k, read before it is overwritten in order
        for (uint64_t j = 0; j < k; j++) {
            uint64_t i = rec[j].index;
            A[j] = A[i * n + i];   // j ≤ i, and position j of row 0 is read only when i = 0
        }
        for (uint64_t j = k; j-- > 0;) {
            T d = A[j];
            for (uint64_t q = 0; q < k; q++) A[j * k + q] = q == j ? d : E::zero();
        }
        *rank = k;
    }
    return converged;
}
