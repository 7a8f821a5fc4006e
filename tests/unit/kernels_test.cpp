// The element kernels of + − × and their table: every slot against plain
// arithmetic over block-sized and ragged counts, the overflow reports, the
// typed dispatch over the registers, and the int32 kernels that restart.
#include <gtest/gtest.h>
#include <xmmintrin.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "arith.h"
#include "heap.h"
#include "root.h"
#include "../../kernels/kernels.h"
#include "test_support.h"

namespace kernels_test {

namespace {

using test_support::fresh_workspace;
using test_support::vec;

const unsigned width[4] = {1, 2, 4, 8};

double read(const uint8_t* p, unsigned t, uint64_t i) {
    switch (t) {
    case 0: return int8_t(p[i]);
    case 1: { int16_t v; memcpy(&v, p + 2 * i, 2); return v; }
    case 2: { int32_t v; memcpy(&v, p + 4 * i, 4); return v; }
    default: { double v; memcpy(&v, p + 8 * i, 8); return v; }
    }
}
void write(uint8_t* p, unsigned t, uint64_t i, double x) {
    switch (t) {
    case 0: p[i] = uint8_t(int8_t(x)); break;
    case 1: { int16_t v = int16_t(x); memcpy(p + 2 * i, &v, 2); break; }
    case 2: { int32_t v = int32_t(x); memcpy(p + 4 * i, &v, 4); break; }
    default: memcpy(p + 8 * i, &x, 8); break;
    }
}

// Values that span each type's range but never overflow the first try: the
// narrowest result type of a pair is at least as wide as both arguments.
double sample(unsigned t, uint64_t i, unsigned op) {
    static const double base[4] = {60, 16000, 1000000000, 1e300};
    double mag = op == 2 ? (t == 3 ? 1e150 : t == 0 ? 11 : t == 1 ? 181 : 46340) : base[t] / 2;
    double s = (i % 3 == 0 ? -1 : 1) * std::fmod(double(i * 7919 % 1000) / 1000.0 * mag + 1, mag);
    return t == 3 ? s : std::trunc(s);
}

TEST(ElementKernels, TableFollowsTheWideningRule) {
    for (unsigned op = 0; op < 3; op++)
        for (unsigned form = 0; form < 3; form++)
            for (unsigned lt = 0; lt < 4; lt++)
                for (unsigned rt = 0; rt < 4; rt++) {
                    unsigned first = lt > rt ? lt : rt;
                    const kernel_descriptor& a = kernel_descriptor_table[kernel_table_index(op + 2, form, 0, lt + 2, rt + 2)];
                    const kernel_descriptor& b = kernel_descriptor_table[kernel_table_index(op + 2, form, 1, lt + 2, rt + 2)];
                    SCOPED_TRACE(testing::Message() << "op " << op << " form " << form << " types " << lt << rt);
                    EXPECT_EQ(a.result_type, first + 2);
                    EXPECT_EQ(a.kernel == nullptr, op == 2 && lt == rt && lt <= 1);
                    if (first == 3) {
                        EXPECT_EQ(b.kernel, nullptr);
                        EXPECT_EQ(b.result_type, 0u);
                    } else {
                        EXPECT_NE(b.kernel, nullptr);
                        EXPECT_EQ(b.result_type, first + 3);
                    }
                }
}

// Every kernel over counts around the block lengths: elements as plain
// arithmetic gives them, nothing written past the last one.
TEST(ElementKernels, EverySlotComputesEveryElement) {
    const uint64_t counts[] = {0, 1, 7, 8, 15, 16, 17, 35, 64};
    for (unsigned i = 0; i < KERNEL_TABLE_SIZE; i++) {
        const kernel_descriptor& k = kernel_descriptor_table[i];
        if (!k.kernel) continue;
        unsigned rt = i % 4, lt = i / 4 % 4, form = i / 32 % 3, op = i / 96;
        unsigned zt = unsigned(k.result_type) - 2;
        for (uint64_t n : counts) {
            if (form != KF_VV && n == 1) continue;
            SCOPED_TRACE(testing::Message() << "entry " << i << " count " << n);
            uint64_t ln = form == KF_SV ? 1 : n, rn = form == KF_VS ? 1 : n;
            std::vector<uint8_t> l(8 * ln + 8), r(8 * rn + 8), z(8 * n + 16, 0xAB);
            for (uint64_t j = 0; j < ln; j++) write(l.data(), lt, j, sample(lt, j, op));
            for (uint64_t j = 0; j < rn; j++) write(r.data(), rt, j, sample(rt, j + 5, op));
            ASSERT_EQ(k.kernel(n, l.data(), r.data(), z.data()), 0u);
            for (uint64_t j = 0; j < n; j++) {
                double a = read(l.data(), lt, form == KF_SV ? 0 : j), b = read(r.data(), rt, form == KF_VS ? 0 : j);
                double want = op == 0 ? a + b : op == 1 ? a - b : a * b;
                ASSERT_EQ(read(z.data(), zt, j), want) << "element " << j;
            }
            EXPECT_EQ(z[n * width[zt]], 0xAB) << "written past the end";
        }
    }
}

uint32_t run(unsigned code, unsigned form, unsigned attempt, unsigned lt, unsigned rt, uint64_t n, const void* l,
             const void* r, void* z) {
    return kernel_descriptor_table[kernel_table_index(code, form, attempt, lt, rt)].kernel(n, l, r, z);
}

TEST(ElementKernels, OverflowReports) {
    // int8 + int8 over 35 elements: the overflow at element 20 lies in the
    // first block (19 to 34), of which nothing is stored.
    int8_t a[35], b[35], z[35];
    for (int i = 0; i < 35; i++) a[i] = 1, b[i] = 2;
    a[20] = 127;
    memset(z, 0x55, sizeof z);
    EXPECT_EQ(run(2, KF_VV, 0, ET_INT8, ET_INT8, 35, a, b, z), 1u);
    for (int i = 0; i < 35; i++) EXPECT_EQ(z[i], 0x55) << i;
    // The wider try holds it.
    int16_t w[35];
    EXPECT_EQ(run(2, KF_VV, 1, ET_INT8, ET_INT8, 35, a, b, w), 0u);
    EXPECT_EQ(w[20], 129);

    // Per-element int32: higher elements are written, the failing one and
    // those below it are not.
    int32_t c[10], d[10], y[10];
    for (int i = 0; i < 10; i++) c[i] = i, d[i] = 1;
    c[4] = 2147483647;
    memset(y, 0, sizeof y);
    EXPECT_EQ(run(2, KF_VV, 0, ET_INT32, ET_INT32, 10, c, d, y), 1u);
    EXPECT_EQ(y[9], 10);
    EXPECT_EQ(y[5], 6);
    EXPECT_EQ(y[4], 0);
    EXPECT_EQ(y[0], 0);

    // Same-width subtraction of a single element: ¯128 − 1 does not fit int8.
    int8_t lo[20], one = 1;
    int8_t lz[20];
    for (int i = 0; i < 20; i++) lo[i] = int8_t(-i);
    lo[3] = -128;
    EXPECT_EQ(run(3, KF_VS, 0, ET_INT8, ET_INT8, 20, lo, &one, lz), 1u);

    // float64 overflow completes the pass and answers the flag, which is left clear.
    double big[5] = {1, 1e308, 2, 3, 4}, ten = 10, out[5];
    EXPECT_EQ(run(4, KF_VS, 0, ET_FLOAT64, ET_FLOAT64, 5, big, &ten, out), 8u);
    EXPECT_EQ(out[4], 40);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(_mm_getcsr() & 8u, 0u);
    // int32 × int32 beyond 32 bits: the second try gives the rounded double.
    int32_t p = 2147483647, q = 2147483647;
    double pq;
    EXPECT_EQ(run(4, KF_VV, 1, ET_INT32, ET_INT32, 1, &p, &q, &pq), 0u);
    EXPECT_EQ(pq, 2147483647.0 * 2147483647.0);
}

// ---- the dispatch over the registers ----
void arguments(pocket* l, pocket* r) {
    release_register(Larg);
    release_register(Rarg);
    Larg.pocket = as_word(l);
    Rarg.pocket = as_word(r);
    acc_init(&left_accessor, &Larg.pocket, 0);
    acc_init(&right_accessor, &Rarg.pocket, 0);
}

void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
}

// A scalar for one value, else a vector.
pocket* array(unsigned type, const std::vector<double>& xs) {
    unsigned rank = xs.size() == 1 ? 0 : 1;
    pocket* p = pocket_alloc(type, rank, xs.size());
    if (rank) p->w[0] = xs.size();
    for (size_t i = 0; i < xs.size(); i++) write(static_cast<uint8_t*>(pocket_data(p)), type - 2, i, xs[i]);
    return p;
}

TEST(TypedDispatch, ResultTypesValuesAndShapes) {
    struct row {
        unsigned code;
        unsigned lt;
        std::vector<double> l;
        unsigned rt;
        std::vector<double> r;
        unsigned want_type;
        std::vector<double> want;
    } rows[] = {
        {2, ET_INT8, {1, 2, 3}, ET_INT8, {4, 5, 6}, ET_INT8, {5, 7, 9}},
        {2, ET_INT8, {100}, ET_INT8, {100, 1}, ET_INT16, {200, 101}},
        {3, ET_INT8, {-128, 0}, ET_INT8, {1}, ET_INT16, {-129, -1}},
        {4, ET_INT8, {2}, ET_INT8, {3, 4}, ET_INT16, {6, 8}},
        {4, ET_INT16, {300, 2}, ET_INT16, {300, 2}, ET_INT32, {90000, 4}},
        {2, ET_INT32, {2147483647, 1}, ET_INT8, {1}, ET_FLOAT64, {2147483648.0, 2}},
        {3, ET_INT16, {5}, ET_INT16, {1, 2, 3}, ET_INT16, {4, 3, 2}},
        {4, ET_FLOAT64, {0.5, 1.5}, ET_INT32, {4, 4}, ET_FLOAT64, {2, 6}},
    };
    auto body = [&] {
        for (const row& t : rows) {
            pocket* l = array(t.lt, t.l);
            pocket* r = array(t.rt, t.r);
            arguments(l, r);
            int done = 0;
            test_support::op([&] { done = typed_kernel_dispatch(t.code); });
            ASSERT_EQ(done, 1);
            pocket* z = as_pocket(Rslt.pocket);
            EXPECT_EQ(pocket_type(z), t.want_type);
            ASSERT_EQ(pocket_rank(z), 1u);
            ASSERT_EQ(z->w[0], t.want.size());
            for (size_t i = 0; i < t.want.size(); i++)
                EXPECT_EQ(read(static_cast<uint8_t*>(pocket_data(z)), t.want_type - 2, i), t.want[i]);
            clear_registers();
        }
    };
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

TEST(TypedDispatch, DeclinesAndFails) {
    fresh_workspace();
    // Boolean, character and complex arguments go to the record path untouched.
    const unsigned declined[] = {ET_BOOLEAN, ET_CHAR8, ET_CMPX, ET_DECF_DPD};
    for (unsigned t : declined) {
        arguments(vec(t, {1, 0, 1}), vec(ET_INT8, {1, 2, 3}));
        EXPECT_EQ(typed_kernel_dispatch(2), 0) << t;
        EXPECT_EQ(Rslt.pocket, 0u);
    }
    // Under ⎕FR 1287 a float64 result is never made, not even after an overflow.
    uint32_t fr = float_representation;
    float_representation = 1287;
    arguments(vec(ET_INT32, {2147483647, 1}), vec(ET_INT32, {1, 1}));
    EXPECT_EQ(typed_kernel_dispatch(2), 0);
    EXPECT_EQ(Rslt.pocket, 0u);
    arguments(vec(ET_INT8, {1, 2}), vec(ET_INT8, {3, 4}));
    EXPECT_EQ(typed_kernel_dispatch(2), 1);
    float_representation = fr;
    clear_registers();
    // A float64 overflow has no wider try.
    arguments(vec(ET_FLOAT64, {1e308, 1}), vec(ET_INT8, {10, 10}));
    EXPECT_SIGNAL(ERR_DOMAIN, typed_kernel_dispatch(4));
    clear_registers();
}

// int32 with int32 in blocks of lanes: over long vectors the overflow test
// of each block must find exactly the elements the element rule finds,
// wherever they sit (first block, last block, the tail after the blocks).
TEST(ElementKernels, Int32BlocksFindEveryOverflow) {
    const int32_t edges[] = {0, 1, -1, 2, 46340, -46341, 65536, -65536, 1073741824, 2147483647, -2147483647 - 1};
    const uint64_t n = 77;  // two blocks of 32 and a tail of 13
    for (unsigned op = 0; op < 3; op++)
        for (unsigned form : {KF_VV, KF_SV, KF_VS})
            for (int32_t x : edges)
                for (uint64_t at : {uint64_t(0), uint64_t(31), uint64_t(40), uint64_t(70), n - 1}) {
                    SCOPED_TRACE(testing::Message() << "op " << op << " form " << form << " x " << x << " at " << at);
                    int32_t l[n], r[n], z[n];
                    for (uint64_t i = 0; i < n; i++) l[i] = int32_t(i) - 30, r[i] = int32_t(i % 7) - 3;
                    (form == KF_VS ? l : r)[at] = x;
                    if (form == KF_SV) l[0] = x;
                    if (form == KF_VS) r[0] = x;
                    bool overflow = false;
                    int32_t want[n];
                    for (uint64_t i = 0; i < n; i++) {
                        int32_t a = l[form == KF_SV ? 0 : i], b = r[form == KF_VS ? 0 : i];
                        overflow |= op == 0   ? __builtin_add_overflow(a, b, &want[i])
                                    : op == 1 ? __builtin_sub_overflow(a, b, &want[i])
                                              : __builtin_mul_overflow(a, b, &want[i]);
                    }
                    uint32_t got = run(op + 2, form, 0, ET_INT32, ET_INT32, n, l, r, z);
                    ASSERT_EQ(got, overflow ? 1u : 0u);
                    if (!overflow)
                        for (uint64_t i = 0; i < n; i++) ASSERT_EQ(z[i], want[i]) << "element " << i;
                }
}

// ---- int32 kernels that restart ----
TEST(Int32Restart, ComputesDownwardsAndRestartsOnOverflow) {
    fresh_workspace();
    int32_t a[11], b[11], z[11];
    for (int i = 0; i < 11; i++) a[i] = 1000 * i, b[i] = i;
    int32_add_arrays(11, a, b, z);
    for (int i = 0; i < 11; i++) EXPECT_EQ(z[i], 1001 * i);
    int32_sub_scalar_array(11, -1, b, z);
    EXPECT_EQ(z[10], -11);
    int32_mul_scalar_array(11, 3, b, z);
    EXPECT_EQ(z[7], 21);
    EXPECT_EQ(int32_mul_checked(46340, 46340), 2147395600);
    EXPECT_EQ(int32_sub_checked(-1, -2147483647 - 1), 2147483647);

    // Each overflow reaches the restart point with the wrapped value stored
    // and the lower elements untouched.
    struct {
        void (*run)(int32_t*);
        int32_t wrapped_at_2;
    } cases[] = {
        {[](int32_t* z) {
             int32_t l[3] = {5, 6, 2147483647}, r[3] = {1, 1, 1};
             int32_add_arrays(3, l, r, z);
         },
         -2147483647 - 1},
        {[](int32_t* z) {
             int32_t r[3] = {1, 1, -2147483647 - 1};
             int32_sub_scalar_array(3, 0, r, z);
         },
         -2147483647 - 1},
        {[](int32_t* z) {
             int32_t l[3] = {1, 1, 65536};
             int32_mul_scalar_array(3, 65536, l, z);
         },
         0},
    };
    // Long vectors take the blocks of lanes: values as before, and an
    // overflow in a block or in the tail after the blocks still restarts.
    int32_t la[45], lb[45], lz[45];
    for (int i = 0; i < 45; i++) la[i] = 50000 * (i - 22), lb[i] = i - 20;
    int32_mul_arrays(45, la, lb, lz);
    for (int i = 0; i < 45; i++) EXPECT_EQ(lz[i], la[i] * lb[i]) << i;
    int32_sub_array_scalar(45, la, 7, lz);
    EXPECT_EQ(lz[44], la[44] - 7);
    for (int at : {3, 40}) {
        static int32_t big[45];
        for (int i = 0; i < 45; i++) big[i] = i;
        big[at] = 2147483647;
        volatile int restarted = 0;
        if (fast_setjmp(overflow_restart_point) == 0)
            int32_add_scalar_array(45, 1, big, lz);
        else
            restarted = 1;
        EXPECT_EQ(restarted, 1) << at;
    }
    for (auto& c : cases) {
        int32_t out[3] = {7, 7, 7};
        volatile int restarted = 0;
        if (fast_setjmp(overflow_restart_point) == 0)
            c.run(out);
        else
            restarted = 1;
        EXPECT_EQ(restarted, 1);
        EXPECT_EQ(out[2], c.wrapped_at_2);
        EXPECT_EQ(out[1], 7);
        EXPECT_EQ(out[0], 7);
    }
}

}  // namespace

}  // namespace kernels_test
