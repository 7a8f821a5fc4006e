// The pens and brushes the program's own drawing uses, made from the system
// colours and made again when they change, and the edge primitives drawn
// with them.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

enum gdi_cached {
    GC_PEN_HIGHLIGHT, GC_PEN_SHADOW, GC_PEN_FACE, GC_PEN_WHITE, GC_PEN_FRAME, GC_PEN_TEXT,
    GC_BRUSH_FACE, GC_BRUSH_HIGHLIGHT, GC_BRUSH_SELECTION, GC_CACHED_COUNT,
};
// Edge styles.
enum : int { EDGE_NONE, EDGE_PLINTH, EDGE_RECESS, EDGE_GROOVE, EDGE_RIDGE, EDGE_SHADOW, EDGE_DEFAULT, EDGE_DIALOG };

void gdi_cache_create();
void gdi_cache_delete();
void gdi_cache_colours_changed();    // at WM_SYSCOLORCHANGE
HGDIOBJ gdi_cached_object(gdi_cached which);   // made on first use
int edge_width(int style);
// An edge of count lines; direction 1 inwards from r's edge, -1 outwards.
void draw_border(HDC dc, RECT r, int style, int count, int direction);
void draw_3d_line(HDC dc, POINT from, POINT to);
// The overflow arrows: the rectangle's edge, then four equal buttons along
// it (page back, line back, line forward, page forward), button pressed
// (-1 none) drawn sunken; arrows grey when not enabled.
void draw_arrow_strip(HDC dc, RECT r, bool horizontal, bool enabled, int edge_style, int pressed);
