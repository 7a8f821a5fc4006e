// Where a new object goes when ⎕WC leaves out some of Posn and Size: sizes
// from text and font, centring in the parent, and clamping into it.
#pragma once
#include "coords.h"
#include "pocket.h"

// The object's pixel box in its parent's client area, defaults filled in.
void init_object_geometry(int n, pixel_box* out);
// The cell of the object's font: the extent of "W" (width low, height high 16 bits).
uint32_t object_font_char_size(int n);
// Rows and columns of a text value as the text-sized defaults count them.
void value_text_dimensions(word v, int default_rows, int64_t* rows, int64_t* columns);
