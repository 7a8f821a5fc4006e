// The general ways of searching under the driver: exact items through a hash
// table of their keys, tolerant float elements through the type-pair buckets,
// other tolerant items (complex, decimal; elements or cells) through a sorted
// table scanned over the window of keys that can be tolerantly equal.
#include <algorithm>
#include <cmath>
#include <cstring>
#include "interrupt_poll.h"
#include "search.h"
#include "elemread.h"
#include "arith.h"
#include "arrutil.h"
#include "error.h"
#include "match.h"
#include "root.h"
#include "sysvars.h"
#include "search_retain.h"
#include "search_state.h"

static const char* const SOURCE = "same";

enum search_route { ROUTE_EXACT, ROUTE_FLOAT, ROUTE_CMPX, ROUTE_DECIMAL };
// How an element is loaded into the scratch words.
enum load_kind { LOAD_INT, LOAD_CHAR, LOAD_DOUBLE, LOAD_CMPX, LOAD_DECIMAL };

struct search_plan {
    int route;
    int load;
    unsigned words;  // scratch words per element
};

static inline void poll_interrupt() {
    interrupt_poll(SOURCE, __LINE__);
}

// The route of the record's common type (simple, numbers or characters).
static search_plan plan_of_state() {
    const search_state_record& s = search_state;
    unsigned target = s.common_type;
    if (element_type_table[target].class_bits & ETC_CHAR) return {ROUTE_EXACT, LOAD_CHAR, 1};
    if (target == ET_DECF_DPD) return {ROUTE_DECIMAL, LOAD_DECIMAL, 2};
    if (target == ET_CMPX) return {s.exact ? ROUTE_EXACT : ROUTE_CMPX, LOAD_CMPX, 2};
    if (target == ET_FLOAT64) return {s.exact ? ROUTE_EXACT : ROUTE_FLOAT, LOAD_DOUBLE, 1};
    return {ROUTE_EXACT, LOAD_INT, 1};
}

// The way of searching that serves a route: hashing exact keys, coarse
// buckets of tolerant floats, or the sorted table of the other tolerant items.
static int strategy_of_plan(const search_plan& plan, uint64_t cell) {
    if (plan.route == ROUTE_EXACT) return STRATEGY_HASH;
    if (plan.route == ROUTE_FLOAT && cell == 1) return STRATEGY_TYPE_PAIR;
    return STRATEGY_SORTED;
}

// ---- loading elements into scratch words ----
// −0 and 0 are one value: both load as +0.
static inline double no_negative_zero(double x) { return x == 0 ? 0.0 : x; }

// A real element as a double: decimals meet floats as doubles when ⎕FR is 645.
static inline double real_at(const void* d, unsigned t, uint64_t i) {
    if (t == ET_FLOAT64) return static_cast<const double*>(d)[i];
    if (t == ET_DECF_DPD) return dq_to_double(static_cast<const decQuad*>(d)[i]);
    return double(element_int(d, t, i));
}

// Elements from to n−1, each at its own place in out.
static void load_elements(pocket* p, int load, uint64_t* out, uint64_t n, uint64_t from = 0) {
    unsigned t = pocket_type(p);
    const void* d = pocket_data(p);
    for (uint64_t i = from; i < n; i++) {
        switch (load) {
        case LOAD_INT: out[i] = uint64_t(element_int(d, t, i)); break;
        case LOAD_CHAR: out[i] = element_char(d, t, i); break;
        case LOAD_DOUBLE: {
            double x = real_at(d, t, i);
            x = no_negative_zero(x);
            memcpy(&out[i], &x, 8);
            break;
        }
        case LOAD_CMPX: {
            acc_complex c;
            if (t == ET_CMPX) c = static_cast<const acc_complex*>(d)[i];
            else c = {real_at(d, t, i), 0.0};
            c.re = no_negative_zero(c.re);
            c.im = no_negative_zero(c.im);
            memcpy(&out[2 * i], &c, 16);
            break;
        }
        default: {
            decQuad q;
            if (t == ET_DECF_DPD) q = static_cast<const decQuad*>(d)[i];
            else if (t == ET_FLOAT64) q = dq_from_double(static_cast<const double*>(d)[i]);
            else q = dq_from_int64(element_int(d, t, i));
            memcpy(&out[2 * i], &q, 16);
            break;
        }
        }
    }
}

// A scratch pocket of n words held in the node.
static void scratch_push(temps_node* node, uint64_t n) {
    temps_push(node, nullptr);
    node->pocket = as_word(pocket_alloc(ET_INT64, 1, n ? n : 1));
}

static void scratch_drop(temps_node* node) {
    temps_pop(node);
    release_slot(&node->pocket);
}

static uint64_t* words_of(word slot) { return static_cast<uint64_t*>(pocket_data(as_pocket(slot))); }

// ---- element equality ----
static inline bool doubles_equal(double a, double b) {
    if (a == b) return true;
    double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    return std::fabs(a - b) <= search_state.tolerance * m;
}

static inline bool complexes_equal(const double* a, const double* b) {
    if (a[0] == b[0] && a[1] == b[1]) return true;
    double ma = std::hypot(a[0], a[1]), mb = std::hypot(b[0], b[1]);
    return std::hypot(a[0] - b[0], a[1] - b[1]) <= search_state.tolerance * (ma > mb ? ma : mb);
}

static inline bool elements_equal(int route, const uint64_t* a, const uint64_t* b) {
    switch (route) {
    case ROUTE_FLOAT: {
        double x, y;
        memcpy(&x, a, 8), memcpy(&y, b, 8);
        return doubles_equal(x, y);
    }
    case ROUTE_CMPX: return complexes_equal(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b));
    case ROUTE_DECIMAL: {
        decQuad x, y;
        memcpy(&x, a, 16), memcpy(&y, b, 16);
        return dq_tolerant_equal(x, y, search_state.decimal_tolerance);
    }
    default: return *a == *b;
    }
}

// ---- exact items: a hash table over the keys of the table's items ----
static inline uint64_t hash_words(const uint64_t* k, uint64_t n) {
    uint64_t h = 0x243F6A8885A308D3ull;
    for (uint64_t i = 0; i < n; i++) {
        h ^= k[i];
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return h;
}

constexpr uint64_t HASH_MIN_SLOTS = 16;  // tuned: below this a table is all overhead

static inline void exact_insert(const uint64_t* tk, uint64_t w, uint64_t i, uint64_t* slots, uint64_t mask) {
    const uint64_t* k = tk + i * w;
    for (uint64_t s = hash_words(k, w) & mask;; s = (s + 1) & mask) {
        if (slots[s] == 0) { slots[s] = i + 1; break; }
        if (memcmp(tk + (slots[s] - 1) * w, k, w * 8) == 0) break;  // the earlier item stays
    }
}

// The table is built unless build is clear (a kept one).
static void exact_hits(const uint64_t* tk, const uint64_t* pk, uint64_t w, uint64_t nt, uint64_t np,
                       uint64_t* slots, uint64_t size, int64_t* hits, bool build = true) {
    uint64_t mask = size - 1;
    if (build) polled_memset(slots, 0, size * 8, SOURCE, __LINE__);
    for (uint64_t i = 0; build && i < nt; i++) {
        if ((i & 0xFFFF) == 0) poll_interrupt();
        exact_insert(tk, w, i, slots, mask);
    }
    for (uint64_t j = 0; j < np; j++) {
        if ((j & 0xFFFF) == 0) poll_interrupt();
        const uint64_t* k = pk + j * w;
        uint64_t s = hash_words(k, w) & mask;
        int64_t found = int64_t(nt);
        for (;; s = (s + 1) & mask) {
            if (slots[s] == 0) break;
            if (memcmp(tk + (slots[s] - 1) * w, k, w * 8) == 0) { found = int64_t(slots[s] - 1); break; }
        }
        hits[j] = found;
    }
}

// ---- tolerant items: a sorted table and a window per probe ----
// Items are ordered by a key taken from their first element (the value, the
// magnitude, or a decimal's nearest double); an item can equal a probe only
// when its key lies in the probe's window, and is then compared in full.
struct window_entry { double key; int64_t idx; };
constexpr int64_t KEPT = int64_t(1) << 62;  // unique: the entry's item is in the result
constexpr double DECIMAL_KEY_FLOOR = 1e-290;   // below this a decimal's key has lost its precision
constexpr double DECIMAL_KEY_CEILING = 1e300;  // above this it may have overflowed

struct window_table {
    int route;
    const uint64_t* tv;  // loaded items of the table
    const uint64_t* pv;  // and of the probe
    uint64_t cell;
    unsigned w;          // scratch words per element
    uint64_t step() const { return cell * w; }
};

static double decimal_key(const uint64_t* item) {
    decQuad q;
    memcpy(&q, item, 16);
    return dq_to_double(q);
}

static double key_of(int route, const uint64_t* item) {
    double x;
    if (route == ROUTE_DECIMAL) return decimal_key(item);
    if (route == ROUTE_CMPX) {
        const double* c = reinterpret_cast<const double*>(item);
        return std::hypot(c[0], c[1]);
    }
    memcpy(&x, item, 8);
    return x;
}

// The keys y with |x−y| ≤ ct×max(|x|,|y|) lie in [lo, hi] (widened by a
// few units in the last place for the rounding of the bounds).
static void float_window(double x, double ct, double* lo, double* hi) {
    if (x == 0 || std::isinf(x)) { *lo = *hi = x; return; }
    double a = x * (1 - ct), b = x / (1 - ct);
    double l = a < b ? a : b, h = a < b ? b : a;
    *lo = l - std::fabs(l) * 1e-15;
    *hi = h + std::fabs(h) * 1e-15;
}

static void window_of(int route, const uint64_t* item, double* lo, double* hi) {
    double ct = search_state.tolerance;
    switch (route) {
    case ROUTE_FLOAT: return float_window(key_of(route, item), ct, lo, hi);
    // ||x|−|y|| ≤ |x−y| ≤ ct×max(|x|,|y|): magnitudes obey the float rule
    case ROUTE_CMPX: return float_window(key_of(route, item), ct, lo, hi);
    default: {
        double x = decimal_key(item);
        if (std::fabs(x) < DECIMAL_KEY_FLOOR) { *lo = -DECIMAL_KEY_FLOOR, *hi = DECIMAL_KEY_FLOOR; return; }
        if (x >= DECIMAL_KEY_CEILING) { *lo = DECIMAL_KEY_CEILING * (1 - 2 * ct), *hi = HUGE_VAL; return; }
        if (x <= -DECIMAL_KEY_CEILING) { *lo = -HUGE_VAL, *hi = -DECIMAL_KEY_CEILING * (1 - 2 * ct); return; }
        // the key's own rounding beside the tolerance
        return float_window(x, ct + 1e-15, lo, hi);
    }
    }
}

// Sorts the entries by key, identical items side by side in index order,
// and keeps the first of each run of identical items (a repeat can never be
// the first match, nor be kept by unique). Returns the entries kept.
static uint64_t window_table_build(const window_table& t, window_entry* e, uint64_t nt) {
    uint64_t step = t.step();
    for (uint64_t i = 0; i < nt; i++) e[i] = {key_of(t.route, t.tv + i * step), int64_t(i)};
    std::sort(e, e + nt, [&t, step](const window_entry& a, const window_entry& b) {
        if (a.key != b.key) return a.key < b.key;
        int c = memcmp(t.tv + a.idx * step, t.tv + b.idx * step, step * 8);
        return c != 0 ? c < 0 : a.idx < b.idx;
    });
    uint64_t m = 0;
    for (uint64_t i = 0; i < nt; i++)
        if (m == 0 || e[m - 1].key != e[i].key || memcmp(t.tv + e[m - 1].idx * step, t.tv + e[i].idx * step, step * 8))
            e[m++] = e[i];
    return m;
}

static bool cells_equal(int route, const uint64_t* a, const uint64_t* b, uint64_t cell, unsigned w) {
    for (uint64_t k = 0; k < cell; k++)
        if (!elements_equal(route, a + k * w, b + k * w)) return false;
    return true;
}

// First hits (unique 0), or unique marks (unique 1, table and probe the
// same items) through the sorted table.
static void window_search(const window_table& t, window_entry* e, uint64_t m, uint64_t np, int64_t nt, int unique,
                          int64_t* hits) {
    uint64_t step = t.step();
    for (uint64_t j = 0; j < np; j++) {
        if ((j & 0xFFFF) == 0) poll_interrupt();
        const uint64_t* x = t.pv + j * step;
        double lo, hi;
        window_of(t.route, x, &lo, &hi);
        uint64_t a = uint64_t(
            std::lower_bound(e, e + m, lo, [](const window_entry& q, double v) { return q.key < v; }) - e);
        int64_t best = nt;
        uint64_t own = m;
        for (uint64_t i = a; i < m && e[i].key <= hi; i++) {
            int64_t idx = e[i].idx & ~KEPT;
            if (unique && idx == int64_t(j)) own = i;
            if (unique ? (e[i].idx & KEPT) != 0 : idx < best) {
                if (cells_equal(t.route, t.tv + idx * step, x, t.cell, t.w)) {
                    best = idx;
                    if (unique) break;
                }
            }
        }
        if (!unique) { hits[j] = best; continue; }
        if (best != nt) { hits[j] = nt; continue; }
        hits[j] = int64_t(j);
        // not equal to a kept item, so j is the first of its identical items
        // and its entry lies in its own window
        if (own == m)
            for (uint64_t i = a; i < m && e[i].key <= hi; i++)
                if ((e[i].idx & ~KEPT) == int64_t(j)) { own = i; break; }
        if (own < m) e[own].idx |= KEPT;
    }
}

// ---- tolerant floats: a hash of coarse buckets ----
// A bucket is a double with its low mantissa bits dropped, wide enough that
// a window of tolerantly equal values meets only a bucket or two (every
// bucket between its ends' is searched, however many).
// Entries chain in index order, so the first equal one is the smallest index.
static unsigned bucket_shift(double ct) {
    unsigned k = 1;
    while (k < 52 && std::ldexp(1.0, int(k) - 52) < 8 * ct + 1e-15) k++;
    return k;
}

static inline uint64_t bucket_of(double x, unsigned k) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b >> k;
}

static inline uint64_t bucket_slot(uint64_t b, uint64_t mask) { return hash_words(&b, 1) & mask; }

static int64_t bucket_first(const double* tv, const uint64_t* head, const uint64_t* next, uint64_t slot, double x,
                            const int64_t* hits, int unique, uint64_t limit) {
    for (uint64_t i1 = head[slot]; i1; i1 = next[i1 - 1]) {
        uint64_t i = i1 - 1;
        if (i >= limit) break;
        if (unique && hits[i] != int64_t(i)) continue;
        if (doubles_equal(tv[i], x)) return int64_t(i);
    }
    return -1;
}

// The chains (heads, then successors) are built unless build is clear.
static void bucket_search(const double* tv, const double* pv, uint64_t nt, uint64_t np, uint64_t* work,
                          uint64_t size, int unique, int64_t* hits, bool build = true) {
    unsigned k = bucket_shift(search_state.tolerance);
    uint64_t mask = size - 1, *head = work, *next = work + size;
    if (build) polled_memset(head, 0, size * 8, SOURCE, __LINE__);
    for (uint64_t i = build ? nt : 0; i-- > 0;) {
        uint64_t s = bucket_slot(bucket_of(tv[i], k), mask);
        next[i] = head[s];
        head[s] = i + 1;
    }
    for (uint64_t j = 0; j < np; j++) {
        if ((j & 0xFFFF) == 0) poll_interrupt();
        double x = pv[j], lo, hi;
        float_window(x, search_state.tolerance, &lo, &hi);
        uint64_t limit = unique ? j : nt;
        // negative values order their buckets the other way
        uint64_t b1 = bucket_of(lo, k), b2 = bucket_of(hi, k);
        if (b1 > b2) std::swap(b1, b2);
        int64_t best = -1;
        for (uint64_t b = b1; b <= b2; b++) {
            int64_t found = bucket_first(tv, head, next, bucket_slot(b, mask), x, hits, unique, limit);
            if (found >= 0 && (best < 0 || found < best)) best = found;
        }
        hits[j] = unique ? (best < 0 ? int64_t(j) : int64_t(nt)) : (best < 0 ? int64_t(nt) : best);
    }
}

// ---- tables kept between searches of one array (search_retain.h) ----
// A kept table holds the table's loaded items and what they were loaded and
// searched for: route, load, cell length and tolerance, since a table built
// under one ⎕CT can miss or wrongly find items under another. Hashed tables
// leave room for appended items while the hash stays at most half full.
enum {
    GW_KIND, GW_ROUTE, GW_LOAD, GW_CELL, GW_ITEMS, GW_ROOM,
    GW_SIZE,  // hash slots, or the entries of a sorted table
    GW_CT, GW_DCT, GW_DCT_LOW, GW_HEADER
};

static bool kept_fits(const uint64_t* h, const search_plan& plan, uint64_t cell, uint64_t nt) {
    if (h[GW_ROUTE] != uint64_t(plan.route) || h[GW_LOAD] != uint64_t(plan.load) || h[GW_CELL] != cell ||
        h[GW_ITEMS] != nt)
        return false;
    if (plan.route == ROUTE_EXACT) return true;
    if (memcmp(&h[GW_CT], &search_state.tolerance, 8) != 0) return false;
    return plan.route != ROUTE_DECIMAL || memcmp(&h[GW_DCT], &search_state.decimal_tolerance, 16) == 0;
}

// Bucket chains of a kept table end at a tail per slot, after the
// successors, so that appended items join their ends in index order: the
// tails of items from to n−1 are noted, and with join set the items are
// also linked in.
static void bucket_tails(const double* tv, uint64_t from, uint64_t n, uint64_t* work, uint64_t size, uint64_t room,
                         double ct, bool join) {
    unsigned k = bucket_shift(ct);
    uint64_t mask = size - 1, *head = work, *next = work + size, *tail = next + room;
    for (uint64_t i = from; i < n; i++) {
        uint64_t s = bucket_slot(bucket_of(tv[i], k), mask);
        if (join) {
            next[i] = 0;
            if (tail[s]) next[tail[s] - 1] = i + 1;
            else head[s] = i + 1;
        }
        tail[s] = i + 1;
    }
}

// The search of a table argument that keeps its table: the kept one when it
// was built for this search's route, load and tolerance, else a new one.
static void kept_search(word* ts, word* ps, const search_plan& plan, uint64_t cell, uint64_t nt, uint64_t np,
                        word* hs) {
    uint64_t step = cell * plan.words;
    bool buckets = plan.route == ROUTE_FLOAT && cell == 1, hashed = plan.route == ROUTE_EXACT || buckets;
    word kept = search_table_find(*ts, TABLE_KIND_GENERAL);
    if (kept && !kept_fits(words_of(kept), plan, cell, nt)) kept = 0;
    temps_node table, pv;
    temps_push(&table, kept ? add_ref(as_pocket(kept)) : nullptr);
    uint64_t size = HASH_MIN_SLOTS, room = nt;
    if (kept) {
        size = words_of(table.pocket)[GW_SIZE];
        room = words_of(table.pocket)[GW_ROOM];
    } else {
        if (hashed) {
            while (size < 2 * nt) size <<= 1;
            room = size / 2;
        }
        uint64_t work = plan.route == ROUTE_EXACT ? size : buckets ? 2 * size + room : 2 * nt;
        table.pocket = as_word(pocket_alloc_unsqueezable(ET_INT64, 1, GW_HEADER + room * step + work));
    }
    scratch_push(&pv, np * step);
    // no allocation from here on: the data pointers stay good
    uint64_t* h = words_of(table.pocket);
    uint64_t *tk = h + GW_HEADER, *work = tk + room * step;
    bool build = !kept;
    if (build) {
        memset(h, 0, GW_HEADER * 8);
        h[GW_KIND] = search_table_word(TABLE_KIND_GENERAL, strategy_of_plan(plan, cell));
        h[GW_ROUTE] = uint64_t(plan.route);
        h[GW_LOAD] = uint64_t(plan.load);
        h[GW_CELL] = cell;
        h[GW_ITEMS] = nt;
        h[GW_ROOM] = room;
        h[GW_SIZE] = size;
        memcpy(&h[GW_CT], &search_state.tolerance, 8);
        if (plan.route == ROUTE_DECIMAL) memcpy(&h[GW_DCT], &search_state.decimal_tolerance, 16);
        load_elements(as_pocket(*ts), plan.load, tk, nt * cell);
    }
    load_elements(as_pocket(*ps), plan.load, words_of(pv.pocket), np * cell);
    const uint64_t* pk = words_of(pv.pocket);
    int64_t* hits = reinterpret_cast<int64_t*>(words_of(*hs));
    if (plan.route == ROUTE_EXACT) {
        exact_hits(tk, pk, step, nt, np, work, size, hits, build);
    } else if (buckets) {
        const double* tv = reinterpret_cast<const double*>(tk);
        if (build) {
            polled_memset(work + size + room, 0, size * 8, SOURCE, __LINE__);
            bucket_tails(tv, 0, nt, work, size, room, search_state.tolerance, false);
        }
        bucket_search(tv, reinterpret_cast<const double*>(pk), nt, np, work, size, 0, hits, build);
    } else {
        window_table t{plan.route, tk, pk, cell, plan.words};
        window_entry* e = reinterpret_cast<window_entry*>(work);
        if (build) h[GW_SIZE] = window_table_build(t, e, nt);
        window_search(t, e, h[GW_SIZE], np, int64_t(nt), 0, hits);
    }
    scratch_drop(&pv);
    if (build) search_table_keep(ts, &table.pocket);
    temps_pop(&table);
    release_slot(&table.pocket);
}

// Whether the elements of type t load the way load does.
static bool loads_as(unsigned t, int load) {
    bool ints = t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32;
    switch (load) {
    case LOAD_INT: return ints;
    case LOAD_CHAR: return element_type_table[t].class_bits & ETC_CHAR;
    case LOAD_DOUBLE: return ints || t == ET_FLOAT64;
    case LOAD_CMPX: return ints || t == ET_FLOAT64 || t == ET_CMPX;
    default: return false;
    }
}

// Scratch words per element of a load.
static uint64_t load_words(int load) { return load == LOAD_CMPX || load == LOAD_DECIMAL ? 2 : 1; }

// Whether array (a vector, or an array searched by major cells) has n major
// cells of the table's cell length and elements the table's load takes.
static bool table_shape_fits(const uint64_t* h, pocket* array) {
    if (pocket_kind_of(array) != KIND_SIMPLE_ARRAY || pocket_rank(array) == 0) return false;
    return pocket_element_count(array) == array->w[0] * h[GW_CELL] && loads_as(pocket_type(array), int(h[GW_LOAD]));
}

int general_table_extend(pocket* table, pocket* grown, uint64_t first_new) {
    uint64_t* h = static_cast<uint64_t*>(pocket_data(table));
    int route = int(h[GW_ROUTE]), load = int(h[GW_LOAD]);
    uint64_t cell = h[GW_CELL];
    // sorted tables are not extended: the next search sorts again
    if (!(route == ROUTE_EXACT || (route == ROUTE_FLOAT && cell == 1)) || !table_shape_fits(h, grown)) return 0;
    uint64_t n = grown->w[0], room = h[GW_ROOM], size = h[GW_SIZE];
    if (first_new != h[GW_ITEMS] || n > room) return 0;
    uint64_t w = load_words(load) * cell;
    uint64_t *tk = h + GW_HEADER, *work = tk + room * w;
    load_elements(grown, load, tk, n * cell, first_new * cell);
    if (route == ROUTE_EXACT) {
        for (uint64_t i = first_new; i < n; i++) exact_insert(tk, w, i, work, size - 1);
    } else {
        double ct;
        memcpy(&ct, &h[GW_CT], 8);
        bucket_tails(reinterpret_cast<const double*>(tk), first_new, n, work, size, room, ct, true);
    }
    h[GW_ITEMS] = n;
    return 1;
}

int general_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end) {
    uint64_t* h = static_cast<uint64_t*>(pocket_data(table));
    int route = int(h[GW_ROUTE]);
    uint64_t cell = h[GW_CELL];
    if (!table_shape_fits(h, array)) return 0;
    uint64_t n = array->w[0], room = h[GW_ROOM], size = h[GW_SIZE];
    if (h[GW_ITEMS] != n || keep > n) return 0;
    uint64_t w = load_words(int(h[GW_LOAD])), step = cell * w;
    uint64_t *tk = h + GW_HEADER, *work = tk + room * step;
    // the loaded items stay (the kept ones moved to the front); what is
    // built over them is built again for the kept ones only
    if (!from_end) memmove(tk, tk + (n - keep) * step, keep * step * 8);
    if (route == ROUTE_EXACT) {
        memset(work, 0, size * 8);
        for (uint64_t i = 0; i < keep; i++) exact_insert(tk, step, i, work, size - 1);
    } else if (route == ROUTE_FLOAT && cell == 1) {
        double ct;
        memcpy(&ct, &h[GW_CT], 8);
        memset(work, 0, size * 8);
        memset(work + size + room, 0, size * 8);
        bucket_tails(reinterpret_cast<const double*>(tk), 0, keep, work, size, room, ct, true);
    } else {
        window_entry* e = reinterpret_cast<window_entry*>(work);
        if (from_end) {
            // every repeat of a kept entry's item lies after it: when the
            // entry goes its repeats go too, so the others stay as they are
            uint64_t m = 0;
            for (uint64_t i = 0; i < size; i++)
                if (uint64_t(e[i].idx) < keep) e[m++] = e[i];
            h[GW_SIZE] = m;
        } else {
            window_table t{route, tk, nullptr, cell, unsigned(w)};
            h[GW_SIZE] = window_table_build(t, e, keep);
        }
    }
    h[GW_ITEMS] = keep;
    return 1;
}

// ---- the hash, type-pair and sorted ways of searching ----
int search_general_strategy(uint64_t cell) { return strategy_of_plan(plan_of_state(), cell); }

int search_general(int strategy, word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, int unique,
                   word* hs) {
    search_plan plan = plan_of_state();
    if (strategy_of_plan(plan, cell) != strategy) return 0;
    if (!unique && search_table_wanted(*ts)) {
        kept_search(ts, ps, plan, cell, nt, np, hs);
        return 1;
    }
    uint64_t tw = nt * cell * plan.words, pw_ = np * cell * plan.words;
    temps_node tv, pv, work;
    scratch_push(&tv, tw);
    scratch_push(&pv, unique ? 0 : pw_);
    uint64_t size = HASH_MIN_SLOTS;
    bool buckets = strategy == STRATEGY_TYPE_PAIR;
    if (plan.route == ROUTE_EXACT || buckets)
        while (size < 2 * nt) size <<= 1;
    scratch_push(&work, plan.route == ROUTE_EXACT ? size : buckets ? size + nt : 2 * nt);
    // no allocation from here on: the data pointers stay good
    load_elements(as_pocket(*ts), plan.load, words_of(tv.pocket), nt * cell);
    if (!unique) load_elements(as_pocket(*ps), plan.load, words_of(pv.pocket), np * cell);
    const uint64_t* tk = words_of(tv.pocket);
    const uint64_t* pk = unique ? tk : words_of(pv.pocket);
    int64_t* hits = reinterpret_cast<int64_t*>(words_of(*hs));
    if (plan.route == ROUTE_EXACT) {
        exact_hits(tk, pk, cell * plan.words, nt, np, words_of(work.pocket), size, hits);
        if (unique)
            for (uint64_t j = 0; j < np; j++) hits[j] = hits[j] == int64_t(j) ? int64_t(j) : int64_t(nt);
    } else if (buckets) {
        bucket_search(reinterpret_cast<const double*>(tk), reinterpret_cast<const double*>(pk), nt, np,
                      words_of(work.pocket), size, unique, hits);
    } else {
        window_table t{plan.route, tk, pk, cell, plan.words};
        window_entry* e = reinterpret_cast<window_entry*>(words_of(work.pocket));
        uint64_t m = window_table_build(t, e, nt);
        window_search(t, e, m, np, int64_t(nt), unique, hits);
    }
    scratch_drop(&work);
    scratch_drop(&pv);
    scratch_drop(&tv);
    return 1;
}
