// Decimal elementary functions to about 34 digits, on the calling thread's
// context: exponential, logarithm, power, roots and the circle functions,
// with the fixed-point engine and series they are built from. Domain
// failures set errno (34, or 33 for square roots of negatives) and give the
// signalling NaN; overflow shows in the decimal status.
#pragma once
#include <cstdint>
#include "decquad.h"

decQuad dec_scaled_exp(const decQuad& x, const decQuad& m);   // m × e^x
decQuad dec_hypot(const decQuad& a, const decQuad& b);         // a, b ≥ 0
decQuad dec_exp_series(const decQuad& x);                      // |x| ≤ 0.001
decQuad dec_log1p_series(const decQuad& x);                    // ln(1 + x), |x| ≤ 0.16

// Signed 128-bit numbers standing for n ÷ 10^37.
__int128 dec_to_fixed(const decQuad& x);
decQuad fixed_to_dec(__int128 n);
__int128 fixed_one();
__int128 cordic_vectoring(__int128 x, __int128 y, __int128 z);   // z + atanh(y ÷ x)
void cordic_rotation(__int128 z, __int128* cosh_out, __int128* sinh_out);
__int128 cordic_exp(__int128 z);

decQuad dec_sin(decQuad x);
decQuad dec_cos(decQuad x);
decQuad dec_tan(decQuad x);
decQuad dec_asin(decQuad x);
decQuad dec_acos(decQuad x);
decQuad dec_atan(decQuad x);
decQuad dec_sinh(decQuad x);
decQuad dec_cosh(decQuad x);
decQuad dec_tanh(decQuad x);
decQuad dec_asinh(decQuad x);
decQuad dec_acosh(decQuad x);
decQuad dec_atanh(decQuad x);
