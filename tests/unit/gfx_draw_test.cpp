// Graphical objects drawn into a memory surface and measured: fills, outlines,
// per-item values, arcs, circles by RadiusMode, markers, text alignment, the
// checks made before a change, the converters and the hit regions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../gui/coords.h"
#include "../../gui/gfx_objects.h"
#include "../../platform/gdi/gdi_shapes.h"
#include "error.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gfx_draw_test {

using window_test_support::Canvas;
using window_test_support::rows;

namespace {

constexpr COLORREF WHITE = RGB(255, 255, 255), BLACK = RGB(0, 0, 0), RED = RGB(255, 0, 0);

// The four middle numbers are the x range and the y range. CM_REAL does not use them, so points
// and sizes in this frame are plain pixels.
gfx_frame pixels(double w = 100, double h = 100) { return {w, h, 0, 100, 0, 100, CM_REAL, 0}; }

// Kind 1 is a simple list of numbers, kind 2 a list for each item, kind 3 one enclosed list shared
// by the items. A default gfx_list leaves the property unset.
gfx_list nums(std::initializer_list<double> v, bool scalar = false) {
    gfx_list l;
    l.kind = 1;
    l.nums = v;
    l.scalar = scalar;
    return l;
}
gfx_list nested(std::initializer_list<std::vector<double>> v) {
    gfx_list l;
    l.kind = 2;
    l.items = v;
    return l;
}

// Pairs are y first, then x, so {0, 6} lies six pixels to the right; sizes are likewise height,
// then width. The pairs form one set: a Rect takes each as an item, a Poly joins them into one
// line.
gfx_data with_points(gfx_pairs p) {
    gfx_data d;
    d.has_points = true;
    d.points = {p};
    return d;
}

// With neither a DC nor a region there is nothing to paint or measure, which leaves the checks.
// The result is the signalled error, or 0 when the data is accepted.
uint32_t error_of(int cls, const gfx_data& d, const gfx_frame& f) {
    return test_support::signalled([&] { gfx_draw(cls, d, f, 0, 0, true, false); });
}

}  // namespace

TEST(GfxDraw, RectanglesFilledHollowRoundedAndPerItemColours) {
    test_support::fresh_workspace();
    Canvas c(12, 6);
    gfx_data d = with_points({{0, 0}, {0, 6}});
    d.has_size = true;
    d.size = {{5, 5}};
    d.fstyle = nums({0, -1});           // the first filled, the second hollow
    d.fillcol = nested({{255, 0, 0}, {}});
    EXPECT_EQ(gfx_draw(GC_RECT, d, pixels(), c.dc, 0, true, false), 2);
    EXPECT_EQ(c.picture(), rows({"#####.#####.", "#ooo#.#...#.", "#ooo#.#...#.", "#ooo#.#...#.", "#####.#####.",
                                 "............"}));
    Canvas r(8, 6);
    gfx_data q = with_points({{0, 0}});
    q.has_size = true;
    q.size = {{6, 8}};
    q.radius_pairs = {{4, 4}};
    gfx_draw(GC_RECT, q, pixels(), r.dc, 0, true, false);
    // A row is 8 pixels and a line end, so 18 characters are the first two rows.
    EXPECT_EQ(r.picture().substr(0, 18), ".######.\n#......#\n");
    // one RGB colour for two items is given enclosed; a simple vector is kinds
    gfx_data k = d;
    // With the fill colour unset, the top row shows the outline colour alone. As a simple list,
    // 255 0 0 would be three kinds for two items.
    k.fillcol = gfx_list{};
    k.fcol.kind = 3;
    k.fcol.items = {{255, 0, 0}};
    Canvas t(12, 6);
    gfx_draw(GC_RECT, k, pixels(), t.dc, 0, true, false);
    EXPECT_EQ(t.picture().substr(0, 12), "ooooo.ooooo.");
}

TEST(GfxDraw, ColourKindsAndLengthsAreCheckedBeforeAnythingChanges) {
    test_support::fresh_workspace();
    gfx_data d = with_points({{0, 0}, {0, 6}, {6, 0}});
    d.has_size = true;
    d.size = {{5, 5}};
    // In a nested list an item may be an RGB triple, an empty list or a single kind; 300 fails
    // because a colour part ends at 255.
    struct row {
        gfx_list fcol;
        uint32_t error;
    } table[] = {
        {nums({100, 150, 200}), ERR_DOMAIN},  // 100 is no kind for three items
        {nums({0, 129, 0}), ERR_DOMAIN},      // nor are 129 … 256
        {nums({0, -256, 0}), ERR_DOMAIN},
        {nums({0, -5, -127}), 0},
        {nums({0, -5}), ERR_LENGTH},
        {nested({{100, 150, 200}}), ERR_LENGTH},
        {nested({{1, 2, 3}, {}, {-1}}), 0},
        {nested({{1, 2, 300}, {}, {-1}}), ERR_DOMAIN},
    };
    for (const row& r : table) {
        gfx_data k = d;
        k.fcol = r.fcol;
        EXPECT_EQ(error_of(GC_RECT, k, pixels()), r.error) << k.fcol.nums.size();
    }
    gfx_data w = d;
    w.lwidth = nums({1, 2});
    EXPECT_EQ(error_of(GC_RECT, w, pixels()), ERR_LENGTH);
    gfx_data no_size = d;
    no_size.has_size = false;
    EXPECT_EQ(error_of(GC_RECT, no_size, pixels()), ERR_DOMAIN);
    // 3e9 is beyond a signed 32-bit coordinate (2,147,483,647). CM_PROP does not bring it down:
    // 3e9 percent of 100 pixels is 3e9 again.
    gfx_data far = with_points({{0, 3e9}});
    far.has_size = true;
    far.size = {{1, 1}};
    EXPECT_EQ(error_of(GC_RECT, far, pixels()), ERR_LIMIT);
    EXPECT_EQ(error_of(GC_RECT, far, {100, 100, 0, 100, 0, 100, CM_PROP, 0}), ERR_LIMIT);
}

TEST(GfxDraw, CoordinatesByPropUserScaledAndRealPixel) {
    test_support::fresh_workspace();
    // a one-pixel marker at each converted point
    gfx_data d = with_points({{50, 50}});
    // The point 50 50 traced through the third row: x is (50 − 10) ÷ (60 − 10) × 200 = 160, y is
    // (50 − 100) ÷ (50 − 100) × 100 = 100. CM_SCALED takes the last number as a percentage: 50 ×
    // 150% = 75.
    struct row {
        gfx_frame f;
        int x, y;
    } table[] = {
        {{200, 100, 0, 100, 0, 100, CM_PROP, 0}, 100, 50},
        {{200, 100, 0, 100, 100, 0, CM_USER, 0}, 100, 50},
        {{200, 100, 10, 60, 100, 50, CM_USER, 0}, 160, 100},  // a flipped y range
        {{200, 100, 0, 100, 0, 100, CM_SCALED, 150}, 75, 75},
        {{200, 100, 0, 100, 0, 100, CM_REAL, 0}, 50, 50},
    };
    for (const row& r : table) {
        // One column and one row more than the frame, because a converted point can land on the
        // far edge, as y 100 does.
        Canvas c(201, 101);
        gfx_draw(GC_MARKER, d, r.f, c.dc, 0, true, false);
        EXPECT_EQ(GetPixel(c.dc, r.x, r.y), BLACK) << r.f.coord;
    }
}

TEST(GfxDraw, PolysOpenOrClosedByFStyleAndTheirHitRegions) {
    test_support::fresh_workspace();
    gfx_data d = with_points({{1, 1}, {1, 7}, {5, 7}});
    Canvas open(9, 7), closed(9, 7);
    HRGN band = CreateRectRgn(0, 0, 0, 0), area = CreateRectRgn(0, 0, 0, 0);
    gfx_draw(GC_POLY, d, pixels(), open.dc, band, true, false);
    // each line leaves out its last pixel, which the next line starts on
    EXPECT_EQ(open.picture(), rows({".........", ".#######.", ".......#.", ".......#.", ".......#.", ".........",
                                    "........."}));
    // an open line is hit 3 pixels either side of it
    EXPECT_TRUE(PtInRegion(band, 4, 3));
    // PtInRegion takes x before y, the reverse of the pairs. This pixel is 4 rows below the line
    // at y 1 and 5 columns left of the line at x 7, so it is out of reach of both.
    EXPECT_FALSE(PtInRegion(band, 2, 5));
    // FStyle 0 closes the line and makes the hit region the area inside. The closing side passes x
    // 5 at about y 3.67, so (5, 3) above it is a hit, while (2, 4) lies below it.
    d.fstyle = nums({0});
    d.fillcol = nested({{255, 0, 0}});
    gfx_draw(GC_POLY, d, pixels(), closed.dc, area, true, false);
    EXPECT_EQ(closed.picture(), rows({".........", ".#######.", "..##ooo#.", "....#oo#.", ".....###.", ".......#.",
                                      "........."}));
    EXPECT_TRUE(PtInRegion(area, 5, 3));
    EXPECT_FALSE(PtInRegion(area, 2, 4));
    // two points filled: the region falls back to their rectangle, 2 pixels at least
    HRGN thin = CreateRectRgn(0, 0, 0, 0);
    gfx_data two = with_points({{3, 2}, {3, 6}});
    two.fstyle = nums({0});
    // Both points are in row 3, so the shape has no height; the region is opened to rows 2 and 3,
    // bottom 4 being exclusive.
    gfx_draw(GC_POLY, two, pixels(), 0, thin, true, false);
    RECT box;
    GetRgnBox(thin, &box);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.bottom, 4);
    for (HRGN g : {band, area, thin}) DeleteObject(g);
}

TEST(GfxDraw, CirclesByRadiusModeAndQuarterPies) {
    test_support::fresh_workspace();
    gfx_data c = with_points({{10.4, 10.6}});
    c.circle_radius = nums({5}, true);
    // The centre rounds to x 11, y 10. Mode 2 with radius 5 spans x 6 to 16, and the region's
    // extra pixel makes the right edge 17. Mode 1 starts one pixel later on the left and top, mode
    // 3 ends one pixel later on the right and bottom.
    struct row {
        int mode;  // stored: 1 for ¯1, 2 for 0, 3 for 1
        RECT box;
    } table[] = {{2, {6, 5, 17, 16}}, {1, {7, 6, 17, 16}}, {3, {6, 5, 18, 17}}};
    for (const row& r : table) {
        c.radius_mode = r.mode;
        HRGN g = CreateRectRgn(0, 0, 0, 0);
        gfx_draw(GC_CIRCLE, c, pixels(), 0, g, true, false);
        RECT box;
        GetRgnBox(g, &box);  // the elliptic region of the box one pixel larger
        EXPECT_EQ(box.left, r.box.left) << r.mode;
        EXPECT_EQ(box.top, r.box.top) << r.mode;
        EXPECT_EQ(box.right, r.box.right) << r.mode;
        EXPECT_EQ(box.bottom, r.box.bottom) << r.mode;
        DeleteObject(g);
    }
    gfx_data e = with_points({{0, 0}});
    e.has_size = true;
    e.size = {{20, 20}};
    // Angles are in radians, counter-clockwise from the right, so 0 to π/2 is the upper right
    // quarter. The white pixels checked in the upper left and lower right would catch a wrong
    // direction or start.
    e.start = nums({0}, true);
    e.end = nums({M_PI / 2}, true);
    e.arcmode = nums({2}, true);
    e.fstyle = nums({0}, true);
    e.fillcol = nested({{255, 0, 0}});
    e.fillcol.kind = 3;
    Canvas p(21, 21);
    gfx_draw(GC_ELLIPSE, e, pixels(), p.dc, 0, true, false);
    EXPECT_EQ(GetPixel(p.dc, 14, 5), RED);
    EXPECT_EQ(GetPixel(p.dc, 5, 5), WHITE);
    EXPECT_EQ(GetPixel(p.dc, 14, 15), WHITE);
    // no Start and no End: whole ellipses
    gfx_data whole = e;
    whole.start = whole.end = gfx_list{};
    Canvas w(21, 21);
    gfx_draw(GC_ELLIPSE, whole, pixels(), w.dc, 0, true, false);
    EXPECT_EQ(GetPixel(w.dc, 5, 10), RED);
    EXPECT_EQ(GetPixel(w.dc, 14, 15), RED);
}

TEST(GfxDraw, MarkersAndAlignedTexts) {
    test_support::fresh_workspace();
    gfx_data m = with_points({{3, 3}});
    m.style = nums({1}, true);
    m.marker_size = nums({4}, true);
    Canvas c(7, 7);
    // Size 4 reaches 2 pixels each way from 3. Both lines lose their pixel at 1 and keep 2 to 5,
    // which makes the cross look off centre.
    gfx_draw(GC_MARKER, m, pixels(), c.dc, 0, true, false);
    // lines from (x, y ± a) and (x ± b, y), each without its last pixel
    EXPECT_EQ(c.picture(), rows({".......", ".......", "...#...", "..####.", "...#...", "...#...", "......."}));
    // Text: one character per point for as many points as characters
    gfx_data t = with_points({{0, 0}, {0, 8}, {0, 16}});
    t.has_text = true;
    t.text_kind = 1;
    t.texts = {{u"A B"}};
    // Characters go to x 0, 8 and 16. The space still counts as an item, so the result is 3
    // although its cell stays white.
    Canvas s(24, 16);
    EXPECT_EQ(gfx_draw(GC_GTEXT, t, pixels(), s.dc, 0, true, false), 3);
    EXPECT_EQ(GetPixel(s.dc, 2, 5), BLACK);
    EXPECT_EQ(GetPixel(s.dc, 10, 5), WHITE);
    EXPECT_EQ(GetPixel(s.dc, 18, 5), BLACK);
    t.texts = {{u"AB"}};
    EXPECT_EQ(error_of(GC_GTEXT, t, pixels()), ERR_LENGTH);
    // HAlign 2 and VAlign 3: the point is the text's bottom right
    gfx_data r = with_points({{16, 16}});
    r.has_text = true;
    r.text_kind = 1;
    r.texts = {{u"AB"}};
    r.halign = nums({2}, true);
    r.valign = nums({3}, true);
    HRGN g = CreateRectRgn(0, 0, 0, 0);
    // Two characters 8 wide and 16 high, moved left and up by their full extent from 16 16, put
    // the box at the origin.
    gfx_draw(GC_GTEXT, r, pixels(), 0, g, true, false);
    RECT box;
    GetRgnBox(g, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 16);
    // an inactive text's extent is one pixel larger each way
    gfx_draw(GC_GTEXT, r, pixels(), 0, g, false, false);
    GetRgnBox(g, &box);
    EXPECT_EQ(box.right, 17);
    DeleteObject(g);
}

TEST(GfxDraw, HatchFillsAndDashedOutlines) {
    test_support::fresh_workspace();
    gfx_data d = with_points({{0, 0}});
    d.has_size = true;
    d.size = {{10, 10}};
    d.fstyle = nums({5}, true);  // cross hatch
    d.bcol.kind = 3;
    d.bcol.items = {{255, 0, 0}};
    Canvas c(10, 10);
    gfx_draw(GC_RECT, d, pixels(), c.dc, 0, true, false);
    // Three rows of 11 characters. The black at column 8 is a hatch line, at column 9 the outline;
    // BCol shows red between the hatch lines.
    EXPECT_EQ(c.picture().substr(0, 33), "##########\n#ooooooo##\n#ooooooo##\n");
    gfx_data l = with_points({{0, 0}, {0, 30}});
    l.lstyle = nums({1}, true);
    Canvas s(30, 1);
    gfx_draw(GC_POLY, l, pixels(), s.dc, 0, true, false);
    // A dash is 18 pixels and a gap 6, so the second dash has room for 6 of its pixels before the
    // line ends at x 30.
    EXPECT_EQ(s.picture(), std::string(18, '#') + std::string(6, '.') + std::string(6, '#') + "\n");
}

}  // namespace gfx_draw_test
