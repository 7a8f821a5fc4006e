// The drawing layer's pixel rules, read back as small pictures: '#' the pen
// or text colour, 'o' the brush, '.' untouched white.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/gdi/gdi.h"
#include "window_test_support.h"

namespace gdi_test {

using window_test_support::rows;

namespace {

// anything not white, black or red shows as '?'
struct Canvas : window_test_support::Canvas {
    Canvas(int width, int height) : window_test_support::Canvas(width, height, '?') {}
};

}  // namespace

TEST(Gdi, LinesLeaveOutTheirLastPixelAndWidePensPaintSquares) {
    Canvas c(8, 5);
    MoveToEx(c.dc, 0, 0, nullptr);
    // Rows follow y = 3x/7 rounded: x 2 gives 0.86 and lands on row 1, x 6 gives 2.57 and lands on
    // row 3. The end (7, 3) stays white.
    LineTo(c.dc, 7, 3);
    EXPECT_EQ(c.picture(), rows({"##......", "..##....", "....##..", "......#.", "........"}));
    Canvas w(7, 5);
    HPEN thick = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(w.dc, thick);
    MoveToEx(w.dc, 1, 2, nullptr);
    // The 3-pixel squares sit on centres x 1 to 4 and blacken columns 0 to 5; a square on the end
    // point 5 would blacken column 6 too.
    LineTo(w.dc, 5, 2);
    EXPECT_EQ(w.picture(), rows({".......", "######.", "######.", "######.", "......."}));
    // The stock pen goes back in first, because an object still selected into a DC is not deleted.
    SelectObject(w.dc, GetStockObject(BLACK_PEN));
    DeleteObject(thick);
}

TEST(Gdi, RectanglesAndEllipsesOutlineWithThePenAndFillWithTheBrush) {
    Canvas c(6, 5);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    // Right and bottom are exclusive: 0,0,5,4 covers columns 0 to 4 and rows 0 to 3, which leaves
    // 3 × 2 pixels inside the outline for the brush.
    Rectangle(c.dc, 0, 0, 5, 4);
    EXPECT_EQ(c.picture(), rows({"#####.", "#ooo#.", "#ooo#.", "#####.", "......"}));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 4, 3, 6, 5);  // the whole shape with the brush
    EXPECT_EQ(c.picture(), rows({"#####.", "#ooo#.", "#ooo#.", "####oo", "....oo"}));

    Canvas e(9, 7);
    SelectObject(e.dc, red);
    Ellipse(e.dc, 0, 0, 9, 7);
    EXPECT_EQ(e.picture(), rows({"..#####..", ".#ooooo#.", "#ooooooo#", "#ooooooo#", "#ooooooo#", ".#ooooo#.", "..#####.."}));
    // The elliptic region holds exactly the ellipse's pixels.
    HRGN rgn = CreateEllipticRgn(0, 0, 9, 7);
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(PtInRegion(rgn, x, y), GetPixel(e.dc, x, y) != RGB(255, 255, 255)) << x << "," << y;
    DeleteObject(rgn);
    SelectObject(e.dc, GetStockObject(WHITE_BRUSH));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(Gdi, RegionsCombineAsPixelSetsAndClipDrawing) {
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
    // The shared part runs from 2,2 to 4,4, a single rectangle, hence SIMPLEREGION. A CombineRgn
    // replaces what its destination held, so d can be reused for the next operation.
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), SIMPLEREGION);
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_EQ(CombineRgn(d, a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(d, 3, 3));
    EXPECT_TRUE(PtInRegion(d, 5, 5));
    EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
    HRGN e = CreateRectRgn(0, 0, 0, 0), f = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(e, a, b, RGN_OR);
    CombineRgn(f, b, a, RGN_OR);
    EXPECT_EQ(EqualRgn(e, f), 1);
    OffsetRgn(f, 1, 0);
    EXPECT_EQ(EqualRgn(e, f), 0);
    // The slanted side is x + y = 6 and pixels are judged by their centres: (0, 4) sums to 0.5 +
    // 4.5 = 5 and is inside, (0, 5) sums to exactly 6, (3, 3) to 7.
    POINT tri[] = {{0, 0}, {6, 0}, {0, 6}};
    HRGN t = CreatePolygonRgn(tri, 3, 1);
    EXPECT_TRUE(PtInRegion(t, 0, 4));
    EXPECT_FALSE(PtInRegion(t, 0, 5));  // a centre on the edge is outside
    EXPECT_FALSE(PtInRegion(t, 3, 3));

    Canvas c(6, 6);
    CombineRgn(d, a, b, RGN_XOR);
    // The XOR region lacks the 2 × 2 overlap, so a fill of the whole canvas must leave that square
    // white in the middle.
    SelectClipRgn(c.dc, d);
    RECT all{0, 0, 6, 6};
    FillRect(c.dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.picture(), rows({"####..", "####..", "##..##", "##..##", "..####", "..####"}));
    for (HRGN r : {a, b, d, e, f, t}) DeleteObject(r);
}

TEST(Gdi, BlitsBlendsAndText) {
    Canvas src(2, 1), dst(3, 1);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(0, 0, 0));
    BitBlt(dst.dc, 1, 0, 2, 1, src.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.picture(), ".o#\n");
    // DSTINVERT reads no source, so the source DC can be 0. White turns black and red turns cyan.
    BitBlt(dst.dc, 0, 0, 3, 1, 0, 0, 0, DSTINVERT);
    EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dst.dc, 1, 0), RGB(0, 255, 255));
    EXPECT_EQ(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 0x00123456), 0);  // an unknown operation

    Canvas a(1, 1), b(1, 1);
    SetPixel(a.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(b.dc, 0, 0, RGB(255, 255, 255));
    // A constant alpha of 128 gives 255 × 128/255 + 0 × 127/255 = 128 in each channel.
    AlphaBlend(a.dc, 0, 0, 1, 1, b.dc, 0, 0, 1, 1, {AC_SRC_OVER, 0, 128, 0});
    EXPECT_EQ(GetPixel(a.dc, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(AlphaBlend(a.dc, 0, 0, 1, 1, b.dc, 0, 0, 2, 2, {AC_SRC_OVER, 0, 128, 0}), 0);

    Canvas t(10, 8);
    HFONT f = CreateFontW(8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"APL");
    SelectObject(t.dc, f);
    TEXTMETRICW tm;
    GetTextMetricsW(t.dc, &tm);
    EXPECT_EQ(tm.tmAveCharWidth, 4);
    EXPECT_EQ(tm.tmAscent, 7);  // round(13×8÷16)
    SIZE sz;
    GetTextExtentPoint32W(t.dc, u"ab", 2, &sz);
    EXPECT_EQ(sz.cx, 8);
    SetBkMode(t.dc, TRANSPARENT);
    // Each character is 4 wide: a starts at x 1, the space at 5 and b at 9, so only the first
    // column of b fits on a canvas 10 wide.
    TextOutW(t.dc, 1, 0, u"a b", 3);
    EXPECT_EQ(t.picture(), rows({"..........", ".###.....#", ".###.....#", ".###.....#", ".###.....#", ".###.....#", ".###.....#", ".........."}));
    RECT r{0, 0, 100, 100};
    // DT_CALCRECT measures without drawing and shrinks r to the text: the longest line is 3 × 4 =
    // 12 wide, two lines are 2 × 8 = 16 high.
    EXPECT_EQ(DrawTextW(t.dc, u"abc\nde", -1, &r, DT_CALCRECT), 16);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 16);
    SelectObject(t.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);

    // Cleared first, since the drawing calls above would otherwise count towards the size checked
    // below.
    gdi_call_log_clear();
    RECT one{0, 0, 1, 1};
    FillRect(t.dc, &one, HBRUSH(GetStockObject(BLACK_BRUSH)));
    ASSERT_EQ(gdi_call_log().size(), 1u);
    EXPECT_EQ(gdi_call_log()[0], "FillRect(0,0,1,1)");
}

TEST(Gdi, ObjectsInUseAreNotDeleted) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
    SelectObject(dc, bmp);
    EXPECT_EQ(DeleteObject(bmp), 0);  // still selected
    HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(other, bmp), 0u);  // one DC at a time
    // Deleting the DC lets go of its bitmap, so the DeleteObject that returned 0 before now
    // returns 1.
    DeleteDC(dc);
    EXPECT_EQ(DeleteObject(bmp), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);  // a dead DC
    DeleteDC(other);
    EXPECT_EQ(DeleteObject(GetStockObject(BLACK_PEN)), 1);  // stock objects stay
    EXPECT_NE(handle_record(GetStockObject(BLACK_PEN)), nullptr);
}

}  // namespace gdi_test
