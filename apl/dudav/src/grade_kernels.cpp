// The grade kernels that do not compare: Boolean vectors, counting of narrow
// int16 and int32 vectors, 256 buckets for 1-byte cells and 16-bit-digit
// radix passes for cells that make keys of 2, 4 or 8 bytes.
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include <utility>
#include "error.h"
#include "grade.h"
#include "grade_poll.h"
#include "grade_split.h"
#include "parallel_tasks.h"
#include "heap.h"
#include "match.h"
#include "root.h"
#include "util.h"

static pocket* new_result(unsigned type, uint64_t n) {
    pocket* r = pocket_alloc(type, 1, n);
    r->w[0] = n;
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    return r;
}

// A work area of words, held on the temporaries stack so that an error frees it.
static void work_alloc(temps_node* hold, uint64_t words) {
    temps_push(hold, nullptr);
    hold->pocket = as_word(pocket_alloc(ET_INT64, 1, words));
    as_pocket(hold->pocket)->w[0] = words;
}
static void work_release(temps_node* hold) {
    temps_pop(hold);
    release_slot(&hold->pocket);
}
static void* work_data(temps_node* hold) { return pocket_data(as_pocket(hold->pocket)); }

// Calls f with a null pointer of the result's element type.
template <class F> static void with_result_type(unsigned type, F f) {
    switch (type) {
    case ET_INT8: f(static_cast<int8_t*>(nullptr)); return;
    case ET_INT16: f(static_cast<int16_t*>(nullptr)); return;
    case ET_INT32: f(static_cast<int32_t*>(nullptr)); return;
    default: f(static_cast<double*>(nullptr)); return;
    }
}

// ---- Boolean vectors: count the 1s, then two write cursors ----
void grade_bool(int direction) {
    int io = index_origin();
    uint64_t n = as_pocket(Rarg.pocket)->w[0];
    pocket* r = new_result(grade_index_type(n - 1 + uint64_t(io)), n);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint64_t ones = 0;
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t i = from; i < to; i++) ones += (d[i >> 3] >> (7 - (i & 7))) & 1;
    });
    with_result_type(pocket_type(r), [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        T* out = static_cast<T*>(pocket_data(r));
        uint64_t at[2];
        at[0] = direction == 1 ? 0 : ones;
        at[1] = direction == 1 ? n - ones : 0;
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) out[at[(d[i >> 3] >> (7 - (i & 7))) & 1]++] = T(i + uint64_t(io));
        });
    });
}

// ---- keys ----
// Each cell becomes an unsigned number that orders as the cell does: items
// in turn from the most significant end, signed items with the sign bit
// flipped, floats by their bits. -0 is read as 0 so that the two stay equal.
namespace {
struct key_reader {
    const uint8_t* d;
    unsigned type;
    uint64_t c;  // items per cell
    unsigned item_bits;
    uint64_t operator()(uint64_t j) const {
        if (type == ET_BOOLEAN) {
            uint64_t k = 0, b = j * c;
            for (uint64_t i = 0; i < c; i++, b++) k = (k << 1) | ((d[b >> 3] >> (7 - (b & 7))) & 1);
            return k;
        }
        uint64_t k = 0;
        for (uint64_t i = j * c, e = i + c; i < e; i++) k = (item_bits == 64 ? 0 : k << item_bits) | item(i);
        return k;
    }
    uint64_t item(uint64_t i) const {
        switch (type) {
        case ET_INT8: return uint8_t(d[i] ^ 0x80);
        case ET_INT16: { int16_t v; memcpy(&v, d + 2 * i, 2); return uint16_t(uint16_t(v) ^ 0x8000); }
        case ET_INT32: { int32_t v; memcpy(&v, d + 4 * i, 4); return uint32_t(uint32_t(v) ^ 0x80000000u); }
        case ET_WCHAR16: { uint16_t v; memcpy(&v, d + 2 * i, 2); return v; }
        case ET_WCHAR32: { uint32_t v; memcpy(&v, d + 4 * i, 4); return v; }
        case ET_INT64: { uint64_t v; memcpy(&v, d + 8 * i, 8); return v ^ (uint64_t(1) << 63); }
        case ET_FLOAT64: {
            double x; memcpy(&x, d + 8 * i, 8);
            if (x == 0) x = 0;
            uint64_t v; memcpy(&v, &x, 8);
            return v >> 63 ? ~v : v | (uint64_t(1) << 63);
        }
        default: return d[i];  // characters of one byte
        }
    }
};
}  // namespace

static unsigned item_bits_of(unsigned type) {
    switch (type) {
    case ET_BOOLEAN: return 1;
    case ET_CHAR8: case ET_WCHAR8: case ET_INT8: return 8;
    case ET_INT16: case ET_WCHAR16: return 16;
    case ET_INT32: case ET_WCHAR32: return 32;
    case ET_INT64: case ET_FLOAT64: return 64;
    default: return 0;
    }
}

unsigned grade_key_bytes(pocket* p, uint64_t cell_items) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return 0;
    unsigned b = item_bits_of(pocket_type(p));
    if (!b || cell_items > 64 / b) return 0;
    uint64_t bits = b * cell_items;
    return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
}

static key_reader reader_of(pocket* a) {
    uint64_t n = a->w[0];
    return key_reader{static_cast<const uint8_t*>(pocket_data(a)), pocket_type(a), pocket_element_count(a) / n,
                      item_bits_of(pocket_type(a))};
}
static uint64_t key_mask(pocket* a) {
    uint64_t bits = item_bits_of(pocket_type(a)) * (pocket_element_count(a) / a->w[0]);
    return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
}

// Cells of one byte: 256 buckets.
static void grade_bytes(int direction) {
    int io = index_origin();
    uint64_t n = as_pocket(Rarg.pocket)->w[0];
    pocket* r = new_result(grade_index_type(n - 1 + uint64_t(io)), n);
    pocket* a = as_pocket(Rarg.pocket);
    key_reader key = reader_of(a);
    uint64_t flip = direction == 1 ? 0 : key_mask(a);
    uint64_t at[256] = {};
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) at[key(j) ^ flip]++;
    });
    uint64_t sum = 0;
    for (unsigned b = 0; b < 256; b++) { uint64_t k = at[b]; at[b] = sum; sum += k; }
    with_result_type(pocket_type(r), [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        T* out = static_cast<T*>(pocket_data(r));
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) out[at[key(j) ^ flip]++] = T(j + uint64_t(io));
        });
    });
}

// LSD radix. 11-bit digits keep the buckets of a pass within the first-level
// cache, which 16-bit digits do not; digits that every key shares are
// skipped, and the last pass writes positions plus ⎕IO into the result.
static constexpr unsigned DIGIT_BITS = 11;  // tuned
static constexpr uint64_t DIGITS = uint64_t(1) << DIGIT_BITS;
static constexpr uint64_t DIGIT_MASK = DIGITS - 1;
template <class K> static constexpr unsigned passes_of() { return (sizeof(K) * 8 + DIGIT_BITS - 1) / DIGIT_BITS; }

// The keys of the cells, flipped for ⍒, with the digit counts of every pass.
template <class K, class Read> static void keys_and_counts(uint64_t n, Read read, uint64_t flip, K* k0, uint64_t* counts) {
    constexpr unsigned P = passes_of<K>();
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) {
            K k = K(read(j) ^ flip);
            k0[j] = k;
            for (unsigned p = 0; p < P; p++) counts[p * DIGITS + ((k >> (DIGIT_BITS * p)) & DIGIT_MASK)]++;
        }
    });
}

// Vectors read their items directly; cells of several items through the reader.
template <class K> static void make_keys(uint64_t n, const key_reader& key, uint64_t flip, K* k0, uint64_t* counts) {
    if (key.c == 1 && key.type != ET_BOOLEAN) {
        const uint8_t* d = key.d;
        switch (key.type) {
        case ET_FLOAT64:
            keys_and_counts(n, [d](uint64_t j) {
                double x; memcpy(&x, d + 8 * j, 8);
                if (x == 0) x = 0;
                uint64_t v; memcpy(&v, &x, 8);
                return v >> 63 ? ~v : v | (uint64_t(1) << 63);
            }, flip, k0, counts);
            return;
        case ET_INT64:
            keys_and_counts(n, [d](uint64_t j) { uint64_t v; memcpy(&v, d + 8 * j, 8); return v ^ (uint64_t(1) << 63); },
                            flip, k0, counts);
            return;
        case ET_INT32:
            keys_and_counts(n, [d](uint64_t j) { uint32_t v; memcpy(&v, d + 4 * j, 4); return uint64_t(v ^ 0x80000000u); },
                            flip, k0, counts);
            return;
        case ET_WCHAR32:
            keys_and_counts(n, [d](uint64_t j) { uint32_t v; memcpy(&v, d + 4 * j, 4); return uint64_t(v); }, flip, k0, counts);
            return;
        case ET_INT16:
            keys_and_counts(n, [d](uint64_t j) { uint16_t v; memcpy(&v, d + 2 * j, 2); return uint64_t(uint16_t(v ^ 0x8000)); },
                            flip, k0, counts);
            return;
        case ET_WCHAR16:
            keys_and_counts(n, [d](uint64_t j) { uint16_t v; memcpy(&v, d + 2 * j, 2); return uint64_t(v); }, flip, k0, counts);
            return;
        }
    }
    keys_and_counts(n, key, flip, k0, counts);
}

// A key with its cell's position, moved as one so that each bucket is one
// write stream.
template <class K, class I> struct keyed {
    K key;
    I at;
};

template <class K, class I, class T>
static void radix_passes(uint64_t n, const key_reader& key, uint64_t flip, uint64_t* counts, K* k0,
                         keyed<K, I>* b0, keyed<K, I>* b1, T* out, int io) {
    constexpr unsigned P = passes_of<K>();
    memset(counts, 0, P * DIGITS * sizeof *counts);
    make_keys(n, key, flip, k0, counts);
    unsigned live[P], nlive = 0;
    for (unsigned p = 0; p < P; p++) {
        uint64_t* c = counts + p * DIGITS;
        if (c[(k0[0] >> (DIGIT_BITS * p)) & DIGIT_MASK] == n) continue;  // one digit value for all
        live[nlive++] = p;
        uint64_t sum = 0;
        for (uint64_t d = 0; d < DIGITS; d++) { uint64_t t = c[d]; c[d] = sum; sum += t; }
    }
    if (nlive == 0) {
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) out[j] = T(j + uint64_t(io));
        });
        return;
    }
    for (unsigned q = 0; q < nlive; q++) {
        uint64_t* c = counts + live[q] * DIGITS;
        unsigned shift = DIGIT_BITS * live[q];
        bool first = q == 0, last = q + 1 == nlive;
        if (first && last) {
            grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
                for (uint64_t j = from; j < to; j++) out[c[(k0[j] >> shift) & DIGIT_MASK]++] = T(j + uint64_t(io));
            });
        } else if (last) {
            grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
                for (uint64_t j = from; j < to; j++) out[c[(b0[j].key >> shift) & DIGIT_MASK]++] = T(uint64_t(b0[j].at) + uint64_t(io));
            });
        } else if (first) {
            grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
                for (uint64_t j = from; j < to; j++) b1[c[(k0[j] >> shift) & DIGIT_MASK]++] = keyed<K, I>{k0[j], I(j)};
            });
        } else {
            grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
                for (uint64_t j = from; j < to; j++) b1[c[(b0[j].key >> shift) & DIGIT_MASK]++] = b0[j];
            });
        }
        std::swap(b0, b1);
    }
}

// Tuned: vectors from this length are graded on the worker threads.
static constexpr uint64_t SPLIT_LEAST = 32768;

static uint64_t words_for(uint64_t bytes) { return (bytes + 7) / 8; }

// Vectors of 8-byte keys spread evenly enough: one pass into 2^18 buckets
// by the value's place between the smallest and the largest (floats) or by
// the leading bits of the key's distance from the smallest (integers), each
// bucket then sorted stably on its own. Clustered values, whose buckets come
// out too full, are left to the digit passes.
static constexpr unsigned SPREAD_BITS = 18;  // tuned
static constexpr uint64_t SPREAD_BUCKETS = uint64_t(1) << SPREAD_BITS;
static constexpr uint64_t SPREAD_MAX_BUCKET = 256;  // tuned: larger buckets sort slower than the passes

// Each key's place among `places` equal steps between the extremes, and its
// order-preserving unsigned key, worked out from the item when asked for, so
// that the long spread reads the data again instead of keeping them.
namespace {
struct spread_step {
    const uint8_t* d;
    uint64_t flip, places;
    bool floats;
    double lo, hi, scale;
    // a float's place is (x − base) × step: from the smallest up, or (with
    // base the largest and step negated, the same numbers exactly) down
    double base, step;
    uint64_t klo;
    unsigned shift;
    double top;  // places − 1
    // F: the items are floats (the long passes take the test out of the loop).
    // The _bits forms take an item's eight bytes as they are stored, so that
    // the two-level spread can carry the items themselves.
    uint64_t raw(uint64_t j) const {
        uint64_t u;
        memcpy(&u, d + 8 * j, 8);
        return u;
    }
    template <bool F> uint64_t key_bits(uint64_t u) const {
        if constexpr (F) {
            double v;
            memcpy(&v, &u, 8);
            v += 0.0;  // −0 becomes 0, and equals it as a key
            memcpy(&u, &v, 8);
            return (u >> 63 ? ~u : u | (uint64_t(1) << 63)) ^ flip;
        }
        return u ^ (uint64_t(1) << 63) ^ flip;
    }
    template <bool F> uint32_t place_bits(uint64_t u) const {
        if constexpr (F) {
            double x;
            memcpy(&x, &u, 8);
            // between 0 and places: converted as signed, which takes one
            // instruction where the unsigned conversion takes a test and jumps
            uint64_t b = uint64_t(int64_t((x - base) * step));
            return uint32_t(b < places ? b : places - 1);
        }
        return uint32_t((key_bits<false>(u) - klo) >> shift);
    }
    // The same place for the two-level spread, whose float places are kept
    // within 0 .. places − 1 before they are converted, exactly as places2
    // does for two items at a time (its counts and its scatter must agree).
    template <bool F> uint32_t place2_bits(uint64_t u) const {
        if constexpr (F) {
            double x;
            memcpy(&x, &u, 8);
            // the lanes' own max and min: the plain choices compile to a branch
            __m128d p = _mm_set_sd((x - base) * step);
            p = _mm_min_sd(_mm_max_sd(p, _mm_setzero_pd()), _mm_set_sd(top));
            return uint32_t(_mm_cvttsd_si32(p));
        }
        return place_bits<false>(u);
    }
    // The places of the float items j and j + 1, in the two low lanes.
    __m128i places2(uint64_t j) const { return places2_of(_mm_loadu_pd(reinterpret_cast<const double*>(d + 8 * j))); }
    __m128i places2_of(__m128d p) const {
        p = _mm_mul_pd(_mm_sub_pd(p, _mm_set1_pd(base)), _mm_set1_pd(step));
        return _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(p, _mm_setzero_pd()), _mm_set1_pd(top)));
    }
    template <bool F> uint64_t key_of(uint64_t j) const { return key_bits<F>(raw(j)); }
    template <bool F> uint32_t place_of(uint64_t j) const { return place_bits<F>(raw(j)); }
    template <bool F> uint32_t place2_of(uint64_t j) const { return place2_bits<F>(raw(j)); }
    uint64_t key(uint64_t j) const { return floats ? key_of<true>(j) : key_of<false>(j); }
    uint32_t place(uint64_t j) const { return floats ? place_of<true>(j) : place_of<false>(j); }
};
}  // namespace

// The steps of floats between lo and hi: false where they are equal or too
// far apart to step.
static bool float_steps(double lo, double hi, spread_step* s) {
    double width = hi - lo;
    if (!(width > 0) || !(width < 1.0 / 0.0)) return false;
    s->lo = lo, s->hi = hi, s->scale = double(s->places - 1) / width;
    s->base = s->flip ? hi : lo, s->step = s->flip ? -s->scale : s->scale;
    s->top = double(s->places - 1);
    return true;
}

// The steps of a float64 or int64 vector: false where the extremes are equal
// or too far apart to step.
static bool spread_steps(uint64_t n, const key_reader& key, uint64_t flip, uint64_t places, spread_step* s) {
    *s = spread_step{key.d, flip, places, key.type == ET_FLOAT64, 0, 0, 0, 0, 0, 0, 0};
    if (s->floats) {
        // two items at a time (the compiler leaves the plain loop scalar);
        // which of 0 and −0 comes out as an extreme makes no place differ
        const double* x = reinterpret_cast<const double*>(key.d);
        __m128d l = _mm_set1_pd(x[0]), h = l, l2 = l, h2 = l;
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            uint64_t j = from;
            for (; j + 4 <= to; j += 4) {
                __m128d a = _mm_loadu_pd(x + j), b = _mm_loadu_pd(x + j + 2);
                l = _mm_min_pd(l, a), h = _mm_max_pd(h, a), l2 = _mm_min_pd(l2, b), h2 = _mm_max_pd(h2, b);
            }
            for (; j < to; j++) {
                __m128d a = _mm_set1_pd(x[j]);
                l = _mm_min_pd(l, a), h = _mm_max_pd(h, a);
            }
        });
        l = _mm_min_pd(l, l2), h = _mm_max_pd(h, h2);
        double lo = _mm_cvtsd_f64(_mm_min_pd(l, _mm_unpackhi_pd(l, l)));
        double hi = _mm_cvtsd_f64(_mm_max_pd(h, _mm_unpackhi_pd(h, h)));
        return float_steps(lo, hi, s);
    }
    uint64_t lo = ~uint64_t(0), hi = 0;
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) {
            uint64_t k = s->key(j);
            lo = k < lo ? k : lo;
            hi = k > hi ? k : hi;
        }
    });
    uint64_t range = hi - lo;
    unsigned shift = 0;
    while (shift < 64 && (range >> shift) >= places) shift++;
    s->klo = lo, s->shift = shift;
    return true;
}

// Each key's place in the keys' order (k0 gets the order-preserving key).
static bool spread_places(uint64_t n, const key_reader& key, uint64_t flip, uint64_t* k0, uint32_t* ids,
                          uint64_t places) {
    spread_step s;
    if (!spread_steps(n, key, flip, places, &s)) return false;
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) k0[j] = s.key(j), ids[j] = s.place(j);
    });
    return true;
}

template <class I, class T>
static bool spread_buckets(uint64_t n, const key_reader& key, uint64_t flip, uint64_t* counts, uint64_t* k0,
                           keyed<uint64_t, I>* b0, uint32_t* ids, T* out, int io) {
    if (key.c != 1 || (key.type != ET_FLOAT64 && key.type != ET_INT64)) return false;
    if (!spread_places(n, key, flip, k0, ids, SPREAD_BUCKETS)) return false;
    memset(counts, 0, (SPREAD_BUCKETS + 1) * sizeof *counts);
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) counts[ids[j]]++;
    });
    uint64_t sum = 0;
    for (uint64_t b = 0; b < SPREAD_BUCKETS; b++) {
        uint64_t t = counts[b];
        if (t > SPREAD_MAX_BUCKET) return false;
        counts[b] = sum;
        sum += t;
    }
    counts[SPREAD_BUCKETS] = n;
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) b0[counts[ids[j]]++] = keyed<uint64_t, I>{k0[j], I(j)};
    });
    // counts[b] is now the end of bucket b; insertion sort keeps equal keys
    // in position order
    uint64_t start = 0;
    for (uint64_t b = 0; b < SPREAD_BUCKETS; b++) {
        uint64_t end = counts[b];
        insertion_sort_run(b0, start, end);
        start = end;
    }
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        for (uint64_t j = from; j < to; j++) out[j] = T(uint64_t(b0[j].at) + uint64_t(io));
    });
    return true;
}

// Long vectors of 8-byte keys: the same spread by place in two steps, so
// that no pass scatters into more buckets than the caches hold. 2^10 coarse
// buckets first, then each coarse bucket, alone in the cache, into 2^12 fine
// ones by the low bits of the same place, each sorted stably on its own.
// Too full a bucket leaves the grade to the passes.
static constexpr uint64_t TWO_LEVEL_FROM = 200000;  // tuned
static constexpr unsigned COARSE_BITS = 10, FINE_BITS = 12;  // tuned
static constexpr uint64_t COARSE = uint64_t(1) << COARSE_BITS, FINE = uint64_t(1) << FINE_BITS;
static constexpr unsigned FINE_LEAST_BITS = 4;  // tuned: the fewest fine buckets a coarse one gets
// Tuned: items ahead whose coarse bucket's next slot is fetched before it is
// written; the scatter into a thousand streams otherwise waits on each line.
static constexpr unsigned SCATTER_AHEAD = 16;

// An item's eight bytes as stored with its position: twelve bytes, where the
// key, the position and the fine place would take sixteen. The coarse scatter
// writes and the bucket sort reads the least this way; both places and keys
// are worked out again from the item.
struct __attribute__((packed)) carried {
    uint64_t item;
    uint32_t at;
};
static_assert(sizeof(carried) == 12);
// Vectors of up to 2^20 items carry the fine place in the position's top
// bits, so that the bucket sort reads it instead of working it out again.
static constexpr unsigned PACK_AT_BITS = 32 - FINE_BITS;
static constexpr uint32_t PACK_AT_MASK = (uint32_t(1) << PACK_AT_BITS) - 1;
template <bool P> static uint32_t carried_at(const carried& c) { return P ? c.at & PACK_AT_MASK : c.at; }

// Exclusive prefix sums of FINE >> drop counts in place, four lanes at a time
// so that the running total is one addition per four buckets; answers the OR
// of the counts, which is below a limit's next power of two only when every
// count is.
static uint32_t fine_starts(uint32_t* c, uint64_t buckets) {
    __m128i carry = _mm_setzero_si128(), any = carry;
    for (uint64_t q = 0; q < buckets; q += 4) {
        __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + q));
        any = _mm_or_si128(any, t);
        __m128i x = _mm_add_epi32(t, _mm_slli_si128(t, 4));
        x = _mm_add_epi32(x, _mm_slli_si128(x, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + q), _mm_add_epi32(_mm_sub_epi32(x, t), carry));
        carry = _mm_add_epi32(carry, _mm_shuffle_epi32(x, 0xFF));
    }
    any = _mm_or_si128(any, _mm_srli_si128(any, 8));
    any = _mm_or_si128(any, _mm_srli_si128(any, 4));
    return uint32_t(_mm_cvtsi128_si32(any));
}

// The same sixteen lanes at a time where AVX-512 is offered; buckets is a
// multiple of sixteen.
__attribute__((target("avx512f"))) static uint32_t fine_starts16(uint32_t* c, uint64_t buckets) {
    const __m512i zero = _mm512_setzero_si512(), last = _mm512_set1_epi32(15);
    __m512i carry = zero, any = zero;
    for (uint64_t q = 0; q < buckets; q += 16) {
        __m512i t = _mm512_loadu_si512(c + q);
        any = _mm512_or_si512(any, t);
        __m512i x = _mm512_add_epi32(t, _mm512_alignr_epi32(t, zero, 15));
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 14));
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 12));
        x = _mm512_add_epi32(x, _mm512_alignr_epi32(x, zero, 8));
        _mm512_storeu_si512(c + q, _mm512_add_epi32(_mm512_sub_epi32(x, t), carry));
        carry = _mm512_add_epi32(carry, _mm512_permutexvar_epi32(last, x));
    }
    return uint32_t(_mm512_reduce_or_epi32(any));
}

// One coarse bucket of m items (m > 1) sorted by its fine buckets (the fine
// place's bits above `drop`) straight into its stretch of the result, with
// each item's key beside it in keys; false when a fine bucket holds more
// keys than an insertion sort should meet. ids keeps each item's fine bucket
// between the counting and the placing, unless P: packed positions carry it.
// Floats keep their items as keys and compare as numbers (−0 equals 0 so),
// in the grade's direction DOWN; other items compare by their keys.
template <bool F, bool DOWN, bool P, class T>
__attribute__((noinline)) static bool fine_sort(const spread_step& steps, const carried* b, uint64_t m, unsigned drop,
                                                uint32_t* fine, uint32_t* ids, uint64_t* keys, T* out, uint64_t io) {
    const spread_step s = steps;  // a local copy: the stores below cannot touch it, so it stays in registers
    uint64_t buckets = FINE >> drop;
    memset(fine, 0, buckets * sizeof *fine);
    auto fine_of = [&](uint64_t i) {
        if constexpr (P) return (b[i].at >> PACK_AT_BITS) >> drop;
        else return (s.place2_bits<F>(b[i].item) & uint32_t(FINE - 1)) >> drop;
    };
    for (uint64_t i = 0; i < m; i++) {
        uint32_t f = fine_of(i);
        if constexpr (!P) ids[i] = f;
        fine[f]++;
    }
    static const bool wide = __builtin_cpu_supports("avx512f");
    uint32_t any = wide ? fine_starts16(fine, buckets) : fine_starts(fine, buckets);
    // the OR only says a count may be too large: the starts tell exactly
    if (m > SPREAD_MAX_BUCKET && any > SPREAD_MAX_BUCKET)
        for (uint64_t q = 0; q < buckets; q++)
            if ((q + 1 < buckets ? fine[q + 1] : m) - fine[q] > SPREAD_MAX_BUCKET) return false;
    for (uint64_t i = 0; i < m; i++) {
        uint32_t q = fine[P ? fine_of(i) : ids[i]]++;
        if constexpr (F) memcpy(&keys[q], &b[i].item, 8);
        else keys[q] = s.key_bits<F>(b[i].item);
        out[q] = T(uint64_t(carried_at<P>(b[i])) + io);
    }
    using K = std::conditional_t<F, double, uint64_t>;
    K* k = reinterpret_cast<K*>(keys);
    auto before = [](K x, K y) { return F && DOWN ? x > y : x < y; };
    // most fine buckets hold one key or none: an item out of order is rare,
    // and its test is laid out for the usual case
    for (uint64_t i = 1; i < m; i++) {
        K x = k[i];
        // the next coarse bucket's items and stretch of the result follow
        // this one's: ask for them while this one sorts, which waits on nothing
        __builtin_prefetch(b + m + i, 0, 3);
        if (i % (64 / sizeof(T)) == 0) __builtin_prefetch(out + m + i, 1, 3);
        if (__builtin_expect(before(x, k[i - 1]), 0)) {
            T o = out[i];
            uint64_t q = i;
            do {
                k[q] = k[q - 1];
                out[q] = out[q - 1];
                q--;
            } while (q > 0 && before(x, k[q - 1]));
            k[q] = x;
            out[q] = o;
        }
    }
    return true;
}

// Floats counted into coarse buckets by steps between the extremes of a
// sample, widened by a margin, with the true extremes found on the way: when
// the sample's range held them, the pass that finds the extremes first is
// saved. 1 when it held them; else 0, or -1 with the true extremes in lo and
// hi once the pass was made, and the counts are made again.
static constexpr uint64_t SAMPLE_ITEMS = 4096;  // tuned
static constexpr double SAMPLE_MARGIN = 1.0 / 16;  // tuned: of the sample's range, on each side
static int provisional_count(uint64_t n, const key_reader& key, uint64_t flip, uint64_t places, uint64_t* at,
                             spread_step* s, double* lo, double* hi) {
    const double* x = reinterpret_cast<const double*>(key.d);
    double slo = x[0], shi = x[0];
    for (uint64_t k = 0, stride = n / SAMPLE_ITEMS; k < SAMPLE_ITEMS; k++) {
        double v = x[k * stride];
        slo = v < slo ? v : slo;
        shi = v > shi ? v : shi;
    }
    double margin = (shi - slo) * SAMPLE_MARGIN;
    *s = spread_step{key.d, flip, places, true, 0, 0, 0, 0, 0, 0, 0};
    if (!float_steps(slo - margin, shi + margin, s)) return 0;
    memset(at, 0, (COARSE + 1) * sizeof *at);
    const spread_step t = *s;  // a local copy: the counts cannot touch it, so it stays in registers
    __m128d l = _mm_set1_pd(x[0]), h = l;
    grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
        uint64_t j = from;
        for (; j + 2 <= to; j += 2) {
            __m128d v = _mm_loadu_pd(x + j);
            l = _mm_min_pd(l, v), h = _mm_max_pd(h, v);
            __m128i c = _mm_srli_epi32(t.places2_of(v), FINE_BITS);
            at[uint32_t(_mm_cvtsi128_si32(c))]++;
            at[uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1)))]++;
        }
        for (; j < to; j++) {
            __m128d v = _mm_set1_pd(x[j]);
            l = _mm_min_pd(l, v), h = _mm_max_pd(h, v);
            at[t.place2_of<true>(j) >> FINE_BITS]++;
        }
    });
    *lo = _mm_cvtsd_f64(_mm_min_pd(l, _mm_unpackhi_pd(l, l)));
    *hi = _mm_cvtsd_f64(_mm_max_pd(h, _mm_unpackhi_pd(h, h)));
    return *lo >= s->lo && *hi <= s->hi ? 1 : -1;
}

template <class T>
static bool spread_two_level(uint64_t n, const key_reader& key, uint64_t flip, uint64_t* counts, void* ids_area,
                             void* b0_area, void* b1_area, T* out, int io) {
    if (key.c != 1 || (key.type != ET_FLOAT64 && key.type != ET_INT64)) return false;
    constexpr uint64_t places = COARSE << FINE_BITS;
    spread_step s;
    uint64_t* at = counts;  // COARSE + 1 starts, then FINE for a coarse bucket's own
    uint32_t* fine = reinterpret_cast<uint32_t*>(counts + COARSE + 1);
    // places are worked out twice, not kept: reading the items again costs
    // less than writing and reading back an array of places
    int sampled = 0;
    double lo, hi;
    if (key.type == ET_FLOAT64) sampled = provisional_count(n, key, flip, places, at, &s, &lo, &hi);
    if (sampled == 1) {
        // counted between the extremes of a sample, which held every item
    } else if (sampled == -1 ? !float_steps(lo, hi, &s) : !spread_steps(n, key, flip, places, &s)) {
        return false;
    } else if (s.floats) {
        memset(at, 0, (COARSE + 1) * sizeof *at);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            uint64_t j = from;
            for (; j + 2 <= to; j += 2) {
                __m128i c = _mm_srli_epi32(s.places2(j), FINE_BITS);
                at[uint32_t(_mm_cvtsi128_si32(c))]++;
                at[uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1)))]++;
            }
            for (; j < to; j++) at[s.place2_of<true>(j) >> FINE_BITS]++;
        });
    } else {
        memset(at, 0, (COARSE + 1) * sizeof *at);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t j = from; j < to; j++) at[s.place2_of<false>(j) >> FINE_BITS]++;
        });
    }
    // a coarse bucket is sorted in the second area
    carried* b0 = static_cast<carried*>(b0_area);
    auto* keys = static_cast<uint64_t*>(b1_area);
    uint32_t* ids = static_cast<uint32_t*>(ids_area);
    uint64_t sum = 0;
    for (uint64_t b = 0; b < COARSE; b++) {
        uint64_t t = at[b];
        if (t > SPREAD_MAX_BUCKET * FINE) return false;
        at[b] = sum;
        sum += t;
    }
    const bool packed = n <= uint64_t(1) << PACK_AT_BITS;
    auto spread_coarse = [&](auto floats, auto pack) {
        auto tag = [](uint32_t place, uint64_t j) -> uint32_t {
            if constexpr (decltype(pack)::value) return (place & uint32_t(FINE - 1)) << PACK_AT_BITS | uint32_t(j);
            else return uint32_t(j);
        };
        // the places of the next SCATTER_AHEAD items, in a ring
        uint32_t ahead[SCATTER_AHEAD];
        for (uint64_t j = 0; j < SCATTER_AHEAD && j < n; j++) ahead[j] = s.place2_of<floats()>(j);
        auto one = [&](uint64_t j) {
            uint32_t id = ahead[j % SCATTER_AHEAD];
            if (j + SCATTER_AHEAD < n) {
                uint32_t next = s.place2_of<floats()>(j + SCATTER_AHEAD);
                ahead[j % SCATTER_AHEAD] = next;
                __builtin_prefetch(b0 + at[next >> FINE_BITS], 1, 3);
            }
            b0[at[id >> FINE_BITS]++] = carried{s.raw(j), tag(id, j)};
        };
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            uint64_t j = from;
            // floats two at a time while both items ahead exist
            if constexpr (floats())
                for (; j + 2 <= to && j + SCATTER_AHEAD + 2 <= n; j += 2) {
                    uint32_t id0 = ahead[j % SCATTER_AHEAD], id1 = ahead[(j + 1) % SCATTER_AHEAD];
                    __m128i p = s.places2(j + SCATTER_AHEAD);
                    uint32_t next0 = uint32_t(_mm_cvtsi128_si32(p)), next1 = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(p, 1)));
                    ahead[j % SCATTER_AHEAD] = next0, ahead[(j + 1) % SCATTER_AHEAD] = next1;
                    __builtin_prefetch(b0 + at[next0 >> FINE_BITS], 1, 3);
                    __builtin_prefetch(b0 + at[next1 >> FINE_BITS], 1, 3);
                    b0[at[id0 >> FINE_BITS]++] = carried{s.raw(j), tag(id0, j)};
                    b0[at[id1 >> FINE_BITS]++] = carried{s.raw(j + 1), tag(id1, j + 1)};
                }
            for (; j < to; j++) one(j);
        });
    };
    if (s.floats && packed) spread_coarse(std::true_type{}, std::true_type{});
    else if (s.floats) spread_coarse(std::true_type{}, std::false_type{});
    else if (packed) spread_coarse(std::false_type{}, std::true_type{});
    else spread_coarse(std::false_type{}, std::false_type{});
    // at[b] is now the end of coarse bucket b
    uint64_t start = 0;
    for (uint64_t b = 0; b < COARSE; b++) {
        grade_poll();
        uint64_t end = at[b], m = end - start;
        if (m <= 1) {
            if (m) out[start] = T(uint64_t(packed ? carried_at<true>(b0[start]) : b0[start].at) + uint64_t(io));
            start = end;
            continue;
        }
        // about four fine buckets per key (fewer keys meet in one, and each meeting
        // is a mispredicted test): a small coarse bucket does not pay for the
        // prefix sums of buckets it cannot fill
        unsigned drop = 0;
        while (drop < FINE_BITS - FINE_LEAST_BITS && (m << (drop + 3)) <= FINE) drop++;
        auto sort = [&](auto floats, auto down, auto pack) {
            return fine_sort<floats(), down(), pack()>(s, b0 + start, m, drop, fine, ids, keys, out + start, uint64_t(io));
        };
        std::true_type yes;
        std::false_type no;
        bool sorted = !s.floats ? (packed ? sort(no, no, yes) : sort(no, no, no))
                      : s.flip  ? (packed ? sort(yes, yes, yes) : sort(yes, yes, no))
                                : (packed ? sort(yes, no, yes) : sort(yes, no, no));
        if (!sorted) return false;  // the passes then write every item of out again
        start = end;
    }
    return true;
}

template <class K, class I> static void grade_radix(int direction) {
    int io = index_origin();
    uint64_t n = as_pocket(Rarg.pocket)->w[0];
    unsigned type = grade_index_type(n);
    new_result(type, n);
    uint64_t kw = words_for(n * sizeof(K)), bw = words_for(n * sizeof(keyed<K, I>));
    uint64_t cw = passes_of<K>() * DIGITS;
    if (sizeof(K) == 8 && cw < SPREAD_BUCKETS + 1) cw = SPREAD_BUCKETS + 1;
    unsigned tasks = sizeof(K) == 8 ? parallel_task_count(n, SPLIT_LEAST) : 1;
    uint64_t words = cw + kw + 2 * bw;
    if (tasks > 1 && grade_spread_split_words(n, tasks) > words) words = grade_spread_split_words(n, tasks);
    temps_node hold;
    work_alloc(&hold, words);
    // nothing allocates from here on: the pointers stay put
    pocket* a = as_pocket(Rarg.pocket);
    key_reader key = reader_of(a);
    uint64_t flip = direction == 1 ? 0 : key_mask(a);
    uint64_t* w = static_cast<uint64_t*>(work_data(&hold));
    K* k0 = reinterpret_cast<K*>(w + cw);
    auto* b0 = reinterpret_cast<keyed<K, I>*>(w + cw + kw);
    auto* b1 = reinterpret_cast<keyed<K, I>*>(w + cw + kw + bw);
    void* out = pocket_data(as_pocket(Rslt.pocket));
    if (tasks > 1 && key.c == 1 && grade_spread_split(key.d, key.type, n, direction, out, type, io, w, tasks)) {
        work_release(&hold);
        return;
    }
    with_result_type(type, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        if constexpr (sizeof(K) == 8) {
            if constexpr (sizeof(I) == 4)
                if (n >= TWO_LEVEL_FROM && spread_two_level<T>(n, key, flip, w, k0, b0, b1, static_cast<T*>(out), io))
                    return;
            if (spread_buckets<I, T>(n, key, flip, w, k0, b0, reinterpret_cast<uint32_t*>(b1), static_cast<T*>(out), io))
                return;
        }
        radix_passes<K, I, T>(n, key, flip, w, k0, b0, b1, static_cast<T*>(out), io);
    });
    work_release(&hold);
}

template <class K> static void grade_radix_of(int direction, uint64_t n) {
    if (n <= 0xFFFFFFFFu) grade_radix<K, uint32_t>(direction);
    else grade_radix<K, uint64_t>(direction);
}

void grade_keys(int direction, unsigned key_bytes) {
    uint64_t n = as_pocket(Rarg.pocket)->w[0];
    switch (key_bytes) {
    case 1: grade_bytes(direction); return;
    case 2: grade_radix_of<uint16_t>(direction, n); return;
    case 4: grade_radix_of<uint32_t>(direction, n); return;
    default: grade_radix_of<uint64_t>(direction, n); return;
    }
}

// ---- counting: one bucket per value of an int16 or int32 vector ----
constexpr uint64_t COUNT_ROWS_PER_VALUE = 16;  // tuned: items per value from which four rows of counts pay
constexpr uint64_t COUNT_PLACE_AHEAD_BYTES = 64;  // tuned: how far past its place each value's next line is fetched
// A permutation of ⎕IO .. n-1+⎕IO is graded up by inverting it; a repeated
// value ends the attempt and the counting grade rewrites every item.
template <class V> static bool permutation_inverse(unsigned type, uint64_t n, int io) {
    const V* v = static_cast<const V*>(pocket_data(as_pocket(Rarg.pocket)));
    void* out = pocket_data(as_pocket(Rslt.pocket));
    bool whole = true;
    with_result_type(type, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        T* o = static_cast<T*>(out);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) o[i] = T(-1);
        });
        for (uint64_t i = 0; i < n; i++) {
            if (i % GRADE_POLL_ITEMS == 0) grade_poll();
            T& at = o[int64_t(v[i]) - io];
            if (at >= 0) { whole = false; return; }
            at = T(i + uint64_t(io));
        }
    });
    return whole;
}

// The counting grade itself: a count per value, their running sums, then
// each item's index placed at its value's next place.
// Many items over few values count into four rows in turn, so that a run of
// one value does not wait on its own count; the rows are then added.
static bool four_count_rows(uint64_t n, uint64_t range) { return n >= COUNT_ROWS_PER_VALUE * range; }

// Items from..to−1 placed, each item's index at its value's next place.
// Each value's run of places moves on through a line of its own: the line
// after it is asked for, as no prefetcher follows so many. Long runs take a
// dozen items or more through each line, so one item in four asking is
// enough and spares a memory operation of the three others, which bound
// this loop; runs of a few items ask again for their own line.
template <bool LONG_RUNS, class V, class C, class T>
static void place_items(const V* v, uint64_t from, uint64_t to, int64_t lo, C* at, T* o, uint64_t first) {
    constexpr uint64_t ahead = LONG_RUNS ? COUNT_PLACE_AHEAD_BYTES / sizeof(T) : 0;
    uint64_t i = from;
    for (; i + 4 <= to; i += 4) {
        uint64_t a = uint64_t(v[i] - lo), b = uint64_t(v[i + 1] - lo);
        uint64_t c = uint64_t(v[i + 2] - lo), d = uint64_t(v[i + 3] - lo);
        C pa = at[a]++;
        o[pa] = T(i + first);
        __builtin_prefetch(&o[pa + ahead], 1);
        C pb = at[b]++;
        o[pb] = T(i + 1 + first);
        if constexpr (!LONG_RUNS) __builtin_prefetch(&o[pb], 1);
        C pc = at[c]++;
        o[pc] = T(i + 2 + first);
        if constexpr (!LONG_RUNS) __builtin_prefetch(&o[pc], 1);
        C pd = at[d]++;
        o[pd] = T(i + 3 + first);
        if constexpr (!LONG_RUNS) __builtin_prefetch(&o[pd], 1);
    }
    for (; i < to; i++) o[at[v[i] - lo]++] = T(i + first);
}

template <class V, class C>
static void count_place(uint64_t n, int64_t lo, uint64_t range, int direction, unsigned type, int io, void* work) {
    C* at = static_cast<C*>(work);
    const V* v = static_cast<const V*>(pocket_data(as_pocket(Rarg.pocket)));
    if (four_count_rows(n, range)) {
        C *r1 = at + range, *r2 = r1 + range, *r3 = r2 + range;
        memset(at, 0, 4 * range * sizeof *at);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            uint64_t i = from;
            if constexpr (sizeof(V) == 2)
                // four items from one load: the loop is bound by its memory operations
                for (; i + 4 <= to; i += 4) {
                    uint64_t w;
                    memcpy(&w, v + i, 8);
                    at[int16_t(w) - lo]++;
                    r1[int16_t(w >> 16) - lo]++;
                    r2[int16_t(w >> 32) - lo]++;
                    r3[int16_t(w >> 48) - lo]++;
                }
            for (; i + 4 <= to; i += 4) {
                at[v[i] - lo]++;
                r1[v[i + 1] - lo]++;
                r2[v[i + 2] - lo]++;
                r3[v[i + 3] - lo]++;
            }
            for (; i < to; i++) at[v[i] - lo]++;
        });
        for (uint64_t d = 0; d < range; d++) at[d] += r1[d] + r2[d] + r3[d];
    } else {
        memset(at, 0, range * sizeof *at);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            for (uint64_t i = from; i < to; i++) at[v[i] - lo]++;
        });
    }
    C sum = 0;
    if (direction == 1) {
        for (uint64_t d = 0; d < range; d++) { C t = at[d]; at[d] = sum; sum += t; }
    } else {
        for (uint64_t d = range; d-- > 0;) { C t = at[d]; at[d] = sum; sum += t; }
    }
    void* out = pocket_data(as_pocket(Rslt.pocket));
    bool long_runs = four_count_rows(n, range);
    with_result_type(type, [&](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        T* o = static_cast<T*>(out);
        grade_blocks(0, n, [&](uint64_t from, uint64_t to) {
            if (long_runs) place_items<true>(v, from, to, lo, at, o, uint64_t(io));
            else place_items<false>(v, from, to, lo, at, o, uint64_t(io));
        });
    });
}

template <class V> static int grade_count_of(int direction) {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    int64_t lo, hi;
    unsigned tasks = parallel_task_count(n, SPLIT_LEAST);
    if (tasks > 1) grade_split_extremes(pocket_data(a), pocket_type(a), n, &lo, &hi, tasks);
    else {
        V least, most;
        vector_max_min(pocket_type(a), n, pocket_data(a), &least, &most);
        lo = least, hi = most;
    }
    uint64_t range = uint64_t(hi - lo) + 1;
    if (range >= 2 * n) return 0;
    int io = index_origin();
    unsigned type = grade_index_type(n);
    new_result(type, n);
    if (direction == 1 && lo == io && range == n && permutation_inverse<V>(type, n, io)) return 1;
    if (uint64_t words = tasks > 1 ? grade_count_split_words(n, range, tasks) : 0) {
        temps_node hold;
        work_alloc(&hold, words);
        grade_count_split(pocket_data(as_pocket(Rarg.pocket)), pocket_type(as_pocket(Rarg.pocket)), n, lo, range,
                          direction, pocket_data(as_pocket(Rslt.pocket)), type, io,
                          static_cast<uint64_t*>(work_data(&hold)), tasks);
        work_release(&hold);
        return 1;
    }
    temps_node hold;
    work_alloc(&hold, four_count_rows(n, range) ? 4 * range : range);
    // counts of 4 bytes while they can hold n: half the table for the
    // placing pass to keep in the nearest cache
    if (n <= UINT32_MAX) count_place<V, uint32_t>(n, lo, range, direction, type, io, work_data(&hold));
    else count_place<V, uint64_t>(n, lo, range, direction, type, io, work_data(&hold));
    work_release(&hold);
    return 1;
}

int grade_count(int direction) {
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_rank(a) != 1 || pocket_kind_of(a) != KIND_SIMPLE_ARRAY) return 0;
    if (pocket_type(a) == ET_INT16) return grade_count_of<int16_t>(direction);
    if (pocket_type(a) == ET_INT32) return grade_count_of<int32_t>(direction);
    return 0;
}

// The key of cell j of a, as the kernels above order it.
uint64_t grade_cell_key(pocket* a, uint64_t j) { return reader_of(a)(j); }
