// Reduction kernels checked against element-by-element evaluation: Boolean
// reductions over many layouts, exact wide sums, vector extremes, the 8×8 bit
// transpose, and the slice-wise kernel reduction.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>
#include "test_support.h"
#include "bool_fixtures.h"
#include "cpufeatures.h"
#include "op.h"
#include "reduce.h"
#include "tokens.h"

namespace reduce_test {

using namespace test_support;
using namespace bool_fixtures;

namespace {

// x1 f (x2 f (… f xn)) for one Boolean function code.
long brute(unsigned code, const std::vector<int>& x) {
    // Starts from the last item and folds in each earlier one as the left argument, because order
    // matters for functions such as TK_LESS. For 1 0 1 it computes 0<1 = 1, then 1<1 = 0. The
    // vector must not be empty, since back() needs an item.
    long r = x.back();
    // The index is unsigned, so it is tested before it is decremented: the body sees size-2 down
    // to 0 and does not run for a single item.
    for (size_t i = x.size() - 1; i-- > 0;) {
        int a = x[i];
        switch (code) {
        case TK_PLUS: r = a + r; break;
        // Outside TK_PLUS both operands stay 0 or 1, so a bitwise and serves for product and
        // minimum alike, as the bitwise or below does for maximum.
        case TK_TIMES: case TK_AND: case TK_DOWNSTILE: r = a & r; break;
        case TK_UPSTILE: case TK_OR: r = a | r; break;
        case TK_NOR: r = !(a | r); break;
        case TK_NAND: r = !(a & r); break;
        case TK_LESS: r = a < r; break;
        case TK_LESS_EQ: r = a <= r; break;
        case TK_EQUAL: r = a == r; break;
        case TK_GREAT_EQ: r = a >= r; break;
        case TK_GREATER: r = a > r; break;
        default: r = a != r; break;
        }
    }
    return r;
}

}  // namespace

// Runs each kernel through the function table and compares every result item with brute. The
// densities 0 and 100 give constant input, and 97 gives long runs of ones with rare zeros, where
// an early exit or a skipped byte would show.
TEST(ReduceBool, EveryFunctionEveryLayoutMatchesElementwise) {
    fresh_workspace();
    reduction_entries_install();
    std::mt19937_64 g(7);
    const unsigned codes[] = {TK_PLUS, TK_TIMES, TK_UPSTILE, TK_DOWNSTILE, TK_OR, TK_AND, TK_NOR,
                              TK_NAND, TK_LESS, TK_LESS_EQ, TK_EQUAL, TK_GREAT_EQ, TK_GREATER, TK_NOT_EQUAL};
    // outer × n × inner: short, byte, long groups; aligned and unaligned rows
    const uint64_t layouts[][3] = {{3, 5, 1}, {16, 3, 1}, {16, 49, 1}, {5, 64, 1}, {5, 65, 1}, {9, 8, 1},
                                   {2, 13, 1}, {1, 300, 9}, {1, 20, 3}, {3, 7, 16}, {2, 600, 8}, {1, 1000, 1},
                                   {4, 2, 5}, {1, 2, 1}};
    for (auto& L : layouts)
        for (int density : {0, 50, 97, 100})
            for (unsigned code : codes) {
                uint64_t outer = L[0], n = L[1], inner = L[2];
                // Only layouts with inner above 1 may be declined by a function; those with inner
                // equal to 1 have to work for every code.
                if (inner > 1 && !bool_reduce_layout_ok(code, outer, inner)) continue;
                pocket* a = bool_array({outer, n, inner}, g, density);
                put(REG_RARG, a);
                scalar_fn_descriptor_tables.dyadic[code].boolean_reduction(1, n, outer, inner);
                pocket* z = R();
                // The argument is fetched again from its register, so the check does not depend on
                // the pocket having kept its address during the reduction.
                a = as_pocket(Rarg.pocket);
                const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
                ASSERT_EQ(pocket_rank(z), 2u);
                for (uint64_t o = 0; o < outer; o++)
                    for (uint64_t j = 0; j < inner; j++) {
                        std::vector<int> x;
                        // Bits lie in row-major order over outer, n and inner. In the layout
                        // 1×20×3, k = 2 and j = 1 select bit 2*3+1 = 7.
                        for (uint64_t k = 0; k < n; k++) x.push_back(bit(d, (o * n + k) * inner + j));
                        ASSERT_EQ(element(z, o * inner + j), double(brute(code, x)))
                            << "code " << code << " layout " << outer << "x" << n << "x" << inner << " density "
                            << density << " at " << o << "," << j;
                    }
                release_register(Rarg);
                release_register(Rslt);
            }
}

// A density of 100 sets every bit, so each count equals n and the type is the point of interest.
// Counts of 300 and 600 do not fit int8 and come as int16. Groups of 3 give int32 although the
// count is small, so the type does not follow from the value alone.
TEST(ReduceBool, CountTypesFollowTheGroupLength) {
    fresh_workspace();
    std::mt19937_64 g(1);
    const struct { uint64_t outer, n, inner; unsigned type; } cases[] = {
        {16, 3, 1, ET_INT32}, {16, 49, 1, ET_INT8}, {1, 300, 9, ET_INT16}, {1, 100, 9, ET_INT8}, {1, 600, 8, ET_INT16}};
    for (auto& c : cases) {
        put(REG_RARG, bool_array({c.outer, c.n, c.inner}, g, 100));
        bool_reduce_plus(1, c.n, c.outer, c.inner);
        EXPECT_EQ(pocket_type(R()), c.type);
        for (uint64_t i = 0; i < c.outer * c.inner; i++) ASSERT_EQ(element(R(), i), double(c.n));
        release_register(Rarg);
        release_register(Rslt);
    }
}

TEST(WideSum, ExactTotalsAtEveryAlignment) {
    alignas(16) static int8_t b8[1100];
    alignas(16) static int16_t b16[65530];
    alignas(16) static int32_t b32[8];
    wide_sum w;
    std::fill(b8, b8 + 1100, -128);
    // 1000 items of -128 total -128000, and the high half must then be -1, the sign extension of a
    // negative 128-bit value.
    EXPECT_EQ(wide_sum_value(*sum_int8_vec(&w, b8, 1000)), -128000);
    EXPECT_EQ(w.high, -1);
    std::fill(b8, b8 + 1100, 127);
    // Starting 3 bytes past a 16-byte boundary makes the data unaligned. The total, 300 * 127 =
    // 38100, already exceeds int16.
    EXPECT_EQ(wide_sum_value(*sum_int8_vec(&w, b8 + 3, 300)), 38100);
    std::fill(b16, b16 + 65530, 32767);
    // 65521 * 32767 = 2146926607, just below the int32 maximum of 2147483647. The second call
    // starts 8 bytes past the boundary and must give the same total.
    EXPECT_EQ(wide_sum_value(*sum_int16_vec(&w, b16, 65521)), __int128(2146926607));
    EXPECT_EQ(wide_sum_value(*sum_int16_vec(&w, b16 + 4, 65521)), __int128(2146926607));
    std::fill(b32, b32 + 8, 2147483647);
    // Four int32 maxima add up to 8589934588, which no longer fits in 32 bits.
    EXPECT_EQ(wide_sum_value(*sum_int32_vec(&w, b32, 4)), __int128(8589934588));
}

TEST(VectorExtremes, KernelsAgreeWithLoopsAtEveryLengthAndOffset) {
    std::mt19937_64 g(3);
    // long enough for the four-register loops of every element width
    constexpr int L = 300;
    alignas(16) int8_t i8[L];
    alignas(16) int16_t i16[L];
    alignas(16) int32_t i32[L];
    alignas(16) double f[L];
    for (int i = 0; i < L; i++) {
        i8[i] = int8_t(g());
        i16[i] = int16_t(g());
        i32[i] = int32_t(g());
        // Gives finite fractions between -1000/7 and 1000/7, both signs and no NaN, so the
        // standard algorithms are a valid reference.
        f[i] = double(int64_t(g() % 2001) - 1000) / 7;
    }
    // The arrays are 16-byte aligned, so the offset alone decides the misalignment. The length
    // starts at 16 and is reduced by 14 for doubles and by 12 for int32, which leaves at least 2
    // and 4 items: every kernel gets one full 16-byte register or more.
    for (int off = 0; off < 8; off++)
        for (int n = 16; off + n <= L; n++) {
            EXPECT_EQ(min_int8_vec_biased(i8 + off, n), *std::min_element(i8 + off, i8 + off + n));
            EXPECT_EQ(max_int8_vec_biased(i8 + off, n), *std::max_element(i8 + off, i8 + off + n));
            EXPECT_EQ(min_int16_vec(i16 + off, n), *std::min_element(i16 + off, i16 + off + n));
            EXPECT_EQ(max_int16_vec(i16 + off, n), *std::max_element(i16 + off, i16 + off + n));
            EXPECT_EQ(min_float_vec(f + off, n - 14), *std::min_element(f + off, f + off + n - 14));
            EXPECT_EQ(max_float_vec(f + off, n - 14), *std::max_element(f + off, f + off + n - 14));
            // Packed signed minimum for bytes, and minimum and maximum for int32, are SSE4.1
            // instructions, so these kernels may run only where the processor has them. The biased
            // byte forms above are tested without that condition.
            if (cpu_has_sse41()) {
                EXPECT_EQ(min_int8_vec(i8 + off, n), *std::min_element(i8 + off, i8 + off + n));
                EXPECT_EQ(max_int32_vec(i32 + off, n - 12), *std::max_element(i32 + off, i32 + off + n - 12));
                EXPECT_EQ(min_int32_vec(i32 + off, n - 12), *std::min_element(i32 + off, i32 + off + n - 12));
            }
        }
    // Seventeen items are one more than a register holds. The rest of the array is zero, and the
    // lowest int8 value sits at the very start.
    int8_t edge[17] = {-128, 127, 0};
    EXPECT_EQ(min_int8_vec_biased(edge, 17), -128);
}

TEST(BitTranspose, MasksAndDepositFormsAgree) {
    EXPECT_EQ(bits_transpose_8x8(0x0100000000000000ull), 0x0000000000000080ull);  // row 0 col 7 -> row 7 col 0
    std::mt19937_64 g(5);
    for (int i = 0; i < 200; i++) {
        uint64_t a = g();
        // Transposing twice must restore the input, which checks random values without a second
        // implementation.
        EXPECT_EQ(bits_transpose_8x8(bits_transpose_8x8(a)), a);
    }
    // The pdep instruction belongs to BMI2 and would be an illegal instruction on a processor
    // without it, so the comparison of the two forms ends here.
    if (!cpu_has_bmi2()) return;
    fresh_workspace();
    pocket* m = bool_array({64, 64}, g, 50);
    put(REG_RARG, m);
    bool_matrix_transpose();
    // The second transpose puts its own result in the register, so an extra reference keeps the
    // first one alive until release(t1).
    pocket* t1 = add_ref(R());
    bool_matrix_transpose_pdep();
    pocket* t2 = R();
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    // The bit at row r and column c of the source, index r*64+c, must be found at c*64+r in the
    // result.
    for (uint64_t r = 0; r < 64; r++)
        for (uint64_t c = 0; c < 64; c++) ASSERT_EQ(bit(static_cast<const uint8_t*>(pocket_data(t1)), c * 64 + r), bit(s, r * 64 + c));
    // 64×64 bits take 4096 / 8 = 512 bytes, so the comparison covers the entire result.
    EXPECT_EQ(memcmp(pocket_data(t1), pocket_data(t2), 512), 0);
    release(t1);
    release_register(Rarg);
    release_register(Rslt);
}

TEST(WideSum, Int32LanesMatchAWideLoopAtEveryLengthAndOffset) {
    std::mt19937_64 g(11);
    static int32_t d[1100];
    for (int32_t& x : d) x = int32_t(g());
    // The offsets step through the four int32 positions within 16 bytes. The greatest offset and
    // length reach 3 + 1093 = 1096 items, inside the 1100 available.
    for (int off = 0; off < 4; off++)
        for (uint64_t n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 1093}) {
            __int128 want = 0;
            for (uint64_t i = 0; i < n; i++) want += d[off + i];
            wide_sum w;
            ASSERT_EQ(wide_sum_value(*sum_int32_vec(&w, d + off, n)), want) << "n " << n << " offset " << off;
        }
    std::fill(d, d + 1100, INT32_MIN);
    wide_sum w;
    // The range from item 1 with 1099 items ends exactly at the end of the array.
    EXPECT_EQ(wide_sum_value(*sum_int32_vec(&w, d + 1, 1099)), __int128(INT32_MIN) * 1099);
}

// Every value of road must give the same exact total for the same data, so the choice of road may
// affect speed but not the result.
TEST(WideSum, EveryRoadGivesTheExactTotal) {
    std::mt19937_64 g(17);
    static int32_t d32[1100];
    static int64_t d64[1100];
    for (int32_t& x : d32) x = int32_t(g());
    for (int64_t& x : d64) x = int64_t(g());
    for (int road = 0; road <= 2; road++)
        for (int off = 0; off < 4; off++)
            for (uint64_t n : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 1000, 1093}) {
                // Both references are 128 bits wide because random int64 items can overflow a
                // 64-bit total after two additions.
                __int128 w32 = 0, w64 = 0;
                for (uint64_t i = 0; i < n; i++) w32 += d32[off + i], w64 += d64[off + i];
                ASSERT_EQ(sum_int32_road(road, d32 + off, n), w32) << "road " << road << " n " << n;
                ASSERT_EQ(sum_int64_road(road, d64 + off, n), w64) << "road " << road << " n " << n;
            }
    // the extremes of int64 overflow 64 bits at once
    for (int road = 0; road <= 2; road++) {
        std::fill(d64, d64 + 1100, INT64_MIN);
        EXPECT_EQ(sum_int64_road(road, d64 + 1, 1099), __int128(INT64_MIN) * 1099) << road;
        std::fill(d64, d64 + 1100, INT64_MAX);
        EXPECT_EQ(sum_int64_road(road, d64, 1100), __int128(INT64_MAX) * 1100) << road;
        std::fill(d32, d32 + 1100, INT32_MIN);
        EXPECT_EQ(sum_int32_road(road, d32 + 3, 1097), __int128(INT32_MIN) * 1097) << road;
    }
}

// Values near the ends of int32 overflow any 32-bit partial sum at once, and
// a long vector crosses the kernels' blocks.
TEST(WideSum, Int32RoadsStayExactForExtremesAcrossBlocks) {
    std::mt19937_64 g(23);
    // The longest length, 2^20 + 190, at offset 7 reaches 2^20 + 197 items, so the 200 extra items
    // are enough. Raising a length or an offset needs more room here.
    std::vector<int32_t> d((1 << 20) + 200);
    // Moves 0 to 3 steps from the given end towards zero: downwards from INT32_MAX, upwards from
    // INT32_MIN. The result therefore stays within int32 itself.
    auto near = [&](int32_t end) { return int32_t(end - int32_t(g() % 4) * (end < 0 ? -1 : 1)); };
    struct pattern {
        const char* name;
        std::function<int32_t(size_t)> at;
    } patterns[] = {
        {"max", [](size_t) { return INT32_MAX; }},
        {"min", [](size_t) { return INT32_MIN; }},
        {"alternating", [](size_t i) { return i % 2 ? INT32_MIN : INT32_MAX; }},
        {"near the ends", [&](size_t i) { return i % 3 ? near(INT32_MAX) : near(INT32_MIN); }},
        {"low halves all ones", [](size_t i) { return int32_t(i % 5 ? 0x7FFFFFFF : 0xFFFF); }},
        {"random", [&](size_t) { return int32_t(g()); }},
    };
    std::vector<uint64_t> lengths;
    // Every length up to 70 is tried, so each small remainder after full registers occurs. The
    // long lengths sit just below, at and beyond multiples of 2^18.
    for (uint64_t n = 0; n <= 70; n++) lengths.push_back(n);
    for (uint64_t n : {(1u << 18) - 1, 1u << 18, (1u << 18) + 33, 3u * (1u << 18) + 17, (1u << 20) + 190}) lengths.push_back(n);
    for (const pattern& p : patterns) {
        // The data is filled once per pattern, before the loop over the roads, so the random
        // patterns too give each road identical input.
        for (size_t i = 0; i < d.size(); i++) d[i] = p.at(i);
        for (int road = 0; road <= 2; road++)
            for (int off : {0, 1, 3, 7})
                for (uint64_t n : lengths) {
                    __int128 want = 0;
                    for (uint64_t i = 0; i < n; i++) want += d[off + i];
                    ASSERT_EQ(sum_int32_road(road, d.data() + off, n), want) << p.name << " road " << road << " n " << n << " offset " << off;
                }
    }
}

TEST(VectorSum, TypesAndOrderOfFloatSums) {
    fresh_workspace();
    // vector_sum writes its total here and returns the type; that type tells whether 4 bytes of
    // int32 or 8 bytes of double are to be copied out.
    alignas(16) uint8_t cell[16];
    // 2^24 + 1 int8 items of 127 are exact and int32; the int32 pair leaves int32
    // on the heap: a static array this size was scanned by the leak checker
    // at the end of every test process
    std::vector<int8_t> big((1 << 24) + 1, 127);
    ASSERT_EQ(vector_sum(ET_INT8, big.size(), big.data(), cell), unsigned(ET_INT32));
    int32_t i;
    memcpy(&i, cell, 4);
    // 127 * 16777217 = 2130706559, which still fits below the int32 maximum, so the result can
    // keep that type.
    EXPECT_EQ(i, 127 * ((1 << 24) + 1));
    const int32_t pair[2] = {INT32_MAX, INT32_MAX};
    // 2147483647 * 2 = 4294967294 is too large for int32, so the same input type now yields a
    // double, which holds this value exactly.
    ASSERT_EQ(vector_sum(ET_INT32, 2, pair, cell), unsigned(ET_FLOAT64));
    double x;
    memcpy(&x, cell, 8);
    EXPECT_EQ(x, 4294967294.0);
    // An empty vector is allowed and keeps the integer type.
    ASSERT_EQ(vector_sum(ET_INT32, 0, pair, cell), unsigned(ET_INT32));

    // short float vectors keep the written order exactly; long ones stay
    // within the rounding of a pairwise sum
    std::mt19937_64 g(5);
    std::vector<double> v(5000);
    for (double& e : v) e = double(int64_t(g() % 2000001) - 1000000) / 3.0e3;
    // 255, 256 and 257 surround the length at which the exact match with the written order gives
    // way to a tolerance.
    for (uint64_t n : {1, 2, 255, 256, 257, 263, 5000}) {
        double inorder = v[n - 1];
        // Adds from the right, as a reduction is written: the last item first, then each earlier
        // one on its left.
        for (uint64_t k = n - 1; k-- > 0;) inorder = v[k] + inorder;
        // The tolerance scales with the sum of magnitudes, not with the total, because items of
        // both signs may cancel to a total near zero while their rounding errors remain.
        long double exact = 0, mag = 0;
        for (uint64_t k = 0; k < n; k++) exact += v[k], mag += std::fabs(v[k]);
        ASSERT_EQ(vector_sum(ET_FLOAT64, n, v.data(), cell), unsigned(ET_FLOAT64));
        memcpy(&x, cell, 8);
        if (n < 256)
            EXPECT_EQ(x, inorder) << n;
        else
            EXPECT_LE(std::fabs(double(x - exact)), double(mag) * 1e-13) << n;
    }
    // lanes that overflow where the written order does not: the order decides
    std::vector<double> o(300, 0.0);
    // Items 299 and 283 are 16 apart, so they share a lane, and 1e308 + 1e308 there is infinite.
    // From the right, 1e308 - 1e308 gives 0 first and item 283 then brings the total to 1e308.
    o[299] = o[283] = 1e308;  // one lane takes both
    o[298] = -1e308;
    ASSERT_EQ(vector_sum(ET_FLOAT64, o.size(), o.data(), cell), unsigned(ET_FLOAT64));
    memcpy(&x, cell, 8);
    EXPECT_EQ(x, 1e308);
}

TEST(VectorSum, BothLaneFormsGiveTheSameBits) {
    // values of mixed size, so that any change of grouping changes the rounding
    std::mt19937_64 g(9);
    std::vector<double> v(1200);
    // Scales each value by a power of two from 2^-20 to 2^19, so small items lose different bits
    // depending on which partial sum they join.
    for (double& e : v) e = double(int64_t(g() % 2000001) - 1000000) * std::ldexp(1.0, int(g() % 40) - 20);
    for (uint64_t off = 0; off < 4; off++)
        for (uint64_t n : {256, 257, 271, 272, 273, 1000, 1195})
            ASSERT_EQ(float_sum(v.data() + off, n), float_sum_sse2(v.data() + off, n)) << n << " at " << off;
    // a total that overflows is summed again in order in both
    std::vector<double> o(400, 0.0);
    // Again 16 apart with the negative item between them in written order: a lane total overflows,
    // while the sum from the right passes through 0 and ends at 1e308.
    o[399] = o[383] = 1e308;
    o[398] = -1e308;
    EXPECT_EQ(float_sum_sse2(o.data(), o.size()), 1e308);
}

}  // namespace reduce_test
