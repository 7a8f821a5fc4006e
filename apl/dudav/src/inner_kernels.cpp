// The numeric kernels of +.×: the accumulator choice, the row-update and dot
// loops of every (left, right, accumulator) triple, and the blocked, vectorised
// float64 product that large matrices take.
//
// Every sum is accumulated in increasing k from zero, product rounded before
// the add (no fused multiply-add), so results do not depend on the path taken.
#ifdef __clang__
#pragma clang fp contract(off)
#else
#pragma GCC optimize("fp-contract=off")
#endif
#pragma GCC diagnostic ignored "-Wpsabi"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "arith.h"
#include "cpufeatures.h"
#include "error.h"
#include "parallel.h"
#include "products.h"
#include "root.h"
#include "util.h"

namespace {

// ---- the plain forms ----
// Dot form (one column): no element is skipped. Row-update form: a zero
// multiplier skips the whole right row.
// An interrupt that will be taken: the loops stop at the next row or block,
// on a worker thread as on the interpreter thread, which takes it once the
// kernel has returned (only it clears the flag).
inline bool product_interrupt_due() { return interrupts_allowed && weak_interrupt_waiting(); }

template <class L, class R, class Acc, class Ops>
void row_update(const L* a, const R* b, Acc* c, uint64_t rows, uint64_t n, uint64_t cols) {
    Ops ops;
    if (cols == 1) {
        for (uint64_t i = 0; i < rows; i++, a += n) {
            if ((i & 1023) == 1023 && product_interrupt_due()) return;
            Acc s = c[i];
            for (uint64_t k = 0; k < n; k++) s = ops.add(s, ops.mul(ops.from(a[k]), ops.from(b[k])));
            c[i] = s;
        }
        return;
    }
    for (uint64_t i = 0; i < rows; i++, a += n, c += cols) {
        if (product_interrupt_due()) return;
        for (uint64_t k = 0; k < n; k++) {
            Acc x = ops.from(a[k]);
            if (ops.is_zero(x)) continue;
            const R* br = b + k * cols;
            for (uint64_t j = 0; j < cols; j++) c[j] = ops.add(c[j], ops.mul(x, ops.from(br[j])));
        }
    }
}

struct int32_ops {
    template <class T> int32_t from(T v) const { return int32_t(v); }
    bool is_zero(int32_t x) const { return x == 0; }
    int32_t mul(int32_t x, int32_t y) const { return x * y; }
    int32_t add(int32_t x, int32_t y) const { return x + y; }
};

struct float64_ops {
    template <class T> double from(T v) const { return double(v); }
    bool is_zero(double x) const { return x == 0.0; }
    double mul(double x, double y) const { return x * y; }
    double add(double x, double y) const { return x + y; }
};

struct cmpx_ops {
    template <class T> acc_complex from(T v) const { return acc_complex{double(v), 0.0}; }
    acc_complex from(acc_complex v) const { return v; }
    bool is_zero(const acc_complex& x) const { return x.re == 0.0 && x.im == 0.0; }
    acc_complex mul(const acc_complex& x, const acc_complex& y) const {
        return acc_complex{x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
    }
    acc_complex add(const acc_complex& x, const acc_complex& y) const { return acc_complex{x.re + y.re, x.im + y.im}; }
};

// Decimal: c + (a × b) in the dot form and c + (b × x) in the row-update form;
// multiplication is commutative in decimal128, so one rule serves both.
struct decimal_ops {
    decQuad from(const decQuad& v) const { return v; }
    bool is_zero(const decQuad& x) const { return dq_is_zero(x); }
    decQuad mul(const decQuad& x, const decQuad& y) const { return dq_multiply(y, x); }
    decQuad add(const decQuad& x, const decQuad& y) const { return dq_add(x, y); }
};

// ---- the blocked float64 product ----
// Two shapes of blocking share one register tile of MR rows by NV vectors of
// W lanes, each sum loaded from the result, stepped in increasing k and
// stored back, so both give the ordered sums bit for bit.
//
// Packed (SSE2 and AVX2): per column panel of at most NC columns and k block
// of at most KC rows, the right block is packed into strips of NR = NV × W
// columns, and per row block of MC rows the left block into panels of MR
// rows, both k-major and zero-padded. A strip stays in the first-level cache
// while the row panels of the block (in the second) stream past it.
// Tuned for AVX2 on a 32 KB first and 512 KB second level: a strip of KC
// rows takes 20 KB, a row block (MC × KC) 360 KB, and the right panel
// (KC × NC) sits in the third level; longer k blocks measured slower, though
// each k block is one more pass over the result. 6 rows by 2 vectors: 12
// sums, the strip's 2 vectors, a broadcast and a product fill the 16
// registers (SSE2 takes the same tile on half the lanes).
struct tile_sse2 { static constexpr uint64_t MR = 6, KC = 320, MC = 144, NC = 1024; static constexpr int NV = 2; };
struct tile_avx2 { static constexpr uint64_t MR = 6, KC = 320, MC = 144, NC = 1024; static constexpr int NV = 2; };
// Strips (AVX-512): the right argument is packed per (k block of KC rows,
// column panel of NC_STRIPS strips); the left rows are read in place.
// Tuned: 4 rows by 3 vectors; a strip of KC rows stays in the first- or
// second-level cache, a panel of NC_STRIPS strips in the second (fewer k
// blocks measured better than a strip that fits the first level).
struct tile_avx512 { static constexpr uint64_t MR = 4, KC = 256, NC_STRIPS = 6; static constexpr int NV = 3; };
// Rows per work chunk of the worker threads: a multiple of every road's MR.
constexpr uint64_t CHUNK_ROWS = 24;
// Below this many multiply-adds the plain loop is as quick (tuned).
constexpr uint64_t BLOCKED_MIN_WORK = 4096;
// From this many multiply-adds the row groups go to the worker threads (tuned).
constexpr uint64_t PARALLEL_MIN_WORK = uint64_t(1) << 21;

// Per-thread packing buffer, grown on demand and kept for the thread's life.
thread_local double* pack_buffer = nullptr;
thread_local uint64_t pack_capacity = 0;

double* pack_space(uint64_t doubles) {
    if (doubles > pack_capacity) {
        free(pack_buffer);
        pack_buffer = static_cast<double*>(aligned_alloc(64, (doubles * 8 + 63) / 64 * 64));
        pack_capacity = pack_buffer ? doubles : 0;
    }
    return pack_buffer;
}

typedef double v8d __attribute__((vector_size(64)));
typedef double v4d __attribute__((vector_size(32)));
typedef double v2d __attribute__((vector_size(16)));
inline v8d splat(v8d*, double d) {
    v8d v = {d};
    return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
}
inline v4d splat(v4d*, double d) {
    v4d v = {d};
    return __builtin_shufflevector(v, v, 0, 0, 0, 0);
}
inline v2d splat(v2d*, double d) {
    v2d v = {d};
    return __builtin_shufflevector(v, v, 0, 0);
}

template <class V, int W, uint64_t MR, int NV, uint64_t KC, uint64_t NC_STRIPS, class L, class R>
inline void blocked_rows(const L* a, const R* b, double* c, uint64_t row0, uint64_t row1, uint64_t n,
                         uint64_t cols, double* pack) {
    constexpr uint64_t NR = uint64_t(NV) * W;
    constexpr uint64_t NC = NR * NC_STRIPS;
    for (uint64_t jc = 0; jc < cols; jc += NC) {
        uint64_t nc = cols - jc < NC ? cols - jc : NC;
        uint64_t strips = (nc + NR - 1) / NR;
        for (uint64_t k0 = 0; k0 < n; k0 += KC) {
            if (product_interrupt_due()) return;
            uint64_t kc = n - k0 < KC ? n - k0 : KC;
            // Pack B[k0 .. k0+kc; jc .. jc+nc] strip by strip.
            for (uint64_t s = 0; s < strips; s++) {
                double* d = pack + s * kc * NR;
                uint64_t j0 = jc + s * NR;
                uint64_t w = cols - j0 < NR ? cols - j0 : NR;
                for (uint64_t k = 0; k < kc; k++, d += NR) {
                    const R* src = b + (k0 + k) * cols + j0;
                    uint64_t j = 0;
                    for (; j < w; j++) d[j] = double(src[j]);
                    for (; j < NR; j++) d[j] = 0.0;
                }
            }
            for (uint64_t i = row0; i < row1; i += MR) {
                uint64_t mr = row1 - i < MR ? row1 - i : MR;
                const L* ar[MR];
                for (uint64_t r = 0; r < MR; r++) ar[r] = a + (i + (r < mr ? r : 0)) * n + k0;
                for (uint64_t s = 0; s < strips; s++) {
                    uint64_t j0 = jc + s * NR;
                    uint64_t w = cols - j0 < NR ? cols - j0 : NR;
                    double edge[MR * NR];
                    double* ct;
                    uint64_t ldc;
                    bool whole = mr == MR && w == NR;
                    if (whole) {
                        ct = c + i * cols + j0;
                        ldc = cols;
                    } else {
                        ct = edge;
                        ldc = NR;
                        for (uint64_t r = 0; r < MR; r++)
                            for (uint64_t j = 0; j < NR; j++)
                                edge[r * NR + j] = (r < mr && j < w) ? c[(i + r) * cols + j0 + j] : 0.0;
                    }
                    V acc[MR][NV];
#pragma GCC unroll 8
                    for (uint64_t r = 0; r < MR; r++)
#pragma GCC unroll 8
                        for (int v = 0; v < NV; v++) memcpy(&acc[r][v], ct + r * ldc + v * W, sizeof(V));
                    const double* bp = pack + s * kc * NR;
                    for (uint64_t k = 0; k < kc; k++, bp += NR) {
                        V bv[NV];
#pragma GCC unroll 8
                        for (int v = 0; v < NV; v++) memcpy(&bv[v], bp + v * W, sizeof(V));
#pragma GCC unroll 8
                        for (uint64_t r = 0; r < MR; r++) {
                            const double d = double(ar[r][k]);
                            V x = splat(static_cast<V*>(nullptr), d);
#pragma GCC unroll 8
                            for (int v = 0; v < NV; v++) acc[r][v] += x * bv[v];
                        }
                    }
#pragma GCC unroll 8
                    for (uint64_t r = 0; r < MR; r++)
#pragma GCC unroll 8
                        for (int v = 0; v < NV; v++) memcpy(ct + r * ldc + v * W, &acc[r][v], sizeof(V));
                    if (!whole)
                        for (uint64_t r = 0; r < mr; r++)
                            for (uint64_t j = 0; j < w; j++) c[(i + r) * cols + j0 + j] = edge[r * NR + j];
                }
            }
        }
    }
}

// The register tile over kc steps: ap holds MR left values a step, bp NR
// right ones; ct is the tile's corner in a result of row length ldc. The
// first k block (fresh) starts its sums from zero, so the result need not be
// cleared first: the same sums as from a zeroed result, one pass fewer.
template <class V, int W, uint64_t MR, int NV>
inline void tile_steps(uint64_t kc, const double* ap, const double* bp, double* ct, uint64_t ldc, bool fresh) {
    V acc[MR][NV];
    if (fresh) {
#pragma GCC unroll 8
        for (uint64_t r = 0; r < MR; r++)
#pragma GCC unroll 8
            for (int v = 0; v < NV; v++) acc[r][v] = V{};
    } else {
#pragma GCC unroll 8
        for (uint64_t r = 0; r < MR; r++)
#pragma GCC unroll 8
            for (int v = 0; v < NV; v++) memcpy(&acc[r][v], ct + r * ldc + v * W, sizeof(V));
    }
    // tuned: four steps a round leave the loop's own instructions out of the way of the arithmetic
#pragma GCC unroll 4
    for (uint64_t k = 0; k < kc; k++, ap += MR, bp += NV * W) {
        V bv[NV];
#pragma GCC unroll 8
        for (int v = 0; v < NV; v++) memcpy(&bv[v], bp + v * W, sizeof(V));
#pragma GCC unroll 8
        for (uint64_t r = 0; r < MR; r++) {
            V x = splat(static_cast<V*>(nullptr), ap[r]);
#pragma GCC unroll 8
            for (int v = 0; v < NV; v++) acc[r][v] += x * bv[v];
        }
    }
#pragma GCC unroll 8
    for (uint64_t r = 0; r < MR; r++)
#pragma GCC unroll 8
        for (int v = 0; v < NV; v++) memcpy(ct + r * ldc + v * W, &acc[r][v], sizeof(V));
}

// Right rows k0 .. k0+kc, columns jc .. jc+nc into strips of NR columns, kc
// rows each; read row after row so the reads run straight through memory.
template <uint64_t NR, class R>
inline void pack_right(const R* b, uint64_t cols, uint64_t k0, uint64_t kc, uint64_t jc, uint64_t nc, double* pb) {
    for (uint64_t k = 0; k < kc; k++) {
        const R* src = b + (k0 + k) * cols + jc;
        double* d = pb + k * NR;
        uint64_t j0 = 0;
        for (; j0 + NR <= nc; j0 += NR, d += kc * NR)
#pragma GCC unroll 16
            for (uint64_t j = 0; j < NR; j++) d[j] = double(src[j0 + j]);
        if (j0 < nc) {
            uint64_t j = 0;
            for (; j0 + j < nc; j++) d[j] = double(src[j0 + j]);
            for (; j < NR; j++) d[j] = 0.0;
        }
    }
}

// Left rows i0 .. i0+h (h ≤ MR), columns k0 .. k0+kc, as one panel: MR values a step.
template <uint64_t MR, class L>
inline void pack_left(const L* a, uint64_t n, uint64_t i0, uint64_t h, uint64_t k0, uint64_t kc, double* d) {
    const L* src[MR];
    for (uint64_t r = 0; r < MR; r++) src[r] = a + (i0 + (r < h ? r : 0)) * n + k0;
    if (h == MR) {
        for (uint64_t k = 0; k < kc; k++, d += MR)
#pragma GCC unroll 8
            for (uint64_t r = 0; r < MR; r++) d[r] = double(src[r][k]);
        return;
    }
    for (uint64_t k = 0; k < kc; k++, d += MR)
        for (uint64_t r = 0; r < MR; r++) d[r] = r < h ? double(src[r][k]) : 0.0;
}

template <uint64_t NR, uint64_t MC, uint64_t NC>
uint64_t packed_doubles(uint64_t kc, uint64_t cols) {
    uint64_t nc = cols < NC ? cols : NC;
    return kc * (MC + (nc + NR - 1) / NR * NR);
}

template <class V, int W, class T, class L, class R>
inline void packed_rows(const L* a, const R* b, double* c, uint64_t row0, uint64_t row1, uint64_t n, uint64_t cols,
                        double* pack) {
    constexpr uint64_t MR = T::MR, NR = uint64_t(T::NV) * W;
    static_assert(T::MC % MR == 0 && T::NC % NR == 0);
    // k blocks of even length, none longer than KC
    const uint64_t kblocks = (n + T::KC - 1) / T::KC, kstep = (n + kblocks - 1) / kblocks;
    double* pa = pack;
    double* pb = pack + kstep * T::MC;
    for (uint64_t jc = 0; jc < cols; jc += T::NC) {
        const uint64_t nc = cols - jc < T::NC ? cols - jc : T::NC;
        const uint64_t strips = (nc + NR - 1) / NR;
        for (uint64_t k0 = 0; k0 < n; k0 += kstep) {
            const uint64_t kc = n - k0 < kstep ? n - k0 : kstep;
            const bool fresh = k0 == 0;
            pack_right<NR>(b, cols, k0, kc, jc, nc, pb);
            for (uint64_t ic = row0; ic < row1; ic += T::MC) {
                if (product_interrupt_due()) return;
                const uint64_t mc = row1 - ic < T::MC ? row1 - ic : T::MC;
                const uint64_t panels = (mc + MR - 1) / MR;
                for (uint64_t p = 0; p < panels; p++) {
                    uint64_t i0 = ic + p * MR;
                    pack_left<MR>(a, n, i0, row1 - i0 < MR ? row1 - i0 : MR, k0, kc, pa + p * kc * MR);
                }
                for (uint64_t s = 0; s < strips; s++) {
                    const uint64_t j0 = jc + s * NR;
                    const uint64_t w = cols - j0 < NR ? cols - j0 : NR;
                    const double* bp = pb + s * kc * NR;
                    for (uint64_t p = 0; p < panels; p++) {
                        const uint64_t i0 = ic + p * MR;
                        const uint64_t h = row1 - i0 < MR ? row1 - i0 : MR;
                        const double* ap = pa + p * kc * MR;
                        if (h == MR && w == NR) {
                            // the next tile's sums come from the outer caches: ask for them now
                            if (p + 1 < panels && row1 - i0 >= 2 * MR)
                                for (uint64_t r = 0; r < MR; r++) {
                                    const double* next = c + (i0 + MR + r) * cols + j0;
                                    __builtin_prefetch(next, 1);
                                    __builtin_prefetch(next + NR - 1, 1);
                                }
                            tile_steps<V, W, MR, T::NV>(kc, ap, bp, c + i0 * cols + j0, cols, fresh);
                            continue;
                        }
                        double edge[MR * NR] = {};
                        if (!fresh)
                            for (uint64_t r = 0; r < h; r++)
                                for (uint64_t j = 0; j < w; j++) edge[r * NR + j] = c[(i0 + r) * cols + j0 + j];
                        tile_steps<V, W, MR, T::NV>(kc, ap, bp, edge, NR, false);
                        for (uint64_t r = 0; r < h; r++)
                            for (uint64_t j = 0; j < w; j++) c[(i0 + r) * cols + j0 + j] = edge[r * NR + j];
                    }
                }
            }
        }
    }
}

using rows_fn = void (*)(const void* a, const void* b, double* c, uint64_t row0, uint64_t row1, uint64_t n,
                         uint64_t cols);

// Rows row0 .. row1 of the result cleared, for the forms that add into it.
inline void clear_rows(double* c, uint64_t row0, uint64_t row1, uint64_t cols) {
    memset(c + row0 * cols, 0, (row1 - row0) * cols * sizeof(double));
}

// Without a packing buffer a chunk takes the plain loop.
template <class L, class R>
void plain_rows(const void* a, const void* b, double* c, uint64_t row0, uint64_t row1, uint64_t n, uint64_t cols) {
    clear_rows(c, row0, row1, cols);
    row_update<L, R, double, float64_ops>(static_cast<const L*>(a) + row0 * n, static_cast<const R*>(b), c + row0 * cols,
                                          row1 - row0, n, cols);
}

template <class L, class R>
__attribute__((target("avx512f"), flatten)) void rows_avx512(const void* a, const void* b, double* c, uint64_t row0, uint64_t row1, uint64_t n, uint64_t cols) {
    using T = tile_avx512;
    double* pack = pack_space(T::KC * T::NV * 8 * T::NC_STRIPS);
    if (!pack) {
        plain_rows<L, R>(a, b, c, row0, row1, n, cols);
        return;
    }
    clear_rows(c, row0, row1, cols);
    blocked_rows<v8d, 8, T::MR, T::NV, T::KC, T::NC_STRIPS>(static_cast<const L*>(a), static_cast<const R*>(b), c, row0, row1, n, cols, pack);
}
template <class L, class R>
__attribute__((target("avx2"), flatten)) void rows_avx2(const void* a, const void* b, double* c, uint64_t row0, uint64_t row1, uint64_t n, uint64_t cols) {
    using T = tile_avx2;
    double* pack = pack_space(packed_doubles<T::NV * 4, T::MC, T::NC>(n < T::KC ? n : T::KC, cols));
    if (!pack) {
        plain_rows<L, R>(a, b, c, row0, row1, n, cols);
        return;
    }
    packed_rows<v4d, 4, T>(static_cast<const L*>(a), static_cast<const R*>(b), c, row0, row1, n, cols, pack);
}
template <class L, class R>
__attribute__((flatten)) void rows_sse2(const void* a, const void* b, double* c, uint64_t row0, uint64_t row1, uint64_t n, uint64_t cols) {
    using T = tile_sse2;
    double* pack = pack_space(packed_doubles<T::NV * 2, T::MC, T::NC>(n < T::KC ? n : T::KC, cols));
    if (!pack) {
        plain_rows<L, R>(a, b, c, row0, row1, n, cols);
        return;
    }
    packed_rows<v2d, 2, T>(static_cast<const L*>(a), static_cast<const R*>(b), c, row0, row1, n, cols, pack);
}

template <class L, class R> rows_fn pick_rows() {
    if (product_road < 0) product_road_limit(2);
    return product_road == 2 ? rows_avx512<L, R> : product_road == 1 ? rows_avx2<L, R> : rows_sse2<L, R>;
}

// What the worker threads read: set by the interpreter thread before a run.
struct blocked_job {
    rows_fn run;
    const void* a;
    const void* b;
    double* c;
    uint64_t rows, n, cols;
} shared_job;

// A chunk's left pointer, counted from 0 in 64-byte steps, is its first row group.
void blocked_chunk(parallel_job* job) {
    uint64_t g0 = reinterpret_cast<uintptr_t>(job->left) / 64;
    uint64_t row0 = g0 * CHUNK_ROWS, row1 = (g0 + job->count) * CHUNK_ROWS;
    if (row1 > shared_job.rows) row1 = shared_job.rows;
    if (row0 < row1) shared_job.run(shared_job.a, shared_job.b, shared_job.c, row0, row1, shared_job.n, shared_job.cols);
}

// No infinity or NaN among count doubles: the magnitude's bits plus one unit
// of the exponent reach the sign bit only from an exponent of all ones. Bit
// operations only, so no floating-point flag is raised and the loop runs in
// vector registers.
bool doubles_finite(const double* p, uint64_t count) {
    typedef uint64_t v2u __attribute__((vector_size(16)));
    const uint64_t magnitude = 0x7fffffffffffffffu, exponent_unit = uint64_t(1) << 52;
    const v2u magnitudes = {magnitude, magnitude}, exponent_units = {exponent_unit, exponent_unit};
    v2u any = {0, 0};
    uint64_t i = 0;
    for (; i + 2 <= count; i += 2) {
        v2u x;
        memcpy(&x, p + i, sizeof x);
        any |= (x & magnitudes) + exponent_units;
    }
    uint64_t last = 0;
    if (i < count) {
        memcpy(&last, p + i, sizeof last);
        last = (last & magnitude) + exponent_unit;
    }
    return ((any[0] | any[1] | last) >> 63) == 0;
}

template <class T> bool all_finite(const T*, uint64_t) { return true; }
template <> bool all_finite(const double* p, uint64_t count) { return doubles_finite(p, count); }

template <class L, class R>
void float64_product(const L* a, const R* b, double* c, uint64_t rows, uint64_t n, uint64_t cols) {
    uint64_t work = rows * n * cols;
    // The tile does not skip zero multipliers; that is the same sum unless a
    // skipped right row holds an infinity or a NaN.
    if (cols == 1 || work < BLOCKED_MIN_WORK || !all_finite(b, n * cols)) {
        clear_rows(c, 0, rows, cols);
        row_update<L, R, double, float64_ops>(a, b, c, rows, n, cols);
        return;
    }
    rows_fn run = pick_rows<L, R>();
    uint64_t groups = (rows + CHUNK_ROWS - 1) / CHUNK_ROWS;
    if (work < PARALLEL_MIN_WORK || groups < 2) {
        run(a, b, c, 0, rows, n, cols);
    } else {
        shared_job = blocked_job{run, a, b, c, rows, n, cols};
        parallel_job job{blocked_chunk, nullptr, 512, nullptr, 512, nullptr, 512, groups, 0, 0, 0, 0};
        parallel_run(&job);
    }
    // Stopped for an interrupt, the tiles left rows unwritten: zeros keep the
    // result's check quiet until the interrupt is taken.
    if (product_interrupt_due()) clear_rows(c, 0, rows, cols);
}

template <class L>
void float64_by_right(unsigned rt, const L* a, const void* b, double* c, uint64_t rows, uint64_t n, uint64_t cols) {
    switch (rt) {
        case ET_INT8: float64_product(a, static_cast<const int8_t*>(b), c, rows, n, cols); break;
        case ET_INT16: float64_product(a, static_cast<const int16_t*>(b), c, rows, n, cols); break;
        case ET_INT32: float64_product(a, static_cast<const int32_t*>(b), c, rows, n, cols); break;
        default: float64_product(a, static_cast<const double*>(b), c, rows, n, cols); break;
    }
}

template <class L>
void cmpx_by_right(unsigned rt, const L* a, const void* b, acc_complex* c, uint64_t rows, uint64_t n, uint64_t cols) {
    switch (rt) {
        case ET_INT8: row_update<L, int8_t, acc_complex, cmpx_ops>(a, static_cast<const int8_t*>(b), c, rows, n, cols); break;
        case ET_INT16: row_update<L, int16_t, acc_complex, cmpx_ops>(a, static_cast<const int16_t*>(b), c, rows, n, cols); break;
        case ET_INT32: row_update<L, int32_t, acc_complex, cmpx_ops>(a, static_cast<const int32_t*>(b), c, rows, n, cols); break;
        case ET_FLOAT64: row_update<L, double, acc_complex, cmpx_ops>(a, static_cast<const double*>(b), c, rows, n, cols); break;
        default: row_update<L, acc_complex, acc_complex, cmpx_ops>(a, static_cast<const acc_complex*>(b), c, rows, n, cols); break;
    }
}

bool is_small_real(unsigned t) { return t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_FLOAT64; }

// Largest element magnitude of the int32 bound; 0 for a type the bound never admits.
uint64_t int32_bound(unsigned t) { return t == ET_INT8 ? 128 : t == ET_INT16 ? 32768 : 0; }

}  // namespace

void inner_float64_kernel(unsigned lt, unsigned rt, const void* a, const void* b, double* c, uint64_t rows,
                          uint64_t n, uint64_t cols) {
    switch (lt) {
        case ET_INT8: float64_by_right(rt, static_cast<const int8_t*>(a), b, c, rows, n, cols); break;
        case ET_INT16: float64_by_right(rt, static_cast<const int16_t*>(a), b, c, rows, n, cols); break;
        case ET_INT32: float64_by_right(rt, static_cast<const int32_t*>(a), b, c, rows, n, cols); break;
        default: float64_by_right(rt, static_cast<const double*>(a), b, c, rows, n, cols); break;
    }
}

int inner_product_numeric(uint64_t rows, uint64_t n, uint64_t cols) {
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    if (pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY) return 0;
    unsigned lt = pocket_type(lp), rt = pocket_type(rp);
    if (lt >= ACC_TYPES || rt >= ACC_TYPES) return 0;
    if (!(element_type_table[lt].class_bits & ETC_NUMERIC) || !(element_type_table[rt].class_bits & ETC_NUMERIC))
        return 0;
    if (lt == ET_BOOLEAN || rt == ET_BOOLEAN || rows == 0 || cols == 0) return 0;
    uint64_t lcount = 1, rcount = 1;
    for (unsigned k = 0; k < pocket_rank(lp); k++) lcount *= lp->w[k];
    for (unsigned k = 0; k < pocket_rank(rp); k++) rcount *= rp->w[k];
    if (lcount <= 1 || rcount <= 1) return 0;

    unsigned lo = element_type_table[lt].promotion_rank, hi = element_type_table[rt].promotion_rank;
    if (lo > hi) { unsigned t = lo; lo = hi; hi = t; }
    unsigned acc;
    if (hi == 7) {
        acc = ET_CMPX;
    } else {
        uint64_t bl = int32_bound(lt), br = int32_bound(rt);
        unsigned __int128 bound = (unsigned __int128)n * bl * br;
        if (lo <= 1 && hi <= 6 && lt != ET_DECF_DPD && rt != ET_DECF_DPD && bl && br && bound <= 2147483647u)
            acc = ET_INT32;
        else
            acc = float_representation_now() == 1287 ? ET_DECF_DPD : ET_FLOAT64;
    }
    // The kernel table: anything else declines.
    bool fits;
    switch (acc) {
        case ET_INT32: fits = (lt == ET_INT8 && (rt == ET_INT8 || rt == ET_INT16)) || (lt == ET_INT16 && rt == ET_INT8); break;
        case ET_FLOAT64: fits = is_small_real(lt) && is_small_real(rt); break;
        case ET_CMPX: fits = (lt == ET_CMPX || is_small_real(lt)) && (rt == ET_CMPX || is_small_real(rt)); break;
        default: fits = lt == ET_DECF_DPD && rt == ET_DECF_DPD; break;
    }
    if (!fits) return 0;

    uint64_t count = result_accessor.count;
    pocket* z = pocket_alloc(acc, result_accessor.rank, count);
    memcpy(z->w, result_accessor.shape, result_accessor.rank * sizeof(uint64_t));
    // the float64 kernel writes every sum itself
    if (acc != ET_FLOAT64) memset(pocket_data(z), 0, count * element_type_table[acc].bytes);
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    // No allocation from here to the check: the data addresses stay put.
    lp = as_pocket(Larg.pocket);
    rp = as_pocket(Rarg.pocket);
    const void* a = pocket_data(lp);
    const void* b = pocket_data(rp);
    void* c = pocket_data(z);
    switch (acc) {
        case ET_INT32: {
            int32_t* ci = static_cast<int32_t*>(c);
            if (lt == ET_INT16)
                row_update<int16_t, int8_t, int32_t, int32_ops>(static_cast<const int16_t*>(a), static_cast<const int8_t*>(b), ci, rows, n, cols);
            else if (rt == ET_INT16)
                row_update<int8_t, int16_t, int32_t, int32_ops>(static_cast<const int8_t*>(a), static_cast<const int16_t*>(b), ci, rows, n, cols);
            else
                row_update<int8_t, int8_t, int32_t, int32_ops>(static_cast<const int8_t*>(a), static_cast<const int8_t*>(b), ci, rows, n, cols);
            break;
        }
        case ET_FLOAT64: {
            double* cd = static_cast<double*>(c);
            inner_float64_kernel(lt, rt, a, b, cd, rows, n, cols);
            // With finite data an overflow or an invalid operation shows in the sums.
            if (!doubles_finite(cd, count)) {
                release_slot(&Rslt.pocket);
                signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
            }
            break;
        }
        case ET_CMPX: {
            acc_complex* cc = static_cast<acc_complex*>(c);
            switch (lt) {
                case ET_INT8: cmpx_by_right(rt, static_cast<const int8_t*>(a), b, cc, rows, n, cols); break;
                case ET_INT16: cmpx_by_right(rt, static_cast<const int16_t*>(a), b, cc, rows, n, cols); break;
                case ET_INT32: cmpx_by_right(rt, static_cast<const int32_t*>(a), b, cc, rows, n, cols); break;
                case ET_FLOAT64: cmpx_by_right(rt, static_cast<const double*>(a), b, cc, rows, n, cols); break;
                default: cmpx_by_right(rt, static_cast<const acc_complex*>(a), b, cc, rows, n, cols); break;
            }
            for (uint64_t i = 0; i < count; i++)
                if (!std::isfinite(cc[i].re) || !std::isfinite(cc[i].im)) {
                    release_slot(&Rslt.pocket);
                    signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
                }
            break;
        }
        default: {
            dq_status_take();
            row_update<decQuad, decQuad, decQuad, decimal_ops>(static_cast<const decQuad*>(a), static_cast<const decQuad*>(b),
                                                               static_cast<decQuad*>(c), rows, n, cols);
            if (dq_status_take() & (0x02 | 0x08 | 0x10)) {
                release_slot(&Rslt.pocket);
                signal_error(ERR_DOMAIN, 0, 0, "nans", 49);
            }
            break;
        }
    }
    // a kernel that stopped for an interrupt left its result unfinished
    if (product_interrupt_due()) {
        release_slot(&Rslt.pocket);
        take_weak_interrupt("inner", __LINE__);
    }
    if (element_type_table[lt].promotion_rank < 6 && element_type_table[rt].promotion_rank < 6)
        squeeze_array(as_pocket(Rslt.pocket));
    return 1;
}
