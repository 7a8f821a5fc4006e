// The single-element path: results and their element types over the type
// pairs, the ⎕FR switch, the errors with their lines, the reuse of argument
// pockets, the shared results, and the hand-over to the general drivers.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include "arith.h"
#include "evaluator.h"
#include "single.h"
#include "sysvars.h"
#include "test_support.h"

namespace scalarscalar_test {

namespace {

using test_support::fails;
using test_support::fresh_workspace;
using test_support::put;
using test_support::R;
using test_support::release;

// A simple scalar: integers and floats from x, cmpx from (x, y), decimals from text.
struct value {
    // Selects which of the other fields make() reads: x for integers, floats and character codes,
    // x with y for cmpx, text for decimals.
    unsigned type;
    double x = 0, y = 0;
    // Read only in make()'s decimal case, so it can stay null for the other types; D() is the
    // helper that fills it.
    const char* text = nullptr;
};
value B(int v) { return {ET_BOOLEAN, double(v)}; }
value I8(int v) { return {ET_INT8, double(v)}; }
value I16(int v) { return {ET_INT16, double(v)}; }
// Takes a double, unlike the narrower helpers, so a row can write -2147483648.0 directly; a double
// holds the whole 32-bit integer range exactly.
value I32(double v) { return {ET_INT32, v}; }
value F(double v) { return {ET_FLOAT64, v}; }
value Z(double re, double im) { return {ET_CMPX, re, im}; }
// x and y stay 0 here, so a failure message that prints l.x or r.x shows 0 for a decimal argument,
// whatever its text says.
value D(const char* t) { return {ET_DECF_DPD, 0, 0, t}; }
// The character code travels in x. The same code can be given in another width through the second
// parameter, which lets C(233) meet C(233, ET_WCHAR32) in the equality rows.
value C(unsigned code, unsigned type = ET_WCHAR8) { return {type, double(code)}; }

// Builds a rank 0 pocket, which has no shape words, so the data starts at w[0]. The pocket belongs
// to the caller and should go into a register before anything else allocates.
pocket* make(const value& v) {
    pocket* p = pocket_alloc(v.type, 0, 1);
    p->w[0] = 0;  // cmpx and decimals fill their second word themselves
    switch (v.type) {
    // A Boolean array is packed from the top bit of its first byte, so a single 1 is 0x80 and not
    // 1; shown() and number() read bit 7 back for the same reason.
    case ET_BOOLEAN: p->w[0] = v.x != 0 ? 0x80 : 0; break;
    // Going through int64_t keeps a negative double well defined, and the mask then cuts the sign
    // extension to the element's width. I8(-7) becomes 0xFFFFFFFFFFFFFFF9 and is stored as 0xF9,
    // with the unused upper bytes zero.
    case ET_INT8: case ET_INT16: case ET_INT32: case ET_INT64: p->w[0] = uint64_t(int64_t(v.x)) & (v.type == ET_INT64 ? ~0ull : v.type == ET_INT32 ? 0xFFFFFFFFull : v.type == ET_INT16 ? 0xFFFF : 0xFF); break;
    case ET_FLOAT64: memcpy(p->w, &v.x, 8); break;
    case ET_CMPX: memcpy(p->w, &v.x, 8); memcpy(&p->w[1], &v.y, 8); break;
    // A decimal is 16 bytes, so this copy fills both w[0] and w[1].
    case ET_DECF_DPD: { decQuad d = dq_from_string(v.text); memcpy(p->w, &d, 16); break; }
    default: p->w[0] = uint64_t(v.x); break;  // characters
    }
    return p;
}

// Assigns through sysvar_assign, which takes the value from the right argument register. That
// register is overwritten and then emptied here, so a test must set its system variables before it
// places its arguments.
void set_sysvar(int id, pocket* p) {
    put(REG_RARG, p);
    // A static can be named inside a lambda that captures nothing, which is how the id reaches the
    // call below.
    static int which;
    which = id;
    EXPECT_EQ(test_support::signalled([] { sysvar_assign(which); }), 0u) << "system variable " << id;
    release_register(Rarg);
}
void set_fr(int v) { set_sysvar(SV_FR, scalar_int_array(v)); }
void set_ct(double v) { set_sysvar(SV_CT, float_scalar(v)); }
void set_div(int v) { set_sysvar(SV_DIV, scalar_int_array(v)); }

// The result as text: its element type and value, so one string checks both.
std::string shown(pocket* p) {
    // Room for a type name and the widest value printed below, such as two %.17g numbers joined by
    // J.
    char buf[80];
    const char* t = element_type_name[pocket_type(p)];
    switch (pocket_type(p)) {
    case ET_BOOLEAN: snprintf(buf, sizeof buf, "%s %d", t, int(p->w[0] >> 7 & 1)); break;
    // The cast to the element's own width restores the sign: a stored 0xFF prints as -1, not 255.
    // The two wider integer cases work the same way.
    case ET_INT8: snprintf(buf, sizeof buf, "%s %d", t, int(int8_t(p->w[0]))); break;
    case ET_INT16: snprintf(buf, sizeof buf, "%s %d", t, int(int16_t(p->w[0]))); break;
    case ET_INT32: snprintf(buf, sizeof buf, "%s %d", t, int(int32_t(p->w[0]))); break;
    // Seventeen significant digits tell neighbouring doubles apart, so 0.1+0.2 prints as
    // 0.30000000000000004 and cannot pass for 0.3.
    case ET_FLOAT64: snprintf(buf, sizeof buf, "%s %.17g", t, ss_double(p)); break;
    case ET_CMPX: snprintf(buf, sizeof buf, "%s %.17gJ%.17g", t, ss_complex(p).re, ss_complex(p).im); break;
    case ET_DECF_DPD: { char d[64]; snprintf(buf, sizeof buf, "%s %s", t, dq_to_string(ss_decimal(p), d)); break; }
    // A type without a case prints as its name and a question mark, which matches no expected
    // string, so an unforeseen result type fails the comparison instead of slipping through.
    default: snprintf(buf, sizeof buf, "%s ?", t);
    }
    return buf;
}

struct Single : ::testing::Test {
    void SetUp() override {
        fresh_workspace();
        axis_register = 0;
    }
    // Arguments go straight into their registers: a pocket kept in a local
    // would go stale at the next allocation.
    void args(const value& l, const value& r) {
        // The left pocket must be in its register before make(r) allocates, so the two lines
        // cannot be merged into locals first.
        put(REG_LARG, make(l));
        put(REG_RARG, make(r));
        // An empty result register at the start means that a pocket found there afterwards came
        // from the call under test.
        release_register(Rslt);
    }
    // The error number, 0 when the result is in Rslt.
    uint32_t dyadic(unsigned code, const value& l, const value& r) {
        args(l, r);
        // The entry takes its function from PFUNCTION and not from a parameter, so the code has to
        // be in place before the call.
        PFUNCTION = code;
        return test_support::signalled([] { scalarscalar_entry(); });
    }
};

// One row: the function, its arguments, the ⎕FR to run under, and the type and value in the form
// shown() gives.
struct dyadic_case {
    unsigned code;
    value l, r;
    int fr;
    const char* expect;
};

TEST_F(Single, ArithmeticOverTypePairs) {
    // Many rows sit on a type's edge. 127+1 is 128, one past int8, so it becomes int16.
    // 46340×46340 is 2147395600 and still fits int32, while 65536×32768 is 2147483648, one too
    // many, and moves to float64. The residue takes the sign of the left argument: 3|¯7 is ¯7+9,
    // or 2. For 1J1|2J3 the quotient is 2.5J0.5; its fractions add up to 1, so the complex floor
    // is 3, and 2J3 minus 3J3 leaves ¯1.
    const dyadic_case cases[] = {
        // integers: the narrowest type, overflow of 32 bits exact in the wider type
        {TK_PLUS, B(1), B(1), 645, "int8 2"},
        {TK_MINUS, B(0), B(1), 645, "int8 -1"},
        {TK_PLUS, I8(127), B(1), 645, "int16 128"},
        {TK_MINUS, I8(-128), B(1), 645, "int16 -129"},
        {TK_PLUS, I32(2147483647), B(1), 645, "float64 2147483648"},
        {TK_MINUS, I32(-2147483648.0), B(1), 645, "float64 -2147483649"},
        {TK_PLUS, I32(2147483647), B(1), 1287, "decf_dpd 2147483648"},
        {TK_TIMES, I32(2147483647), I32(2147483647), 1287, "decf_dpd 4611686014132420609"},
        {TK_TIMES, I32(2147483647), I32(2147483647), 645, "float64 4.6116860141324206e+18"},
        {TK_TIMES, I32(65536), I32(32768), 645, "float64 2147483648"},
        {TK_TIMES, I32(46340), I32(46340), 645, "int32 2147395600"},
        {TK_TIMES, I8(127), I8(127), 645, "int16 16129"},
        {TK_TIMES, I16(32767), I16(32767), 645, "int32 1073676289"},
        {TK_TIMES, B(0), I32(2147483647), 645, "int8 0"},
        // floats: whole results narrow, ⎕FR chooses the domain
        {TK_PLUS, F(1.5), F(1.5), 645, "int8 3"},
        {TK_MINUS, F(0.5), F(0.5), 645, "int8 0"},
        {TK_TIMES, F(7.5), I8(2), 645, "int8 15"},
        {TK_PLUS, F(0.1), F(0.2), 645, "float64 0.30000000000000004"},
        {TK_PLUS, F(0.1), F(0.2), 1287, "decf_dpd 0.3"},
        {TK_PLUS, B(1), F(0.5), 1287, "decf_dpd 1.5"},
        {TK_TIMES, F(1e308), F(1e308), 1287, "decf_dpd 1E+616"},
        {TK_TIMES, B(1), F(1e200), 645, "float64 9.9999999999999997e+199"},
        {TK_PLUS, D("1E-400"), F(0.5), 645, "float64 0.5"},
        {TK_PLUS, D("2.5"), I8(1), 645, "float64 3.5"},
        {TK_PLUS, D("12.000"), D("0"), 1287, "int8 12"},
        {TK_TIMES, D("1E20"), D("1E20"), 1287, "decf_dpd 1E+40"},
        // complex: binary whatever ⎕FR holds; imaginary 0 is real
        {TK_PLUS, Z(1, 2), Z(1, -2), 645, "int8 2"},
        {TK_MINUS, Z(1, 2), I8(1), 1287, "cmpx 0J2"},
        {TK_MINUS, Z(1e308, 1), Z(1e308, 1), 645, "int8 0"},
        {TK_TIMES, Z(0, 1), Z(0, 1), 645, "int8 -1"},
        {TK_TIMES, B(1), Z(3, 4), 645, "cmpx 3J4"},
        // ÷: whole quotients are integers; complex quotients by Smith's method
        {TK_DIVIDE, I8(6), I8(3), 645, "int8 2"},
        {TK_DIVIDE, I8(7), I8(2), 645, "float64 3.5"},
        {TK_DIVIDE, I8(7), I8(2), 1287, "decf_dpd 3.5"},
        {TK_DIVIDE, I8(6), I8(3), 1287, "int8 2"},
        {TK_DIVIDE, B(1), I8(3), 1287, "decf_dpd 0.3333333333333333333333333333333333"},
        {TK_DIVIDE, I32(2147483647), B(1), 645, "int32 2147483647"},
        {TK_DIVIDE, F(4294967296.0), I8(2), 645, "float64 2147483648"},
        {TK_DIVIDE, Z(1, 1), Z(1, 1), 645, "int8 1"},
        {TK_DIVIDE, Z(0, 2), I8(2), 645, "cmpx 0J1"},
        // |: integers exactly, reals tolerantly, complex by the complex floor
        {TK_STILE, B(0), I8(5), 645, "int8 5"},
        {TK_STILE, B(1), I8(5), 645, "int8 0"},
        {TK_STILE, I8(3), I8(-7), 645, "int8 2"},
        {TK_STILE, I8(-3), I8(7), 645, "int8 -2"},
        {TK_STILE, I8(-3), I8(-7), 645, "int8 -1"},
        {TK_STILE, I8(-1), I32(-2147483648.0), 645, "int8 0"},
        {TK_STILE, B(0), I32(-2147483648.0), 645, "int32 -2147483648"},
        {TK_STILE, B(1), F(2.5), 645, "float64 0.5"},
        {TK_STILE, B(1), F(2.5), 1287, "decf_dpd 0.5"},
        {TK_STILE, F(0.1), F(0.3), 645, "int8 0"},
        {TK_STILE, I8(3), F(7.5), 645, "float64 1.5"},
        {TK_STILE, F(2.5), I8(5), 645, "int8 0"},
        {TK_STILE, Z(1, 1), Z(2, 3), 645, "int8 -1"},
        {TK_STILE, B(0), Z(3, 4), 645, "cmpx 3J4"},
    };
    for (const dyadic_case& c : cases) {
        // Must come before dyadic() places the arguments, because setting a system variable uses
        // and empties the right argument register.
        set_fr(c.fr);
        uint32_t e = dyadic(c.code, c.l, c.r);
        EXPECT_EQ(e, 0u) << c.expect;
        // The result is read only after success, since a failed call leaves no pocket to look at;
        // the loop goes on to the next row either way.
        if (e == 0) EXPECT_EQ(shown(R()), c.expect) << "code " << c.code << " ⎕FR " << c.fr << " expecting " << c.expect;
    }
}

// One failing call: source and line are where the error must be reported from. A null source means
// that only the error number is checked, for errors whose origin is not fixed.
struct error_case {
    unsigned code;
    value l, r;
    int fr, div;
    const char* source;
    uint32_t line;
};

TEST_F(Single, ErrorsCarryTheirLineAndLeaveTheRegisters) {
    // Overflow depends on the domain that ⎕FR selects. 1e308+1e308 is 2e308, above the largest
    // double of about 1.8e308. D("1E400") is a valid decimal but has no finite double, so it fails
    // under 645 even when only 1 is added or it is merely compared. Under 1287 the limit is the
    // decimal format's own: 9E6144 doubled passes it, and 1E6000 divided by 1E¯1000 would be
    // 1E7000.
    const error_case cases[] = {
        {TK_PLUS, C('a'), I8(1), 645, 0, "scalarscalar", 25},
        {TK_PLUS, I8(1), C('a', ET_WCHAR32), 645, 0, "scalarscalar", 25},
        {TK_TIMES, C('a'), C('b'), 645, 0, "scalarscalar", 25},
        {TK_PLUS, F(1e308), F(1e308), 645, 0, "scalarscalar", 30},
        {TK_TIMES, F(1e200), F(1e200), 645, 0, "scalarscalar", 30},
        {TK_PLUS, D("1E400"), I8(1), 645, 0, "scalarscalar", 30},
        {TK_TIMES, D("1E400"), F(2), 645, 0, "scalarscalar", 30},
        {TK_PLUS, Z(1e308, 1), F(1e308), 645, 0, "scalarscalar", 34},
        {TK_TIMES, Z(1e200, 1), Z(1e200, 1), 645, 0, "scalarscalar", 34},
        {TK_PLUS, D("9E6144"), D("9E6144"), 1287, 0, "scalarscalar", 38},
        {TK_TIMES, D("1E5000"), D("1E5000"), 1287, 0, "scalarscalar", 38},
        // a genuine overflow by a tiny divisor is an error under either ⎕DIV
        {TK_DIVIDE, F(1e300), F(1e-15), 645, 1, "scalarscalar", 30},
        {TK_DIVIDE, F(1e300), F(1e-15), 645, 0, "scalarscalar", 30},
        {TK_DIVIDE, D("1E6000"), D("1E-1000"), 1287, 1, "scalarscalar", 38},
        // a complex quotient that overflows, and a complex zero divisor
        {TK_DIVIDE, Z(1e308, 1e308), Z(1e-10, 0), 645, 1, nullptr, 0},  // the complex library's or ours
        {TK_DIVIDE, Z(3, 4), I8(0), 645, 0, "z", 160},
        // ordering: characters, and complex numbers off the real line
        {TK_LESS, C('a'), C('b'), 645, 0, "scalarscalar", 26},
        {TK_LESS_EQ, C('a'), I8(1), 645, 0, "scalarscalar", 26},
        {TK_LESS, Z(3, 1), I8(4), 645, 0, "scalarscalar", 72},
        {TK_GREATER, Z(3, 1), Z(3, 1), 645, 0, "scalarscalar", 72},
        {TK_LESS, Z(3, 1), I8(4), 1287, 0, "scalarscalar", 46},
        {TK_LESS_EQ, D("1E400"), F(1), 645, 0, "scalarscalar", 30},
        {TK_EQUAL, D("1E400"), F(1), 645, 0, "scalarscalar", 30},
    };
    for (const error_case& c : cases) {
        set_fr(c.fr);
        set_div(c.div);
        args(c.l, c.r);
        // The register contents are noted after both arguments are in place, to prove below that
        // the failing call neither consumed nor replaced them.
        word l = Larg.pocket, r = Rarg.pocket;
        PFUNCTION = c.code;
        EXPECT_EQ(test_support::signalled([] { scalarscalar_entry(); }), uint32_t(ERR_DOMAIN));
        EXPECT_EQ(Larg.pocket, l);
        EXPECT_EQ(Rarg.pocket, r);
        // args() emptied this register, so a nonzero value here would be a partial result left
        // behind by the error.
        EXPECT_EQ(Rslt.pocket, 0u);
        // The same arguments are run a second time, now to capture the source and line. This
        // relies on the first failure having left both argument registers as they were, which the
        // checks above establish.
        test_support::failure f = fails([] { scalarscalar_entry(); });
        EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN)) << c.line;
        // The error number has been checked by now; only the comparison of the origin is skipped.
        if (!c.source) continue;
        EXPECT_STREQ(f.source, c.source) << c.line;
        EXPECT_EQ(f.line, c.line) << c.source;
    }
    // The monadic entry reports a character argument at a line of its own, 24, where the dyadic
    // arithmetic rows expect 25.
    put(REG_RARG, make(C('a', ET_WCHAR16)));
    PFUNCTION = TK_DOWNSTILE;
    test_support::failure f = fails([] { scalarscalar_monadic_entry(); });
    EXPECT_EQ(f.line, 24u);
    // Under 645 the decimal argument has to become a double, and 1E400 does not fit one, so floor
    // fails at the same line as the dyadic overflows.
    set_fr(645);
    put(REG_RARG, make(D("1E400")));
    PFUNCTION = TK_DOWNSTILE;  // the error path cleared it
    f = fails([] { scalarscalar_monadic_entry(); });
    EXPECT_EQ(f.line, 30u);
}

// A result of any type as a number (the real part of a complex one).
double number(pocket* p) {
    switch (pocket_type(p)) {
    case ET_BOOLEAN: return double(p->w[0] >> 7 & 1);
    case ET_INT8: return int8_t(p->w[0]);
    case ET_INT16: return int16_t(p->w[0]);
    case ET_INT32: return int32_t(p->w[0]);
    case ET_INT64: return double(int64_t(p->w[0]));
    case ET_FLOAT64: return ss_double(p);
    case ET_CMPX: return ss_complex(p).re;
    case ET_DECF_DPD: return dq_to_double(ss_decimal(p));
    // NAN compares unequal to everything, itself included, so a result of an unexpected type fails
    // the caller's EXPECT_EQ.
    default: return NAN;
    }
}

struct handover_case {
    unsigned code;
    value l, r;
    int fr, div;
    double expect;
};

// Zero divisors and mixed complex and decimal are the general driver's.
TEST_F(Single, HandOverToTheGeneralDriver) {
    // The expected value follows ⎕DIV: 0÷0 is 1 under 0, while 5÷0 is 0 under 1. The complex rows
    // compare real parts only: 3J4+1 is 4J4 and gives 4, and 2×3J4 is 6J8 and gives 6.
    const handover_case cases[] = {
        {TK_DIVIDE, I8(0), I8(0), 645, 0, 1},
        {TK_DIVIDE, I8(5), B(0), 645, 1, 0},
        {TK_DIVIDE, F(1.5), F(0), 645, 1, 0},
        {TK_DIVIDE, F(1.5), D("0"), 1287, 1, 0},
        {TK_PLUS, Z(3, 4), D("1"), 645, 0, 4},
        {TK_TIMES, D("2"), Z(3, 4), 645, 0, 6},
    };
    for (const handover_case& c : cases) {
        set_fr(c.fr);
        set_div(c.div);
        // This one stops the test on an error, because the next line reads the result pocket.
        ASSERT_EQ(dyadic(c.code, c.l, c.r), 0u) << c.code;
        EXPECT_EQ(number(R()), c.expect) << c.code;
    }
    // With ⎕DIV 0 a nonzero dividend over zero is an error, unlike the 0÷0 row above, which
    // succeeds under the same setting.
    set_div(0);
    args(I8(1), I8(0));
    PFUNCTION = TK_DIVIDE;
    test_support::failure f = fails([] { scalarscalar_entry(); });
    EXPECT_EQ(f.en, uint32_t(ERR_DOMAIN));
    EXPECT_STRNE(f.source, "scalarscalar");  // decided by the driver
}

// Types without cells never reach a cell: the drivers answer or signal.
TEST_F(Single, PairsWithoutCellsTakeTheDrivers) {
    for (unsigned code : {TK_PLUS, TK_TIMES, TK_STILE, TK_LESS, TK_EQUAL, TK_NOT_EQUAL, TK_AND}) {
        // 2 to the power 40 is 1099511627776, too wide for int32, so the scalar is made as int64;
        // the assertion further down confirms it before the call relies on it.
        put(REG_LARG, int_scalar_from_i64(int64_t(1) << 40));  // an int64 scalar
        put(REG_RARG, make(B(1)));
        release_register(Rslt);
        ASSERT_EQ(pocket_type(as_pocket(Larg.pocket)), unsigned(ET_INT64));
        PFUNCTION = code;
        test_support::failure f = fails([] { scalarscalar_entry(); });
        // Either outcome is accepted, as long as it did not come from a cell: a result must exist,
        // or the error must name a source other than scalarscalar.
        EXPECT_TRUE(f.en == 0 ? Rslt.pocket != 0 : strcmp(f.source, "scalarscalar") != 0) << code;
    }
    // The same check for the one-argument entry, with a negative int64 that is likewise out of
    // int32 range.
    put(REG_RARG, int_scalar_from_i64(-(int64_t(1) << 40)));
    release_register(Rslt);
    PFUNCTION = TK_DOWNSTILE;
    test_support::failure f = fails([] { scalarscalar_monadic_entry(); });
    EXPECT_TRUE(f.en == 0 ? Rslt.pocket != 0 : strcmp(f.source, "scalarscalar") != 0);
    // a vector beside a scalar goes to the driver
    put(REG_LARG, test_support::vec(ET_INT8, {1, 2}));
    put(REG_RARG, make(I8(3)));
    release_register(Rslt);
    PFUNCTION = TK_PLUS;
    // Called without an error wrapper, since 1 2+3 has to succeed and give 4 5.
    scalarscalar_entry();
    EXPECT_EQ(test_support::values(R()), test_support::V({4, 5}));
}

// One comparison under a given ⎕CT and ⎕FR; expect is the truth value, 1 or 0, which the test
// turns into the matching shared pocket.
struct compare_case {
    unsigned code;
    value l, r;
    double ct;
    int fr;
    int expect;
};

// Answers are the shared 0 and 1; ≥ and < swap the arguments, > and < negate.
TEST_F(Single, ComparisonsAreTolerantOnlyForFractions) {
    // Differs from 1 by about 1e-15, so it equals 1 under ⎕CT 1e-14 and differs from it under ⎕CT
    // 0. The row with 1 + 1e-13 lies just outside the same tolerance.
    const double e = 1 + 1e-15;
    // Tolerance is relative, so nothing but zero equals zero: ¯1e¯300 is still less than 0 at ⎕CT
    // 1e-14. In the decimal domain ⎕CT does not decide: 1 plus 1E¯31 counts as 1, but 1 plus 1E¯24
    // does not, although ⎕CT is 1e-14 in both rows. Characters compare by code across widths, yet
    // 'a' does not equal the number 97. A complex number with imaginary part 0 can be ordered as a
    // real.
    const compare_case cases[] = {
        {TK_LESS_EQ, F(e), I8(1), 1e-14, 645, 1},
        {TK_GREATER, F(e), I8(1), 1e-14, 645, 0},
        {TK_LESS, I8(1), F(e), 1e-14, 645, 0},
        {TK_GREAT_EQ, I8(1), F(e), 1e-14, 645, 1},
        {TK_LESS_EQ, F(e), I8(1), 0, 645, 0},
        {TK_GREATER, F(e), I8(1), 0, 645, 1},
        {TK_LESS_EQ, I8(3), I8(2), 1e-10, 645, 0},
        {TK_LESS_EQ, B(1), I8(-128), 1e-14, 645, 0},
        {TK_GREAT_EQ, I32(-5), I16(-5), 1e-14, 645, 1},
        {TK_LESS_EQ, I8(0), F(-1e-300), 1e-14, 645, 0},
        {TK_GREAT_EQ, F(-1e-300), I8(0), 1e-14, 645, 0},
        {TK_LESS, Z(3, 0), I8(4), 1e-14, 645, 1},
        {TK_GREATER, I8(4), Z(3, 0), 1e-14, 1287, 1},
        {TK_LESS_EQ, D("0.1"), F(0.1), 1e-14, 1287, 1},
        {TK_LESS_EQ, F(0.5), I8(1), 1e-14, 1287, 1},
        {TK_LESS_EQ, I8(1), F(0.5), 1e-14, 1287, 0},
        {TK_LESS, F(0.5), I8(1), 1e-14, 1287, 1},
        {TK_GREATER, D("1.0000000000000000000000000000001"), I8(1), 1e-14, 1287, 0},
        {TK_GREATER, D("1.000000000000000000000001"), I8(1), 1e-14, 1287, 1},
        {TK_GREAT_EQ, D("-2"), D("-1"), 1e-14, 1287, 0},
        {TK_GREATER, F(0.1), D("0.1"), 0, 1287, 0},
        {TK_EQUAL, F(1), B(1), 1e-14, 645, 1},
        {TK_EQUAL, I8(1), F(e), 1e-14, 645, 1},
        {TK_EQUAL, I8(1), F(1 + 1e-13), 1e-14, 645, 0},
        {TK_EQUAL, I8(1), F(e), 0, 645, 0},
        {TK_EQUAL, I8(0), F(1e-300), 1e-14, 645, 0},
        {TK_NOT_EQUAL, I16(300), I32(300), 1e-14, 645, 0},
        {TK_EQUAL, C('a'), I8(97), 1e-14, 645, 0},
        {TK_NOT_EQUAL, C('a'), I8(97), 1e-14, 645, 1},
        {TK_EQUAL, C(233), C(233, ET_WCHAR32), 1e-14, 645, 1},
        {TK_EQUAL, C('a', ET_WCHAR16), C('b'), 1e-14, 645, 0},
        {TK_EQUAL, Z(3, 0), I8(3), 1e-14, 1287, 1},
        {TK_EQUAL, Z(3, 4), I8(3), 1e-14, 645, 0},
        {TK_EQUAL, Z(1, 1), Z(1, 1.000000000000001), 1e-14, 1287, 1},
        {TK_EQUAL, F(0.1), D("0.1"), 1e-14, 1287, 1},
        {TK_EQUAL, D("1.0000000000000000000000000000001"), I8(1), 1e-14, 1287, 1},
        {TK_EQUAL, D("1.000000000000000000000001"), I8(1), 1e-14, 1287, 0},
        {TK_EQUAL, D("-1"), I8(1), 1e-14, 1287, 0},
        {TK_EQUAL, F(0.1), D("0.1"), 1e-14, 645, 1},
        {TK_EQUAL, Z(2, 0), D("2"), 1e-14, 645, 1},
        {TK_EQUAL, Z(2, 1), D("2"), 1e-14, 1287, 0},
    };
    for (const compare_case& c : cases) {
        set_fr(c.fr);
        set_ct(c.ct);
        ASSERT_EQ(dyadic(c.code, c.l, c.r), 0u) << c.code;
        // Compares pocket identity and not the value: a separately allocated scalar holding the
        // right answer would fail here.
        EXPECT_EQ(Rslt.pocket, as_word(c.expect ? shared_one() : shared_zero()))
            << "code " << c.code << " " << c.l.x << " " << c.r.x << " ⎕CT " << c.ct << " ⎕FR " << c.fr;
    }
}

TEST_F(Single, ResultsReuseAnArgumentHeldByTheRegisterAlone) {
    // shared small integers come from the cache; no argument is taken
    dyadic(TK_MINUS, I8(3), I8(3));
    EXPECT_EQ(Rslt.pocket, as_word(scalar_int_array(0)));
    // Drops the extra reference that scalar_int_array handed out in the comparison above; it is
    // the same pocket that the result register holds.
    release(as_pocket(Rslt.pocket));
    EXPECT_NE(Larg.pocket, 0u);
    EXPECT_NE(Rarg.pocket, 0u);
    // an int16 result overwrites the right argument, else the left one
    args(I16(300), I16(300));
    word r = Rarg.pocket;
    // PFUNCTION stays at TK_PLUS for the remaining calls of this test, which set only their
    // arguments.
    PFUNCTION = TK_PLUS;
    scalarscalar_entry();
    EXPECT_EQ(Rslt.pocket, r);
    EXPECT_EQ(Rarg.pocket, 0u);
    EXPECT_EQ(shown(R()), "int16 600");
    // 300+1 is 301 and needs int16. The Boolean on the right is not reused for it, so the left
    // pocket becomes the result and its register is emptied.
    args(I16(300), B(1));
    word l = Larg.pocket;
    scalarscalar_entry();
    EXPECT_EQ(Rslt.pocket, l);
    EXPECT_EQ(Larg.pocket, 0u);
    EXPECT_EQ(shown(R()), "int16 301");
    // an int32 result from int16 arguments needs a new pocket
    args(I16(32767), I16(1));
    l = Larg.pocket, r = Rarg.pocket;
    scalarscalar_entry();
    EXPECT_NE(Rslt.pocket, l);
    EXPECT_NE(Rslt.pocket, r);
    EXPECT_EQ(shown(R()), "int32 32768");
    // a float64 argument held elsewhere is never written
    args(F(1.25), F(1.5));
    // The second reference stands for a holder outside the register. It makes the right pocket
    // ineligible although it is the preferred one, so the left is overwritten with 2.75 and the
    // right must still read 1.5.
    add_ref(as_pocket(Rarg.pocket));
    l = Larg.pocket, r = Rarg.pocket;
    scalarscalar_entry();
    EXPECT_EQ(Rslt.pocket, l);
    EXPECT_EQ(Larg.pocket, 0u);
    EXPECT_EQ(shown(R()), "float64 2.75");
    EXPECT_EQ(shown(as_pocket(r)), "float64 1.5");
    release(as_pocket(r));
    args(F(1.25), F(1.5));
    // With both arguments held elsewhere there is nothing to overwrite, and the result needs a
    // third pocket.
    add_ref(as_pocket(Larg.pocket));
    add_ref(as_pocket(Rarg.pocket));
    l = Larg.pocket, r = Rarg.pocket;
    scalarscalar_entry();
    EXPECT_NE(Rslt.pocket, l);
    EXPECT_NE(Rslt.pocket, r);
    release(as_pocket(l));
    release(as_pocket(r));
    // with a narrowed cache an int8 result may take over a Boolean argument
    small_int_cache_build(5, 6);
    args(B(1), B(1));
    r = Rarg.pocket;
    scalarscalar_entry();
    EXPECT_EQ(Rslt.pocket, r);
    EXPECT_EQ(shown(R()), "int8 2");
    // Run last, so that it covers all the moves, overwrites and extra references made above.
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST_F(Single, AndOrOfTheSharedBooleansMoveTheDecidingPocket) {
    // The right argument alone picks the pocket: for ∧ the left one moves when the right is 1, for
    // ∨ when the right is 0. So 0∧1 and 1∧1 both give the left pocket, and 0∧0 and 1∧0 the right
    // one.
    struct { unsigned code; bool l, r; bool left_wins; } cases[] = {
        {TK_AND, 0, 0, false}, {TK_AND, 1, 0, false}, {TK_AND, 0, 1, true}, {TK_AND, 1, 1, true},
        {TK_OR, 0, 0, true}, {TK_OR, 1, 0, true}, {TK_OR, 0, 1, false}, {TK_OR, 1, 1, false},
    };
    for (auto& c : cases) {
        // The register needs a reference of its own on the shared pocket, because it gives that
        // reference up when it is released.
        put(REG_LARG, add_ref(c.l ? shared_one() : shared_zero()));
        put(REG_RARG, add_ref(c.r ? shared_one() : shared_zero()));
        release_register(Rslt);
        word l = Larg.pocket, r = Rarg.pocket;
        // Counted after the registers hold their references, so moving a pocket from an argument
        // to the result must leave both counts unchanged; a copied or dropped reference would show
        // as a difference of one.
        uint64_t zeros = shared_zero()->ref_count, ones = shared_one()->ref_count;
        PFUNCTION = c.code;
        scalarscalar_entry();
        EXPECT_EQ(Rslt.pocket, c.left_wins ? l : r);
        // When both arguments are the same value, l and r are the same pocket and the line above
        // cannot tell them apart; the emptied register shows which side was moved.
        EXPECT_EQ((c.left_wins ? Larg : Rarg).pocket, 0u);
        EXPECT_EQ(shared_zero()->ref_count, zeros);
        EXPECT_EQ(shared_one()->ref_count, ones);
    }
    // a 0 that is not the shared pocket takes the driver
    put(REG_LARG, make(B(0)));
    put(REG_RARG, add_ref(shared_one()));
    release_register(Rslt);
    scalarscalar_entry();
    EXPECT_NE(Larg.pocket, 0u);
    EXPECT_NE(Rarg.pocket, 0u);
    EXPECT_EQ(number(R()), 1.0);
}

// One call through a table cell: the table chooses between floor, ceiling and rounding, and the
// type of r chooses the cell within it.
struct monadic_case {
    const scalarscalar_monadic_table* table;
    value r;
    double ct;
    int fr;
    const char* expect;
};

TEST_F(Single, FloorCeilingAndRounding) {
    const scalarscalar_monadic_table *fl = &scalarscalar_floor, *ce = &scalarscalar_ceiling, *ro = &scalarscalar_round;
    // Rounding sends halves upwards: 2.5 gives 3 and ¯2.5 gives ¯2. The complex floor looks at the
    // sum of the fractions: 1.2J1.3 has 0.5, below 1, and gives 1J1. 1.5J1.6 has 1.1, and the
    // larger fraction steps up, giving 1J2; on the tie 1.5J1.5 the real part steps, giving 2J1.
    // Ceiling is the negated floor of the negated argument, so 1.5J1.6 gives 2J2. ¯1e¯15 floors to
    // 0 as a real, but as the real part of a complex number it floors to ¯1.
    const monadic_case cases[] = {
        {fl, F(2.5), 1e-14, 645, "int8 2"},
        {ce, F(2.5), 1e-14, 645, "int8 3"},
        {fl, F(-2.5), 1e-14, 645, "int8 -3"},
        {ro, F(2.5), 1e-14, 645, "int8 3"},
        {ro, F(-2.5), 1e-14, 645, "int8 -2"},
        {fl, F(2.99999999999999), 1e-14, 645, "int8 3"},
        {ce, F(3.00000000000001), 1e-14, 645, "int8 3"},
        {fl, F(2.99999999999999), 0, 645, "int8 2"},
        {ce, F(3.00000000000001), 0, 645, "int8 4"},
        {fl, F(1e20), 1e-14, 645, "float64 1e+20"},
        {fl, F(2147483647.5), 1e-14, 645, "int32 2147483647"},
        {fl, F(-1e-15), 1e-14, 645, "int8 0"},
        {fl, F(2.7), 1e-14, 1287, "int8 2"},
        {fl, F(1e40), 1e-14, 1287, "decf_dpd 1E+40"},
        {ro, D("2.5"), 1e-14, 1287, "int8 3"},
        {ce, D("-2.5"), 1e-14, 645, "int8 -2"},
        {fl, Z(1.5, 1.6), 1e-14, 645, "cmpx 1J2"},
        {fl, Z(1.7, 1.3), 1e-14, 645, "cmpx 2J1"},
        {fl, Z(1.2, 1.3), 1e-14, 645, "cmpx 1J1"},
        {fl, Z(1.5, 1.5), 1e-14, 645, "cmpx 2J1"},
        {ce, Z(1.5, 1.6), 1e-14, 645, "cmpx 2J2"},
        {fl, Z(-1.5, -1.6), 1e-14, 1287, "cmpx -2J-2"},
        {fl, Z(3, 0.2), 1e-14, 645, "int8 3"},
        {fl, Z(-1e-15, 1), 1e-14, 645, "cmpx -1J1"},
    };
    for (const monadic_case& c : cases) {
        set_fr(c.fr);
        set_ct(c.ct);
        put(REG_RARG, make(c.r));
        release_register(Rslt);
        // Calls the cell directly, indexed by element type, without going through the entry or
        // PFUNCTION; a row must therefore use a type that has a cell in its table.
        c.table->cell[c.r.type]();
        EXPECT_EQ(shown(R()), c.expect) << c.r.x << " ⎕FR " << c.fr;
    }
    // an integer is its own floor and ceiling: the very pocket moves
    for (unsigned code : {TK_DOWNSTILE, TK_UPSTILE}) {
        // ¯3 would fit int8, but the int32 pocket is handed over as it is, without narrowing.
        put(REG_RARG, make(I32(-3)));
        word r = Rarg.pocket;
        release_register(Rslt);
        PFUNCTION = code;
        scalarscalar_monadic_entry();
        EXPECT_EQ(Rslt.pocket, r);
        EXPECT_EQ(Rarg.pocket, 0u);
        // One reference proves a move: had the result shared the pocket with the argument
        // register, the count would be 2.
        EXPECT_EQ(as_pocket(r)->ref_count, 1u);
    }
}

}  // namespace

}  // namespace scalarscalar_test
