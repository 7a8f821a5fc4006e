// Stretching pictures by dropping or repeating pixels (the colour-on-colour
// mode): indexed pictures keep their depth and table.
#pragma once
#include <cstddef>
#include <cstdint>

#include "dib.h"

// A new packed bitmap of width × height; 16-bit and bit-field pictures come
// out as 24 bits. 0 when malformed, too large or out of memory.
HGLOBAL dib_scale(const uint8_t* dib, size_t n, int width, int height);
// Pixels of sw × sh stretched into dw × dh (both 0xAARRGGBB, top row first).
void argb_scale(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh);
