// Floating-point status and rounding helpers shared by the whole interpreter.
#pragma once
#include <cstdint>

// fp_flags_take is declared with the scalar functions (arith.h).
// The x87 state around calls into outside code; pairs never overlap.
void fpu_state_save();
void fpu_state_restore();
// Integral values of x: nearest (halves to even with SSE4.1, else up), floor, ceiling.
double round_nearest(double x);
double round_floor(double x);
double round_ceil(double x);
