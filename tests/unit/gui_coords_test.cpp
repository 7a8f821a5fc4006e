// Coordinate conversions: the roundings of each unit both ways, the DPI
// scaling applied to rounded edges, User ranges, and zero extents that
// leave a stored value alone.
#include <gtest/gtest.h>
#include "../../gui/coords.h"
#include "ibeam.h"

namespace gui_coords_test {

namespace {

// A client area with its corner at 0 0, then the User ranges of x and y. With the default 0 to
// 100, User units come out the same as Prop percentages.
coord_frame frame(int w, int h, double x0 = 0, double x1 = 100, double y0 = 0, double y1 = 100) {
    return coord_frame{RECT{0, 0, w, h}, x0, x1, y0, y1};
}

// Sets the scale for one block and puts the globals back at its end. The member initialisers run
// before the constructor's body, so they save the values from before dpi_set_scale.
struct Dpi {
    uint32_t saved[2] = {screen_scale[0], screen_scale[1]};
    uint32_t on = screen_scaled;
    explicit Dpi(int percent) { dpi_set_scale(percent); }
    ~Dpi() {
        screen_scale[0] = saved[0], screen_scale[1] = saved[1];
        screen_scaled = on;
    }
};

TEST(GuiCoords, RoundingIsHalfAwayFromZero) {
    struct {
        double v;
        int want;
    } cases[] = {{33.3, 33}, {0.5, 1}, {-0.5, -1}, {-0.49, 0}, {2.5, 3}, {-2.5, -3}};
    for (auto& c : cases) EXPECT_EQ(round_pixel(c.v), c.want) << c.v;
    // 1 × 150 / 100 is 1.5 and goes to 2, and -1.5 goes to -2: the same rule as round_pixel, in
    // integers.
    EXPECT_EQ(mul_div(1, 150, 100), 2);
    EXPECT_EQ(mul_div(-1, 150, 100), -2);
    EXPECT_EQ(mul_div(2, 150, 100), 3);
}

TEST(GuiCoords, PropAndUserBothWays) {
    RECT r;
    // Posn 10 20 of a Form on a 1000 × 800 screen: x is Posn's second item
    coords_to_pixels_in(geometry_block{20, 10, 30, 40}, frame(1000, 800), CM_PROP, &r);
    // Left is 20% of 1000. The right edge is 20 + 30 = 50% of 1000, and the bottom 10 + 40 = 50%
    // of 800.
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 500);
    EXPECT_EQ(r.bottom, 400);
    coords_to_pixels_in(geometry_block{33.3f, 0, 0, 0}, frame(100, 100), CM_PROP, &r);
    EXPECT_EQ(r.left, 33);
    // User: XRange 0 200 on 400 pixels, and 100 300 shifted
    coords_to_pixels_in(geometry_block{50, 0, 10, 0}, frame(400, 100, 0, 200), CM_USER, &r);
    // 50 of a range of 200 is a quarter of 400 pixels; the width of 10 adds 20 more.
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 120);
    geometry_block g{};
    pixels_to_coords_in(RECT{100, 0, 120, 0}, frame(400, 100, 0, 200), CM_USER, &g);
    EXPECT_EQ(g.x, 50);
    EXPECT_EQ(g.width, 10);
    coords_to_pixels_in(geometry_block{150, 0, 0, 0}, frame(400, 100, 100, 300), CM_USER, &r);
    // The start of the range comes off first: (150 - 100) / 200 × 400 = 100. The way back adds it
    // again.
    EXPECT_EQ(r.left, 100);
    pixels_to_coords_in(RECT{100, 0, 100, 0}, frame(400, 100, 100, 300), CM_USER, &g);
    EXPECT_EQ(g.x, 150);
    pixels_to_coords_in(RECT{250, 200, 500, 600}, frame(1000, 800), CM_PROP, &g);
    EXPECT_EQ(g.x, 25);
    EXPECT_EQ(g.y, 25);
    EXPECT_EQ(g.width, 25);
    EXPECT_EQ(g.height, 50);
}

TEST(GuiCoords, ScaledPixelScalesRoundedEdges) {
    RECT r;
    geometry_block g{1, 0, 1, 0};
    {
        Dpi at(150);
        coords_to_pixels_in(g, frame(0, 0), CM_SCALED, &r);
        // 1 × 1.5 rounds to 2, while the right edge is (1 + 1) × 1.5 = 3, so the rectangle is one
        // pixel wide. Scaled ignores the frame, hence the zero extents.
        EXPECT_EQ(r.left, 2);
        EXPECT_EQ(r.right, 3) << "the right edge is scaled from x + width, not 2 + 2";
        geometry_block back{};
        pixels_to_coords_in(RECT{2, 0, 3, 0}, frame(0, 0), CM_SCALED, &back);
        // 2 × 100 / 150 is 1.33, giving 1, but the one-pixel width gives 0.67 and is cut to 0. A
        // width of 1 therefore does not survive the round trip at this scale.
        EXPECT_EQ(back.x, 1);
        EXPECT_EQ(back.width, 0) << "100 / 150 truncates";
        pixel_box b;
        coords_to_pixel_box_in(g, frame(0, 0), CM_SCALED, &b);
        EXPECT_EQ(b.x, 2);
        EXPECT_EQ(b.width, 2) << "a box scales its width on its own";
        EXPECT_EQ(dpi_scale_int(10), 15);
    }
    {
        Dpi at(100);
        EXPECT_FALSE(dpi_scaling_on());
        coords_to_pixels_in(g, frame(0, 0), CM_SCALED, &r);
        RECT real;
        coords_to_pixels_in(g, frame(0, 0), CM_REAL, &real);
        EXPECT_EQ(r.left, real.left);
        EXPECT_EQ(r.right, real.right);
    }
}

TEST(GuiCoords, ZeroExtentsLeaveOutputsAlone) {
    const geometry_block stored{7, 8, 9, 10};
    for (int mode : {CM_PROP, CM_USER}) {
        geometry_block g = stored;
        pixels_to_coords_in(RECT{5, 5, 50, 50}, frame(0, 0), mode, &g);
        EXPECT_EQ(g.x, 7);
        EXPECT_EQ(g.height, 10);
        g = stored;
        // Only the width is zero here, so x and width keep their stored values, while y becomes 5
        // / 200 × 100 = 2.5 and height 50 / 200 × 100 = 25. The default ranges make both modes
        // agree.
        pixel_box_to_coords_in(pixel_box{5, 5, 50, 50}, frame(0, 200), mode, &g);
        EXPECT_EQ(g.x, 7) << "mode " << mode;
        EXPECT_EQ(g.width, 9);
        EXPECT_EQ(g.y, 2.5f) << "the other direction is converted";
        EXPECT_EQ(g.height, 25);
    }
    // modes left to others write nothing
    geometry_block g = stored;
    pixels_to_coords_in(RECT{1, 2, 3, 4}, frame(100, 100), CM_CELL, &g);
    EXPECT_EQ(g.x, 7);
}

}  // namespace

}  // namespace gui_coords_test
