// The GDI cache of the program's own drawing and the 3-D edge primitives.
#include "owner_draw.h"
#include "owner_draw_bitmaps.h"

namespace {

constexpr int COLOR_WINDOWFRAME = 6, COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
constexpr int CAPTION_GAP_X = 10;   // a group caption's opening starts this far right of the frame's left
HGDIOBJ cache[GC_CACHED_COUNT];
bool made = false;

void line(HDC dc, int x0, int y0, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    LineTo(dc, x2, y2);
}

// Plinth, Recess and Shadow: count lines of the first pen along the top and
// left, of the second along the bottom and right. A caption gap (width low,
// text height high) lowers the top by half the text and leaves it open
// where a group box's caption stands.
void bevel(HDC dc, RECT r, HGDIOBJ first, HGDIOBJ second, int count, int d, uint32_t gap) {
    if (r.right < r.left || r.bottom < r.top) return;
    int gap_width = int(gap & 0xFFFF), half_text = int(gap >> 16) / 2;
    HGDIOBJ old = SelectObject(dc, first);
    RECT a = r;
    if (d < 0) a.left--, a.top--, a.right++;
    else a.right--, a.bottom--;
    a.top += gap ? half_text : 0;
    int open_from = a.left + CAPTION_GAP_X, open_to = open_from + gap_width;
    if (open_to > a.right) open_to = a.right;
    for (int i = 0; i < count; i++) {
        if (gap) {
            MoveToEx(dc, a.left, a.bottom, nullptr);
            LineTo(dc, a.left, a.top);
            if (open_from > a.left) LineTo(dc, open_from < a.right ? open_from : a.right, a.top);
            if (open_to < a.right) {
                MoveToEx(dc, open_to > a.left ? open_to : a.left, a.top, nullptr);
                LineTo(dc, a.right, a.top);
            }
        } else {
            line(dc, a.left, a.bottom, a.left, a.top, a.right, a.top);
        }
        a.left += d, a.top += d, a.right -= d, a.bottom -= d;
    }
    SelectObject(dc, second);
    RECT b = r;
    if (d > 0) b.right--, b.bottom--;
    b.top--;
    b.top += gap ? half_text : 0;
    for (int i = 0; i < count; i++) {
        line(dc, b.left, b.bottom, b.right, b.bottom, b.right, b.top);
        b.left += d, b.top += d, b.right -= d, b.bottom -= d;
    }
    SelectObject(dc, old);
}

void outline(HDC dc, RECT r) {
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, r.top);
}

}  // namespace

void gdi_cache_create() {
    if (made) return;
    cache[GC_PEN_HIGHLIGHT] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    cache[GC_PEN_SHADOW] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    cache[GC_PEN_FACE] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    cache[GC_PEN_WHITE] = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    cache[GC_PEN_FRAME] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    cache[GC_PEN_TEXT] = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    cache[GC_BRUSH_FACE] = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    cache[GC_BRUSH_HIGHLIGHT] = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    cache[GC_BRUSH_SELECTION] = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    made = true;
}

void gdi_cache_delete() {
    for (HGDIOBJ& o : cache) {
        if (o) DeleteObject(o);
        o = 0;
    }
    made = false;
}

void gdi_cache_colours_changed() {
    gdi_cache_delete();
    gdi_cache_create();
    bitmap_cache_remap();
    combo_arrow_reload();
}

HGDIOBJ gdi_cached_object(gdi_cached which) {
    gdi_cache_create();
    return cache[which];
}

int edge_width(int style) {
    switch (style) {
        case EDGE_PLINTH: case EDGE_RECESS: case EDGE_SHADOW: return 1;
        case EDGE_GROOVE: case EDGE_RIDGE: return 2;
        default: return 0;
    }
}

void draw_border(HDC dc, RECT r, int style, int count, int direction, uint32_t caption_gap) {
    int d = direction < 0 ? -1 : 1;
    HGDIOBJ light = gdi_cached_object(GC_PEN_HIGHLIGHT), dark = gdi_cached_object(GC_PEN_SHADOW);
    switch (style) {
        case EDGE_PLINTH: bevel(dc, r, light, dark, count, d, caption_gap); break;
        case EDGE_RECESS: case EDGE_SHADOW: bevel(dc, r, dark, light, count, d, caption_gap); break;
        case EDGE_GROOVE: case EDGE_RIDGE: {
            if (count < 2) count = 2;
            if (d > 0) r.right -= count, r.bottom -= count;
            else r.left -= count, r.top -= count;
            HGDIOBJ first = style == EDGE_GROOVE ? dark : light, second = style == EDGE_GROOVE ? light : dark;
            // the opening stays where the first outline puts it
            int open_from = r.left + CAPTION_GAP_X, open_to = open_from + int(caption_gap & 0xFFFF);
            HGDIOBJ old = SelectObject(dc, first);
            for (int i = 0; i < count / 2 * 2; i++) {
                if (i == count / 2) SelectObject(dc, second);
                RECT at{r.left + i, r.top + i, r.right + i, r.bottom + i};
                if (caption_gap) draw_group_frame(dc, at, open_from, open_to, caption_gap);
                else outline(dc, at);
            }
            SelectObject(dc, old);
            break;
        }
        case EDGE_CLIENT: {
            r.left += d, r.top += d, r.right -= d, r.bottom -= d;
            bevel(dc, r, dark, light, 1, d, 0);
            HGDIOBJ old = SelectObject(dc, gdi_cached_object(GC_PEN_FRAME));
            line(dc, r.left, r.bottom + d, r.left, r.top, r.right + d, r.top);
            SelectObject(dc, gdi_cached_object(GC_PEN_FACE));
            LineTo(dc, r.right + d, r.bottom + d);
            LineTo(dc, r.left, r.bottom + d);
            SelectObject(dc, old);
            break;
        }
        default: break;
    }
}

void draw_border_hollow(HDC dc, RECT r, int style, int direction, uint32_t caption_gap) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
    draw_border(dc, r, style, edge_width(style), direction, caption_gap);
    SelectObject(dc, old);
}

void draw_group_frame(HDC dc, RECT r, int gap_start, int gap_end, uint32_t caption_gap) {
    int top = r.top + int(caption_gap >> 16) / 2;
    if (gap_start == gap_end) {
        gap_start = r.left + CAPTION_GAP_X;
        gap_end = gap_start + int(caption_gap & 0xFFFF);
    }
    if (gap_start == gap_end) {
        outline(dc, RECT{r.left, top, r.right, r.bottom});
        return;
    }
    int open_from = gap_start - 2, open_to = gap_end + 2;
    MoveToEx(dc, r.left, top, nullptr);
    if (open_from > r.left) LineTo(dc, open_from < r.right ? open_from : r.right, top);
    MoveToEx(dc, open_to < r.right ? (open_to > r.left ? open_to : r.left) : r.right, top, nullptr);
    LineTo(dc, r.right, top);
    LineTo(dc, r.right, r.bottom);
    LineTo(dc, r.left, r.bottom);
    LineTo(dc, r.left, top);
}

void draw_3d_line(HDC dc, POINT from, POINT to) {
    HGDIOBJ old = SelectObject(dc, gdi_cached_object(GC_PEN_SHADOW));
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
    SelectObject(dc, gdi_cached_object(GC_PEN_HIGHLIGHT));
    int dx = from.x == to.x ? 1 : 0, dy = from.x == to.x ? 0 : 1;
    MoveToEx(dc, from.x + dx, from.y + dy, nullptr);
    LineTo(dc, to.x + dx, to.y + dy);
    SelectObject(dc, old);
}

namespace {

// One arrow head (or two for a page button) pointing back or forward.
void arrow_heads(HDC dc, const RECT& b, bool horizontal, bool forward, int heads, HBRUSH brush) {
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    constexpr int HALF = 3;   // an arrow head's half width
    HGDIOBJ old_brush = SelectObject(dc, brush), old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    for (int i = 0; i < heads; i++) {
        int shift = heads == 1 ? 0 : (i == 0 ? -2 : 2);
        POINT p[3];
        if (horizontal) {
            int tip = cx + shift + (forward ? 2 : -2), base = cx + shift + (forward ? -1 : 1);
            p[0] = POINT{tip, cy}, p[1] = POINT{base, cy - HALF}, p[2] = POINT{base, cy + HALF};
        } else {
            int tip = cy + shift + (forward ? 2 : -2), base = cy + shift + (forward ? -1 : 1);
            p[0] = POINT{cx, tip}, p[1] = POINT{cx - HALF, base}, p[2] = POINT{cx + HALF, base};
        }
        Polygon(dc, p, 3);
    }
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

}  // namespace

namespace {

bool blit_centred(HDC dc, HBITMAP picture, const RECT& r) {
    BITMAP bm{};
    if (!GetObjectW(picture, sizeof bm, &bm)) return false;
    HDC source = CreateCompatibleDC(dc);
    if (!source) return false;
    HGDIOBJ old = SelectObject(source, picture);
    int x = (r.left + r.right - bm.bmWidth) / 2, y = (r.top + r.bottom - bm.bmHeight) / 2;
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return true;
}

}  // namespace

void draw_arrow_strip(HDC dc, RECT r, bool horizontal, bool enabled, int edge_style, int pressed) {
    draw_border(dc, r, edge_style, edge_width(edge_style), 1);
    int length = horizontal ? r.right - r.left : r.bottom - r.top;
    HBRUSH ink = CreateSolidBrush(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = SelectObject(dc, gdi_cached_object(GC_PEN_FRAME));
    for (int i = 0; i < 4; i++) {
        int a = i * length / 4, z = (i + 1) * length / 4;
        RECT b = horizontal ? RECT{r.left + a, r.top, r.left + z, r.bottom} : RECT{r.left, r.top + a, r.right, r.top + z};
        SelectObject(dc, gdi_cached_object(GC_PEN_FRAME));
        outline(dc, RECT{b.left, b.top, b.right - 1, b.bottom - 1});
        bool down = i == pressed;
        HGDIOBJ first = gdi_cached_object(down ? GC_PEN_SHADOW : GC_PEN_HIGHLIGHT);
        HGDIOBJ second = gdi_cached_object(down ? GC_PEN_HIGHLIGHT : GC_PEN_SHADOW);
        SelectObject(dc, first);
        line(dc, b.left + 1, b.bottom - 2, b.left + 1, b.top + 1, b.right - 2, b.top + 1);
        SelectObject(dc, second);
        line(dc, b.left + 1, b.bottom - 2, b.right - 2, b.bottom - 2, b.right - 2, b.top + 1);
        RECT face = down ? RECT{b.left + 1, b.top + 1, b.right, b.bottom} : b;
        // the cache's picture of this button when the program holds one, else a drawn arrow
        HBITMAP picture = bitmap_cache_entry(BITMAP_CACHE_ARROWS + (horizontal ? 0 : 8) + (enabled ? 0 : 4) + i).bitmap;
        if (!picture || !blit_centred(dc, picture, face)) arrow_heads(dc, face, horizontal, i >= 2, i == 0 || i == 3 ? 2 : 1, ink);
    }
    SelectObject(dc, old);
    DeleteObject(ink);
}
