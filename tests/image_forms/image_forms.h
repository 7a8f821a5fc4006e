// Saved images re-encoded as other machines write them, for the tests of
// loading foreign images: the big-endian layout (bit fields from the top bit
// down, numbers reversed by width) and the layout of a 32-bit interpreter
// (4-byte words and addresses) in either byte order; and the form of the
// 8-bit character edition.
#pragma once
#include <cstdint>
#include <vector>
#include "pocket.h"

namespace image_forms {

// The flags word as a big-endian machine stores it.
uint64_t big_flags(uint64_t flags);
// One block of this machine's image in the big-endian layout, in place.
void encode_block(word* w, uint64_t n);
// A whole image file of this machine re-encoded big-endian.
std::vector<uint8_t> big_endian_image(std::vector<uint8_t> b);
// A whole image file of this machine as a 32-bit interpreter writes it,
// references against `base`; big-endian when `big`.
std::vector<uint8_t> narrow_image_file(const std::vector<uint8_t>& b, bool big, uint32_t base = 0x00400000);
// A whole image file of this machine (any kind) as the 8-bit edition writes
// it: text and names held as ⎕AV positions, each array in a block of its own
// size, a tree's header named 0xFF. Text with characters outside ⎕AV stays
// Unicode.
std::vector<uint8_t> eight_bit_image(std::vector<uint8_t> b);

}  // namespace image_forms
