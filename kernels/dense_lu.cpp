// Blocked float64 elimination for ⌹ and the fused matrix product under it.
// Panels are factorised with the solver's own pivot rule; the trailing rows
// are then updated by one product per panel, which is where the time goes.
#include "dense_lu.h"
#include <immintrin.h>
#include <cmath>
#include <cstring>
#include "util.h"
#include "error.h"

namespace {

constexpr double MAX_F64 = 1.7976931348623157e308;
constexpr double EPS_F64 = 2.220446049250313e-16;
constexpr double WEAK_PIVOT = 1e-14;

void poll() {
    if (interrupt_requested && interrupts_allowed) {
        interrupt_requested = 0;
        signal_error(ERR_INTERRUPT, 0, 0, "matalg_template", __LINE__);
    }
}

// 6 × 8 tile of C −= A +.× B with k terms.
__attribute__((target("avx2,fma"))) inline void tile_6x8(double* c, uint64_t ldc, const double* a, uint64_t lda,
                                                         const double* b, uint64_t ldb, uint64_t k) {
    __m256d c00 = _mm256_setzero_pd(), c01 = c00, c10 = c00, c11 = c00, c20 = c00, c21 = c00, c30 = c00,
            c31 = c00, c40 = c00, c41 = c00, c50 = c00, c51 = c00;
    for (uint64_t t = 0; t < k; t++) {
        const double* bt = b + t * ldb;
        __m256d b0 = _mm256_loadu_pd(bt), b1 = _mm256_loadu_pd(bt + 4);
        __m256d x = _mm256_broadcast_sd(a + t);
        c00 = _mm256_fmadd_pd(x, b0, c00);
        c01 = _mm256_fmadd_pd(x, b1, c01);
        x = _mm256_broadcast_sd(a + lda + t);
        c10 = _mm256_fmadd_pd(x, b0, c10);
        c11 = _mm256_fmadd_pd(x, b1, c11);
        x = _mm256_broadcast_sd(a + 2 * lda + t);
        c20 = _mm256_fmadd_pd(x, b0, c20);
        c21 = _mm256_fmadd_pd(x, b1, c21);
        x = _mm256_broadcast_sd(a + 3 * lda + t);
        c30 = _mm256_fmadd_pd(x, b0, c30);
        c31 = _mm256_fmadd_pd(x, b1, c31);
        x = _mm256_broadcast_sd(a + 4 * lda + t);
        c40 = _mm256_fmadd_pd(x, b0, c40);
        c41 = _mm256_fmadd_pd(x, b1, c41);
        x = _mm256_broadcast_sd(a + 5 * lda + t);
        c50 = _mm256_fmadd_pd(x, b0, c50);
        c51 = _mm256_fmadd_pd(x, b1, c51);
    }
#define TILE_STORE(r, v0, v1)                                                              \
    _mm256_storeu_pd(c + r * ldc, _mm256_sub_pd(_mm256_loadu_pd(c + r * ldc), v0));     \
    _mm256_storeu_pd(c + r * ldc + 4, _mm256_sub_pd(_mm256_loadu_pd(c + r * ldc + 4), v1))
    TILE_STORE(0, c00, c01);
    TILE_STORE(1, c10, c11);
    TILE_STORE(2, c20, c21);
    TILE_STORE(3, c30, c31);
    TILE_STORE(4, c40, c41);
    TILE_STORE(5, c50, c51);
#undef TILE_STORE
}

// Any smaller tile (edges): one row at a time, 4 columns per vector.
__attribute__((target("avx2,fma"))) void tile_edge(double* c, uint64_t ldc, const double* a, uint64_t lda,
                                                   const double* b, uint64_t ldb, uint64_t m, uint64_t n,
                                                   uint64_t k) {
    for (uint64_t i = 0; i < m; i++) {
        double* ci = c + i * ldc;
        const double* ai = a + i * lda;
        uint64_t j = 0;
        for (; j + 4 <= n; j += 4) {
            __m256d s = _mm256_setzero_pd();
            for (uint64_t t = 0; t < k; t++) s = _mm256_fmadd_pd(_mm256_broadcast_sd(ai + t), _mm256_loadu_pd(b + t * ldb + j), s);
            _mm256_storeu_pd(ci + j, _mm256_sub_pd(_mm256_loadu_pd(ci + j), s));
        }
        for (; j < n; j++) {
            double s = 0;
            for (uint64_t t = 0; t < k; t++) s = std::fma(ai[t], b[t * ldb + j], s);
            ci[j] -= s;
        }
    }
}

// Columns of B per pass: a strip of k rows by this many columns stays in the
// second-level cache while every row block of A runs over it. Tuned.
constexpr uint64_t GEMM_STRIP = 256;
// Terms per pass, so that a 6-row block of A stays in the first-level cache. Tuned.
constexpr uint64_t GEMM_DEPTH = 256;

__attribute__((target("avx2,fma"))) void gemm_sub_avx2(double* c, uint64_t ldc, const double* a, uint64_t lda,
                                                       const double* b, uint64_t ldb, uint64_t m, uint64_t n,
                                                       uint64_t k) {
    for (uint64_t t0 = 0; t0 < k; t0 += GEMM_DEPTH) {
        uint64_t kk = k - t0 < GEMM_DEPTH ? k - t0 : GEMM_DEPTH;
        for (uint64_t j0 = 0; j0 < n; j0 += GEMM_STRIP) {
            uint64_t nn = n - j0 < GEMM_STRIP ? n - j0 : GEMM_STRIP;
            const double* bs = b + t0 * ldb + j0;
            uint64_t i = 0;
            for (; i + 6 <= m; i += 6) {
                const double* ai = a + i * lda + t0;
                double* ci = c + i * ldc + j0;
                uint64_t j = 0;
                for (; j + 8 <= nn; j += 8) tile_6x8(ci + j, ldc, ai, lda, bs + j, ldb, kk);
                if (j < nn) tile_edge(ci + j, ldc, ai, lda, bs + j, ldb, 6, nn - j, kk);
            }
            if (i < m) tile_edge(c + i * ldc + j0, ldc, a + i * lda + t0, lda, bs, ldb, m - i, nn, kk);
        }
    }
}

// y −= f × x over n elements.
__attribute__((target("avx2,fma"))) inline void axpy_sub(double* y, const double* x, double f, uint64_t n) {
    uint64_t j = 0;
    __m256d v = _mm256_set1_pd(f);
    for (; j + 4 <= n; j += 4)
        _mm256_storeu_pd(y + j, _mm256_fnmadd_pd(v, _mm256_loadu_pd(x + j), _mm256_loadu_pd(y + j)));
    for (; j < n; j++) y[j] = std::fma(-f, x[j], y[j]);
}

__attribute__((target("avx2,fma"))) inline void scale_div(double* y, double p, uint64_t n) {
    for (uint64_t j = 0; j < n; j++) y[j] /= p;
}

double measure(double x, double s, int doubled) {
    double t = std::fabs(x) / s;
    return doubled ? t / s : t;
}

}  // namespace

bool dense_lu_available() {
    static const bool ok = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return ok;
}

void dense_gemm_sub(double* c, uint64_t ldc, const double* a, uint64_t lda, const double* b, uint64_t ldb,
                    uint64_t m, uint64_t n, uint64_t k) {
    if (m == 0 || n == 0 || k == 0) return;
    gemm_sub_avx2(c, ldc, a, lda, b, ldb, m, n, k);
}

// The matrix holds, as the work goes on, L with its pivots on the diagonal
// below and U with a unit diagonal above (rows divided by their pivots), so
// that the pivot tests read the same values as the element-generic solver.
__attribute__((target("avx2,fma"))) int dense_lu_solve(double* a, uint64_t n, uint64_t w, double* scales,
                                                       int doubled) {
    double h = MAX_F64, big = 0;
    for (uint64_t k0 = 0; k0 < n; k0 += DENSE_LU_PANEL) {
        uint64_t k1 = n - k0 < DENSE_LU_PANEL ? n : k0 + DENSE_LU_PANEL;
        for (uint64_t j = k0; j < k1; j++) {
            poll();
            // best scaled candidate at or below the diagonal, largest scaled entry above
            uint64_t o = j;
            double t = 0, B = 0;
            for (uint64_t i = j; i < n; i++) {
                double x = measure(a[i * w + j], scales[i], doubled);
                if (t < x) {
                    t = x;
                    o = i;
                }
            }
            for (uint64_t i = 0; i < j; i++) {
                double x = measure(a[i * w + j], scales[i], doubled);
                if (B < x) B = x;
            }
            if (t == 0 || (B != 0 && t / B < WEAK_PIVOT)) return 0;
            if (o != j) {
                double* ro = a + o * w;
                double* rj = a + j * w;
                for (uint64_t q = k0; q < w; q++) {
                    double x = ro[q];
                    ro[q] = rj[q];
                    rj[q] = x;
                }
                double s = scales[o];
                scales[o] = scales[j];
                scales[j] = s;
            }
            double* rj = a + j * w;
            double p = rj[j], av = std::fabs(p);
            if (av < h) h = av;
            if (big < av) big = av;
            if (doubled) av = std::sqrt(av);
            scales[j] /= av;
            if (scales[j] < 1) scales[j] = 1;
            scale_div(rj + j + 1, p, k1 - j - 1);
            for (uint64_t m = j + 1; m < n; m++) {
                double* rm = a + m * w;
                double f = rm[j];
                if (f != 0) axpy_sub(rm + j + 1, rj + j + 1, f, k1 - j - 1);
            }
        }
        // the panel's rows of U to the right of it
        for (uint64_t i = k0; i < k1; i++) {
            double* ri = a + i * w;
            for (uint64_t t = k0; t < i; t++)
                if (ri[t] != 0) axpy_sub(ri + k1, a + t * w + k1, ri[t], w - k1);
            scale_div(ri + k1, ri[i], w - k1);
        }
        // and the trailing rows
        dense_gemm_sub(a + k1 * w + k1, w, a + k1 * w + k0, w, a + k0 * w + k1, w, n - k1, w - k1, k1 - k0);
    }
    if (h < big * (100 * EPS_F64)) return 0;
    // back substitution through the unit upper triangle, a block of rows at a time from the bottom
    uint64_t e = w - n;
    for (uint64_t r1 = n; r1 > 0;) {
        uint64_t r0 = r1 > DENSE_LU_PANEL ? r1 - DENSE_LU_PANEL : 0;
        poll();
        dense_gemm_sub(a + r0 * w + n, w, a + r0 * w + r1, w, a + r1 * w + n, w, r1 - r0, e, n - r1);
        for (uint64_t r = r1; r-- > r0;) {
            const double* rr = a + r * w + n;
            for (uint64_t q = r; q-- > r0;) {
                double f = a[q * w + r];
                if (f != 0) axpy_sub(a + q * w + n, rr, f, e);
            }
        }
        r1 = r0;
    }
    for (uint64_t i = 0; i < n; i++) memmove(a + i * e, a + i * w + n, e * sizeof(double));
    return 1;
}
