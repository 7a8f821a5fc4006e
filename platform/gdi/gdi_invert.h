// Pattern raster operations: the inverting draws a drag outline is made of.
#pragma once
#include "gdi.h"

constexpr uint32_t PATINVERT = 0x005A0049;
// The rectangle combined with the DC's brush: PATCOPY, PATINVERT (brush XOR
// destination), DSTINVERT, BLACKNESS or WHITENESS; 0 for any other operation.
int PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop);
