// The frame of a region drawn with a brush in the context's mix mode.
#pragma once
#include "gdi.h"

// The region's border, width pixels across and height pixels down, painted
// with the brush; 0 for a bad handle.
int FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height);
