// Take and drop (dyadic ↑ ↓ with their copying engine), reverse and rotate
// (⌽ ⊖ both valences). Every routine works on the interpreter registers.
#pragma once
#include <cstdint>

// ---- take and drop ----
constexpr unsigned TAKE_MAX_AXES = 15;
// op 0 take, 1 drop: counts from Larg, axes from the axis register.
void take_drop(int op, int mode);
// The engine: Rarg -> Rslt. counts[k] is the absolute count for axis k when
// bit k of axis_mask is set; bit k of negative_mask marks a negative count.
// scalar_extension: the counts came without an axis (a scalar Rarg then takes
// any rank). Returns the class-marker flag of the fill (0 when none needed).
int take_drop_kernel(int op, uint32_t axis_mask, const uint64_t* counts, uint32_t negative_mask,
                     int scalar_extension, int mode);
void dyadic_take();   // A↑B
void dyadic_drop();   // A↓B

// ---- reverse and rotate ----
// axis 0-based, or negative to read the axis register; default_last 1 for
// the last axis (⌽), 0 for the first (⊖).
void reverse_along_axis(int axis, int default_last);
void rotate_array(int default_last);
void reverse_last();   // monadic ⌽
void reverse_first();  // monadic ⊖
void rotate_last();    // dyadic ⌽
void rotate_first();   // dyadic ⊖
