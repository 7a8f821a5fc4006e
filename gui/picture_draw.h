// Pictures drawn into a rectangle of a device context: packed bitmaps (with an
// optional transparent colour and per-pixel alpha) and icons (colour and
// mask), normal, tiled, scaled or centred.
#pragma once
#include <cstdint>

#include "../platform/gdi/gdi.h"
#include "../platform/imaging/dib.h"

// Mode: low bits 0 normal, 1 tile, 2 scale, 3 centre; 0x40 draws nothing;
// 0x80 draws with SRCINVERT instead of SRCCOPY.
constexpr int PICTURE_NORMAL = 0, PICTURE_TILE = 1, PICTURE_SCALE = 2, PICTURE_CENTRE = 3, PICTURE_NOTHING = 0x40,
              PICTURE_INVERT = 0x80;
// Non-zero when drawn; 0 for no DC or an empty picture. transparent: a
// COLORREF, or CLR_INVALID for none.
int picture_draw_bitmap(HDC dc, RECT r, HGLOBAL dib, int mode, HBRUSH brush, COLORREF transparent);
// An icon: its colour picture and its mask (1 = transparent; 0 for none).
int picture_draw_icon(HDC dc, RECT r, HGLOBAL colour, HGLOBAL mask, int mode, HBRUSH brush);
// Entries 0 and 1 of a picture's table as COLORREF values (0 0 without one).
void dib_pair_colours(HGLOBAL dib, COLORREF* first, COLORREF* second);
