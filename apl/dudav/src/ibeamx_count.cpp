// Tuning kernels on int32 vectors: the open-addressing hash (9062), the
// counting sort and grade (9086, 9087), the histogram (9032), the count of
// equal positions (9120-9135) and the census of item types (9052).
#include "ibeamx_args.h"
#include "ibeamx.h"
#include <cwchar>
#include <emmintrin.h>
#include <new>
#include "bitcount.h"
#include "heap.h"
#include "ibeam.h"
#include "match.h"
#include "util.h"

namespace {

// A scratch vector on the temporaries stack; its pocket is re-read after any
// allocation, since the heap may move it.
struct scratch {
    temps_node node;
    scratch(unsigned type, uint64_t n) { temps_push(&node, pocket_alloc(type, 1, n)); }
    pocket* p() const { return as_pocket(node.pocket); }
    void drop() {
        temps_pop(&node);
        release_slot(&node.pocket);
    }
};

// The table size of the hash kernels: 256 slots up to 128 elements, then
// between 2c and 4c, always a power of two.
uint64_t hash_slots(uint64_t c) {
    uint64_t x = (c - 1) | 64;
    unsigned lg = 63 - unsigned(__builtin_clzll(x));
    return uint64_t(1) << (lg + 2);
}
inline uint32_t hash_of(int32_t v) { return uint32_t(v) * 0xA92D9B4Fu; }

}  // namespace

// 9062: modes 0-3 and 10-13 (the two differ only in how an empty slot is told).
void kx_hash_int32() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_is(l, ET_INT8)) kx_fail(ERR_DOMAIN, __LINE__);
    pocket* r = kx_right();
    if (!kx_is(r, ET_INT32)) kx_fail(ERR_DOMAIN, __LINE__);
    if (pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    uint64_t c = r->w[0];
    uint64_t slots = hash_slots(c);
    scratch table(ET_INT32, slots);
    memset(pocket_data(table.p()), 0xFF, slots * 4);
    int mode = *kx_data<int8_t>(kx_left());
    if ((mode < 0 || mode > 3) && (mode < 10 || mode > 13)) kx_fail(ERR_DOMAIN, __LINE__);
    mode %= 10;
    static const unsigned result_type[4] = {ET_INT32, ET_BOOLEAN, ET_INT32, ET_INT32};
    if (mode != 2) kx_result_vector(result_type[mode], c);
    const int32_t* v = kx_data<int32_t>(kx_right());
    int32_t* t = kx_data<int32_t>(table.p());
    uint32_t mask = uint32_t(slots - 1);
    void* out = mode == 2 ? nullptr : pocket_data(as_pocket(Rslt.pocket));
    uint64_t distinct = 0;
    for (uint64_t j = 0; j < c; j++) {
        int32_t x = v[j];
        uint32_t h = hash_of(x) & mask;
        int32_t k;
        while ((k = t[h]) >= 0 && v[k] != x) h = (h + 1) & mask;
        bool first = k < 0;
        if (first) t[h] = int32_t(j), k = int32_t(j);
        switch (mode) {
        case 0: static_cast<int32_t*>(out)[j] = k; break;
        case 1: if (first) kx_set_bit(static_cast<uint8_t*>(out), j, 1); break;
        case 3: if (first) static_cast<int32_t*>(out)[distinct] = x; break;
        }
        distinct += first;
    }
    if (mode == 3) pocket_shrink_to(as_pocket(Rslt.pocket), distinct);
    table.drop();
    if (mode == 2) kx_set_result(unsigned_to_scalar(distinct));
}

namespace {

// Counting of small value ranges in one pass: four interleaved count tables
// of this many entries (a tuned size: the four fit the second-level cache)
// around the first element. A value outside the window sends the kernel to
// the general path, which finds the range first.
constexpr uint32_t COUNT_WINDOW = 4096;

// The int32 right argument of 9086 and 9087: false when it is empty.
bool sort_argument() {
    kx_monadic(__LINE__);
    pocket* r = kx_right();
    if (!kx_array(r) || pocket_rank(r) != 1) kx_fail(ERR_RANK, __LINE__);
    if (kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    return r->w[0] != 0;
}

// The counts of the argument's values in a scratch table, lo at index 0, and
// the range in *lo, *hi.
void count_values(scratch*& counts, scratch* storage, int32_t* lo, int32_t* hi) {
    uint64_t n = kx_right()->w[0];
    int64_t b = int64_t(kx_data<int32_t>(kx_right())[0]) - COUNT_WINDOW / 2;
    if (b < INT32_MIN) b = INT32_MIN;
    if (b > int64_t(INT32_MAX) - COUNT_WINDOW + 1) b = int64_t(INT32_MAX) - COUNT_WINDOW + 1;
    // 16-bit counts in four tables stay in the first-level cache; they are
    // added into 32-bit totals before any of them can overflow
    new (storage) scratch(ET_INT32, COUNT_WINDOW + 2 * COUNT_WINDOW);
    uint32_t* t0 = kx_data<uint32_t>(storage->p());
    uint16_t* h = reinterpret_cast<uint16_t*>(t0 + COUNT_WINDOW);
    memset(t0, 0, 3 * COUNT_WINDOW * 4);
    const int32_t* v = kx_data<int32_t>(kx_right());
    uint32_t base = uint32_t(int32_t(b)), outside = 0, mask = COUNT_WINDOW - 1;
    uint16_t *h0 = h, *h1 = h + COUNT_WINDOW, *h2 = h + 2 * COUNT_WINDOW, *h3 = h + 3 * COUNT_WINDOW;
    constexpr uint64_t CHUNK = 4 * 65532;   // three left over go to the first table
    for (uint64_t at = 0; at < n; at += CHUNK) {
        uint64_t end = n - at < CHUNK ? n : at + CHUNK, i = at;
        for (; i + 4 <= end; i += 4) {
            uint32_t d0 = uint32_t(v[i]) - base, d1 = uint32_t(v[i + 1]) - base;
            uint32_t d2 = uint32_t(v[i + 2]) - base, d3 = uint32_t(v[i + 3]) - base;
            outside |= (d0 | d1 | d2 | d3) & ~mask;
            h0[d0 & mask]++, h1[d1 & mask]++, h2[d2 & mask]++, h3[d3 & mask]++;
        }
        for (; i < end; i++) {
            uint32_t d = uint32_t(v[i]) - base;
            outside |= d & ~mask;
            h0[d & mask]++;
        }
        for (uint32_t k = 0; k < COUNT_WINDOW; k++) t0[k] += uint32_t(h0[k]) + h1[k] + h2[k] + h3[k];
        memset(h, 0, 4 * COUNT_WINDOW * 2);
    }
    if (!outside) {
        uint32_t first = COUNT_WINDOW, last = 0;
        for (uint32_t k = 0; k < COUNT_WINDOW; k++) {
            uint32_t c = t0[k];
            if (c) {
                if (first == COUNT_WINDOW) first = k;
                last = k;
            }
        }
        *lo = int32_t(base + first);
        *hi = int32_t(base + last);
        // the counts from lo on
        memmove(t0, t0 + first, (last - first + 1) * 4);
        counts = storage;
        return;
    }
    storage->drop();
    vector_max_min(ET_INT32, n, pocket_data(kx_right()), lo, hi);
    uint64_t range = uint64_t(int64_t(*hi) - *lo) + 1;
    new (storage) scratch(ET_INT32, range);
    uint32_t* cnt = kx_data<uint32_t>(storage->p());
    memset(cnt, 0, range * 4);
    v = kx_data<int32_t>(kx_right());
    for (uint64_t k = 0; k < n; k++) cnt[uint32_t(v[k]) - uint32_t(*lo)]++;
    counts = storage;
}

}  // namespace

// 9086: counting sort.
void kx_counting_sort() {
    if (!sort_argument()) {
        kx_result_vector(ET_INT32, 0);
        return;
    }
    if (kx_counting_parallel(false)) return;
    int32_t lo, hi;
    alignas(scratch) unsigned char room[sizeof(scratch)];
    scratch* counts = nullptr;
    count_values(counts, reinterpret_cast<scratch*>(room), &lo, &hi);
    uint64_t range = uint64_t(int64_t(hi) - lo) + 1;
    uint64_t n = kx_right()->w[0];
    kx_result_vector(ET_INT32, n);
    int32_t* out = kx_data<int32_t>(as_pocket(Rslt.pocket));
    const uint32_t* cnt = kx_data<uint32_t>(counts->p());
    for (uint64_t k = 0; k < range; k++) {
        uint32_t m = cnt[k];
        int32_t x = int32_t(uint32_t(lo) + uint32_t(k));
        // wchar_t is a 32-bit unit here: the library's wide fill stores in vector blocks
        wmemset(reinterpret_cast<wchar_t*>(out), wchar_t(x), m);
        out += m;
    }
    counts->drop();
}

// Write-combining for the grade's scatter: each value's next indices wait in
// a line of their own and go out a cache line at a time with stores that
// bypass the cache, so that a thousand destinations neither each cost a
// page-table walk nor read the lines they overwrite. A value's first line
// is cut short where its destination reaches a line boundary.
namespace {
constexpr uint32_t COMBINE = 16;

}  // namespace

void kx_scatter_combined(const int32_t* v, uint64_t n, int32_t lo, uint64_t range, uint32_t* pos, int32_t* out,
                      int32_t io, int32_t* lines, uint8_t* fill, uint8_t* limit) {
    memset(fill, 0, range);
    for (uint64_t k = 0; k < range; k++) {
        uint32_t head = uint32_t((reinterpret_cast<uintptr_t>(out + pos[k]) & 63) / 4);
        limit[k] = uint8_t(head ? COMBINE - head : COMBINE);
    }
    for (uint64_t i = 0; i < n; i++) {
        uint32_t k = uint32_t(v[i]) - uint32_t(lo);
        int32_t* line = lines + uint64_t(k) * COMBINE;
        uint32_t f = fill[k];
        line[f++] = int32_t(i) + io;
        if (f == limit[k]) {
            int32_t* to = out + pos[k];
            if (f == COMBINE) {
                const __m128i* src = reinterpret_cast<const __m128i*>(line);
                __m128i* dst = reinterpret_cast<__m128i*>(to);
                _mm_stream_si128(dst, _mm_load_si128(src));
                _mm_stream_si128(dst + 1, _mm_load_si128(src + 1));
                _mm_stream_si128(dst + 2, _mm_load_si128(src + 2));
                _mm_stream_si128(dst + 3, _mm_load_si128(src + 3));
            } else {
                memcpy(to, line, f * 4u);
                limit[k] = COMBINE;
            }
            pos[k] += f;
            f = 0;
        }
        fill[k] = uint8_t(f);
    }
    _mm_sfence();
    for (uint64_t k = 0; k < range; k++) memcpy(out + pos[k], lines + k * COMBINE, fill[k] * 4u);
}


// 9087: counting grade, stable, in the index origin.
void kx_counting_grade() {
    if (!sort_argument()) {
        kx_result_vector(ET_INT32, 0);
        return;
    }
    if (kx_counting_parallel(true)) return;
    int32_t lo, hi;
    alignas(scratch) unsigned char room[sizeof(scratch)];
    scratch* counts = nullptr;
    count_values(counts, reinterpret_cast<scratch*>(room), &lo, &hi);
    uint64_t range = uint64_t(int64_t(hi) - lo) + 1;
    uint64_t n = kx_right()->w[0];
    if (n > 2147483647u) kx_fail(ERR_LIMIT, __LINE__);
    bool combine = range <= KX_COMBINE_RANGE && n >= 64 * range;
    // the lines (64-byte aligned within the block), then a fill and a limit byte per value
    scratch lines(ET_INT32, combine ? range * COMBINE + 16 + range / 2 + 1 : 1);
    kx_result_vector(ET_INT32, n);
    uint32_t* pos = kx_data<uint32_t>(counts->p());
    uint32_t s = 0;
    for (uint64_t k = 0; k < range; k++) {
        uint32_t m = pos[k];
        pos[k] = s;
        s += m;
    }
    int32_t* out = kx_data<int32_t>(as_pocket(Rslt.pocket));
    const int32_t* v = kx_data<int32_t>(kx_right());
    int32_t io = index_origin();
    if (combine) {
        int32_t* l = kx_data<int32_t>(lines.p());
        l += ((64 - (reinterpret_cast<uintptr_t>(l) & 63)) & 63) / 4;
        uint8_t* fill = reinterpret_cast<uint8_t*>(l + range * COMBINE);
        kx_scatter_combined(v, n, lo, range, pos, out, io, l, fill, fill + range);
    } else {
        for (uint64_t i = 0; i < n; i++) out[pos[uint32_t(v[i]) - uint32_t(lo)]++] = int32_t(i) + io;
    }
    lines.drop();
    counts->drop();
}

// 9032: how often each value ⎕IO to ⎕IO+b-1 occurs.
void kx_histogram() {
    pocket* l = kx_need_left(__LINE__);
    if (!kx_scalar(l)) kx_fail(ERR_RANK, __LINE__);
    if (!kx_array(l) || !kx_int_type(kx_type(l))) kx_fail(ERR_DOMAIN, __LINE__);
    int64_t b = kx_int_at(l, 0);
    pocket* r = kx_right();
    if (!kx_array(r) || !kx_int_type(kx_type(r))) kx_fail(ERR_DOMAIN, __LINE__);
    uint64_t n = pocket_element_count(r);
    if (b < 0) kx_fail(ERR_DOMAIN, __LINE__);
    if (b == 0 && n) kx_fail(ERR_INDEX, __LINE__);
    if (n >= (uint64_t(1) << 31)) kx_fail(ERR_NONCE, __LINE__);
    int64_t io = index_origin();
    pocket* res = kx_result_vector(ET_INT32, uint64_t(b));
    int32_t* cnt = kx_data<int32_t>(res);
    memset(cnt, 0, uint64_t(b) * 4);
    if (!n) return;
    r = kx_right();
    unsigned t = pocket_type(r);
    if (t == ET_BOOLEAN) {
        uint64_t d = bits_count(static_cast<const uint64_t*>(pocket_data(r)), 0, n);
        bool zero = d < n, one = d > 0;
        if ((zero && (0 < io || 0 >= io + b)) || (one && (1 < io || 1 >= io + b))) kx_fail(ERR_INDEX, __LINE__);
        if (one) cnt[1 - io] = int32_t(d);
        if (zero) cnt[0 - io] = int32_t(n - d);
        return;
    }
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (uint64_t i = 0; i < n; i++) {
        int64_t x = kx_int_at(r, i);
        if (x < lo) lo = x;
        if (x > hi) hi = x;
    }
    if (lo < io || hi >= io + b) kx_fail(ERR_INDEX, __LINE__);
    auto count = [&](auto* v) {
        for (uint64_t i = 0; i < n; i++) cnt[v[i] - io]++;
    };
    switch (t) {
    case ET_INT8: count(kx_data<int8_t>(r)); break;
    case ET_INT16: count(kx_data<int16_t>(r)); break;
    default: count(kx_data<int32_t>(r)); break;
    }
}

// 9120-9125 (conditional increment) and 9130-9135 (additive): equal positions.
void kx_equal_positions(int additive) {
    pocket* l = kx_need_left(__LINE__);
    pocket* r = kx_right();
    if (!kx_vector(l) || !kx_vector(r)) kx_fail(ERR_RANK, __LINE__);
    if (l->w[0] != r->w[0]) kx_fail(ERR_LENGTH, __LINE__);
    if (l->w[0] > 2147483647u) kx_fail(ERR_LIMIT, __LINE__);
    if (kx_type(l) != ET_INT32 || kx_type(r) != ET_INT32) kx_fail(ERR_DOMAIN, __LINE__);
    const int32_t* a = kx_data<int32_t>(l);
    const int32_t* b = kx_data<int32_t>(r);
    uint64_t n = l->w[0], k = 0;
    if (additive)
        for (uint64_t i = 0; i < n; i++) k += a[i] == b[i];
    else
        for (uint64_t i = 0; i < n; i++)
            if (a[i] == b[i]) k++;
    kx_set_result(scalar_int_array(int32_t(k)));
}

// 9052: which element types the items of a nested array have.
void kx_type_census() {
    pocket* l = kx_left();
    pocket* r = kx_right();
    if (l != shared_zero() && l != shared_one()) kx_fail(ERR_NONCE, __LINE__);
    if (!kx_array(r) || pocket_kind_of(r) != KIND_NESTED_ARRAY) kx_fail(ERR_NONCE, __LINE__);
    uint32_t seen = 0;
    uint64_t n = pocket_element_count(r);
    const word* items = kx_data<word>(r);
    for (uint64_t i = 0; i < n; i++) {
        if (!is_pocket_word(items[i]) || !pocket_is_array(as_pocket(items[i]))) kx_fail(ERR_NONCE, __LINE__);
        seen |= 1u << kx_type(as_pocket(items[i]));
    }
    if (l == shared_one()) {
        kx_set_result(scalar_int_array(int32_t(seen)));
        return;
    }
    pocket* res = kx_result_vector(ET_INT8, 16);
    int8_t* d = kx_data<int8_t>(res);
    for (unsigned t = 0; t < 16; t++) d[t] = int8_t((seen >> t) & 1);
}
