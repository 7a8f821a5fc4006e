// Element routines of residue, greatest common divisor and rational
// approximation, checked directly (the transcripts cover the loops), and
// 1215⌶ on the registers.
#include <gtest/gtest.h>
#include <cfenv>
#include <cmath>
#include <cstring>
#include "residue.h"
#include "test_support.h"

namespace residue_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;

using test_support::D;
// One value can have several decQuad encodings, 10 and 1E+1 for example, so results are compared
// through dq_compare and not byte by byte.
bool dec_same(const decQuad& a, const decQuad& b) { return dq_compare(a, b) == 0; }

// A nonzero result has the sign of the left argument: 5|-1-2147483647 is 2, but -3|7 is -2, since
// 7 mod 3 is 1 and 1-3 is -2. A left argument of 0 returns the right one unchanged. The row
// -1|-2147483648 matters because the plain C++ remainder of those two operands is undefined.
TEST(Residue, IntegerResidueTakesTheLeftSign) {
    struct row { int32_t l, r, want; } rows[] = {
        {3, -7, 2},  {-3, 7, -2},  {-3, -7, -1}, {0, -7, -7},   {-1, 12345, 0},
        {1, -5, 0},  {8, -1, 7},   {6, -1, 5},   {-2147483647 - 1, 5, -2147483643},
        {-1, -2147483647 - 1, 0},  {7, 14, 0},   {5, -2147483647 - 1, 2},
    };
    for (const row& x : rows) EXPECT_EQ(integer_residue<int32_t>(x.l, x.r), x.want) << x.l << "|" << x.r;
    // The narrow types are tried at their limits, where a negated operand no longer fits: -128|127
    // is 127-128, or -1, and 127|-128 is -128+254, or 126.
    EXPECT_EQ(integer_residue<int8_t>(-128, -128), 0);
    EXPECT_EQ(integer_residue<int8_t>(-128, 127), -1);
    EXPECT_EQ(integer_residue<int8_t>(127, -128), 126);
    EXPECT_EQ(integer_residue<int16_t>(-32768, 32767), -1);
}

// The result is unsigned because the magnitude of the lowest int32_t, 2147483648, has no int32_t
// form; it comes back whole when the other argument is 0.
TEST(Residue, BinaryGcdOfMagnitudes) {
    struct row { int32_t l, r; uint32_t want; } rows[] = {
        {12, 18, 6}, {-12, 18, 6}, {0, -7, 7}, {0, 0, 0}, {1, 1, 1}, {17, 5, 1}, {48, -36, 12},
        {-2147483647 - 1, 6, 2}, {-2147483647 - 1, 0, 2147483648u}, {0, -2147483647 - 1, 2147483648u},
        {2147483647, 2147483647, 2147483647}, {65536, 65537, 1}, {1 << 30, 3 << 20, 1 << 20},
    };
    for (const row& x : rows) EXPECT_EQ(int32_gcd(x.l, x.r), x.want) << x.l << "∨" << x.r;
}

// The tolerance applies to the quotient. In doubles 0.3÷0.1 falls just below 3, so at 1e-14 it
// counts as whole and the residue is 0; at tolerance 0 two whole steps are taken off and nearly
// 0.1 remains. Likewise 1e-15÷1 counts as 0.
TEST(Residue, FloatResidueIsTolerant) {
    struct row { double l, r, t, want; } rows[] = {
        {3, -7, 1e-14, 2},       {-3, 7, 1e-14, -2},     {0, 5, 1e-14, 5},      {5, 0, 1e-14, 0},
        {0.1, 0.3, 1e-14, 0},    {1, 1e-15, 1e-14, 0},   {1, 0.5, 1e-14, 0.5},  {2.5, -8, 1e-14, 2},
        {1, -0.25, 1e-14, 0.75}, {0.1, 0.3, 0, 0.3 - 2 * 0.1},
        // The quotient vanishes: R itself when the signs agree, else 0.
        {1e300, 1e-300, 1e-14, 1e-300}, {1e300, -1e-300, 1e-14, 0}, {-1e300, -1e-300, 0, -1e-300},
        // The quotient overflows: 0, and the flag is taken.
        {1e-300, 1e300, 1e-14, 0},
    };
    for (const row& x : rows) {
        // The flags are sticky, so they are cleared for each row; otherwise one raised by an
        // earlier row would fail this one.
        feclearexcept(FE_ALL_EXCEPT);
        EXPECT_DOUBLE_EQ(float_tolerant_residue(x.l, x.r, x.t), x.want) << x.l << "|" << x.r << " ct " << x.t;
        EXPECT_FALSE(fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID)) << x.l << "|" << x.r;
    }
}

// The extreme rows have quotients of 1E-12000 and 1E12000, both beyond the decQuad exponent range,
// so they exercise the cases where no usable quotient exists.
TEST(Residue, DecimalResidueIsTolerant) {
    decQuad t = D("1E-28"), zero = dq_zero();
    struct row { const char *l, *r, *want; } rows[] = {
        {"3", "-7", "2"},         {"-3", "7", "-2"},      {"0", "5", "5"},           {"0.1", "0.3", "0"},
        {"0.1", "1.05", "0.05"},  {"0.1", "-0.05", "0.05"}, {"1E6000", "1E-6000", "1E-6000"},
        {"-1E6000", "1E-6000", "0"}, {"1E-6000", "1E6000", "0"},
    };
    for (const row& x : rows) {
        decQuad z;
        dec_tolerant_residue(&z, D(x.l), D(x.r), t);
        EXPECT_TRUE(dec_same(z, D(x.want))) << x.l << "|" << x.r;
    }
    // A tolerance of 0 is exact: 1E-33 beside a whole quotient stays.
    decQuad z;
    // The right argument fills all 34 digits of a decQuad. Under the 1E-28 used above, its excess
    // of 1E-33 would be absorbed and the residue would be 0.
    dec_tolerant_residue(&z, D("1"), D("3.000000000000000000000000000000001"), zero);
    EXPECT_TRUE(dec_same(z, D("1E-33")));
    // The status is taken and dropped, so that nothing these rows may have left in it reaches a
    // later test.
    dq_status_take();
}

// The sign belongs to the numerator and the denominator stays positive: -2.25 gives -9 and 4, and
// 0 gives 0 and 1. Both tolerances must find the same pair, even for 1.0 / 3, which is not exactly
// a third.
TEST(Residue, FloatRationalApproximation) {
    struct row { double x, num, den; } rows[] = {
        {0.75, 3, 4}, {0.1, 1, 10}, {-0.5, -1, 2}, {5, 5, 1}, {1.0 / 3, 1, 3}, {-2.25, -9, 4}, {0, 0, 1},
        {2.0 / 3, 2, 3},
    };
    for (double t : {1e-14, 0.0}) {
        tolerance_float = t;
        for (const row& x : rows) {
            float_fraction f;
            ASSERT_EQ(signalled([&] { float_rational_approx(&f, x.x); }), 0u) << x.x;
            EXPECT_EQ(f.numerator, x.num) << x.x << " ct " << t;
            EXPECT_EQ(f.denominator, x.den) << x.x << " ct " << t;
        }
    }
    // The tolerance is a global and the loop ends with it at 0.
    tolerance_float = 1e-14;
}

TEST(Residue, GcdOfFractions) {
    tolerance_float = 1e-14;
    struct row { double l, r, want; } rows[] = {
        {0.5, 0.75, 0.25}, {12, 18, 6}, {-12, 18, 6}, {0, -7, 7}, {0, 0, 0}, {1.5, 2.5, 0.5}, {1e200, 3e200, 1e200},
        {2.5, -8, 0.5},
    };
    for (const row& x : rows) EXPECT_DOUBLE_EQ(float_gcd(x.l, x.r), x.want) << x.l << "∨" << x.r;

    tolerance_decimal = D("1E-28");
    struct drow { const char *l, *r, *want; } drows[] = {
        {"0.5", "0.75", "0.25"}, {"12", "-18", "6"}, {"0", "0", "0"}, {"0.1", "0.25", "0.05"},
    };
    for (const drow& x : drows) {
        decQuad z;
        dec_gcd(&z, D(x.l), D(x.r));
        EXPECT_TRUE(dec_same(z, D(x.want))) << x.l << "∨" << x.r;
    }
    decQuad g;
    dec_integer_gcd(&g, D("-48"), D("36"));
    EXPECT_TRUE(dec_same(g, D("12")));
}

// 1215⌶ on a scalar left in Rarg: the pair, or its error.
struct ibeam_case {
    // Called after fresh_workspace, so the argument is allocated in the workspace that the case
    // runs in.
    pocket* (*make)();
    // 0 means success; for any other value num and den are not looked at.
    uint32_t error;
    double num, den;
};

pocket* scalar_of(unsigned type, double x) {
    pocket* p = pocket_alloc(type, 0, 1);
    void* d = pocket_data(p);
    // Sixteen bytes are cleared whatever the type, so those after a short item are zero.
    memset(d, 0, 16);
    switch (type) {
    // Booleans are packed from the high bit down, so the first item is 0x80.
    case ET_BOOLEAN: *static_cast<uint8_t*>(d) = x != 0 ? 0x80 : 0; break;
    case ET_INT8: case ET_WCHAR8: *static_cast<int8_t*>(d) = int8_t(x); break;
    case ET_INT32: *static_cast<int32_t*>(d) = int32_t(x); break;
    // The second part is nonzero, so the value cannot pass for a real number.
    case ET_CMPX: *static_cast<acc_complex*>(d) = acc_complex{x, 1.0}; break;
    default: *static_cast<double*>(d) = x; break;
    }
    return p;
}

TEST(Residue, RationalApproximationIBeam) {
    ibeam_case cases[] = {
        {[] { return scalar_of(ET_FLOAT64, 0.75); }, 0, 3, 4},
        {[] { return scalar_of(ET_INT32, 5); }, 0, 5, 1},
        {[] { return scalar_of(ET_INT8, -3); }, 0, -3, 1},
        {[] { return scalar_of(ET_BOOLEAN, 1); }, 0, 1, 1},
        {[] { return scalar_of(ET_WCHAR8, 'a'); }, ERR_DOMAIN, 0, 0},
        {[] { return scalar_of(ET_CMPX, 1); }, ERR_DOMAIN, 0, 0},
        {[] { return test_support::vec(ET_INT8, {1, 2}); }, ERR_RANK, 0, 0},
    };
    for (const ibeam_case& c : cases) {
        fresh_workspace();
        test_support::put(3, c.make());
        uint32_t e = signalled([] { rational_approx_ibeam(); });
        EXPECT_EQ(e, c.error);
        if (e) continue;
        pocket* r = test_support::R();
        ASSERT_EQ(pocket_type(r), unsigned(ET_FLOAT64));
        ASSERT_EQ(pocket_rank(r), 1u);
        // The pair is floating point even for Boolean and integer arguments.
        EXPECT_EQ(test_support::values(r), (std::vector<double>{c.num, c.den}));
    }
}

}  // namespace

namespace {

// A vector of 64-bit integers (or rationals, stored as numerator and denominator pairs).
pocket* int64_vector(std::initializer_list<int64_t> xs, unsigned type = ET_INT64) {
    uint64_t n = xs.size();
    pocket* p = pocket_alloc(type, 1, n);
    // The first word of a vector holds its length; the items follow at pocket_data.
    p->w[0] = n;
    int64_t* d = static_cast<int64_t*>(pocket_data(p));
    uint64_t i = 0;
    for (int64_t x : xs) {
        if (type == ET_RATS) {
            // Each rational takes two slots, so 12 at index 1 is stored as 12 and 1 in d[2] and
            // d[3].
            d[2 * i] = x;
            d[2 * i + 1] = 1;
        } else {
            d[i] = x;
        }
        i++;
    }
    return p;
}

// Wide integer and rational arguments reach residue, divisor, multiple and
// quotient only through the conversions: a right result or a NONCE ERROR at
// every length, never a result made from unconverted data.
TEST(Residue, WideIntegerArgumentsAreNeverReadRaw) {
    // Nine results per function, of which the first n are compared; the last column is 0 with 0,
    // where divide gives 1. Rationals read as plain integers would start 12 1 12, and the second
    // divisor would come out as 1 instead of 12.
    struct row { unsigned code; double want[9]; } rows[] = {
        {TK_STILE, {6, 0, 4, 1, 4, 4, 2, 9, 0}},
        {TK_OR, {6, 12, 4, 1, 4, 4, 2, 9, 0}},
        {TK_AND, {12, 12, 36, 12, 12, 8, 20, 18, 0}},
        {TK_DIVIDE, {2, 1, 9, 0.75, 3, 2, 0.4, 2, 1}},
    };
    for (unsigned type : {unsigned(ET_INT64), unsigned(ET_RATS)})
        for (const row& r : rows)
            for (uint64_t n : {uint64_t(3), uint64_t(9)}) {
                fresh_workspace();
                pocket* l = int64_vector({12, 12, 36, 3, 12, 8, 4, 18, 0}, type);
                pocket* rr = test_support::vec(ET_INT32, {6, 12, 4, 4, 4, 4, 10, 9, 0});
                // Both vectors are built with nine items and then shortened through their length
                // word.
                l->w[0] = rr->w[0] = n;
                test_support::put(2, l);
                test_support::put(3, rr);
                // dyadic_scalar_apply takes no parameters: the function comes from PFUNCTION and
                // the arguments from registers 2 and 3.
                PFUNCTION = r.code;
                uint32_t e = signalled([] { dyadic_scalar_apply(); });
                if (e) {
                    EXPECT_EQ(e, uint32_t(ERR_NONCE)) << "type " << type << " code " << r.code << " n " << n;
                    continue;
                }
                EXPECT_EQ(test_support::values(test_support::R()), std::vector<double>(r.want, r.want + n))
                    << "type " << type << " code " << r.code << " n " << n;
            }
}

}  // namespace

}  // namespace residue_test
