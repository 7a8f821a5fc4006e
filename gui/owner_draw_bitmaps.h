// The bitmaps the program's own drawing copies from: 26 entries by
// resource identifier, the arrow bitmaps among them recoloured to the 3-D
// system colours, and the check-box bitmap.
#pragma once
#include "../platform/gdi/gdi.h"

constexpr int BITMAP_CACHE_COUNT = 26;
// Where the sixteen arrow bitmaps start, and the check-box entry.
constexpr int BITMAP_CACHE_ARROWS = 8, BITMAP_CACHE_CHECKBOXES = 24;
// Source kinds: 1 and 3 a bitmap resource, 2 a system bitmap.
enum : int { BITMAP_FROM_RESOURCE = 1, BITMAP_FROM_SYSTEM = 2, BITMAP_FROM_RESOURCE_TOO = 3 };
struct cached_bitmap {
    HBITMAP bitmap;   // 0 when the program holds no picture of this identifier
    int id;
    int kind;
};

void bitmap_cache_load();
// The arrow entries made again from their resources in the current
// colours, and the check-box bitmap with them.
void bitmap_cache_remap();
void bitmap_cache_release();
const cached_bitmap& bitmap_cache_entry(int i);

// The system's combo-box arrow, loaded with the cache and again at every
// colour change, and its size.
void combo_arrow_reload();
HBITMAP combo_arrow_bitmap();
void dropdown_arrow_size(int* width, int* height);
// The arrow centred in r, in the button-text colour (grey text when not
// enabled) on the button face.
void dropdown_arrow_draw(HDC dc, const RECT& r, bool enabled);
