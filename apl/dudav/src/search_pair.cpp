// The type-pair hash kernels: one search where a float64 side meets float64,
// 1-, 2- or 4-byte integers or Booleans, in a single loop per pair of types
// over an open-addressed table of prime size (search_pair.h).
#include "search_pair.h"
#include <cmath>
#include <cstring>
#include "search_state.h"
#include "search_retain.h"
#include "elemread.h"
#include "error.h"
#include "root.h"

static const char* const SOURCE = "same";

static inline void poll_interrupt() {
    if (weak_interrupt_waiting()) take_weak_interrupt(SOURCE, __LINE__);
}

// ---- table sizes ----
static uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t m) {
    return uint64_t((unsigned __int128)a * b % m);
}

static uint64_t pow_mod(uint64_t a, uint64_t e, uint64_t m) {
    uint64_t r = 1;
    for (a %= m; e; e >>= 1, a = mul_mod(a, a, m))
        if (e & 1) r = mul_mod(r, a, m);
    return r;
}

// Deterministic for every 64-bit number with these bases.
static bool is_prime(uint64_t n) {
    static const uint64_t bases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    if (n < 2) return false;
    for (uint64_t b : bases)
        if (n % b == 0) return n == b;
    uint64_t d = n - 1;
    int s = 0;
    while (!(d & 1)) d >>= 1, s++;
    for (uint64_t b : bases) {
        uint64_t x = pow_mod(b, d, n);
        if (x == 1 || x == n - 1) continue;
        bool composite = true;
        for (int r = 1; r < s && composite; r++) {
            x = mul_mod(x, x, n);
            if (x == n - 1) composite = false;
        }
        if (composite) return false;
    }
    return true;
}

uint64_t pair_table_size(uint64_t k) {
    static uint64_t sizes[62];
    if (k > 61) k = 61;
    if (!sizes[k]) {
        uint64_t p = (uint64_t(1) << (k < 10 ? 10 : k)) + 1;
        while (!is_prime(p)) p += 2;
        sizes[k] = p;
    }
    return sizes[k];
}

uint64_t pair_slots_for(uint64_t n) {
    unsigned b = 0;
    for (uint64_t v = 2 * n; v; v >>= 1) b++;
    return pair_table_size(n ? b : 0);
}

// ---- keys ----
uint64_t pair_key_mask(double t) {
    if (!(t > 0)) return ~uint64_t(0);
    // A key keeps the sign, the exponent and m mantissa bits: a run of equal
    // keys (a bucket) is then at least 16 times as wide as the window of
    // values tolerantly equal to any one value, widened for the rounding of
    // its ends, so that window meets at most the buckets of its two ends.
    double e = 2 * t + 8 * 0x1p-53;
    int m = 0;
    while (m < 52 && std::ldexp(1.0, -(m + 1)) >= 16 * e) m++;
    if (m < PAIR_MIN_MANTISSA_BITS) return 0;
    return ~uint64_t(0) << (52 - m);
}

static inline uint64_t bits_of(double x) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b;
}

static inline double no_negative_zero(double x) { return x == 0 ? 0.0 : x; }

// h mod d by multiplying with a 128-bit reciprocal, exact for every 64-bit
// h and d: a division per probe would cost more than the rest of the walk.
struct slot_divisor {
    uint64_t d;
    unsigned __int128 m;
    explicit slot_divisor(uint64_t slots) : d(slots), m(~(unsigned __int128)0 / slots + 1) {}
    uint64_t mod(uint64_t h) const {
        unsigned __int128 low = m * h;
        unsigned __int128 bottom = ((low & ~uint64_t(0)) * d) >> 64;
        return uint64_t((bottom + (low >> 64) * d) >> 64);
    }
};

// The hash of a real key: a real value hashes as the complex value with a
// zero imaginary part.
static inline uint64_t home_of(uint64_t key, const slot_divisor& slots) {
    uint64_t h = (key & 0xFFFFFFFFu) * 17 + (key >> 32) * 2294967341u;
    return slots.mod(h);
}

uint64_t pair_home_slot(double re, double im, uint64_t slots) {
    uint64_t kr = bits_of(no_negative_zero(re)), ki = bits_of(no_negative_zero(im));
    uint64_t h = (kr & 0xFFFFFFFFu) * 17 + (kr >> 32) * 2294967341u + (ki & 0xFFFFFFFFu) * 43 +
                 (ki >> 32) * 2394967363u;
    return slot_divisor(slots).mod(h);
}

// ---- reading items as doubles ----
struct read_bool {
    static constexpr unsigned type = ET_BOOLEAN;
    static double at(const void* d, uint64_t i) {
        return double((static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1);
    }
};
template <class T, unsigned TYPE> struct read_num {
    static constexpr unsigned type = TYPE;
    static double at(const void* d, uint64_t i) { return double(static_cast<const T*>(d)[i]); }
};
using read_i8 = read_num<int8_t, ET_INT8>;
using read_i16 = read_num<int16_t, ET_INT16>;
using read_i32 = read_num<int32_t, ET_INT32>;
using read_f64 = read_num<double, ET_FLOAT64>;

// ---- the answers ----
// Index-of writes the origin-adjusted index in the result's type; the
// others one bit per probe item (found for ∊ and ∩, not found for ∪ and ~,
// kept for unique).
struct pair_out {
    int mode;
    unsigned type;
    void* data;
    int64_t origin;
    uint8_t byte = 0;
    void index(uint64_t j, int64_t i) {
        int64_t v = i + origin;
        search_store_index(type, data, j, v);
    }
    void bit(uint64_t j, bool b) {
        byte = uint8_t(byte | (b ? 0x80 >> (j & 7) : 0));
        if ((j & 7) == 7) {
            static_cast<uint8_t*>(data)[j >> 3] = byte;
            byte = 0;
        }
    }
    void finish(uint64_t np) {
        if (mode != SEARCH_INDEX_OF && (np & 7)) static_cast<uint8_t*>(data)[np >> 3] = byte;
    }
};

// ---- the kernel ----
struct pair_ctx {
    int64_t* slots;  // L slots: −1 or a table index
    uint64_t size;   // L
    slot_divisor div{1031};
    const void* td;  // table data
    const void* pd;  // probe data
    uint64_t nt, np;
    double t, c1, c2;
    uint64_t mask;
    bool build, self;
};

template <bool TOL> static inline bool values_equal(double v, double x, double t) {
    if (v == x) return true;
    if (!TOL) return false;
    double a = std::fabs(v), b = std::fabs(x);
    return std::fabs(v - x) <= t * (a > b ? a : b);
}

// Enters item i (value v) unless an exactly equal item is there; answers the
// index of the item the walk ended at.
template <class TR> static inline int64_t enter(const pair_ctx& c, uint64_t key, double v, int64_t i) {
    for (uint64_t s = home_of(key, c.div);; s = s + 1 == c.size ? 0 : s + 1) {
        int64_t e = c.slots[s];
        if (e < 0) return c.slots[s] = i;
        if (no_negative_zero(TR::at(c.td, uint64_t(e))) == v) return e;
    }
}

// The smallest table index below best on the run of key whose item equals
// x; best when none.
template <class TR, bool TOL>
static inline int64_t walk(const pair_ctx& c, uint64_t key, double x, int64_t best, bool first_only) {
    for (uint64_t s = home_of(key, c.div);; s = s + 1 == c.size ? 0 : s + 1) {
        int64_t e = c.slots[s];
        if (e < 0) return best;
        if (e < best && values_equal<TOL>(TR::at(c.td, uint64_t(e)), x, c.t)) {
            best = e;
            if (first_only) return best;
        }
    }
}

// The answer for probe value x: the smallest matching table index (index-of),
// or any match (the others), nt when none. Unique enters x as item j when
// it matches no item kept before it; the self case of index-of enters it
// before looking, so that it finds at least itself.
template <class TR, bool TOL> static inline int64_t probe_one(const pair_ctx& c, int mode, double x, int64_t j) {
    int64_t none = int64_t(c.nt), best = none;
    bool first_only = mode != SEARCH_INDEX_OF;
    if (c.self && mode == SEARCH_INDEX_OF) best = enter<TR>(c, bits_of(x) & c.mask, x, j);
    uint64_t k1, k2;
    if (TOL) {
        double lo = x * c.c1, hi = x * c.c2;
        if (std::isinf(hi) && !std::isinf(x)) hi = std::copysign(1.7976931348623157e308, x);
        k1 = bits_of(no_negative_zero(lo)) & c.mask;
        k2 = bits_of(no_negative_zero(hi)) & c.mask;
    } else {
        k1 = k2 = bits_of(x);
    }
    best = walk<TR, TOL>(c, k1, x, best, first_only);
    if (k2 != k1 && !(first_only && best != none)) best = walk<TR, TOL>(c, k2, x, best, first_only);
    if (mode == SEARCH_UNIQUE) {
        if (best != none) return none;
        enter<TR>(c, bits_of(x) & c.mask, x, j);
        return j;
    }
    return best;
}

template <class TR, class PR, bool TOL> static void pair_kernel(const pair_ctx& c, int mode, pair_out& out) {
    if (c.build && !c.self) {
        for (uint64_t i = 0; i < c.nt; i++) {
            if ((i & 0xFFFF) == 0) poll_interrupt();
            double v = no_negative_zero(TR::at(c.td, i));
            enter<TR>(c, bits_of(v) & c.mask, v, int64_t(i));
        }
    }
    int64_t memo[2] = {-1, -1};  // a Boolean probe looks each value up once
    bool found_bit = mode == SEARCH_MEMBERSHIP || mode == SEARCH_INTERSECTION;
    for (uint64_t j = 0; j < c.np; j++) {
        if ((j & 0xFFFF) == 0) poll_interrupt();
        double x = no_negative_zero(PR::at(c.pd, j));
        int64_t r;
        if (PR::type == ET_BOOLEAN && mode != SEARCH_UNIQUE) {
            int b = x != 0;
            if (memo[b] < 0) memo[b] = probe_one<TR, TOL>(c, mode, x, int64_t(j));
            r = memo[b];
        } else {
            r = probe_one<TR, TOL>(c, mode, x, int64_t(j));
        }
        if (mode == SEARCH_INDEX_OF) out.index(j, r);
        else if (mode == SEARCH_UNIQUE) out.bit(j, r == int64_t(j));
        else out.bit(j, (r != int64_t(c.nt)) == found_bit);
    }
    out.finish(c.np);
}

typedef void (*pair_kernel_fn)(const pair_ctx&, int, pair_out&);

template <class TR, bool TOL> static pair_kernel_fn kernel_for_probe(unsigned pt, unsigned tt) {
    switch (pt) {
    case ET_FLOAT64: return pair_kernel<TR, read_f64, TOL>;
    // an integer probe needs a float64 table
    case ET_BOOLEAN: return tt == ET_FLOAT64 ? pair_kernel<TR, read_bool, TOL> : nullptr;
    case ET_INT8: return tt == ET_FLOAT64 ? pair_kernel<TR, read_i8, TOL> : nullptr;
    case ET_INT16: return tt == ET_FLOAT64 ? pair_kernel<TR, read_i16, TOL> : nullptr;
    case ET_INT32: return tt == ET_FLOAT64 ? pair_kernel<TR, read_i32, TOL> : nullptr;
    default: return nullptr;
    }
}

// The kernel of a (table type, probe type, variant), or null: the pairs
// where float64 meets float64, int8, int16, int32 or a Boolean probe.
template <bool TOL> static pair_kernel_fn kernel_for(unsigned tt, unsigned pt) {
    switch (tt) {
    case ET_INT8: return kernel_for_probe<read_i8, TOL>(pt, tt);
    case ET_INT16: return kernel_for_probe<read_i16, TOL>(pt, tt);
    case ET_INT32: return kernel_for_probe<read_i32, TOL>(pt, tt);
    case ET_FLOAT64: return kernel_for_probe<read_f64, TOL>(pt, tt);
    default: return nullptr;
    }
}

// ---- the table pocket ----
// Word 0 names the kind for the kept-table list, then the L slots, then the
// tolerance the keys were made under and the tag.
enum { PT_HEAD = 1, PT_TRAILER = 2 };

static bool table_fits(word t, double tol) {
    if (!t || !is_pocket_word(t)) return false;
    pocket* p = as_pocket(t);
    if (pocket_type(p) != ET_INT64 || pocket_rank(p) != 1) return false;
    uint64_t n = p->w[0];
    if (n < PT_HEAD + PT_TRAILER + 1 || ((n - PT_HEAD - PT_TRAILER) & 1) == 0) return false;
    const int64_t* w = static_cast<const int64_t*>(pocket_data(p));
    double kept;
    memcpy(&kept, &w[n - 2], 8);
    return w[n - 1] == PAIR_TABLE_TAG && kept == tol;
}

static double table_tolerance(pocket* p) {
    const int64_t* w = static_cast<const int64_t*>(pocket_data(p));
    double t = 0;
    if (pocket_type(p) == ET_INT64 && pocket_rank(p) == 1 && p->w[0] >= PT_HEAD + PT_TRAILER)
        memcpy(&t, &w[p->w[0] - 2], 8);
    return t;
}

int pair_search(int mode, word* ts, word* ps, uint64_t nt, uint64_t np, word* out_slot) {
    if (mode > SEARCH_UNIQUE) return 0;
    const search_state_record& st = search_state;
    bool tol = !st.exact && st.tolerance > 0;
    pocket* tp = as_pocket(*ts);
    pocket* pp = as_pocket(*ps);
    unsigned tt = pocket_type(tp), pt = pocket_type(pp);
    pair_kernel_fn fn = tol ? kernel_for<true>(tt, pt) : kernel_for<false>(tt, pt);
    if (!fn) return 0;
    uint64_t mask = tol ? pair_key_mask(st.tolerance) : ~uint64_t(0);
    if (!mask) return 0;
    double t = tol ? st.tolerance : 0.0;
    bool unique = mode == SEARCH_UNIQUE;
    bool retain = !unique && search_table_wanted(*ts);
    temps_node table;
    word kept = retain ? search_table_find(*ts, TABLE_KIND_PAIR) : 0;
    bool build = !table_fits(kept, t);
    temps_push(&table, build ? nullptr : add_ref(as_pocket(kept)));
    if (build) {
        uint64_t size = pair_slots_for(nt);
        pocket* p = pocket_alloc_unsqueezable(ET_INT64, 1, PT_HEAD + size + PT_TRAILER);
        table.pocket = as_word(p);
        int64_t* w = static_cast<int64_t*>(pocket_data(p));
        w[0] = int64_t(search_table_word(TABLE_KIND_PAIR, STRATEGY_TYPE_PAIR));
        memset(w + PT_HEAD, 0xFF, size * 8);
        memcpy(&w[PT_HEAD + size], &t, 8);
        w[PT_HEAD + size + 1] = PAIR_TABLE_TAG;
    }
    // no allocation from here on: the data pointers stay good
    pocket* tab = as_pocket(table.pocket);
    pair_ctx c;
    c.slots = static_cast<int64_t*>(pocket_data(tab)) + PT_HEAD;
    c.size = tab->w[0] - PT_HEAD - PT_TRAILER;
    c.div = slot_divisor(c.size);
    c.td = pocket_data(as_pocket(*ts));
    c.pd = pocket_data(as_pocket(*ps));
    c.nt = nt;
    c.np = np;
    c.t = t;
    double e = 2 * t + 8 * 0x1p-53;
    c.c1 = 1 - e;
    c.c2 = 1 + e;
    c.mask = mask;
    c.build = build;
    // x⍳x and unique enter the items as they are probed
    c.self = build && (unique || (*ts == *ps && mode == SEARCH_INDEX_OF));
    pocket* o = as_pocket(*out_slot);
    pair_out out{mode, pocket_type(o), pocket_data(o), int64_t(st.result_origin)};
    fn(c, mode, out);
    if (retain && build) search_table_keep(ts, &table.pocket);
    temps_pop(&table);
    release_slot(&table.pocket);
    return 1;
}

int pair_table_extend(pocket* table, pocket* grown, uint64_t first_new) {
    if (pocket_kind_of(grown) != KIND_SIMPLE_ARRAY || pocket_rank(grown) != 1) return 0;
    unsigned type = pocket_type(grown);
    if (type != ET_INT8 && type != ET_INT16 && type != ET_INT32 && type != ET_FLOAT64) return 0;
    if (!table_fits(as_word(table), table_tolerance(table))) return 0;
    uint64_t n = grown->w[0], size = table->w[0] - PT_HEAD - PT_TRAILER;
    // the table stays less than half full
    if (2 * n >= size) return 0;
    double t = table_tolerance(table);
    uint64_t mask = t > 0 ? pair_key_mask(t) : ~uint64_t(0);
    if (!mask) return 0;
    int64_t* slots = static_cast<int64_t*>(pocket_data(table)) + PT_HEAD;
    slot_divisor div(size);
    const void* d = pocket_data(grown);
    for (uint64_t i = first_new; i < n; i++) {
        double v = no_negative_zero(element_double(d, type, i, 0));
        for (uint64_t s = home_of(bits_of(v) & mask, div);; s = s + 1 == size ? 0 : s + 1) {
            if (slots[s] < 0) {
                slots[s] = int64_t(i);
                break;
            }
            if (no_negative_zero(element_double(d, type, uint64_t(slots[s]), 0)) == v) break;
        }
    }
    return 1;
}
