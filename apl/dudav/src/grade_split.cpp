// Grades of long vectors split over the worker threads. Each task owns a
// slice of the argument and its own row of bucket counts; the rows are
// summed bucket by bucket in task order, so that equal keys keep their
// positions' order and the grade stays stable. A task stops at a due
// interrupt, which is taken after its run.
#include "grade_split.h"
#include <algorithm>
#include <immintrin.h>
#include <cstring>
#include "grade_poll.h"
#include "parallel_tasks.h"
#include "pocket.h"

namespace {

// The per-slice arrays in extremes_run and spread_run have this many entries, so a task count must
// go through clamp_tasks before it indexes them.
constexpr unsigned MOST_SPLIT_TASKS = 16;    // tuned: more rows of counts cost more than the threads give
constexpr unsigned SPREAD_MOST_BITS = 16;    // tuned: 2^16 buckets of counts per task stay in the second-level cache
// A floor for short vectors: 1,000 items still get 2^10 = 1,024 buckets.
constexpr unsigned SPREAD_LEAST_BITS = 10;
constexpr uint64_t SPREAD_PER_BUCKET = 8;    // tuned: items per bucket aimed at
constexpr uint64_t SPLIT_MAX_BUCKET = 4096;  // tuned: fuller buckets mean clustered values, left to the digit passes
constexpr uint64_t INSERTION_MOST = 48;      // tuned: buckets up to this sort by insertion
constexpr uint64_t SPLIT_PLACE_AHEAD_ITEMS = 16;  // tuned: items per value in a slice from which places are fetched ahead
constexpr uint64_t SPLIT_PLACE_AHEAD_BYTES = 64;  // tuned: how far past its place each value's next line is fetched
// Tested as b & 1023, so checks fall at buckets 0, 1024, 2048 and so on; the value has to stay a
// power of two less one.
constexpr uint64_t SORT_POLL_BUCKETS = 1023;  // tuned: a mask, buckets sorted between interrupt checks

// Sets an upper bound alone. slice_start divides by the count, so callers must pass at least 1.
unsigned clamp_tasks(unsigned tasks) { return tasks < MOST_SPLIT_TASKS ? tasks : MOST_SPLIT_TASKS; }

// First position of slice k; slice k ends where slice k+1 starts, so the slices cover 0..n with no
// gap or overlap. Ten items over 4 tasks start at 0, 2, 5, 7 and end at 10. The product is taken
// in 128 bits because n × k may not fit in 64.
inline uint64_t slice_start(uint64_t n, unsigned tasks, unsigned k) {
    return uint64_t((unsigned __int128)n * k / tasks);
}

// ---- counting ----
struct count_run {
    const void* v;
    // ET_INT16, or else the items are read as int32.
    unsigned vtype;
    uint64_t n, range;
    // Least value of v, subtracted from each item to give its column in a row.
    int64_t lo;
    uint64_t* rows;  // tasks rows of range counts, then offsets
    void* out;
    unsigned out_type;
    int io;
    unsigned tasks;
};

// Hands f each position of slice k with its value's distance from lo. Counting and placing both
// come through here, so they see the same items in the same slices, which the offsets depend on.
template <class V, class F> void each_value(const count_run& c, unsigned k, F f) {
    const V* v = static_cast<const V*>(c.v);
    grade_blocks_or_stop(slice_start(c.n, c.tasks, k), slice_start(c.n, c.tasks, k + 1), [&](uint64_t s, uint64_t e) {
        // Widened before the subtraction, as the distance between two int32 values may not fit in
        // int32. With lo = −5, the value 3 gives 8.
        for (uint64_t j = s; j < e; j++) f(j, uint64_t(int64_t(v[j]) - c.lo));
    });
}

template <class V> void count_slice(const count_run& c, unsigned k) {
    uint64_t* row = c.rows + uint64_t(k) * c.range;
    // Each task clears its own row, so work may arrive with old contents.
    memset(row, 0, c.range * sizeof *row);
    each_value<V>(c, k, [row](uint64_t, uint64_t d) { row[d]++; });
}

// Runs after the rows have been turned from counts into offsets. Tasks write to out together
// without locks because each row's places belong to that task alone.
template <class V, class T> void place_slice(const count_run& c, unsigned k) {
    uint64_t* row = c.rows + uint64_t(k) * c.range;
    T* o = static_cast<T*>(c.out);
    int64_t io = c.io;
    // a slice of many items per value asks for each value's next line of
    // places ahead, as no prefetcher follows so many runs
    uint64_t ahead = c.n / c.tasks >= SPLIT_PLACE_AHEAD_ITEMS * c.range ? SPLIT_PLACE_AHEAD_BYTES / sizeof(T) : 0;
    each_value<V>(c, k, [row, o, io, ahead](uint64_t j, uint64_t d) {
        // The offset moves on with each item, so equal values of one slice take successive places
        // in the order of their positions.
        uint64_t p = row[d]++;
        o[p] = T(int64_t(j) + io);
        // A prefetch does not fault, so the address may lie past the end of out. Ahead is 16
        // places for int32 and 8 for double, or 0 when the slice has few items per value.
        __builtin_prefetch(&o[p + ahead], 1);
    });
}

struct extremes_run {
    const void* v;
    unsigned vtype;
    uint64_t n;
    unsigned tasks;
    // Task k writes entry k and no other; the caller merges them once the tasks have ended.
    int64_t lo[MOST_SPLIT_TASKS], hi[MOST_SPLIT_TASKS];
};

// The extremes of one slice: a plain loop, and eight or sixteen lanes at a
// time where the processor has AVX2.
template <class V> inline void extremes_loop(const V* v, uint64_t b, uint64_t e, int64_t* lo_out, int64_t* hi_out) {
    // Seeding from the first item means the range must not be empty.
    V lo = v[b], hi = v[b];
    for (uint64_t j = b; j < e; j++) {
        lo = v[j] < lo ? v[j] : lo;
        hi = v[j] > hi ? v[j] : hi;
    }
    *lo_out = lo;
    *hi_out = hi;
}

// Built for AVX2 whatever the rest of the program is built for, so it may be called only behind
// the processor check in extremes_of.
template <class V> __attribute__((target("avx2"))) void extremes_wide(const V* v, uint64_t b, uint64_t e,
                                                                      int64_t* lo_out, int64_t* hi_out) {
    // 16 lanes of int16 or 8 of int32.
    constexpr uint64_t lanes = 32 / sizeof(V);
    if (e - b < 2 * lanes) return extremes_loop(v, b, e, lo_out, hi_out);
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + b)), hi = lo;
    uint64_t j = b + lanes;
    for (; j + lanes <= e; j += lanes) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + j));
        if constexpr (sizeof(V) == 2) {
            lo = _mm256_min_epi16(lo, x);
            hi = _mm256_max_epi16(hi, x);
        } else {
            lo = _mm256_min_epi32(lo, x);
            hi = _mm256_max_epi32(hi, x);
        }
    }
    V l[lanes], h[lanes];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l), lo);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(h), hi);
    int64_t a, z;
    // Starting one item back keeps the range non-empty, which extremes_loop needs. With 16 lanes,
    // b = 0 and e = 48 the vector loop ends at j = 48 and this call reads item 47 alone; with e =
    // 40 it ends at 32 and reads 31..39.
    extremes_loop(v, j - 1, e, &a, &z);  // the tail, with one element seen already
    for (uint64_t q = 0; q < lanes; q++) {
        a = l[q] < a ? l[q] : a;
        z = h[q] > z ? h[q] : z;
    }
    *lo_out = a;
    *hi_out = z;
}

template <class V> void extremes_of(const V* v, uint64_t b, uint64_t e, int64_t* lo, int64_t* hi) {
    // Asked once per item type, on the first call, and kept.
    static const bool wide = __builtin_cpu_supports("avx2");
    *lo = v[b], *hi = v[b];
    // Works block by block so that a due interrupt can end the slice early; *lo and *hi then cover
    // just the blocks done.
    grade_blocks_or_stop(b, e, [&](uint64_t s, uint64_t t) {
        int64_t l, h;
        if (wide) extremes_wide(v, s, t, &l, &h);
        else extremes_loop(v, s, t, &l, &h);
        *lo = l < *lo ? l : *lo;
        *hi = h > *hi ? h : *hi;
    });
}

void extremes_task(void* context, unsigned k) {
    extremes_run& x = *static_cast<extremes_run*>(context);
    uint64_t b = slice_start(x.n, x.tasks, k), e = slice_start(x.n, x.tasks, k + 1);
    if (x.vtype == ET_INT16) extremes_of(static_cast<const int16_t*>(x.v), b, e, &x.lo[k], &x.hi[k]);
    else extremes_of(static_cast<const int32_t*>(x.v), b, e, &x.lo[k], &x.hi[k]);
}

void count_task(void* context, unsigned k) {
    const count_run& c = *static_cast<count_run*>(context);
    if (c.vtype == ET_INT16) count_slice<int16_t>(c, k);
    else count_slice<int32_t>(c, k);
}

void place_task(void* context, unsigned k) {
    const count_run& c = *static_cast<count_run*>(context);
    // An out_type other than ET_INT32 is written as double.
    bool narrow = c.vtype == ET_INT16, whole = c.out_type == ET_INT32;
    if (narrow && whole) place_slice<int16_t, int32_t>(c, k);
    else if (narrow) place_slice<int16_t, double>(c, k);
    else if (whole) place_slice<int32_t, int32_t>(c, k);
    else place_slice<int32_t, double>(c, k);
}

// ---- spread ----
struct keyed {
    // Unsigned, ordered so that an ascending sort gives the wanted grade in either direction.
    uint64_t key;
    // The position in v. Its 32 bits are why grade_spread_split refuses longer vectors; with
    // padding the struct takes 16 bytes, the two words per item that the work area allows for.
    uint32_t at;
};

struct spread_run {
    const uint8_t* d;
    unsigned type;
    // All ones for a descending grade, else 0; xored into each key.
    uint64_t n, flip;
    int direction;
    unsigned tasks, bits;
    uint64_t buckets;
    uint64_t* k0;
    keyed* b0;
    // Each item's bucket, kept from the counting pass so that the scatter need not derive it
    // again.
    uint32_t* ids;
    uint32_t* rows;  // tasks rows of bucket counts, then offsets
    void* out;
    unsigned out_type;
    int io;
    // the slices' extremes (doubles as bits for floats), the bucket ranges' sums and fullest buckets
    uint64_t lo[MOST_SPLIT_TASKS], hi[MOST_SPLIT_TASKS];
    // sum[r] is first the number of items in bucket range r, then the place where that range
    // starts.
    uint64_t sum[MOST_SPLIT_TASKS], fullest[MOST_SPLIT_TASKS];
    double flo, fhi, scale;
    uint64_t klo;
    unsigned shift;
};

// Maps a double to an unsigned integer of the same order: negatives have all bits inverted, others
// have the sign bit set. So −1.0 becomes 0x400FFFFFFFFFFFFF and 1.0 becomes 0xBFF0000000000000,
// which is greater.
inline uint64_t float_key(double x) {
    if (x == 0) x = 0;  // −0 and 0 are one value
    uint64_t v;
    memcpy(&v, &x, 8);
    return v >> 63 ? ~v : v | (uint64_t(1) << 63);
}

void keys_task(void* context, unsigned k) {
    spread_run& s = *static_cast<spread_run*>(context);
    uint64_t b = slice_start(s.n, s.tasks, k), e = slice_start(s.n, s.tasks, k + 1);
    if (s.type == ET_FLOAT64) {
        const double* x = reinterpret_cast<const double*>(s.d);
        double lo = x[b], hi = x[b];
        grade_blocks_or_stop(b, e, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) {
                double v = x[j];
                lo = v < lo ? v : lo;
                hi = v > hi ? v : hi;
                // Xor with all ones reverses unsigned order and leaves equal keys equal, so ties
                // still go by position when grading down.
                s.k0[j] = float_key(v) ^ s.flip;
            }
        });
        memcpy(&s.lo[k], &lo, 8);
        memcpy(&s.hi[k], &hi, 8);
    } else {
        // Integer extremes are taken over the finished keys, flip included: grading down, lo comes
        // from the greatest value. The float branch keeps extremes of the plain values instead.
        uint64_t lo = ~uint64_t(0), hi = 0;
        grade_blocks_or_stop(b, e, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) {
                uint64_t v;
                memcpy(&v, s.d + 8 * j, 8);
                // Inverting the sign bit turns signed order into unsigned order: −1 becomes
                // 0x7FFFFFFFFFFFFFFF and 0 becomes 0x8000000000000000.
                uint64_t key = v ^ (uint64_t(1) << 63) ^ s.flip;
                s.k0[j] = key;
                lo = key < lo ? key : lo;
                hi = key > hi ? key : hi;
            }
        });
        s.lo[k] = lo;
        s.hi[k] = hi;
    }
}

void ids_task(void* context, unsigned k) {
    spread_run& s = *static_cast<spread_run*>(context);
    uint64_t b = slice_start(s.n, s.tasks, k), e = slice_start(s.n, s.tasks, k + 1);
    uint32_t* row = s.rows + uint64_t(k) * s.buckets;
    memset(row, 0, s.buckets * sizeof *row);
    uint64_t top = s.buckets - 1;
    if (s.type == ET_FLOAT64) {
        const double* x = reinterpret_cast<const double*>(s.d);
        grade_blocks_or_stop(b, e, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) {
                // Grading down measures from the top, so bucket 0 takes the greatest values. With
                // values 0..10 and 1,024 buckets the scale is 102.3: the value 1 goes to bucket
                // 102 going up and 920 going down.
                double p = s.direction == 1 ? (x[j] - s.flo) * s.scale : (s.fhi - x[j]) * s.scale;
                uint64_t id = uint64_t(p);
                // Rounding in the scale could carry the extreme value past the last bucket.
                id = id < top ? id : top;
                s.ids[j] = uint32_t(id);
                row[id]++;
            }
        });
    } else {
        grade_blocks_or_stop(b, e, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) {
                // Needs no clamp: the shift was chosen so that the greatest key still gives an id
                // below the bucket count.
                uint64_t id = (s.k0[j] - s.klo) >> s.shift;
                s.ids[j] = uint32_t(id);
                row[id]++;
            }
        });
    }
}

// From here tasks divide the buckets, not the items: 1,024 buckets over 3 tasks start at 0, 341
// and 682.
inline uint64_t bucket_start(const spread_run& s, unsigned r) { return s.buckets * r / s.tasks; }

// Bucket totals of a range of buckets, and its fullest bucket.
void totals_task(void* context, unsigned r) {
    spread_run& s = *static_cast<spread_run*>(context);
    uint64_t sum = 0, most = 0;
    for (uint64_t b = bucket_start(s, r); b < bucket_start(s, r + 1); b++) {
        uint64_t t = 0;
        for (unsigned k = 0; k < s.tasks; k++) t += s.rows[k * s.buckets + b];
        sum += t;
        most = t > most ? t : most;
    }
    s.sum[r] = sum;
    s.fullest[r] = most;
}

// The counts of a range of buckets become each task's first place in them.
void offsets_task(void* context, unsigned r) {
    spread_run& s = *static_cast<spread_run*>(context);
    // By now the caller has replaced the range's total with its starting place.
    uint64_t at = s.sum[r];
    for (uint64_t b = bucket_start(s, r); b < bucket_start(s, r + 1); b++)
        for (unsigned k = 0; k < s.tasks; k++) {
            // Tasks are walked inside each bucket, so items of earlier slices come first. If two
            // tasks have 2 and 3 items in one bucket and 1 and 4 in the next, the places from 0
            // are 0, 2, 5 and 6.
            uint32_t t = s.rows[k * s.buckets + b];
            s.rows[k * s.buckets + b] = uint32_t(at);
            at += t;
        }
}

void scatter_task(void* context, unsigned k) {
    spread_run& s = *static_cast<spread_run*>(context);
    uint64_t b = slice_start(s.n, s.tasks, k), e = slice_start(s.n, s.tasks, k + 1);
    uint32_t* row = s.rows + uint64_t(k) * s.buckets;
    grade_blocks_or_stop(b, e, [&](uint64_t from, uint64_t to) {
        // Each write advances the row, so afterwards the last task's row holds the end of each
        // bucket, which bucket_sort_task reads.
        for (uint64_t j = from; j < to; j++) s.b0[row[s.ids[j]]++] = keyed{s.k0[j], uint32_t(j)};
    });
}

template <class T> void bucket_sort_task(spread_run& s, unsigned r) {
    const uint32_t* ends = s.rows + uint64_t(s.tasks - 1) * s.buckets;
    uint64_t b0 = bucket_start(s, r), b1 = bucket_start(s, r + 1);
    // A bucket starts where the one before it ends, even when that one belongs to another task's
    // range.
    uint64_t first = b0 == 0 ? 0 : ends[b0 - 1];
    uint64_t start = first;
    for (uint64_t b = b0; b < b1; b++) {
        // Leaves this range of out unwritten; the caller's grade_poll takes the interrupt after
        // the run.
        if ((b & SORT_POLL_BUCKETS) == 0 && grade_interrupt_due()) return;
        uint64_t end = ends[b];
        keyed* v = s.b0;
        // Takes empty buckets too, for which the insertion sort does nothing. It compares keys
        // alone, as the scatter has already put equal keys in position order.
        if (end - start <= INSERTION_MOST) {
            insertion_sort_run(v, start, end);
        } else {
            // positions break ties: the order stays stable
            std::sort(v + start, v + end,
                      [](const keyed& a, const keyed& b) { return a.key < b.key || (a.key == b.key && a.at < b.at); });
        }
        start = end;
    }
    T* o = static_cast<T*>(s.out);
    for (uint64_t j = first; j < start; j++) o[j] = T(int64_t(s.b0[j].at) + s.io);
}

void sort_task(void* context, unsigned r) {
    spread_run& s = *static_cast<spread_run*>(context);
    if (s.out_type == ET_INT32) bucket_sort_task<int32_t>(s, r);
    else bucket_sort_task<double>(s, r);
}

// Least number of bits that gives at most 8 items per bucket on average, held within 10 and 16.
// For 100,000 items 2^13 × 8 = 65,536 is too few, so the answer is 14.
unsigned spread_bits(uint64_t n) {
    unsigned bits = SPREAD_LEAST_BITS;
    while (bits < SPREAD_MOST_BITS && (uint64_t(1) << bits) * SPREAD_PER_BUCKET < n) bits++;
    return bits;
}

}  // namespace

void grade_split_extremes(const void* v, unsigned vtype, uint64_t n, int64_t* lo, int64_t* hi, unsigned tasks) {
    extremes_run x{v, vtype, n, clamp_tasks(tasks), {}, {}};
    parallel_tasks(x.tasks, extremes_task, &x);
    // Comes before the merge, as a slice stopped by an interrupt has incomplete extremes.
    grade_poll();
    *lo = x.lo[0];
    *hi = x.hi[0];
    for (unsigned k = 1; k < x.tasks; k++) {
        *lo = x.lo[k] < *lo ? x.lo[k] : *lo;
        *hi = x.hi[k] > *hi ? x.hi[k] : *hi;
    }
}

uint64_t grade_count_split_words(uint64_t n, uint64_t range, unsigned tasks) {
    tasks = clamp_tasks(tasks);
    // The rows may hold at most a quarter as many counts as there are items. For 1,000,000 items
    // and 8 tasks a range of 10,000 needs 80,000 words, while 40,000 would need 320,000 and gives
    // 0.
    if (tasks < 2 || range * tasks > n / 4) return 0;
    return range * tasks;
}

// Counts each slice into its own row, turns the counts into first places on the calling thread,
// then lets the same slices write their positions. The task count must be the one work was sized
// for.
void grade_count_split(const void* v, unsigned vtype, uint64_t n, int64_t lo, uint64_t range, int direction,
                       void* out, unsigned out_type, int io, uint64_t* work, unsigned tasks) {
    count_run c{v, vtype, n, range, lo, work, out, out_type, io, clamp_tasks(tasks)};
    parallel_tasks(c.tasks, count_task, &c);
    grade_poll();
    uint64_t sum = 0;
    for (uint64_t i = 0; i < range; i++) {
        // Grading down visits the values from the top but still takes the tasks in rising order,
        // so equal values keep their positions' order.
        uint64_t d = direction == 1 ? i : range - 1 - i;
        for (unsigned k = 0; k < c.tasks; k++) {
            uint64_t t = work[k * range + d];
            // Running sum over values, then tasks: if two tasks count 2 and 1 of the first value
            // and 1 and 3 of the next, their places become 0, 2, 3 and 4.
            work[k * range + d] = sum;
            sum += t;
        }
    }
    parallel_tasks(c.tasks, place_task, &c);
    grade_poll();
}

uint64_t grade_spread_split_words(uint64_t n, unsigned tasks) {
    tasks = clamp_tasks(tasks);
    // One word per key, two per keyed item, half a word per bucket id and half per count. For
    // 100,000 items and 8 tasks that is 300,000 + 50,000 + 65,536 + 1 = 415,537. It must agree
    // with the layout set up in grade_spread_split.
    return 3 * n + (n + 1) / 2 + (uint64_t(tasks) << spread_bits(n)) / 2 + 1;
}

// Makes keys and extremes, assigns and counts buckets, totals them, turns counts into places,
// scatters the items and sorts each bucket. Each pass reads what the one before it left in s, and
// grade_poll stands between them so that a stopped pass is not built upon.
bool grade_spread_split(const uint8_t* d, unsigned type, uint64_t n, int direction, void* out, unsigned out_type,
                        int io, uint64_t* work, unsigned tasks) {
    if (n > 0xFFFFFFFFu || (type != ET_FLOAT64 && type != ET_INT64)) return false;
    spread_run s{};
    s.d = d;
    s.type = type;
    s.n = n;
    s.flip = direction == 1 ? 0 : ~uint64_t(0);
    s.direction = direction;
    s.tasks = clamp_tasks(tasks);
    s.bits = spread_bits(n);
    s.buckets = uint64_t(1) << s.bits;
    s.k0 = work;
    s.b0 = reinterpret_cast<keyed*>(work + n);
    s.ids = reinterpret_cast<uint32_t*>(work + 3 * n);
    s.rows = reinterpret_cast<uint32_t*>(work + 3 * n + (n + 1) / 2);
    s.out = out;
    s.out_type = out_type;
    s.io = io;
    parallel_tasks(s.tasks, keys_task, &s);
    grade_poll();
    if (type == ET_FLOAT64) {
        double lo, hi;
        memcpy(&lo, &s.lo[0], 8);
        memcpy(&hi, &s.hi[0], 8);
        for (unsigned k = 1; k < s.tasks; k++) {
            double a, b;
            memcpy(&a, &s.lo[k], 8);
            memcpy(&b, &s.hi[k], 8);
            lo = a < lo ? a : lo;
            hi = b > hi ? b : hi;
        }
        double width = hi - lo;
        // Turns away equal values, whose width is 0, and infinities, whose width is infinite or
        // not a number. Finite extremes so far apart that the difference overflows are turned away
        // too.
        if (!(width > 0) || !(width < 1.0 / 0.0)) return false;
        s.flo = lo;
        s.fhi = hi;
        // Puts the far extreme on the last bucket.
        s.scale = double(s.buckets - 1) / width;
    } else {
        uint64_t lo = s.lo[0], hi = s.hi[0];
        for (unsigned k = 1; k < s.tasks; k++) {
            lo = s.lo[k] < lo ? s.lo[k] : lo;
            hi = s.hi[k] > hi ? s.hi[k] : hi;
        }
        s.klo = lo;
        // Finds the least shift that brings the key span below the bucket count: a span of
        // 1,000,000 with 1,024 buckets gives 1,953 after 9 bits and 976 after 10, so the shift is
        // 10.
        unsigned shift = 0;
        while (shift < 64 && ((hi - lo) >> shift) >= s.buckets) shift++;
        s.shift = shift;
    }
    parallel_tasks(s.tasks, ids_task, &s);
    grade_poll();
    parallel_tasks(s.tasks, totals_task, &s);
    grade_poll();
    uint64_t at = 0;
    for (unsigned r = 0; r < s.tasks; r++) {
        // Still free to refuse here, as sort_task is the first to write to out.
        if (s.fullest[r] > SPLIT_MAX_BUCKET) return false;
        uint64_t t = s.sum[r];
        // Totals become starting places, so that the ranges can be handled apart in offsets_task.
        s.sum[r] = at;
        at += t;
    }
    parallel_tasks(s.tasks, offsets_task, &s);
    grade_poll();
    parallel_tasks(s.tasks, scatter_task, &s);
    grade_poll();
    parallel_tasks(s.tasks, sort_task, &s);
    grade_poll();
    return true;
}
