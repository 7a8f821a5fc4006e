// Tab outlines drawn from the cached pens, and combo boxes' own paint areas.
#include "owner_draw_shapes.h"
#include "../platform/comctl/lists_bars.h"
#include "owner_draw.h"

// Works out tab outlines and draws them, and separately builds the region of a combo box that is
// its own to paint. draw_tab_shape relies on the order of the six points from tab_outline_points:
// they run from one end of the open side round to the other, so a polyline leaves that side open
// and a split index can divide lit from shaded edges. For a tab at the top in 0, 0, 60, 20 the
// points are (0, 20), (0, 2), (2, 0), (57, 0), (59, 2), (59, 20).
void tab_outline_points(RECT r, int side, POINT p[6]) {
    int a = r.left, b = r.top, c = r.right, d = r.bottom;
    switch (side) {
        case TAB_TOP:
            p[0] = {a, d}, p[1] = {a, b + 2}, p[2] = {a + 2, b}, p[3] = {c - 3, b}, p[4] = {c - 1, b + 2}, p[5] = {c - 1, d};
            break;
        case TAB_RIGHT:
            p[0] = {a, b}, p[1] = {c - 3, b}, p[2] = {c - 1, b + 2}, p[3] = {c - 1, d - 3}, p[4] = {c - 3, d - 1}, p[5] = {a, d - 1};
            break;
        case TAB_LEFT:
            p[0] = {c, b}, p[1] = {a + 2, b}, p[2] = {a, b + 2}, p[3] = {a, d - 3}, p[4] = {a + 2, d - 1}, p[5] = {c, d - 1};
            break;
        default:
            d--;
            p[0] = {a, b}, p[1] = {a, d - 2}, p[2] = {a + 2, d}, p[3] = {c - 3, d}, p[4] = {c - 1, d - 2}, p[5] = {c - 1, b};
            break;
    }
}

void draw_tab_shape(HDC dc, RECT r, int kind, bool outline, HBRUSH brush, int side) {
    POINT p[6];
    tab_outline_points(r, side, p);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ old_brush = SelectObject(dc, brush ? brush : HBRUSH(gdi_cached_object(GC_BRUSH_FACE)));
    // The polygon closes itself across the open side, so it is filled with the null pen to leave
    // no line there.
    Polygon(dc, p, 6);
    SelectObject(dc, old_brush);
    if (kind == 0 || outline) {
        SelectObject(dc, gdi_cached_object(GC_PEN_FRAME));
        Polyline(dc, p, 6);
    }
    if (kind == 1 || kind == 2) {
        // the lit group faces up or left, the shaded one down or right
        int split = side == TAB_TOP ? 3 : side == TAB_LEFT ? 3 : 1;
        HGDIOBJ lit = gdi_cached_object(kind == 1 ? GC_PEN_HIGHLIGHT : GC_PEN_SHADOW);
        HGDIOBJ shaded = gdi_cached_object(kind == 1 ? GC_PEN_SHADOW : GC_PEN_HIGHLIGHT);
        SelectObject(dc, lit);
        // Both polylines include point split, so they meet without a gap: for a top tab points 0
        // to 3 are lit and 3 to 5 shaded.
        Polyline(dc, p, split + 1);
        SelectObject(dc, shaded);
        Polyline(dc, p + split, 6 - split);
    }
    SelectObject(dc, old_pen);
}

namespace {

// Looks at direct children only; 0 when none has the id.
HWND child_with_id(HWND w, unsigned id) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (unsigned(GetWindowLongPtrW(c, GWLP_ID)) == id) return c;
    return 0;
}

// A child's rectangle in its parent's client coordinates.
bool child_rect(HWND parent, HWND c, RECT* r) {
    // A hidden child counts as absent, and r is then left untouched.
    if (!c || !IsWindowVisible(c)) return false;
    GetWindowRect(c, r);
    MapWindowPoints(0, parent, reinterpret_cast<POINT*>(r), 2);
    return true;
}

}  // namespace

// A returned region is newly made and not kept here. A null window gives 0, as a drop-down list
// does.
HRGN combo_paint_region(HWND w) {
    if (!w) return 0;
    uint32_t type = uint32_t(GetWindowLongW(w, GWL_STYLE)) & CBS_TYPEMASK;
    if (type == CBS_DROPDOWNLIST) return 0;
    RECT all;
    GetClientRect(w, &all);
    RECT list{0, 0, 0, 0}, edit{0, 0, 0, 0};
    bool has_list = child_rect(w, child_with_id(w, COMBO_LIST_ID), &list);
    if (type == CBS_SIMPLE) {
        if (has_list) all.bottom = list.bottom;
        return CreateRectRgn(all.left, all.top, all.right, all.bottom);
    }
    HRGN rgn = CreateRectRgn(all.left, all.top, all.right, all.bottom);
    for (int i = 0; i < 2; i++) {
        RECT cut;
        bool have = i == 0 ? child_rect(w, child_with_id(w, COMBO_EDIT_ID), &edit) : has_list;
        if (!have) continue;
        cut = i == 0 ? edit : list;
        HRGN part = CreateRectRgn(cut.left, cut.top, cut.right, cut.bottom);
        // The edit's rectangle and then the list's are subtracted in place; part can go at once,
        // as CombineRgn keeps no reference to it.
        CombineRgn(rgn, rgn, part, RGN_DIFF);
        DeleteObject(part);
    }
    return rgn;
}
