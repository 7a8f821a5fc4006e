// The hash strategy: the table of item numbers, its build and probe phases,
// the probe sequence, the shared callbacks and the linear fallbacks.
#include "search_hash.h"
#include "error.h"
#include "interrupt_poll.h"
#include "root.h"

static const char* const SOURCE = "same";

search_item_access search_items;
uint64_t search_hash_value;
int search_skip_hash;
int search_direct_table;
uint64_t search_build_counter, search_probe_counter;
uint64_t* search_counter = &search_build_counter;
word* search_table_register;
uint64_t search_slot;
word* search_hits_register;
uint64_t search_table_min_items;
search_callback search_examiner = search_slot_examiner;

// The first removed slot met in the current sequence, or none.
static uint64_t first_reusable;
constexpr uint64_t NO_SLOT = ~uint64_t(0);

// An occupied slot keeps high bits of its item's hash above the item number
// (bit 63 stays clear, so -1 and -2 mean what they say): a probe passes an
// item whose bits differ without comparing it. Items are numbered below
// 2*40, far beyond any workspace.
constexpr unsigned SLOT_ITEM_BITS = 40;
constexpr int64_t SLOT_ITEM_MASK = (int64_t(1) << SLOT_ITEM_BITS) - 1;
// The current item's hash bits, placed as a slot holds them.
static int64_t current_tag;
static inline int64_t tag_of(uint64_t h) { return int64_t(h >> (SLOT_ITEM_BITS + 1)) << SLOT_ITEM_BITS; }

static inline void poll_interrupt(uint64_t i) {
    if ((i & 0x3FF) == 0 && weak_interrupt_waiting()) take_weak_interrupt(SOURCE, __LINE__);
}

static inline int64_t* table_slots() {
    return static_cast<int64_t*>(pocket_data(as_pocket(*search_table_register)));
}

int64_t search_slot_value() {
    if (search_slot == SLOT_AT_BUILD_COUNTER) return int64_t(search_build_counter);
    int64_t s = table_slots()[search_slot];
    return s < 0 ? s : s & SLOT_ITEM_MASK;
}

void search_slot_store(int64_t v) {
    if (search_slot == SLOT_AT_BUILD_COUNTER) search_build_counter = uint64_t(v);
    else table_slots()[search_slot] = v < 0 ? v : v | current_tag;
}

// Whether the examined slot's item may equal the current one: its hash bits
// agree (a linear scan's slot has none).
static inline bool tag_agrees() {
    return search_slot == SLOT_AT_BUILD_COUNTER || (table_slots()[search_slot] & ~SLOT_ITEM_MASK) == current_tag;
}

unsigned search_table_bits(uint64_t n) {
    uint64_t m = n + n / 8 + 3;
    if (m < n) return 64;
    unsigned k = 0;
    while (k < 64 && (m >> k)) k++;
    return k;
}

unsigned search_table_bits_of(pocket* table) {
    uint64_t n = table->w[0];
    unsigned k = 0;
    while (k < 63 && !((n >> k) & 1)) k++;
    return k;
}

pocket* search_hash_table_new(unsigned k, word* slot) {
    uint64_t n = uint64_t(1) << k;
    pocket* t = pocket_alloc_unsqueezable(ET_INT64, 1, n);
    t->flags |= SEARCH_TABLE_FLAG;
    int64_t* s = static_cast<int64_t*>(pocket_data(t));
    if (!slot) {
        for (uint64_t i = 0; i < n; i++) s[i] = SLOT_EMPTY;
        return t;
    }
    *slot = as_word(t);
    polled_blocks(n, SOURCE, __LINE__, [=](uint64_t b, uint64_t e) {
        for (uint64_t i = b; i < e; i++) s[i] = SLOT_EMPTY;
    });
    return t;
}

// ---- examiners and callbacks ----
// The stored table item against the current item; in the build phase the
// probe side is the table argument itself.
static inline int stored_equals_current(int64_t stored) {
    const search_item_access& a = search_items;
    return a.equal(a.table_arg, uint64_t(stored), a.probe_arg, *search_counter);
}

int search_slot_examiner() {
    int64_t s = search_slot_value();
    if (s == SLOT_EMPTY) return -1;
    if (s == SLOT_REMOVED) return 0;
    if (search_direct_table) return 1;
    return tag_agrees() && stored_equals_current(s);
}

int search_equality_examiner() { return stored_equals_current(int64_t(search_build_counter)); }

int search_insert_callback() {
    int64_t s = search_slot_value();
    if (s == SLOT_EMPTY) {
        if (first_reusable != NO_SLOT) search_slot = first_reusable;
        search_slot_store(int64_t(search_build_counter));
        return 1;
    }
    if (s == SLOT_REMOVED) {
        if (first_reusable == NO_SLOT) first_reusable = search_slot;
        return 0;
    }
    if (search_direct_table) return 1;
    return tag_agrees() && stored_equals_current(s);
}

static inline int64_t* hits() { return static_cast<int64_t*>(pocket_data(as_pocket(*search_hits_register))); }

int search_hits_probe_callback() {
    int e = search_examiner();
    if (e == 0) return 0;
    hits()[search_probe_counter] = e == 1 ? search_slot_value() : int64_t(search_items.table_items);
    return 1;
}

int search_hits_not_found_callback() {
    hits()[search_probe_counter] = int64_t(search_items.table_items);
    return 1;
}

int search_unique_probe_callback() {
    int e = search_examiner();
    if (e == 0) return 0;
    if (e == 1) {
        hits()[search_probe_counter] = int64_t(search_items.probe_items);
        return 1;
    }
    // a new item: the table is the result, so it takes the item's number
    if (first_reusable != NO_SLOT) search_slot = first_reusable;
    search_slot_store(int64_t(search_probe_counter));
    hits()[search_probe_counter] = int64_t(search_probe_counter);
    return 1;
}

// ---- the probe sequence ----
static inline uint64_t reverse_bits(uint64_t x) {
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    x = ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
    return __builtin_bswap64(x);
}

int search_hash_probe(unsigned k, search_callback cb) {
    uint64_t mask = (uint64_t(1) << k) - 1, h = search_hash_value;
    first_reusable = NO_SLOT;
    current_tag = tag_of(h);
    search_slot = h & mask;
    if (int r = cb()) return r;
    uint64_t f = h;
    for (uint64_t s = h >> k; s; s >>= k) f += s;
    search_hash_value = f;
    search_slot = f & mask;
    if (int r = cb()) return r;
    // triangular steps from the reversed low bits visit every slot
    uint64_t d = k ? reverse_bits(f) >> (64 - k) : 0;
    for (uint64_t e = 1; e <= mask + 1; e++) {
        d += e;
        search_hash_value = d;
        search_slot = d & mask;
        if (int r = cb()) return r;
    }
    // every slot visited: a kept table whose removed entries took all its
    // empty slots
    return SEARCH_TABLE_FULL;
}

// ---- the strategy ----
// Tuned: items hashed ahead of the one being entered or looked up, their
// first slots fetched meanwhile: a lookup waits on its slot otherwise.
constexpr uint64_t HASH_AHEAD = 8;
static uint64_t ahead_hash[HASH_AHEAD];
static int ahead_skip[HASH_AHEAD];

// Hashes item i of the array in arg (when there is one) into the ring.
static inline void hash_ahead(word* arg, uint64_t i, uint64_t n, uint64_t mask) {
    if (i >= n) return;
    search_hash_value = 0;
    search_skip_hash = 0;
    search_items.hash_step(arg, i);
    ahead_hash[i % HASH_AHEAD] = search_hash_value;
    ahead_skip[i % HASH_AHEAD] = search_skip_hash;
    search_skip_hash = 0;
    __builtin_prefetch(&table_slots()[search_hash_value & mask], 1);
}

static inline void prime_ring(word* arg, uint64_t n, uint64_t mask) {
    for (uint64_t i = 0; i < HASH_AHEAD; i++) hash_ahead(arg, i, n, mask);
}

// Item i's hash from the ring, the item HASH_AHEAD further on hashed.
static inline void take_hash(word* arg, uint64_t i, uint64_t n, uint64_t mask) {
    uint64_t h = ahead_hash[i % HASH_AHEAD];
    int skip = ahead_skip[i % HASH_AHEAD];
    hash_ahead(arg, i + HASH_AHEAD, n, mask);
    search_hash_value = h;
    search_skip_hash = skip;
}

int search_hash_strategy(search_callback insert, search_callback probe, search_callback not_found) {
    search_item_access& a = search_items;
    search_examiner = search_slot_examiner;
    search_skip_hash = 0;
    if ((a.table_items | a.probe_items) >> SLOT_ITEM_BITS) return 0;
    unsigned k;
    if (is_pocket_word(*search_table_register)) {
        k = search_table_bits_of(as_pocket(*search_table_register));
    } else {
        uint64_t n = insert ? a.table_items : a.probe_items;
        k = search_table_bits(n > search_table_min_items ? n : search_table_min_items);
        if (k >= 64) return 0;
        search_hash_table_new(k, search_table_register);
        if (insert) {
            // stored items are fetched from the table argument itself
            word* probe_arg = a.probe_arg;
            a.probe_arg = a.table_arg;
            search_counter = &search_build_counter;
            uint64_t mask = (uint64_t(1) << k) - 1;
            prime_ring(a.table_arg, a.table_items, mask);
            for (search_build_counter = 0; search_build_counter < a.table_items; search_build_counter++) {
                poll_interrupt(search_build_counter);
                take_hash(a.table_arg, search_build_counter, a.table_items, mask);
                if (search_skip_hash) {
                    a.probe_arg = probe_arg;
                    release_slot(search_table_register);
                    return 0;
                }
                if (search_hash_probe(k, insert) == SEARCH_TABLE_FULL) {
                    a.probe_arg = probe_arg;
                    release_slot(search_table_register);
                    return 0;
                }
            }
            a.probe_arg = probe_arg;
        }
    }
    search_counter = &search_probe_counter;
    uint64_t mask = (uint64_t(1) << k) - 1;
    prime_ring(a.probe_arg, a.probe_items, mask);
    for (search_probe_counter = 0; search_probe_counter < a.probe_items; search_probe_counter++) {
        poll_interrupt(search_probe_counter);
        take_hash(a.probe_arg, search_probe_counter, a.probe_items, mask);
        if (search_skip_hash) {
            if (!insert && probe == search_unique_probe_callback) {
                release_slot(search_table_register);
                return 0;
            }
            search_linear_scan_one(probe, not_found);
            search_skip_hash = 0;
            continue;
        }
        if (search_hash_probe(k, probe) == SEARCH_TABLE_FULL) {
            if (!insert && probe == search_unique_probe_callback) {
                release_slot(search_table_register);
                return 0;
            }
            search_linear_scan_one(probe, not_found);
        }
    }
    return 1;
}

void search_linear_scan_one(search_callback probe, search_callback not_found) {
    uint64_t n = search_items.table_items;
    for (search_build_counter = 0; search_build_counter < n; search_build_counter++) {
        poll_interrupt(search_build_counter);
        search_slot = SLOT_AT_BUILD_COUNTER;
        if (probe()) return;
    }
    if (not_found) not_found();
}

void search_linear_fallback(search_callback probe, search_callback not_found) {
    search_examiner = search_equality_examiner;
    search_counter = &search_probe_counter;
    for (search_probe_counter = 0; search_probe_counter < search_items.probe_items; search_probe_counter++)
        search_linear_scan_one(probe, not_found);
    search_examiner = search_slot_examiner;
}
