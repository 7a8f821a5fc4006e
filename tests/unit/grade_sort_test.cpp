// The sort kernel behind ⍵[⍋⍵] and ⍵[⍒⍵]: on every cell size it takes, its
// result is the argument indexed by its own grade, byte for byte (so -0 and 0
// keep their order); what it does not take it declines untouched.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <random>
#include <vector>
#include "error.h"
#include "grade.h"
#include "heap.h"
#include "root.h"
#include "startup.h"
#include "test_support.h"

namespace grade_sort_test {

namespace {

using test_support::op;
using test_support::put;
using test_support::R;

void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
}
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { test_support::fresh_workspace(uint64_t(256) << 20); },
                                [] { clear_registers(); }, body);
}

unsigned bits_of(unsigned type) {
    switch (type) {
    case ET_BOOLEAN: return 1;
    case ET_INT16: case ET_WCHAR16: return 16;
    case ET_INT32: case ET_WCHAR32: return 32;
    case ET_FLOAT64: case ET_INT64: return 64;
    default: return 8;
    }
}

// Values with many ties, both zeros and both signs.
void fill(pocket* p, std::mt19937& g, uint32_t spread) {
    uint64_t bytes = (test_support::count(p) * bits_of(pocket_type(p)) + 7) / 8;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    if (pocket_type(p) == ET_FLOAT64) {
        static const double fs[] = {-0.0, 0.0, -2.5, 2.5, 1e300, -1e300, 7};
        for (uint64_t i = 0; i < bytes / 8; i++) reinterpret_cast<double*>(d)[i] = fs[g() % 7];
        return;
    }
    if (pocket_type(p) == ET_INT32) {
        for (uint64_t i = 0; i < bytes / 4; i++) reinterpret_cast<int32_t*>(d)[i] = int32_t(g() % spread) - int32_t(spread / 2);
        return;
    }
    for (uint64_t i = 0; i < bytes; i++) d[i] = uint8_t(g() % spread);
}

// Rarg indexed by its grade in the direction, as bytes of whole cells.
std::vector<uint8_t> by_grade(int direction) {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t n = a->w[0];
    uint64_t cell_bits = test_support::count(a) / n * bits_of(pocket_type(a));
    grade_direction = direction;
    grade_entry();
    std::vector<uint8_t> out;
    pocket* g = R();
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    for (uint64_t i = 0; i < n; i++) {
        int64_t j;
        switch (pocket_type(g)) {
        case ET_INT8: j = static_cast<const int8_t*>(pocket_data(g))[i]; break;
        case ET_INT16: j = static_cast<const int16_t*>(pocket_data(g))[i]; break;
        case ET_INT32: j = static_cast<const int32_t*>(pocket_data(g))[i]; break;
        default: j = int64_t(static_cast<const double*>(pocket_data(g))[i]); break;
        }
        j -= 1;  // ⎕IO 1
        for (uint64_t b = 0; b < cell_bits; b++) {
            uint64_t at = uint64_t(j) * cell_bits + b;
            out.push_back((d[at >> 3] >> (7 - (at & 7))) & 1);
        }
    }
    return out;
}

std::vector<uint8_t> bits_of_result(pocket* z) {
    uint64_t total = test_support::count(z) * bits_of(pocket_type(z));
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(z));
    std::vector<uint8_t> out;
    for (uint64_t at = 0; at < total; at++) out.push_back((d[at >> 3] >> (7 - (at & 7))) & 1);
    return out;
}

struct sort_case {
    unsigned type;
    std::vector<uint64_t> cell;
    uint32_t spread;
};

TEST(SortIdiom, SortedCellsAreTheArgumentIndexedByItsGrade) {
    const std::vector<sort_case> cases = {
        {ET_BOOLEAN, {}, 256},    {ET_BOOLEAN, {8}, 256},  {ET_BOOLEAN, {16}, 256}, {ET_BOOLEAN, {32}, 3},
        {ET_CHAR8, {}, 256},      {ET_INT8, {}, 256},      {ET_CHAR8, {2}, 256},    {ET_INT16, {}, 256},
        {ET_WCHAR16, {}, 256},    {ET_INT16, {2}, 256},    {ET_INT32, {}, 50},      {ET_INT32, {}, 4000000},
        {ET_WCHAR32, {}, 256},    {ET_FLOAT64, {}, 0},     {ET_INT64, {}, 256},     {ET_INT8, {8}, 3},
        {ET_BOOLEAN, {64}, 3},
    };
    both_ways([&] {
        std::mt19937 g(5);
        for (const sort_case& c : cases) {
            for (uint64_t n : {uint64_t(1), uint64_t(5), uint64_t(300), uint64_t(19000), uint64_t(40000)}) {
                if (test_support::relocating && n > 300) continue;
                std::vector<uint64_t> sh{n};
                sh.insert(sh.end(), c.cell.begin(), c.cell.end());
                pocket* a = pocket_alloc_shaped(c.type, unsigned(sh.size()), sh.data());
                fill(a, g, c.spread);
                put(REG_RARG, a);
                for (int direction : {1, -1}) {
                    SCOPED_TRACE(testing::Message() << "type " << c.type << " n " << n << " dir " << direction);
                    std::vector<uint8_t> want = by_grade(direction);
                    release_register(Rslt);
                    int done = 0;
                    op([&] { done = sort_entry(direction); });
                    ASSERT_EQ(done, 1);
                    ASSERT_EQ(pocket_type(R()), c.type);
                    ASSERT_EQ(test_support::shape(R()), sh);
                    ASSERT_EQ(bits_of_result(R()), want);
                }
            }
        }
    });
}

TEST(SortIdiom, ZerosOfBothSignsKeepTheirOrder) {
    both_ways([] {
        uint64_t n = 20000;
        pocket* a = pocket_alloc(ET_FLOAT64, 1, n);
        double* d = static_cast<double*>(pocket_data(a));
        for (uint64_t i = 0; i < n; i++) d[i] = i % 3 == 0 ? -1.0 : (i % 2 ? -0.0 : 0.0);
        put(REG_RARG, a);
        op([] { sort_entry(1); });
        const double* z = static_cast<const double*>(pocket_data(R()));
        // after the -1s, the zeros in the signs of their positions
        uint64_t k = n / 3 + 1;
        for (uint64_t i = 0; i < n; i++)
            if (i % 3) {
                ASSERT_EQ(std::signbit(z[k]), (i % 2) != 0) << i;
                k++;
            }
    });
}

TEST(SortIdiom, EmptyIsSharedOthersDeclinedAndErrors) {
    both_ways([] {
        uint64_t sh[2] = {0, 3};
        pocket* e = pocket_alloc_shaped(ET_INT32, 2, sh);
        put(REG_RARG, e);
        EXPECT_EQ(sort_entry(1), 1);
        EXPECT_EQ(R(), e);
        release_register(Rslt);
        // Boolean cells that are not whole bytes, cells of 3 bytes
        uint64_t b3[2] = {4, 3};
        put(REG_RARG, pocket_alloc_shaped(ET_BOOLEAN, 2, b3));
        memset(pocket_data(as_pocket(Rarg.pocket)), 0, 2);
        EXPECT_EQ(sort_entry(1), 0);
        EXPECT_EQ(Rslt.pocket, word(0));
        put(REG_RARG, pocket_alloc_shaped(ET_CHAR8, 2, b3));
        memset(pocket_data(as_pocket(Rarg.pocket)), 'a', 12);
        EXPECT_EQ(sort_entry(1), 0);
        put(REG_RARG, pocket_alloc(ET_INT8, 0, 1));
        test_support::failure f = test_support::fails([] { sort_entry(1); });
        EXPECT_EQ(f.en, uint32_t(ERR_RANK));
        EXPECT_EQ(f.line, 1069u);
        pocket* nv = pocket_alloc(ET_NESTED, 1, 1);
        static_cast<word*>(pocket_data(nv))[0] = as_word(pocket_alloc(ET_INT8, 1, 0));
        put(REG_RARG, nv);
        f = test_support::fails([] { sort_entry(1); });
        EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
        EXPECT_EQ(f.line, 1072u);
    });
}

}  // namespace

namespace {

// Grade of widely spread 8-byte values (the bucket road), with ties and
// zeros of both signs, against a stable reference in both directions.
TEST(GradeSpread, SpreadFloatsAndIntegersAgreeWithAStableReference) {
    both_ways([] {
        std::mt19937_64 g(3);
        for (unsigned type : {unsigned(ET_FLOAT64), unsigned(ET_INT64)}) {
            // 250000 takes the two-level spread; 250001 adds one value met
            // 417 times, a fine bucket too full, so that spread gives way to
            // the passes part way through; 2^20 + 1 is too long for the fine
            // bucket to ride in the position's top bits
            for (uint64_t n : {uint64_t(21000), uint64_t(100000), uint64_t(250000), uint64_t(250001),
                               (uint64_t(1) << 20) + 1}) {
                if (test_support::relocating && n > 21000) continue;
                pocket* a = pocket_alloc(type, 1, n);
                std::vector<double> f(n);
                std::vector<int64_t> v(n);
                for (uint64_t i = 0; i < n; i++) {
                    uint64_t r = g();
                    if (type == ET_FLOAT64) {
                        double x = double(int64_t(r >> 11) - (int64_t(1) << 52)) / 4503599627370496.0;
                        if (i % 1009 == 0) x = i % 2 ? -0.0 : 0.0;
                        if (i % 89 == 0 && i) x = f[i - 1];
                        f[i] = x;
                    } else {
                        v[i] = i % 89 == 0 && i ? v[i - 1] : int64_t(r);
                    }
                    if (n == 250001 && i % 600 == 7) f[i] = 0.3, v[i] = int64_t(1) << 40;
                }
                if (type == ET_FLOAT64) memcpy(pocket_data(a), f.data(), n * 8);
                else memcpy(pocket_data(a), v.data(), n * 8);
                put(REG_RARG, a);
                for (int direction : {1, -1}) {
                    std::vector<int64_t> want(n);
                    for (uint64_t i = 0; i < n; i++) want[i] = int64_t(i);
                    std::stable_sort(want.begin(), want.end(), [&](int64_t x, int64_t y) {
                        if (type == ET_FLOAT64) return direction == 1 ? f[x] < f[y] : f[y] < f[x];
                        return direction == 1 ? v[x] < v[y] : v[y] < v[x];
                    });
                    grade_direction = direction;
                    op([] { grade_entry(); });
                    pocket* z = R();
                    const void* d = pocket_data(z);
                    for (uint64_t i = 0; i < n; i++) {
                        int64_t got = pocket_type(z) == ET_INT16 ? static_cast<const int16_t*>(d)[i]
                                                                 : static_cast<const int32_t*>(d)[i];
                        ASSERT_EQ(got - 1, want[i]) << type << " " << n << " " << i;
                    }
                }
            }
        }
    });
}

// A million floats as ?1E6⍴0 makes them, and the same with the values that
// order badly by their bits or their place between the extremes mixed in:
// zeros of both signs, denormals, ties, the largest magnitudes, infinities.
// On one thread (the two-level spread or the passes it gives way to) and on
// several, each grade is the stable reference in both directions.
TEST(GradeSpread, MillionTrickyFloatsGradeAsAStableSort) {
    both_ways([] {
        if (test_support::relocating) return;  // a million items: the plain pass is enough
        const uint64_t n = 1000000;
        const double tiny = 4.9406564584124654e-324, inf = INFINITY;
        const double tricky[] = {-0.0, 0.0, tiny, -tiny, 3 * tiny, 2.2250738585072009e-308, 0.5, 1 - 1.0 / (1ull << 53)};
        struct data_case {
            const char* name;
            double sparse[3];  // every 4999th item from tricky, then these at a few places (0: none)
            bool mix;
        };
        const data_case cases[] = {
            {"uniform", {0, 0, 0}, false},
            {"uniform with zeros, denormals and ties", {0, 0, 0}, true},
            {"with the largest magnitudes", {1.7976931348623157e308, -1.7976931348623157e308, 0}, true},
            {"with infinities", {inf, -inf, 1e300}, true},
        };
        std::mt19937_64 g(53);
        for (const data_case& c : cases) {
            std::vector<double> f(n);
            for (uint64_t i = 0; i < n; i++) {
                f[i] = double(g() >> 11) / 9007199254740992.0;
                if (c.mix && i % 4999 == 3) f[i] = tricky[(i / 4999) % 8];
                if (c.mix && i % 101 == 50) f[i] = f[i - 50];  // a tie with an earlier item
            }
            for (unsigned k = 0; k < 3; k++)
                if (c.sparse[k] != 0) f[123457 * (k + 1)] = c.sparse[k], f[n - 1 - 5 * k] = c.sparse[k];
            pocket* a = pocket_alloc(ET_FLOAT64, 1, n);
            memcpy(pocket_data(a), f.data(), n * 8);
            put(REG_RARG, a);
            for (int direction : {1, -1}) {
                std::vector<int32_t> want(n);
                for (uint64_t i = 0; i < n; i++) want[i] = int32_t(i + 1);
                std::stable_sort(want.begin(), want.end(), [&](int32_t x, int32_t y) {
                    return direction == 1 ? f[x - 1] < f[y - 1] : f[y - 1] < f[x - 1];
                });
                for (int threads : {1, 6}) {
                    SCOPED_TRACE(testing::Message() << c.name << " dir " << direction << " threads " << threads);
                    int saved = apl_max_threads;
                    apl_max_threads = threads;
                    grade_direction = direction;
                    op([] { grade_entry(); });
                    apl_max_threads = saved;
                    pocket* z = R();
                    ASSERT_EQ(pocket_type(z), unsigned(ET_INT32));
                    const int32_t* d = static_cast<const int32_t*>(pocket_data(z));
                    for (uint64_t i = 0; i < n; i++) ASSERT_EQ(d[i], want[i]) << i;
                }
            }
        }
    });
}

}  // namespace

}  // namespace grade_sort_test
