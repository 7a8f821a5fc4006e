// Kept search tables: a marked array's table is kept by its search, used
// again with the same answers, brought up to date when the array grows by
// appending or loses items from either end, and gone after
// search_tables_drop_all (what a workspace save calls first).
#include <gtest/gtest.h>
#include <vector>
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_retain.h"
#include "test_support.h"

namespace search_kept_test {

namespace {

using namespace test_support;


pocket* ints(const std::vector<int32_t>& v) {
    pocket* p = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : v) *d++ = x;
    return p;
}

std::vector<double> index_of(word table, pocket* probes) {
    put(REG_LARG, add_ref(as_pocket(table)));
    put(REG_RARG, probes);
    prim_index_of();
    std::vector<double> r = values(R());
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    return r;
}

TEST(SearchKept, AMarkedArrayKeepsItsTableUntilAllAreDropped) {
    fresh_workspace();
    temps_node keys;
    temps_push(&keys, ints({1000000, 7, -5, 7, 2000000000}));
    as_pocket(keys.pocket)->flags |= FLAG_HASH_MARK;
    std::vector<double> want{2, 6, 1, 3, 5};
    EXPECT_FALSE(search_table_held(keys.pocket));
    EXPECT_EQ(index_of(keys.pocket, ints({7, 8, 1000000, -5, 2000000000})), want);
    EXPECT_TRUE(search_table_held(keys.pocket));
    EXPECT_EQ(index_of(keys.pocket, ints({7, 8, 1000000, -5, 2000000000})), want);
    search_tables_drop_all();
    EXPECT_FALSE(search_table_held(keys.pocket));
    EXPECT_EQ(index_of(keys.pocket, ints({7, 8, 1000000, -5, 2000000000})), want);
    EXPECT_TRUE(search_table_held(keys.pocket));
    search_tables_drop_all();
    temps_pop(&keys);
    release_slot(&keys.pocket);
}

std::vector<double> member(pocket* probes, word table) {
    put(REG_LARG, probes);
    put(REG_RARG, add_ref(as_pocket(table)));
    prim_membership();
    std::vector<double> r = values(R());
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    return r;
}

// The old keys, then the new ones appended; both arrays marked.
struct grown_case {
    std::vector<int32_t> keys, added, probes;
    bool kept_after;  // whether the table can take the new keys
};

TEST(SearchKept, AGrownArrayTakesItsTableAlongOrDropsIt) {
    const grown_case cases[] = {
        {{5, 3, 9, 3, 7}, {4, 9, 6}, {9, 6, 4, 3, 8, 5}, true},                 // by value, new keys in range
        {{5, 3, 9, 3, 7}, {40000}, {40000, 9, 8}, false},                        // a key out of range
        {{1000000, -7, 2000000000, -7}, {12, -7, 99}, {99, -7, 12, 5}, true},     // hashed, room left
        {{1000000, -7, 2000000000, -7}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28},
         {28, 1, -7, 0}, false},                                                 // hashed, more than half full
    };
    for (const grown_case& c : cases) {
        fresh_workspace();
        std::vector<int32_t> all = c.keys;
        all.insert(all.end(), c.added.begin(), c.added.end());
        temps_node old, grown;
        temps_push(&old, ints(c.keys));
        temps_push(&grown, ints(all));
        as_pocket(old.pocket)->flags |= FLAG_HASH_MARK;
        as_pocket(grown.pocket)->flags |= FLAG_HASH_MARK;
        // the answers of a fresh table for the grown array
        std::vector<double> want_index = index_of(grown.pocket, ints(c.probes));
        std::vector<double> want_member = member(ints(c.probes), grown.pocket);
        search_tables_drop_all();
        index_of(old.pocket, ints(c.probes));
        member(ints(c.probes), old.pocket);
        ASSERT_TRUE(search_table_held(old.pocket));
        search_table_extend(&old.pocket, &grown.pocket, c.keys.size());
        EXPECT_FALSE(search_table_held(old.pocket));
        EXPECT_EQ(search_table_held(grown.pocket), c.kept_after);
        EXPECT_EQ(index_of(grown.pocket, ints(c.probes)), want_index);
        EXPECT_EQ(member(ints(c.probes), grown.pocket), want_member);
        search_tables_drop_all();
        temps_pop(&grown);
        temps_pop(&old);
        release_slot(&grown.pocket);
        release_slot(&old.pocket);
    }
}

pocket* floats(const std::vector<double>& v) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, v.size());
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : v) *d++ = x;
    return p;
}

// A float array's type-pair table is not extended when the array grows: the
// next search builds one for the grown array. The probes include values
// within ⎕CT of the keys.
TEST(SearchKept, AGrownFloatArrayDropsItsTypePairTable) {
    struct float_case {
        std::vector<double> keys, added, probes;
        bool kept_after;
    };
    const double near = 1 + 1e-15;
    // more than half the slots of the smallest table
    std::vector<double> many;
    for (int i = 0; i < 600; i++) many.push_back(1.5 + i);
    const float_case cases[] = {
        {{0.5, -2.25, 1e10, -0.0}, {3.5, 0.5, 1e10 * near}, {3.5 * near, 0.0, 1e10, 7, -2.25}, false},
        {{0.5, -2.25}, many, {7.5, 0.5 * near, 9, 600.5 * near, 1000}, false},
    };
    for (const float_case& c : cases) {
        fresh_workspace();
        std::vector<double> all = c.keys;
        all.insert(all.end(), c.added.begin(), c.added.end());
        temps_node old, grown;
        temps_push(&old, floats(c.keys));
        temps_push(&grown, floats(all));
        as_pocket(old.pocket)->flags |= FLAG_HASH_MARK;
        as_pocket(grown.pocket)->flags |= FLAG_HASH_MARK;
        std::vector<double> want = index_of(grown.pocket, floats(c.probes));
        search_tables_drop_all();
        index_of(old.pocket, floats(c.probes));
        ASSERT_TRUE(search_table_held(old.pocket));
        search_table_extend(&old.pocket, &grown.pocket, c.keys.size());
        EXPECT_FALSE(search_table_held(old.pocket));
        EXPECT_EQ(search_table_held(grown.pocket), c.kept_after);
        EXPECT_EQ(index_of(grown.pocket, floats(c.probes)), want);
        EXPECT_EQ(index_of(grown.pocket, floats(c.probes)), want);
        search_tables_drop_all();
        temps_pop(&grown);
        temps_pop(&old);
        release_slot(&grown.pocket);
        release_slot(&old.pocket);
    }
}

// The old keys, of which the first `keep` stay (or, from the front, the
// last ones); both arrays marked.
struct trimmed_case {
    std::vector<int32_t> keys;
    size_t keep;
    bool from_end;
    std::vector<int32_t> probes;
    bool kept_after;  // whether the index table forgets the dropped keys
    bool counted = true;  // dropped by one count (else the tables go)
};

TEST(SearchKept, AShortenedArrayTakesItsIndexTableAlongOrDropsIt) {
    std::vector<int32_t> spread, dense;
    // hashed keys with long runs, dropped values also occurring earlier
    for (int32_t i = 0; i < 700; i++) spread.push_back((i * 7919 % 300) * 65536);
    for (int32_t i = 0; i < 500; i++) dense.push_back(i % 37);
    std::vector<int32_t> spread_probes, dense_probes;
    for (int32_t i = 0; i < 320; i++) spread_probes.push_back(i * 65536);
    for (int32_t i = -2; i < 40; i++) dense_probes.push_back(i);
    const trimmed_case cases[] = {
        {{5, 3, 9, 3, 7, 9}, 3, true, {9, 3, 7, 5, 8}, true},                        // by value
        {{5, 3, 9, 3, 7, 9}, 0, true, {9, 3, 5}, true},                              // all dropped
        {{5, 3, 9, 3, 7, 9}, 6, true, {9, 7, 1}, true},                              // nothing dropped
        {{1000000, -7, 2000000000, -7, 12, 1000000}, 3, true, {12, -7, 1000000, 2000000000}, true},  // hashed
        {spread, 123, true, spread_probes, true},
        {dense, 40, true, dense_probes, true},
        {{5, 3, 9, 3, 7, 9}, 4, false, {9, 3, 7, 5}, true},                          // from the front
        {{1000000, -7, 2000000000, -7, 12, 1000000}, 4, false, {12, -7, 1000000, 2000000000}, true},
        {spread, 500, false, spread_probes, true},
        {dense, 470, false, dense_probes, true},
        {{5, 3, 9, 3, 7, 9}, 4, false, {9, 3, 7, 5}, false, false},                  // another count
    };
    for (const trimmed_case& c : cases) {
        fresh_workspace();
        std::vector<int32_t> rest(c.from_end ? c.keys.begin() : c.keys.end() - c.keep,
                                  c.from_end ? c.keys.begin() + c.keep : c.keys.end());
        temps_node old, shorter;
        temps_push(&old, ints(c.keys));
        temps_push(&shorter, ints(rest));
        as_pocket(old.pocket)->flags |= FLAG_HASH_MARK;
        as_pocket(shorter.pocket)->flags |= FLAG_HASH_MARK;
        std::vector<double> want_index = index_of(shorter.pocket, ints(c.probes));
        std::vector<double> want_member = member(ints(c.probes), shorter.pocket);
        search_tables_drop_all();
        index_of(old.pocket, ints(c.probes));
        member(ints(c.probes), old.pocket);
        ASSERT_TRUE(search_table_held(old.pocket));
        search_table_trim(&old.pocket, &shorter.pocket, c.keep, c.counted, c.from_end);
        EXPECT_FALSE(search_table_held(old.pocket));
        EXPECT_EQ(search_table_held(shorter.pocket), c.kept_after);
        EXPECT_EQ(index_of(shorter.pocket, ints(c.probes)), want_index);
        EXPECT_EQ(member(ints(c.probes), shorter.pocket), want_member);
        EXPECT_EQ(index_of(shorter.pocket, ints(c.probes)), want_index);
        search_tables_drop_all();
        temps_pop(&shorter);
        temps_pop(&old);
        release_slot(&shorter.pocket);
        release_slot(&old.pocket);
    }
}

}  // namespace

}  // namespace search_kept_test
