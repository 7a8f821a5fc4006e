// The program's own edges draw with pens made from the system colours and
// follow a change of them; edge widths by style; Plinth and Recess light
// and shade the opposite sides, inwards or outwards.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/owner_draw.h"
#include "../../platform/windows/winapi.h"

namespace owner_draw_test {

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

struct surface {
    HDC dc;
    HBITMAP bits;
    HGDIOBJ old;
    explicit surface(int size = 20, COLORREF back = RGB(0, 0, 0)) {
        dc = CreateCompatibleDC(0);
        bits = CreateCompatibleBitmap(dc, size, size);
        old = SelectObject(dc, bits);
        RECT r{0, 0, size, size};
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, &r, b);
        DeleteObject(b);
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

constexpr COLORREF BACK = RGB(1, 2, 3);

// One letter a pixel: S shadow, H highlight, F frame, B face, . untouched.
std::string row(HDC dc, int y, int from, int to) {
    std::string out;
    for (int x = from; x < to; x++) {
        COLORREF c = GetPixel(dc, x, y);
        out += c == BACK ? '.' : c == GetSysColor(COLOR_BTNSHADOW) ? 'S' : c == GetSysColor(COLOR_BTNHIGHLIGHT) ? 'H'
             : c == GetSysColor(6) ? 'F' : c == GetSysColor(COLOR_BTNFACE) ? 'B' : '?';
    }
    return out;
}
std::string column(HDC dc, int x, int from, int to) {
    std::string out;
    for (int y = from; y < to; y++) out += row(dc, y, x, x + 1);
    return out;
}

TEST(OwnerDraw, ACaptionGapLowersTheTopAndLeavesItOpenForTheCaption) {
    gdi_cache_colours_changed();
    const uint32_t gap = 10u << 16 | 12u;   // a caption 12 wide, 10 high
    {
        surface s(40, BACK);
        draw_border(s.dc, RECT{0, 0, 40, 30}, EDGE_RECESS, 1, 1, gap);
        // the top drops by 5 and opens from 10 to 22 right of the left edge
        EXPECT_EQ(row(s.dc, 5, 0, 39), "SSSSSSSSSS............SSSSSSSSSSSSSSSSS");
        EXPECT_EQ(row(s.dc, 4, 0, 40), std::string(40, '.'));
        EXPECT_EQ(column(s.dc, 0, 3, 8), "..SSS");
        EXPECT_EQ(column(s.dc, 39, 3, 8), "..HHH") << "the right side starts at the lowered top";
    }
    {
        // a Groove: both outlines keep one opening, 2 pixels wider each side
        surface s(40, BACK);
        draw_border(s.dc, RECT{0, 0, 40, 30}, EDGE_GROOVE, 2, 1, gap);
        EXPECT_EQ(row(s.dc, 5, 0, 26), "SSSSSSSS................SS");
        EXPECT_EQ(row(s.dc, 6, 0, 26), "SHHHHHHH................HH");
        EXPECT_EQ(column(s.dc, 0, 4, 8), ".SSS");
    }
    {
        // no caption width: the outline is closed, still lowered
        surface s(40, BACK);
        HGDIOBJ old = SelectObject(s.dc, gdi_cached_object(GC_PEN_SHADOW));
        draw_group_frame(s.dc, RECT{0, 0, 30, 20}, 0, 0, 8u << 16);
        EXPECT_EQ(row(s.dc, 4, 0, 31), std::string(31, 'S'));
        EXPECT_EQ(row(s.dc, 3, 0, 31), std::string(31, '.'));
        SelectObject(s.dc, old);
    }
    {
        // an explicit opening is kept, and one reaching past the right edge stops there
        surface s(40, BACK);
        HGDIOBJ old = SelectObject(s.dc, gdi_cached_object(GC_PEN_SHADOW));
        draw_group_frame(s.dc, RECT{0, 0, 30, 20}, 20, 40, 0);
        EXPECT_EQ(row(s.dc, 0, 0, 31), std::string(18, 'S') + std::string(12, '.') + "S");
        EXPECT_EQ(column(s.dc, 30, 0, 3), "SSS") << "the right side is closed below the top";
        SelectObject(s.dc, old);
    }
}

TEST(OwnerDraw, AClientEdgeIsARecessWithAFrameAndFaceLineInside) {
    gdi_cache_colours_changed();
    surface s(20, BACK);
    draw_border(s.dc, RECT{5, 5, 15, 15}, EDGE_CLIENT, 1, -1);
    EXPECT_EQ(row(s.dc, 10, 2, 18), ".SF..........BH.");
    EXPECT_EQ(column(s.dc, 10, 2, 18), ".SF..........BH.");
    // hollow: an edge style's width of lines, here a Ridge's two
    surface t(20, BACK);
    draw_border_hollow(t.dc, RECT{2, 2, 18, 18}, EDGE_RIDGE, 1);
    EXPECT_EQ(row(t.dc, 8, 0, 6), "..HS..");
}

TEST(OwnerDraw, AGrooveOfAnOddCountDrawsHalfOfItWithEachPen) {
    gdi_cache_colours_changed();
    surface s(20, BACK);
    // three asked, one shadow and one light outline drawn; one asks for two
    draw_border(s.dc, RECT{2, 2, 19, 19}, EDGE_GROOVE, 3, 1);
    EXPECT_EQ(row(s.dc, 8, 0, 6), "..SH..");
    surface t(20, BACK);
    draw_border(t.dc, RECT{2, 2, 18, 18}, EDGE_GROOVE, 1, 1);
    EXPECT_EQ(row(t.dc, 8, 0, 6), "..SH..");
}

}  // namespace owner_draw_test
