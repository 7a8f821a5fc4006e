// The vector blocks of the direct loops give exactly what the element rules
// give: comparisons bit for bit (the tolerant float tests included, at and
// around their edges), int32 ⌈ ⌊ and float quotients value for value, on every
// extension form, on lengths around the block sizes, and on worker slices;
// Boolean results keep clean padding and write nothing past their last byte.
#include <gtest/gtest.h>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cfenv>
#include <cstring>
#include <vector>
#include "arith.h"
#include "arith_direct.h"
#include "heap.h"
#include "../../kernels/direct_lanes.h"
#include "root.h"
#include "startup.h"
#include "test_support.h"
#include "tokens.h"

void direct_divide_f64_fast();  // the ÷ loop that leaves its exceptions to the result check

namespace direct_lanes_test {

namespace {

using namespace test_support;

enum form { VV, SV, VS };
const uint64_t lengths[] = {64, 71, 133, 1003};

// Values whose every pair the tests meet: equal ones, values either side of
// the tolerance edges, signed zeros, infinities, the extremes of the type.
template <class T> std::vector<T> table();
template <> std::vector<int8_t> table() { return {0, 1, -1, 2, 127, -128, 126, -127}; }
template <> std::vector<int16_t> table() { return {0, 1, -1, 255, 256, 32767, -32768, -256}; }
template <> std::vector<int32_t> table() { return {0, 1, -1, 65536, INT_MAX, INT_MIN, INT_MAX - 1, -65536}; }
template <> std::vector<double> table() {
    return {0.0, -0.0, 1.0, 1 + 1e-14, 1 - 1e-14, 1 + 2e-14, 1 + 1e-10, 1 - 9.9e-11, -1.0, -1 - 1e-14, 1e-300,
            5e-324, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, 3.0, 3 + 3e-14};
}

// l and r of n elements walking through all pairs of the table.
template <class T> void fill(std::vector<T>& l, std::vector<T>& r, uint64_t n) {
    std::vector<T> t = table<T>();
    l.resize(n);
    r.resize(n);
    for (uint64_t i = 0; i < n; i++) {
        l[i] = t[(i * 7 + i / t.size()) % t.size()];
        r[i] = t[(i * 3 + i / 5) % t.size()];
    }
}

struct compare_fn {
    const char* name;
    void (*i8)(), (*i16)(), (*i32)(), (*f64)();
    int test;  // 0 =, 1 ≥, 2 ≤
    bool complement;
};
const compare_fn compare_fns[] = {
    {"=", direct_eq_i8, direct_eq_i16, direct_eq_i32, direct_eq_f64, 0, false},
    {"≠", direct_ne_i8, direct_ne_i16, direct_ne_i32, direct_ne_f64, 0, true},
    {"≥", direct_ge_i8, direct_ge_i16, direct_ge_i32, direct_ge_f64, 1, false},
    {"<", direct_less_i8, direct_less_i16, direct_less_i32, direct_less_f64, 1, true},
    {"≤", direct_le_i8, direct_le_i16, direct_le_i32, direct_le_f64, 2, false},
    {">", direct_gt_i8, direct_gt_i16, direct_gt_i32, direct_gt_f64, 2, true},
};

template <class T> void (*kernel_of(const compare_fn& f))() {
    if constexpr (sizeof(T) == 1) return f.i8;
    if constexpr (sizeof(T) == 2) return f.i16;
    if constexpr (sizeof(T) == 4) return f.i32;
    return f.f64;
}

// The element test the loops must agree with.
template <class T> bool element_test(const compare_fn& f, T a, T b, double t) {
    bool v;
    if constexpr (std::is_same_v<T, double>) {
        v = f.test == 0   ? float_tolerant_eq(a, b, t)
            : f.test == 1 ? float_tolerant_ge(a, b, t)
                          : float_tolerant_ge(b, a, t);
    } else {
        v = f.test == 0 ? a == b : f.test == 1 ? a >= b : a <= b;
    }
    return v != f.complement;
}

// Points the direct-loop registers at plain buffers and runs the kernel.
template <class T> void run_kernel(void (*k)(), T* l, uint32_t la, T* r, uint32_t ra, void* z, uint64_t n) {
    memset(&left_operand, 0, sizeof left_operand);
    memset(&right_operand, 0, sizeof right_operand);
    left_operand.is_array = la;
    right_operand.is_array = ra;
    left_operand.data = l;
    right_operand.data = r;
    result_accessor.data = static_cast<uint8_t*>(z);
    result_offset = left_offset = 0;
    direct_count = n;
    k();
}

// Disagreements of one kernel over every form and length.
template <class T> int compare_sweep(const compare_fn& f, double t) {
    int bad = 0;
    for (uint64_t n : lengths) {
        std::vector<T> l, r;
        fill(l, r, n);
        for (int fm : {VV, SV, VS}) {
            // The single element takes each table value in turn.
            for (T one : fm == VV ? std::vector<T>{T(0)} : table<T>()) {
                std::vector<T> lv = l, rv = r;
                if (fm == SV) lv.assign(1, one);
                if (fm == VS) rv.assign(1, one);
                std::vector<uint8_t> z(n / 8 + 2, 0xA5);
                run_kernel<T>(kernel_of<T>(f), lv.data(), fm != SV, rv.data(), fm != VS, z.data(), n);
                for (uint64_t i = 0; i < n; i++) {
                    bool got = (z[i / 8] >> (7 - i % 8)) & 1;
                    bool want = element_test<T>(f, lv[fm == SV ? 0 : i], rv[fm == VS ? 0 : i], t);
                    if (got != want && bad++ < 5)
                        ADD_FAILURE() << f.name << " n " << n << " form " << fm << " element " << i << " ("
                                      << double(lv[fm == SV ? 0 : i]) << ", " << double(rv[fm == VS ? 0 : i])
                                      << ") tolerance " << t;
                }
                if (n % 8) EXPECT_EQ(z[n / 8] & (0xFF >> (n % 8)), 0) << f.name << " padding, n " << n;
                EXPECT_EQ(z[(n + 7) / 8], 0xA5) << f.name << " wrote past its last byte, n " << n;
            }
        }
    }
    return bad;
}

TEST(DirectLanes, IntegerComparisonsMatchTheElementTests) {
    for (const compare_fn& f : compare_fns) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(compare_sweep<int8_t>(f, 0), 0);
        EXPECT_EQ(compare_sweep<int16_t>(f, 0), 0);
        EXPECT_EQ(compare_sweep<int32_t>(f, 0), 0);
    }
}

TEST(DirectLanes, TolerantFloatComparisonsMatchTheElementTestsBitForBit) {
    const double saved = tolerance_float;
    const bool eight = direct_lanes::f64_eight_lanes;
    // the eight-lane form where the processor has it, and the four-lane one
    for (bool lanes8 : {eight, false}) {
        direct_lanes::f64_eight_lanes = lanes8;
        for (double t : {0.0, 1e-14, 1e-10}) {
            tolerance_float = t;
            for (const compare_fn& f : compare_fns) EXPECT_EQ(compare_sweep<double>(f, t), 0) << "eight lanes " << lanes8;
        }
    }
    direct_lanes::f64_eight_lanes = eight;
    tolerance_float = saved;
}

TEST(DirectLanes, WorkerSlicesOfFloatComparisonsAgree) {
    // Slices of 64-bit words on three threads, each its own blocks and tail.
    const uint64_t saved_threshold = parallel_threshold;
    const int saved_threads = apl_max_threads;
    parallel_threshold = 64;
    apl_max_threads = 3;
    for (const compare_fn& f : compare_fns) EXPECT_EQ(compare_sweep<double>(f, tolerance_float), 0);
    parallel_threshold = saved_threshold;
    apl_max_threads = saved_threads;
}

TEST(DirectLanes, Int32MaxMinAndFloatQuotientsMatchTheElementRules) {
    for (uint64_t n : lengths) {
        std::vector<int32_t> l, r;
        fill(l, r, n);
        std::vector<double> fl, fr;
        fill(fl, fr, n);
        for (int fm : {VV, SV, VS}) {
            const uint32_t la = fm != SV, ra = fm != VS;
            std::vector<int32_t> zmax(n), zmin(n);
            run_kernel<int32_t>(direct_max_i32, l.data(), la, r.data(), ra, zmax.data(), n);
            run_kernel<int32_t>(direct_min_i32, l.data(), la, r.data(), ra, zmin.data(), n);
            std::vector<double> q(n);
            run_kernel<double>(direct_divide_f64_fast, fl.data(), la, fr.data(), ra, q.data(), n);
            for (uint64_t i = 0; i < n; i++) {
                int32_t a = l[la ? i : 0], b = r[ra ? i : 0];
                ASSERT_EQ(zmax[i], std::max(a, b)) << "n " << n << " form " << fm << " element " << i;
                ASSERT_EQ(zmin[i], std::min(a, b)) << "n " << n << " form " << fm << " element " << i;
                double want = fl[la ? i : 0] / fr[ra ? i : 0];
                ASSERT_TRUE(memcmp(&q[i], &want, 8) == 0 || (std::isnan(q[i]) && std::isnan(want)))
                    << "n " << n << " form " << fm << " element " << i << ": " << q[i] << " vs " << want;
            }
        }
    }
}

// Long vectors of values equal within the tolerance but not exactly, with
// one pair that no relative test can settle (a NaN, equal infinities, or
// ∞ − ∞ of opposite signs) at a block's start, middle or end, or in the
// tail: every bit is the element test's, before and after that pair, and
// the blocks raise no invalid flag of their own and clear none.
TEST(DirectLanes, TolerantEqualityAroundNaNsAndInfinitiesInLongVectors) {
    const double saved = tolerance_float;
    const bool eight = direct_lanes::f64_eight_lanes;
    const double nan = std::nan("");
    const struct {
        double l, r;
    } odd[] = {{nan, nan}, {nan, 1.0}, {2.0, nan}, {INFINITY, INFINITY}, {-INFINITY, -INFINITY},
               {INFINITY, -INFINITY}, {INFINITY, 3.0}, {0.0, -0.0}};
    const uint64_t n = 3 * 4096 + 150;
    std::vector<double> l(n), r(n);
    for (uint64_t i = 0; i < n; i++) {
        l[i] = 1.0 + double(i % 1000) / 7.0;
        r[i] = l[i] * (1 + double(i % 5) * 4e-15);  // 0 and 4e-15 within 1e-14; 1.2e-14 and 1.6e-14 beyond it
    }
    int bad = 0;
    for (bool lanes8 : {eight, false}) {
        direct_lanes::f64_eight_lanes = lanes8;
        for (double t : {0.0, 1e-14})
            for (const auto& o : odd)
                for (uint64_t at : {uint64_t(0), uint64_t(63), uint64_t(4095), uint64_t(4096), uint64_t(6000), uint64_t(8191),
                                    uint64_t(3 * 4096 + 3), n - 1})
                    for (int fm : {VV, SV, VS})
                        for (const compare_fn& f : {compare_fns[0], compare_fns[1]}) {
                            tolerance_float = t;
                            std::vector<double> lv = l, rv = r;
                            lv[at] = o.l;
                            rv[at] = o.r;
                            if (fm == SV) lv.assign(1, o.l);
                            if (fm == VS) rv.assign(1, o.r);
                            std::vector<uint8_t> z(n / 8 + 2, 0xA5);
                            feclearexcept(FE_ALL_EXCEPT);
                            feraiseexcept(FE_DIVBYZERO);
                            run_kernel<double>(kernel_of<double>(f), lv.data(), fm != SV, rv.data(), fm != VS, z.data(), n);
                            // the tail's element loop raises inexact, and invalid for a NaN of its own
                            const bool tail_nan = fm != VV || at >= (n & ~uint64_t(63));
                            EXPECT_EQ(fetestexcept(FE_DIVBYZERO | (tail_nan ? 0 : FE_INVALID)), FE_DIVBYZERO)
                                << "status changed, pair at " << at << " form " << fm;
                            for (uint64_t i = 0; i < n; i++) {
                                bool got = (z[i / 8] >> (7 - i % 8)) & 1;
                                bool want = element_test<double>(f, lv[fm == SV ? 0 : i], rv[fm == VS ? 0 : i], t);
                                if (got != want && bad++ < 5)
                                    ADD_FAILURE() << f.name << " form " << fm << " pair (" << o.l << ", " << o.r << ") at "
                                                  << at << ": element " << i << " tolerance " << t << " eight " << lanes8;
                            }
                        }
    }
    EXPECT_EQ(bad, 0);
    feclearexcept(FE_ALL_EXCEPT);
    direct_lanes::f64_eight_lanes = eight;
    tolerance_float = saved;
}

// The float blocks read from the 32-byte boundary below the vector side and
// join neighbouring blocks into each result word, and = settles whole blocks
// by a cheaper bound where it can: every bit is still the element test's,
// whichever word each side begins on, for blocks the bound settles, blocks it
// leaves to the test (a pair beyond the tolerance, a NaN, an infinity, signed
// zeros, denormals, the largest values) and the blocks after those.
TEST(DirectLanes, FloatComparisonsAgreeWhereverTheirSidesBegin) {
    const double saved = tolerance_float;
    const bool eight = direct_lanes::f64_eight_lanes;
    const double nan = std::nan("");
    // nearly equal everywhere (4e-15 apart: within 1e-14, not within 0) but at
    // these pairs, each in a block of its own, far enough apart that the bound
    // is tried again at each after giving way to the test at the one before
    const struct {
        uint64_t at;
        double l, r;
    } odd[] = {{70, 2.0, 2.0 * (1 + 3e-14)}, {77, 0.0, -0.0},      {130, 5e-324, 0.0},       {131, -5e-324, 5e-324},
               {200, DBL_MAX, DBL_MAX * (1 - 4e-15)}, {201, -DBL_MAX, DBL_MAX}, {640, nan, 1.0},
               {700, INFINITY, INFINITY}, {701, -INFINITY, 3.0}, {1000, -1e300, -1e300 * (1 + 2e-14)},
               {1001, 1.0, 1.5}, {1002, nan, nan}};
    const uint64_t apart = 64 * 48, most = apart * 12 + 37;
    std::vector<double> lbuf(most + 8), rbuf(most + 8);
    double* const la = lbuf.data() + ((32 - reinterpret_cast<uintptr_t>(lbuf.data()) % 32) % 32) / 8;
    double* const ra = rbuf.data() + ((32 - reinterpret_cast<uintptr_t>(rbuf.data()) % 32) % 32) / 8;
    int bad = 0;
    for (bool lanes8 : {eight, false}) {
        direct_lanes::f64_eight_lanes = lanes8;
        for (uint64_t n : {most, uint64_t(64 * 3), uint64_t(64 * 3 + 1), uint64_t(64 * 2 + 5)})
            for (unsigned lo = 0; lo < 4; lo++)
                for (unsigned ro = 0; ro < 4; ro++)
                    for (int fm : {VV, SV, VS})
                        for (double t : {0.0, 1e-14})
                            for (const compare_fn& f : compare_fns) {
                                if (fm != VV && (fm == SV ? lo : ro)) continue;  // the one element's place is no matter
                                tolerance_float = t;
                                double* l = la + lo;
                                double* r = ra + ro;
                                for (uint64_t i = 0; i < n; i++) {
                                    l[i] = (i % 3 ? 1.0 : -1.0) * (1.0 + double(i % 1000) / 7.0);
                                    r[i] = l[i] * (1 + 4e-15);
                                }
                                for (uint64_t j = 0; j < 12; j++) {
                                    const uint64_t at = n == most ? j * apart + odd[j].at : odd[j].at;
                                    if (at < n) l[at] = odd[j].l, r[at] = odd[j].r;
                                }
                                if (fm == SV) l[0] = 3.0, r[5] = 3.0 * (1 + 4e-15);
                                if (fm == VS) r[0] = -7.0, l[9] = -7.0 * (1 - 4e-15);
                                std::vector<uint8_t> z(n / 8 + 2, 0xA5);
                                run_kernel<double>(kernel_of<double>(f), l, fm != SV, r, fm != VS, z.data(), n);
                                for (uint64_t i = 0; i < n; i++) {
                                    bool got = (z[i / 8] >> (7 - i % 8)) & 1;
                                    bool want = element_test<double>(f, l[fm == SV ? 0 : i], r[fm == VS ? 0 : i], t);
                                    if (got != want && bad++ < 5)
                                        ADD_FAILURE() << f.name << " n " << n << " form " << fm << " sides at " << lo
                                                      << "," << ro << ": element " << i << " tolerance " << t
                                                      << " eight " << lanes8;
                                }
                                EXPECT_EQ(z[(n + 7) / 8], 0xA5) << f.name << " wrote past its last byte, n " << n;
                            }
    }
    EXPECT_EQ(bad, 0);
    direct_lanes::f64_eight_lanes = eight;
    tolerance_float = saved;
}

// A quotient's failure is found wherever it falls: in a block or in the tail.
TEST(DirectLanes, QuotientErrorsAreFoundInBlocksAndTail) {
    scalar_tables_init();
    struct c {
        uint64_t at;
        double l, r;
        uint32_t error;
        double value;
    } cases[] = {
        {5, 1, 0, ERR_DOMAIN, 0}, {98, 1, 0, ERR_DOMAIN, 0},      {5, 0, 0, 0, 1},
        {98, 0, 0, 0, 1},         {40, 1e300, 1e-300, ERR_DOMAIN, 0}, {40, 7, 2, 0, 3.5},
    };
    for (const c& k : cases) {
        fresh_workspace();
        std::vector<double> l(99, 6.0), r(99, 3.0);
        l[k.at] = k.l;
        r[k.at] = k.r;
        pocket* lp = pocket_alloc(ET_FLOAT64, 1, 99);
        lp->w[0] = 99;
        memcpy(pocket_data(lp), l.data(), 99 * 8);
        put(REG_LARG, lp);
        pocket* rp = pocket_alloc(ET_FLOAT64, 1, 99);
        rp->w[0] = 99;
        memcpy(pocket_data(rp), r.data(), 99 * 8);
        put(REG_RARG, rp);
        PFUNCTION = TK_DIVIDE;
        uint32_t e = signalled([] { dyadic_scalar_apply(); });
        EXPECT_EQ(e, k.error) << "element " << k.at << " " << k.l << "÷" << k.r;
        if (e == 0) {
            std::vector<double> v = values(R());
            EXPECT_EQ(v[k.at], k.value);
            EXPECT_EQ(v[k.at ? 0 : 1], 2.0);
        }
        registers_release_all();
    }
}

}  // namespace

}  // namespace direct_lanes_test
