// The +.× kernels: the blocked float64 product against the plain ordered sum,
// the accumulator choice, squeezing, the completion check and the declines.
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>
#include "cpufeatures.h"
#include "products.h"
#include "startup.h"
#include "test_support.h"

namespace inner_kernels_test {

using namespace test_support;

namespace {

// The defining sum: increasing k from zero, a zero multiplier skips its row.
template <class L, class R>
std::vector<double> reference(const std::vector<L>& a, const std::vector<R>& b, uint64_t rows, uint64_t n,
                              uint64_t cols) {
    std::vector<double> c(rows * cols, 0.0);
    for (uint64_t i = 0; i < rows; i++)
        for (uint64_t k = 0; k < n; k++) {
            double x = double(a[i * n + k]);
            if (x == 0.0 && cols > 1) continue;
            for (uint64_t j = 0; j < cols; j++) {
                volatile double p = x * double(b[k * cols + j]);
                c[i * cols + j] = c[i * cols + j] + p;
            }
        }
    return c;
}

template <class T> std::vector<T> sample_data(uint64_t count, unsigned seed, double zero_share = 0.1) {
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    std::vector<T> v(count);
    for (auto& x : v) {
        double d = u(g);
        x = (d + 100.0) < zero_share * 200.0 ? T(0) : T(d);
    }
    return v;
}

// What the result buffer holds before a product: every sum must replace it.
const double stale = -1.5e300;

}  // namespace

// Every path (dot, plain, tiled, tiled with edges, threaded) on every vector
// road the processor has must give the defining sums bit for bit, writing
// every element of the result whatever it held.
TEST(InnerKernels, Float64ProductMatchesOrderedSumsOnEveryShape) {
    struct shape_case { uint64_t rows, n, cols; };
    const shape_case cases[] = {{1, 1, 1}, {7, 3, 1}, {3, 5, 2}, {4, 24, 24}, {5, 257, 25}, {97, 300, 53},
                                {1, 1000, 7}, {200, 40, 300}, {500, 500, 500}, {33, 513, 145}, {13, 129, 17}};
    const int saved_threads = apl_max_threads;
    for (int road : {0, 1, 2})
    for (int threads : {1, 4})
    for (auto [rows, n, cols] : cases) {
        product_road_limit(road);
        SCOPED_TRACE(testing::Message() << rows << "x" << n << "x" << cols << " on " << threads << " threads, road "
                                        << product_road);
        apl_max_threads = threads;
        auto a = sample_data<double>(rows * n, 1 + rows);
        auto b = sample_data<double>(n * cols, 2 + cols);
        std::vector<double> c(rows * cols, stale);
        inner_float64_kernel(ET_FLOAT64, ET_FLOAT64, a.data(), b.data(), c.data(), rows, n, cols);
        auto want = reference(a, b, rows, n, cols);
        apl_max_threads = saved_threads;
        product_road_limit(2);
        ASSERT_EQ(0, memcmp(c.data(), want.data(), c.size() * sizeof(double)));
    }
}

namespace {

// Bit for bit, except that any NaN matches any NaN (which payload survives
// two NaNs meeting depends on operand order, not on the sum's order).
bool same_doubles(const std::vector<double>& x, const std::vector<double>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); i++) {
        if (std::isnan(x[i]) && std::isnan(y[i])) continue;
        if (memcmp(&x[i], &y[i], sizeof(double)) != 0) return false;
    }
    return true;
}

}  // namespace

// Shapes that cut the register tile, the row block, the k block and the
// column panel at odd places, with an inner length of 1 among them; the
// left data also with NaN, infinities and negative zeros (the right one
// stays finite, so the tiles take it), the right data with negative zeros.
TEST(InnerKernels, BlockedProductMatchesTripleLoopOnOddShapes) {
    struct shape_case { uint64_t rows, n, cols; };
    const shape_case cases[] = {{1, 1, 4099}, {13, 1, 503},   {65, 1, 65},    {7, 13, 65},  {503, 7, 13},
                                {65, 641, 7}, {145, 321, 13}, {7, 13, 1031}, {289, 13, 65}, {503, 65, 503}};
    const int saved_threads = apl_max_threads;
    for (bool special : {false, true})
    for (int road : {0, 1, 2})
    for (int threads : {1, 3})
    for (auto [rows, n, cols] : cases) {
        product_road_limit(road);
        SCOPED_TRACE(testing::Message() << rows << "x" << n << "x" << cols << (special ? " with NaN, inf, -0" : "")
                                        << " on " << threads << " threads, road " << product_road);
        auto a = sample_data<double>(rows * n, 21 + rows);
        auto b = sample_data<double>(n * cols, 22 + cols);
        if (special) {
            const double odd[] = {NAN, INFINITY, -INFINITY, -0.0};
            for (uint64_t i = 0; i < a.size(); i += 37) a[i] = odd[(i / 37) % 4];
            for (uint64_t i = 5; i < b.size(); i += 11) b[i] = -0.0;
        }
        std::vector<double> c(rows * cols, stale);
        apl_max_threads = threads;
        inner_float64_kernel(ET_FLOAT64, ET_FLOAT64, a.data(), b.data(), c.data(), rows, n, cols);
        apl_max_threads = saved_threads;
        product_road_limit(2);
        ASSERT_TRUE(same_doubles(c, reference(a, b, rows, n, cols)));
    }
}

TEST(InnerKernels, MixedTypesReadInTheirOwnTypes) {
    const uint64_t rows = 37, n = 70, cols = 41;
    auto a8 = sample_data<int8_t>(rows * n, 5);
    auto b16 = sample_data<int16_t>(n * cols, 6);
    auto a32 = sample_data<int32_t>(rows * n, 7);
    auto bd = sample_data<double>(n * cols, 8);
    std::vector<double> c(rows * cols, stale);
    inner_float64_kernel(ET_INT8, ET_INT16, a8.data(), b16.data(), c.data(), rows, n, cols);
    EXPECT_EQ(c, reference(a8, b16, rows, n, cols));
    std::fill(c.begin(), c.end(), stale);
    inner_float64_kernel(ET_INT32, ET_FLOAT64, a32.data(), bd.data(), c.data(), rows, n, cols);
    EXPECT_EQ(c, reference(a32, bd, rows, n, cols));
}

// A zero multiplier skips its right row, so an infinity there never becomes a NaN.
TEST(InnerKernels, ZeroMultiplierSkipsNonFiniteRow) {
    const uint64_t rows = 8, n = 64, cols = 64;
    auto a = sample_data<double>(rows * n, 9, 0.0);
    auto b = sample_data<double>(n * cols, 10, 0.0);
    for (uint64_t i = 0; i < rows; i++) a[i * n + 3] = 0.0;
    b[3 * cols + 5] = INFINITY;
    std::vector<double> c(rows * cols, 0.0);
    inner_float64_kernel(ET_FLOAT64, ET_FLOAT64, a.data(), b.data(), c.data(), rows, n, cols);
    for (double x : c) ASSERT_TRUE(std::isfinite(x));
}

namespace {

pocket* matrix(unsigned type, uint64_t rows, uint64_t cols, std::initializer_list<double> xs) {
    pocket* m = pocket_alloc(type, 2, rows * cols);
    m->w[0] = rows;
    m->w[1] = cols;
    uint64_t i = 0;
    for (double x : xs) {
        if (type == ET_INT8) static_cast<int8_t*>(pocket_data(m))[i++] = int8_t(x);
        else static_cast<acc_complex*>(pocket_data(m))[i++] = acc_complex{x, 0.0};
    }
    return m;
}

// Registers and the result shape as the inner product leaves them for the kernels.
int run_numeric() {
    pocket* l = as_pocket(Larg.pocket);
    pocket* r = as_pocket(Rarg.pocket);
    unsigned lr = pocket_rank(l), rr = pocket_rank(r);
    uint64_t rows = 1, cols = 1, n = lr ? l->w[lr - 1] : 1;
    result_accessor.rank = 0;
    for (unsigned k = 0; k + 1 < lr; k++) rows *= (result_accessor.shape[result_accessor.rank++] = l->w[k]);
    for (unsigned k = 1; k < rr; k++) cols *= (result_accessor.shape[result_accessor.rank++] = r->w[k]);
    result_accessor.count = rows * cols;
    return inner_product_numeric(rows, n, cols);
}

pocket* filled(unsigned type, uint64_t count, double x) {
    pocket* p = pocket_alloc(type, 1, count);
    p->w[0] = count;
    for (uint64_t i = 0; i < count; i++) {
        if (type == ET_INT8) static_cast<int8_t*>(pocket_data(p))[i] = int8_t(x);
        else if (type == ET_INT16) static_cast<int16_t*>(pocket_data(p))[i] = int16_t(x);
        else static_cast<double*>(pocket_data(p))[i] = x;
    }
    return p;
}

}  // namespace

TEST(InnerKernels, SmallIntegerProductIsSqueezed) {
    run_both_ways(
        [] { fresh_workspace(); }, [] { registers_reset(); },
        [] {
            put(REG_LARG, matrix(ET_INT8, 2, 2, {1, 2, 3, 4}));
            put(REG_RARG, matrix(ET_INT8, 2, 2, {5, 6, 7, 8}));
            op([] { ASSERT_EQ(1, run_numeric()); });
            EXPECT_EQ(pocket_type(R()), ET_INT8);
            EXPECT_EQ(shape(R()), (std::vector<uint64_t>{2, 2}));
            EXPECT_EQ(values(R()), V({19, 22, 43, 50}));
            registers_release_all();
        });
}

// The int32 accumulator is chosen from the length alone; past its bound the
// float64 one gives the same exact integers.
TEST(InnerKernels, AccumulatorBoundByInnerLength) {
    struct bound_case { unsigned lt, rt; uint64_t n; double x, y; double sum; };
    const bound_case cases[] = {
        {ET_INT8, ET_INT8, 131071, -128, -128, 131071.0 * 16384},
        {ET_INT8, ET_INT8, 131072, -128, -127, 131072.0 * 16256},
        {ET_INT8, ET_INT16, 511, -128, -32768, 511.0 * 4194304},
        {ET_INT16, ET_INT8, 512, -32768, -127, 512.0 * 4161536},
        {ET_INT16, ET_INT16, 3, 1000, -2, -6000},
    };
    fresh_workspace();
    for (const auto& t : cases) {
        SCOPED_TRACE(t.n);
        put(REG_LARG, filled(t.lt, t.n, t.x));
        put(REG_RARG, filled(t.rt, t.n, t.y));
        ASSERT_EQ(1, run_numeric());
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(values(R()), V({t.sum}));
        EXPECT_NE(pocket_type(R()), ET_FLOAT64);  // squeezed back to an integer
        registers_release_all();
    }
}

TEST(InnerKernels, DeclinesWithoutTouchingTheRegisters) {
    fresh_workspace();
    struct decline_case { const char* what; pocket* (*l)(); pocket* (*r)(); };
    const decline_case cases[] = {
        {"boolean", [] { return vec(ET_BOOLEAN, {1, 0}); }, [] { return vec(ET_INT8, {1, 2}); }},
        {"characters", [] { return vec(ET_CHAR8, {65, 66}); }, [] { return vec(ET_INT8, {1, 2}); }},
        {"one element", [] { return vec(ET_INT8, {3}); }, [] { return vec(ET_INT8, {1}); }},
        {"int64", [] { return vec(ET_INT64, {1, 2}); }, [] { return vec(ET_INT8, {1, 2}); }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        put(REG_LARG, t.l());
        put(REG_RARG, t.r());
        pocket* l = as_pocket(Larg.pocket);
        pocket* r = as_pocket(Rarg.pocket);
        EXPECT_EQ(0, run_numeric());
        EXPECT_EQ(Rslt.pocket, 0u);
        EXPECT_EQ(Larg.pocket, as_word(l));
        EXPECT_EQ(Rarg.pocket, as_word(r));
        registers_release_all();
    }
}

TEST(InnerKernels, Float64OverflowIsDomainError) {
    fresh_workspace();
    put(REG_LARG, vec(ET_FLOAT64, {1e300, 1e300}));
    put(REG_RARG, vec(ET_FLOAT64, {1e300, 1}));
    failure f = fails([] { run_numeric(); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
    EXPECT_EQ(f.line, 11u);
    EXPECT_STREQ(f.source, "nans");
}

TEST(InnerKernels, ComplexTimesIntegerAsIfConverted) {
    fresh_workspace();
    put(REG_LARG, matrix(ET_CMPX, 1, 2, {0, 0}));
    auto* d = static_cast<acc_complex*>(pocket_data(as_pocket(Larg.pocket)));
    d[0] = {1, 2};
    d[1] = {0, -1};
    put(REG_RARG, matrix(ET_INT8, 2, 2, {3, 4, 5, 6}));
    ASSERT_EQ(1, run_numeric());
    ASSERT_EQ(pocket_type(R()), ET_CMPX);
    auto* z = static_cast<acc_complex*>(pocket_data(R()));
    // (1+2i)×3 + (−i)×5 and (1+2i)×4 + (−i)×6
    EXPECT_EQ(z[0].re, 3);
    EXPECT_EQ(z[0].im, 1);
    EXPECT_EQ(z[1].re, 4);
    EXPECT_EQ(z[1].im, 2);
    registers_release_all();
}

TEST(InnerKernels, Float64500By500Time) {
    const uint64_t n = 500;
    auto a = sample_data<double>(n * n, 11, 0.0);
    auto b = sample_data<double>(n * n, 12, 0.0);
    std::vector<double> c(n * n, 0.0);
    inner_float64_kernel(ET_FLOAT64, ET_FLOAT64, a.data(), b.data(), c.data(), n, n, n);  // warm-up
    double best = 1e9;
    for (int t = 0; t < 5; t++) {
        std::fill(c.begin(), c.end(), 0.0);
        auto t0 = std::chrono::steady_clock::now();
        inner_float64_kernel(ET_FLOAT64, ET_FLOAT64, a.data(), b.data(), c.data(), n, n, n);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    RecordProperty("milliseconds", int(best * 1000));
    printf("500x500 +.x float64: %.2f ms\n", best * 1000);
}

}  // namespace inner_kernels_test
