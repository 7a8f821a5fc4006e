// The decimal elementary functions: the fixed-point form, the range and
// status rules of the exponential, logarithm, power and roots, accuracy
// against known values, and the trigonometric reduction of huge arguments.
#include <gtest/gtest.h>
#include <cerrno>
#include <string>
#include "dec_elem.h"
#include "decquad.h"
#include "test_support.h"

namespace dec_elem_test {

namespace {

using test_support::D;
// The returned string is a copy, so the local buffer may go out of scope. 64 characters hold the
// longest decQuad text: 34 digits, signs, point, exponent and terminator.
std::string text(const decQuad& v) {
    char b[64];
    return dq_to_string(v, b);
}
// |got − want| within units of the 34th digit of want.
bool close(const decQuad& got, const char* want, int units) {
    decQuad w = D(want);
    // One unit of want's last place, from its decimal exponent: 2.718… has exponent 0 and gives
    // 1E-33, while 0.3678… has exponent -1 and gives 1E-34.
    decQuad ulp = dec_scale10(D("1"), dec_exponent_of(w) - 33);
    // With units at 0 the tolerance is zero, so the values must be numerically equal. A NaN in got
    // makes the comparison false and the check fails.
    return dec_le(dec_abs(dec_sub(got, w)), dec_mul(ulp, dec_from_i32(units)));
}

TEST(DecimalFixedPoint, RoundTripsEveryValueWithin37Places) {
    for (const char* s : {"0", "1", "-1", "16.9999999999999999999999999999999", "0.5", "-0.0000000000000000000000000000000001",
                          "3.141592653589793238462643383279503", "1E-36", "12.34"}) {
        EXPECT_TRUE(dec_eq(fixed_to_dec(dec_to_fixed(D(s))), D(s))) << s;
    }
    // Pins the scale itself: the round trips above would also pass if both conversions shared a
    // wrong scale.
    EXPECT_EQ(dec_to_fixed(D("1")), fixed_one());
}

TEST(DecimalExp, RangeAndStatus) {
    // Drops any error flags that earlier tests left in this thread's context, so that the later
    // status checks see this test's operations alone.
    dec_take_status();
    EXPECT_EQ(text(dec_exp(D("0"))), "1");
    EXPECT_TRUE(close(dec_exp(D("1")), "2.718281828459045235360287471352662", 1));
    EXPECT_TRUE(close(dec_exp(D("-1")), "0.3678794411714423215955237701614609", 1));
    EXPECT_TRUE(close(dec_exp(D("100")), "2.688117141816135448412625551580014E43", 2));
    // e^-20000 is about 1E-8686, far below the smallest decQuad, 1E-6176. The result is a plain
    // zero and raises no error status.
    EXPECT_TRUE(dec_is_zero(dec_exp(D("-20000"))));
    EXPECT_EQ(dec_take_status(), 0u);
    // Both large arguments give infinity but differ in status: 20000 reports division by zero,
    // whereas 14200 (about 1E6167, just past the largest exponent, 6144) reports overflow. Taking
    // the status after each keeps the two apart.
    EXPECT_TRUE(dec_is_infinite(dec_exp(D("20000"))));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_DIVISION_BY_ZERO);
    EXPECT_TRUE(dec_is_infinite(dec_exp(D("14200"))));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_OVERFLOW);
    EXPECT_TRUE(dec_is_zero(dec_exp(D("-14500"))));
    EXPECT_EQ(dec_take_status(), 0u);
}

TEST(DecimalLog, ValuesAndDomain) {
    EXPECT_TRUE(dec_is_zero(dec_log_fn(D("1"))));
    EXPECT_EQ(text(dec_log_fn(D("10"))), "2.302585092994045684017991454684364");
    EXPECT_TRUE(close(dec_log_fn(D("0.5")), "-0.6931471805599453094172321214581766", 1));
    EXPECT_TRUE(close(dec_log_fn(D("6")), "1.791759469228055000812477358380702", 1));
    // Equals -100 × ln 10, so the digits must match those of ln 10 above, moved by two places.
    EXPECT_TRUE(close(dec_log_fn(D("1E-100")), "-230.2585092994045684017991454684364", 1));
    // Close to 1 the logarithm is small, and one unit here is 1E-36. Digits lost to cancellation
    // around 1 would show.
    EXPECT_TRUE(close(dec_log_fn(D("1.005")), "0.004987541511039073612102202459343472", 1));
    for (const char* s : {"0", "-1"}) {
        // Library calls do not reset errno on success, so it is cleared before each value;
        // otherwise the second pass could succeed on the first one's ERANGE.
        errno = 0;
        dec_log_fn(D(s));
        EXPECT_EQ(errno, ERANGE) << s;
    }
}

TEST(DecimalPowerAndRoots, EdgesOfTheRules) {
    dec_take_status();
    EXPECT_EQ(text(dec_power(D("0"), D("0"))), "1");
    EXPECT_TRUE(dec_is_infinite(dec_power(D("0"), D("-1"))));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_DIVISION_BY_ZERO);
    EXPECT_TRUE(close(dec_power(D("2"), D("0.5")), "1.414213562373095048801688724209698", 10));
    EXPECT_TRUE(dec_eq(dec_sqrt(D("4")), D("2")));
    EXPECT_TRUE(dec_eq(dec_sqrt(D("2")), D("1.414213562373095048801688724209698")));
    EXPECT_TRUE(dec_eq(dec_sqrt(D("1E-6000")), D("1E-3000")));
    // The sign has to be tested directly, because -0 and 0 compare equal.
    EXPECT_TRUE(dec_is_signed(dec_sqrt(D("-0"))));
    errno = 0;
    dec_sqrt(D("-4"));
    EXPECT_EQ(errno, EDOM);
    EXPECT_TRUE(dec_eq(dec_hypot(D("3"), D("4")), D("5")));
    EXPECT_TRUE(dec_is_zero(dec_hypot(D("0"), D("0"))));
    // Squaring 1E5000 would give 1E10000, beyond the decQuad range, so the result is reachable
    // only if the intermediate values stay scaled.
    EXPECT_TRUE(close(dec_hypot(D("1E5000"), D("1E5000")), "1.414213562373095048801688724209698E5000", 1));
    // Covers everything since the last take, including the root of -4: that failure is reported
    // through errno and leaves no status flag.
    EXPECT_EQ(dec_take_status(), 0u);
    errno = 0;
    dec_power(D("-8"), D("1"));   // the logarithm's NaN carries the failure
    EXPECT_EQ(errno, ERANGE);
}

// A large y × ln x keeps its digits: the product is not rounded to 34 first.
TEST(DecimalPowerAndRoots, LargeProductsKeepTheirDigits) {
    // The product is about 40.7, so rounding it to 34 digits could be off by 5E-33. That is some
    // 25 units of this result's last place, against the one unit allowed.
    EXPECT_TRUE(close(dec_power(D("1.5"), D("100.5")), "497933717093180188.7948048328785105", 1));
    EXPECT_TRUE(close(dec_power(D("7"), D("-3.3")), "0.001626209403216460661266552975885448", 1));
    // The answer is not e: y × ln x is 1 - 5E-31, which lowers e by about 1.359E-30 and changes
    // its last four digits.
    EXPECT_TRUE(close(dec_power(D("1.000000000000000000000000000001"), D("1E30")),
                      "2.718281828459045235360287471351303", 1));
    EXPECT_TRUE(close(dec_power(D("0.99"), D("12345.678")), "1.298727296831769788977016077510280E-54", 20));
}

TEST(DecimalTrig, HugeArgumentsNeverLoopNorLeaveTheUnitInterval) {
    dec_take_status();
    // reduced with enough digits of π: these keep their digits
    EXPECT_TRUE(close(dec_sin(D("3.3E37")), "0.7590508178944723365740179915676507", 2));
    EXPECT_TRUE(close(dec_cos(D("1E10")), "0.8731196226768560011761913453076952", 2));
    // Digits are not compared for these, just the bound of 1 in magnitude. A NaN would fail too,
    // since dec_le is false for it.
    for (const char* s : {"1E40", "-7E45", "123456789012345678901234567890123.4"}) {
        decQuad v = dec_sin(D(s)), w = dec_cos(D(s));
        EXPECT_TRUE(dec_le(dec_abs(v), D("1")) && dec_le(dec_abs(w), D("1"))) << s;
    }
    EXPECT_EQ(dec_take_status(), 0u);
    // beyond that: a NaN and invalid operation, which the caller turns into DOMAIN ERROR
    EXPECT_TRUE(dec_is_nan(dec_sin(D("1E60"))));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_INVALID);
    EXPECT_TRUE(dec_is_nan(dec_tan(D("-1E6000"))));
    EXPECT_EQ(dec_take_status(), DEC_STATUS_INVALID);
}

TEST(DecimalTrig, KnownValues) {
    // One function with its argument, the expected text and the tolerance passed to close; 0 units
    // asks for numeric equality.
    struct row {
        decQuad (*f)(decQuad);
        const char *x, *want;
        int units;
    };
    // Several exact rows rest on rounding: tanh 200 differs from 1 by about 1E-173, and asinh
    // 1E-25 differs from its argument by about 2E-76, both far below the 34th digit.
    const row rows[] = {
        {dec_sin, "0", "0", 0},
        {dec_sin, "1.570796326794896619231321691639751", "1", 1},
        {dec_cos, "0", "1", 0},
        {dec_tan, "0.7853981633974483096156608458198757", "1", 1},
        {dec_asin, "1", "1.570796326794896619231321691639751", 0},
        {dec_asin, "0.5", "0.5235987755982988730771072305465838", 1},
        {dec_acos, "-1", "3.141592653589793238462643383279503", 0},
        {dec_atan, "1", "0.7853981633974483096156608458198757", 6},
        {dec_atan, "-2", "-1.107148717794090503017065460178537", 1},
        {dec_atan, "1E40", "1.570796326794896619231321691639751", 0},
        {dec_sinh, "-1E-3", "-0.001000000166666675000000198412701168", 1},
        {dec_sinh, "0.5", "0.5210953054937473616224256264114916", 1},
        {dec_cosh, "0", "1", 0},
        {dec_tanh, "200", "1", 0},
        {dec_tanh, "-200", "-1", 0},
        {dec_tanh, "0.001", "0.0009999996666667999999460317679012257", 1},
        {dec_asinh, "1E-25", "1E-25", 0},
        {dec_asinh, "-1", "-0.8813735870195430252326093249797923", 1},
        {dec_acosh, "1", "0", 0},
        {dec_atanh, "0.5", "0.5493061443340548456976226184612628", 2},
    };
    for (const row& r : rows) EXPECT_TRUE(close(r.f(D(r.x)), r.want, r.units)) << r.x << " " << text(r.f(D(r.x)));
    for (auto f : {dec_asin, dec_acos}) {
        errno = 0;
        f(D("1.0000000001"));
        EXPECT_EQ(errno, ERANGE);
    }
    errno = 0;
    // Two kinds of failure below 1: 0.5 reports EDOM, but -2 reports ERANGE. A caller that maps
    // errno to an error has to expect both.
    dec_acosh(D("0.5"));
    EXPECT_EQ(errno, EDOM);
    errno = 0;
    dec_acosh(D("-2"));
    EXPECT_EQ(errno, ERANGE);
    for (const char* s : {"1", "-1"}) {
        errno = 0;
        dec_atanh(D(s));
        EXPECT_EQ(errno, ERANGE) << s;
    }
}

}  // namespace

}  // namespace dec_elem_test
