// The thread's decimal context, its status, and the conversions between
// decimals, integers, doubles, text and rounded digit strings.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include "dec_gamma.h"
#include "decquad.h"
#include "test_support.h"

namespace decctx_test {

namespace {

using test_support::D;
std::string text(const decQuad& v) {
    char b[64];
    return dq_to_string(v, b);
}

TEST(DecimalContext, NewThreadStartsHalfEvenWithNoFlags) {
    // Starting values that a new context would not hold, so the checks fail if the thread does not
    // store its own.
    uint32_t status = 99;
    int round = -1;
    std::thread t([&] {
        status = dec_context()->status;
        round = dec_context()->round;
        // Divides after the two reads, so the inexact flag it raises cannot reach the captured
        // status.
        dec_div(D("1"), D("3"));
    });
    // The lambda writes to this frame's locals by reference; they may be read only once the thread
    // has ended.
    t.join();
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(round, DEC_ROUND_HALF_EVEN);
}

TEST(DecimalContext, TakeStatusClearsErrorsAndKeepsInexact) {
    dec_take_status();
    dec_div(D("1"), D("3"));          // inexact
    dec_div(D("1"), D("0"));          // division by zero
    EXPECT_EQ(dec_take_status(), DEC_STATUS_DIVISION_BY_ZERO);
    EXPECT_EQ(dec_take_status(), 0u);
    // Inexact is left out of what dec_take_status returns and is also not cleared by it: the flag
    // from 1 ÷ 3 survives both takes.
    EXPECT_TRUE(dec_context()->status & DEC_IEEE_754_Inexact);
    // The sum, 1.8E6145, is above the largest decQuad, just under 1E6145.
    dec_add(D("9E6144"), D("9E6144"));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_OVERFLOW);
}

// n is the number of digits wanted and m the most places kept after the point; the tighter limit
// sets where rounding happens. The value reads as 0.digits × 10^point, so "1235" with point 3 is
// 123.5.
struct digits_case {
    const char* value;
    int n, m;
    const char* digits;
    int point;
    bool negative;
};

TEST(DecimalDigits, RoundsHalfAwayAndKeepsPlaces) {
    // 2.5 to one digit gives 3, where half-even would give 2. 999.96 to one place carries into
    // 1000.0, hence "10000" with point 4. Zeros pad the text to n digits, and a zero value has
    // point 1 and keeps its sign.
    const digits_case cases[] = {
        {"0", 3, 100, "000", 1, false},     {"-0", 3, 100, "000", 1, true},
        {"2.5", 1, 100, "3", 1, false},     {"9.96", 2, 100, "10", 2, false},
        {"0.004", 5, 2, "00000", 1, false}, {"0.7", 5, 0, "10000", 1, false},
        {"999.96", 5, 1, "10000", 4, false}, {"-123.456", 4, 100, "1235", 3, true},
        {"1E-3", 2, 100, "10", -2, false},
    };
    for (const digits_case& c : cases) {
        char buffer[64];
        int point = 0;
        bool negative = false;
        int count = dec_to_digits(D(c.value), c.n, c.m, &point, &negative, buffer);
        EXPECT_STREQ(buffer, c.digits) << c.value;
        EXPECT_EQ(count, int(strlen(c.digits))) << c.value;
        EXPECT_EQ(point, c.point) << c.value;
        EXPECT_EQ(negative, c.negative) << c.value;
    }
}

TEST(DecimalConversions, IntegersBothWays) {
    EXPECT_EQ(text(u64_to_dec(18446744073709551615ull)), "18446744073709551615");
    EXPECT_EQ(text(i64_to_dec(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(dec_to_i64_trunc(D("-2.9")), -2);
    EXPECT_EQ(dec_to_i64_trunc(D("2147483648")), 2147483648ll);
    EXPECT_EQ(dec_to_i64_trunc(D("-5000000000.7")), -5000000000ll);
    // The magnitude 2^63 does not fit a positive int64, so converting the digits first and
    // negating afterwards would overflow.
    EXPECT_EQ(dec_to_i64_trunc(D("-9223372036854775808")), INT64_MIN);
    dec_take_status();
    EXPECT_EQ(dec_to_u64_trunc(D("4294967296")), 4294967296ull);
    EXPECT_EQ(dec_to_u64_trunc(D("18446744073709551615")), 18446744073709551615ull);
    EXPECT_EQ(dec_take_status(), 0u);
    // A negative value yields 0 together with the invalid status; the status is what tells it from
    // a real zero.
    EXPECT_EQ(dec_to_u64_trunc(D("-3")), 0u);
    EXPECT_EQ(dec_take_status(), DEC_STATUS_INVALID);
    EXPECT_EQ(dec_to_i32_trunc(D("-7.9")), -7);
}

TEST(DecimalConversions, WholeNumbersIn32Bits) {
    int32_t v = 0;
    EXPECT_TRUE(dec_is_whole(D("2147483647"), &v));
    EXPECT_EQ(v, 2147483647);
    // Whole but one past INT32_MAX: the answer is false because the value must also fit the
    // output.
    EXPECT_FALSE(dec_is_whole(D("2147483648"), &v));
    // Wholeness goes by value, not by the stored exponent, so trailing zeros after the point do
    // not matter.
    EXPECT_TRUE(dec_is_whole(D("3.000"), &v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(dec_is_whole(D("3.5"), &v));
    EXPECT_FALSE(dec_is_whole(D("Infinity"), &v));
    EXPECT_FALSE(dec_is_whole(D("NaN"), &v));
}

TEST(DecimalConversions, DoublesByTheirShortestDigits) {
    EXPECT_EQ(text(double_to_dec(0.1)), "0.1");
    decQuad z = double_to_dec(-0.0);
    EXPECT_TRUE(dec_is_zero(z));
    // The sign of a negative zero is dropped in the conversion.
    EXPECT_FALSE(dec_is_signed(z));
    // No double equals 1e23 exactly; the shortest digits that identify the nearest one give 1E+23
    // rather than its long binary expansion.
    EXPECT_EQ(text(double_to_dec(1e23)), "1E+23");
    EXPECT_EQ(text(double_to_dec(5e-324)), "5E-324");
    EXPECT_EQ(dec_to_double_via_text(D("0.1")), 0.1);
}

TEST(DecimalConversions, Text) {
    EXPECT_EQ(text(text_to_dec(u"1E-3")), "0.001");
    dec_take_status();
    EXPECT_TRUE(dec_is_nan(text_to_dec(u"1\u20AC")));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_INVALID);
    char digits[34];
    int exponent;
    bool negative;
    dec_digits_raw(D("-12.5"), &exponent, &negative, digits);
    // The 34 digits are right-aligned with leading zeros and carry no terminator, so the length is
    // passed explicitly. With exponent -1, 125 stands for 12.5.
    EXPECT_EQ(std::string(digits, 34), std::string(31, '0') + "125");
    EXPECT_EQ(exponent, -1);
    EXPECT_TRUE(negative);
}

TEST(DecimalValues, ComparisonsWithNaNAndScaling) {
    decQuad nan = D("NaN"), one = D("1");
    EXPECT_FALSE(dec_eq(nan, nan));
    EXPECT_TRUE(dec_ne(nan, one));
    EXPECT_FALSE(dec_lt(nan, one) || dec_le(nan, one) || dec_gt(nan, one) || dec_ge(nan, one));
    EXPECT_TRUE(dec_is_zero(dec_scale10(one, -20000)));
    // Scaling changes the exponent and leaves the coefficient alone, so the text is 1.5E+3 and not
    // 1500.
    EXPECT_EQ(text(dec_scale10(D("1.5"), 3)), "1.5E+3");
    EXPECT_EQ(dec_exponent_of(D("12345")), 4);
    decQuad e;
    EXPECT_EQ(text(dec_frexp10(D("12345"), &e)), "1.2345");
    EXPECT_EQ(text(e), "4");
    // Halves go away from zero: -2.5 becomes -3, not -2.
    EXPECT_EQ(text(dec_round_half_up(D("-2.5"))), "-3");
    // Negating zero gives a zero without a sign, so no "-0" is printed.
    EXPECT_EQ(text(dec_negate(D("0"))), "0");
}

TEST(DecimalGamma, SeriesCoefficientsReproduceKnownValues) {
    // Γ(½) = √π to 34 digits, and the float64 instance within a few units.
    EXPECT_EQ(text(gamma_dec(D("0.5"))), "1.772453850905516027298167483341145");
    EXPECT_NEAR(gamma_f64(0.5), 1.7724538509055159, 1e-15);
    EXPECT_NEAR(gamma_f64(7.25), 1155.3810139199896, 1e-11);
    const gamma_constants_f64& k = gamma_f64_constants();
    EXPECT_DOUBLE_EQ(k.stirling[3], -139.0 / 51840);
    EXPECT_DOUBLE_EQ(k.log_gamma_series[0], 0.32246703342411321824 );   // (ζ(2) − 1) ÷ 2
}

}  // namespace

}  // namespace decctx_test
