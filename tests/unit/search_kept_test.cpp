// Kept search tables: a marked array's table is kept by its search, used
// again with the same answers, and gone after search_tables_drop_all (what a
// workspace save calls first).
#include <gtest/gtest.h>
#include <vector>
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_retain.h"
#include "test_support.h"

namespace {

using namespace test_support;

constexpr uint64_t FLAG_HASH_MARK = 0x8000;

pocket* ints(std::initializer_list<int32_t> v) {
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

}  // namespace
