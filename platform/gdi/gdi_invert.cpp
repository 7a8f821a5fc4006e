// PatBlt on the drawing layer: the operations without a source go through
// BitBlt; PATINVERT combines the brush's colour with each pixel.
#include "gdi_invert.h"

namespace {

// The colour the DC's brush paints, found by painting one pixel with it.
bool brush_colour(HDC dc, COLORREF* out) {
    auto brush = HBRUSH(GetCurrentObject(dc, OBJ_BRUSH));
    if (!brush) return false;
    HDC probe = CreateCompatibleDC(dc);
    HBITMAP one = probe ? CreateCompatibleBitmap(dc, 1, 1) : 0;
    bool ok = false;
    if (one) {
        HGDIOBJ old = SelectObject(probe, one);
        RECT r{0, 0, 1, 1};
        if (FillRect(probe, &r, brush)) {
            *out = GetPixel(probe, 0, 0);
            ok = *out != CLR_INVALID;
        }
        SelectObject(probe, old);
        DeleteObject(one);
    }
    if (probe) DeleteDC(probe);
    return ok;
}

}  // namespace

int PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop) {
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    if (rop != PATINVERT) {
        bool known = rop == PATCOPY || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS;
        return known ? BitBlt(dc, x, y, width, height, 0, 0, 0, rop) : 0;
    }
    COLORREF pattern;
    if (!brush_colour(dc, &pattern)) return 0;
    for (int r = 0; r < height; r++)
        for (int c = 0; c < width; c++) {
            COLORREF now = GetPixel(dc, x + c, y + r);
            if (now != CLR_INVALID) SetPixel(dc, x + c, y + r, (now ^ pattern) & 0xFFFFFF);
        }
    return 1;
}
