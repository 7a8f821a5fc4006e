// Scan kernels checked against a right-to-left element-by-element scan:
// every Boolean function over many layouts (rows straddling bytes, short and
// long rows, inner axes), the count types, and the typed kernels' overflow.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include "test_support.h"
#include "bool_fixtures.h"
#include "scan_kernels.h"
#include "tokens.h"

namespace scan_kernels_test {

using namespace test_support;
using namespace bool_fixtures;

namespace {

long apply(unsigned code, long a, long r) {
    switch (code) {
    case TK_PLUS: return a + r;
    case TK_MINUS: return a - r;
    case TK_OR: return a | r;
    case TK_AND: return a & r;
    case TK_NOR: return !(a | r);
    case TK_NAND: return !(a & r);
    case TK_LESS: return a < r;
    case TK_LESS_EQ: return a <= r;
    case TK_EQUAL: return a == r;
    case TK_GREAT_EQ: return a >= r;
    case TK_GREATER: return a > r;
    default: return a != r;
    }
}

// x[0] f (x[1] f (… f x[k])) for every prefix.
std::vector<long> brute_scan(unsigned code, const std::vector<long>& x) {
    std::vector<long> out;
    for (size_t k = 0; k < x.size(); k++) {
        long r = x[k];
        for (size_t i = k; i-- > 0;) r = apply(code, x[i], r);
        out.push_back(r);
    }
    return out;
}

}  // namespace

TEST(ScanBool, EveryFunctionEveryLayoutMatchesElementwise) {
    fresh_workspace();
    std::mt19937_64 g(11);
    const unsigned codes[] = {TK_PLUS, TK_MINUS, TK_OR, TK_AND, TK_NOR, TK_NAND, TK_LESS,
                              TK_LESS_EQ, TK_EQUAL, TK_GREAT_EQ, TK_GREATER, TK_NOT_EQUAL};
    // outer × n × inner: single rows, rows of whole bytes, rows straddling
    // bytes, short rows, inner axes of whole and partial bytes
    const uint64_t layouts[][3] = {{1, 5, 1},  {1, 64, 1}, {1, 77, 1},  {3, 13, 1}, {300, 3, 1}, {4, 16, 1},
                                   {9, 8, 1},  {5, 2, 1},  {2, 200, 1}, {5, 16, 8}, {3, 7, 5},   {2, 9, 3},
                                   {1, 2, 17}, {2, 33, 16}};
    for (auto& L : layouts)
        for (int density : {0, 30, 90, 100})
            for (unsigned code : codes) {
                uint64_t outer = L[0], n = L[1], inner = L[2];
                put(REG_RARG, bool_array({outer, n, inner}, g, density));
                scan_geometry geo{outer * n * inner, inner, n * inner};
                pocket* z = nullptr;
                ASSERT_TRUE(scan_boolean_kernel(code, geo, &z));
                const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
                for (uint64_t o = 0; o < outer; o++)
                    for (uint64_t j = 0; j < inner; j++) {
                        std::vector<long> x;
                        for (uint64_t k = 0; k < n; k++) x.push_back(bit(d, (o * n + k) * inner + j));
                        std::vector<long> want = brute_scan(code, x);
                        for (uint64_t k = 0; k < n; k++)
                            ASSERT_EQ(element(z, (o * n + k) * inner + j), double(want[k]))
                                << "code " << code << " layout " << outer << "x" << n << "x" << inner
                                << " density " << density << " at " << o << "," << k << "," << j;
                    }
                // the bits past the last element stay clear
                if (pocket_type(z) == ET_BOOLEAN && geo.n % 8) {
                    EXPECT_EQ(static_cast<uint8_t*>(pocket_data(z))[geo.n / 8] & (0xFF >> (geo.n % 8)), 0);
                }
                release(z);
                release_register(Rarg);
            }
}

TEST(ScanBool, CountTypesFollowTheAxisLength) {
    fresh_workspace();
    std::mt19937_64 g(1);
    const struct { uint64_t n; unsigned type; } cases[] = {{100, ET_INT8}, {127, ET_INT8}, {200, ET_INT16},
                                                           {32767, ET_INT16}, {40000, ET_INT32}};
    for (auto& c : cases) {
        put(REG_RARG, bool_array({c.n}, g, 100));
        pocket* z = nullptr;
        ASSERT_TRUE(scan_boolean_kernel(TK_PLUS, scan_geometry{c.n, 1, c.n}, &z));
        EXPECT_EQ(pocket_type(z), c.type) << c.n;
        EXPECT_EQ(element(z, c.n - 1), double(c.n));
        release(z);
        release_register(Rarg);
    }
}

TEST(ScanTyped, IntegerSumsWidenOnOverflowAndKeepExtremesTypes) {
    fresh_workspace();
    pocket* z = nullptr;
    // int32 sums that pass 2147483647 come back as float64
    put(REG_RARG, vec(ET_INT32, {2147483647, 1, 1}));
    ASSERT_TRUE(scan_typed_kernel(TK_PLUS, scan_geometry{3, 1, 3}, &z));
    EXPECT_EQ(pocket_type(z), unsigned(ET_FLOAT64));
    EXPECT_EQ(values(z), V({2147483647, 2147483648.0, 2147483649.0}));
    release(z);
    // sums that fit stay int32
    put(REG_RARG, vec(ET_INT8, {100, 100, -50}));
    ASSERT_TRUE(scan_typed_kernel(TK_PLUS, scan_geometry{3, 1, 3}, &z));
    EXPECT_EQ(pocket_type(z), unsigned(ET_INT32));
    EXPECT_EQ(values(z), V({100, 200, 150}));
    release(z);
    // ⌈ keeps the argument's type, along an inner axis too
    put(REG_RARG, vec(ET_INT16, {3, 1000, 4, 1, 5, 9}));
    ASSERT_TRUE(scan_typed_kernel(TK_UPSTILE, scan_geometry{6, 2, 6}, &z));
    EXPECT_EQ(pocket_type(z), unsigned(ET_INT16));
    EXPECT_EQ(values(z), V({3, 1000, 4, 1000, 5, 1000}));
    release(z);
    // -\ alternates signs by axis position; ×\ overflows into float64
    put(REG_RARG, vec(ET_INT32, {1, 2, 3, 4}));
    ASSERT_TRUE(scan_typed_kernel(TK_MINUS, scan_geometry{4, 1, 4}, &z));
    EXPECT_EQ(values(z), V({1, -1, 2, -2}));
    release(z);
    put(REG_RARG, vec(ET_INT32, {65536, 65536, 65536}));
    ASSERT_TRUE(scan_typed_kernel(TK_TIMES, scan_geometry{3, 1, 3}, &z));
    EXPECT_EQ(pocket_type(z), unsigned(ET_FLOAT64));
    EXPECT_EQ(values(z), V({65536, 4294967296.0, 281474976710656.0}));
    release(z);
    // -\ on float64 is left to the quadratic pass
    put(REG_RARG, vec(ET_FLOAT64, {1.5, 2, 3}));
    EXPECT_FALSE(scan_typed_kernel(TK_MINUS, scan_geometry{3, 1, 3}, &z));
    release_register(Rarg);
}

}  // namespace scan_kernels_test
