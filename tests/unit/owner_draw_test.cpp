// The program's own edges draw with pens made from the system colours and
// follow a change of them; edge widths by style; Plinth and Recess light
// and shade the opposite sides, inwards or outwards.
#include <gtest/gtest.h>
#include "../../gui/owner_draw.h"
#include "../../platform/windows/winapi.h"

namespace owner_draw_test {

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

struct surface {
    HDC dc;
    HBITMAP bits;
    HGDIOBJ old;
    surface() {
        dc = CreateCompatibleDC(0);
        bits = CreateCompatibleBitmap(dc, 20, 20);
        old = SelectObject(dc, bits);
        RECT r{0, 0, 20, 20};
        FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
    ~surface() {
        SelectObject(dc, old);
        DeleteObject(bits);
        DeleteDC(dc);
    }
};

}  // namespace

TEST(OwnerDraw, EdgesFollowAChangeOfTheSystemColours) {
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    gdi_cache_colours_changed();
    {
        surface s;
        draw_border(s.dc, RECT{5, 5, 15, 15}, EDGE_RECESS, 1, 1);
        EXPECT_EQ(GetPixel(s.dc, 5, 10), shadow) << "left of a Recess";
        EXPECT_EQ(GetPixel(s.dc, 10, 5), shadow) << "top";
        EXPECT_EQ(GetPixel(s.dc, 14, 10), light) << "right";
        EXPECT_EQ(GetPixel(s.dc, 10, 14), light) << "bottom";
        EXPECT_EQ(GetPixel(s.dc, 10, 10), RGB(0, 0, 0)) << "inside untouched";
    }
    platform_set_sys_color(COLOR_BTNSHADOW, RGB(255, 0, 0));
    gdi_cache_colours_changed();
    {
        surface s;
        draw_border(s.dc, RECT{5, 5, 15, 15}, EDGE_PLINTH, 1, -1);
        // outwards: one pixel outside the rectangle, the shade now red on the bottom and right
        EXPECT_EQ(GetPixel(s.dc, 4, 10), light);
        EXPECT_EQ(GetPixel(s.dc, 15, 10), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(s.dc, 10, 15), RGB(255, 0, 0));
    }
    platform_set_sys_color(COLOR_BTNSHADOW, shadow);
    gdi_cache_colours_changed();
}

TEST(OwnerDraw, EdgeWidthsByStyle) {
    const int widths[] = {0, 1, 1, 2, 2, 1, 0, 0};
    for (int style = 0; style < 8; style++) EXPECT_EQ(edge_width(style), widths[style]) << style;
    // a Groove is two outlines, shadow then light
    surface s;
    draw_border(s.dc, RECT{2, 2, 18, 18}, EDGE_GROOVE, 2, 1);
    EXPECT_EQ(GetPixel(s.dc, 2, 8), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(s.dc, 3, 8), GetSysColor(COLOR_BTNHIGHLIGHT));
    // an inverted rectangle draws nothing
    surface t;
    draw_border(t.dc, RECT{15, 15, 5, 5}, EDGE_RECESS, 1, 1);
    EXPECT_EQ(GetPixel(t.dc, 10, 10), RGB(0, 0, 0));
}

}  // namespace owner_draw_test
