// The drawing layer's added raster rules, read back as small pictures: '#'
// black, 'o' red, '.' white, '-' anything else.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/gdi/gdi.h"
#include "../../platform/gdi/gdi_shapes.h"
#include "../../platform/windows/winapi.h"
#include "window_test_support.h"

namespace gdi_shapes_test {

using window_test_support::Canvas;
using window_test_support::rows;

namespace {

// Draws small shapes, fills, text and blits on canvases a few pixels wide and compares them with
// expected pictures or single pixels. A test sets the DC's state first (pen, brush, background
// mode, origin, mapping), draws, then reads back through picture() or GetPixel. No canvas is
// shared between tests, but inside a test later steps often build on the pixels and selected
// objects left by earlier ones. Pens, brushes and fonts that were selected are replaced by stock
// ones before DeleteObject, since an object must not be deleted while a DC holds it.
constexpr COLORREF WHITE = RGB(255, 255, 255), BLACK = RGB(0, 0, 0), RED = RGB(255, 0, 0);

}  // namespace

TEST(GdiShapes, TheSixteenBinaryRasterOperations) {
    // The bits of these two values meet in all four combinations (0xCC against 0xAA is 1100
    // against 1010), so two modes with different truth tables cannot give the same colour. For
    // example R2_MASKPEN gives 0x00A088 and R2_XORPEN 0x005A66.
    const uint32_t P = 0x00F0CC, D = 0x00AAAA;  // pen and destination as COLORREFs
    struct row {
        int mode;
        uint32_t want;
    } table[] = {{R2_BLACK, 0},           {R2_NOTMERGEPEN, ~(P | D)}, {R2_MASKNOTPEN, ~P & D}, {R2_NOTCOPYPEN, ~P},
                 {R2_MASKPENNOT, P & ~D}, {R2_NOT, ~D},               {R2_XORPEN, P ^ D},      {R2_NOTMASKPEN, ~(P & D)},
                 {R2_MASKPEN, P & D},     {R2_NOTXORPEN, ~(P ^ D)},   {R2_NOP, D},             {R2_MERGENOTPEN, ~P | D},
                 {R2_COPYPEN, P},         {R2_MERGEPENNOT, P | ~D},   {R2_MERGEPEN, P | D},    {R2_WHITE, 0xFFFFFF}};
    Canvas c(3, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, P);
    SelectObject(c.dc, pen);
    for (const row& r : table) {
        SetPixel(c.dc, 0, 0, D);
        SetPixel(c.dc, 1, 0, D);
        EXPECT_EQ(SetROP2(c.dc, r.mode) >= 1, true);
        MoveToEx(c.dc, 0, 0, nullptr);
        LineTo(c.dc, 2, 0);
        // The ~ in the table also sets the top byte, which a COLORREF read from a pixel leaves
        // zero, so the expected value is cut to 24 bits.
        EXPECT_EQ(GetPixel(c.dc, 0, 0), r.want & 0xFFFFFF) << "mode " << r.mode;
        // Back to plain copying before the next round puts the destination colour down again; the
        // checks after the loop also rely on this being the mode left behind.
        SetROP2(c.dc, R2_COPYPEN);
    }
    // The modes run from 1 to 16, so 17 is refused with 0 and the mode in force stays.
    EXPECT_EQ(SetROP2(c.dc, 17), 0);
    EXPECT_EQ(GetROP2(c.dc), R2_COPYPEN);
    // fills and text copy whatever the mode
    SetROP2(c.dc, R2_NOT);
    RECT all{0, 0, 3, 1};
    FillRect(c.dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.picture(), "###\n");
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(GdiShapes, HatchAndPatternBrushesTileFromTheBrushOrigin) {
    Canvas c(10, 10);
    HBRUSH cross = CreateHatchBrush(HS_CROSS, BLACK);
    SetBkColor(c.dc, RED);
    RECT all{0, 0, 10, 10};
    FillRect(c.dc, &all, cross);
    // The cross is row 0 and column 0 of an 8x8 cell, so its lines come back at row 8 and column
    // 8. The background mode is still opaque, which is why the gaps take the red background
    // colour.
    EXPECT_EQ(c.picture(), rows({"##########", "#ooooooo#o", "#ooooooo#o", "#ooooooo#o", "#ooooooo#o",
                                 "#ooooooo#o", "#ooooooo#o", "#ooooooo#o", "##########", "#ooooooo#o"}));
    Canvas t(6, 3);  // transparent gaps leave the pixels; the origin moves the lines
    SetBkMode(t.dc, TRANSPARENT);
    // With the origin at (2, 1) the falling diagonal passes through (2, 1), so it marks x = y + 1:
    // columns 1, 2 and 3 in rows 0, 1 and 2.
    SetBrushOrgEx(t.dc, 2, 1, nullptr);
    HBRUSH diag = CreateHatchBrush(HS_FDIAGONAL, BLACK);
    RECT r{0, 0, 6, 3};
    FillRect(t.dc, &r, diag);
    EXPECT_EQ(t.picture(), rows({".#....", "..#...", "...#.."}));
    EXPECT_EQ(CreateHatchBrush(6, BLACK), HANDLE(0));
    // a 2x2 checkerboard bitmap repeats over the 8x8 pattern
    uint32_t px[4] = {0, 0xFFFFFF, 0xFFFFFF, 0};
    HBITMAP bmp = CreateBitmap(2, 2, 1, 32, px);
    HBRUSH pat = CreatePatternBrush(bmp);
    Canvas p(4, 3);
    SelectObject(p.dc, pat);
    SelectObject(p.dc, GetStockObject(NULL_PEN));
    Rectangle(p.dc, 0, 0, 4, 3);
    EXPECT_EQ(p.picture(), rows({"#.#.", ".#.#", "#.#."}));
    // Moving the origin one to the right makes pixel (0, 0) take pattern column -1, which wraps to
    // an odd, white column. Only row 0 is painted again, so rows 1 and 2 still show the old phase.
    SetBrushOrgEx(p.dc, 1, 0, nullptr);
    PatBlt(p.dc, 0, 0, 4, 1, PATCOPY);
    EXPECT_EQ(p.picture(), rows({".#.#", ".#.#", "#.#."}));
    SelectObject(p.dc, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ o : {HGDIOBJ(cross), HGDIOBJ(diag), HGDIOBJ(pat), HGDIOBJ(bmp)}) DeleteObject(o);
}

TEST(GdiShapes, DashedCosmeticAndGeometricPens) {
    Canvas c(32, 1);
    HPEN dash = CreatePen(PS_DASH, 1, BLACK);
    SelectObject(c.dc, dash);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 32, 0);
    // A dash is 18 pixels and a gap 6, a period of 24, so the 32 pixels hold 18 on, 6 off and the
    // first 8 of the next dash. LineTo leaves out its end point, so x = 32 is not needed.
    EXPECT_EQ(c.picture(), std::string(18, '#') + std::string(6, '.') + std::string(8, '#') + "\n");
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RED);
    HPEN dot = CreatePen(PS_DOT, 1, BLACK);
    SelectObject(c.dc, dot);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 12, 0);
    // Dots are 3 on and 3 off, and in opaque mode the gaps are painted in the background colour.
    // Only the first 12 pixels are compared, as the dashes drawn before remain to the right.
    EXPECT_EQ(c.picture().substr(0, 12), "###ooo###ooo");
    // a wide cosmetic dashed pen draws solid; a geometric one scales its dashes
    Canvas g(40, 2);
    HPEN wide = CreatePen(PS_DASH, 2, BLACK);
    SelectObject(g.dc, wide);
    MoveToEx(g.dc, 0, 0, nullptr);
    LineTo(g.dc, 40, 0);
    EXPECT_EQ(g.picture(), std::string(40, '#') + "\n" + std::string(40, '#') + "\n");
    LOGBRUSH lb{BS_SOLID, BLACK, 0};
    HPEN geo = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &lb, 0, nullptr);
    SelectObject(g.dc, geo);
    RECT all{0, 0, 40, 2};
    FillRect(g.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetBkMode(g.dc, TRANSPARENT);
    MoveToEx(g.dc, 0, 0, nullptr);
    LineTo(g.dc, 40, 0);  // 36 on, 12 off, each pixel a 2-wide square
    // The last pixel that is on is 35, and its 2-wide square reaches 36, which makes 37 black
    // pixels; the remaining three fall in the 12-pixel gap.
    EXPECT_EQ(g.picture().substr(0, 40), std::string(37, '#') + "...");
    // A cosmetic pen is one pixel wide even though 5 is asked for: only row 1 is marked below, at
    // x = 0 to 2.
    HPEN cosmetic = ExtCreatePen(PS_COSMETIC | PS_SOLID, 5, &lb, 0, nullptr);
    SelectObject(g.dc, cosmetic);
    FillRect(g.dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    MoveToEx(g.dc, 0, 1, nullptr);
    LineTo(g.dc, 3, 1);
    EXPECT_EQ(g.picture(), rows({"........................................", "###....................................."}));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(g.dc, GetStockObject(BLACK_PEN));
    for (HPEN p : {dash, dot, wide, geo, cosmetic}) DeleteObject(p);
}

TEST(GdiShapes, InsideFramePensKeepTheOutlineInsideTheRectangle) {
    Canvas c(6, 6);
    HPEN frame = CreatePen(PS_INSIDEFRAME, 2, BLACK);
    SelectObject(c.dc, frame);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 0, 0, 6, 6);
    // The band takes rows and columns 0, 1, 4 and 5, which leaves a 2x2 hole; none of its width
    // falls outside the 6x6 rectangle.
    EXPECT_EQ(c.picture(), rows({"######", "######", "##..##", "##..##", "######", "######"}));
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(frame);
}

TEST(GdiShapes, RoundedRectanglesArcsChordsAndPies) {
    Canvas c(8, 6);
    HBRUSH red = CreateSolidBrush(RED);
    SelectObject(c.dc, red);
    // Corner ellipses 4 across have a radius of 2, which at this size cuts off just the one pixel
    // in a corner. The region made below from the same numbers has to agree: (0, 0) is out, (1, 0)
    // and (0, 1) are in.
    RoundRect(c.dc, 0, 0, 8, 6, 4, 4);
    EXPECT_EQ(c.picture(), rows({".######.", "#oooooo#", "#oooooo#", "#oooooo#", "#oooooo#", ".######."}));
    HRGN rr = CreateRoundRectRgn(0, 0, 8, 6, 4, 4);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 1, 0));
    EXPECT_TRUE(PtInRegion(rr, 0, 1));
    DeleteObject(rr);

    // A pie from 0 to π/2 fills the upper right quarter.
    Canvas p(10, 10);
    SelectObject(p.dc, red);
    SelectObject(p.dc, GetStockObject(NULL_PEN));
    // The rays run from the centre (5, 5) through (10, 5) and (5, 0), and the sweep goes
    // counterclockwise from the first to the second. Swapping them would fill the other three
    // quarters.
    Pie(p.dc, 0, 0, 10, 10, 10, 5, 5, 0);
    EXPECT_EQ(GetPixel(p.dc, 7, 2), RED);
    EXPECT_EQ(GetPixel(p.dc, 2, 2), WHITE);
    EXPECT_EQ(GetPixel(p.dc, 7, 7), WHITE);
    // A chord of the same rays keeps only the side beyond the line between its ends.
    Canvas h(10, 10);
    SelectObject(h.dc, red);
    SelectObject(h.dc, GetStockObject(NULL_PEN));
    // The line between the ends is x - y = 5. Pixel (8, 1) gives 7 and lies beyond it; (6, 4)
    // gives 2 and stays white, though the pie of the same rays would cover it.
    Chord(h.dc, 0, 0, 10, 10, 10, 5, 5, 0);
    EXPECT_EQ(GetPixel(h.dc, 8, 1), RED);
    EXPECT_EQ(GetPixel(h.dc, 6, 4), WHITE);
    // An arc is the pen's band of the outline between the rays, nothing filled.
    Canvas a(10, 10);
    SelectObject(a.dc, red);
    Arc(a.dc, 0, 0, 10, 10, 10, 5, 5, 0);
    EXPECT_EQ(GetPixel(a.dc, 9, 4), BLACK);
    EXPECT_EQ(GetPixel(a.dc, 5, 0), BLACK);
    EXPECT_EQ(GetPixel(a.dc, 0, 5), WHITE);
    EXPECT_EQ(GetPixel(a.dc, 6, 4), WHITE);
    // The same ray twice is the whole ellipse.
    Canvas w(9, 7), e(9, 7);
    SelectObject(w.dc, red);
    SelectObject(e.dc, red);
    Pie(w.dc, 0, 0, 9, 7, 9, 3, 9, 3);
    Ellipse(e.dc, 0, 0, 9, 7);
    // Equal pictures also mean that the pie draws no black radius line across the red inside.
    EXPECT_EQ(w.picture(), e.picture());
    for (Canvas* k : {&c, &p, &h, &a, &w, &e}) SelectObject(k->dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(GdiShapes, PathsBecomeEvenOddRegions) {
    Canvas c(10, 10);
    BeginPath(c.dc);
    Rectangle(c.dc, 0, 0, 6, 6);
    Rectangle(c.dc, 3, 3, 9, 9);
    // Three points without a closing line: the side from (2, 9) back to (0, 9) is added when the
    // path becomes a region.
    MoveToEx(c.dc, 0, 9, nullptr);
    LineTo(c.dc, 2, 7);
    LineTo(c.dc, 2, 9);
    EndPath(c.dc);
    // Between BeginPath and EndPath the calls are recorded instead of drawn, so the canvas is
    // still blank.
    EXPECT_EQ(c.picture(), rows({"..........", "..........", "..........", "..........", "..........",
                                 "..........", "..........", "..........", "..........", ".........."}));
    HRGN g = PathToRegion(c.dc);
    ASSERT_NE(g, HANDLE(0));
    EXPECT_TRUE(PtInRegion(g, 1, 1));
    EXPECT_FALSE(PtInRegion(g, 4, 4));  // inside both rectangles
    EXPECT_TRUE(PtInRegion(g, 7, 7));
    EXPECT_TRUE(PtInRegion(g, 1, 8));   // the closed triangle
    EXPECT_EQ(PathToRegion(c.dc), HANDLE(0));  // the path is spent
    DeleteObject(g);
    BeginPath(c.dc);
    Ellipse(c.dc, 0, 0, 4, 4);
    EndPath(c.dc);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    FillPath(c.dc);
    // 22 characters are two rows of ten pixels with their line ends. FillPath uses the brush
    // alone, so there is no outline.
    EXPECT_EQ(c.picture().substr(0, 22), ".##.......\n####......\n");
}

TEST(GdiShapes, PatternBlitsInversionAndTheNamedThreeOperandCodes) {
    Canvas c(4, 1);
    SetPixel(c.dc, 0, 0, BLACK);
    RECT r{0, 0, 2, 1};
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.picture(), ".#..\n");
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    PatBlt(c.dc, 0, 0, 4, 1, PATINVERT);  // black pattern: XOR leaves the pixels
    EXPECT_EQ(c.picture(), ".#..\n");
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    // PATINVERT is destination XOR pattern: white inverts where black changed nothing, so .#..
    // turns into #.##.
    PatBlt(c.dc, 0, 0, 4, 1, PATINVERT);
    EXPECT_EQ(c.picture(), "#.##\n");
    EXPECT_EQ(PatBlt(c.dc, 0, 0, 1, 1, SRCCOPY), 0);  // a pattern blit reads no source
    // destination XNOR source inverts where the source is black
    Canvas src(4, 1), dst(4, 1);
    SetPixel(src.dc, 1, 0, BLACK);
    SetPixel(dst.dc, 2, 0, BLACK);
    BitBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, DSTXNORSRC);
    // Equal operands give white and different ones black: at x = 1 only the source is black and at
    // x = 2 only the destination, so those two pixels come out black.
    EXPECT_EQ(dst.picture(), ".##.\n");
    // The operands after the code are pattern, source and destination. MERGECOPY is pattern AND
    // source, 0xF0 & 0xCC = 0xC0; SRCERASE is source AND NOT destination, 0xFF & ~0x0F = 0xF0.
    EXPECT_EQ(gdi_rop3(MERGECOPY, 0xF0, 0xCC, 0), 0xC0u);
    EXPECT_EQ(gdi_rop3(SRCERASE, 0, 0xFF, 0x0F), 0xF0u);
}

TEST(GdiShapes, GradientsShadeByPixelCentres) {
    Canvas c(4, 2);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 2, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT m{0, 1};
    EXPECT_EQ(GradientFill(c.dc, v, 2, &m, 1, GRADIENT_FILL_RECT_H), 1);
    // Vertex colours are 16 bits wide with the visible byte on top. The centre of pixel 0 lies 1/8
    // of the way across, 0xFF00 / 8 = 0x1FE0, shown as 0x1F; the next ones are at 3/8, 5/8 and
    // 7/8.
    const int want[4] = {0x1F, 0x5F, 0x9F, 0xDF};
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(GetPixel(c.dc, x, 0), RGB(want[x], want[x], want[x])) << x;
        EXPECT_EQ(GetPixel(c.dc, x, 1), GetPixel(c.dc, x, 0));
    }
    Canvas t(8, 8);
    TRIVERTEX tv[3] = {{0, 0, 0xFF00, 0, 0, 0}, {8, 0, 0xFF00, 0, 0, 0}, {0, 8, 0xFF00, 0, 0, 0}};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    GradientFill(t.dc, tv, 3, &tri, 1, GRADIENT_FILL_TRIANGLE);
    // A pixel is filled when its centre lies strictly inside: on the slanted side x + y = 7 the
    // centre sits exactly on the edge and is left out, so row 0 has seven pixels and row 1 six.
    EXPECT_EQ(t.picture().substr(0, 18), "ooooooo.\noooooo..\n");
    // Index 5 is past the two vertices passed in, so the call fails with 0.
    GRADIENT_RECT bad{0, 5};
    EXPECT_EQ(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_V), 0);
}

TEST(GdiShapes, TextAlignmentRotationAndGreyText) {
    Canvas c(20, 20);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextAlign(c.dc, TA_RIGHT | TA_BOTTOM);
    TextOutW(c.dc, 16, 16, u"AB", 2);  // cells of 8 by 16: the text ends left of and above (16, 16)
    EXPECT_EQ(GetPixel(c.dc, 0, 1), BLACK);
    EXPECT_EQ(GetPixel(c.dc, 14, 12), BLACK);
    EXPECT_EQ(GetPixel(c.dc, 15, 5), WHITE);  // the column between cells
    EXPECT_EQ(GetPixel(c.dc, 16, 5), WHITE);
    EXPECT_EQ(GetTextAlign(c.dc), TA_RIGHT | TA_BOTTOM);

    // Escapement 900 turns the text to run up the screen from its point.
    Canvas r(20, 20);
    SetBkMode(r.dc, TRANSPARENT);
    // Angles are in tenths of a degree, so 900 is a quarter turn. The 8-pixel width of the cell
    // now runs upwards from row 19, which puts row 10 beyond it.
    HFONT up = CreateFontW(16, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    SelectObject(r.dc, up);
    TextOutW(r.dc, 0, 19, u"A", 1);
    EXPECT_EQ(GetPixel(r.dc, 5, 15), BLACK);  // one cell above the point, the block's rows to the right
    EXPECT_EQ(GetPixel(r.dc, 5, 19), WHITE);
    EXPECT_EQ(GetPixel(r.dc, 5, 10), WHITE);
    SelectObject(r.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(up);

    Canvas g(8, 16);
    GrayStringW(g.dc, 0, nullptr, reinterpret_cast<intptr_t>(u"A"), 1, 0, 0, 0, 0);
    // Without a routine the data is the string itself, and without a brush the colour is mid grey.
    // Only pixels whose x + y is even are drawn, as (0, 2) and (1, 3) are; (1, 2) is not.
    EXPECT_EQ(GetPixel(g.dc, 0, 2), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(g.dc, 1, 2), WHITE);
    EXPECT_EQ(GetPixel(g.dc, 1, 3), RGB(128, 128, 128));

    // With an output routine, what it marks in its memory DC is greyed at the
    // point in the brush's colour; a routine answering 0 draws nothing.
    struct routine {
        static int dot(HDC m, intptr_t, int) {
            SetPixel(m, 0, 0, RGB(0, 0, 0));
            SetPixel(m, 1, 0, RGB(0, 0, 0));
            SetPixel(m, 3, 2, RGB(9, 9, 9));
            return 1;
        }
        static int refuse(HDC m, intptr_t, int) {
            // The mark is made before the refusal, so the white pixel checked later shows that the
            // memory DC's content is thrown away.
            SetPixel(m, 0, 0, RGB(0, 0, 0));
            return 0;
        }
    };
    Canvas o(10, 10);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    int tag = 0;
    EXPECT_EQ(GrayStringW(o.dc, red, routine::dot, reinterpret_cast<intptr_t>(&tag), 0, 4, 4, 5, 5), 1);
    EXPECT_EQ(GetPixel(o.dc, 4, 4), RGB(255, 0, 0));   // 4+4 even: on the checkerboard
    EXPECT_EQ(GetPixel(o.dc, 5, 4), WHITE);            // marked, but off it
    EXPECT_EQ(GetPixel(o.dc, 7, 6), WHITE);
    Canvas o2(10, 10);
    EXPECT_EQ(GrayStringW(o2.dc, red, routine::refuse, reinterpret_cast<intptr_t>(&tag), 0, 4, 4, 5, 5), 0);
    EXPECT_EQ(GetPixel(o2.dc, 4, 4), WHITE);
    DeleteObject(red);
}

TEST(GdiShapes, TextColoursReadBackAndMonochromeSourcesTakeThem) {
    Canvas c(4, 2);
    SetTextColor(c.dc, RGB(1, 2, 3));
    SetBkColor(c.dc, RGB(4, 5, 6));
    EXPECT_EQ(GetTextColor(c.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(c.dc), RGB(4, 5, 6));
    EXPECT_EQ(GetTextColor(0), CLR_INVALID);
    // a 1-bit bitmap: set bits white; the first pixel in the top bit
    const uint8_t rows[4] = {0x80, 0, 0x40, 0};
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
    HDC src = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(src, mono);
    BitBlt(c.dc, 0, 0, 2, 2, src, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(4, 5, 6));   // white: the background colour
    EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(1, 2, 3));   // black: the text colour
    EXPECT_EQ(GetPixel(c.dc, 1, 1), RGB(4, 5, 6));
    // between monochrome bitmaps the bits are copied as they are
    HBITMAP mono2 = CreateBitmap(2, 2, 1, 1, nullptr);
    HDC dst = CreateCompatibleDC(0);
    HGDIOBJ old2 = SelectObject(dst, mono2);
    // A text colour other than black, so a wrongly converted bit would show up in the pixels read
    // below.
    SetTextColor(dst, RGB(1, 2, 3));
    BitBlt(dst, 0, 0, 2, 2, src, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dst, 1, 0), RGB(0, 0, 0));
    SelectObject(dst, old2);
    SelectObject(src, old);
    DeleteDC(dst);
    DeleteDC(src);
    DeleteObject(mono2);
    DeleteObject(mono);
}

TEST(GdiShapes, MappingModesBothWaysAndSquarePixels) {
    // MM_LOMETRIC counts tenths of a millimetre with y pointing up: 254 units are one inch, 96
    // pixels, and y = -254 lies 96 pixels down.
    Canvas c(40, 40);
    POINT p{254, -254};
    SetMapMode(c.dc, MM_LOMETRIC);
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 96);
    EXPECT_EQ(p.y, 96);
    DPtoLP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 254);
    EXPECT_EQ(p.y, -254);
    EXPECT_EQ(SetMapMode(c.dc, MM_ANISOTROPIC), MM_LOMETRIC);
    SetWindowExtEx(c.dc, 10, 10, nullptr);
    SetViewportExtEx(c.dc, 20, 40, nullptr);
    SetViewportOrgEx(c.dc, 2, 0, nullptr);
    POINT q[2] = {{1, 1}, {5, 5}};
    LPtoDP(c.dc, q, 2);
    // The extents scale x by 20/10 and y by 40/10, and the origin adds 2 to x: (5, 5) becomes (5 *
    // 2 + 2, 5 * 4) = (12, 20).
    EXPECT_EQ(q[0].x, 4);
    EXPECT_EQ(q[0].y, 4);
    EXPECT_EQ(q[1].x, 12);
    EXPECT_EQ(q[1].y, 20);
    // Extents and origin carry over from the previous mode; y drops from a scale of 4 to the 2 of
    // x, so (5, 5) now gives (12, 10).
    SetMapMode(c.dc, MM_ISOTROPIC);  // the smaller scale on both axes
    POINT s{5, 5};
    LPtoDP(c.dc, &s, 1);
    EXPECT_EQ(s.x, 12);
    EXPECT_EQ(s.y, 10);
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, 0, 0, 1, 1);  // drawn through the mapping: (2,0)-(4,2)
    EXPECT_EQ(GetPixel(c.dc, 3, 1), BLACK);
    EXPECT_EQ(GetPixel(c.dc, 4, 1), WHITE);
    EXPECT_EQ(GetPixel(c.dc, 1, 1), WHITE);
    SetMapMode(c.dc, MM_TEXT);
    EXPECT_EQ(GetDeviceCaps(c.dc, ASPECTX), GetDeviceCaps(c.dc, ASPECTY));
    // Two zeros would also pass as equal, so one of the values is checked to be positive.
    EXPECT_GT(GetDeviceCaps(c.dc, ASPECTX), 0);
}

}  // namespace gdi_shapes_test
