// Power, exponential, logarithm and circle functions element by element, in
// float64, complex and decimal: the single-element operations the typed loops
// call and the accessor kernels the scalar records name.
#pragma once
#include <cstdint>
#include "accessor.h"
#include "decquad.h"

// ---- single-element operations (safe on worker threads) ----
double power_real(double base, double exponent);
// The real value of a negative base's power by the old rules (odd roots only).
double power_negative_base_real(double base, double exponent);
// base*exponent for an integral exponent, through the one-entry cache.
double power_int_cached(double base, double exponent);
decQuad dec_power_real(decQuad base, decQuad exponent);
decQuad dec_power_negative_base_real(decQuad base, decQuad exponent);
decQuad dec_power_int_cached(decQuad base, decQuad exponent);
double log_base_real(double a, double w);
decQuad dec_log_base(decQuad a, decQuad w);
double circle_real(double a, double w);
decQuad dec_circle(decQuad a, decQuad w);
int32_t circle_index_from_dec(decQuad a);
double exp_real(double x);     // *⍵ in float64
double ln_real(double x);      // ⍟⍵ in float64 (restarts for ⍵ ≤ 0)
decQuad dec_exp_real(decQuad x);
decQuad dec_ln_real(decQuad x);

acc_complex power_cmpx(acc_complex base, acc_complex exponent);
acc_complex exp_cmpx(acc_complex z);
acc_complex ln_cmpx(acc_complex z);
acc_complex log_base_cmpx(acc_complex a, acc_complex w);
acc_complex exp_pi_times_cmpx(acc_complex a, acc_complex w);   // ⍺*○⍵
decQuad exp_pi_times_dec(decQuad a, decQuad w);

// DOMAIN ERROR when the old complex rules are asked for, else the complex restart.
[[noreturn]] void real_result_impossible();
// 1 when "APL_COMPLEX_AS_V12" is exactly "1" (read once; first call on the interpreter thread).
int complex_as_v12();
// Forget the last integer power (every evaluation of dyadic * starts afresh).
void power_cache_reset();
void dec_power_cache_reset();
// DOMAIN ERROR when the thread's decimal status, or the floating-point flags,
// show invalid operation, overflow or division by zero (both are taken).
void dec_status_domain_check();

// ---- the accessor kernels of the records ----
void kernel_power_int_f64(uint64_t n);
void kernel_power_f64(uint64_t n);
void kernel_power_cmpx(uint64_t n);
void kernel_power_int_dec(uint64_t n);
void kernel_power_dec(uint64_t n);
void kernel_log_base_f64(uint64_t n);
void kernel_log_base_dec(uint64_t n);
void kernel_log_base_cmpx(uint64_t n);
void kernel_circle_f64(uint64_t n);
void kernel_circle_dec(uint64_t n);
void kernel_exp_pi_times_dec(uint64_t n);
void kernel_exp_pi_times_cmpx(uint64_t n);
void kernel_exp_f64(uint64_t n);
void kernel_exp_dec(uint64_t n);
void kernel_exp_cmpx(uint64_t n);
void kernel_ln_f64(uint64_t n);
void kernel_ln_dec(uint64_t n);
void kernel_ln_cmpx(uint64_t n);
