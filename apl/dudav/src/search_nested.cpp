// The search over items of nested arrays: the item hash and equality under
// the hash strategy's callbacks (search_hash.h), tables kept for bound and
// marked arrays, and a coarser grouping for items the hash cannot take.
#include <cstring>
#include "interrupt_poll.h"
#include "search.h"
#include "arith.h"
#include "search_hash.h"
#include "search_nested.h"
#include "sysvars.h"
#include "elemread.h"
#include "error.h"
#include "match.h"
#include "root.h"
#include "search_retain.h"
#include "search_state.h"

static const char* const SOURCE = "same";

static inline uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

static bool is_char_type(unsigned t) { return element_type_table[t].class_bits & ETC_CHAR; }

// A namespace matches only itself, so its own address serves as its hash
// (all hashes are taken before any comparison can move a pocket).
constexpr unsigned NAMESPACE_TAG = 0x58D5, NAMESPACE_REF_TAG = 0x50F5;
static bool is_namespace(pocket* p) {
    unsigned tag = unsigned(p->flags & 0xFFFF);
    return pocket_kind_of(p) == KIND_INTERP_RECORD && (tag == NAMESPACE_TAG || tag == NAMESPACE_REF_TAG);
}

// Rank, shape and class of an array; with its character codes when simple
// (deep) is set. Sets *plain to 0 for a value that is not an array: such
// values may match arrays once resolved, so hashing is given up; to 2 when
// a namespace's address was hashed.
static uint64_t array_hash(pocket* p, bool deep, int* plain) {
    unsigned kind = pocket_kind_of(p);
    if (is_namespace(p)) {
        if (*plain) *plain = 2;  // an address: good for this search only
        return mix(5, as_word(p));
    }
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) { *plain = 0; return 0; }
    unsigned rank = pocket_rank(p), t = pocket_type(p);
    uint64_t h = mix(0x1234, rank);
    for (unsigned k = 0; k < rank; k++) h = mix(h, p->w[k]);
    if (t == ET_NESTED) return mix(h, 3);
    bool chars = is_char_type(t);
    h = mix(h, chars ? 1 : 2);
    if (!chars || !deep) return h;
    uint64_t n = pocket_element_count(p);
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < n; i++) h = mix(h, element_char(d, t, i));
    return h;
}

static uint64_t item_hash(word w, int* plain) {
    if (!is_pocket_word(w)) return mix(7, w);
    pocket* p = as_pocket(w);
    uint64_t h = array_hash(p, true, plain);
    if (*plain && pocket_type(p) == ET_NESTED && pocket_kind_of(p) == KIND_NESTED_ARRAY) {
        // one level down: the items' shapes and classes
        uint64_t n = pocket_element_count(p);
        const word* d = static_cast<const word*>(pocket_data(p));
        for (uint64_t i = 0; i < n; i++)
            h = mix(h, is_pocket_word(d[i]) ? array_hash(as_pocket(d[i]), pocket_rank(as_pocket(d[i])) == 0, plain)
                                            : d[i]);
    }
    return h;
}

static uint64_t cell_hash(const word* d, uint64_t i, uint64_t cell, int* plain) {
    uint64_t h = 0;
    for (uint64_t k = 0; k < cell; k++) h = mix(h, item_hash(d[i * cell + k], plain));
    return h;
}

static void hash_cells(pocket* p, uint64_t cell, uint64_t n, uint64_t* out, int* plain) {
    const word* d = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) out[i] = cell_hash(d, i, cell, plain);
}

// One pair of items compared as ≡ does. The comparison may allocate, so
// the data are found again from the slots.
static bool nested_words_equal(word* ts, uint64_t ti, word* ps, uint64_t pj) {
    word a = static_cast<word*>(pocket_data(as_pocket(*ts)))[ti];
    word b = static_cast<word*>(pocket_data(as_pocket(*ps)))[pj];
    if (a == b) return true;
    if (!is_pocket_word(a) || !is_pocket_word(b)) return false;
    return arrays_match(as_pocket(a), as_pocket(b)) != 0;
}

bool nested_cells_match(word* ts, uint64_t i, word* ps, uint64_t j, uint64_t cell) {
    uint64_t k = 0;
    while (k < cell && nested_words_equal(ts, i * cell + k, ps, j * cell + k)) k++;
    return k == cell;
}
static bool cells_match(word* ts, uint64_t i, word* ps, uint64_t j, uint64_t cell) {
    return nested_cells_match(ts, i, ps, j, cell);
}

// The way taken when the item hash gives up on an item of the table (a
// float under a tolerance, a namespace): groups by a coarse hash taken of
// every item before any comparison. Scratch words: the table's hashes, the
// probe's, the heads of the groups (index + 1 of their first item, 0 none)
// and each table item's successor.
static void nested_group_search(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, int unique, word* hs) {
    uint64_t size = 16;
    while (size < 2 * nt) size <<= 1;
    temps_node sc;
    temps_push(&sc, nullptr);
    sc.pocket = as_word(pocket_alloc(ET_INT64, 1, 2 * nt + np + size));
    uint64_t* w = static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket)));
    uint64_t *th = w, *ph = w + nt, *head = w + nt + np, *next = head + size;
    int plain = 1;
    hash_cells(as_pocket(*ts), cell, nt, th, &plain);
    hash_cells(as_pocket(*ps), cell, np, ph, &plain);
    if (!plain) polled_memset(w, 0, (nt + np) * 8, SOURCE, __LINE__);  // one group: every pair is compared
    polled_memset(head, 0, size * 8, SOURCE, __LINE__);
    for (uint64_t i = nt; i-- > 0;) {
        uint64_t s = th[i] & (size - 1);
        next[i] = head[s];
        head[s] = i + 1;
    }
    for (uint64_t j = 0; j < np; j++) {
        interrupt_poll(SOURCE, __LINE__);
        w = static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket)));
        uint64_t h = w[nt + j];
        int64_t found = int64_t(nt);
        uint64_t i1 = w[nt + np + (h & (size - 1))];
        while (i1) {
            uint64_t i = i1 - 1;
            if (unique && i >= j) break;
            const int64_t* hits = static_cast<const int64_t*>(pocket_data(as_pocket(*hs)));
            bool candidate = w[i] == h && (!unique || hits[i] == int64_t(i));
            if (candidate && cells_match(ts, i, ps, j, cell)) { found = int64_t(i); break; }
            w = static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket)));
            i1 = w[nt + np + size + i];
        }
        int64_t* hits = static_cast<int64_t*>(pocket_data(as_pocket(*hs)));
        hits[j] = unique ? (found == int64_t(nt) ? int64_t(j) : int64_t(nt)) : found;
    }
    temps_pop(&sc);
    release_slot(&sc.pocket);
}


// ---- the item hash ----
// Each array adds its rank and shape, then each element its own step and a
// multiplication by a multiplier chosen by its distance from the array's
// end. Equal items (as ≡ compares them) hash alike whatever their storage:
// a scalar inside a nested array hashes as that element of a simple one.
// Floats under a tolerance, decimals, wide integers, rationals and
// non-arrays cannot be hashed so: the step sets search_skip_hash.
static const uint64_t ITEM_MULTIPLIERS[32] = {
    0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull,
    0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull, 0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull,
    0x2545F4914F6CDD1Dull, 0x9FB21C651E98DF25ull, 0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
    0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull, 0x1D8E4E27C47D124Full, 0xD1B54A32D192ED03ull,
    0xAEF17502108EF2D9ull, 0xF1357AEA2E62A9C5ull, 0x5851F42D4C957F2Dull, 0x14057B7EF767814Full,
    0xDB4F0B9175AE2165ull, 0x62A9D9ED799705F5ull, 0xCB24D0A5C88C35B3ull, 0x3C79AC492BA7B653ull,
    0x1C69B3F74AC4AE35ull, 0x7FB5D329728EA185ull, 0x9C6E6877736C46E3ull, 0xB492B66FBE98F273ull,
    0x6C8E9CF570932BD5ull, 0x4F1BBCDCBFA53E0Bull, 0x87C37B91114253D5ull, 0x4CF5AD432745937Full};

static int hash_floats_exactly;  // no tolerance applies to floats
static uint64_t hashed_cell;     // elements per item

static inline uint64_t halves(uint64_t bits) { return (bits & 0xFFFFFFFFull) + (bits >> 32); }

static uint64_t float_step(double x) {
    if (!hash_floats_exactly) {
        search_skip_hash = 1;
        return 0;
    }
    // 3 and 3.0 alike, and −0 with 0
    if (x == double(int32_t(x)) && x >= -2147483648.0 && x <= 2147483647.0) return uint32_t(int32_t(x));
    uint64_t b;
    memcpy(&b, &x, 8);
    return halves(b);
}

// Element i of simple data of type t.
static uint64_t element_step(const void* d, unsigned t, uint64_t i) {
    switch (t) {
    case ET_BOOLEAN:
    case ET_INT8:
    case ET_INT16:
    case ET_INT32: return uint32_t(element_int(d, t, i));
    case ET_CHAR8:
    case ET_WCHAR8:
    case ET_WCHAR16:
    case ET_WCHAR32: return element_char(d, t, i);
    case ET_FLOAT64: return float_step(static_cast<const double*>(d)[i]);
    case ET_CMPX: {
        const double* c = static_cast<const double*>(d) + 2 * i;
        uint64_t h = float_step(c[0]);
        if (c[1] != 0) h += float_step(c[1]);
        return h;
    }
    case ET_INT64: {
        // within int32 range it meets the narrower integers; beyond, floats
        // may equal it
        int64_t v = static_cast<const int64_t*>(d)[i];
        if (v == int64_t(int32_t(v))) return uint32_t(int32_t(v));
        search_skip_hash = 1;
        return 0;
    }
    default: search_skip_hash = 1; return 0;
    }
}

static uint64_t value_hash(word w, unsigned level = 0);

static uint64_t array_value_hash(pocket* p, unsigned level) {
    unsigned rank = pocket_rank(p), t = pocket_type(p);
    uint64_t h = rank, n = pocket_element_count(p);
    for (unsigned k = 0; k < rank; k++) h += p->w[k];
    if (level >= NESTED_HASH_LEVELS) return h;
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < n && !search_skip_hash; i++) {
        uint64_t e = pocket_kind_of(p) == KIND_NESTED_ARRAY ? value_hash(static_cast<const word*>(d)[i], level + 1)
                                                            : element_step(d, t, i);
        h = (h + e) * ITEM_MULTIPLIERS[(n - 1 - i) & 31];
    }
    return h;
}

static uint64_t value_hash(word w, unsigned level) {
    if (!is_pocket_word(w)) return w;
    pocket* p = as_pocket(w);
    unsigned kind = pocket_kind_of(p);
    if (kind != KIND_SIMPLE_ARRAY && kind != KIND_NESTED_ARRAY) {
        // namespaces and other values: compared, never hashed
        search_skip_hash = 1;
        return 0;
    }
    if (pocket_rank(p) == 0) {
        // a simple scalar is its element; the enclosure of one is the same
        if (kind == KIND_SIMPLE_ARRAY) return element_step(pocket_data(p), pocket_type(p), 0);
        word inner = *static_cast<const word*>(pocket_data(p));
        if (!is_pocket_word(inner) || (pocket_kind_of(as_pocket(inner)) == KIND_SIMPLE_ARRAY &&
                                       pocket_rank(as_pocket(inner)) == 0))
            return value_hash(inner, level);
    }
    return array_value_hash(p, level);
}

// The hash step of items of cells of nested (pointer-type) arrays.
static void nested_hash_step(word* arg, uint64_t item) {
    const word* d = static_cast<const word*>(pocket_data(as_pocket(*arg))) + item * hashed_cell;
    uint64_t h = search_hash_value;
    for (uint64_t k = 0; k < hashed_cell && !search_skip_hash; k++)
        h = (h + value_hash(d[k])) * ITEM_MULTIPLIERS[(hashed_cell - 1 - k) & 31];
    // the products carry entropy upwards only: the table reads low bits
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    search_hash_value = h ^ (h >> 29);
}

static int nested_item_equal(word* a, uint64_t i, word* b, uint64_t j) {
    return cells_match(a, i, b, j, hashed_cell);
}

static bool floats_compare_exactly() {
    if (current_fr() == 1287) return dq_is_zero(decimal_comparison_tolerance());
    return comparison_tolerance() == 0;
}

// The protocol's registers and item accessors for one nested search; the
// previous ones come back with it.
struct nested_protocol_frame {
    search_item_access items;
    word *table_register, *hits_register;
    uint64_t cell, min_items;
    int exact;
};

static void protocol_enter(nested_protocol_frame* saved, word* ts, word* ps, uint64_t cell, uint64_t nt,
                           uint64_t np, word* table_slot, word* hs) {
    *saved = {search_items, search_table_register, search_hits_register, hashed_cell, search_table_min_items,
              hash_floats_exactly};
    search_table_min_items = 0;
    search_items = {ts, ps, nt, np, nested_hash_step, nested_item_equal};
    search_table_register = table_slot;
    search_hits_register = hs;
    search_direct_table = 0;
    hashed_cell = cell;
    hash_floats_exactly = floats_compare_exactly();
}

static void protocol_leave(const nested_protocol_frame* saved) {
    search_items = saved->items;
    search_table_register = saved->table_register;
    search_hits_register = saved->hits_register;
    hashed_cell = saved->cell;
    search_table_min_items = saved->min_items;
    hash_floats_exactly = saved->exact;
}

// The hash strategy over the items; 0 when it gave up.
static int nested_hash_search(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, int unique, word* hs,
                              word* table_slot, uint64_t min_items = 0) {
    nested_protocol_frame saved;
    protocol_enter(&saved, ts, unique ? ts : ps, cell, nt, np, table_slot, hs);
    search_table_min_items = min_items;
    int done = unique ? search_hash_strategy(nullptr, search_unique_probe_callback, nullptr)
                      : search_hash_strategy(search_insert_callback, search_hits_probe_callback,
                                             search_hits_not_found_callback);
    protocol_leave(&saved);
    return done;
}

// Tuned: whether nested searches of strings take the slot callbacks first
// (every other search does). Off: with
// hash bits in the slots and hashes taken ahead they still measure two to
// three times slower on 1e5 short strings (six times for 100 probes), though
// far faster where the coarse groups hold every item (numeric vectors,
// numbers mixed with strings: 1e4 items take 1 ms against 0.3 to 1 s).
constexpr bool SLOT_CALLBACKS_FIRST = false;

// Whether every item of the table is a simple character array: those the
// coarse groups tell apart well, where numbers group only by their shape.
static bool all_character_items(word* ts, uint64_t n) {
    const word* d = static_cast<const word*>(pocket_data(as_pocket(*ts)));
    for (uint64_t i = 0; i < n; i++) {
        if (!is_pocket_word(d[i])) return false;
        pocket* p = as_pocket(d[i]);
        if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
        unsigned t = pocket_type(p);
        if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32) return false;
    }
    return true;
}

void nested_search(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, int unique, word* hs) {
    int done = 0;
    // strings keep the grouped search, which is faster for them; any other
    // items would crowd its groups (quadratic for numeric vectors)
    if (SLOT_CALLBACKS_FIRST || !all_character_items(ts, nt * cell)) {
        temps_node table;
        temps_push(&table, nullptr);
        done = nested_hash_search(ts, ps, cell, nt, np, unique, hs, &table.pocket);
        temps_pop(&table);
        release_slot(&table.pocket);
        // floats under a tolerance: keys a tolerant match cannot miss
        if (!done) done = nested_tolerant_search(ts, ps, cell, nt, np, unique, hs);
    }
    if (!done) nested_group_search(ts, ps, cell, nt, np, unique, hs);
}

// ---- tables kept between searches of one array (search_retain.h) ----
// The hashes of the table's items and their groups chained in index order,
// with a tail per group and room for appended items while the group table
// stays at most half full. Only hashes that do not depend on where pockets
// lie are kept. The item hash serves whenever it takes every item (floats
// only when they compare exactly); else under a tolerance the tolerant keys
// (each probe looks under every hash a match can have); else the coarse
// hash. The table records the tolerance it was wanted for, whether floats
// compared exactly then, and which hash its items took.
enum { NW_KIND, NW_CELL, NW_ITEMS, NW_ROOM, NW_SIZE, NW_WANTED, NW_EXACT_FLOATS, NW_MODE, NW_HEADER };
enum { MODE_COARSE, MODE_TOLERANT, MODE_ITEM };

struct nested_parts {
    uint64_t *th, *head, *tail, *next;
};
static nested_parts parts_of(word table) {
    uint64_t* h = static_cast<uint64_t*>(pocket_data(as_pocket(table)));
    uint64_t room = h[NW_ROOM], size = h[NW_SIZE];
    uint64_t* th = h + NW_HEADER;
    return {th, th + room, th + room + size, th + room + 2 * size};
}

// The tolerance whose keys a table built now takes, 0 for the coarse hash.
static double wanted_tolerance() {
    double t = comparison_tolerance();
    return nested_tolerant_keys_apply(t) ? t : 0;
}
static uint64_t double_word(double x) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b;
}
static double table_tolerance(const uint64_t* h) {
    double t = 0;
    if (h[NW_MODE] == MODE_TOLERANT) memcpy(&t, &h[NW_WANTED], 8);
    return t;
}

// The item hash of cell i of the data, as the unbound search takes it with
// floats hashed exactly or not; false when it cannot take the cell.
static bool item_cell_hash(int exact_floats, const word* d, uint64_t i, uint64_t cell, uint64_t* out) {
    int saved_exact = hash_floats_exactly, saved_skip = search_skip_hash;
    hash_floats_exactly = exact_floats;
    search_skip_hash = 0;
    uint64_t h = 0;
    for (uint64_t k = 0; k < cell && !search_skip_hash; k++)
        h = (h + value_hash(d[i * cell + k])) * ITEM_MULTIPLIERS[(cell - 1 - k) & 31];
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    *out = h ^ (h >> 29);
    bool ok = !search_skip_hash;
    hash_floats_exactly = saved_exact;
    search_skip_hash = saved_skip;
    return ok;
}

// Hashes cells from to n−1 of the data into the table the way it was built;
// false when one cannot be hashed so.
static bool hash_table_cells(word table, const word* d, uint64_t from, uint64_t n) {
    const uint64_t* h = static_cast<const uint64_t*>(pocket_data(as_pocket(table)));
    uint64_t cell = h[NW_CELL];
    double t = table_tolerance(h);
    uint64_t* th = parts_of(table).th;
    if (h[NW_MODE] == MODE_ITEM) {
        int exact = int(h[NW_EXACT_FLOATS]);
        for (uint64_t i = from; i < n; i++)
            if (!item_cell_hash(exact, d, i, cell, &th[i])) return false;
        return true;
    }
    if (t > 0) {
        for (uint64_t i = from; i < n; i++)
            if (!nested_tolerant_cell_hash(t, d, i, cell, &th[i])) return false;
        return true;
    }
    int plain = 1;
    for (uint64_t i = from; i < n; i++) th[i] = cell_hash(d, i, cell, &plain);
    return plain == 1;
}

// Links items from to n−1 at the ends of their groups.
static void nested_link(nested_parts t, uint64_t size, uint64_t from, uint64_t n) {
    for (uint64_t i = from; i < n; i++) {
        uint64_t s = t.th[i] & (size - 1);
        t.next[i] = 0;
        if (t.tail[s]) t.next[t.tail[s] - 1] = i + 1;
        else t.head[s] = i + 1;
        t.tail[s] = i + 1;
    }
}

// The smallest index below best in the chain of hash h whose cell matches
// probe j, or best. Comparisons may move every pocket: the parts are found
// again after each.
static uint64_t kept_chain_first(word* table_slot, uint64_t h, word* ts, word* ps, uint64_t j, uint64_t best) {
    const uint64_t* w = static_cast<const uint64_t*>(pocket_data(as_pocket(*table_slot)));
    uint64_t size = w[NW_SIZE], cell = w[NW_CELL];
    uint64_t i1 = parts_of(*table_slot).head[h & (size - 1)];
    while (i1 && i1 - 1 < best) {
        uint64_t i = i1 - 1;
        if (parts_of(*table_slot).th[i] == h && cells_match(ts, i, ps, j, cell)) return i;
        i1 = parts_of(*table_slot).next[i];
    }
    return best;
}

int nested_search_kept(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, word* hs) {
    double want = wanted_tolerance();
    int exact_floats = floats_compare_exactly();
    word kept = search_table_find(*ts, TABLE_KIND_NESTED);
    if (kept) {
        const uint64_t* h = static_cast<const uint64_t*>(pocket_data(as_pocket(kept)));
        if (h[NW_CELL] != cell || h[NW_ITEMS] != nt || h[NW_WANTED] != double_word(want) ||
            h[NW_EXACT_FLOATS] != uint64_t(exact_floats))
            kept = 0;
    }
    temps_node table, sc;
    temps_push(&table, kept ? add_ref(as_pocket(kept)) : nullptr);
    if (!kept) {
        uint64_t size = 16;
        while (size < 2 * nt) size <<= 1;
        uint64_t room = size / 2;
        table.pocket = as_word(pocket_alloc_unsqueezable(ET_INT64, 1, NW_HEADER + 2 * room + 2 * size));
        uint64_t* h = static_cast<uint64_t*>(pocket_data(as_pocket(table.pocket)));
        h[NW_KIND] = search_table_word(TABLE_KIND_NESTED, STRATEGY_HASH);
        h[NW_CELL] = cell;
        h[NW_ITEMS] = nt;
        h[NW_ROOM] = room;
        h[NW_SIZE] = size;
        h[NW_WANTED] = double_word(want);
        h[NW_EXACT_FLOATS] = uint64_t(exact_floats);
        h[NW_MODE] = MODE_ITEM;
        const word* d = static_cast<const word*>(pocket_data(as_pocket(*ts)));
        bool ok = hash_table_cells(table.pocket, d, 0, nt);
        if (!ok && want > 0) {
            // floats under a tolerance
            h[NW_MODE] = MODE_TOLERANT;
            ok = hash_table_cells(table.pocket, d, 0, nt);
        }
        if (!ok) {
            // an item no key takes (a namespace, a wide number): the coarse
            // hash, kept for this tolerance all the same
            h[NW_MODE] = MODE_COARSE;
            ok = hash_table_cells(table.pocket, d, 0, nt);
        }
        if (!ok) {
            // nothing worth keeping: the plain search compares every pair
            temps_pop(&table);
            release_slot(&table.pocket);
            return 0;
        }
        nested_parts t = parts_of(table.pocket);
        polled_memset(t.head, 0, 2 * size * 8, SOURCE, __LINE__);
        nested_link(t, size, 0, nt);
    }
    if (!kept) {
        temps_node give;
        temps_push(&give, add_ref(as_pocket(table.pocket)));
        search_table_keep(ts, &give.pocket);
        temps_pop(&give);
    }
    const uint64_t* th = static_cast<const uint64_t*>(pocket_data(as_pocket(table.pocket)));
    double t = table_tolerance(th);
    bool item_mode = th[NW_MODE] == MODE_ITEM;
    temps_push(&sc, nullptr);
    if (!item_mode && !(t > 0)) {
        sc.pocket = as_word(pocket_alloc(ET_INT64, 1, np ? np : 1));
        int plain = 1;
        hash_cells(as_pocket(*ps), cell, np, static_cast<uint64_t*>(pocket_data(as_pocket(sc.pocket))), &plain);
        if (!plain) {
            temps_pop(&sc);
            release_slot(&sc.pocket);
            temps_pop(&table);
            release_slot(&table.pocket);
            return 0;
        }
    }
    for (uint64_t j = 0; j < np; j++) {
        interrupt_poll(SOURCE, __LINE__);
        uint64_t found = nt;
        uint64_t ih;
        if (item_mode) {
            if (item_cell_hash(exact_floats, static_cast<const word*>(pocket_data(as_pocket(*ps))), j, cell, &ih))
                found = kept_chain_first(&table.pocket, ih, ts, ps, j, nt);
            else
                // a probe the hash cannot take (a float under a tolerance)
                // is compared with every item
                for (uint64_t i = 0; i < nt; i++)
                    if (cells_match(ts, i, ps, j, cell)) {
                        found = i;
                        break;
                    }
        } else if (t > 0) {
            uint64_t hashes[NESTED_PROBE_HASHES];
            int nh = nested_tolerant_probe_hashes(t, static_cast<const word*>(pocket_data(as_pocket(*ps))), j, cell,
                                                  hashes);
            for (int c = 0; c < nh; c++) found = kept_chain_first(&table.pocket, hashes[c], ts, ps, j, found);
            // a probe the keys cannot take is compared with every item
            for (uint64_t i = 0; nh == 0 && i < nt; i++)
                if (cells_match(ts, i, ps, j, cell)) {
                    found = i;
                    break;
                }
        } else {
            uint64_t h = static_cast<const uint64_t*>(pocket_data(as_pocket(sc.pocket)))[j];
            found = kept_chain_first(&table.pocket, h, ts, ps, j, nt);
        }
        static_cast<int64_t*>(pocket_data(as_pocket(*hs)))[j] = int64_t(found);
    }
    temps_pop(&sc);
    release_slot(&sc.pocket);
    temps_pop(&table);
    release_slot(&table.pocket);
    return 1;
}

int nested_table_extend(pocket* table, pocket* grown, uint64_t first_new) {
    uint64_t* h = static_cast<uint64_t*>(pocket_data(table));
    // major cells: a vector's items or a matrix's rows
    if (pocket_kind_of(grown) != KIND_NESTED_ARRAY || pocket_rank(grown) == 0) return 0;
    uint64_t n = grown->w[0], cell = h[NW_CELL];
    if (first_new != h[NW_ITEMS] || n > h[NW_ROOM] || pocket_element_count(grown) != n * cell) return 0;
    if (!hash_table_cells(as_word(table), static_cast<const word*>(pocket_data(grown)), first_new, n)) return 0;
    nested_link(parts_of(as_word(table)), h[NW_SIZE], first_new, n);
    h[NW_ITEMS] = n;
    return 1;
}

int nested_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end) {
    uint64_t* h = static_cast<uint64_t*>(pocket_data(table));
    if (pocket_kind_of(array) != KIND_NESTED_ARRAY || pocket_rank(array) == 0) return 0;
    uint64_t n = array->w[0];
    if (h[NW_ITEMS] != n || keep > n || pocket_element_count(array) != n * h[NW_CELL]) return 0;
    nested_parts t = parts_of(as_word(table));
    // the hashes stay; the groups are linked again over the kept items
    if (!from_end) memmove(t.th, t.th + (n - keep), keep * 8);
    memset(t.head, 0, 2 * h[NW_SIZE] * 8);
    nested_link(t, h[NW_SIZE], 0, keep);
    h[NW_ITEMS] = keep;
    return 1;
}
