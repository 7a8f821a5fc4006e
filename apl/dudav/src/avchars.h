// Values for files that keep no Unicode: characters as ⎕AV positions.
#pragma once
#include "pocket.h"

// Replaces the value in *slot (a slot the compactor updates) by a copy whose
// character arrays are 8-bit ⎕AV positions; TRANSLATION ERROR for a character
// ⎕AVU lacks.
void value_to_av_chars(word* slot);
