// Start-up linking of the scalar-function tables, and the finiteness check of
// floating data that arrives from outside the interpreter.
#pragma once
#include <cstdint>
#include "pocket.h"

// DOMAIN ERROR at the first NaN or infinity among the first n elements of a
// float64, cmpx or decf_dpd pocket; other element types hold nothing to check.
void array_check_finite(pocket* p, uint64_t n);
