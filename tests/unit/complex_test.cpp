// The complex-number library: exact results where the rules promise them,
// the bounds of the exponential and logarithm, the error cases, and the
// tolerant floor, residue, gcd and equality.
#include <gtest/gtest.h>
#include <cfenv>
#include <cmath>
#include "complex.h"
#include "test_support.h"

namespace complex_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;
using cz = acc_complex;

// The comparison is exact, with no tolerance, so a result off by one unit in the last place fails.
// A negative zero still equals zero here, and a NaN in either part fails.
void expect_exact(cz got, cz want, const char* what) {
    EXPECT_EQ(got.re, want.re) << what;
    EXPECT_EQ(got.im, want.im) << what;
}

TEST(Complex, ExactResults) {
    fresh_workspace();
    // The calls run while the table is being built, before the loop checks its first row. The row
    // 1J1E¯16○z takes its expected value from a second call, so it shows that the two agree, not
    // what the value is.
    struct row {
        const char* what;
        cz got, want;
    } rows[] = {
        {"e^(¯800+5i) underflows", complex_exp({-800, 5}), {0, 0}},
        {"e^(¯800+1E60i) underflows before the imaginary test", complex_exp({-800, 1e60}), {0, 0}},
        {"log ¯1", complex_log({-1, 0}), {0, 3.141592653589793}},
        {"0*0", complex_power({0, 0}, {0, 0}), {1, 0}},
        {"0*2", complex_power({0, 0}, {2, 0}), {0, 0}},
        {"0*¯1J1", complex_power({0, 0}, {-1, 1}), {0, 0}},
        {"¯4*0.5 through the imaginary root", complex_power({-4, 0}, {0.5, 0}), {0, 2}},
        {"0÷0", complex_divide({0, 0}, {0, 0}), {1, 0}},
        {"flagged 1J1÷0", complex_divide_flagged({1, 1}, {0, 0}, 1), {0, 0}},
        {"flagged 0÷0", complex_divide_flagged({0, 0}, {0, 0}, 1), {0, 0}},
        {"0|z", complex_residue({0, 0}, {3.5, -2}, 1e-14), {3.5, -2}},
        {"floor 0.6J0.6 raises the real part on a tie", complex_floor({0.6, 0.6}, 0), {1, 0}},
        {"floor 1.6J1.6", complex_floor({1.6, 1.6}, 1e-14), {2, 1}},
        {"floor ¯1E¯15J1 by the part rule", complex_floor({-1e-15, 1}, 1e-14), {-1, 1}},
        {"gcd 3J4 6J8", complex_gcd({3, 4}, {6, 8}), {3, 4}},
        {"gcd 0 0", complex_gcd({0, 0}, {0, 0}), {0, 0}},
        {"gcd 4J20 3J20, a floored step would barely shrink", complex_gcd({4, 20}, {3, 20}), {1, 0}},
        {"gcd ¯12J44 ¯14J43 is 2J1", complex_gcd({-12, 44}, {-14, 43}), {2, 1}},
        {"0○1E9J1 neglects the constant", complex_circle({0, 0}, {1e9, 1}), {1, -1e9}},
        {"1J1E¯16○z is 1○z", complex_circle({1, 1e-16}, {0.5, 0}), complex_circle({1, 0}, {0.5, 0})},
        {"e^(π×1i)", complex_pi_exp({0, 1}), {-1, 0}},
        {"e^(π×0.5i)", complex_pi_exp({0, 0.5}), {0, 1}},
        {"e^(π×¯0.5i)", complex_pi_exp({0, -0.5}), {0, -1}},
        {"e^(π×1.5i)", complex_pi_exp({0, 1.5}), {0, -1}},
    };
    for (const row& r : rows) expect_exact(r.got, r.want, r.what);

    // The square root of ¯8 is purely imaginary, and its cube is about 0J¯22.6, so the real part
    // must be exactly 0. Going through the angle 1.5π would leave a rounding residue there
    // instead.
    cz p = complex_power({-8, 0}, {1.5, 0});
    EXPECT_EQ(p.re, 0.0) << "¯8*1.5 by repeated products";
    // e^709.9 alone is about 2.0E308, above the largest double, but times cos(π÷4) it is about
    // 1.4E308. The result is finite only if the exponential is not formed whole before the
    // scaling.
    cz big = complex_exp({709.9, 0.7853981633974483});
    EXPECT_TRUE(std::isfinite(big.re) && std::isfinite(big.im) && big.re > 1e308);
    // Squaring 1E300 would overflow, so the magnitude can't be taken as the plain root of a sum of
    // squares. The expected real part is 690.776 + 0.347.
    cz huge_log = complex_log({1e300, 1e300});
    EXPECT_NEAR(huge_log.re, std::log(1e300) + 0.5 * std::log(2.0), 1e-12);
    // The sine of a real number can't reach 2, so the arcsine has to be complex. Taking the sine
    // again brings back 2J0 within rounding.
    cz s = complex_arcsin({2, 0});
    cz back = complex_circle({1, 0}, s);
    EXPECT_NEAR(back.re, 2, 1e-12);
    EXPECT_NEAR(back.im, 0, 1e-12);
}

TEST(Complex, DomainErrors) {
    fresh_workspace();
    // Each call sits in a lambda without captures, which converts to a plain function pointer, so
    // it runs only when signalled is given it and not while the table is built.
    struct row {
        const char* what;
        void (*run)();
    } rows[] = {
        {"e^(1+1E17i)", [] { complex_exp({1, 1e17}); }},
        {"e^710", [] { complex_exp({710, 0}); }},
        {"log 0", [] { complex_log({0, 0}); }},
        {"0*¯1", [] { complex_power({0, 0}, {-1, 0}); }},
        {"(1E200J1E200)*2 overflows", [] { complex_power({1e200, 1e200}, {2, 0}); }},
        {"1J1÷0", [] { complex_divide({1, 1}, {0, 0}); }},
        {"reciprocal of 0", [] { complex_reciprocal({0, 0}); }},
        {"1.5○0J1", [] { complex_circle({1.5, 0}, {0, 1}); }},
        {"1J1○2", [] { complex_circle({1, 1}, {2, 0}); }},
        {"13○0J1", [] { complex_circle({13, 0}, {0, 1}); }},
        {"gcd 1E300 1", [] { complex_gcd({1e300, 0}, {1, 0}); }},
        {"|1.5E308J1.5E308|", [] { complex_magnitude({1.5e308, 1.5e308}); }},
    };
    // Some rows fail by overflow alone: e^710 is about 2.2E308, and the magnitude of
    // 1.5E308J1.5E308 is about 2.1E308.
    for (const row& r : rows) EXPECT_EQ(signalled(r.run), uint32_t(ERR_DOMAIN)) << r.what;
}

TEST(Complex, IntegerPowerKeepsTheCallersPendingFlags) {
    fresh_workspace();
    // Cleared first, so that a flag left by earlier code can't satisfy the check at the end.
    feclearexcept(FE_ALL_EXCEPT);
    // Volatile keeps the division at run time; folded by the compiler, it would raise no flag.
    volatile double zero = 0.0;
    volatile double inf = 1.0 / zero;  // a flag the caller's check still has to see
    (void)inf;
    // The cube of 2J1 is 2J11, so the result is near 0.016J¯0.088.
    cz r = complex_power({2, 1}, {-3, 0});
    cz want = complex_reciprocal(complex_multiply(complex_multiply({2, 1}, {2, 1}), {2, 1}));
    EXPECT_NEAR(r.re, want.re, 1e-15);
    EXPECT_NEAR(r.im, want.im, 1e-15);
    EXPECT_TRUE(fetestexcept(FE_DIVBYZERO));
    // The floating-point flags belong to the thread, so they are cleared again for the tests that
    // follow.
    feclearexcept(FE_ALL_EXCEPT);
}

TEST(Complex, TolerantEquality) {
    fresh_workspace();
    EXPECT_FALSE(complex_tolerant_equal({1e308, 1e308}, {9e307, 1e308}, 1e-14)) << "quick reject, no error";
    // A number equals itself at both ends of the range, and at zero, where a relative tolerance
    // has no width.
    for (cz a : {cz{1e308, 1e308}, cz{-3, 4}, cz{0, 0}, cz{1e-300, -1e300}})
        EXPECT_TRUE(complex_tolerant_equal(a, a, 1e-14));
    EXPECT_TRUE(complex_tolerant_equal({1, 1}, {1 + 1e-15, 1}, 1e-14));
    // The same pair that passed above, about 1.1E¯15 apart, differs once the tolerance is 0.
    EXPECT_FALSE(complex_tolerant_equal({1, 1}, {1 + 1e-15, 1}, 0));
    EXPECT_FALSE(complex_tolerant_equal({1, 1}, {1.001, 1}, 1e-14));
}

}  // namespace

}  // namespace complex_test
