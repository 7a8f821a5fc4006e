// Without visual styles every themed draw reports that it did not draw, so
// callers fall back; the boxes a themed check box would use and the header
// item's rectangle per header drawing mode.
#include <gtest/gtest.h>
#include "../../gui/visual_styles.h"
#include "../../platform/uxtheme/uxtheme.h"

namespace visual_styles_test {

TEST(VisualStyles, NothingIsThemedSoEveryCallerFallsBack) {
    EXPECT_FALSE(gui_styles_active());
    EXPECT_NE(activate_manifest_context(), 0);
    int opens = theme_open_count();
    HDC dc = CreateCompatibleDC(0);
    RECT r{0, 0, 40, 20};
    EXPECT_FALSE(theme_draw_push_button(0, dc, false, false, r, u"OK", 0, true));
    EXPECT_FALSE(theme_draw_check(0, dc, r, true, false, 0, true, u"x", false));
    EXPECT_FALSE(theme_draw_radio(0, dc, r, false, true, 2, false, u"x", false));
    EXPECT_FALSE(theme_draw_header_item(0, dc, r, false, true));
    EXPECT_FALSE(theme_draw_header_text(0, dc, r, 0, u"h", 1));
    EXPECT_FALSE(theme_draw_combo_button(0, dc, r, true, false));
    EXPECT_FALSE(theme_draw_status_pane(0, dc, r));
    COLORREF c = 0;
    EXPECT_FALSE(header_theme_colour(0, &c, 0));
    // these answer 1 without drawing
    EXPECT_EQ(theme_draw_edit_border(0, dc, r, true, true), 1);
    EXPECT_EQ(theme_draw_header_background(0, dc, r, false, false), 1);
    // no theme is even opened while styles are off
    EXPECT_EQ(theme_open_count(), opens);
    themes_close();
    EXPECT_FALSE(theme_draw_status_pane(0, dc, r));
    // the header edge pen falls back to white and is kept
    HPEN p = header_edge_pen(0);
    EXPECT_NE(p, HPEN(0));
    EXPECT_EQ(header_edge_pen(0), p);
    DeleteDC(dc);
}

TEST(VisualStyles, CheckBoxGlyphAndTextBoxesByAlignment) {
    RECT given{10, 0, 110, 20}, glyph, text;
    struct {
        int alignment;
        RECT glyph, text;
    } cases[] = {
        {0, {14, 0, 31, 20}, {32, 0, 106, 20}},
        {3, {14, 0, 31, 20}, {32, 0, 106, 20}},
        {2, {89, 0, 106, 20}, {14, 0, 88, 20}},   // 17 pixels from 21 left of the right edge
        {1, {14, 0, 106, 20}, {14, 0, 106, 20}},
    };
    for (auto& c : cases) {
        theme_check_boxes(given, c.alignment, &glyph, &text);
        EXPECT_EQ(glyph.left, c.glyph.left) << c.alignment;
        EXPECT_EQ(glyph.right, c.glyph.right) << c.alignment;
        EXPECT_EQ(text.left, c.text.left) << c.alignment;
        EXPECT_EQ(text.right, c.text.right) << c.alignment;
    }
    RECT item{0, 0, 50, 20};
    EXPECT_EQ(theme_header_item_rect(item, 0).bottom, 21);
    EXPECT_EQ(theme_header_item_rect(item, 1).bottom, 22);
    EXPECT_EQ(theme_header_item_rect(item, 2).bottom, 21);
    EXPECT_EQ(theme_header_item_rect(item, 2).right, 51);
}

}  // namespace visual_styles_test
