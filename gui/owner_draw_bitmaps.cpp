// The bitmap cache. The program carries no bitmap resources of its own, so
// its entries are filled only from resources a test or a resource module
// gives; the primitives draw their own glyphs for an empty entry. The
// check-box entry is the bitmap drawn in the system colours; the combo arrow
// is the system's.
#include "owner_draw_bitmaps.h"
#include "../platform/resources/system_bitmaps.h"
#include "../platform/windows/winapi.h"
#include "dib_helpers.h"
#include "owner_draw_checks.h"
#include "resource_loaders.h"

namespace {

constexpr int OBM_CHECKBOXES = 32759;
// the sixteen arrows: four buttons for each orientation, enabled then disabled
cached_bitmap cache[BITMAP_CACHE_COUNT] = {
    {0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {0, 4, 3}, {0, 5, 3}, {0, 6, 3}, {0, 7, 3}, {0, 8, 3},
    {0, 1009, 1}, {0, 1010, 1}, {0, 1014, 1}, {0, 1013, 1}, {0, 1008, 1}, {0, 1011, 1}, {0, 1015, 1}, {0, 1012, 1},
    {0, 1001, 1}, {0, 1002, 1}, {0, 1006, 1}, {0, 1005, 1}, {0, 1000, 1}, {0, 1003, 1}, {0, 1007, 1}, {0, 1004, 1},
    {0, OBM_CHECKBOXES, 2}, {0, 1016, 3},
};
bool loaded = false;
HBITMAP combo_arrow = 0;
int combo_arrow_w = 0, combo_arrow_h = 0;

// A device bitmap of the resource, recoloured to the 3-D colours when asked.
HBITMAP resource_bitmap(int id, int recolour) {
    HGLOBAL h = load_themed_bitmap(reinterpret_cast<const char16_t*>(uintptr_t(id)), recolour, false);
    if (!h) return 0;
    HBITMAP made = 0;
    if (auto* p = static_cast<uint8_t*>(GlobalLock(h))) {
        HDC screen = GetDC(0);
        if (!dib_to_ddb(screen, p, GlobalSize(h), &made, nullptr)) made = 0;
        ReleaseDC(0, screen);
        GlobalUnlock(h);
    }
    GlobalFree(h);
    return made;
}

void drop(cached_bitmap& e) {
    // the check-box bitmap belongs to its own module
    if (e.bitmap && e.kind != BITMAP_FROM_SYSTEM) DeleteObject(e.bitmap);
    e.bitmap = 0;
}

}  // namespace

void bitmap_cache_load() {
    loaded = true;
    for (cached_bitmap& e : cache) {
        drop(e);
        if (e.kind == BITMAP_FROM_RESOURCE || e.kind == BITMAP_FROM_RESOURCE_TOO) e.bitmap = resource_bitmap(e.id, 0);
    }
    bitmap_cache_remap();
    combo_arrow_reload();
}

void bitmap_cache_remap() {
    for (int i = BITMAP_CACHE_ARROWS; i < BITMAP_CACHE_ARROWS + 16; i++) {
        drop(cache[i]);
        cache[i].bitmap = resource_bitmap(cache[i].id, 1);
    }
    check_box_bitmap_remake();
    cache[BITMAP_CACHE_CHECKBOXES].bitmap = check_box_bitmap();
}

void bitmap_cache_release() {
    loaded = false;
    for (cached_bitmap& e : cache) drop(e);
    check_box_bitmap_release();
    if (combo_arrow) DeleteObject(combo_arrow);
    combo_arrow = 0;
    combo_arrow_w = combo_arrow_h = 0;
}

const cached_bitmap& bitmap_cache_entry(int i) {
    static const cached_bitmap none{0, 0, 0};
    if (!loaded) bitmap_cache_load();   // made on first use, as the pens are
    return i >= 0 && i < BITMAP_CACHE_COUNT ? cache[i] : none;
}

void combo_arrow_reload() {
    if (combo_arrow) DeleteObject(combo_arrow);
    combo_arrow = LoadBitmapW(0, MAKEINTRESOURCEW(OBM_COMBO));
    BITMAP b{};
    if (!combo_arrow || !GetObjectW(combo_arrow, sizeof b, &b)) b.bmWidth = b.bmHeight = 0;
    combo_arrow_w = b.bmWidth;
    combo_arrow_h = b.bmHeight;
}

HBITMAP combo_arrow_bitmap() {
    if (!loaded) bitmap_cache_load();
    return combo_arrow;
}

void dropdown_arrow_size(int* width, int* height) {
    if (!loaded) bitmap_cache_load();
    *width = combo_arrow_w;
    *height = combo_arrow_h;
}

void dropdown_arrow_draw(HDC dc, const RECT& r, bool enabled) {
    HBITMAP arrow = combo_arrow_bitmap();
    if (!arrow) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, arrow);
    COLORREF text = SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    COLORREF back = SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    int x = (r.left + r.right - combo_arrow_w) / 2, y = (r.top + r.bottom - combo_arrow_h) / 2;
    BitBlt(dc, x, y, combo_arrow_w, combo_arrow_h, mem, 0, 0, SRCCOPY);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    SelectObject(mem, old);
    DeleteDC(mem);
}
