// Pictures drawn in their four modes and the layer's device-independent
// calls, read back from the pixels of a memory DC.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/picture_draw.h"
#include "../../platform/gdi/gdi_dib.h"

namespace picture_draw_test {

namespace {

// A memory DC with its own bitmap selected into it and filled with one colour, so that a test
// reads every pixel it did not draw as a known background.
struct Canvas {
    HDC dc;
    HBITMAP bmp;
    int w, h;
    Canvas(int width, int height, COLORREF bg = RGB(255, 255, 255)) : w(width), h(height) {
        dc = CreateCompatibleDC(0);
        bmp = CreateCompatibleBitmap(dc, w, h);
        SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(bg);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, b);
        DeleteObject(b);
    }
    ~Canvas() {
        // The DC goes first, because GDI does not delete a bitmap that is still selected into a
        // DC.
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    uint32_t at(int x, int y) { return GetPixel(dc, x, y); }
};

// A picture whose pixel (x, y) has the colour RGB(x, y, 7).
HGLOBAL coded(int w, int h) {
    // The buffer runs top row first, pixel (x, y) at index y * w + x, with full alpha in each
    // pixel. The caller frees the returned handle with GlobalFree.
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 7;
    return dib_from_argb(px.data(), w, h, 24);
}

// The same colour as a COLORREF, which keeps red in the lowest byte where the ARGB words above
// keep blue: pixel (2, 1) is 0xFF020107 there and 0x070102 here.
COLORREF code(int x, int y) { return RGB(x, y, 7); }

}  // namespace

TEST(PictureDraw, TilesStartAtMultiplesAndRunPastTheFarEdges) {
    Canvas c(70, 70);
    HGLOBAL p = coded(16, 16);
    // Tiles are laid from the DC's origin, not from the rectangle's corner. The span 10 to 50
    // touches the tiles starting at 0, 16, 32 and 48 in each direction, and these are drawn whole,
    // so pixels 0 to 63 are covered.
    ASSERT_TRUE(picture_draw_bitmap(c.dc, RECT{10, 10, 50, 50}, p, PICTURE_TILE, 0, CLR_INVALID));
    EXPECT_EQ(c.at(0, 0), code(0, 0));
    EXPECT_EQ(c.at(10, 10), code(10, 10));
    EXPECT_EQ(c.at(48, 48), code(0, 0));     // the sixteenth tile
    EXPECT_EQ(c.at(63, 63), code(15, 15));
    EXPECT_EQ(c.at(64, 64), RGB(255, 255, 255));
    GlobalFree(p);
}

TEST(PictureDraw, AnEightByEightPictureFillsLikeAPatternCutToTheRectangle) {
    Canvas c(60, 60);
    HGLOBAL p = coded(8, 8);
    // An 8 by 8 picture keeps the same origin but is cut to the rectangle: pixel 10 shows column
    // 10 mod 8 = 2, pixel 49 shows 49 mod 8 = 1, and pixels 9 and 50 stay white.
    picture_draw_bitmap(c.dc, RECT{10, 10, 50, 50}, p, PICTURE_TILE, 0, CLR_INVALID);
    EXPECT_EQ(c.at(9, 9), RGB(255, 255, 255));
    EXPECT_EQ(c.at(10, 10), code(2, 2));
    EXPECT_EQ(c.at(49, 49), code(1, 1));
    EXPECT_EQ(c.at(50, 50), RGB(255, 255, 255));
    GlobalFree(p);
}

TEST(PictureDraw, CentringShowsTheMiddleOfALargerPictureAndScalingStretches) {
    Canvas c(50, 50);
    HGLOBAL p = coded(100, 100);
    // The offset is (40 - 100) / 2 = -30, so picture pixel 30 lands on 0 and pixel 69 on 39; what
    // lies outside the rectangle is cut off.
    picture_draw_bitmap(c.dc, RECT{0, 0, 40, 40}, p, PICTURE_CENTRE, 0, CLR_INVALID);
    EXPECT_EQ(c.at(0, 0), code(30, 30));
    EXPECT_EQ(c.at(39, 39), code(69, 69));
    EXPECT_EQ(c.at(40, 40), RGB(255, 255, 255));
    GlobalFree(p);
    Canvas d(20, 20);
    HGLOBAL small = coded(2, 2);
    // Two pixels stretched over four: each source pixel covers a 2 by 2 square, so 4 and 5 show
    // source 0, and 6 and 7 show source 1.
    picture_draw_bitmap(d.dc, RECT{4, 4, 8, 8}, small, PICTURE_SCALE, 0, CLR_INVALID);
    EXPECT_EQ(d.at(4, 4), code(0, 0));
    EXPECT_EQ(d.at(5, 5), code(0, 0));
    EXPECT_EQ(d.at(6, 7), code(1, 1));
    EXPECT_EQ(d.at(8, 8), RGB(255, 255, 255));
    // centred smaller picture with a brush: the rest of the rectangle filled
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The margin is (6 - 2) / 2 = 2 on each side, so the picture sits at 12 and 13 and the brush
    // shows from 10.
    picture_draw_bitmap(d.dc, RECT{10, 10, 16, 16}, small, PICTURE_CENTRE, red, CLR_INVALID);
    EXPECT_EQ(d.at(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(d.at(12, 12), code(0, 0));
    EXPECT_EQ(d.at(13, 13), code(1, 1));
    DeleteObject(red);
    GlobalFree(small);
}

TEST(PictureDraw, TheTransparentColourShowsTheBackgroundUnlessStretched) {
    // White, which the calls below name as the transparent colour, then red.
    uint32_t px[2] = {0xFFFFFFFF, 0xFFFF0000};
    HGLOBAL p = dib_from_argb(px, 2, 1, 24);
    Canvas c(10, 4, RGB(0, 0, 0));
    picture_draw_bitmap(c.dc, RECT{0, 0, 2, 1}, p, PICTURE_NORMAL, 0, RGB(255, 255, 255));
    EXPECT_EQ(c.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(c.at(1, 0), RGB(255, 0, 0));
    // The 2 by 1 picture now fills 4 by 2 pixels. The canvas is black, so white at (2, 0) can only
    // come from the picture.
    picture_draw_bitmap(c.dc, RECT{2, 0, 6, 2}, p, PICTURE_SCALE, 0, RGB(255, 255, 255));
    EXPECT_EQ(c.at(2, 0), RGB(255, 255, 255));   // stretched opaque
    EXPECT_EQ(c.at(5, 1), RGB(255, 0, 0));
    GlobalFree(p);
}

TEST(PictureDraw, TranslucentPixelsBlendAndInversionXors) {
    // premultiplied: half-transparent black over white gives grey
    uint32_t px[1] = {0x80000000};
    // Depth 32 keeps the alpha byte, which the blend needs; the other pictures here are made with
    // depth 24.
    HGLOBAL p = dib_from_argb(px, 1, 1, 32);
    Canvas c(4, 4);
    picture_draw_bitmap(c.dc, RECT{0, 0, 1, 1}, p, PICTURE_NORMAL, 0, CLR_INVALID);
    COLORREF v = c.at(0, 0);
    // Alpha 0x80 is 128, so 255 - 128 = 127 of the white remains; the tolerance allows for
    // rounding in the blend.
    EXPECT_NEAR(int(v & 255), 127, 2);
    GlobalFree(p);
    uint32_t q[1] = {0xFF00FF00};
    HGLOBAL g = dib_from_argb(q, 1, 1, 24);
    // Green XORed with the white background: 0xFFFFFF ^ 0x00FF00 leaves red and blue.
    picture_draw_bitmap(c.dc, RECT{2, 2, 3, 3}, g, PICTURE_NORMAL | PICTURE_INVERT, 0, CLR_INVALID);
    EXPECT_EQ(c.at(2, 2), RGB(255, 0, 255));
    // Drawing nothing counts as success, while a null picture handle is answered with 0.
    EXPECT_EQ(picture_draw_bitmap(c.dc, RECT{0, 0, 4, 4}, g, PICTURE_NOTHING, 0, CLR_INVALID), 1);
    EXPECT_EQ(picture_draw_bitmap(c.dc, RECT{0, 0, 4, 4}, 0, PICTURE_NORMAL, 0, CLR_INVALID), 0);
    GlobalFree(g);
}

TEST(PictureDraw, IconsDrawThroughTheirMask) {
    uint32_t px[2] = {0xFF0000FF, 0xFF00FF00};
    HGLOBAL colour = dib_from_argb(px, 2, 1, 24);
    uint32_t mk[2] = {0xFFFFFFFF, 0xFF000000};   // the first pixel transparent
    HGLOBAL mask = dib_from_argb(mk, 2, 1, 24);
    Canvas c(4, 2);
    // White in the mask keeps the background and black lets the colour through, so the blue first
    // pixel never appears.
    picture_draw_icon(c.dc, RECT{0, 0, 2, 1}, colour, mask, PICTURE_NORMAL, 0);
    EXPECT_EQ(c.at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(c.at(1, 0), RGB(0, 255, 0));
    GlobalFree(colour);
    GlobalFree(mask);
}

TEST(GdiDib, StretchBltRepeatsAndMirrors) {
    Canvas src(2, 2), dst(8, 4);
    SetPixel(src.dc, 0, 0, RGB(1, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(2, 0, 0));
    SetPixel(src.dc, 0, 1, RGB(3, 0, 0));
    SetPixel(src.dc, 1, 1, RGB(4, 0, 0));
    // COLORONCOLOR drops or repeats whole pixels without averaging, which is what makes exact
    // comparisons possible.
    SetStretchBltMode(dst.dc, COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), RGB(1, 0, 0));
    EXPECT_EQ(dst.at(2, 1), RGB(2, 0, 0));
    EXPECT_EQ(dst.at(3, 3), RGB(4, 0, 0));
    // a negative source width mirrors
    ASSERT_TRUE(StretchBlt(dst.dc, 4, 0, 2, 2, src.dc, 2, 0, -2, 2, SRCCOPY));
    // Starting at source x 2 and going left reads column 1, then column 0, so (4, 0) gets source
    // (1, 0) and (5, 1) gets source (0, 1).
    EXPECT_EQ(dst.at(4, 0), RGB(2, 0, 0));
    EXPECT_EQ(dst.at(5, 1), RGB(3, 0, 0));
}

TEST(GdiDib, DeviceBitmapsGoThroughPackedRowsBothWays) {
    Canvas c(3, 2);
    SetPixel(c.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(c.dc, 2, 1, RGB(40, 50, 60));
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    // With no buffer the call only fills in the header, from which the buffer is sized below.
    ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 0, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    // Three pixels of 3 bytes make 9, padded to a multiple of four, so each stored row takes 12
    // bytes.
    info.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> rows(info.bmiHeader.biSizeImage);
    ASSERT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    // bottom-up: the second stored row is the top one
    EXPECT_EQ(rows[12], 30);
    EXPECT_EQ(rows[13], 20);
    EXPECT_EQ(rows[14], 10);
    // The bottom row is stored first; its pixel x = 2 starts at byte 6, blue before green and red.
    EXPECT_EQ(rows[6], 60);
    SelectObject(c.dc, CreateCompatibleBitmap(c.dc, 1, 1));
    HBITMAP other = CreateCompatibleBitmap(c.dc, 3, 2);
    ASSERT_EQ(SetDIBits(c.dc, other, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    int w, h;
    const std::vector<uint32_t>* px = gdi_bitmap_pixels(other, &w, &h);
    // The bitmap's own pixels run top row first with red in the higher bits, so index 5 is row 1,
    // column 2. The top byte is masked off as it is not under test.
    EXPECT_EQ((*px)[0] & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ((*px)[5] & 0xFFFFFF, 0x28323Cu);
    DeleteObject(other);
    // an 8-bit picture drawn doubled
    struct {
        // Header and colour table must follow each other directly, since the struct is passed as a
        // BITMAPINFO. RGBQUAD starts with blue, so entry 1 is blue.
        BITMAPINFOHEADER h;
        RGBQUAD t[2];
    } pal{{40, 1, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 255, 0}, {255, 0, 0, 0}}};
    // One pixel of index 1, padded to the four bytes a DIB row must fill.
    uint8_t one[4] = {1, 0, 0, 0};
    Canvas d(4, 4);
    ASSERT_TRUE(StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 1, 1, one, reinterpret_cast<BITMAPINFO*>(&pal), DIB_RGB_COLORS, SRCCOPY));
    EXPECT_EQ(d.at(1, 1), RGB(0, 0, 255));
    EXPECT_EQ(d.at(2, 2), RGB(255, 255, 255));
}

TEST(GdiDib, PalettesAreKeptAndDeletedOnlyWhenNotSelected) {
    struct {
        uint16_t v, n;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}};
    HPALETTE p = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_TRUE(p);
    PALETTEENTRY got[3];
    // Five entries are asked for from index 1, but only entries 1 and 2 exist, so got[1] is entry
    // 2.
    EXPECT_EQ(GetPaletteEntries(p, 1, 5, got), 2u);
    EXPECT_EQ(got[1].peGreen, 8);
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(SelectPalette(dc, p, 0), 0u);
    EXPECT_EQ(RealizePalette(dc), 3u);
    // Refused while the DC has it selected. Selecting q below hands p back, after which the
    // deletion succeeds and the handle has no entries left.
    EXPECT_EQ(DeleteObject(p), 0);
    HPALETTE q = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    EXPECT_EQ(SelectPalette(dc, q, 0), p);
    EXPECT_EQ(DeleteObject(p), 1);
    EXPECT_EQ(GetPaletteEntries(p, 0, 1, got), 0u);
    DeleteDC(dc);
}

}  // namespace picture_draw_test
