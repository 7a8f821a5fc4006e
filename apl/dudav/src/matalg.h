// Entries of the matrix numerics: ⌹ and the matrix-algebra I-beams, with the
// conversion of an argument to the working element type they share.
#pragma once
#include <cstdint>
#include "pocket.h"

// ⌹, monadic and dyadic: arguments in the registers, result in Rslt.
void matrix_divide();
// A simple numeric array (register or temporaries slot) as a new array of the
// given element type with the same shape (a scalar stays a scalar).
pocket* matalg_converted(word* slot, unsigned type);
// n elements of the array in the slot, converted, into out (no allocation).
void matalg_read_elements(word* slot, unsigned type, void* out, uint64_t n);
// Installs the matrix-algebra I-beams 8410 to 8419 in the dispatcher.
void matalg_ibeams_install();
