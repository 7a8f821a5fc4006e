// The search driver: one routine through which ⍳ ∊ ∪ ∩ ~ and unique search a
// table argument for the items of a probe argument. It fills the search
// record, then tries the small-argument kernels and the numbered ways of
// searching in order, and writes each mode's answer.
#include <cmath>
#include <cstring>
#include "interrupt_poll.h"
#include "search.h"
#include "search_state.h"
#include "search_retain.h"
#include "search_pair.h"
#include "arrutil.h"
#include "elemread.h"
#include "error.h"
#include "root.h"

static const char* const SOURCE = "same";

// Tuned: up to this many items on either side a nested loop beats building
// a table; fewer when the direct-address table would serve.
constexpr uint64_t SMALL_LIMIT = 10;
constexpr uint64_t SMALL_DIRECT_LIMIT = 5;
// Tuned: whether tolerant float and complex searches take the type-pair
// kernels before the general ways (coarse buckets for floats, the sorted
// table for complex items). On: with each slot holding its value and the
// slots of a batch fetched ahead the kernels measure faster, and all find
// every tolerantly equal item.
constexpr bool PAIR_KERNELS_FIRST = true;
// Tuned: whether exact float and complex searches (⎕CT←0) take them too,
// before the hash of exact keys, which loads both arguments first and
// reaches each item through its index.
constexpr bool PAIR_KERNELS_EXACT = true;

static inline void poll_interrupt() {
    interrupt_poll(SOURCE, __LINE__);
}

static bool found_bits_mode(int mode) { return mode == SEARCH_MEMBERSHIP || mode == SEARCH_INTERSECTION; }
static bool index_mode(int mode) { return mode == SEARCH_INDEX_OF || mode == SEARCH_CELL_INDEX_OF; }

// ---- writing the answers ----
// The answer of probe j, found at table index i (nt: not found), into the
// mode's result: an index in the origin, or a bit (found for ∊ and ∩, not
// found for ∪ and ~).
struct answer_sink {
    int mode;
    unsigned type;
    void* data;
    int64_t origin, nt;
    void put(uint64_t j, int64_t i) const {
        if (index_mode(mode)) {
            int64_t v = i + origin;
            search_store_index(type, data, j, v);
            return;
        }
        bool bit = (i < nt) == found_bits_mode(mode);
        uint8_t* b = static_cast<uint8_t*>(data) + (j >> 3);
        uint8_t m = uint8_t(0x80 >> (j & 7));
        *b = bit ? uint8_t(*b | m) : uint8_t(*b & ~m);
    }
};

static answer_sink sink_of(int mode, word out, uint64_t nt) {
    pocket* p = as_pocket(out);
    return {mode, pocket_type(p), pocket_data(p), int64_t(search_state.result_origin), int64_t(nt)};
}

// The hits of a general way (first table index per probe, or the unique
// marks) turned into the mode's answer.
static void answers_from_hits(int mode, word hits, word out, uint64_t nt, uint64_t np) {
    const int64_t* h = static_cast<const int64_t*>(pocket_data(as_pocket(hits)));
    answer_sink s = sink_of(mode, out, nt);
    if (mode == SEARCH_UNIQUE) {
        uint8_t* bits = static_cast<uint8_t*>(s.data);
        polled_memset(bits, 0, (np + 7) / 8, SOURCE, __LINE__);
        polled_blocks(np, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t j = b; j < e; j++)
                if (h[j] == int64_t(j)) bits[j >> 3] |= uint8_t(0x80 >> (j & 7));
        });
        return;
    }
    polled_blocks(np, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
        for (uint64_t j = b; j < e; j++) s.put(j, h[j]);
    });
}

// The not-found bits of ∪ and ~ from found bits, the bits after the last
// probe cleared.
static void invert_bits(word out, uint64_t np) {
    uint8_t* b = static_cast<uint8_t*>(pocket_data(as_pocket(out)));
    polled_blocks((np + 7) / 8, SOURCE, __LINE__, [=](uint64_t from, uint64_t to) {
        for (uint64_t k = from; k < to; k++) b[k] = uint8_t(~b[k]);
    });
    if (np & 7) b[np >> 3] &= uint8_t(0xFF00 >> (np & 7));
}

// ---- the small-argument kernels ----
// Every probe item against the table items in order, the first equal one
// settling it: no table and no allocation. Pairs of int8, int16, int32 and
// float64 items, or of characters; a float64 side compares as doubles
// within the tolerance.
static void small_kernel(int mode, pocket* t, pocket* p, uint64_t nt, uint64_t np, word out) {
    const void* td = pocket_data(t);
    const void* pd = pocket_data(p);
    unsigned tt = pocket_type(t), pt = pocket_type(p);
    answer_sink s = sink_of(mode, out, nt);
    bool chars = element_type_table[tt].class_bits & ETC_CHAR;
    if (chars) {
        polled_blocks(np, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t j = b; j < e; j++) {
                uint32_t x = element_char(pd, pt, j);
                uint64_t i = 0;
                while (i < nt && element_char(td, tt, i) != x) i++;
                s.put(j, int64_t(i));
            }
        });
    } else if (tt == ET_FLOAT64 || pt == ET_FLOAT64) {
        double ct = search_state.tolerance;
        for (uint64_t j = 0; j < np; j++) {
            if ((j & 0xFFFFF) == 0) poll_interrupt();
            double x = element_double(pd, pt, j, 0);
            uint64_t i = 0;
            for (; i < nt; i++) {
                double y = element_double(td, tt, i, 0);
                if (x == y) break;
                double m = std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y);
                if (std::fabs(x - y) <= ct * m) break;
            }
            s.put(j, int64_t(i));
        }
    } else {
        for (uint64_t j = 0; j < np; j++) {
            if ((j & 0xFFFFF) == 0) poll_interrupt();
            int64_t x = element_int(pd, pt, j);
            uint64_t i = 0;
            while (i < nt && element_int(td, tt, i) != x) i++;
            s.put(j, int64_t(i));
        }
    }
}

// ---- the driver ----
// The hits of one of the general ways (the hash, type-pair or sorted table)
// in a scratch pocket, then the answers.
static void general_way(int mode, int strategy, word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np,
                        word* out_slot) {
    temps_node hits;
    temps_push(&hits, pocket_alloc(ET_INT64, 1, np ? np : 1));
    search_general(strategy, ts, ps, cell, nt, np, mode == SEARCH_UNIQUE, &hits.pocket);
    answers_from_hits(mode, hits.pocket, *out_slot, nt, np);
    temps_pop(&hits);
    release_slot(&hits.pocket);
}

// The integer and character ways (direct-address or hash table), answering
// straight into the result where the mode allows: 0 when declined.
static int int_way(int mode, int strategy, word* ts, word* ps, uint64_t nt, uint64_t np, word* out_slot) {
    if (index_mode(mode)) return int_index_of(strategy, ts, ps, nt, np, out_slot, search_state.result_origin);
    if (mode != SEARCH_UNIQUE) {
        if (!int_membership(strategy, ts, ps, nt, np, out_slot)) return 0;
        if (!found_bits_mode(mode)) invert_bits(*out_slot, np);
        return 1;
    }
    temps_node hits;
    temps_push(&hits, pocket_alloc(ET_INT64, 1, np ? np : 1));
    int done = int_search_hits(strategy, ts, ps, nt, np, &hits.pocket);
    if (done) answers_from_hits(SEARCH_UNIQUE, hits.pocket, *out_slot, nt, np);
    temps_pop(&hits);
    release_slot(&hits.pocket);
    return done;
}

static bool int_or_char(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_CHAR8 || t == ET_WCHAR8 ||
           t == ET_WCHAR16 || t == ET_WCHAR32;
}

void search_driver(int mode, word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, word* out_slot) {
    int unique = mode == SEARCH_UNIQUE;
    if (cell == 0) {
        // empty items are all equal
        answer_sink s = sink_of(mode, *out_slot, nt);
        if (unique) {
            uint8_t* bits = static_cast<uint8_t*>(s.data);
            polled_memset(bits, 0, (np + 7) / 8, SOURCE, __LINE__);
            if (np) bits[0] = 0x80;
            return;
        }
        polled_blocks(np, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
            for (uint64_t j = b; j < e; j++) s.put(j, nt ? 0 : int64_t(nt));
        });
        return;
    }
    search_setup_arrays(as_pocket(*ts), as_pocket(*ps), cell);
    const search_state_record& st = search_state;
    unsigned tt = search_type_of(as_pocket(*ts)), pt = search_type_of(as_pocket(*ps));
    if (st.common_type == ET_NESTED) {
        bool simple = tt != ET_NESTED && pt != ET_NESTED;
        bool ct = element_type_table[tt].class_bits & ETC_CHAR, cp = element_type_table[pt].class_bits & ETC_CHAR;
        if (simple && ct != cp && tt != ET_REFERENCE && pt != ET_REFERENCE && tt != ET_QUAD_OR && pt != ET_QUAD_OR) {
            // characters never equal numbers
            answer_sink s = sink_of(mode, *out_slot, nt);
            polled_blocks(np, SOURCE, __LINE__, [&](uint64_t b, uint64_t e) {
                for (uint64_t j = b; j < e; j++) s.put(j, int64_t(nt));
            });
            return;
        }
        // items compared as ≡ does, through a hash of their shapes and values
        temps_node hits;
        temps_push(&hits, pocket_alloc(ET_INT64, 1, np ? np : 1));
        word own = *ts;
        array_to_pointer_type(ts);
        if (!unique) array_to_pointer_type(ps);
        // a converted table is a new array: nothing to keep for it
        if (unique || *ts != own || !search_table_wanted(own) ||
            !nested_search_kept(ts, ps, cell, nt, np, &hits.pocket))
            nested_search(ts, unique ? ts : ps, cell, nt, np, unique, &hits.pocket);
        answers_from_hits(mode, hits.pocket, *out_slot, nt, np);
        temps_pop(&hits);
        release_slot(&hits.pocket);
        return;
    }
    bool retain = !unique && search_table_wanted(*ts);
    if (!retain && st.loop_path_allowed && mode <= SEARCH_WITHOUT) {
        uint64_t m = st.direct_table_allowed ? SMALL_DIRECT_LIMIT : SMALL_LIMIT;
        if (nt <= m || np <= m) return small_kernel(mode, as_pocket(*ts), as_pocket(*ps), nt, np, *out_slot);
    }
    bool ints = cell == 1 && int_or_char(tt) && int_or_char(pt) && nt > 0 && nt <= 0x7FFFFFFF;
    // the direct-address way, then the hash way (the integer tables, or the
    // exact keys of the others), the type-pair way of tolerant floats and the
    // sorted table
    if (ints && st.direct_table_allowed) {
        search_state.direct_table_active = 1;
        int done = int_way(mode, STRATEGY_DIRECT, ts, ps, nt, np, out_slot);
        search_state.direct_table_active = 0;
        if (done) return;
    }
    if (ints && !st.tolerant && int_way(mode, STRATEGY_HASH, ts, ps, nt, np, out_slot)) return;
    if (PAIR_KERNELS_FIRST && cell == 1 && (st.tolerant || PAIR_KERNELS_EXACT) &&
        (st.common_type == ET_FLOAT64 || st.common_type == ET_CMPX) && mode <= SEARCH_UNIQUE &&
        pair_search(mode, ts, ps, nt, np, out_slot))
        return;
    general_way(mode, search_general_strategy(cell), ts, ps, cell, nt, np, out_slot);
}

