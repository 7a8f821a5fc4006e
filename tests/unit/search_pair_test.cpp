// The type-pair tables: their prime sizes, the home slots of values, the
// keys' cover of the tolerance window, and the kernels' answers on values at
// the edges of ⎕CT, which match the general ways' (buckets for floats, the
// sorted table for complex numbers).
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_answers.h"
#include "search_pair.h"
#include "search_retain.h"
#include "search_state.h"
#include "sysvars.h"
#include "accessor.h"
#include "test_support.h"

namespace search_pair_test {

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

void set_ct(double v) {
    put(REG_RARG, float_scalar(v));
    EXPECT_EQ(signalled([] { sysvar_assign(SV_CT); }), 0u);
    release_register(Rarg);
}

pocket* complex_vector(const std::vector<acc_complex>& v) {
    pocket* p = pocket_alloc(ET_CMPX, 1, v.size());
    for (size_t i = 0; i < v.size(); i++) static_cast<acc_complex*>(pocket_data(p))[i] = v[i];
    return p;
}

pocket* float_vector(const std::vector<double>& v) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, v.size());
    for (size_t i = 0; i < v.size(); i++) static_cast<double*>(pocket_data(p))[i] = v[i];
    return p;
}

std::vector<int64_t> words_of(word w, uint64_t n) {
    const int64_t* d = static_cast<const int64_t*>(pocket_data(as_pocket(w)));
    return std::vector<int64_t>(d, d + n);
}

// First hits of every probe (unique marks when unique) by the driver, which
// must take the type-pair kernels, and by the general way of the types.
struct both_ways {
    std::vector<int64_t> kernels, general;
};

both_ways search_both_ways(pocket* table, pocket* probe, bool unique) {
    temps_node t, p, a, b;
    temps_push(&t, table);
    temps_push(&p, unique ? add_ref(table) : probe);
    uint64_t nt = table->w[0], np = unique ? nt : probe->w[0];
    temps_push(&a, pocket_alloc(ET_INT64, 1, np));
    temps_push(&b, pocket_alloc(ET_INT64, 1, np));
    uint64_t runs = pair_kernel_runs;
    if (unique) test_support::unique_marks(&t.pocket, nt, &a.pocket);
    else test_support::first_hits(&t.pocket, &p.pocket, 1, nt, np, &a.pocket);
    EXPECT_EQ(pair_kernel_runs, runs + 1);
    search_setup_arrays(as_pocket(t.pocket), as_pocket(p.pocket), 1);
    EXPECT_EQ(search_general(search_general_strategy(1), &t.pocket, unique ? &t.pocket : &p.pocket, 1, nt, np, unique,
                             &b.pocket),
              1);
    both_ways r{words_of(a.pocket, np), words_of(b.pocket, np)};
    for (temps_node* n : {&b, &a, &p, &t}) {
        temps_pop(n);
        release_slot(&n->pocket);
    }
    return r;
}

const double tolerances[] = {1e-14, 3e-14, 1e-13, 5e-15, 1e-10};

// Values just inside and just outside ⎕CT of powers of two, of their
// neighbours and of zero, both signs.
std::vector<double> edge_values(double t) {
    const double bases[] = {1,   2,     16,     0.5,      1024, 3,  0.1, 1e300, 1e-300, 0x1p53, 2.2250738585072014e-308,
                            -16, -2,    -1,     0,        -0.0, 7,  1.5, 4096,  0.375,  1e-5,   123456.789};
    const double steps[] = {-2.01, -1.99, -1.01, -0.99, -0.5, 0, 0.5, 0.99, 1.01, 1.99, 2.01};
    std::vector<double> v;
    for (double b : bases) {
        for (double k : steps) v.push_back(b * (1 + k * t));
        v.push_back(std::nextafter(b, 1e308));
        v.push_back(std::nextafter(b, -1e308));
    }
    return v;
}

TEST(SearchPair, FloatKernelsAnswerAsTheBuckets) {
    for (double t : tolerances) {
        fresh_workspace();
        set_ct(t);
        std::vector<double> all = edge_values(t), table;
        // every third value in the table, some twice; all of them probed
        for (size_t i = 0; i < all.size(); i += 3) table.push_back(all[i]);
        for (size_t i = 0; i < all.size(); i += 7) table.push_back(all[i]);
        both_ways r = search_both_ways(float_vector(table), float_vector(all), false);
        EXPECT_EQ(r.kernels, r.general) << t;
        size_t found = 0;
        for (int64_t h : r.kernels) found += h < int64_t(table.size());
        EXPECT_GT(found, all.size() / 3) << t;
        both_ways u = search_both_ways(float_vector(all), nullptr, true);
        EXPECT_EQ(u.kernels, u.general) << t;
    }
}

TEST(SearchPair, ComplexKernelsAnswerAsTheSortedTable) {
    const acc_complex bases[] = {{16, 16},   {16, 1e-3}, {1e-3, 16}, {1, 1},     {-2, 2},       {0, 4},
                                 {4, 0.5},   {0.1, -3},  {1e300, 1e299}, {1e-300, 2e-300}, {-1, -1e-20},
                                 {0x1p-1, 0x1p-1}, {1024, -1024}, {3, 4}, {0, -0.0}};
    const acc_complex turns[] = {{1, 0}, {0, 1}, {0.6, 0.8}, {-0.8, 0.6}, {0.7071067811865476, 0.7071067811865476},
                                 {-1, 0}, {0, -1}};
    const double steps[] = {0, 0.5, 0.99, 1.01, 1.4, 2.01};
    for (double t : tolerances) {
        fresh_workspace();
        set_ct(t);
        std::vector<acc_complex> all, table;
        for (acc_complex b : bases) {
            double m = std::hypot(b.re, b.im);
            for (acc_complex u : turns)
                for (double k : steps) all.push_back({b.re + m * t * k * u.re, b.im + m * t * k * u.im});
        }
        for (size_t i = 0; i < all.size(); i += 5) table.push_back(all[i]);
        for (size_t i = 0; i < all.size(); i += 11) table.push_back(all[i]);
        both_ways r = search_both_ways(complex_vector(table), complex_vector(all), false);
        EXPECT_EQ(r.kernels, r.general) << t;
        both_ways u = search_both_ways(complex_vector(all), nullptr, true);
        EXPECT_EQ(u.kernels, u.general) << t;
        // real probes against the complex table
        std::vector<double> reals;
        for (acc_complex z : all) reals.push_back(z.re);
        both_ways m = search_both_ways(complex_vector(table), float_vector(reals), false);
        EXPECT_EQ(m.kernels, m.general) << t;
    }
}

// Exact searches take the kernels too: 0 and −0 are one value, and a value
// a unit in the last place away is another.
TEST(SearchPair, ExactKernelsCompareValues) {
    fresh_workspace();
    set_ct(0);
    std::vector<double> table, probe;
    for (int i = 0; i < 40; i++) table.push_back(i / 8.0 - 2);
    for (double x : table) {
        probe.push_back(x == 0 ? -0.0 : x);
        probe.push_back(std::nextafter(x, 1e308));
    }
    temps_node t, p, a;
    temps_push(&t, float_vector(table));
    temps_push(&p, float_vector(probe));
    temps_push(&a, pocket_alloc(ET_INT64, 1, probe.size()));
    uint64_t runs = pair_kernel_runs;
    test_support::first_hits(&t.pocket, &p.pocket, 1, table.size(), probe.size(), &a.pocket);
    EXPECT_EQ(pair_kernel_runs, runs + 1);
    std::vector<int64_t> hits = words_of(a.pocket, probe.size());
    for (size_t j = 0; j < probe.size(); j++) EXPECT_EQ(hits[j], j % 2 ? int64_t(table.size()) : int64_t(j / 2)) << j;
    for (temps_node* n : {&a, &p, &t}) {
        temps_pop(n);
        release_slot(&n->pocket);
    }
}

TEST(SearchPair, GridCellsAreNarrowEnough) {
    EXPECT_EQ(pair_grid_bits(0), 0);
    EXPECT_EQ(pair_grid_bits(1e-14), 42);
    EXPECT_GT(pair_grid_bits(2.3e-10), 25);
}

}  // namespace

}  // namespace search_pair_test
