// Greyed text: the pixels DrawTextW would paint in the rectangle, every
// other one of them, in the DC's text colour.
#include <gtest/gtest.h>

#include "../../gui/owner_draw_text.h"

namespace owner_draw_text_test {

namespace {

constexpr int W = 48, H = 24;
constexpr COLORREF WHITE = RGB(255, 255, 255), INK = RGB(200, 10, 20);

struct canvas {
    HDC dc;
    HBITMAP bits;
    HGDIOBJ old;
    canvas() {
        dc = CreateCompatibleDC(0);
        bits = CreateCompatibleBitmap(dc, W, H);
        old = SelectObject(dc, bits);
        RECT all{0, 0, W, H};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~canvas() {
        SelectObject(dc, old);
        DeleteObject(bits);
        DeleteDC(dc);
    }
};

}  // namespace

TEST(OwnerDrawText, GreysEveryOtherPixelOfTheTextLaidOutByItsFormat) {
    // The cases differ in how the length is given as well as in layout: -1 reads up to the
    // terminating null, and the last case draws only "Hi" of its longer text.
    struct {
        RECT r;
        unsigned format;
        const char16_t* text;
        int count;
    } cases[] = {
        {{4, 2, 44, 22}, DT_CENTER | DT_VCENTER | DT_SINGLELINE, u"AB", 2},
        {{1, 1, 40, 23}, DT_LEFT, u"x\ny", -1},
        {{10, 3, 47, 20}, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, u"Hi there", 2},
    };
    for (const auto& c : cases) {
        canvas plain, grey;
        // DrawTextW takes a writable rectangle and the case is const, so it works on a copy.
        RECT r = c.r;
        DrawTextW(plain.dc, c.text, c.count, &r, c.format);
        SetTextColor(grey.dc, INK);
        EXPECT_EQ(draw_gray_text(grey.dc, c.text, c.count, c.r, c.format), 1);
        int inked = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool drawn = GetPixel(plain.dc, x, y) != WHITE;
                // The pattern is counted from the canvas origin, not from the rectangle's corner:
                // at (10, 3), the corner of the last case, the sum 13 is odd, so that pixel stays
                // white even if the text covers it.
                COLORREF want = drawn && ((x + y) & 1) == 0 ? INK : WHITE;
                ASSERT_EQ(GetPixel(grey.dc, x, y), want) << "at " << x << "," << y << " of " << c.r.left;
                inked += want == INK;
            }
        // Without this a text that drew nothing on either canvas would pass, as every pixel would
        // match as white.
        EXPECT_GT(inked, 10);
        EXPECT_EQ(GetTextColor(grey.dc), INK);   // the text colour is left as it was
    }
}

TEST(OwnerDrawText, NothingForAnEmptyRectangleOrABadDc) {
    canvas c;
    // Left equals right here, so the rectangle is 15 high but has no width.
    EXPECT_EQ(draw_gray_text(c.dc, u"A", 1, RECT{5, 5, 5, 20}, DT_LEFT), 0);
    EXPECT_EQ(draw_gray_text(0, u"A", 1, RECT{0, 0, 10, 10}, DT_LEFT), 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) ASSERT_EQ(GetPixel(c.dc, x, y), WHITE);
}

}  // namespace owner_draw_text_test
