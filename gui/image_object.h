// Image objects' pictures: the Picture values of their items, each item's
// natural size, and one picture object drawn into a rectangle the way
// Images and window backgrounds draw them.
#pragma once
#include "gfx_objects.h"

// An Image's Picture value into d's pictures (signals with "grafx").
void image_pictures_read(word v, gfx_data* d);
// The natural size of an item's picture; false when the item names an
// object that is no picture (the size before it stays).
bool image_picture_size(const gfx_picture& p, int* w, int* h);
// One item drawn into r over parent's background: a standard icon at its
// own size, an object through gfx_draw_picture.
void image_picture_item(const gfx_picture& p, HDC dc, RECT r, int parent);
// Picture object k (a Bitmap, Icon or Metafile) drawn in r with a mode of
// picture_draw.h: 1, or 0 when it has no picture.
int gfx_draw_picture(HDC dc, RECT r, int k, int mode, HBRUSH brush, bool printer);
// A Metafile's picture played scaled into r (filled by the metafile module).
extern void (*metafile_draw_in_rect_hook)(int k, HDC dc, RECT r);
