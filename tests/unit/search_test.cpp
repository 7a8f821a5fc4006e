// The item search against a brute-force reading of tolerant equality: near
// values at many magnitudes must all be found (the smallest matching index
// for index-of), and unique may drop an item only for an equal kept one.
#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "search.h"
#include "search_answers.h"
#include "test_support.h"

namespace search_test {

namespace {

constexpr double CT = 1e-14;  // the default ⎕CT of a clear workspace

bool tolerant_equal(double a, double b) {
    return a == b || std::fabs(a - b) <= CT * std::fmax(std::fabs(a), std::fabs(b));
}

pocket* float_vector(const std::vector<double>& v) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, v.size());
    for (size_t i = 0; i < v.size(); i++) static_cast<double*>(pocket_data(p))[i] = v[i];
    return p;
}

// Values clustered around a few centres at many scales, each nudged by a
// few units of 1e-15 relative, so that many pairs sit on either side of the
// tolerance and chains of tolerantly equal values form.
std::vector<double> clustered(uint64_t seed, size_t n) {
    static const double centres[] = {16, -16, 1, 3.14159, 1e-300, 7.5e12, -0.001, 1024, 0};
    std::vector<double> v;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        double c = centres[(seed >> 33) % 9];
        int nudge = int((seed >> 20) % 41) - 20;
        v.push_back(c * (1 + nudge * 1e-15));
    }
    return v;
}

std::vector<int64_t> run(const std::vector<double>& table, const std::vector<double>& probe, bool unique) {
    temps_node t, p, h;
    temps_push(&t, float_vector(table));
    temps_push(&p, float_vector(probe));
    temps_push(&h, pocket_alloc(ET_INT64, 1, probe.size()));
    if (unique) test_support::unique_marks(&t.pocket, table.size(), &h.pocket);
    else test_support::first_hits(&t.pocket, &p.pocket, 1, table.size(), probe.size(), &h.pocket);
    const int64_t* d = static_cast<const int64_t*>(pocket_data(as_pocket(h.pocket)));
    std::vector<int64_t> out(d, d + probe.size());
    temps_pop(&h), temps_pop(&p), temps_pop(&t);
    release_slot(&h.pocket), release_slot(&p.pocket), release_slot(&t.pocket);
    return out;
}

TEST(Search, TolerantIndexOfFindsTheSmallestEqualIndexAtEveryScale) {
    test_support::fresh_workspace();
    for (uint64_t seed : {1, 2, 3}) {
        std::vector<double> table = clustered(seed, 300), probe = clustered(seed + 10, 400);
        std::vector<int64_t> hits = run(table, probe, false);
        for (size_t j = 0; j < probe.size(); j++) {
            int64_t want = int64_t(table.size());
            for (size_t i = 0; i < table.size(); i++)
                if (tolerant_equal(table[i], probe[j])) { want = int64_t(i); break; }
            ASSERT_EQ(hits[j], want) << "probe " << probe[j] << " seed " << seed;
        }
    }
}

TEST(Search, TolerantUniqueDropsOnlyItemsEqualToAKeptOne) {
    test_support::fresh_workspace();
    for (uint64_t seed : {4, 5, 6}) {
        std::vector<double> v = clustered(seed, 500);
        std::vector<int64_t> marks = run(v, v, true);
        std::vector<size_t> kept;
        for (size_t j = 0; j < v.size(); j++) {
            bool dropped = false;
            for (size_t k : kept) dropped = dropped || tolerant_equal(v[k], v[j]);
            if (!dropped) kept.push_back(j);
            ASSERT_EQ(marks[j], dropped ? int64_t(v.size()) : int64_t(j)) << "item " << j << " seed " << seed;
        }
    }
}

bool complex_equal(std::complex<double> a, std::complex<double> b) {
    return a == b || std::abs(a - b) <= CT * std::fmax(std::abs(a), std::abs(b));
}

TEST(Search, TolerantComplexIndexOfAndUniqueAgreeWithTheDefinition) {
    test_support::fresh_workspace();
    // parts nudged apart independently, on both axes and off them
    std::vector<double> re = clustered(7, 400), im = clustered(8, 400);
    std::vector<std::complex<double>> v;
    for (size_t i = 0; i < re.size(); i++) v.push_back({i % 3 ? re[i] : 0, i % 5 ? im[i] : 0});
    temps_node t, h, u;
    temps_push(&t, pocket_alloc(ET_CMPX, 1, v.size()));
    memcpy(pocket_data(as_pocket(t.pocket)), v.data(), v.size() * 16);
    temps_push(&h, pocket_alloc(ET_INT64, 1, v.size()));
    temps_push(&u, pocket_alloc(ET_INT64, 1, v.size()));
    test_support::first_hits(&t.pocket, &t.pocket, 1, v.size(), v.size(), &h.pocket);
    test_support::unique_marks(&t.pocket, v.size(), &u.pocket);
    const int64_t* hits = static_cast<const int64_t*>(pocket_data(as_pocket(h.pocket)));
    const int64_t* marks = static_cast<const int64_t*>(pocket_data(as_pocket(u.pocket)));
    std::vector<size_t> kept;
    for (size_t j = 0; j < v.size(); j++) {
        size_t first = 0;
        while (!complex_equal(v[first], v[j])) first++;
        ASSERT_EQ(hits[j], int64_t(first)) << "item " << j;
        bool dropped = false;
        for (size_t k : kept) dropped = dropped || complex_equal(v[k], v[j]);
        if (!dropped) kept.push_back(j);
        ASSERT_EQ(marks[j], dropped ? int64_t(v.size()) : int64_t(j)) << "item " << j;
    }
    temps_pop(&u), temps_pop(&h), temps_pop(&t);
    release_slot(&u.pocket), release_slot(&h.pocket), release_slot(&t.pocket);
}

// An intersection's items each equal an item of both arguments, so the
// result takes the narrower exact type of the two.
TEST(Search, IntersectionTakesTheNarrowerExactType) {
    test_support::fresh_workspace();
    struct {
        unsigned left, right, want;
    } cases[] = {
        {ET_INT32, ET_INT8, ET_INT8},
        {ET_INT8, ET_INT32, ET_INT8},
        {ET_INT16, ET_INT32, ET_INT16},
        {ET_INT32, ET_FLOAT64, ET_INT32},  // floating: the left argument's type
    };
    for (auto& c : cases) {
        pocket* l = pocket_alloc(c.left, 1, 3);
        pocket* r = pocket_alloc(c.right, 1, 2);
        for (int i = 0; i < 3; i++) {
            int v = i == 0 ? 7 : 5;  // 7 5 5
            if (c.left == ET_INT8) static_cast<int8_t*>(pocket_data(l))[i] = int8_t(v);
            if (c.left == ET_INT16) static_cast<int16_t*>(pocket_data(l))[i] = int16_t(v);
            if (c.left == ET_INT32) static_cast<int32_t*>(pocket_data(l))[i] = v;
        }
        for (int i = 0; i < 2; i++) {
            int v = i == 0 ? 5 : 9;  // 5 9
            if (c.right == ET_INT8) static_cast<int8_t*>(pocket_data(r))[i] = int8_t(v);
            if (c.right == ET_INT32) static_cast<int32_t*>(pocket_data(r))[i] = v;
            if (c.right == ET_FLOAT64) static_cast<double*>(pocket_data(r))[i] = v;
        }
        Larg.pocket = as_word(l);
        Rarg.pocket = as_word(r);
        prim_intersection();
        pocket* z = as_pocket(Rslt.pocket);
        EXPECT_EQ(pocket_type(z), c.want) << c.left << " " << c.right;
        ASSERT_EQ(pocket_element_count(z), 2u);
        release_register(Larg), release_register(Rarg), release_register(Rslt);
    }
}

}  // namespace

}  // namespace search_test
