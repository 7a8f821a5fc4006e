// Bitmaps, icons and cursors by resource name: from the program's own
// module first, then from the resource library when one is loaded.
#pragma once
#include <cstdint>
#include "../platform/globalmem/globalmem.h"
#include "../platform/resources/resources.h"

// The resource library's module (0: none is loaded).
extern HMODULE resource_library;

HGLOBAL load_bitmap_either(const char16_t* name);
HICON load_icon_either(const char16_t* name);
HCURSOR load_cursor_either(const char16_t* name);
// The themed variant of a tool-bar or trace bitmap's name when pictures with
// alpha can be shown, then load_bitmap_resource from either module.
HGLOBAL load_themed_bitmap(const char16_t* name, int recolour, bool premultiply);
// A bitmap resource copied, recoloured and made plain; else raw data decoded
// as an image; else 0.
HGLOBAL load_bitmap_resource(HMODULE module, const char16_t* name, int recolour, bool premultiply);
