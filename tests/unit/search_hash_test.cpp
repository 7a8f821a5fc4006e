// The hash strategy's protocol: table sizes, the probe sequence, the insert
// and probe callbacks with removed entries, items the hash step refuses,
// kept tables probed at their own size, and the nested item hash.
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_hash.h"
#include "search_retain.h"
#include "test_support.h"

namespace search_hash_test {

namespace {

using namespace test_support;

// Items are int32 values; the hash is value mod `buckets` (so collisions are
// chosen), and a value of `refused` cannot be hashed.
uint64_t buckets = 1 << 20;
int32_t refused = -999;

int32_t value_at(word* arg, uint64_t i) { return static_cast<const int32_t*>(pocket_data(as_pocket(*arg)))[i]; }
void step(word* arg, uint64_t i) {
    int32_t v = value_at(arg, i);
    if (v == refused) search_skip_hash = 1;
    else search_hash_value += uint64_t(uint32_t(v)) % buckets;
}
int equal(word* a, uint64_t i, word* b, uint64_t j) { return value_at(a, i) == value_at(b, j); }

pocket* ints(const std::vector<int32_t>& v) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, v.size());
    for (size_t i = 0; i < v.size(); i++) static_cast<int32_t*>(pocket_data(p))[i] = v[i];
    return p;
}

struct run {
    temps_node table_arg, probe_arg, table, hits;
    run(const std::vector<int32_t>& t, const std::vector<int32_t>& p, pocket* kept = nullptr) {
        temps_push(&table_arg, ints(t));
        temps_push(&probe_arg, ints(p));
        temps_push(&table, kept);
        temps_push(&hits, pocket_alloc(ET_INT64, 1, p.size() ? p.size() : 1));
        search_items = {&table_arg.pocket, &probe_arg.pocket, t.size(), p.size(), step, equal};
        search_table_register = &table.pocket;
        search_hits_register = &hits.pocket;
        search_direct_table = 0;
    }
    int index_of() {
        return search_hash_strategy(search_insert_callback, search_hits_probe_callback, search_hits_not_found_callback);
    }
    int unique() {
        search_items.probe_arg = search_items.table_arg;
        search_items.probe_items = search_items.table_items;
        return search_hash_strategy(nullptr, search_unique_probe_callback, nullptr);
    }
    std::vector<int64_t> answers(uint64_t n) {
        const int64_t* h = static_cast<const int64_t*>(pocket_data(as_pocket(hits.pocket)));
        return std::vector<int64_t>(h, h + n);
    }
    int64_t* slots() { return static_cast<int64_t*>(pocket_data(as_pocket(table.pocket))); }
    ~run() {
        temps_pop(&hits);
        temps_pop(&table);
        temps_pop(&probe_arg);
        temps_pop(&table_arg);
        release_slot(&hits.pocket);
        release_slot(&table.pocket);
        release_slot(&probe_arg.pocket);
        release_slot(&table_arg.pocket);
    }
};

TEST(SearchHash, TableSizesFollowTheItemCount) {
    const struct { uint64_t n; unsigned k; } rows[] = {{0, 2}, {5, 4}, {57, 7}, {100, 7}, {111, 7}, {112, 8}, {1000, 11}};
    for (auto r : rows) EXPECT_EQ(search_table_bits(r.n), r.k) << r.n;
    EXPECT_GE(search_table_bits(~uint64_t(0) - 3), 64u);
}

TEST(SearchHash, TheProbeSequenceVisitsEverySlot) {
    fresh_workspace();
    for (unsigned k : {2u, 5u, 9u}) {
        for (uint64_t h : {uint64_t(0), uint64_t(12345), ~uint64_t(0)}) {
            static std::set<uint64_t> seen;
            seen.clear();
            search_hash_value = h;
            int r = search_hash_probe(k, [] {
                seen.insert(search_slot);
                return 0;
            });
            EXPECT_EQ(r, SEARCH_TABLE_FULL);
            // the start of the triangular walk is itself examined only by chance
            EXPECT_GE(seen.size(), (size_t(1) << k) - 1) << k << " " << h;
        }
    }
}

TEST(SearchHash, IndexOfFindsTheFirstOccurrenceThroughCollisions) {
    fresh_workspace();
    // every value falls in one of three buckets
    buckets = 3;
    {
        run r({7, 4, 7, 10, 4, 1, 13}, {4, 7, 13, 2, 16, 1});
        ASSERT_EQ(r.index_of(), 1);
        EXPECT_EQ(r.answers(6), (std::vector<int64_t>{1, 0, 6, 7, 7, 5}));
        // n = 7: 7 + 0 + 3 = 10, 16 slots
        EXPECT_EQ(as_pocket(r.table.pocket)->w[0], 16u);
        EXPECT_TRUE(as_pocket(r.table.pocket)->flags & SEARCH_TABLE_FLAG);
    }
    buckets = 1 << 20;
}

TEST(SearchHash, UniqueKeepsTheFirstOfEachValue) {
    fresh_workspace();
    buckets = 2;
    run r({5, 3, 5, 5, 8, 3, 1}, {5, 3, 5, 5, 8, 3, 1});
    ASSERT_EQ(r.unique(), 1);
    EXPECT_EQ(r.answers(7), (std::vector<int64_t>{0, 1, 7, 7, 4, 7, 6}));
    buckets = 1 << 20;
}

TEST(SearchHash, RemovedEntriesNeitherEndALookupNorStayUnused) {
    fresh_workspace();
    buckets = 1;  // one probe sequence for all
    run r({20, 30, 40}, {40});
    ASSERT_EQ(r.index_of(), 1);
    // 30 removed: 40 is still found past it
    int64_t* s = r.slots();
    uint64_t n = as_pocket(r.table.pocket)->w[0], removed = n;
    for (uint64_t i = 0; i < n; i++)
        if (s[i] == 1) s[i] = SLOT_REMOVED, removed = i;
    ASSERT_LT(removed, n);
    search_probe_counter = 0;
    search_counter = &search_probe_counter;
    search_hash_value = 40 % buckets;
    search_hash_probe(search_table_bits_of(as_pocket(r.table.pocket)), search_hits_probe_callback);
    EXPECT_EQ(r.answers(1), (std::vector<int64_t>{2}));
    // an insertion goes into the first removed slot of its sequence
    search_items.probe_arg = search_items.table_arg;
    search_counter = &search_build_counter;
    search_build_counter = 1;
    static_cast<int32_t*>(pocket_data(as_pocket(r.table_arg.pocket)))[1] = 50;
    search_hash_value = 50 % buckets;
    search_hash_probe(search_table_bits_of(as_pocket(r.table.pocket)), search_insert_callback);
    EXPECT_EQ(r.slots()[removed], 1);
    buckets = 1 << 20;
}

TEST(SearchHash, RefusedItemsAreScannedOrEndTheStrategy) {
    fresh_workspace();
    {
        // a refused probe is searched linearly, and the items after it hashed
        run r({1, refused, 3, 4}, {3, refused, 4, 9});
        // a refused table item ends the build
        EXPECT_EQ(r.index_of(), 0);
        EXPECT_EQ(r.table.pocket, word(0));
    }
    {
        run r({1, 2, 3, 4}, {3, refused, 4, 9, 1});
        ASSERT_EQ(r.index_of(), 1);
        EXPECT_EQ(r.answers(5), (std::vector<int64_t>{2, 4, 3, 4, 0}));
    }
    {
        run r({1, refused}, {1, refused});
        EXPECT_EQ(r.unique(), 0);
        EXPECT_EQ(r.table.pocket, word(0));
    }
    {
        // the last resort compares every pair
        run r({6, refused, 6, 2}, {2, refused, 5});
        search_linear_fallback(search_hits_probe_callback, search_hits_not_found_callback);
        EXPECT_EQ(r.answers(3), (std::vector<int64_t>{3, 1, 4}));
    }
}

TEST(SearchHash, AKeptTableIsProbedAtItsOwnSize) {
    fresh_workspace();
    std::vector<int32_t> keys;
    for (int i = 0; i < 100; i++) keys.push_back(i * 7);
    // 100 items would get 128 slots; these were entered in 256
    temps_node kept;
    temps_push(&kept, search_hash_table_new(8));
    {
        run r(keys, {});
        search_table_register = &kept.pocket;
        search_items.probe_arg = search_items.table_arg;
        search_counter = &search_build_counter;
        for (search_build_counter = 0; search_build_counter < keys.size(); search_build_counter++) {
            search_hash_value = 0;
            step(search_items.table_arg, search_build_counter);
            ASSERT_EQ(search_hash_probe(8, search_insert_callback), 1);
        }
    }
    {
        // only the probe phase runs
        run r(keys, {14, 15, 693, 0});
        release_slot(&r.table.pocket);
        r.table.pocket = as_word(add_ref(as_pocket(kept.pocket)));
        ASSERT_EQ(r.index_of(), 1);
        EXPECT_EQ(r.answers(4), (std::vector<int64_t>{2, 100, 99, 0}));
        EXPECT_EQ(as_pocket(r.table.pocket)->w[0], 256u);
    }
    temps_pop(&kept);
    release_slot(&kept.pocket);
}

// Items whose hashes differ only in high bits share their probe sequences;
// the bits kept in the slots tell them apart without comparing them.
int equal_calls;
void high_step(word* arg, uint64_t i) { search_hash_value += uint64_t(uint32_t(value_at(arg, i))) << 45; }
int counted_equal(word* a, uint64_t i, word* b, uint64_t j) {
    equal_calls++;
    return equal(a, i, b, j);
}

TEST(SearchHash, HashBitsInTheSlotsSpareComparisons) {
    fresh_workspace();
    std::vector<int32_t> keys, probes;
    for (int i = 0; i < 40; i++) keys.push_back(i), probes.push_back(39 - 2 * i);
    run r(keys, probes);
    search_items.hash_step = high_step;
    search_items.equal = counted_equal;
    equal_calls = 0;
    ASSERT_EQ(r.index_of(), 1);
    std::vector<int64_t> want;
    for (int32_t p : probes) want.push_back(p >= 0 ? p : 40);
    EXPECT_EQ(r.answers(40), want);
    // one comparison per probe found, none while building
    EXPECT_EQ(equal_calls, 20);
}

// Items equal as ≡ compares them hash alike, whatever their storage (not
// all the items are characters: the hash is tried first).
TEST(SearchHash, NestedItemsHashByValue) {
    fresh_workspace();
    temps_node t, p, hits;
    // table: (1 2 3) 'ab' (⊂4 5) 7 ; probes stored otherwise
    temps_push(&t, nest({vec(ET_INT32, {1, 2, 3}), vec(ET_CHAR8, {'a', 'b'}), nest({vec(ET_INT8, {4, 5})}),
                         int_scalar(7)}));
    temps_push(&p, nest({vec(ET_WCHAR16, {'a', 'b'}), vec(ET_FLOAT64, {1, 2, 3}), nest({vec(ET_INT16, {4, 5})}),
                         vec(ET_INT8, {1, 2}), vec(ET_INT8, {1, 2, 3, 4})}));
    temps_push(&hits, pocket_alloc(ET_INT64, 1, 5));
    nested_search(&t.pocket, &p.pocket, 1, 4, 5, 0, &hits.pocket);
    const int64_t* h = static_cast<const int64_t*>(pocket_data(as_pocket(hits.pocket)));
    EXPECT_EQ(std::vector<int64_t>(h, h + 5), (std::vector<int64_t>{1, 0, 2, 4, 4}));
    temps_pop(&hits);
    temps_pop(&p);
    temps_pop(&t);
    release_slot(&hits.pocket);
    release_slot(&p.pocket);
    release_slot(&t.pocket);
}

}  // namespace

}  // namespace search_hash_test
