// Pictures as APL arrays: Bits with CMap, CBits and Mask to and from packed
// bitmaps, and the checks every such array passes first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pocket.h"
#include "../platform/imaging/dib.h"

// The image checks (source "grafx"): Bits is a matrix of indices 0-255
// (Boolean counts as highest 1), CBits likewise without the 256 limit; the
// highest value found. CMap is n×3 and has a row for the highest index of
// Bits; Mask is a Boolean matrix.
int64_t image_check_bits(word bits, bool limit256);
void image_check_cmap(word cmap, int64_t highest_index);
void image_check_mask(word mask);
// The colour count a highest index needs: 2, 16, 256, or 0 (no table).
int image_colours_of_index(int64_t highest);
// Packed bitmaps (0 when out of memory); colours 0 gives 32 bits a pixel.
// DOMAIN ERROR ("bitmaps") for a colour count other than 0, 2, 16, 256.
HGLOBAL image_dib_from_bits(word bits, word cmap, int colours);
HGLOBAL image_dib_from_cbits(word cbits);   // 24 bits; DOMAIN ERROR for non-integral values
// Arrays of a packed bitmap (counted); Bits nullptr for deeper than 8 bits,
// CMap 0×3 then, CBits nullptr for a depth it cannot read.
pocket* image_bits_of_dib(const uint8_t* dib, size_t n);
pocket* image_cmap_of_dib(const uint8_t* dib, size_t n);
pocket* image_cbits_of_dib(const uint8_t* dib, size_t n);
// Rows and columns of a matrix value (0 0 for anything else).
void image_matrix_shape(word v, uint64_t* rows, uint64_t* cols);
