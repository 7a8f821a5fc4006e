// The counting sort and grade (9086, 9087) of long vectors on the worker
// threads: each piece of the argument counts its own values, the counts give
// every piece its own run of positions per value (so the grade stays
// stable), and the pieces fill or scatter into the result side by side.
#include "ibeamx_args.h"
#include "ibeamx.h"
#include <cstring>
#include <cwchar>
#include "heap.h"
#include "match.h"
#include "parallel.h"
#include "startup.h"
#include "util.h"

namespace {

// Tuned: below this many elements one thread does it sooner than the pool
// wakes; above this range the per-piece tables outgrow the caches.
constexpr uint64_t PAR_COUNT_MIN = uint64_t(1) << 18;
constexpr uint64_t PAR_COUNT_RANGE = uint64_t(1) << 16;
constexpr uint64_t PIECES_MOST = 64;
constexpr uint64_t PIECE_LEAST = uint64_t(1) << 15;
// The first pass counts into a window of this many values around the first
// element (four interleaved tables a piece); only a value outside it costs a
// pass for the range. Tuned: the four stay in the second-level cache.
constexpr uint32_t PAR_WINDOW = 4096;

// One run's work, read by every piece. Nothing is allocated while a run is
// on, so the heap pointers stay where they are.
struct count_work {
    const int32_t* v;
    uint64_t n, pieces;
    int32_t lo;
    uint64_t range;
    uint32_t* tables;        // a table a piece, stride apart: counts, then first positions
    uint64_t stride, offset; // value lo+k is entry offset+k of a piece's table
    uint32_t base;           // the window pass: the value of entry 0
    uint8_t outside[PIECES_MOST];
    int32_t* out;
    int32_t io;
    int32_t piece_min[PIECES_MOST], piece_max[PIECES_MOST];
    uint64_t* value_ends;    // sort: where each value's run ends in the result
    int32_t* lines;          // grade: each piece's write-combining lines, or null
    uint64_t line_ints;      // their length per piece
} work;

inline uint64_t piece_start(uint64_t p) { return p * work.n / work.pieces; }

// A chunk's left pointer, counted from 0 in 64-byte steps, is its first piece.
template <class F> void each_piece(parallel_job* job, F f) {
    uint64_t p0 = reinterpret_cast<uintptr_t>(job->left) / 64;
    uint64_t p1 = p0 + job->count;
    if (p1 > work.pieces) p1 = work.pieces;
    for (uint64_t p = p0; p < p1; p++) f(p, piece_start(p), piece_start(p + 1));
}

void run_pieces(void (*kernel)(parallel_job*)) {
    parallel_job job{kernel, nullptr, 512, nullptr, 512, nullptr, 512, work.pieces, 0, 0, 0, 0};
    parallel_run(&job);
}

void piece_range(parallel_job* job) {
    each_piece(job, [](uint64_t p, uint64_t a, uint64_t b) {
        int32_t lo, hi;
        vector_max_min(ET_INT32, b - a, work.v + a, &lo, &hi);
        work.piece_min[p] = lo;
        work.piece_max[p] = hi;
    });
}

void piece_count_window(parallel_job* job) {
    each_piece(job, [](uint64_t p, uint64_t a, uint64_t b) {
        uint32_t* t0 = work.tables + p * work.stride;
        uint32_t *t1 = t0 + PAR_WINDOW, *t2 = t1 + PAR_WINDOW, *t3 = t2 + PAR_WINDOW;
        memset(t0, 0, 4 * PAR_WINDOW * 4);
        const int32_t* v = work.v;
        uint32_t base = work.base, mask = PAR_WINDOW - 1, out = 0;
        uint64_t i = a;
        for (; i + 4 <= b; i += 4) {
            uint32_t d0 = uint32_t(v[i]) - base, d1 = uint32_t(v[i + 1]) - base;
            uint32_t d2 = uint32_t(v[i + 2]) - base, d3 = uint32_t(v[i + 3]) - base;
            out |= (d0 | d1 | d2 | d3) & ~mask;
            t0[d0 & mask]++, t1[d1 & mask]++, t2[d2 & mask]++, t3[d3 & mask]++;
        }
        for (; i < b; i++) {
            uint32_t d = uint32_t(v[i]) - base;
            out |= d & ~mask;
            t0[d & mask]++;
        }
        for (uint32_t k = 0; k < PAR_WINDOW; k++) t0[k] += t1[k] + t2[k] + t3[k];
        work.outside[p] = out != 0;
    });
}

void piece_count(parallel_job* job) {
    each_piece(job, [](uint64_t p, uint64_t a, uint64_t b) {
        uint32_t* t = work.tables + p * work.stride;
        memset(t, 0, work.range * 4);
        const int32_t* v = work.v;
        uint32_t lo = uint32_t(work.lo);
        for (uint64_t i = a; i < b; i++) t[uint32_t(v[i]) - lo]++;
    });
}

void piece_scatter(parallel_job* job) {
    each_piece(job, [](uint64_t p, uint64_t a, uint64_t b) {
        uint32_t* pos = work.tables + p * work.stride + work.offset;
        if (work.lines) {
            int32_t* l = work.lines + p * work.line_ints;
            l += ((64 - (reinterpret_cast<uintptr_t>(l) & 63)) & 63) / 4;
            uint8_t* fill = reinterpret_cast<uint8_t*>(l + work.range * 16);
            kx_scatter_combined(work.v + a, b - a, work.lo, work.range, pos, work.out, work.io + int32_t(a), l, fill,
                                fill + work.range);
            return;
        }
        const int32_t* v = work.v;
        int32_t* out = work.out;
        uint32_t lo = uint32_t(work.lo);
        int32_t io = work.io;
        for (uint64_t i = a; i < b; i++) out[pos[uint32_t(v[i]) - lo]++] = int32_t(i) + io;
    });
}

// The result's positions a to b hold the values whose runs cross them.
void piece_fill(parallel_job* job) {
    each_piece(job, [](uint64_t, uint64_t a, uint64_t b) {
        const uint64_t* ends = work.value_ends;
        uint64_t lo = 0, hi = work.range;   // the first value whose run ends past a
        while (lo < hi) {
            uint64_t m = (lo + hi) / 2;
            if (ends[m] > a) hi = m;
            else lo = m + 1;
        }
        for (uint64_t k = lo, at = a; at < b; k++) {
            uint64_t e = ends[k] < b ? ends[k] : b;
            wmemset(reinterpret_cast<wchar_t*>(work.out + at), wchar_t(int32_t(uint32_t(work.lo) + uint32_t(k))), e - at);
            at = e;
        }
    });
}

}  // namespace

// Sorts (grade false) or grades the int32 vector argument on the worker
// threads; false, having done nothing, when it is too short or its range too
// wide for this road or only one thread may run.
bool kx_counting_parallel(bool grade) {
    pocket* r = kx_right();
    uint64_t n = r->w[0];
    if (n < PAR_COUNT_MIN || apl_max_threads < 2 || n > 2147483647u) return false;
    uint64_t pieces = uint64_t(apl_max_threads);
    if (pieces > PIECES_MOST) pieces = PIECES_MOST;
    if (pieces > n / PIECE_LEAST) pieces = n / PIECE_LEAST;
    work.n = n;
    work.pieces = pieces;

    // Counts in the window around the first element, in one pass.
    temps_node tables;
    temps_push(&tables, pocket_alloc(ET_INT32, 1, pieces * 4 * PAR_WINDOW));
    work.v = kx_data<int32_t>(kx_right());
    int64_t b = int64_t(work.v[0]) - PAR_WINDOW / 2;
    if (b < INT32_MIN) b = INT32_MIN;
    if (b > int64_t(INT32_MAX) - PAR_WINDOW + 1) b = int64_t(INT32_MAX) - PAR_WINDOW + 1;
    work.base = uint32_t(int32_t(b));
    work.stride = 4 * PAR_WINDOW;
    work.tables = kx_data<uint32_t>(as_pocket(tables.pocket));
    run_pieces(piece_count_window);
    bool outside = false;
    for (uint64_t p = 0; p < pieces; p++) outside |= work.outside[p] != 0;
    int32_t lo, hi;
    uint64_t range;
    if (!outside) {
        uint64_t first = PAR_WINDOW, last = 0;
        for (uint64_t p = 0; p < pieces; p++) {
            const uint32_t* t = work.tables + p * work.stride;
            for (uint64_t k = 0; k < PAR_WINDOW; k++)
                if (t[k]) {
                    if (k < first) first = k;
                    if (k > last) last = k;
                }
        }
        lo = int32_t(work.base + uint32_t(first));
        hi = int32_t(work.base + uint32_t(last));
        range = last - first + 1;
        work.offset = first;
    } else {
        temps_pop(&tables);
        release_slot(&tables.pocket);
        work.v = kx_data<int32_t>(kx_right());
        run_pieces(piece_range);
        lo = work.piece_min[0], hi = work.piece_max[0];
        for (uint64_t p = 1; p < pieces; p++) {
            if (work.piece_min[p] < lo) lo = work.piece_min[p];
            if (work.piece_max[p] > hi) hi = work.piece_max[p];
        }
        range = uint64_t(int64_t(hi) - lo) + 1;
        if (range > PAR_COUNT_RANGE) return false;
        temps_push(&tables, pocket_alloc(ET_INT32, 1, pieces * range));
        work.v = kx_data<int32_t>(kx_right());
        work.tables = kx_data<uint32_t>(as_pocket(tables.pocket));
        work.stride = range;
        work.offset = 0;
        work.lo = lo;
        work.range = range;
        run_pieces(piece_count);
    }

    // The run ends and the grade's lines in one scratch vector; the result last.
    bool combine = grade && range <= KX_COMBINE_RANGE && n / pieces >= 64 * range;
    uint64_t line_ints = combine ? range * 16 + 16 + range / 2 + 1 : 0;
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_INT32, 1, 2 * range + pieces * line_ints));
    kx_result_vector(ET_INT32, n);
    work.v = kx_data<int32_t>(kx_right());
    work.lo = lo;
    work.range = range;
    work.tables = kx_data<uint32_t>(as_pocket(tables.pocket));
    work.value_ends = kx_data<uint64_t>(as_pocket(extra.pocket));
    work.lines = combine ? reinterpret_cast<int32_t*>(work.value_ends + range) : nullptr;
    work.line_ints = line_ints;
    work.out = kx_data<int32_t>(as_pocket(Rslt.pocket));
    work.io = int32_t(index_origin());

    // Value-major, piece-minor: a value's elements of earlier pieces first.
    uint64_t at = 0;
    for (uint64_t k = 0; k < range; k++) {
        for (uint64_t p = 0; p < pieces; p++) {
            uint32_t* c = work.tables + p * work.stride + work.offset + k;
            uint32_t m = *c;
            *c = uint32_t(at);
            at += m;
        }
        work.value_ends[k] = at;
    }
    run_pieces(grade ? piece_scatter : piece_fill);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    temps_pop(&tables);
    release_slot(&tables.pocket);
    return true;
}
