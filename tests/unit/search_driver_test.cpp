// The search driver's numbered ways: a kept table records the way that built
// it (0 hash, 1 sorted, 2 direct-address, 3 type-pair), by the table's types,
// range and the tolerance, and answers the same when used again.
#include <gtest/gtest.h>
#include <vector>
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_retain.h"
#include "search_state.h"
#include "sysvars.h"
#include "test_support.h"

namespace search_driver_test {

namespace {

using namespace test_support;

// Builds a simple vector of the given element type from doubles. Int32 items are cut toward zero,
// so a probe of -7.5 becomes -7, and any type without its own case is filled as 8-byte floats.
pocket* vector_of(unsigned type, const std::vector<double>& v) {
    pocket* p = pocket_alloc(type, 1, v.size());
    for (size_t i = 0; i < v.size(); i++) {
        switch (type) {
        case ET_INT32: static_cast<int32_t*>(pocket_data(p))[i] = int32_t(v[i]); break;
        // Every complex item gets the same imaginary part, 0.5, so keys and probes built here
        // match exactly when their real parts do.
        case ET_CMPX: static_cast<double*>(pocket_data(p))[2 * i] = v[i], static_cast<double*>(pocket_data(p))[2 * i + 1] = 0.5; break;
        default: static_cast<double*>(pocket_data(p))[i] = v[i]; break;
        }
    }
    return p;
}

// Assigns through the right argument register, which is released afterwards; a signalled error
// fails the expectation but the test goes on.
void set_ct(double v) {
    put(REG_RARG, float_scalar(v));
    EXPECT_EQ(signalled([] { sysvar_assign(SV_CT); }), 0u);
    release_register(Rarg);
}

// Looks the probes up in the table and returns the answers as doubles. The table gets an extra
// reference because releasing Larg drops one, so the caller's pocket survives for the next search;
// the probes' own reference is given up here. The result is copied out before Rslt is released.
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

TEST(SearchDriver, KeptTablesRecordTheWayThatBuiltThem) {
    struct row {
        unsigned type;
        std::vector<double> keys;
        uint64_t kind;
        int strategy;
    };
    // The same 40 positions with three kinds of key: 0 to 39 without gaps, integers up to 39000117
    // (still within int32), and fractions.
    std::vector<double> dense, spread, floats;
    for (int i = 0; i < 40; i++) {
        dense.push_back(i);
        spread.push_back(i * 1000003.0);
        floats.push_back(i + 0.25);
    }
    const row rows[] = {
        {ET_INT32, dense, TABLE_KIND_INDEX, STRATEGY_DIRECT},
        {ET_INT32, spread, TABLE_KIND_INDEX, STRATEGY_HASH},
        {ET_FLOAT64, floats, TABLE_KIND_PAIR, STRATEGY_TYPE_PAIR},
        {ET_CMPX, floats, TABLE_KIND_PAIR, STRATEGY_TYPE_PAIR},
    };
    for (const row& r : rows) {
        fresh_workspace();
        temps_node keys;
        temps_push(&keys, vector_of(r.type, r.keys));
        // Marked before the first search, as a kept table is looked for right after it.
        as_pocket(keys.pocket)->flags |= FLAG_HASH_MARK;
        // probes: the 4th and the 31st key, and a value of none
        std::vector<double> probe{r.keys[3], r.keys[30], -7.5};
        // Answers count from 1, so keys[3] gives 4, and a missing value gives one past the 40
        // keys, 41.
        std::vector<double> want{4, 31, 41};
        // The second pass searches the same pocket once a table is known to exist, and must give
        // the same answers and strategy.
        for (int again = 0; again < 2; again++) {
            EXPECT_EQ(index_of(keys.pocket, vector_of(r.type, probe)), want) << r.type;
            word t = search_table_find(keys.pocket, r.kind);
            ASSERT_NE(t, word(0)) << r.type;
            // The strategy is read from the first 64-bit word of the table's data.
            EXPECT_EQ(search_table_strategy(static_cast<const uint64_t*>(pocket_data(as_pocket(t)))[0]), r.strategy)
                << r.type;
        }
        search_tables_drop_all();
        temps_pop(&keys);
        release_slot(&keys.pocket);
    }
}

// A table kept under one tolerance is rebuilt under another: exact keys
// after tolerant ones, and the answers follow the tolerance.
TEST(SearchDriver, AKeptTableServesOnlyItsOwnWay) {
    fresh_workspace();
    temps_node keys;
    std::vector<double> k;
    // Keys run from 1 to 4.625 in steps of 0.125, so 2 is the ninth.
    for (int i = 0; i < 30; i++) k.push_back(1 + i / 8.0);
    temps_push(&keys, vector_of(ET_FLOAT64, k));
    as_pocket(keys.pocket)->flags |= FLAG_HASH_MARK;
    std::vector<double> probe{1 + 1e-15, 2};
    EXPECT_EQ(index_of(keys.pocket, vector_of(ET_FLOAT64, probe)), (std::vector<double>{1, 9}));
    word t = search_table_find(keys.pocket, TABLE_KIND_PAIR);
    ASSERT_NE(t, word(0));
    EXPECT_EQ(search_table_strategy(static_cast<const uint64_t*>(pocket_data(as_pocket(t)))[0]), STRATEGY_TYPE_PAIR);
    // With no tolerance 1+1e-15 no longer equals 1, so its answer moves from 1 to 31, one past the
    // 30 keys; 2 is still found at 9.
    set_ct(0);
    EXPECT_EQ(index_of(keys.pocket, vector_of(ET_FLOAT64, probe)), (std::vector<double>{31, 9}));
    word exact = search_table_find(keys.pocket, TABLE_KIND_PAIR);
    ASSERT_NE(exact, word(0));
    EXPECT_NE(exact, t);
    set_ct(1e-14);
    EXPECT_EQ(index_of(keys.pocket, vector_of(ET_FLOAT64, probe)), (std::vector<double>{1, 9}));
    EXPECT_NE(search_table_find(keys.pocket, TABLE_KIND_PAIR), exact);
    search_tables_drop_all();
    temps_pop(&keys);
    release_slot(&keys.pocket);
}

}  // namespace

}  // namespace search_driver_test
