// Pictures used by graphical objects: a Bitmap, Icon or Metafile named by
// FStyle filling a shape, and a Bitmap or Icon named by a Marker's Style.
#pragma once
#include "../platform/gdi/gdi.h"

// Fills the shape region with the pattern object's picture: an 8×8 Bitmap
// without MaskCol as a brush repeating from the DC origin, any other picture
// tiled from the shape's top-left corner and clipped to it.
void gfx_pattern_fill(HDC dc, HRGN shape, int object);
// A picture marker's half width and height; with dc it is drawn centred on (x, y).
// False when the object has no picture.
bool gfx_picture_marker(HDC dc, int object, double x, double y, double* half_w, double* half_h);
