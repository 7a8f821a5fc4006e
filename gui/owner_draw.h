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
enum : int { EDGE_NONE, EDGE_PLINTH, EDGE_RECESS, EDGE_GROOVE, EDGE_RIDGE, EDGE_SHADOW, EDGE_DEFAULT, EDGE_DIALOG,
             EDGE_CLIENT };   // the last only drawn, never an EdgeStyle

void gdi_cache_create();
void gdi_cache_delete();
void gdi_cache_colours_changed();    // at WM_SYSCOLORCHANGE
HGDIOBJ gdi_cached_object(gdi_cached which);   // made on first use
int edge_width(int style);
// An edge of count lines; direction 1 inwards from r's edge, -1 outwards.
// A caption gap (width in the low 16 bits, text height in the high) lowers
// the top by half the text and leaves it open for a group box's caption.
void draw_border(HDC dc, RECT r, int style, int count, int direction, uint32_t caption_gap = 0);
// draw_border with the null brush and the style's width as count.
void draw_border_hollow(HDC dc, RECT r, int style, int direction, uint32_t caption_gap = 0);
// One outline at r's left, right and bottom, its top half the caption
// height down; open from 2 before gap_start to 2 after gap_end (equal
// starts put the gap 10 right of the left, as wide as the caption).
void draw_group_frame(HDC dc, RECT r, int gap_start, int gap_end, uint32_t caption_gap);
void draw_3d_line(HDC dc, POINT from, POINT to);
// The overflow arrows: the rectangle's edge, then four equal buttons along
// it (page back, line back, line forward, page forward), each with its
// picture of the bitmap cache centred or else a drawn arrow, button pressed
// (-1 none) drawn sunken; arrows grey when not enabled.
void draw_arrow_strip(HDC dc, RECT r, bool horizontal, bool enabled, int edge_style, int pressed);
