// Picture formats of the clipboard: CF_DIB (a packed bitmap block), CF_BITMAP
// (a device bitmap), CF_PALETTE (a palette) and CF_METAFILEPICT, each made
// from the others where Windows makes them: a packed bitmap from a device
// bitmap (with the palette's table when every colour is in it) and back.
#pragma once
#include "clipboard.h"

constexpr unsigned CF_METAFILEPICT = 3, CF_DIB = 8, CF_PALETTE = 9;

// For the clipboard itself: whether a format can be made from those present,
// the made data, and releasing data of a format that is no global block.
bool clipboard_picture_synthesizable(unsigned format, bool (*present)(unsigned));
HGLOBAL clipboard_picture_make(unsigned format, HGLOBAL (*data)(unsigned));
bool clipboard_picture_release(unsigned format, HGLOBAL data);
