// Residue, greatest common divisor, least common multiple and rational
// approximation: the element routines that the loops, the single-element
// kernels and encode share, and the I-beam that shows an approximation.
#pragma once
#include <cstdint>
#include "arith.h"
#include "decquad.h"

// A fraction as its argument's type; the denominator is positive.
struct float_fraction {
    double numerator, denominator;
};
struct dec_fraction {
    decQuad numerator, denominator;
};

// L|R with tolerance t: the result takes L's sign; DOMAIN ERROR when it is not finite.
double float_tolerant_residue(double l, double r, double t);
decQuad* dec_tolerant_residue(decQuad* result, const decQuad& l, const decQuad& r, const decQuad& t);

// Convergents of x's continued fraction until one is tolerantly x (tolerance_float).
float_fraction* float_rational_approx(float_fraction* pair, double x);
dec_fraction* dec_rational_approx(dec_fraction* pair, const decQuad& x, const decQuad& tolerance);

// Greatest common divisor of the numerators over the least common multiple of
// the denominators; never negative.
double float_gcd(double l, double r);
decQuad* dec_gcd(decQuad* result, const decQuad& l, const decQuad& r);  // tolerance_decimal
decQuad* dec_integer_gcd(decQuad* result, const decQuad& p, const decQuad& q);

// The greatest common divisor of |l| and |r| (Stein's binary method); 2147483648
// is a possible answer. Both arguments ¯2147483648 restart the function.
inline uint32_t int32_gcd(int32_t l, int32_t r) {
    uint32_t a = l < 0 ? 0u - uint32_t(l) : uint32_t(l);
    uint32_t b = r < 0 ? 0u - uint32_t(r) : uint32_t(r);
    if (a == 0) return b;
    if (b == 0) return a;
    if (a & b & 0x80000000u) scalar_overflow_restart();
    int k = __builtin_ctz(a | b);
    a >>= k;
    b >>= k;
    a >>= __builtin_ctz(a);
    for (;;) {
        b >>= __builtin_ctz(b);
        if (a > b) {
            uint32_t t = a;
            a = b;
            b = t;
        }
        b -= a;
        if (b == 0) break;
    }
    return a << k;
}

// The integer residue of the stored widths: L's sign, no overflow.
template <class T> inline T integer_residue(T l, T r) {
    if (l == 0) return r;
    if (l == 1 || l == -1) return 0;
    T d = T(r % l);
    if (d != 0 && ((r < 0) != (l < 0))) d = T(d + l);
    return d;
}

// 1215⌶: the numerator and denominator of a scalar's rational approximation.
void rational_approx_ibeam();
