// Function arrays: the derived function that (ns1 ns2).f names.
#pragma once
#include "pocket.h"

// Token code of a function array: word 5 holds the nested array of functions.
constexpr unsigned FNARRAY_CODE = 230;  // also its frame kind, which has 8 bits
// A closed token pocket taking over the nested array of functions in the slot.
word fnarray_new(word* functions);
// Applies item i of the array to item i of the arguments (operator_resume).
void fnarray_apply(int resuming);
