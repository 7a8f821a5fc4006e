// The Cell walk against a hand-made Grid layout: positions and lengths in
// columns, the first visible column, the ends of the Grid, and columns of
// no width.
#include <gtest/gtest.h>

#include "../../gui/gfx_objects.h"

namespace gfx_cells_test {

TEST(GfxCells, PixelsBecomeCellPositionsByWalkingTheWidths) {
    gfx_grid_axis cols{{10, 20, 0, 40}, 0, -1};  // offsets measured so that pixel p is offset p
    struct row {
        double pixel, cell;
    } table[] = {
        {0, 0},      // the left edge of column 0
        {5, 0.5},    // half way through it
        {10, 1},     // the boundary belongs to the earlier column: 0 + 10/10
        {20, 1.5},   // 10 pixels into column 1
        {30, 2},     // the end of column 1 (the empty column 2 is passed over)
        {50, 3.5},   // in column 3
        {100, 3 + 70.0 / 40},  // beyond the last column: still counted in it
    };
    for (const row& r : table) {
        double c = -1;
        ASSERT_TRUE(gfx_pixel_to_cell(cols, r.pixel, &c)) << r.pixel;
        EXPECT_DOUBLE_EQ(c, r.cell) << r.pixel;
    }
}

TEST(GfxCells, ScrolledGridsWalkBackToTheFirstColumnAndNoSizeLeavesTheValue) {
    // scrolled so that column 2 is the first visible one
    gfx_grid_axis cols{{10, 20, 30}, 2, -1};
    double c;
    ASSERT_TRUE(gfx_pixel_to_cell(cols, 15, &c));
    EXPECT_DOUBLE_EQ(c, 2.5);
    ASSERT_TRUE(gfx_pixel_to_cell(cols, -10, &c));  // back into column 1
    EXPECT_DOUBLE_EQ(c, 1.5);
    ASSERT_TRUE(gfx_pixel_to_cell(cols, -100, &c));  // before column 0: counted in it
    EXPECT_DOUBLE_EQ(c, -70.0 / 10);
    gfx_grid_axis empty{{0, 0}, 0, -1}, none{{}, 0, 0};
    c = 42;
    EXPECT_FALSE(gfx_pixel_to_cell(empty, 5, &c));
    EXPECT_FALSE(gfx_pixel_to_cell(none, 5, &c));
    EXPECT_EQ(c, 42) << "no infinity and no NaN is stored";
}

TEST(GfxCells, LengthsAreWalkedFromTheItemsOwnPoint) {
    gfx_grid_axis cols{{10, 20, 40}, 0, 0};
    double cells;
    // 15 pixels from offset 4: from 0.5 to 1 + 9/20
    ASSERT_TRUE(gfx_pixel_length_to_cells(cols, 4, 15, &cells));
    EXPECT_DOUBLE_EQ(cells, (1 + 9.0 / 20) - 0.5);
    ASSERT_TRUE(gfx_pixel_length_to_cells(cols, 0, 1, &cells));
    EXPECT_DOUBLE_EQ(cells, 0);
}

}  // namespace gfx_cells_test
