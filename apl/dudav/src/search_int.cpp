// The integer search: items of Boolean and 1-, 2- and 4-byte integer arrays
// (or of two character arrays, by their codes) found through a table
// addressed by value when the table's values span a short range, else
// through a hash table of int32 keys; long searches split over the threads,
// and tables kept between searches of one array.
#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <type_traits>
#include "interrupt_poll.h"
#include "search.h"
#include "error.h"
#include "elemread.h"
#include "match.h"
#include "grade_split.h"
#include "parallel_tasks.h"
#include "root.h"
#include "search_retain.h"
#include "search_state.h"
#include "util.h"

static const char* const SOURCE = "same";

constexpr uint64_t DIRECT_RANGE_FACTOR = 4;    // tuned: a value table up to 4 slots per key
constexpr uint64_t DIRECT_RANGE_SLACK = 4096;  // tuned: small tables always by value
constexpr uint64_t BITMAP_RANGE_FACTOR = 64;   // tuned: membership bits up to 64 per key
constexpr uint64_t PREFETCH_AHEAD = 64;        // tuned: probes hashed ahead of their lookup
constexpr uint64_t BUILD_AHEAD = 64;           // tuned: keys ahead of their store into a value table
constexpr uint64_t WIDE16_RANGE = 32768;       // tuned: value-table slots from which the 16-lane gathers pay
constexpr uint64_t PROBE_SPLIT_LEAST = 65536;  // tuned: from this many probes the lookups run on the worker threads
// Tuned: slices per thread of the lookups and of the hash fills, so that a
// thread the system holds back delays a run by one short slice at most.
constexpr unsigned SLICES_PER_THREAD = 4;
constexpr uint64_t MEMBER_POLL_BYTES = 16384;  // tuned: result bytes between interrupt checks
constexpr uint64_t LOOKUP_POLL_ITEMS = 65536;  // tuned: lookups between interrupt checks
uint64_t int_self_split_least = 262144;        // tuned: below this the whole table stays fast enough
constexpr uint64_t SPLIT_GROUP_KEYS = 1024;  // tuned: keys per group of a split a⍳a, its table in the second-level cache
constexpr uint64_t SPLIT_AHEAD = 16;         // tuned: keys past a group's place whose line is fetched
constexpr uint64_t SPLIT_SPARSE = 16;        // tuned: slots per key of a group's table: few probes go past one

static bool small_int_type(unsigned t) { return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }
static bool char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
// Types whose elements are already int32 values.
static bool int32_data(unsigned t) { return t == ET_INT32 || t == ET_WCHAR32; }

static void to_int32(pocket* p, int32_t* out, uint64_t n) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: for (uint64_t i = 0; i < n; i++) out[i] = int32_t(element_int(d, ET_BOOLEAN, i)); break;
    case ET_INT8: for (uint64_t i = 0; i < n; i++) out[i] = static_cast<const int8_t*>(d)[i]; break;
    case ET_INT16: for (uint64_t i = 0; i < n; i++) out[i] = static_cast<const int16_t*>(d)[i]; break;
    case ET_CHAR8:
    case ET_WCHAR8: for (uint64_t i = 0; i < n; i++) out[i] = static_cast<const uint8_t*>(d)[i]; break;
    case ET_WCHAR16: for (uint64_t i = 0; i < n; i++) out[i] = static_cast<const uint16_t*>(d)[i]; break;
    default: memcpy(out, d, n * 4); break;
    }
}

static inline void poll_interrupt() {
    interrupt_poll(SOURCE, __LINE__);
}

// The probes looked up in slices on the worker threads once the table is
// built: f(b, e, poll) takes probes b to e−1, slices starting on whole bytes
// of a Boolean result. Only the interpreter thread's own, unsplit run polls
// for an interrupt; a slice is short.
template <class F> static void probe_slices(uint64_t np, F f) {
    unsigned tasks = parallel_task_count(np, PROBE_SPLIT_LEAST);
    if (tasks == 1) return f(0, np, true);
    tasks *= SLICES_PER_THREAD;
    poll_interrupt();
    struct run {
        F* f;
        uint64_t np;
        unsigned tasks;
    } r{&f, np, tasks};
    parallel_tasks(tasks, [](void* context, unsigned k) {
        run& r = *static_cast<run*>(context);
        uint64_t b = (r.np * k / r.tasks) & ~uint64_t(7);
        uint64_t e = k + 1 == r.tasks ? r.np : (r.np * (k + 1) / r.tasks) & ~uint64_t(7);
        (*r.f)(b, e, false);
    }, &r);
    poll_interrupt();
}

struct hash_slot {
    int32_t key;
    int32_t idx;  // −1: empty
};

static inline uint64_t slot_of(int32_t v, unsigned shift) {
    return uint64_t(uint32_t(v) * 0x9E3779B1u) >> shift;
}

// Where a found index goes: the hits, or an index result of type T in the
// index origin.
struct hits_sink {
    int64_t* hits;
    void operator()(uint64_t j, int64_t v) const { hits[j] = v; }
};
template <class T> struct index_sink {
    T* out;
    int64_t origin;
    void operator()(uint64_t j, int64_t v) const { out[j] = T(v + origin); }
};

// The table's entry k, or none when k is outside it. A plain choice compiles
// to a branch that a search with many values outside the keys' range
// mispredicts on every other probe; here the load is always made (of slot 0
// when outside) and the answer chosen by mask.
static inline int32_t table_or(const int32_t* table, uint64_t k, uint64_t range, int32_t none) {
    uint64_t in = 0 - uint64_t(k < range);
    uint64_t at = k & in;
    asm("" : "+r"(at), "+r"(in));  // keeps the compiler from making the load conditional
    uint32_t v = uint32_t(table[at]), m = uint32_t(in);
    return int32_t((v & m) | (uint32_t(none) & ~m));
}

// Eight lookups at a time in a value table of range slots, each slot read
// only for a probe inside the range (a 32-bit difference below it); the
// gathered loads of many groups are in flight at once. Answers how many
// probes it took, a multiple of eight.
__attribute__((target("avx2"))) static uint64_t direct_index_wide(const int32_t* table, const int32_t* pv, int64_t lo,
                                                                  uint64_t range, int32_t none, int32_t origin,
                                                                  int32_t* out, uint64_t n) {
    const __m256i low = _mm256_set1_epi32(int32_t(lo)), last = _mm256_set1_epi32(int32_t(uint32_t(range - 1)));
    const __m256i missing = _mm256_set1_epi32(none), shift = _mm256_set1_epi32(origin);
    uint64_t j = 0;
    for (; j + 8 <= n; j += 8) {
        __m256i k = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pv + j)), low);
        __m256i in = _mm256_cmpeq_epi32(_mm256_min_epu32(k, last), k);
        __m256i v = _mm256_mask_i32gather_epi32(missing, table, k, in, 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_add_epi32(v, shift));
    }
    return j;
}

// The same sixteen at a time where AVX-512 is offered, for tables beyond the
// first-level cache: its gathers keep more loads in flight there, but take
// longer than two eight-lane ones on a table the cache holds.
__attribute__((target("avx512f"))) static uint64_t direct_index_wide16(const int32_t* table, const int32_t* pv,
                                                                      int64_t lo, uint64_t range, int32_t none,
                                                                      int32_t origin, int32_t* out, uint64_t n) {
    const __m512i low = _mm512_set1_epi32(int32_t(lo)), last = _mm512_set1_epi32(int32_t(uint32_t(range - 1)));
    const __m512i missing = _mm512_set1_epi32(none + origin), shift = _mm512_set1_epi32(origin);
    uint64_t j = 0;
    for (; j + 16 <= n; j += 16) {
        __m512i k = _mm512_sub_epi32(_mm512_loadu_si512(pv + j), low);
        __mmask16 in = _mm512_cmple_epu32_mask(k, last);
        __m512i v = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), in, k, table, 4);
        _mm512_storeu_si512(out + j, _mm512_mask_add_epi32(missing, in, v, shift));
    }
    return j;
}

// A large table cleared in blocks, with an interrupt check between them.
static void polled_memset(void* d, int byte, uint64_t bytes) {
    polled_memset(d, byte, bytes, SOURCE, __LINE__);
}

// Every slot of a value table set to none, eight at a time: the plain loop
// is left one store per slot by the compiler.
static void fill_slots(int32_t* table, uint64_t n, int32_t none) {
    const __m128i v = _mm_set1_epi32(none);
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if ((i & 0x3FFFFF) == 0) poll_interrupt();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(table + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(table + i + 4), v);
    }
    for (; i < n; i++) table[i] = none;
}

template <class Sink>
static void direct_hits(const int32_t* tv, const int32_t* pv, uint64_t nt, uint64_t np, int64_t lo,
                        uint64_t range, int32_t* table, Sink hits, bool build, int self) {
    if (self) {
        // a⍳a: each item finds its value's first index, or is that first index
        fill_slots(table, range, int32_t(nt));
        for (uint64_t i = 0; i < nt; i++) {
            if ((i & 0xFFFFF) == 0) poll_interrupt();
            int32_t& at = table[tv[i] - lo];
            if (at == int32_t(nt)) at = int32_t(i);
            hits(i, at);
        }
        return;
    }
    constexpr uint64_t ahead = PREFETCH_AHEAD;
    if (build) {
        fill_slots(table, range, int32_t(nt));
        uint64_t i = nt;
        for (; i > BUILD_AHEAD; i--) {
            if ((i & 0xFFFFF) == 0) poll_interrupt();
            __builtin_prefetch(&table[tv[i - 1 - BUILD_AHEAD] - lo], 1);
            table[tv[i - 1] - lo] = int32_t(i - 1);
        }
        for (; i-- > 0;) table[tv[i] - lo] = int32_t(i);
    }
    if constexpr (std::is_same_v<Sink, index_sink<int32_t>>) {
        static const bool wide = __builtin_cpu_supports("avx2"), wide16 = __builtin_cpu_supports("avx512f");
        if (wide && range <= UINT32_MAX) {
            auto lanes = wide16 && range >= WIDE16_RANGE ? direct_index_wide16 : direct_index_wide;
            probe_slices(np, [=](uint64_t b, uint64_t e, bool poll) {
                for (uint64_t s = b; s < e; s += LOOKUP_POLL_ITEMS) {
                    if (poll) poll_interrupt();
                    uint64_t f = e - s < LOOKUP_POLL_ITEMS ? e : s + LOOKUP_POLL_ITEMS;
                    uint64_t j = s + lanes(table, pv + s, lo, range, int32_t(nt), int32_t(hits.origin), hits.out + s,
                                           f - s);
                    for (; j < f; j++)
                        hits(j, table_or(table, uint64_t(int64_t(pv[j]) - lo), range, int32_t(nt)));
                }
            });
            return;
        }
    }
    // a table too big for the caches is read at random: the slot of a later
    // probe is asked for now, so that the misses overlap
    auto one = [=](uint64_t j) { hits(j, table_or(table, uint64_t(int64_t(pv[j]) - lo), range, int32_t(nt))); };
    probe_slices(np, [=](uint64_t b, uint64_t e, bool poll) {
        for (uint64_t s = b; s < e; s += LOOKUP_POLL_ITEMS) {
            if (poll) poll_interrupt();
            uint64_t f = e - s < LOOKUP_POLL_ITEMS ? e : s + LOOKUP_POLL_ITEMS, j = s;
            for (; j + ahead < f; j++) {
                uint64_t k = uint64_t(int64_t(pv[j + ahead]) - lo);
                __builtin_prefetch(&table[k < range ? k : 0]);
                one(j);
            }
            for (; j < f; j++) one(j);
        }
    });
}

// Hash tables of many keys are filled by every thread at once, each slot
// claimed by a compare-and-swap: an index table keeps the smallest index of
// each key whatever the order of the claims, a key set needs no order.
struct build_run {
    const int32_t* tv;
    uint64_t nt;
    void* slots;
    unsigned log2size, tasks;
    uint8_t empty_seen[64];
};

static inline uint64_t slot_word(int32_t key, int32_t idx) {
    hash_slot h{key, idx};
    uint64_t w;
    memcpy(&w, &h, 8);
    return w;
}

static void index_build_task(void* context, unsigned k) {
    build_run& r = *static_cast<build_run*>(context);
    uint64_t* slots = static_cast<uint64_t*>(r.slots);
    uint64_t mask = (uint64_t(1) << r.log2size) - 1;
    unsigned shift = 32 - r.log2size;
    for (uint64_t i = r.nt * k / r.tasks, e = r.nt * (k + 1) / r.tasks; i < e; i++) {
        if (i + PREFETCH_AHEAD < e) __builtin_prefetch(&slots[slot_of(r.tv[i + PREFETCH_AHEAD], shift)], 1);
        int32_t v = r.tv[i];
        uint64_t mine = slot_word(v, int32_t(i));
        for (uint64_t s = slot_of(v, shift);;) {
            uint64_t cur = __atomic_load_n(&slots[s], __ATOMIC_RELAXED);
            hash_slot h;
            memcpy(&h, &cur, 8);
            if (h.idx < 0 || (h.key == v && h.idx > int32_t(i))) {
                // a failed claim looks at the same slot again
                if (__atomic_compare_exchange_n(&slots[s], &cur, mine, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) break;
                continue;
            }
            if (h.key == v) break;
            s = (s + 1) & mask;
        }
    }
}

static void member_build_task(void* context, unsigned k) {
    build_run& r = *static_cast<build_run*>(context);
    int32_t* slots = static_cast<int32_t*>(r.slots);
    uint64_t mask = (uint64_t(1) << r.log2size) - 1;
    unsigned shift = 32 - r.log2size;
    for (uint64_t i = r.nt * k / r.tasks, e = r.nt * (k + 1) / r.tasks; i < e; i++) {
        if (i + PREFETCH_AHEAD < e) __builtin_prefetch(&slots[slot_of(r.tv[i + PREFETCH_AHEAD], shift)], 1);
        int32_t v = r.tv[i];
        if (v == INT32_MIN) {
            r.empty_seen[k] = 1;
            continue;
        }
        for (uint64_t s = slot_of(v, shift);;) {
            int32_t cur = __atomic_load_n(&slots[s], __ATOMIC_RELAXED);
            if (cur == v) break;
            if (cur == INT32_MIN) {
                if (__atomic_compare_exchange_n(&slots[s], &cur, v, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) break;
                if (cur == v) break;
            }
            s = (s + 1) & mask;
        }
    }
}

// False when the keys are too few to split (the caller fills the table).
static bool parallel_build(const int32_t* tv, uint64_t nt, hash_slot* slots, unsigned log2size) {
    unsigned tasks = parallel_task_count(nt, PROBE_SPLIT_LEAST);
    if (tasks == 1) return false;
    tasks = tasks * SLICES_PER_THREAD < 64 ? tasks * SLICES_PER_THREAD : 64;
    poll_interrupt();
    build_run r{tv, nt, slots, log2size, tasks, {}};
    parallel_tasks(tasks, index_build_task, &r);
    return true;
}
static bool parallel_build(const int32_t* tv, uint64_t nt, int32_t* slots, unsigned log2size, bool* empty_seen) {
    unsigned tasks = parallel_task_count(nt, PROBE_SPLIT_LEAST);
    if (tasks == 1) return false;
    tasks = tasks * SLICES_PER_THREAD < 64 ? tasks * SLICES_PER_THREAD : 64;  // one flag each
    poll_interrupt();
    build_run r{tv, nt, slots, log2size, tasks, {}};
    parallel_tasks(tasks, member_build_task, &r);
    for (unsigned k = 0; k < tasks; k++) *empty_seen = *empty_seen || r.empty_seen[k];
    return true;
}

// a⍳a split by the hash's top bits: the keys are copied group by group (in
// their order within each), each group searched in a small table that stays
// in the cache, and the answers taken back in the keys' order. Its area
// holds the copies, the group starts and cursors, then one group's table.
enum { SELF_WHOLE = 1, SELF_SPLIT = 2 };
// tuned: a larger group takes the whole table (sparse tables of bigger groups
// would outgrow the area kept for one)
constexpr uint64_t SPLIT_GROUP_MOST = 16 * SPLIT_GROUP_KEYS;

static inline uint32_t split_hash(int32_t v) { return uint32_t(v) * 0x9E3779B1u; }
static unsigned split_group_bits(uint64_t nt) {
    unsigned gbits = 1;
    while ((nt >> gbits) > SPLIT_GROUP_KEYS) gbits++;
    return gbits;
}
static unsigned split_table_bits(uint64_t keys) {
    unsigned k = 4;
    while ((uint64_t(1) << k) < SPLIT_SPARSE * keys) k++;
    return k;
}
struct split_area {
    int32_t* keys;  // then each key's first position
    uint32_t *at, *start;
    hash_slot* table;
};
static split_area split_area_of(void* area, uint64_t nt) {
    split_area r;
    uint64_t groups = uint64_t(1) << split_group_bits(nt);
    r.keys = static_cast<int32_t*>(area);
    r.at = reinterpret_cast<uint32_t*>(r.keys + nt);
    r.start = r.at + groups + 1;
    r.table = reinterpret_cast<hash_slot*>((reinterpret_cast<uintptr_t>(r.start + groups + 1) + 63) & ~uintptr_t(63));
    return r;
}
// The words of the area for nt keys.
static uint64_t split_area_words(uint64_t nt) {
    uint64_t groups = uint64_t(1) << split_group_bits(nt);
    return (nt + 1) / 2 + groups + 1 + 8 + (uint64_t(1) << split_table_bits(SPLIT_GROUP_MOST));
}
// Counts the groups into the area; false when one is too big for its table.
static bool split_plan(const int32_t* tv, uint64_t nt, void* area) {
    unsigned gbits = split_group_bits(nt), gshift = 32 - gbits;
    uint64_t groups = uint64_t(1) << gbits;
    split_area w = split_area_of(area, nt);
    memset(w.at, 0, groups * sizeof(uint32_t));
    for (uint64_t i = 0; i < nt; i++) {
        if ((i & 0xFFFFF) == 0) poll_interrupt();
        w.at[split_hash(tv[i]) >> gshift]++;
    }
    uint64_t sum = 0;
    for (uint64_t g = 0; g < groups; g++) {
        uint64_t c = w.at[g];
        if (c > SPLIT_GROUP_MOST) return false;
        w.start[g] = w.at[g] = uint32_t(sum);
        sum += c;
    }
    w.start[groups] = uint32_t(sum);
    return true;
}

template <class Sink> static void split_self_hits(const int32_t* tv, uint64_t nt, void* area, Sink hits) {
    unsigned gbits = split_group_bits(nt), gshift = 32 - gbits;
    uint64_t groups = uint64_t(1) << gbits;
    split_area w = split_area_of(area, nt);
    int32_t* keys = w.keys;
    uint32_t *at = w.at, *start = w.start;
    hash_slot* table = w.table;
    for (uint64_t i = 0; i < nt; i++) {
        if ((i & 0xFFFFF) == 0) poll_interrupt();
        int32_t v = tv[i];
        uint32_t a = at[split_hash(v) >> gshift]++;
        keys[a] = v;
        // more groups than the prefetchers follow: each asks for its next line
        __builtin_prefetch(&keys[a + SPLIT_AHEAD], 1);
    }
    // each group's keys in their order: the first of a value enters with its
    // own position in keys, a later one takes that. A slot whose position
    // lies before the group's start is an earlier group's, so free: the
    // table is cleared once, not for every group.
    unsigned most = 4;
    for (uint64_t g = 0; g < groups; g++) {
        unsigned k = split_table_bits(start[g + 1] - start[g]);
        most = k > most ? k : most;
    }
    polled_memset(table, 0xFF, (uint64_t(1) << most) * sizeof(hash_slot));
    for (uint64_t g = 0; g < groups; g++) {
        if ((g & 63) == 0) poll_interrupt();
        uint64_t b = start[g], e = start[g + 1];
        unsigned k = split_table_bits(e - b);
        uint32_t mask = (uint32_t(1) << k) - 1;
        const int32_t fresh = int32_t(b);
        for (uint64_t a = b; a < e; a++) {
            int32_t v = keys[a];
            uint32_t s = (split_hash(v) << gbits) >> (32 - k);
            while (table[s].idx >= fresh && table[s].key != v) s = (s + 1) & mask;
            // most keys are new: entered or found without a branch
            int32_t first = table[s].idx < fresh ? int32_t(a) : table[s].idx;
            table[s] = {v, first};
            keys[a] = first;
        }
    }
    // back in order: a first occurrence leaves its own index at its
    // position, where its later equals read it
    for (uint64_t g = 0; g < groups; g++) at[g] = start[g];
    for (uint64_t i = 0; i < nt; i++) {
        if ((i & 0xFFFFF) == 0) poll_interrupt();
        uint32_t a = at[split_hash(tv[i]) >> gshift]++;
        __builtin_prefetch(&keys[a + SPLIT_AHEAD], 1);
        int32_t first = keys[a];
        int32_t found = uint32_t(first) == a ? int32_t(i) : keys[first];
        keys[a] = found;
        hits(i, found);
    }
}

template <class Sink>
static void hashed_hits(const int32_t* tv, const int32_t* pv, uint64_t nt, uint64_t np, hash_slot* slots,
                        unsigned log2size, Sink hits, bool build, int self) {
    uint64_t size = uint64_t(1) << log2size, mask = size - 1;
    unsigned shift = 32 - log2size;
    if (self == SELF_SPLIT) return split_self_hits(tv, nt, slots, hits);
    if (build) polled_memset(slots, 0xFF, size * sizeof(hash_slot));
    if (self) {
        // a⍳a in one pass: an item meets its value's first index, or enters
        // as that first index, so every slot is visited once, not twice
        for (uint64_t i = 0; i < nt; i++) {
            if ((i & 0xFFFFF) == 0) poll_interrupt();
            if (i + PREFETCH_AHEAD < nt) __builtin_prefetch(&slots[slot_of(tv[i + PREFETCH_AHEAD], shift)], 1);
            int32_t v = tv[i];
            int64_t found = int64_t(i);
            for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                if (slots[s].idx < 0) { slots[s] = {v, int32_t(i)}; break; }
                if (slots[s].key == v) { found = slots[s].idx; break; }
            }
            hits(i, found);
        }
        return;
    }
    if (build && parallel_build(tv, nt, slots, log2size)) build = false;
    for (uint64_t i = 0; build && i < nt; i++) {
        if ((i & 0xFFFFF) == 0) poll_interrupt();
        if (i + PREFETCH_AHEAD < nt) __builtin_prefetch(&slots[slot_of(tv[i + PREFETCH_AHEAD], shift)], 1);
        int32_t v = tv[i];
        for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
            if (slots[s].idx < 0) { slots[s] = {v, int32_t(i)}; break; }
            if (slots[s].key == v) break;  // the earlier index stays
        }
    }
    probe_slices(np, [=](uint64_t b, uint64_t e, bool poll) {
        for (uint64_t j = b; j < e; j++) {
            if (poll && (j & 0xFFFFF) == 0) poll_interrupt();
            if (j + PREFETCH_AHEAD < e) __builtin_prefetch(&slots[slot_of(pv[j + PREFETCH_AHEAD], shift)]);
            int32_t v = pv[j];
            int64_t found = int64_t(nt);
            for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                if (slots[s].idx < 0) break;
                if (slots[s].key == v) { found = slots[s].idx; break; }
            }
            hits(j, found);
        }
    });
}

// self: the table and the probes are one array, searched on this thread;
// SELF_SPLIT when no table is kept, so a hashed one may be split.
template <class Sink>
static void lookup(bool direct, const int32_t* t, const int32_t* p, uint64_t nt, uint64_t np, int64_t lo,
                   uint64_t range, void* work, unsigned log2size, Sink sink, bool build, int self = 0) {
    if (direct) direct_hits(t, p, nt, np, lo, range, static_cast<int32_t*>(work), sink, build, self);
    else hashed_hits(t, p, nt, np, static_cast<hash_slot*>(work), log2size, sink, build, self);
}

// Membership: the bits of out (a Boolean pocket of np items, in its slot)
// set for the probes found; the table holds bits by value or int32 keys.
// Bitmaps built by tasks of their own, one per task, from this many keys while
// they take at most twice the keys' bytes; they are then or-ed together.
static unsigned member_build_tasks(uint64_t nt, uint64_t range) {
    unsigned tasks = parallel_task_count(nt, PROBE_SPLIT_LEAST);
    return tasks > 1 && tasks * (range / 8 + 1) <= 8 * nt ? tasks : 1;
}

// The membership bitmap: bit k&7 of byte k>>3, which is bit k&63 of the
// little-endian word k>>6, so it is read and written a word at a time.
static inline void set_bit(uint8_t* table, uint64_t k) {
    uint64_t w;
    memcpy(&w, table + 8 * (k >> 6), 8);
    w |= uint64_t(1) << (k & 63);
    memcpy(table + 8 * (k >> 6), &w, 8);
}
// Bit of value v; every value outside the range reads the clear bit at range.
static inline unsigned bit_of(const uint8_t* table, int32_t v, int64_t lo, uint64_t range) {
    uint64_t k = uint64_t(int64_t(v) - lo);
    k = k < range ? k : range;
    uint64_t w;
    memcpy(&w, table + 8 * (k >> 6), 8);
    return unsigned(w >> (k & 63)) & 1u;
}

// Eight probes' bits a byte at a time, the first probe in the top bit: the
// bitmap's words gathered eight at once. A value outside the range reads as
// a 32-bit difference of at least the range, clamped to the clear bit there.
static const struct byte_reversal {
    uint8_t of[256];
    constexpr byte_reversal() : of() {
        for (unsigned b = 0; b < 256; b++)
            for (unsigned q = 0; q < 8; q++) of[b] |= uint8_t(((b >> q) & 1) << (7 - q));
    }
} reversed_bits;

__attribute__((target("avx2"))) static void member_bytes_wide(const uint8_t* table, const int32_t* pv, int64_t lo,
                                                              uint64_t range, uint8_t* out, uint64_t from, uint64_t to) {
    const __m256i low = _mm256_set1_epi32(int32_t(lo));
    const __m256i top = _mm256_set1_epi32(int32_t(uint32_t(range < UINT32_MAX ? range : UINT32_MAX)));
    const __m256i low5 = _mm256_set1_epi32(31);
    const int* words = reinterpret_cast<const int*>(table);
    for (uint64_t j = from; j < to; j++) {
        __m256i k = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pv + 8 * j)), low);
        k = _mm256_min_epu32(k, top);
        __m256i w = _mm256_i32gather_epi32(words, _mm256_srli_epi32(k, 5), 4);
        w = _mm256_slli_epi32(_mm256_srlv_epi32(w, _mm256_and_si256(k, low5)), 31);
        out[j] = reversed_bits.of[_mm256_movemask_ps(_mm256_castsi256_ps(w))];
    }
}

static void direct_member(const int32_t* tv, const int32_t* pv, uint64_t nt, uint64_t np, int64_t lo,
                          uint64_t range, uint8_t* table, uint8_t* out, unsigned tasks, bool build) {
    // one spare clear bit at position range answers every value outside
    uint64_t bytes = (range / 8 + 8) & ~uint64_t(7);  // whole words
    if (!build) {
    } else if (tasks == 1) {
        polled_memset(table, 0, bytes);
        for (uint64_t i = 0; i < nt; i++) {
            if ((i & 0xFFFFF) == 0) poll_interrupt();
            set_bit(table, uint64_t(tv[i] - lo));
        }
    } else {
        // task k sets the bits of its slice of keys in bitmap k (after the
        // table, a whole number of words each), then ors its share of bytes
        // of every bitmap into the table
        struct run {
            const int32_t* tv;
            uint64_t nt, bytes, stride;
            int64_t lo;
            uint8_t* table;
            unsigned tasks;
        } r{tv, nt, bytes, bytes, lo, table, tasks};
        parallel_tasks(tasks, [](void* context, unsigned k) {
            run& r = *static_cast<run*>(context);
            uint8_t* own = r.table + r.stride * (k + 1);
            memset(own, 0, r.bytes);
            const int32_t* tv = r.tv;
            int64_t lo = r.lo;
            // a task stops at a due interrupt, which the interpreter thread takes below
            for (uint64_t i = r.nt * k / r.tasks, e = r.nt * (k + 1) / r.tasks; i < e; i++) {
                if ((i & 0xFFFFF) == 0 && interrupts_allowed && weak_interrupt_waiting()) return;
                set_bit(own, uint64_t(tv[i] - lo));
            }
        }, &r);
        poll_interrupt();
        parallel_tasks(tasks, [](void* context, unsigned k) {
            run& r = *static_cast<run*>(context);
            uint64_t from = r.bytes * k / r.tasks, to = r.bytes * (k + 1) / r.tasks;
            memcpy(r.table + from, r.table + r.stride + from, to - from);
            for (unsigned q = 1; q < r.tasks; q++) {
                const uint8_t* other = r.table + r.stride * (q + 1);
                for (uint64_t b = from; b < to; b++) r.table[b] |= other[b];
            }
        }, &r);
    }
    uint64_t whole = np / 8;
    static const bool wide = __builtin_cpu_supports("avx2");
    probe_slices(whole, [=](uint64_t from, uint64_t to, bool poll) {
        for (uint64_t s = from; s < to; s += MEMBER_POLL_BYTES) {
            if (poll) poll_interrupt();
            uint64_t e = to - s < MEMBER_POLL_BYTES ? to : s + MEMBER_POLL_BYTES;
            if (wide) {
                member_bytes_wide(table, pv, lo, range, out, s, e);
                continue;
            }
            for (uint64_t j = s; j < e; j++) {
                const int32_t* q = pv + 8 * j;
                out[j] = uint8_t(bit_of(table, q[0], lo, range) << 7 | bit_of(table, q[1], lo, range) << 6 |
                                 bit_of(table, q[2], lo, range) << 5 | bit_of(table, q[3], lo, range) << 4 |
                                 bit_of(table, q[4], lo, range) << 3 | bit_of(table, q[5], lo, range) << 2 |
                                 bit_of(table, q[6], lo, range) << 1 | bit_of(table, q[7], lo, range));
            }
        }
    });
    unsigned byte = 0;
    for (uint64_t b = 0; 8 * whole + b < np; b++) byte |= bit_of(table, pv[8 * whole + b], lo, range) << (7 - b);
    if (np % 8) out[whole] = uint8_t(byte);
}

static void hashed_member(const int32_t* tv, const int32_t* pv, uint64_t nt, uint64_t np, int32_t* slots,
                          unsigned log2size, uint8_t* out, bool build, bool* empty_is_key) {
    uint64_t size = uint64_t(1) << log2size, mask = size - 1;
    unsigned shift = 32 - log2size;
    // INT32_MIN marks an empty slot; whether it is a key is kept apart
    const int32_t empty = INT32_MIN;
    bool has_empty_value = *empty_is_key;
    if (build)
        for (uint64_t i = 0; i < size; i++) {
            if ((i & 0x3FFFFF) == 0) poll_interrupt();
            slots[i] = empty;
        }
    if (build && parallel_build(tv, nt, slots, log2size, &has_empty_value)) build = false;
    for (uint64_t i = 0; build && i < nt; i++) {
        if ((i & 0xFFFFF) == 0) poll_interrupt();
        if (i + PREFETCH_AHEAD < nt) __builtin_prefetch(&slots[slot_of(tv[i + PREFETCH_AHEAD], shift)], 1);
        int32_t v = tv[i];
        if (v == empty) { has_empty_value = true; continue; }
        for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
            if (slots[s] == empty) { slots[s] = v; break; }
            if (slots[s] == v) break;
        }
    }
    *empty_is_key = has_empty_value;
    probe_slices(np, [=](uint64_t from, uint64_t to, bool poll) {
        for (uint64_t j = from; j < to; j += 8) {
            if (poll && (j & 0xFFFFF) == 0) poll_interrupt();
            unsigned byte = 0;
            for (uint64_t b = 0; b < 8 && j + b < to; b++) {
                if (j + b + PREFETCH_AHEAD < to) __builtin_prefetch(&slots[slot_of(pv[j + b + PREFETCH_AHEAD], shift)]);
                int32_t v = pv[j + b];
                unsigned bit = 0;
                if (v == empty) bit = has_empty_value;
                else
                    for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                        if (slots[s] == empty) break;
                        if (slots[s] == v) { bit = 1; break; }
                    }
                byte |= bit << (7 - b);
            }
            out[j >> 3] = uint8_t(byte);
        }
    });
}

// A table kept between searches (search_retain.h) starts with these words:
// its kind, the smallest value, the range of values, and the shape of the
// table (by value or hashed, the hash size, whether INT32_MIN is a key).
enum { TW_KIND, TW_LOW, TW_RANGE, TW_SHAPE, TABLE_HEADER_WORDS };
constexpr uint64_t SHAPE_DIRECT = 1, SHAPE_EMPTY_KEY = 2;

// The search itself: hits into the pocket in hs, or (out_slot set)
// membership bits or, with index_out, the indices of index-of in the origin.
// The table is built, or taken from the kept ones: the table argument is
// then the very array it was built from, its values unchanged.
// Strategy is the way asked for: the direct-address table (declined, 0,
// when the values span too wide a range) or the hash table. A kept table
// serves only the way that built it.
static int int_search(int strategy, word* ts, word* ps, uint64_t nt, uint64_t np, word* hs, word* out_slot,
                      bool index_out = false, int64_t origin = 0) {
    unsigned tt = pocket_type(as_pocket(*ts)), pt = pocket_type(as_pocket(*ps));
    bool ints = small_int_type(tt) && small_int_type(pt), chars = char_type(tt) && char_type(pt);
    if (!(ints || chars) || nt == 0 || nt > 0x7FFFFFFF) return 0;
    bool member = out_slot && !index_out;
    uint64_t kind = member ? TABLE_KIND_MEMBER : TABLE_KIND_INDEX;
    bool keep = search_table_wanted(*ts);
    word kept = keep ? search_table_find(*ts, kind) : 0;
    if (kept && search_table_strategy(static_cast<const uint64_t*>(pocket_data(as_pocket(kept)))[TW_KIND]) != strategy)
        return 0;
    temps_node table;
    temps_push(&table, kept ? add_ref(as_pocket(kept)) : nullptr);
    // int32 copies of narrower arguments, the value or hash table after them
    // a⍳a of narrow items makes one copy for both sides
    bool same = *ts == *ps && nt == np;
    uint64_t tcopy = kept || int32_data(tt) ? 0 : (nt + 1) / 2;
    uint64_t pcopy = int32_data(pt) || (same && tcopy) ? 0 : (np + 1) / 2;
    temps_node copies;
    temps_push(&copies, nullptr);
    copies.pocket = as_word(pocket_alloc(ET_INT64, 1, tcopy + pcopy + 1));
    int32_t* tv = reinterpret_cast<int32_t*>(pocket_data(as_pocket(copies.pocket)));
    int32_t* pv = tv + 2 * tcopy;
    if (tcopy) to_int32(as_pocket(*ts), tv, nt);
    if (pcopy) to_int32(as_pocket(*ps), pv, np);
    int64_t lo;
    uint64_t range;
    bool direct, empty_key = false, split = false;
    unsigned log2size = 4, build_tasks = 1;
    if (kept) {
        const uint64_t* h = static_cast<const uint64_t*>(pocket_data(as_pocket(table.pocket)));
        lo = int64_t(h[TW_LOW]);
        range = h[TW_RANGE];
        direct = h[TW_SHAPE] & SHAPE_DIRECT;
        empty_key = h[TW_SHAPE] & SHAPE_EMPTY_KEY;
        log2size = unsigned(h[TW_SHAPE] >> 8);
    } else {
        int64_t hi = 0;
        lo = 0;
        const int32_t* t = tcopy ? tv : static_cast<const int32_t*>(pocket_data(as_pocket(*ts)));
        if (strategy != STRATEGY_DIRECT) {
            // the direct-address way declined: the range is of no use
        } else if (unsigned tasks = parallel_task_count(nt, PROBE_SPLIT_LEAST); tasks > 1) {
            grade_split_extremes(t, ET_INT32, nt, &lo, &hi, tasks);
        } else {
            int32_t least, most;
            vector_max_min(ET_INT32, nt, t, &least, &most);
            lo = least, hi = most;
        }
        range = uint64_t(hi - lo) + 1;
        direct = strategy == STRATEGY_DIRECT && (member ? range <= BITMAP_RANGE_FACTOR * nt + DIRECT_RANGE_SLACK
                                                        : range <= DIRECT_RANGE_FACTOR * nt + DIRECT_RANGE_SLACK);
        if (strategy == STRATEGY_DIRECT && !direct) {
            // too spread out: the hash table takes the search
            temps_pop(&copies);
            release_slot(&copies.pocket);
            temps_pop(&table);
            release_slot(&table.pocket);
            return 0;
        }
        while ((uint64_t(1) << log2size) < 2 * nt) log2size++;
        build_tasks = member && direct ? member_build_tasks(nt, range) : 1;
        uint64_t words = member ? (direct ? (range / 8 + 8) / 8 * (build_tasks > 1 ? build_tasks + 1 : 1)
                                          : (uint64_t(1) << log2size) / 2)
                                : (direct ? (range + 1) / 2 : uint64_t(1) << log2size);
        // a hashed a⍳a on this thread with no table to keep may split
        split = index_out && same && !direct && !keep && nt >= int_self_split_least &&
                parallel_task_count(np, PROBE_SPLIT_LEAST) == 1;
        if (split) words = split_area_words(nt);
        // a kept table must keep its type through the compactor's squeeze
        table.pocket = as_word(keep ? pocket_alloc_unsqueezable(ET_INT64, 1, TABLE_HEADER_WORDS + words)
                                    : pocket_alloc(ET_INT64, 1, TABLE_HEADER_WORDS + words));
    }
    // no allocation from here on (but for a split that cannot be made): the
    // data pointers stay good
    const int32_t *t, *p;
    uint64_t* header;
    auto data_pointers = [&] {
        tv = reinterpret_cast<int32_t*>(pocket_data(as_pocket(copies.pocket)));
        pv = tv + 2 * tcopy;
        t = tcopy ? tv : static_cast<const int32_t*>(pocket_data(as_pocket(*ts)));
        p = pcopy ? pv : same && tcopy ? t : static_cast<const int32_t*>(pocket_data(as_pocket(*ps)));
        header = static_cast<uint64_t*>(pocket_data(as_pocket(table.pocket)));
    };
    data_pointers();
    if (split && !split_plan(t, nt, header + TABLE_HEADER_WORDS)) {
        // a group too big for its table: the whole table after all
        split = false;
        release_slot(&table.pocket);
        table.pocket = as_word(pocket_alloc(ET_INT64, 1, TABLE_HEADER_WORDS + (uint64_t(1) << log2size)));
        data_pointers();
    }
    void* work = header + TABLE_HEADER_WORDS;
    bool build = !kept;
    if (index_out) {
        void* o = pocket_data(as_pocket(*out_slot));
        int self = split ? SELF_SPLIT
                   : build && same && t == p && parallel_task_count(np, PROBE_SPLIT_LEAST) == 1 ? SELF_WHOLE
                                                                                                : 0;
        switch (pocket_type(as_pocket(*out_slot))) {
        case ET_INT8: lookup(direct, t, p, nt, np, lo, range, work, log2size, index_sink<int8_t>{static_cast<int8_t*>(o), origin}, build, self); break;
        case ET_INT16: lookup(direct, t, p, nt, np, lo, range, work, log2size, index_sink<int16_t>{static_cast<int16_t*>(o), origin}, build, self); break;
        case ET_INT32: lookup(direct, t, p, nt, np, lo, range, work, log2size, index_sink<int32_t>{static_cast<int32_t*>(o), origin}, build, self); break;
        case ET_INT64: lookup(direct, t, p, nt, np, lo, range, work, log2size, index_sink<int64_t>{static_cast<int64_t*>(o), origin}, build, self); break;
        default: lookup(direct, t, p, nt, np, lo, range, work, log2size, index_sink<double>{static_cast<double*>(o), origin}, build, self); break;
        }
    } else if (out_slot) {
        uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(*out_slot)));
        if (direct) direct_member(t, p, nt, np, lo, range, static_cast<uint8_t*>(work), out, build_tasks, build);
        else hashed_member(t, p, nt, np, static_cast<int32_t*>(work), log2size, out, build, &empty_key);
    } else {
        int64_t* hits = static_cast<int64_t*>(pocket_data(as_pocket(*hs)));
        lookup(direct, t, p, nt, np, lo, range, work, log2size, hits_sink{hits}, build);
    }
    temps_pop(&copies);
    release_slot(&copies.pocket);
    if (keep && !kept) {
        header[TW_KIND] = search_table_word(kind, direct ? STRATEGY_DIRECT : STRATEGY_HASH);
        header[TW_LOW] = uint64_t(lo);
        header[TW_RANGE] = range;
        header[TW_SHAPE] = (direct ? SHAPE_DIRECT : 0) | (empty_key ? SHAPE_EMPTY_KEY : 0) | uint64_t(log2size) << 8;
        search_table_keep(ts, &table.pocket);
    }
    temps_pop(&table);
    release_slot(&table.pocket);
    return 1;
}

int int_search_hits(int strategy, word* ts, word* ps, uint64_t nt, uint64_t np, word* hs) {
    return int_search(strategy, ts, ps, nt, np, hs, nullptr);
}

int int_membership(int strategy, word* ts, word* ps, uint64_t nt, uint64_t np, word* out_slot) {
    return int_search(strategy, ts, ps, nt, np, nullptr, out_slot);
}

int int_index_of(int strategy, word* ts, word* ps, uint64_t nt, uint64_t np, word* out_slot, int64_t origin) {
    return int_search(strategy, ts, ps, nt, np, nullptr, out_slot, true, origin);
}

// Element i of integer or character data as the int32 key the tables hold.
static int32_t key_at(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_CHAR8: case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    case ET_WCHAR32: return static_cast<const int32_t*>(d)[i];
    default: return int32_t(element_int(d, pocket_type(p), i));
    }
}

int int_table_extend(pocket* table, pocket* grown, uint64_t first_new) {
    unsigned t = pocket_type(grown);
    if (pocket_kind_of(grown) != KIND_SIMPLE_ARRAY || pocket_rank(grown) != 1 || !(small_int_type(t) || char_type(t)))
        return 0;
    uint64_t n = grown->w[0];
    if (n > 0x7FFFFFFF || first_new > n) return 0;
    uint64_t* h = static_cast<uint64_t*>(pocket_data(table));
    int64_t lo = int64_t(h[TW_LOW]);
    uint64_t range = h[TW_RANGE];
    unsigned log2size = unsigned(h[TW_SHAPE] >> 8);
    bool direct = h[TW_SHAPE] & SHAPE_DIRECT, member = h[TW_KIND] >> 8 == TABLE_KIND_MEMBER;
    void* work = h + TABLE_HEADER_WORDS;
    // a direct table covers its range only; a hashed one stays at most half full
    for (uint64_t i = first_new; direct && i < n; i++)
        if (uint64_t(int64_t(key_at(grown, i)) - lo) >= range) return 0;
    if (!direct && (uint64_t(1) << log2size) < 2 * n) return 0;
    uint64_t size = uint64_t(1) << log2size, mask = size - 1;
    unsigned shift = 32 - log2size;
    if (member && direct) {
        uint8_t* bits = static_cast<uint8_t*>(work);
        for (uint64_t i = first_new; i < n; i++) {
            uint64_t k = uint64_t(int64_t(key_at(grown, i)) - lo);
            bits[k >> 3] |= uint8_t(1 << (k & 7));
        }
    } else if (member) {
        int32_t* slots = static_cast<int32_t*>(work);
        for (uint64_t i = first_new; i < n; i++) {
            int32_t v = key_at(grown, i);
            if (v == INT32_MIN) { h[TW_SHAPE] |= SHAPE_EMPTY_KEY; continue; }
            for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                if (slots[s] == INT32_MIN) { slots[s] = v; break; }
                if (slots[s] == v) break;
            }
        }
    } else if (direct) {
        // the not-found index was the old length: it becomes the new one
        int32_t* table_of = static_cast<int32_t*>(work);
        for (uint64_t k = 0; k < range; k++)
            if (uint64_t(table_of[k]) == first_new) table_of[k] = int32_t(n);
        for (uint64_t i = first_new; i < n; i++) {
            int32_t& at = table_of[int64_t(key_at(grown, i)) - lo];
            if (uint64_t(at) == n) at = int32_t(i);
        }
    } else {
        hash_slot* slots = static_cast<hash_slot*>(work);
        for (uint64_t i = first_new; i < n; i++) {
            int32_t v = key_at(grown, i);
            for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                if (slots[s].idx < 0) { slots[s] = {v, int32_t(i)}; break; }
                if (slots[s].key == v) break;  // the earlier index stays
            }
        }
    }
    return 1;
}


// Removes the slot s of a linear-probed table of size mask + 1 and closes
// up the run after it, so that no probe stops short. home gives a slot's
// home, empty whether a slot is free; clear frees one.
template <class S, class H, class E, class C>
static void remove_slot(S* slots, uint64_t s, uint64_t mask, H home, E empty, C clear) {
    for (uint64_t j = (s + 1) & mask;; j = (j + 1) & mask) {
        if (empty(slots[j])) break;
        if (((j - home(slots[j])) & mask) >= ((j - s) & mask)) {
            slots[s] = slots[j];
            s = j;
        }
    }
    clear(slots[s]);
}

int int_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end) {
    unsigned t = pocket_type(array);
    if (pocket_kind_of(array) != KIND_SIMPLE_ARRAY || pocket_rank(array) != 1 || !(small_int_type(t) || char_type(t)))
        return 0;
    uint64_t n = array->w[0];
    if (keep > n) return 0;
    // the dropped items, the kept ones, and the first kept one's old index
    uint64_t off = from_end ? 0 : n - keep, d0 = from_end ? keep : 0, d1 = from_end ? n : n - keep;
    uint64_t* h = static_cast<uint64_t*>(pocket_data(table));
    int64_t lo = int64_t(h[TW_LOW]);
    uint64_t range = h[TW_RANGE];
    bool direct = h[TW_SHAPE] & SHAPE_DIRECT, member = h[TW_KIND] >> 8 == TABLE_KIND_MEMBER;
    unsigned log2size = unsigned(h[TW_SHAPE] >> 8), shift = 32 - log2size;
    uint64_t mask = (uint64_t(1) << log2size) - 1;
    void* work = h + TABLE_HEADER_WORDS;
    // no interrupt is taken here, where a table half trimmed would still
    // answer for the old array: every loop is bounded by its length
    if (member && direct) {
        // a dropped value may still occur among the kept items: those are
        // entered again
        uint8_t* bits = static_cast<uint8_t*>(work);
        for (uint64_t c = d0; c < d1; c++) {
            uint64_t k = uint64_t(int64_t(key_at(array, c)) - lo);
            bits[k >> 3] &= uint8_t(~(1 << (k & 7)));
        }
        for (uint64_t i = off; i < off + keep; i++) {
            uint64_t k = uint64_t(int64_t(key_at(array, i)) - lo);
            bits[k >> 3] |= uint8_t(1 << (k & 7));
        }
        return 1;
    }
    if (member) {
        int32_t* slots = static_cast<int32_t*>(work);
        auto home = [shift](int32_t v) { return slot_of(v, shift); };
        auto empty = [](int32_t v) { return v == INT32_MIN; };
        auto clear = [](int32_t& v) { v = INT32_MIN; };
        for (uint64_t c = d0; c < d1; c++) {
            int32_t v = key_at(array, c);
            if (v == INT32_MIN) { h[TW_SHAPE] &= ~SHAPE_EMPTY_KEY; continue; }
            uint64_t s = slot_of(v, shift);
            while (slots[s] != INT32_MIN && slots[s] != v) s = (s + 1) & mask;
            if (slots[s] == v) remove_slot(slots, s, mask, home, empty, clear);
        }
        for (uint64_t i = off; i < off + keep; i++) {
            int32_t v = key_at(array, i);
            if (v == INT32_MIN) { h[TW_SHAPE] |= SHAPE_EMPTY_KEY; continue; }
            for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                if (slots[s] == INT32_MIN) { slots[s] = v; break; }
                if (slots[s] == v) break;
            }
        }
        return 1;
    }
    if (direct) {
        // a first index among the dropped items means the value is gone or
        // first occurs later among the kept ones; the not-found index is the
        // new length
        int32_t* table_of = static_cast<int32_t*>(work);
        for (uint64_t k = 0; k < range; k++) {
            uint64_t at = uint64_t(table_of[k]);
            table_of[k] = at < d0 || at >= d1 ? (at >= n ? int32_t(keep) : int32_t(at - off)) : int32_t(keep);
        }
        if (!from_end)
            for (uint64_t i = off; i < n; i++) {
                int32_t& at = table_of[int64_t(key_at(array, i)) - lo];
                if (uint64_t(at) == keep) at = int32_t(i - off);
            }
        return 1;
    }
    hash_slot* slots = static_cast<hash_slot*>(work);
    auto home = [shift](const hash_slot& e) { return slot_of(e.key, shift); };
    auto empty = [](const hash_slot& e) { return e.idx < 0; };
    auto clear = [](hash_slot& e) { e = {0, -1}; };
    for (uint64_t c = d0; c < d1; c++) {
        int32_t v = key_at(array, c);
        uint64_t s = slot_of(v, shift);
        while (slots[s].idx >= 0 && slots[s].key != v) s = (s + 1) & mask;
        // only the first occurrence of a value is in the table
        if (slots[s].idx == int32_t(c)) remove_slot(slots, s, mask, home, empty, clear);
    }
    if (!from_end) {
        // the indices count from the first kept item; values whose first
        // occurrence went enter with their first kept one
        for (uint64_t s = 0; s <= mask; s++)
            if (slots[s].idx >= 0) slots[s].idx -= int32_t(off);
        for (uint64_t i = off; i < n; i++) {
            int32_t v = key_at(array, i);
            for (uint64_t s = slot_of(v, shift);; s = (s + 1) & mask) {
                if (slots[s].idx < 0) { slots[s] = {v, int32_t(i - off)}; break; }
                if (slots[s].key == v) break;
            }
        }
    }
    return 1;
}
