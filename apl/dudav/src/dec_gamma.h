// Factorial, gamma and binomial in float64, decimal and complex: the
// single-element operations and the accessor kernels of the records of !.
#pragma once
#include <cstdint>
#include "accessor.h"
#include "decquad.h"

// A logarithm of |x!| with the sign of x!.
struct log_factorial_f64_result { int32_t sign; double value; };
struct log_factorial_dec_result { int32_t sign; decQuad value; };

double factorial_f64(double x);
decQuad factorial_dec(decQuad x);
double gamma_f64(double x);
decQuad gamma_dec(decQuad x);
double binomial_f64(double a, double w);
decQuad binomial_dec(decQuad a, decQuad w);

acc_complex factorial_cmpx(acc_complex z);
acc_complex gamma_cmpx(acc_complex z);
acc_complex log_factorial_cmpx(acc_complex z);
acc_complex binomial_cmpx(acc_complex a, acc_complex w);

void kernel_factorial_f64(uint64_t n);
void kernel_factorial_dec(uint64_t n);
void kernel_binomial_f64(uint64_t n);
void kernel_binomial_dec(uint64_t n);
void kernel_factorial_cmpx(uint64_t n);
void kernel_binomial_cmpx(uint64_t n);

// The float64 constants, shared with the complex instance: factorial limit,
// 0! … 21!, the 16 Stirling coefficients and the 39 coefficients aₖ (k = 2 … 40)
// of the series of ln Γ near 1.
struct gamma_constants_f64 {
    double limit;
    double factorials[22];
    double stirling[16];
    double log_gamma_series[39];
    double one_minus_euler;
    double two_pi;
};
const gamma_constants_f64& gamma_f64_constants();
