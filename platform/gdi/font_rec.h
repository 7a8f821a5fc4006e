// The record behind a font handle, shared by the drawing layer and its font
// calls: the cell height text is laid out with and the LOGFONTW it was made from.
#pragma once
#include "gdi.h"

struct font_rec {
    int height;
    LOGFONTW lf{};
};

inline int font_cell_width(int h) { return (h + 1) / 2; }
inline int font_ascent(int h) { return (13 * h + 8) / 16; }
