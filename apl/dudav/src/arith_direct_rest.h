// The direct loops of division, power, residue, greatest common divisor, least
// common multiple, circular functions, binomial and logarithm to a base.
#pragma once

#define DIRECT_REST_KERNELS(X)                                                                         \
    X(divide_i32) X(divide_f64_fast) X(divide_f64) X(divide_cmpx) X(divide_dec_fast) X(divide_dec)     \
    X(power_f64_int) X(power_f64) X(power_cmpx) X(power_dec_int) X(power_dec)                          \
    X(residue_i8) X(residue_i16) X(residue_i32) X(residue_f64) X(residue_cmpx) X(residue_dec)          \
    X(gcd_i32) X(gcd_f64) X(gcd_cmpx) X(gcd_dec)                                                       \
    X(lcm_i32) X(lcm_i32_f64) X(lcm_i32_dec) X(lcm_f64) X(lcm_cmpx) X(lcm_dec)                         \
    X(circle_f64) X(circle_cmpx) X(circle_dec) X(binomial_f64) X(binomial_cmpx) X(binomial_dec)        \
    X(log_f64) X(log_cmpx) X(log_dec)
#define DIRECT_REST_DECLARE(name) void direct_##name();
DIRECT_REST_KERNELS(DIRECT_REST_DECLARE)
#undef DIRECT_REST_DECLARE

// Attaches the loops above to the records of both ⎕FR sets.
void direct_rest_install();
