// Images of the other byte order: the staged heap and root area brought to
// this machine's order in place, before the image is checked.
#pragma once
#include <cstdint>
#include "pocket.h"

// The flags word of a block as a machine of the other byte order stores it
// (its compiler lays bit fields out from the top bit down), in this
// machine's layout; false for a kind no image may hold. `words` is the
// block's length.
bool foreign_flags_word(word stored, uint64_t words, uint64_t* out);
// The same field shuffle for a 32-bit value of the given field widths
// (declaration order; a negative width is a field that is dropped).
uint32_t fields_from_top(uint32_t value, const int8_t* widths, unsigned n);

// Converts root words 3-128 and the heap words (`words` of them, then the
// end word) in place. false when a block cannot be converted (the image is
// then refused; nothing of the running workspace was touched).
bool image_order_convert(word* heap, uint64_t words, word* root);
