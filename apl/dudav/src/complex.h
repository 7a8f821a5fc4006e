// Operations on single complex numbers (two doubles, real part first): the
// library the scalar loops, match and search call for their cmpx elements.
#pragma once
#include <cstdint>
#include "accessor.h"

extern const acc_complex complex_zero, complex_one;
extern const acc_complex quarter_turn_table[4];  // 1, i, ¯1, ¯i

// Errors are DOMAIN ERROR with the source "z" (circle's left argument: "acc").
acc_complex complex_divide(acc_complex a, acc_complex b);                   // 0÷0 is 1
acc_complex complex_divide_flagged(acc_complex a, acc_complex b, int flag);  // flag: ÷0 gives 0
acc_complex complex_divide_or_zero(acc_complex a, acc_complex b);           // ÷0 gives 0, never an error
acc_complex complex_reciprocal(acc_complex z);
acc_complex complex_exp(acc_complex z);
acc_complex complex_log(acc_complex z);
acc_complex complex_power(acc_complex z, acc_complex w);
acc_complex complex_sqrt(acc_complex z);
acc_complex complex_exp_i(acc_complex z);   // e^(iz)
acc_complex complex_pi_exp(acc_complex z);  // e^(πz), exact on the imaginary axis
acc_complex complex_circle(acc_complex n, acc_complex z);
acc_complex complex_arcsin(acc_complex z);
acc_complex complex_residue(acc_complex a, acc_complex b, double ct);
acc_complex complex_floor(acc_complex z, double ct);
acc_complex complex_ceiling(acc_complex z, double ct);
acc_complex complex_gcd(acc_complex a, acc_complex b);
acc_complex complex_lcm(acc_complex a, acc_complex b);
acc_complex gaussian_integer_gcd(acc_complex a, acc_complex b);
uint8_t complex_tolerant_equal(acc_complex a, acc_complex b, double ct);
double complex_magnitude(acc_complex z);       // DOMAIN ERROR when infinite
acc_complex complex_direction(acc_complex z);  // z ÷ |z|; 0 for 0

// Floor of one part of a complex number: lowered by 1 when x lies below its
// nearest integer n by more than ct × max(n, −x).
double z_tolerant_floor(double x, double ct);
// Tolerant a ≤ b: a ≤ b, or a − b ≤ ct × max(a, −b).
bool float_tolerant_le(double a, double b, double ct);

inline acc_complex complex_from(double re, double im = 0.0) { return acc_complex{re, im}; }
inline bool complex_is_zero(acc_complex z) { return z.re == 0 && z.im == 0; }
inline acc_complex complex_add(acc_complex a, acc_complex b) { return acc_complex{a.re + b.re, a.im + b.im}; }
inline acc_complex complex_subtract(acc_complex a, acc_complex b) { return acc_complex{a.re - b.re, a.im - b.im}; }
inline acc_complex complex_multiply(acc_complex a, acc_complex b) {
    return acc_complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline acc_complex complex_negate(acc_complex z) { return acc_complex{-z.re, -z.im}; }
inline acc_complex complex_conjugate(acc_complex z) { return acc_complex{z.re, -z.im}; }
inline acc_complex complex_times_i(acc_complex z) { return acc_complex{-z.im, z.re}; }
inline acc_complex complex_times_minus_i(acc_complex z) { return acc_complex{z.im, -z.re}; }
inline acc_complex complex_pi_times(acc_complex z) {
    return acc_complex{z.re * 3.141592653589793, z.im * 3.141592653589793};
}
inline double float_max(double a, double b) { return a > b ? a : b; }
