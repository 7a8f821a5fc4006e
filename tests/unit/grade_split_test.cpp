// The split grades against a stable sort of the positions: 8-byte keys
// (float64 with −0, int64 across the sign) both ways, and counting of
// narrow ranges; clustered values are declined for the digit passes.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>
#include "grade_split.h"
#include "pocket.h"
#include "startup.h"
#include "test_support.h"

namespace grade_split_test {

namespace {

// Direction 1 compares a before b; -1 swaps the operands instead of reversing the result, so equal
// values keep ascending positions both ways.
template <class V> std::vector<int32_t> stable_grade(const std::vector<V>& v, int direction) {
    std::vector<int32_t> g(v.size());
    std::iota(g.begin(), g.end(), 0);
    std::stable_sort(g.begin(), g.end(), [&](int32_t a, int32_t b) { return direction == 1 ? v[a] < v[b] : v[b] < v[a]; });
    return g;
}

// The member initializer of saved runs before the constructor body, so it holds the earlier limit,
// which the destructor restores even when an ASSERT leaves the test early.
struct threads {
    int saved = apl_max_threads;
    threads() { apl_max_threads = 6; }
    ~threads() { apl_max_threads = saved; }
};

// The multiply and add wrap modulo 2^64. The shift drops the 17 low bits, whose periods are short,
// before callers take a remainder.
uint64_t next(uint64_t& s) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 17;
}

// The 6 that sizes the work area must match the thread count passed to the split. When the split
// declines, the contents of out are not looked at.
template <class V> void check_spread(const std::vector<V>& v, unsigned type, bool expect_taken) {
    for (int direction : {1, -1}) {
        std::vector<uint64_t> work(grade_spread_split_words(v.size(), 6));
        std::vector<int32_t> out(v.size(), -1);
        bool taken = grade_spread_split(reinterpret_cast<const uint8_t*>(v.data()), type, v.size(), direction, out.data(),
                                        ET_INT32, 0, work.data(), 6);
        ASSERT_EQ(taken, expect_taken);
        if (taken) {
            EXPECT_EQ(out, stable_grade(v, direction));
        }
    }
}

TEST(GradeSplit, EightByteKeysGradeAsAStableSortBothWays) {
    test_support::fresh_workspace();
    threads t;
    uint64_t s = 7;
    std::vector<double> f(50000);
    for (auto& x : f) x = (next(s) % 3 == 0 ? -0.0 : 0.0) + double(int64_t(next(s) % 2001) - 1000) * 0.37;
    check_spread(f, ET_FLOAT64, true);
    std::vector<int64_t> w(50000);
    // The largest product, 99999 * 92233720368547, stays below 2^63, so nothing overflows. The
    // keys run from -4611686018427387904 to 4611593784706943549.
    for (auto& x : w) x = int64_t(next(s) % 100000) * 92233720368547ll - 4611686018427387904ll;
    check_spread(w, ET_INT64, true);
    // every key one of two values: the buckets overflow and the grade is declined
    std::vector<double> two(50000);
    for (auto& x : two) x = next(s) % 2 ? 1.5 : 2.5;
    check_spread(two, ET_FLOAT64, false);
}

TEST(GradeSplit, CountingKeepsTiesInPositionOrder) {
    test_support::fresh_workspace();
    threads t;
    uint64_t s = 3;
    std::vector<int16_t> v(40000);
    for (auto& x : v) x = int16_t(int64_t(next(s) % 700) - 350);
    int64_t lo, hi;
    grade_split_extremes(v.data(), ET_INT16, v.size(), &lo, &hi, 6);
    EXPECT_EQ(lo, *std::min_element(v.begin(), v.end()));
    EXPECT_EQ(hi, *std::max_element(v.begin(), v.end()));
    // Both ends count: extremes of -350 and 349 give a range of 700.
    uint64_t range = uint64_t(hi - lo) + 1;
    for (int direction : {1, -1}) {
        std::vector<uint64_t> work(grade_count_split_words(v.size(), range, 6));
        ASSERT_FALSE(work.empty());
        std::vector<double> out(v.size());
        // The results are float64 positions counted from origin 1, so the expected positions are
        // converted and raised by 1 before comparing.
        grade_count_split(v.data(), ET_INT16, v.size(), lo, range, direction, out.data(), ET_FLOAT64, 1, work.data(), 6);
        std::vector<int32_t> want = stable_grade(v, direction);
        std::vector<double> want1(want.begin(), want.end());
        for (auto& x : want1) x += 1;
        EXPECT_EQ(out, want1);
    }
}

}  // namespace

}  // namespace grade_split_test
