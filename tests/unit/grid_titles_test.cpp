// Grid titles and tree rows read from the drawing call log: default letters,
// grouped titles over their leaves, sort arrows, tree glyphs and dotted
// lines; the outline's hidden rows and a line inserted under grouped titles.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include "../../gui/grid_record.h"
#include "../../gui/grid_titles.h"
#include "../../gui/gui_model.h"
#include "../../platform/gdi/gdi.h"
#include "elemread.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_titles_test {

using window_test_support::pixel_object;
using window_test_support::window;

namespace {

struct box {
    int left, top, right, bottom, length;
};

// Collects the logged calls that fit the format. A line of another call fails at the literal name
// and yields no fields; four fields are enough, so a format with four conversions leaves length at
// 0. What the four numbers mean depends on the call: corners for DrawText, but position and then
// width and height for BitBlt.
std::vector<box> calls(const char* format) {
    std::vector<box> out;
    for (const std::string& s : gdi_call_log()) {
        box b{};
        unsigned ignored;
        int n = sscanf(s.c_str(), format, &b.left, &b.top, &b.right, &b.bottom, &b.length, &ignored);
        if (n >= 4) out.push_back(b);
    }
    return out;
}

// Row titles take the first 100 pixels, so a text near the top that ends beyond 100 belongs to a
// column title. The test is on the right edge, not the left, which keeps a group title whose left
// end has been scrolled under the row titles.
std::vector<box> column_title_texts() {
    std::vector<box> out;
    for (const box& b : calls("DrawText(%d,%d,%d,%d,%d,%x)"))
        if (b.top < 15 && b.right > 100) out.push_back(b);
    return out;
}

pocket* ints(std::initializer_list<int32_t> xs) {
    pocket* p = pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}

pocket* texts(std::initializer_list<const char16_t*> xs) {
    pocket* p = pocket_alloc(ET_NESTED, 1, xs.size());
    word* w = static_cast<word*>(pocket_data(p));
    for (const char16_t* x : xs) *w++ = as_word(gui_text_value(x));
    return p;
}

pocket* zeros(uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_INT32, rows, cols);
    memset(pocket_data(p), 0, rows * cols * sizeof(int32_t));
    return p;
}

std::u16string text_of(word v, uint64_t i) {
    word item = gui_items(v)[i];
    std::u16string s;
    for (uint64_t k = 0; k < pocket_element_count(as_pocket(item)); k++) s += char16_t(pocket_char(as_pocket(item), k));
    return s;
}

struct GridTitles : window_test_support::gui_test {
    int form = 0, grid = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 600);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 300, 600);
        ASSERT_NE(window(grid), HWND(0));
    }
    void TearDown() override { gui_windows_reset(); }
    // Stores the value and then tells the grid which property changed. The store has to come
    // first, as the notice carries only the property number and not the value.
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    // The log is emptied first, so the readers above see the calls of this one paint. UpdateWindow
    // makes the invalidated window paint before it returns, and the log can be read straight away.
    void paint() {
        gdi_call_log_clear();
        InvalidateRect(window(grid), nullptr, 1);
        UpdateWindow(window(grid));
    }
};

// Letters count without a zero digit: 26 single letters take indexes 0 to 25, the 676 pairs take
// 26 to 701, and three letters start at 26 + 676 = 702. Row titles are the index plus one.
TEST_F(GridTitles, DefaultTitlesCountRowsAndLetterColumnsWithoutSkippingAny) {
    struct {
        int64_t index;
        bool columns;
        const char16_t* text;
    } rows[] = {{0, true, u"A"},     {25, true, u"Z"},    {26, true, u"AA"},   {51, true, u"AZ"},
                {52, true, u"BA"},   {259, true, u"IZ"},  {260, true, u"JA"},  {701, true, u"ZZ"},
                {702, true, u"AAA"}, {0, false, u"1"},    {99, false, u"100"}};
    for (const auto& r : rows) {
        char16_t buf[24];
        int k = grid_default_title_text(r.index, r.columns, buf);
        EXPECT_EQ(std::u16string(buf, size_t(k)), r.text) << r.index;
    }
}

TEST_F(GridTitles, GroupTitlesSpanTheirLeavesInTheUpperLevelAndStayWholeWhenScrolled) {
    set(6, zeros(2, 4));
    set(231, ints({50}));
    set(227, texts({u"Q1", u"Jan", u"Feb", u"Mar", u"Q2", u"Apr"}));
    set(253, ints({0, 1, 1, 1, 0, 1}));
    // Only leaves take up columns: Jan, Feb and Mar are positions 0 to 2 and Apr is 3. Title 4,
    // Q2, is a group and answers with the position of its first leaf.
    EXPECT_EQ(grid_position_of_title(grid, true, 4), 3) << "Q2 starts at the fourth column";
    // Two titles stand over position 3. The sign picks one: -1 gives the group Q2, title 4, and +1
    // gives the leaf Apr, title 5.
    EXPECT_EQ(grid_title_at_position(grid, true, 3, -1), 4);
    EXPECT_EQ(grid_title_at_position(grid, true, 3, +1), 5);
    paint();
    std::vector<box> t = column_title_texts();
    ASSERT_EQ(t.size(), 6u);
    // The texts come in list order, each group before its leaves: Q1, Jan, Feb, Mar, Q2, Apr. The
    // lengths therefore tell which entry is which, and the indexes below rely on that.
    const int lengths[6] = {2, 3, 3, 3, 2, 3};
    for (int i = 0; i < 6; i++) EXPECT_EQ(t[size_t(i)].length, lengths[i]);
    // Q1 above Jan, Feb and Mar, across their three columns
    EXPECT_EQ(t[0].left, t[1].left);
    EXPECT_GT(t[0].right, t[3].left);
    EXPECT_LE(t[0].bottom, t[1].top);
    EXPECT_EQ(t[2].left - t[1].left, 50);
    EXPECT_EQ(t[4].left, t[5].left) << "Q2 over its one column";
    EXPECT_EQ(t[4].right, t[5].right);
    int q1_width = t[0].right - t[0].left;
    // Moves the grid on by one column, so that Jan leaves the view while Feb and Mar still need Q1
    // above them.
    grid_scroll(grid, 1, 0, false);
    paint();
    t = column_title_texts();
    ASSERT_GE(t.size(), 1u);
    EXPECT_EQ(t[0].length, 2);
    EXPECT_EQ(t[0].right - t[0].left, q1_width) << "a group partly scrolled away is laid out whole";
}

TEST_F(GridTitles, AColumnInsertedUnderGroupedTitlesTakesItsPlaceByTitle) {
    set(6, zeros(1, 4));
    set(227, texts({u"Q1", u"Jan", u"Feb", u"Mar", u"Q2", u"Apr"}));
    set(253, ints({0, 1, 1, 1, 0, 1}));
    // Position 1 is the column of Feb, which is title 2 because Q1 comes before the leaves. The
    // new title has to land at index 2 of the list, not at index 1.
    ASSERT_EQ(grid_insert_delete(grid, 1, false, true, as_word(gui_text_value(u"New"))), 1);
    word titles = grid_link(grid, GL_COL_TITLES);
    ASSERT_EQ(pocket_element_count(as_pocket(titles)), 7u);
    const char16_t* expected[7] = {u"Q1", u"Jan", u"New", u"Feb", u"Mar", u"Q2", u"Apr"};
    for (uint64_t i = 0; i < 7; i++) EXPECT_EQ(text_of(titles, i), expected[i]) << i;
    word depth = grid_link(grid, GL_COL_TITLE_DEPTH);
    ASSERT_EQ(pocket_element_count(as_pocket(depth)), 7u);
    EXPECT_EQ(gui_num_at(depth, 2), 1) << "the new leaf joins the group of the line it goes before";
    EXPECT_EQ(grid_position_of_title(grid, true, 5), 4) << "Q2 moved one column on";
    // The columns are now Jan, New, Feb, Mar and Apr, so position 4 is Apr, title 6 of the list.
    // Using 4 as a title index would take Mar away instead.
    ASSERT_EQ(grid_insert_delete(grid, 4, false, false, 0), 1);
    titles = grid_link(grid, GL_COL_TITLES);
    ASSERT_EQ(pocket_element_count(as_pocket(titles)), 6u);
    EXPECT_EQ(text_of(titles, 5), u"Q2") << "deleting the fifth column takes Apr, not Q2";
    EXPECT_EQ(text_of(titles, 4), u"Mar");
}

// The DrawText formats of the row titles, from the top down.
std::vector<unsigned> row_title_formats() {
    std::vector<unsigned> out;
    for (const std::string& s : gdi_call_log()) {
        int l, t, r, b, n;
        unsigned f;
        // All six fields must be read, since the format is the last of them. Texts starting below
        // 15 and left of 20 are row titles; the mask keeps the alignment bits and drops other
        // flags that would upset the comparison.
        if (sscanf(s.c_str(), "DrawText(%d,%d,%d,%d,%d,%x)", &l, &t, &r, &b, &n, &f) == 6 && t > 15 && l < 20)
            out.push_back(f & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM));
    }
    return out;
}

TEST_F(GridTitles, TitleAlignmentsGivenByNameOrCodePlaceTheirTitles) {
    // DT_LEFT and DT_TOP are zero in the Windows headers, so LEFT amounts to DT_VCENTER alone and
    // TOP to DT_CENTER alone. These two show only by the absence of the other bits, which is why
    // the mask above covers both directions.
    constexpr unsigned LEFT = DT_LEFT | DT_VCENTER, RIGHT = DT_RIGHT | DT_VCENTER, TOP = DT_CENTER | DT_TOP,
                       BOTTOM_RIGHT = DT_RIGHT | DT_BOTTOM;
    set(6, zeros(2, 1));
    set(226, texts({u"aa", u"bb"}));
    struct {
        pocket* align;
        unsigned first, second;
    } cases[] = {
        {nullptr, LEFT, LEFT},                                   // None: rows stand at the left
        {gui_text_value(u"Right"), RIGHT, RIGHT},                // one name for every title
        {gui_text_value(u"bottomright"), BOTTOM_RIGHT, BOTTOM_RIGHT},
        {texts({u"Right", u"Top"}), RIGHT, TOP},                 // one name a title
        {texts({u"Right"}), RIGHT, LEFT},                        // titles beyond the list are None
        {int_scalar_from_i64(3), RIGHT, RIGHT},                  // a code
        {ints({1, 10}), TOP, BOTTOM_RIGHT},
    };
    // The cases share one grid and build on each other. The entry with no value has to run first,
    // while the property is still unset, because nothing clears it again after a later case has
    // stored one.
    for (const auto& c : cases) {
        if (c.align) set(254, c.align);
        paint();
        std::vector<unsigned> f = row_title_formats();
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0], c.first);
        EXPECT_EQ(f[1], c.second);
    }
}

TEST_F(GridTitles, SortArrowsSitAtTheRightOfTheTitleAndShortenItsText) {
    set(6, zeros(1, 3));
    paint();
    std::vector<box> before = column_title_texts();
    EXPECT_TRUE(calls("BitBlt(%d,%d,%d,%d").empty()) << "unsorted columns show no image";
    int handled = 0;
    temps_node m;
    temps_push(&m, pocket_alloc(ET_NESTED, 1, 4));
    const int64_t items[4] = {0, 0, 2, 1};
    for (int i = 0; i < 4; i++) {
        // The scalar is made before the item's address is taken from the message, so no address
        // into the message is held across an allocation. The message itself stays on the
        // temporaries list until the method has returned.
        pocket* v = int_scalar_from_i64(items[i]);
        gui_items(m.pocket)[i] = as_word(v);
    }
    grid_tree_method(grid, 174, m.pocket, &handled);   // ColSorted column 2 (⎕IO 1) ascending
    temps_pop(&m);
    release_slot(&m.pocket);
    EXPECT_EQ(handled, 1);
    paint();
    std::vector<box> arrows = calls("BitBlt(%d,%d,%d,%d");
    // One arrow takes two copies to the same place. The order matters: the mask has to prepare the
    // pixels before the picture is combined with them.
    ASSERT_EQ(arrows.size(), 2u) << "the mask, then the picture: its red stays out";
    EXPECT_EQ(arrows[1].left, arrows[0].left);
    std::vector<std::string> rops;
    for (const std::string& s : gdi_call_log())
        if (s.rfind("BitBlt(", 0) == 0) rops.push_back(s.substr(s.rfind(',') + 1));
    // Each entry is what follows the last comma of the logged call, so the closing parenthesis
    // belongs to the expected text.
    EXPECT_EQ(rops, (std::vector<std::string>{"008800c6)", "00ee0086)"}));
    EXPECT_EQ(arrows[0].right, 9);
    EXPECT_EQ(arrows[0].bottom, 5);
    // column B spans 200 .. 299 with its separator on the last pixel
    EXPECT_EQ(arrows[0].left, 299 - 9 - 5);
    // The arrow starts at 299 - 9 - 5 = 285, so the text of B must end at 285 - 5 - 2 = 278. Title
    // A, which is not sorted, keeps its old right edge.
    std::vector<box> after = column_title_texts();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[1].right, arrows[0].left - 5 - 2) << "the text ends before the arrow";
    EXPECT_EQ(after[0].right, before[0].right);
}

TEST_F(GridTitles, TreeRowsHideUnderClosedParentsAndShowGlyphsAndDottedLines) {
    set(6, zeros(4, 1));
    set(268, ints({0, 1, 1, 0}));
    // Depths 0 1 1 0 make rows 1 and 2 children of row 0, which starts closed. A hidden row has a
    // raw height of 0; row 3 is back at depth 0 and stays visible.
    EXPECT_EQ(grid_row_height_raw(grid, 1), 0);
    EXPECT_EQ(grid_row_height_raw(grid, 2), 0);
    EXPECT_GT(grid_row_height_raw(grid, 3), 0);
    paint();
    std::vector<box> glyphs = calls("BitBlt(%d,%d,%d,%d");
    ASSERT_EQ(glyphs.size(), 1u) << "only row 1 has children; leaves get no glyph in style 3";
    EXPECT_EQ(glyphs[0].left, 4);
    EXPECT_EQ(glyphs[0].right, 9);
    int dotted = 0;
    for (const std::string& s : gdi_call_log()) dotted += s.rfind("CreatePen(2,", 0) == 0;
    EXPECT_GE(dotted, 1);
    // a press on row 1's glyph opens it: without a handler for Expanding the rows appear with their lines
    RECT title, glyph;
    // Column -1 asks for the rectangle of the row title, from which the glyph's own rectangle is
    // then worked out. Both are needed to aim the presses below.
    ASSERT_TRUE(grid_cell_rect_by_index(grid, window(grid), -1, 0, &title));
    ASSERT_TRUE(grid_tree_glyph_rect(grid, title, 0, &glyph));
    // A press 3 pixels past the glyph must be refused and change nothing, or any press on a row
    // title would open the branch.
    EXPECT_FALSE(grid_tree_click(grid, window(grid), glyph.right + 3, glyph.top + 1)) << "beside the glyph";
    EXPECT_EQ(grid_row_height_raw(grid, 1), 0);
    EXPECT_TRUE(grid_tree_click(grid, window(grid), glyph.left + 1, glyph.top + 1));
    EXPECT_GT(grid_row_height_raw(grid, 1), 0);
    paint();
    std::vector<box> lines = calls("LineTo(%d,%d,%d,%d");
    // the level-1 line runs at 4 + 9/2 = 8 from below row 1's glyph and down rows 2 and 3
    int at_level = 0;
    // For LineTo the log gives the start point and then the end point, so equal left and right
    // with a greater bottom means a vertical line, here at x = 8.
    for (const box& l : lines) at_level += l.left == 8 && l.right == 8 && l.bottom > l.top;
    EXPECT_GE(at_level, 3);
    // collapsing the branch that holds the current cell makes the parent current
    grid_state_set(grid, GS_CURRENT_ROW, 2);
    // Closing row 0 hides row 2, the current one. The current row must not stay on a hidden row,
    // so it moves up to row 0.
    grid_expand_collapse(grid, false, 0);
    EXPECT_EQ(grid_state_get(grid, GS_CURRENT_ROW), 0);
    EXPECT_EQ(grid_row_height_raw(grid, 2), 0);
}

TEST_F(GridTitles, VisibleDepthOpensTheOutlineToALevelAndLeafGlyphsFollowTheStyle) {
    set(6, zeros(5, 1));
    set(268, ints({0, 1, 2, 2, 0}));
    // Rows with a depth of at most 1 are to be seen. Depths 0 1 2 2 0 thus hide rows 2 and 3,
    // while row 4 shows again because it starts a new branch.
    grid_set_visible_depth(grid, 1);
    const bool shown[5] = {true, true, false, false, true};
    for (int r = 0; r < 5; r++) EXPECT_EQ(grid_row_height_raw(grid, r) > 0, shown[r]) << r;
    set(268, ints({0, 0, 0}));
    set(269, int_scalar_from_i64(4));
    set(6, zeros(3, 1));
    paint();
    EXPECT_EQ(calls("BitBlt(%d,%d,%d,%d").size(), 3u) << "style 4: a leaf glyph in every row title";
}

// The colour of the brush each one-pixel-high fill at the title's top was made with, by left edge.
std::vector<std::pair<int, unsigned>> top_edges() {
    // The log names no brush in a fill, so the colour of the latest CreateSolidBrush is
    // remembered. A line that does not match leaves the remembered colour as it was. Fills left of
    // 100 belong to the corner or the row titles and are skipped.
    std::vector<std::pair<int, unsigned>> out;
    unsigned brush = 0;
    for (const std::string& s : gdi_call_log()) {
        int l, t, r, b;
        sscanf(s.c_str(), "CreateSolidBrush(%x)", &brush);
        if (sscanf(s.c_str(), "FillRect(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && t == 0 && b == 1 && l >= 100)
            out.push_back({l, brush});
    }
    return out;
}

TEST_F(GridTitles, HighlightHeadersSinksTheCurrentColumnsTitleAndRaisesTheOthers) {
    set(6, zeros(2, 3));
    set(265, int_scalar_from_i64(1));
    set(275, int_scalar_from_i64(1));
    grid_state_set(grid, GS_CURRENT_COLUMN, 1);
    paint();
    std::vector<std::pair<int, unsigned>> e = top_edges();
    // One top edge for each of the three columns, from left to right, so entry 1 is the current
    // column set above.
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].second, e[2].second) << "raised: the same light top edge";
    EXPECT_NE(e[1].second, e[0].second) << "the current column's title is sunken: a dark top edge";
    set(275, int_scalar_from_i64(0));
    paint();
    e = top_edges();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].second, e[0].second) << "without HighlightHeaders every title is raised";
}

// One-pixel-wide fills along the client's left edge: the raised edges of the
// corner and of the row titles (flat titles have none), by top.
std::vector<int> left_edges() {
    // A raised title has a light strip one pixel wide at x = 0, so a fill from 0 to 1 counts as
    // one raised title and its top tells which.
    std::vector<int> out;
    for (const std::string& s : gdi_call_log()) {
        int l, t, r, b;
        if (sscanf(s.c_str(), "FillRect(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && l == 0 && r == 1) out.push_back(t);
    }
    return out;
}

TEST_F(GridTitles, RowTitle3DRaisesTheCornerAndTheRowTitles) {
    set(6, zeros(3, 2));
    paint();
    EXPECT_TRUE(left_edges().empty()) << "flat by default";
    set(264, int_scalar_from_i64(1));
    paint();
    std::vector<int> e = left_edges();
    ASSERT_EQ(e.size(), 4u) << "the corner and three row titles";
    EXPECT_EQ(e[0], 0) << "the corner first";
    // Starts at 2 so that row titles are compared with one another; the corner has its own check
    // above.
    for (size_t k = 2; k < e.size(); k++) EXPECT_GT(e[k], e[k - 1]) << "then the rows downwards";
    set(265, int_scalar_from_i64(0));
    paint();
    EXPECT_EQ(left_edges().size(), 4u) << "ColTitle3D leaves the row titles alone";
}

// The embossed look comes from drawing the text twice: first one pixel right and down, then at the
// usual place. The second drawing must come last to lie on top, and it must not move from where
// the enabled title stood.
TEST_F(GridTitles, ADisabledGridEmbossesItsTitleTexts) {
    set(6, zeros(1, 1));
    paint();
    std::vector<box> enabled = column_title_texts();
    ASSERT_EQ(enabled.size(), 1u);
    EnableWindow(window(grid), 0);
    paint();
    std::vector<box> t = column_title_texts();
    ASSERT_EQ(t.size(), 2u) << "once in the highlight colour, once in grey";
    EXPECT_EQ(t[0].left, t[1].left + 1);
    EXPECT_EQ(t[0].top, t[1].top + 1);
    EXPECT_EQ(t[1].left, enabled[0].left);
}

}  // namespace
}  // namespace grid_titles_test
