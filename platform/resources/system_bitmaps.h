// The system's own bitmaps, drawn by the layer: what LoadBitmapW gives for
// a system bitmap number with no module.
#pragma once
#include "../gdi/gdi.h"
#include "resources.h"

constexpr unsigned OBM_COMBO = 32738;
// The combo-box arrow: a monochrome 7x4 bitmap, a downward triangle set
// black (the text colour where it is put) on white (the background colour).
constexpr int OBM_COMBO_WIDTH = 7, OBM_COMBO_HEIGHT = 4;

// Module 0 and a system bitmap number: a new bitmap the caller deletes.
// 0 (last error ERROR_RESOURCE_NAME_NOT_FOUND) for anything else.
HBITMAP LoadBitmapW(HMODULE module, const char16_t* name);
// The system bitmap of a number made afresh; 0 for a number it lacks.
HBITMAP system_bitmap_make(unsigned id);
