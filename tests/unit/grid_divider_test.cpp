// Sizing Grid lines by hand with injected mouse input: the divider hit test
// and its cursors, drags with Escape and the parent's notice, double-click
// fitting (AlignChar, empty columns, line breaks), the auto-scroll timer of a
// drag-select, the wheel over Input objects, and entering a formatted cell.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../../gui/coords.h"
#include "../../gui/grid_divider.h"
#include "../../gui/grid_edit.h"
#include "../../gui/grid_record.h"
#include "../../gui/grid_select.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_divider_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;
using window_test_support::window_text;

namespace {

// Property numbers as gui_other_store and grid_property_stored take them; set() passes them to
// both.
constexpr int ID_VALUES = 6, ID_INPUT = 234, ID_ENTER_READ_ONLY = 263, ID_CELL_WIDTHS = 231, ID_CELL_HEIGHTS = 230,
              ID_RESIZE_ROWS = 239, ID_RESIZE_COLS = 240, ID_RESIZE_ROW_TITLES = 241, ID_RESIZE_COL_TITLES = 242,
              ID_ALIGN = 257, ID_FORMAT_STRING = 223, ID_INPUT_MODE = 245;
constexpr int GC_COMBO = 13;

// Counts up from 1 row by row, so a cell holds row * cols + col + 1. In the 4 by 4 matrix of
// SetUp, row 1 column 1 is element 5 and holds 6, the number the editing tests below look for.
pocket* ints(uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_INT32, rows, cols);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < rows * cols; i++) d[i] = int32_t(i + 1);
    return p;
}

pocket* numbers(std::initializer_list<double> xs) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, xs.size());
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : xs) *d++ = x;
    return p;
}

// A nested matrix of texts.
pocket* texts(std::initializer_list<const char16_t*> xs, uint64_t rows, uint64_t cols) {
    // The loop writes one word for each text and checks no bounds, so the list must hold exactly
    // rows * cols texts, given row by row.
    pocket* p = pocket_alloc_matrix(ET_NESTED, rows, cols);
    word* w = static_cast<word*>(pocket_data(p));
    for (const char16_t* t : xs) *w++ = as_word(gui_text_value(t));
    return p;
}

// The parent's WM_COMMAND notices, as (object, code).
std::vector<std::pair<int, int>> notices;
WNDPROC form_proc = nullptr;
// Stands in front of the form's own window procedure: it notes the command and then passes every
// message on, so the form behaves as before. The low word of wp is the object number and the high
// word the notice code.
LRESULT spy(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // Notices from a control carry its window in lp; menu and accelerator commands have 0 there
    // and are left out.
    if (msg == WM_COMMAND && lp) notices.push_back({int(wp & 0xFFFF), int((wp >> 16) & 0xFFFF)});
    return CallWindowProcW(form_proc, w, msg, wp, lp);
}

// A Form holding a 4 by 4 Grid with columns 60 pixels wide, which makes each divider easy to work
// out: column n ends at tw() + 60 * (n + 1). Mouse positions in the tests are client pixels of the
// Grid.
struct GridDivider : window_test_support::gui_test {
    int form = 0, grid = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
        ASSERT_NE(window(grid), HWND(0));
        set(ID_VALUES, ints(4, 4));
        set(ID_ENTER_READ_ONLY, int_scalar_from_i64(1));
        set(ID_CELL_WIDTHS, numbers({60, 60, 60, 60}));
        // The old procedure is kept in form_proc because spy calls it for each message. The list
        // is emptied next since it is global and outlives a single test.
        form_proc = WNDPROC(SetWindowLongPtrW(window(form), GWLP_WNDPROC, intptr_t(spy)));
        notices.clear();
        // Keys go to the window with the focus, and the drag test injects Escape, so the Grid has
        // to hold the focus before a test starts.
        SetFocus(window(grid));
        pump();
    }
    void TearDown() override {
        // The auto-scroll test switches to a test clock. Turning it off here restores the real one
        // even when a failed ASSERT left that test early.
        platform_clock_use_test(false);
        pump();
        gui_windows_reset();
    }
    // Storing the value and telling the Grid about it are two steps; the second is what lets the
    // Grid act on the new value.
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    POINT screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(window(grid), &p);
        return p;
    }
    // Takes client pixels and converts them, because injected input is in screen coordinates.
    // Messages are pumped before returning, so a caller can check the result on its next line.
    void mouse(unsigned msg, int x, int y, unsigned keys) {
        POINT p = screen(x, y);
        platform_inject_mouse(msg, p.x, p.y, keys);
        pump();
    }
    int width(int64_t col) { return grid_column_width_raw(grid, col); }
    // The title sizes are asked for at each call rather than kept, since dragging the row titles'
    // divider changes tw() in the middle of a test.
    int th() { return grid_title_height(grid); }
    int tw() { return grid_title_width(grid); }
    // Counts the notices with code 65 that came from this Grid; each match adds 1 and other
    // objects or codes add 0.
    int resize_notices() {
        int k = 0;
        for (auto& n : notices) k += n.first == grid && n.second == 65;
        return k;
    }
    std::u16string cursor() { return platform_resource_name(GetCursor()); }
};

// Kind 1 is a divider between columns, kind 0 one between rows and -1 none. Line -1 with a kind of
// 0 or 1 means the titles' own edge. For a column the zone runs from 5 pixels before the edge to 2
// past it, so -6 and +3 are the first misses on either side.
TEST_F(GridDivider, DividersAreFoundNearTheirEdgesWhereResizingIsAllowed) {
    set(ID_RESIZE_COLS, int_scalar_from_i64(1));     // one value serves every column
    set(ID_RESIZE_ROWS, numbers({1, 0, 1, 1}));
    set(ID_RESIZE_ROW_TITLES, int_scalar_from_i64(1));
    // edge is where column 0 ends; row0 and row1 are the bottoms of rows 0 and 1, measured from
    // the top of the Grid with the title height included.
    int edge = tw() + 60, row0 = th() + grid_row_height_raw(grid, 0), row1 = row0 + grid_row_height_raw(grid, 1);
    struct row {
        int x, y, kind;
        int64_t line;
        const char16_t* cursor;
    } cases[] = {
        {edge + 2, th() / 2, 1, 0, u"GRIDSIZEEW"},    // up to 3 pixels past the edge
        {edge + 3, th() / 2, -1, -1, nullptr},
        {edge - 5, th() / 2, 1, 0, u"GRIDSIZEEW"},    // the line width plus 3 before it
        {edge - 6, th() / 2, -1, -1, nullptr},
        {edge + 60, th() / 2, 1, 1, u"GRIDSIZEEW"},
        {tw() / 2, row0, 0, 0, u"GRIDSIZENS"},
        {tw() / 2, row1, -1, -1, nullptr},             // row 1 may not be resized
        {tw(), th() / 2, 1, -1, u"GRIDSIZEEW"},        // the row titles' right edge
        {tw() / 2, th() - 1, -1, -1, nullptr},         // ResizeColTitles is off
        {edge, th() + 5, -1, -1, nullptr},             // cells have no dividers
    };
    // The cursor is cleared and line starts at 99, so a value left from the case before can't
    // pass. A miss must also write line, setting it to -1.
    for (const row& c : cases) {
        SetCursor(0);
        int64_t line = 99;
        EXPECT_EQ(grid_divider_at(grid, POINT{c.x, c.y}, &line), c.kind) << c.x << "," << c.y;
        EXPECT_EQ(line, c.line) << c.x << "," << c.y;
        if (c.cursor) EXPECT_EQ(cursor(), c.cursor) << c.x << "," << c.y;
    }
    set(ID_RESIZE_COL_TITLES, int_scalar_from_i64(1));
    int64_t line = 99;
    // The same point missed in the table above; ResizeColTitles alone turns it into a divider,
    // with line -1 for the column titles' height.
    EXPECT_EQ(grid_divider_at(grid, POINT{tw() / 2, th() - 1}, &line), 0);
    EXPECT_EQ(line, -1);
    // the cursor shows over a divider as the mouse moves there
    mouse(WM_MOUSEMOVE, edge, th() / 2, 0);
    EXPECT_EQ(cursor(), u"GRIDSIZEEW");
}

// The new size is the old one plus the distance moved, held at 0 or more: 60 + 25 is 85, 60 - 20
// is 40 and 60 - 200 becomes 0. For the row titles it is 100 + 30, which is 130. The parent is
// told once, and not at all when the size stays.
TEST_F(GridDivider, DraggingADividerSizesItsLineUnlessEscapedOrUnmoved) {
    set(ID_RESIZE_COLS, int_scalar_from_i64(1));
    set(ID_RESIZE_ROW_TITLES, int_scalar_from_i64(1));
    struct row {
        int x;          // the divider's pixel
        int64_t line;   // -1: the row titles' width
        int move;
        bool escape;
        int width, notices;
    } cases[] = {
        {0, 0, 25, false, 85, 1},
        {0, 0, -20, false, 40, 1},
        {0, 0, 0, false, 60, 0},      // ends where it began: nothing happens
        {0, 0, 30, true, 60, 0},      // Escape leaves the size
        {0, 0, -200, false, 0, 1},    // never below 0
        {-1, -1, 30, false, 130, 1},
    };
    for (const row& c : cases) {
        set(ID_CELL_WIDTHS, numbers({60, 60, 60, 60}));
        // Both sizes are put back for each case so that none builds on the one before. The titles
        // start at 100 pixels, and notices are cleared after these stores so that the count covers
        // the drag alone.
        gui_other_store(grid, 229, numbers({100}));
        grid_property_stored(grid, 229);
        notices.clear();
        // Worked out after the stores above, because tw() has to give the title width that is now
        // in force.
        int x = c.line < 0 ? tw() : tw() + 60;
        mouse(WM_LBUTTONDOWN, x, th() / 2, MK_LBUTTON);
        int drawn = 0;
        // The drag is on from the press itself, before any movement.
        ASSERT_TRUE(grid_divider_drag_position(grid, &drawn)) << c.move;
        mouse(WM_MOUSEMOVE, x + c.move, th() / 2, MK_LBUTTON);
        ASSERT_TRUE(grid_divider_drag_position(grid, &drawn));
        if (c.escape) {
            platform_inject_key(VK_ESCAPE, true);
            platform_inject_key(VK_ESCAPE, false);
            pump();
            EXPECT_FALSE(grid_divider_drag_position(grid, &drawn)) << "Escape ends the drag";
        }
        // After Escape this release still arrives, 30 pixels from the press, and must size nothing
        // because the drag is already over.
        mouse(WM_LBUTTONUP, x + c.move, th() / 2, 0);
        EXPECT_FALSE(grid_divider_drag_position(grid, &drawn));
        EXPECT_EQ(c.line < 0 ? tw() : width(0), c.width) << c.move << (c.escape ? " escaped" : "");
        EXPECT_EQ(width(1), 60) << "the other columns keep their widths";
        EXPECT_EQ(resize_notices(), c.notices) << c.move;
    }
}

// Two ways to lose a drag without a release: the cancel message, after a move of 30 pixels that
// must be forgotten, and the end of the window itself.
TEST_F(GridDivider, ADragEndsWithNothingSizedWhenTheGridLosesTheMouseOrGoes) {
    set(ID_RESIZE_COLS, int_scalar_from_i64(1));
    int x = tw() + 60;
    mouse(WM_LBUTTONDOWN, x, th() / 2, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, x + 30, th() / 2, MK_LBUTTON);
    int drawn;
    ASSERT_TRUE(grid_divider_drag_position(grid, &drawn));
    SendMessageW(window(grid), GRID_CANCEL_MODE, 0, 0);
    EXPECT_FALSE(grid_divider_drag_position(grid, &drawn));
    // Ending the drag must also give up the mouse capture, or later mouse input would keep going
    // to the Grid.
    EXPECT_NE(GetCapture(), window(grid));
    EXPECT_EQ(width(0), 60);
    mouse(WM_LBUTTONDOWN, x, th() / 2, MK_LBUTTON);
    ASSERT_TRUE(grid_divider_drag_position(grid, &drawn));
    DestroyWindow(window(grid));
    pump();
    // The query takes the object number, not the window, so it can still be asked once the window
    // is gone.
    EXPECT_FALSE(grid_divider_drag_position(grid, &drawn)) << "the drag ends with its Grid";
}

// One width of 60 serves all columns until the drag. Adding 15 to column 1 has to leave 60, 75,
// 60, so the single value must turn into one for each column. One undo step then gives column 1
// its 60 back.
TEST_F(GridDivider, ADraggedSizeIsUndoneAndAScalarSizeSpreadsToEveryColumn) {
    set(ID_RESIZE_COLS, int_scalar_from_i64(1));
    set(ID_CELL_WIDTHS, int_scalar_from_i64(60));
    int x = tw() + 120;   // column 1's divider
    mouse(WM_LBUTTONDOWN, x, th() / 2, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, x + 15, th() / 2, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x + 15, th() / 2, 0);
    EXPECT_EQ((std::vector<int>{width(0), width(1), width(2)}), (std::vector<int>{60, 75, 60}));
    EXPECT_EQ(grid_undo(grid, 1), 1);
    EXPECT_EQ(width(1), 60);
}

TEST_F(GridDivider, APressOnADividerThatSizesNothingSelectsItsColumn) {
    set(ID_RESIZE_COLS, int_scalar_from_i64(1));
    int x = tw() + 60;
    // Two pixels before the edge lies inside the divider's zone, so this press begins as a
    // possible drag. As the release comes at the same point, it counts as a click on the column
    // title.
    mouse(WM_LBUTTONDOWN, x - 2, th() / 2, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x - 2, th() / 2, 0);
    grid_selection* s = grid_selection_of(grid);
    ASSERT_NE(s, nullptr);
    // The last range in the list is the one the click made: column 0 from row 0 to row 3, all four
    // rows of the Grid.
    grid_range r = s->r[s->count - 1];
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{0, 0, 0, 3}));
}

TEST_F(GridDivider, ADoubleClickFitsTheColumnToItsTextsTitlesAndAlignCharacter) {
    set(ID_RESIZE_COLS, int_scalar_from_i64(1));
    set(ID_VALUES, texts({u"1.5", u"", u"x", u"22.25", u"", u"wide text here"}, 2, 3));
    HDC dc = GetDC(window(grid));
    // Widths depend on the font, so the measuring context takes the one the Grid reports; with the
    // context's default font the expected numbers would not match.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(window(grid), WM_GETFONT, 0, 0)));
    auto ext = [&](const char16_t* t) {
        SIZE s{0, 0};
        GetTextExtentPoint32W(dc, t, int(std::u16string(t).size()), &s);
        return int(s.cx);
    };
    // A fitted width is the widest text plus 10 pixels. Column 2 holds 'x' and 'wide text here',
    // so the second decides; column 1 has no text and falls back on its title, B.
    int wide = ext(u"wide text here") + 10, title_b = ext(u"B") + 10;
    // With alignment the two sides of the character are measured apart and the widest of each are
    // added. Of '1.5' and '22.25' that is '22' on the left and '25' on the right, plus the point
    // and the 10 pixels.
    int aligned = ext(u"22") + ext(u"25") + ext(u".") + 10;
    SelectObject(dc, old);
    ReleaseDC(window(grid), dc);
    struct row {
        int64_t col;
        bool align;
        int width;
    } cases[] = {
        {2, false, wide},
        {1, false, title_b},   // all empty: the title's text and 10 pixels
        {0, true, aligned},    // '1.5' and '22.25' aligned on '.'
    };
    for (const row& c : cases) {
        set(ID_CELL_WIDTHS, numbers({60, 60, 60}));
        set(ID_ALIGN, gui_text_value(c.align ? u"." : u""));
        notices.clear();
        // The right edge of the column, right because all widths were just reset to 60: column 2
        // ends at tw() + 180. The click goes one pixel before it, inside the divider's zone.
        int x = tw() + 60 * int(c.col + 1);
        mouse(WM_LBUTTONDBLCLK, x - 1, th() / 2, MK_LBUTTON);
        EXPECT_EQ(width(c.col), c.width) << c.col;
    }
    // a row fits its tallest text: a line break adds 10 pixels
    set(ID_VALUES, texts({u"a", u"b\r\nc"}, 2, 1));
    set(ID_RESIZE_ROWS, int_scalar_from_i64(1));
    // Row 0 holds a single line and row 1 a text with a line break. The second result is kept to
    // compare with what the double click on row 1's divider sets.
    int32_t one = grid_fit_line(grid, 0, false, false), two = grid_fit_line(grid, 1, false, false);
    EXPECT_EQ(one, grid_default_row_height(grid)) << "at least the default height";
    EXPECT_GT(two, one);
    // The bottom edge of row 1; the double click 2 pixels above it falls in that row's divider
    // zone.
    int y = th() + grid_row_height_raw(grid, 0) + grid_row_height_raw(grid, 1);
    mouse(WM_LBUTTONDBLCLK, tw() / 2, y - 2, MK_LBUTTON);
    EXPECT_EQ(grid_row_height_raw(grid, 1), two);
}

TEST_F(GridDivider, DragSelectingPastTheBottomScrollsARowEachTickUntilReleased) {
    set(ID_VALUES, ints(40, 4));
    // Time moves only when the test advances it, so the number of timer ticks does not depend on
    // how fast the machine is.
    platform_clock_use_test(true, 5000);
    RECT c;
    GetClientRect(window(grid), &c);
    RECT cell;
    grid_cell_rect_by_index(grid, window(grid), 0, 0, &cell);
    mouse(WM_LBUTTONDOWN, cell.left + 5, cell.top + 5, MK_LBUTTON);
    // The column index comes before the row index in this call: 1, 2 is column 1 and row 2, as the
    // selection's right and bottom confirm below.
    grid_cell_rect_by_index(grid, window(grid), 1, 2, &cell);
    mouse(WM_MOUSEMOVE, cell.left + 5, cell.top + 5, MK_LBUTTON);
    grid_selection* s = grid_selection_of(grid);
    EXPECT_EQ((std::vector<int>{s->r[0].right, s->r[0].bottom}), (std::vector<int>{1, 2}));
    EXPECT_EQ(grid_state_get(grid, GS_TOP_ROW), 0);
    mouse(WM_MOUSEMOVE, cell.left + 5, c.bottom + 20, MK_LBUTTON);
    EXPECT_EQ(grid_state_get(grid, GS_TOP_ROW), 1) << "the move itself scrolls a line";
    // Each 100 ms scrolls exactly one row with the mouse held still, so the top row goes from 1 to
    // 2, 3 and 4. The pump lets the timer's message arrive before the check.
    for (int tick = 1; tick <= 3; tick++) {
        platform_clock_advance(100);
        pump();
        EXPECT_EQ(grid_state_get(grid, GS_TOP_ROW), 1 + tick);
    }
    s = grid_selection_of(grid);
    EXPECT_GT(s->r[0].bottom, 2) << "the selection follows the rows scrolled in";
    mouse(WM_LBUTTONUP, cell.left + 5, c.bottom + 20, 0);
    int64_t top = grid_state_get(grid, GS_TOP_ROW);
    // Long enough for five more ticks, so a timer still running would show in the top row.
    platform_clock_advance(500);
    pump();
    EXPECT_EQ(grid_state_get(grid, GS_TOP_ROW), top) << "the release stops the timer";
}

TEST_F(GridDivider, TheWheelOverAnInputScrollsTheGridUnlessTheControlUsesIt) {
    set(ID_VALUES, ints(40, 4));
    struct row {
        int cls;
        const char16_t* style;
        const char16_t* mode;
        bool scrolls;
    } cases[] = {
        {GC_EDIT, nullptr, u"Scroll", true},
        {GC_EDIT, nullptr, u"InCell", true},       // a one-line Edit has no use for it
        {GC_EDIT, u"Multi", u"InCell", false},
        {GC_EDIT, u"Multi", u"Scroll", true},
        {GC_COMBO, u"DropEdit", u"InCell", false},
        {GC_BUTTON, u"Check", u"InCell", true},
    };
    for (const row& c : cases) {
        int input = gui_new_record(c.cls, grid, nullptr);
        give(input, PX_COORD, gui_text_value(u"Pixel"));
        if (c.style) give(input, PX_STYLE, gui_text_value(c.style));
        // Style and Coord are stored first because the window is created from the record as it
        // stands at this moment.
        gui_window_make(input);
        set(ID_INPUT, int_scalar_from_i64(input));
        // Each case starts at the top row with the first cell current, so a top row above 0 can
        // only come from the wheel message below.
        grid_state_set(grid, GS_TOP_ROW, 0);
        grid_state_set(grid, GS_CURRENT_ROW, 0);
        grid_state_set(grid, GS_CURRENT_COLUMN, 0);
        grid_place_edit_control(grid, false, false, true);
        set(ID_INPUT_MODE, gui_text_value(c.mode));
        HWND w = window(input);
        POINT p{2, 2};
        ClientToScreen(w, &p);
        // One notch down: the delta of -120 goes in the high word, cast to 16 bits so that its
        // sign can't spill over. Wheel messages carry screen coordinates, hence the conversion
        // before. It is sent to the Input, not to the Grid.
        SendMessageW(w, WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), MAKELPARAM(p.x, p.y));
        pump();
        // Both mode names, Scroll and InCell, are 6 characters long, which is what the fixed
        // length in the message relies on.
        EXPECT_EQ(grid_state_get(grid, GS_TOP_ROW) > 0, c.scrolls) << c.cls << " " << (c.style ? "styled " : "")
                                                                  << std::string(c.mode, c.mode + 6);
    }
}

// Uses the cell in row 1 and column 1, which holds 6. The control shows 6.00 as long as the
// display state lasts and the plain 6 once editing begins.
TEST_F(GridDivider, AFormattedCellShowsItsDisplayTextUntilEditingBegins) {
    int edit = pixel_object(GC_EDIT, grid, 0, 0, 20, 50);
    set(ID_INPUT, int_scalar_from_i64(edit));
    grid_state_set(grid, GS_CURRENT_ROW, 1);
    grid_state_set(grid, GS_CURRENT_COLUMN, 1);
    grid_place_edit_control(grid, false, false, true);
    EXPECT_FALSE(grid_display_state(grid)) << "without a FormatString there is nothing to leave";
    set(ID_FORMAT_STRING, gui_text_value(u"F8.2"));
    grid_place_edit_control(grid, false, false, true);
    ASSERT_TRUE(grid_display_state(grid));
    EXPECT_EQ(window_text(window(edit)), u"6.00") << "the Grid's FormatString shows the number";
    // all of the text selected stays all selected once editing begins
    SendMessageW(window(edit), EM_SETSEL, 0, 4);
    // A selection is packed into one number, start in the low 16 bits and end in the high 16. Here
    // 0 to 4 covers all of 6.00.
    EXPECT_EQ(grid_edit_selection(grid), 4u << 16);
    SetWindowTextW(window(edit), u"66");
    // Even a change notice does not make the display text an entry: the commit below succeeds, yet
    // the cell keeps 6 instead of taking 66.
    SendMessageW(window(grid), WM_COMMAND, WPARAM(EN_CHANGE) << 16, LPARAM(window(edit)));
    EXPECT_TRUE(grid_commit_cell(grid, 1, 1, grid));
    word v = grid_link(grid, GL_VALUES);
    EXPECT_EQ(int(static_cast<int32_t*>(pocket_data(as_pocket(v)))[5]), 6)
        << "committing the display text stores nothing";
    // Loads the cell again, which replaces the 66 with the display text, so the next part starts
    // in the display state.
    grid_place_edit_control(grid, false, false, true);
    SendMessageW(window(edit), EM_SETSEL, 0, 1);
    grid_begin_cell_edit(grid);
    EXPECT_FALSE(grid_display_state(grid));
    EXPECT_EQ(window_text(window(edit)), u"6");
    EXPECT_EQ(grid_edit_selection(grid), 1u << 16) << "the selection is put back, clamped to the text";
    // in the cell a selection is the user's: only a caret is put back
    set(ID_INPUT_MODE, gui_text_value(u"InCell"));
    // In InCell mode a range of 0 to 1 is refused with 0, while 1 to 1, a bare caret, is accepted
    // and can be read back.
    EXPECT_EQ(grid_set_edit_selection(grid, 0 | 1u << 16), 0u);
    EXPECT_NE(grid_set_edit_selection(grid, 1 | 1u << 16), 0u);
    EXPECT_EQ(grid_edit_selection(grid), 1u | 1u << 16);
}

TEST_F(GridDivider, AClickOnTheEditorJustAfterAClickOnItsCellIsADoubleClickThatEntersTheCell) {
    int edit = pixel_object(GC_EDIT, form, 250, 0, 20, 50);   // not the Grid's child: its editor stands in
    set(ID_INPUT, int_scalar_from_i64(edit));
    RECT r;
    grid_cell_rect_by_index(grid, window(grid), 1, 1, &r);
    // The middle of the cell, so the editor that appears over the cell after the first click is
    // under the same point for the second.
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x, y, 0);
    ASSERT_EQ(grid_state_get(grid, GS_CURRENT_ROW), 1);
    HWND editor = grid_edit_window(grid);
    ASSERT_NE(editor, HWND(0));
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(window_text(editor), u"6");
    // EM_GETSEL packs start and end in the same way; the text 6 is one character long, so the
    // whole of it is 0 to 1.
    EXPECT_EQ(uint64_t(SendMessageW(editor, EM_GETSEL, 0, 0)), uint64_t(1) << 16) << "a loaded text is selected whole";
    EXPECT_EQ(grid_stored_input_mode(grid), 0);
    ASSERT_EQ(WindowFromPoint(screen(x, y)), editor) << "the second click lands on the editor";
    mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    mouse(WM_LBUTTONUP, x, y, 0);
    EXPECT_EQ(grid_stored_input_mode(grid), 1) << "the editor's release reached the Grid as a double click";
    EXPECT_EQ(GetFocus(), window(edit)) << "the editor never keeps the focus";
}

TEST_F(GridDivider, AClickThatMakesACellShownAsItsControlCurrentPressesTheControl) {
    int check = gui_new_record(GC_BUTTON, grid, nullptr);
    give(check, PX_COORD, gui_text_value(u"Pixel"));
    give(check, PX_STYLE, gui_text_value(u"Check"));
    give(check, PX_POSN, window_test_support::pair(0, 0));
    give(check, PX_SIZE, window_test_support::pair(10, 10));
    gui_window_make(check);
    set(ID_INPUT, int_scalar_from_i64(check));
    for (bool shown : {false, true}) {
        set(248, int_scalar_from_i64(shown ? 1 : 0));   // ShowInput
        // Each pass moves the control back to the first cell and drops any capture, so the target
        // in column 2, row 1 is uncovered and the capture check sees this pass's press alone.
        grid_state_set(grid, GS_CURRENT_ROW, 0);
        grid_state_set(grid, GS_CURRENT_COLUMN, 0);
        grid_place_edit_control(grid, false, false, true);   // the control back over the first cell
        ReleaseCapture();
        RECT r;
        grid_cell_rect_by_index(grid, window(grid), 2, 1, &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ASSERT_EQ(WindowFromPoint(screen(p.x, p.y)), window(grid));
        mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        EXPECT_EQ(grid_state_get(grid, GS_CURRENT_COLUMN), 2);
        // A pressed button holds the mouse capture, which shows that the press was passed on to
        // the check box. Without ShowInput the click just moves the current cell.
        EXPECT_EQ(GetCapture() == window(check), shown) << "ShowInput " << shown;
        // Releasing ends the press, so the check box is not left held down for the next pass.
        mouse(WM_LBUTTONUP, p.x, p.y, 0);
    }
}

}  // namespace

}  // namespace grid_divider_test
