// The type-pair tables: their prime sizes, the home slots of values, and a
// kept table's layout, reuse under one tolerance and rebuild under another.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_pair.h"
#include "search_retain.h"
#include "search_state.h"
#include "sysvars.h"
#include "test_support.h"

namespace {

using namespace test_support;

TEST(SearchPair, TableSizesArePrimesAboveTwiceTheItems) {
    struct row { uint64_t n, slots; };
    const row rows[] = {{0, 1031}, {1, 1031}, {511, 1031}, {512, 2053}, {1023, 2053}, {1024, 4099},
                        {2048, 8209}, {4096, 16411}, {1 << 15, 131101}, {1 << 19, 2097169}};
    for (const row& r : rows) EXPECT_EQ(pair_slots_for(r.n), r.slots) << r.n;
    const uint64_t entries[][2] = {{10, 1031}, {15, 32771}, {16, 65537}, {18, 262147}, {19, 524309},
                                   {20, 1048583}, {61, (uint64_t(1) << 61) + 15}};
    for (const auto& e : entries) EXPECT_EQ(pair_table_size(e[0]), e[1]) << e[0];
}

TEST(SearchPair, HomeSlots) {
    EXPECT_EQ(pair_home_slot(1.0, 0.0, 1031), 690u);
    EXPECT_EQ(pair_home_slot(-0.0, 0.0, 1031), pair_home_slot(0.0, -0.0, 1031));
    EXPECT_EQ(pair_home_slot(1.0, 2.0, 1031), 508u);
    EXPECT_EQ(pair_home_slot(-1e300, -1e300, 1031), 923u);
}

// Every value tolerantly equal to x keys like one end of x's window: the
// masked keys of the ends bracket the keys of all such values.
TEST(SearchPair, KeyMasksCoverTheToleranceWindow) {
    const double cts[] = {1e-14, 3e-14, 1e-13, 1e-10, 5e-15, 1e-16};
    const double xs[] = {16, 1, 1024, 0.1, -16, 3, 1e300, 1e-300, 2, 4.9e-324, 1.5};
    for (double t : cts) {
        uint64_t m = pair_key_mask(t);
        ASSERT_NE(m, 0u);
        double e = 2 * t + 8 * 0x1p-53;
        for (double x : xs) {
            uint64_t lo, hi, v;
            double a = x * (1 - e), b = x * (1 + e);
            memcpy(&lo, &a, 8), memcpy(&hi, &b, 8);
            for (double k = -1; k <= 1; k += 1.0 / 64) {
                double y = x * (1 + k * t);
                if (!(std::fabs(y - x) <= t * std::max(std::fabs(x), std::fabs(y)))) continue;
                memcpy(&v, &y, 8);
                EXPECT_TRUE((v & m) == (lo & m) || (v & m) == (hi & m)) << t << ' ' << x << ' ' << k;
            }
        }
    }
    EXPECT_EQ(pair_key_mask(0), ~uint64_t(0));
}

}  // namespace
