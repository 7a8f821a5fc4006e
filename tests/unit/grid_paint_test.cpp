// The Grid's paint pass read from the drawing call log: numbers right-aligned
// with "-", texts left-aligned, OverflowChar and the ellipsis for cells too
// narrow, AlignChar, multi-line cells drawn from the top, and the grid lines.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include "../../gui/coords.h"
#include "../../gui/gfx_objects.h"
#include "../../gui/grid_record.h"
#include "../../gui/grid_select.h"
#include "../../gui/gui_model.h"
#include "../../platform/gdi/gdi.h"
#include "config.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_paint_test {

using window_test_support::pixel_object;
using window_test_support::window;

namespace {

// One DrawText entry of the call log: the rectangle, the number of characters handed over, and the
// format flags. Clipping is kept apart so that a test can compare the alignment for equality
// whether or not the text fits its cell.
struct drawn {
    int left, top, right, bottom, length;
    unsigned format;   // without DT_NOCLIP, which says whether the text is clipped
    bool clipped;
};

// Reads the whole log in order, so the index of an entry in the result is its drawing order.
// Entries of earlier passes would be mixed in, which is why the log has to be cleared before the
// drawing under test. Log lines that do not give all six values belong to other calls and are
// skipped.
std::vector<drawn> texts_drawn() {
    std::vector<drawn> out;
    for (const std::string& s : gdi_call_log()) {
        drawn d{};
        if (sscanf(s.c_str(), "DrawText(%d,%d,%d,%d,%d,%x)", &d.left, &d.top, &d.right, &d.bottom, &d.length,
                   &d.format) == 6) {
            // The clip flag is read before it is masked out. A fitting number logged with 0x126
            // gives clipped false and format 0x26, which is right-aligned, single line and centred
            // vertically.
            d.clipped = !(d.format & DT_NOCLIP);
            d.format &= ~DT_NOCLIP;
            // the cells' texts only: titles lie in the strips along the top and left
            if (d.left >= 90 && d.top >= 15) out.push_back(d);
        }
    }
    return out;
}

pocket* chars16(const char16_t* s) { return gui_text_value(s); }

// Fills a nested matrix row by row. The items' references pass to the matrix, since nothing is
// added or released here; the number of items must equal rows times cols, because the loop does
// not check it.
pocket* nested(std::initializer_list<pocket*> items, uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_NESTED, rows, cols);
    word* w = static_cast<word*>(pocket_data(p));
    for (pocket* i : items) *w++ = as_word(i);
    return p;
}

// The same row by row filling for numbers: {1, 2, 3, 4} as 2 by 2 puts 3 at row 1, column 0.
pocket* floats(std::initializer_list<double> xs, uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_FLOAT64, rows, cols);
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : xs) *d++ = x;
    return p;
}

// Gives each test a form with one Grid in it. The last two numbers of pixel_object are height and
// width, so the Grid is 200 high and 400 wide, the limits the title strips are later measured
// against.
struct GridPaint : window_test_support::gui_test {
    int form = 0, grid = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
        ASSERT_NE(window(grid), HWND(0));
    }
    void TearDown() override { gui_windows_reset(); }
    // The second call receives only the property's id, so the new value has to be in the object
    // before the Grid is told of it.
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    // Clears the log, marks the whole window for repainting, and lets UpdateWindow send the paint
    // message at once. The log then holds this pass alone, and its cell texts are returned; tests
    // that look for fills read the same log afterwards.
    std::vector<drawn> paint() {
        gdi_call_log_clear();
        InvalidateRect(window(grid), nullptr, 1);
        UpdateWindow(window(grid));
        return texts_drawn();
    }
};

// The flags of a cell with one line of text. DT_LEFT is zero, so a left-aligned single line equals
// LINE itself, while a cell of several lines, expected as plain DT_LEFT, has no flags at all.
constexpr unsigned LINE = DT_SINGLELINE | DT_VCENTER;

TEST_F(GridPaint, NumbersRightWithHyphenMinusTextsLeftAndMultiLineFromTheTop) {
    pocket* two_lines = pocket_alloc_matrix(ET_WCHAR16, 2, 2);
    char16_t* c = static_cast<char16_t*>(pocket_data(two_lines));
    // The matrix holds its characters by rows, "ab" over "cd"; as a cell text the rows are joined
    // by a line break, six characters in all.
    c[0] = u'a', c[1] = u'b', c[2] = u'c', c[3] = u'd';
    set(6, nested({float_scalar(-3.5), chars16(u"abc"), two_lines, int_scalar_from_i64(12)}, 2, 2));
    int flags, len;
    const char16_t* t = grid_cell_text(grid, 0, 0, false, &flags, &len);
    EXPECT_EQ(std::u16string(t, size_t(len)), u"-3.5");
    EXPECT_TRUE(flags & GT_NUMERIC);
    // The column comes before the row: (0, 1) is column 0 of row 1, the third item of the row by
    // row list above.
    t = grid_cell_text(grid, 0, 1, false, &flags, &len);
    EXPECT_EQ(std::u16string(t, size_t(len)), u"ab\r\ncd");
    EXPECT_TRUE(flags & GT_LINES);
    std::vector<drawn> d = paint();
    ASSERT_EQ(d.size(), 4u);
    // column by column: (0,0) -3.5, (1,0) the two lines, then (0,1) abc, (1,1) 12
    EXPECT_EQ(d[0].format, DT_RIGHT | LINE);
    EXPECT_EQ(d[0].length, 4);
    EXPECT_FALSE(d[0].clipped) << "a text that fits needs no clipping";
    EXPECT_EQ(d[1].format, DT_LEFT) << "several lines are drawn from the top";
    EXPECT_EQ(d[2].format, DT_LEFT | LINE);
    EXPECT_EQ(d[3].format, DT_RIGHT | LINE);
    // cells start after the titles (100 wide, 22 high) and keep 5 pixels off the sides
    EXPECT_EQ(d[0].left, 99 + 5);
    // With the default width of 100 the first column's text lies between 104 and 194, and the next
    // column's starts at 204.
    EXPECT_EQ(d[0].right, 99 + 100 - 5);
    EXPECT_EQ(d[2].left, 199 + 5);
}

TEST_F(GridPaint, NarrowCellsShowOverflowCharsOrAnEllipsisLeftAligned) {
    set(231, test_support::int_scalar(30));   // CellWidths 30: room for 20 pixels of text
    set(6, nested({float_scalar(-12345.5), chars16(u"a long text")}, 1, 2));
    std::vector<drawn> d = paint();
    ASSERT_EQ(d.size(), 2u);
    // "-12345.5" has 8 characters of 8 pixels, 64 pixels against the 20 there are. Numbers are not
    // shortened, since a number with digits missing would read as another number.
    EXPECT_EQ(d[0].length, 8) << "a number too wide is drawn unchanged, clipped";
    EXPECT_EQ(d[0].format, DT_RIGHT | LINE);
    EXPECT_TRUE(d[0].clipped);
    EXPECT_EQ(d[1].format, DT_LEFT | LINE);
    EXPECT_LT(d[1].length, 11) << "a text too wide is cut and ends with the ellipsis";
    set(256, chars16(u"#"));
    // The same cells are painted again, now with an OverflowChar. The number becomes "######.#",
    // still 8 characters, but its alignment changes from right to left.
    d = paint();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].length, 8) << "every character but the point becomes the OverflowChar";
    EXPECT_EQ(d[0].format, DT_LEFT | LINE);
}

TEST_F(GridPaint, AlignCharLinesUpTheIntegerPartsOfAColumn) {
    set(6, floats({1.5, 10.25, 3}, 3, 1));
    set(257, chars16(u"."));
    std::vector<drawn> d = paint();
    ASSERT_EQ(d.size(), 3u);
    // glyphs are 8 pixels: the widest part after the point is "25" (16); each
    // right edge moves so that the points start at one x
    int point_x[3];
    // The lengths are those of "1.5", "10.25" and "3". The other list is the width from the point
    // to the end of the text: ".5" is 2 glyphs or 16 pixels, ".25" is 24, and "3" has no point.
    // Taking it from the right edge gives the point's x, so the right edge of "1.5" must lie 8
    // pixels left of that of "10.25", and that of "3" 24 pixels left.
    const int lengths[3] = {3, 5, 1}, from_point[3] = {16, 24, 0};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d[size_t(i)].length, lengths[i]);
        point_x[i] = d[size_t(i)].right - from_point[i];
    }
    EXPECT_EQ(point_x[0], point_x[1]);
    EXPECT_EQ(point_x[2], point_x[1]) << "a text without the point ends where the point would start";
}

TEST_F(GridPaint, GridLinesAreDrawnOnTheLastPixelsOfEachLine) {
    set(6, floats({1, 2, 3, 4}, 2, 2));
    pocket* widths = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(widths))[0] = 1;
    static_cast<int32_t*>(pocket_data(widths))[1] = 3;
    set(259, widths);   // GridLineWidth: type 1 one pixel, type 2 three
    pocket* types = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(types))[0] = 2;
    static_cast<int32_t*>(pocket_data(types))[1] = 1;
    set(261, types);    // RowLineTypes 2 1
    // Row 0 has line type 2, which picks the second width, 3. The normal height of 24 already
    // holds one line pixel, so only the two further ones are added.
    EXPECT_EQ(grid_row_height_raw(grid, 0), 24 + 2) << "a 3-pixel line adds 2";
    paint();
    std::vector<int> rows_drawn;
    for (const std::string& s : gdi_call_log()) {
        int l, t, r, b;
        // A fill one pixel high is a piece of a horizontal line; backgrounds and column lines are
        // taller and drop out. Row 0 covers 22 to 47 and row 1 covers 48 to 71, and the order
        // checked below shows a thick line is laid from its last pixel upwards.
        if (sscanf(s.c_str(), "FillRect(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && b == t + 1) rows_drawn.push_back(t);
    }
    // the first row ends at 22 + 26 - 1 = 47: its three lines 45, 46, 47; the second one line at 71
    EXPECT_EQ(rows_drawn, (std::vector<int>{47, 46, 45, 71}));
}

TEST_F(GridPaint, CellUnitsWalkTheGridsColumnsAndStopAtItsFirstAndLast) {
    set(6, floats({1, 2, 3, 4, 5, 6}, 2, 3));
    pocket* widths = pocket_alloc(ET_INT32, 1, 3);
    int32_t* w = static_cast<int32_t*>(pocket_data(widths));
    w[0] = 50, w[1] = 60, w[2] = 70;
    set(231, widths);
    // Column 1 becomes the first visible one, so there is a column to walk back into on the left
    // and one more to walk into on the right.
    grid_scroll(grid, 1, 0, false);
    gfx_grid_axis cols;
    grid_cell_axis(grid, true, &cols);
    double c = 0;
    // the first visible column (1) starts after the 100-pixel title band
    ASSERT_TRUE(gfx_pixel_to_cell(cols, 100 + 30, &c));
    // 30 pixels into a column 60 wide is half of it, so column 1 gives 1.5.
    EXPECT_DOUBLE_EQ(c, 1.5);
    ASSERT_TRUE(gfx_pixel_to_cell(cols, 100 - 25, &c));
    // 25 pixels before column 1 is the middle of column 0, which is 50 wide.
    EXPECT_DOUBLE_EQ(c, 0.5) << "back into the column scrolled away";
    ASSERT_TRUE(gfx_pixel_to_cell(cols, -500, &c));
    // Relative to the start of column 1 the pixel is at -600 and column 0 starts at -50, which
    // leaves -550 pixels, or -11 widths of column 0.
    EXPECT_DOUBLE_EQ(c, 0 + (-600.0 + 50) / 50) << "before column 0 the walk stays in column 0";
    ASSERT_TRUE(gfx_pixel_to_cell(cols, 100 + 60 + 70 + 500, &c));
    // Column 2 starts 60 pixels after column 1, so 570 of the 630 pixels are counted in its own
    // width of 70. Fractions beyond 1 are expected here, since the last column's width simply goes
    // on.
    EXPECT_DOUBLE_EQ(c, 2 + 570.0 / 70) << "past the last column the walk stays in the last";
}

// Stands in for config_value_hook: it answers "0" for the one setting and null for other names.
const char16_t* unbuffered(const char16_t* name) {
    return std::u16string(name) == u"GridDoubleBuffering" ? u"0" : nullptr;
}

TEST_F(GridPaint, ErasingLaysTheBackgroundOnlyWithoutDoubleBuffering) {
    set(6, floats({1, 2}, 1, 2));
    // Sends the erase message by itself, with the device context as its wParam, so that the fills
    // counted come from erasing and not from a paint. The rfind at position 0 tests whether an
    // entry begins with the call's name.
    auto fills_on_erase = [&] {
        gdi_call_log_clear();
        HDC dc = GetDC(window(grid));
        SendMessageW(window(grid), WM_ERASEBKGND, WPARAM(dc), 0);
        ReleaseDC(window(grid), dc);
        int fills = 0;
        for (const std::string& s : gdi_call_log()) fills += s.rfind("FillRect(", 0) == 0;
        return fills;
    };
    grid_double_buffering_forget();
    EXPECT_EQ(fills_on_erase(), 0) << "buffered by default: the paint pass lays it";
    config_value_fn saved = config_value_hook;
    config_value_hook = unbuffered;
    // The setting has to be forgotten after each change of the hook, here and when the saved hook
    // is put back, so that the next use reads it anew.
    grid_double_buffering_forget();
    EXPECT_EQ(fills_on_erase(), 1);
    config_value_hook = saved;
    grid_double_buffering_forget();
}

// Builds a vector of red, green, blue triples. A COLORREF keeps red in its lowest byte, so navy,
// 0x800000, becomes 0, 0, 128.
pocket* colours(std::initializer_list<COLORREF> cs) {
    pocket* p = pocket_alloc(ET_NESTED, 1, cs.size());
    word* w = static_cast<word*>(pocket_data(p));
    for (COLORREF c : cs) {
        pocket* t = pocket_alloc(ET_INT32, 1, 3);
        int32_t* d = static_cast<int32_t*>(pocket_data(t));
        d[0] = int32_t(c & 0xFF), d[1] = int32_t(c >> 8 & 0xFF), d[2] = int32_t(c >> 16 & 0xFF);
        *w++ = as_word(t);
    }
    return p;
}

// One triple by itself, borrowed from a list of one. Its own reference is added before the list is
// released, as the release would otherwise take the triple with it.
pocket* colour(COLORREF c) {
    pocket* list = colours({c});
    pocket* t = as_pocket(static_cast<word*>(pocket_data(list))[0]);
    add_ref(t);
    word l = as_word(list);
    release_word(l);
    return t;
}

TEST_F(GridPaint, CellTypesChooseBackgroundsAndTextColoursGridBColLiesAroundTheCells) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0), magenta = RGB(255, 0, 255),
                   navy = RGB(0, 0, 128);
    set(6, floats({1111, 2222, 3333, 4444}, 2, 2));
    pocket* types = pocket_alloc_matrix(ET_INT32, 2, 2);
    int32_t* t = static_cast<int32_t*>(pocket_data(types));
    // By rows: type 1 at row 0, column 0, type 2 beside it and below it, type 3 in the last cell.
    // Type 1 takes the first colour of each list and type 2 the second.
    t[0] = 1, t[1] = 2, t[2] = 2, t[3] = 3;   // type 3 is past both lists
    set(236, types);
    gui_store(grid, REC_PROPS + PX_BCOL, colours({red, blue}));
    // Storing the value and marking the property as given go together here, for both colour lists.
    gui_set_given(grid, PX_BCOL, true);
    gui_store(grid, REC_PROPS + PX_FCOL, colours({navy, magenta}));
    gui_set_given(grid, PX_FCOL, true);
    gui_other_store(grid, gui_property_id(u"GridBCol"), colour(green));
    gui_other_store(grid, gui_property_id(u"GridFCol"), colour(magenta));
    // Null stands for the hook that was saved. The same pixels are expected with and without
    // buffering, so the loop body makes no difference between the two.
    const char16_t* (*modes[])(const char16_t*) = {nullptr, unbuffered};
    config_value_fn saved = config_value_hook;
    for (auto mode : modes) {
        config_value_hook = mode ? mode : saved;
        grid_double_buffering_forget();
        paint();
        HWND w = window(grid);
        HDC dc = GetDC(w);
        struct cell {
            int64_t col, row;
            COLORREF back, text;
        } cells[] = {{0, 0, red, navy}, {1, 0, blue, magenta}, {0, 1, blue, magenta}, {1, 1, GetSysColor(COLOR_WINDOW), 0}};
        // The cells are listed as column, row. The last one has a type without a colour in either
        // list and falls back to the system window colour with black text.
        for (const cell& c : cells) {
            RECT r;
            ASSERT_TRUE(grid_cell_rect_by_index(grid, w, c.col, c.row, &r));
            // Two pixels in from the corner is inside the 5-pixel margin, so no glyph can cover
            // this point.
            EXPECT_EQ(GetPixel(dc, r.left + 2, r.top + 2), c.back) << c.col << "," << c.row;
            int text = 0, other = 0;
            // inside the lines around the cell
            for (int y = r.top + 1; y < r.bottom - 1; y++)
                for (int x = r.left + 1; x < r.right - 1; x++) {
                    COLORREF p = GetPixel(dc, x, y);
                    text += p == c.text;
                    // Counts pixels that are neither text nor background. It must stay zero, so a
                    // grid line or a neighbour's colour inside the cell fails the test, as would
                    // smoothed glyph edges.
                    other += p != c.text && p != c.back;
                }
            EXPECT_GT(text, 0) << "the text of " << c.col << "," << c.row << " in its type's colour";
            EXPECT_EQ(other, 0) << c.col << "," << c.row;
        }
        RECT last;
        ASSERT_TRUE(grid_cell_rect_by_index(grid, w, 1, 1, &last));
        EXPECT_EQ(GetPixel(dc, last.right + 5, last.top + 2), green) << "right of the last column";
        EXPECT_EQ(GetPixel(dc, last.left + 2, last.bottom + 5), green) << "under the last row";
        EXPECT_EQ(GetPixel(dc, last.right - 1, last.top + 2), magenta) << "without GridLineFCol the lines take GridFCol";
        ReleaseDC(w, dc);
    }
    config_value_hook = saved;
    grid_double_buffering_forget();
}

TEST_F(GridPaint, AnInputThatJustifiesItsTextAlignsTheCellsItServes) {
    // types 1, 2 and 3: an Input justified right, one centred, one that says nothing
    set(6, nested({chars16(u"ab"), int_scalar_from_i64(12), int_scalar_from_i64(34)}, 1, 3));
    pocket* types = pocket_alloc_matrix(ET_INT32, 1, 3);
    int32_t* t = static_cast<int32_t*>(pocket_data(types));
    t[0] = 1, t[1] = 2, t[2] = 3;
    set(236, types);
    int edits[3];
    const char16_t* justify[] = {u"Right", u"Centre", nullptr};
    for (int k = 0; k < 3; k++) {
        edits[k] = pixel_object(GC_EDIT, grid, 0, 0, 20, 50);
        // The third Input gets no Justify at all, which differs from one set to the left: its
        // number keeps the usual right alignment.
        if (justify[k]) gui_other_store(edits[k], gui_property_id(u"Justify"), chars16(justify[k]));
    }
    pocket* input = pocket_alloc(ET_INT32, 1, 3);
    // Input holds object numbers, and a cell of type n is served by the n-th of them.
    for (int k = 0; k < 3; k++) static_cast<int32_t*>(pocket_data(input))[k] = edits[k];
    set(234, input);
    std::vector<drawn> d = paint();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].format, DT_RIGHT | LINE) << "a text under a right-justified Input";
    EXPECT_EQ(d[1].format, DT_CENTER | LINE) << "a number under a centred one";
    EXPECT_EQ(d[2].format, DT_RIGHT | LINE) << "an Input that says nothing leaves numbers right";
}

TEST_F(GridPaint, TitleRepaintRequestsWaitingInTheQueueAreAnsweredByTheFirst) {
    set(6, floats({1, 2, 3, 4}, 2, 2));
    HWND w = window(grid);
    int tw = grid_title_width(grid), th = grid_title_height(grid);
    struct row {
        unsigned msg;
        WPARAM wp;
        LPARAM lp;
        RECT want;   // the strip left to repaint
    } rows[] = {
        {2222, 0, 1, {tw, 0, 400, th}},     // the column titles
        {2224, 0, 2, {0, th, tw, 200}},     // the row titles
        {2196, 4, 0, {0, 0, tw, th}},       // the corner, by wparam
    };
    for (const row& r : rows) {
        // Pending painting is done and what remains is validated, so the update rectangle read
        // further down comes from the message alone.
        UpdateWindow(w);
        ValidateRect(w, nullptr);
        for (int k = 0; k < 3; k++) PostMessageW(w, r.msg, r.wp, r.lp);
        MSG m;
        // Takes just one of the three posted messages and dispatches it, leaving two in the queue
        // for the handler to deal with.
        ASSERT_TRUE(PeekMessageW(&m, w, r.msg, r.msg, PM_REMOVE));
        DispatchMessageW(&m);
        // The two strip messages take their waiting duplicates out of the queue; 2196 leaves them
        // there.
        bool coalesced = r.msg != 2196;
        EXPECT_EQ(bool(PeekMessageW(&m, w, r.msg, r.msg, PM_NOREMOVE)), !coalesced) << r.msg;
        // Removes leftovers without dispatching them, so they neither widen the rectangle checked
        // next nor reach the next row.
        while (PeekMessageW(&m, w, r.msg, r.msg, PM_REMOVE)) {}
        RECT u;
        ASSERT_TRUE(GetUpdateRect(w, &u, 0)) << r.msg;
        EXPECT_EQ(u.left, r.want.left) << r.msg;
        EXPECT_EQ(u.top, r.want.top) << r.msg;
        EXPECT_EQ(u.right, r.want.right) << r.msg;
        EXPECT_EQ(u.bottom, r.want.bottom) << r.msg;
    }
}

TEST_F(GridPaint, NumbersShowAsTheFieldTypeOfTheirInput) {
    // type 1 a Numeric Edit with two decimals, type 2 a Char one, type 3 none
    set(6, floats({3, 4, 5}, 1, 3));
    pocket* types = pocket_alloc_matrix(ET_INT32, 1, 3);
    int32_t* t = static_cast<int32_t*>(pocket_data(types));
    t[0] = 1, t[1] = 2, t[2] = 3;
    set(236, types);
    int numeric = pixel_object(GC_EDIT, grid, 0, 0, 20, 50), chars = pixel_object(GC_EDIT, grid, 0, 0, 20, 50);
    gui_other_store(numeric, gui_property_id(u"FieldType"), chars16(u"Numeric"));
    gui_other_store(numeric, gui_property_id(u"Decimals"), int_scalar_from_i64(2));
    gui_other_store(chars, gui_property_id(u"FieldType"), chars16(u"Char"));
    pocket* input = pocket_alloc(ET_INT32, 1, 3);
    static_cast<int32_t*>(pocket_data(input))[0] = numeric;
    static_cast<int32_t*>(pocket_data(input))[1] = chars;
    // Zero takes up the third place, so type 3 has an entry that names no object and its number is
    // shown as it is, "5".
    static_cast<int32_t*>(pocket_data(input))[2] = 0;   // no object
    set(234, input);
    std::vector<drawn> d = paint();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].length, 4) << "3.00";
    EXPECT_EQ(d[1].length, 1) << "a Char field shows the number as it is";
    EXPECT_EQ(d[2].length, 1);
    for (const drawn& x : d) EXPECT_EQ(x.format, DT_RIGHT | LINE) << "still numbers";
}

TEST_F(GridPaint, AFormatStringFormatsNumbersByTypeAndLeavesTextsAlone) {
    set(6, nested({int_scalar_from_i64(3), int_scalar_from_i64(4), chars16(u"abc")}, 1, 3));
    pocket* types = pocket_alloc_matrix(ET_INT32, 1, 3);
    int32_t* t = static_cast<int32_t*>(pocket_data(types));
    // The text in the third cell is of type 1 as well, so it meets the F8.2 format in both rows
    // and must still come out as "abc".
    t[0] = 1, t[1] = 2, t[2] = 1;
    set(236, types);
    struct row {
        pocket* format;
        int lengths[3];
    } rows[] = {
        {chars16(u"F8.2"), {4, 4, 3}},                                   // 3.00 4.00 abc
        {nullptr, {4, 1, 3}},   // by type, F8.2 and I5: 3.00 4 abc
    };
    for (row& r : rows) {
        // The list by type is built in the loop: type 1 takes F8.2 and type 2 takes I5. The
        // lengths leave out the blanks a format pads with, so 3 in F8.2 is "3.00", 4 characters
        // and not 8, and 4 in I5 is a single one.
        if (!r.format) {
            r.format = pocket_alloc(ET_NESTED, 1, 2);
            static_cast<word*>(pocket_data(r.format))[0] = as_word(chars16(u"F8.2"));
            static_cast<word*>(pocket_data(r.format))[1] = as_word(chars16(u"I5"));
        }
        set(223, r.format);
        // formatting runs the interpreter: every allocation moves every pocket meanwhile
        g_debug_flags |= DBG_RELOCATE_COUNTDOWN, g_alloc_countdown = 0;
        std::vector<drawn> d = paint();
        // Cleared straight after the paint and before the assertion, which leaves the test when it
        // fails and would leave the flag set for later tests.
        g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
        ASSERT_EQ(d.size(), 3u);
        for (int k = 0; k < 3; k++) EXPECT_EQ(d[k].length, r.lengths[k]) << "cell " << k;
    }
}

const char16_t* inverted(const char16_t* name) {
    return std::u16string(name) == u"GridInvertSelection" ? u"1" : nullptr;
}

TEST_F(GridPaint, ABlendedSelectionLiesUnderLinesAndTextsAnInvertedOneOverAll) {
    set(6, floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3, 3));
    grid_select_cell(grid, 0, 0, false);
    // The selection now runs from cell (0, 0) to cell (1, 1), leaving unselected cells in the last
    // row and column.
    grid_extend_selection(grid, 1, 1, 3);
    config_value_fn saved = config_value_hook;
    struct row {
        const char16_t* (*config)(const char16_t*);
        const char* mark;   // the selection's own call
        bool first;         // before the column lines and the cell texts
    } cases[] = {{nullptr, "AlphaBlend(", true}, {inverted, "BitBlt(", false}};
    for (const row& c : cases) {
        config_value_hook = c.config ? c.config : saved;
        grid_invert_selection_forget();
        paint();
        // the positions of the selection's call, the first column line and the first and last cell text
        int mark = -1, line = -1, first_text = -1, last_text = -1, k = 0;
        for (const std::string& e : gdi_call_log()) {
            int l, t, r, b, n;
            unsigned f;
            // For the inverted case a BitBlt counts only if its entry also contains 00550009, so
            // another copy is not mistaken for the selection. The first match is kept.
            if (e.rfind(c.mark, 0) == 0 && (c.first || e.find("00550009") != std::string::npos) && mark < 0) mark = k;
            // A column line is a fill one pixel wide and more than 30 high; the three rows
            // together are 72 high, while a piece only one row high, 24, is passed over.
            if (sscanf(e.c_str(), "FillRect(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && r == l + 1 && b - t > 30 &&
                line < 0)
                line = k;
            if (sscanf(e.c_str(), "DrawText(%d,%d,%d,%d,%d,%x)", &l, &t, &r, &b, &n, &f) == 6 && l >= 90 && t >= 15) {
                if (first_text < 0) first_text = k;
                last_text = k;
            }
            k++;
        }
        // These come first because a call that was not found keeps position -1, and -1 would
        // satisfy the "less than" checks below.
        ASSERT_GE(mark, 0) << c.mark;
        ASSERT_GE(line, 0);
        ASSERT_GE(first_text, 0);
        if (c.first) {
            EXPECT_LT(mark, line) << "without visual styles the tint lies under the lines";
            EXPECT_LT(mark, first_text) << "and under the texts";
        } else {
            EXPECT_GT(mark, last_text) << "an inverted block lies over everything";
        }
    }
    config_value_hook = saved;
    grid_invert_selection_forget();
}

}  // namespace
}  // namespace grid_paint_test

namespace grid_paint_test {
namespace {

// Climbs to the outermost window and returns a copy of its pixels, so a picture taken before a
// paint can be compared with the one after it.
std::vector<uint32_t> form_pixels(HWND w) {
    while (GetParent(w)) w = GetParent(w);
    int width, height;
    return *platform_window_pixels(w, &width, &height);
}

TEST_F(GridPaint, AScrollAlongOneAxisMovesWhatStaysAndPaintsOnlyWhatItUncovers) {
    // 60 rows of 6 columns: more of both than the window shows
    pocket* v = pocket_alloc_matrix(ET_FLOAT64, 60, 6);
    double* d = static_cast<double*>(pocket_data(v));
    // Each cell gets a different number, so a row or column moved to the wrong place shows in the
    // pixels.
    for (int k = 0; k < 360; k++) d[k] = k * 1.25 - 100;
    set(6, v);
    HWND w = window(grid);
    gdi_call_log_enable(true);
    paint();
    RECT cells = grid_cells_rect(grid, w);
    int64_t cols, rows;
    grid_visible_counts(grid, &cells, &cols, &rows);
    // A single line step may redraw up to two rows; with more than three in view that limit is
    // really less than a whole paint.
    ASSERT_GT(rows, 3);
    struct step {
        bool vertical;
        int code;
        int64_t most_rows, most_cols;   // of cells drawn again
    } steps[] = {
        {true, SB_LINEDOWN, 2, cols},   // the row uncovered, and one cut short at the foot
        {true, SB_PAGEDOWN, rows, cols},
        {true, SB_LINEUP, 2, cols},
        {false, SB_LINEDOWN, rows, 2},
        {false, SB_LINEUP, rows, 2},
    };
    // Each step starts where the one before it ended. The steps back come after steps forward
    // because at the first row or column nothing would move, and the check that something was
    // drawn would fail.
    for (const step& s : steps) {
        gdi_call_log_clear();
        grid_scroll_command(grid, w, s.vertical, s.code, 0);
        // Only the scroll command has run since the log was cleared, so these are the cells it
        // painted itself. For a line down the limit is 2 times cols.
        size_t drawn = texts_drawn().size();
        EXPECT_GT(drawn, 0u) << s.code;
        EXPECT_LE(drawn, size_t(s.most_rows * s.most_cols)) << s.vertical << " " << s.code;
        // Taken before paint(), which redraws everything and so gives the picture the scrolled one
        // must equal.
        std::vector<uint32_t> scrolled = form_pixels(w);
        paint();
        EXPECT_TRUE(scrolled == form_pixels(w)) << "scrolled pixels are those of a whole paint: " << s.vertical << " "
                                                << s.code;
    }
    // a selection reaching past the view is outlined at the view's edge:
    // after a scroll that edge is painted again, not carried into the cells
    grid_select_cell(grid, 1, 2, false);
    // The selection goes from column 1, row 2 to column 2, row 40, far below the 200-pixel window.
    grid_extend_selection(grid, 2, 40, 3);
    for (const step& s : steps) {
        paint();
        grid_scroll_command(grid, w, s.vertical, s.code, 0);
        std::vector<uint32_t> scrolled = form_pixels(w);
        paint();
        EXPECT_TRUE(scrolled == form_pixels(w)) << "with a selection: " << s.vertical << " " << s.code;
    }
    // Back to a single cell, so the outline of the long selection plays no part in what follows.
    grid_select_cell(grid, 0, 0, false);
    // a child window over the cells would be carried off: the cells are painted whole
    HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, cells.left + 10, cells.top + 10, 30, 15, w,
                                 0, 0, nullptr);
    ASSERT_NE(child, HWND(0));
    // The number of texts in a whole paint; the scroll below must draw as many, where without the
    // child a line down drew two rows at most.
    size_t whole = paint().size();
    gdi_call_log_clear();
    grid_scroll_command(grid, w, true, SB_LINEDOWN, 0);
    EXPECT_EQ(texts_drawn().size(), whole) << "with a child over it nothing is moved";
    DestroyWindow(child);
}

}  // namespace
}  // namespace grid_paint_test
