// The tolerant search over items of nested arrays: items hashed on their
// skeleton (ranks, shapes, characters) and on coarse keys of their first few
// numbers, probed under every key a tolerantly equal item can have.
#include <cmath>
#include <cstring>
#include "interrupt_poll.h"
#include "search_nested.h"
#include "arith.h"
#include "elemread.h"
#include "error.h"
#include "root.h"
#include "search_pair.h"
#include "sysvars.h"

static const char* const SOURCE = "same";

namespace {

// Tuned: numbers of an item that take part in its hash. Each may send a
// probe to two keys (about one time in sixteen), so a probe walks at most
// 2^KEY_NUMBERS chains and nearly always one.
constexpr int KEY_NUMBERS = 4;
static_assert(1 << KEY_NUMBERS == NESTED_PROBE_HASHES);

inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

inline uint64_t bits_of(double x) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b;
}

constexpr uint64_t NUMBER_TAG = 0x6E756D, CHAR_TAG = uint64_t(1) << 40;

// One item's walk: the skeleton's hash, the values of its first numbers,
// and whether the item cannot be keyed so (the caller then gives up).
struct walk {
    uint64_t h = 0;
    int n = 0;
    bool bad = false;
    double keys[KEY_NUMBERS];
};

void number(walk& w, double v) {
    w.h = mix(w.h, NUMBER_TAG);
    if (w.n < KEY_NUMBERS) w.keys[w.n++] = v == 0 ? 0.0 : v;
}

// Element i of simple data of type t. Every number adds one tag whatever
// its type, as 3 may match 3.0000000000001; a number whose value a key
// cannot hold spoils the walk only when it would be a key.
void element(walk& w, const void* d, unsigned t, uint64_t i) {
    switch (t) {
    case ET_BOOLEAN:
    case ET_INT8:
    case ET_INT16:
    case ET_INT32: number(w, double(element_int(d, t, i))); return;
    case ET_CHAR8:
    case ET_WCHAR8:
    case ET_WCHAR16:
    case ET_WCHAR32: w.h = mix(w.h, CHAR_TAG | element_char(d, t, i)); return;
    case ET_FLOAT64: number(w, static_cast<const double*>(d)[i]); return;
    case ET_CMPX: {
        const double* c = static_cast<const double*>(d) + 2 * i;
        // a complex key would need the complex grid: its real part alone
        // says little about its distance from others
        if (c[1] != 0 && w.n < KEY_NUMBERS) w.bad = true;
        number(w, c[0]);
        return;
    }
    case ET_INT64: {
        int64_t v = static_cast<const int64_t*>(d)[i];
        if ((v > (int64_t(1) << 53) || v < -(int64_t(1) << 53)) && w.n < KEY_NUMBERS) w.bad = true;
        number(w, double(v));
        return;
    }
    default: w.bad = true; return;
    }
}

// The same walk for every storage of one value: a simple scalar inside a
// nested array adds what the element of a simple array adds.
void value(walk& w, word x, unsigned level = 0) {
    if (w.bad) return;
    if (!is_pocket_word(x)) {
        w.h = mix(w.h, x);
        return;
    }
    pocket* p = as_pocket(x);
    unsigned kind = pocket_kind_of(p);
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) {
        w.bad = true;  // namespaces and other values are only compared
        return;
    }
    unsigned rank = pocket_rank(p);
    if (rank == 0) {
        if (kind == KIND_SIMPLE_ARRAY) {
            element(w, pocket_data(p), pocket_type(p), 0);
            return;
        }
        word inner = *static_cast<const word*>(pocket_data(p));
        if (!is_pocket_word(inner) ||
            (pocket_kind_of(as_pocket(inner)) == KIND_SIMPLE_ARRAY && pocket_rank(as_pocket(inner)) == 0)) {
            value(w, inner, level);
            return;
        }
    }
    w.h = mix(w.h, 0x5EED00 + rank);
    for (unsigned k = 0; k < rank; k++) w.h = mix(w.h, p->w[k]);
    if (level >= NESTED_HASH_LEVELS) return;
    uint64_t n = pocket_element_count(p);
    const void* d = pocket_data(p);
    unsigned t = pocket_type(p);
    for (uint64_t i = 0; i < n && !w.bad; i++) {
        if (kind == KIND_NESTED_ARRAY) value(w, static_cast<const word*>(d)[i], level + 1);
        else element(w, d, t, i);
    }
}

void walk_cell(walk& w, const word* d, uint64_t i, uint64_t cell) {
    for (uint64_t k = 0; k < cell && !w.bad; k++) value(w, d[i * cell + k]);
}

struct key_scheme {
    uint64_t mask;
    double c1, c2;  // a value's window ends x×c1, x×c2
};

uint64_t key_of(const key_scheme& s, double v) { return bits_of(v == 0 ? 0.0 : v) & s.mask; }

uint64_t item_hash(const key_scheme& s, const walk& w) {
    uint64_t h = w.h;
    for (int k = 0; k < w.n; k++) h = mix(h, key_of(s, w.keys[k]));
    h ^= h >> 31;
    return h * 0xBF58476D1CE4E5B9ull;
}

// The hashes under which an item tolerantly equal to the probe's can lie:
// each number's own key or the keys of its window's ends. Returns how many.
int probe_hashes(const key_scheme& s, const walk& w, uint64_t* out) {
    uint64_t alt[KEY_NUMBERS][2];
    int count[KEY_NUMBERS];
    for (int k = 0; k < w.n; k++) {
        double x = w.keys[k], lo = x * s.c1, hi = x * s.c2;
        if (std::isinf(hi) && !std::isinf(x)) hi = std::copysign(1.7976931348623157e308, x);
        alt[k][0] = key_of(s, lo);
        alt[k][1] = key_of(s, hi);
        count[k] = alt[k][1] == alt[k][0] ? 1 : 2;
    }
    int total = 1;
    for (int k = 0; k < w.n; k++) total *= count[k];
    for (int c = 0; c < total; c++) {
        uint64_t h = w.h;
        int rest = c;
        for (int k = 0; k < w.n; k++) {
            h = mix(h, alt[k][rest % count[k]]);
            rest /= count[k];
        }
        h ^= h >> 31;
        out[c] = h * 0xBF58476D1CE4E5B9ull;
    }
    return total;
}

bool scheme_for(double t, key_scheme* s) {
    // decimal comparisons take ⎕DCT, whose windows these keys do not follow
    if (current_fr() == 1287 || !(t > 0)) return false;
    // the kept tables ask once per item: the mask of the last tolerance stays
    static double last_t = 0;
    static uint64_t last_mask = 0;
    if (t != last_t) {
        last_mask = pair_key_mask(t);
        last_t = t;
    }
    *s = {last_mask, 0, 0};
    if (!s->mask) return false;
    double e = 2 * t + 8 * 0x1p-53;
    s->c1 = 1 - e;
    s->c2 = 1 + e;
    return true;
}

}  // namespace

bool nested_tolerant_keys_apply(double t) {
    key_scheme s;
    return scheme_for(t, &s);
}

bool nested_tolerant_cell_hash(double t, const word* d, uint64_t i, uint64_t cell, uint64_t* out) {
    key_scheme s;
    if (!scheme_for(t, &s)) return false;
    walk w;
    walk_cell(w, d, i, cell);
    *out = item_hash(s, w);
    return !w.bad;
}

int nested_tolerant_probe_hashes(double t, const word* d, uint64_t j, uint64_t cell, uint64_t* out) {
    key_scheme s;
    if (!scheme_for(t, &s)) return 0;
    walk w;
    walk_cell(w, d, j, cell);
    if (w.bad) return 0;
    return probe_hashes(s, w, out);
}

int nested_tolerant_search(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, int unique, word* hs) {
    key_scheme s;
    if (!scheme_for(comparison_tolerance(), &s)) return 0;
    uint64_t size = 16;
    while (size < 2 * nt) size <<= 1;
    // scratch: the table's hashes, the heads of the chains (index + 1 of
    // their first item, 0 none), each table item's successor
    temps_node sc;
    temps_push(&sc, nullptr);
    sc.pocket = as_word(pocket_alloc(ET_INT64, 1, 2 * nt + size));
    uint64_t* th = static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket)));
    uint64_t *head = th + nt, *next = head + size;
    // every item is walked before any comparison can move a pocket; a probe
    // is walked again when its turn comes, which allocates nothing either
    bool ok = true;
    const word* td = static_cast<const word*>(pocket_data(as_pocket(*ts)));
    for (uint64_t i = 0; i < nt && ok; i++) {
        walk w;
        walk_cell(w, td, i, cell);
        ok = !w.bad;
        th[i] = item_hash(s, w);
    }
    const word* pd = static_cast<const word*>(pocket_data(as_pocket(*ps)));
    for (uint64_t j = 0; j < np && ok; j++) {
        walk w;
        walk_cell(w, pd, j, cell);
        ok = !w.bad;
    }
    if (!ok) {
        temps_pop(&sc);
        release_slot(&sc.pocket);
        return 0;
    }
    polled_memset(head, 0, size * 8, SOURCE, __LINE__);
    // chains in index order, so a walk meets the smallest index first
    for (uint64_t i = nt; i-- > 0;) {
        uint64_t k = th[i] & (size - 1);
        next[i] = head[k];
        head[k] = i + 1;
    }
    for (uint64_t j = 0; j < np; j++) {
        interrupt_poll(SOURCE, __LINE__);
        walk w;
        walk_cell(w, static_cast<const word*>(pocket_data(as_pocket(*ps))), j, cell);
        uint64_t hashes[NESTED_PROBE_HASHES];
        int nh = probe_hashes(s, w, hashes);
        // the smallest index that matches under any of the hashes
        uint64_t best = unique ? j : nt;
        for (int c = 0; c < nh; c++) {
            uint64_t* sw = static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket)));
            uint64_t i1 = sw[nt + (hashes[c] & (size - 1))];
            while (i1 && i1 - 1 < best) {
                uint64_t i = i1 - 1;
                bool candidate = sw[i] == hashes[c];
                // unique compares only with the items it keeps
                if (candidate && unique) candidate = static_cast<const int64_t*>(pocket_data(as_pocket(*hs)))[i] == int64_t(i);
                if (candidate && nested_cells_match(ts, i, ps, j, cell)) {
                    best = i;
                    break;
                }
                sw = static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket)));
                i1 = sw[nt + size + i];
            }
        }
        int64_t* hits = static_cast<int64_t*>(pocket_data(as_pocket(*hs)));
        hits[j] = unique ? (best == j ? int64_t(j) : int64_t(nt)) : int64_t(best);
    }
    temps_pop(&sc);
    release_slot(&sc.pocket);
    return 1;
}
