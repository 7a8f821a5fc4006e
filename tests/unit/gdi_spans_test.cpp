// Thin straight lines and narrow fills written as whole spans leave exactly
// the pixels the pixel-by-pixel path left: the last point of a line is not
// drawn, and a fill of any width covers its rectangle only.
#include <gtest/gtest.h>
#include <string>

#include "../../platform/gdi/gdi.h"
#include "window_test_support.h"

namespace gdi_spans_test {

using window_test_support::Canvas;
using window_test_support::rows;

namespace {

TEST(GdiSpans, ThinStraightLinesStopBeforeTheirLastPointInEveryDirection) {
    struct row {
        int x0, y0, x1, y1;
        std::string picture;
    } cases[] = {
        {1, 1, 5, 1, rows({"......", ".####.", "......"})},
        {5, 1, 1, 1, rows({"......", "..####", "......"})},
        {2, 0, 2, 3, rows({"..#...", "..#...", "..#..."})},
        {2, 2, 2, 0, rows({"......", "..#...", "..#..."})},
        {3, 1, 3, 1, rows({"......", "......", "......"})},
    };
    for (const row& c : cases) {
        Canvas cv(6, 3);
        HGDIOBJ old = SelectObject(cv.dc, GetStockObject(BLACK_PEN));
        MoveToEx(cv.dc, c.x0, c.y0, nullptr);
        LineTo(cv.dc, c.x1, c.y1);
        SelectObject(cv.dc, old);
        EXPECT_EQ(cv.picture(), c.picture) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
}

TEST(GdiSpans, FillsOfEveryNarrowWidthCoverTheirRectangleOnly) {
    for (int width = 1; width <= 19; width++) {
        Canvas cv(24, 3);
        RECT r{2, 1, 2 + width, 2};
        FillRect(cv.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        std::string line = "." + std::string(1, '.') + std::string(size_t(width), '#') + std::string(size_t(22 - width), '.');
        EXPECT_EQ(cv.picture(), std::string(24, '.') + "\n" + line + "\n" + std::string(24, '.') + "\n") << width;
    }
}

TEST(GdiSpans, WideFillsOfEveryWidthCoverTheirRectangleOnly) {
    // the widths the store turns of sixty-four, thirty-two, sixteen and eight meet, at two offsets
    for (int left : {0, 3})
        for (int width = 1; width <= 140; width++) {
            Canvas cv(150, 4);
            RECT r{left, 1, left + width, 3};
            FillRect(cv.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
            std::string line = std::string(size_t(left), '.') + std::string(size_t(width), '#') +
                               std::string(size_t(150 - left - width), '.');
            std::string blank(150, '.');
            ASSERT_EQ(cv.picture(), blank + "\n" + line + "\n" + line + "\n" + blank + "\n") << left << " " << width;
        }
}

TEST(GdiSpans, OnePixelWideFillsOfEveryHeightCoverTheirColumnOnly) {
    // the heights the turns of four rows and the rows after them meet
    for (int height = 1; height <= 11; height++) {
        Canvas cv(4, 13);
        RECT r{2, 1, 3, 1 + height};
        FillRect(cv.dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        std::string want;
        for (int y = 0; y < 13; y++) want += y >= 1 && y < 1 + height ? "..#.\n" : "....\n";
        EXPECT_EQ(cv.picture(), want) << height;
    }
}

}  // namespace

}  // namespace gdi_spans_test
