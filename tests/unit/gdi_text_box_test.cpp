// Texts clipped to their rectangle and vertical lines leave the same pixels
// whether the DC has a clip region (narrowed for the call) or none (the
// rectangle applied to the glyphs directly).
#include <gtest/gtest.h>
#include <string>

#include "../../platform/gdi/gdi.h"
#include "window_test_support.h"

namespace gdi_text_box_test {

using window_test_support::Canvas;

namespace {

struct text_case {
    RECT r;
    const char16_t* text;
    unsigned format;
    int bk_mode;
};

// The picture of one DrawTextW call on a 60 × 40 canvas, with or without a
// clip region over the whole canvas.
std::string draw(const text_case& c, bool with_region) {
    Canvas cv(60, 40, 'x');
    if (with_region) {
        HRGN all = CreateRectRgn(0, 0, 60, 40);
        SelectClipRgn(cv.dc, all);
        DeleteObject(all);
    }
    SetBkMode(cv.dc, c.bk_mode);
    SetBkColor(cv.dc, RGB(255, 0, 0));
    RECT r = c.r;
    int h = DrawTextW(cv.dc, c.text, -1, &r, c.format);
    return cv.picture() + "height " + std::to_string(h);
}

TEST(GdiTextBox, ClippedTextsMatchTheRegionPath) {
    const text_case cases[] = {
        // fits, cut on the right, cut at the top and bottom, cut on the left by right alignment
        {{2, 2, 50, 20}, u"12 34", DT_SINGLELINE | DT_VCENTER, TRANSPARENT},
        {{2, 2, 17, 20}, u"123456", DT_SINGLELINE | DT_VCENTER, TRANSPARENT},
        {{2, 9, 40, 15}, u"abc", DT_SINGLELINE | DT_VCENTER, TRANSPARENT},
        {{3, 1, 20, 30}, u"-1234.5", DT_SINGLELINE | DT_RIGHT | DT_VCENTER, TRANSPARENT},
        {{0, 0, 25, 40}, u"ab", DT_SINGLELINE | DT_CENTER | DT_BOTTOM, OPAQUE},
        {{4, 3, 30, 28}, u"a b\r\nlonger line\nz", DT_LEFT, TRANSPARENT},
        {{4, 3, 30, 28}, u"12\n345", DT_RIGHT, OPAQUE},
        {{5, 5, 5, 20}, u"empty box", DT_SINGLELINE, OPAQUE},
        // outside the canvas on two sides
        {{-6, -4, 70, 10}, u"0123456789", DT_SINGLELINE, OPAQUE},
    };
    for (const text_case& c : cases) {
        std::string plain = draw(c, false), regioned = draw(c, true);
        EXPECT_EQ(plain, regioned) << "format " << c.format << " at " << c.r.left << "," << c.r.top << ","
                                   << c.r.right << "," << c.r.bottom;
        if (c.r.right > c.r.left) EXPECT_NE(plain.find('#'), std::string::npos) << "a glyph shows, format " << c.format;
    }
}

TEST(GdiTextBox, UnclippedAndClippedTextsDifferOnlyOutsideTheRectangle) {
    // DT_NOCLIP lets glyphs run past the rectangle; clipped, nothing lands outside it
    text_case c{{2, 2, 14, 20}, u"123456", DT_SINGLELINE | DT_VCENTER, TRANSPARENT};
    std::string clipped = draw(c, false);
    c.format |= DT_NOCLIP;
    std::string loose = draw(c, false);
    for (size_t i = 0, y = 0, x = 0; i < clipped.size() && clipped[i] != 'h'; i++, x++) {
        if (clipped[i] == '\n') {
            y++, x = size_t(-1);
            continue;
        }
        bool inside = x >= 2 && x < 14 && y >= 2 && y < 20;
        if (inside) EXPECT_EQ(clipped[i], loose[i]) << x << "," << y;
        else EXPECT_EQ(clipped[i], '.') << x << "," << y;
    }
    EXPECT_NE(clipped, loose);
}

TEST(GdiTextBox, VerticalLinesMatchTheRegionPathAtTheCanvasEdges) {
    struct line_case {
        int x, y0, y1;
    } cases[] = {{3, 0, 10}, {3, 10, 0}, {0, -5, 50}, {9, 50, -5}, {12, 4, 5}, {-1, 0, 5}};
    for (const line_case& c : cases) {
        std::string pictures[2];
        for (int k = 0; k < 2; k++) {
            Canvas cv(10, 12);
            if (k) {
                HRGN all = CreateRectRgn(-100, -100, 100, 100);
                SelectClipRgn(cv.dc, all);
                DeleteObject(all);
            }
            SelectObject(cv.dc, GetStockObject(BLACK_PEN));
            MoveToEx(cv.dc, c.x, c.y0, nullptr);
            LineTo(cv.dc, c.x, c.y1);
            pictures[k] = cv.picture();
        }
        EXPECT_EQ(pictures[0], pictures[1]) << c.x << ": " << c.y0 << " to " << c.y1;
    }
}

}  // namespace

}  // namespace gdi_text_box_test
