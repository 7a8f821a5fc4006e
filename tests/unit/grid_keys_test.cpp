// A Grid driven by injected keys and mouse: the key table, AutoExpand, the
// Shift extension of the selection, drag-select, block drags with Shift and
// Ctrl, the selection drawn into the call log, and the pointer services.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>

#include "../../gui/coords.h"
#include "../../gui/grid_edit.h"
#include "../../gui/grid_record.h"
#include "../../gui/grid_select.h"
#include "../../gui/gui_model.h"
#include "../../platform/gdi/gdi.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/message_beep.h"
#include "config.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_keys_test {

using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

constexpr int ID_VALUES = 6, ID_ENTER_READ_ONLY = 263, ID_CELL_WIDTHS = 231;

// Numbers the cells from 1 along the rows. In the 4 by 4 matrix of the fixture cell (row, col)
// holds row * 4 + col + 1, so (2, 2) holds 11 and (1, 1) holds 6; the drag tests rely on this.
pocket* ints(uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_INT32, rows, cols);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < rows * cols; i++) d[i] = int32_t(i + 1);
    return p;
}

// One row with as many columns as there are numbers, the shape the tests use for widths, heights
// and flag pairs.
pocket* numbers(std::initializer_list<double> xs) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, xs.size());
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : xs) *d++ = x;
    return p;
}

// A 4 by 4 grid with no Input, which is why EnterReadOnlyCells is switched on: otherwise no cell
// could be entered and the key tests would stand still. Four columns of 60 pixels take 240 of the
// window's 400, so no test scrolls unless it asks to.
struct GridKeys : window_test_support::gui_test {
    int form = 0, grid = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
        ASSERT_NE(window(grid), HWND(0));
        set(ID_VALUES, ints(4, 4));
        set(ID_ENTER_READ_ONLY, int_scalar_from_i64(1));
        set(ID_CELL_WIDTHS, numbers({60, 60, 60, 60}));   // every cell in the window
        // Injected keys go to the window with the focus, so the grid must have it before a test
        // presses anything.
        SetFocus(window(grid));
        pump();
    }
    // Key state belongs to the platform and not to the windows, so Shift and Ctrl are let go here
    // to keep them from reaching the next test.
    void TearDown() override {
        for (int vk : {VK_SHIFT, VK_CONTROL}) platform_inject_key(vk, false);
        pump();
        gui_windows_reset();
    }
    // Stores before it notifies, since the grid is told only which property changed and not its
    // value.
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    void set_named(const char16_t* name, pocket* v) { set(gui_property_id(name), v); }
    // Sets the current cell and the selection together. Writing the two state fields alone would
    // leave the old range and its anchor behind, and Shift+arrow or Tab would start from there.
    // Note the order: this helper takes the row first, grid_select_cell the column first.
    void at(int64_t row, int64_t col) {
        grid_state_set(grid, GS_CURRENT_ROW, row);
        grid_state_set(grid, GS_CURRENT_COLUMN, col);
        grid_select_cell(grid, col, row, false);
    }
    // Row first, then column, as in at().
    std::pair<int64_t, int64_t> cell() {
        return {grid_state_get(grid, GS_CURRENT_ROW), grid_state_get(grid, GS_CURRENT_COLUMN)};
    }
    // The key pressed as the user does, modifiers held around it.
    void press(int vk, int mods = 0) {
        // In mods, 1 is Shift and 2 is Ctrl. The modifiers go down before the key and come up
        // after it in reverse order, and the queue is pumped last, so the grid has handled
        // everything when press returns.
        if (mods & 1) platform_inject_key(VK_SHIFT, true);
        if (mods & 2) platform_inject_key(VK_CONTROL, true);
        platform_inject_key(vk, true);
        platform_inject_key(vk, false);
        if (mods & 2) platform_inject_key(VK_CONTROL, false);
        if (mods & 1) platform_inject_key(VK_SHIFT, false);
        pump();
    }
    // The mouse is injected in screen coordinates, while the grid's rectangles are in client
    // coordinates.
    POINT screen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(window(grid), &p);
        return p;
    }
    // Takes row then column and swaps them for grid_cell_rect_by_index, which wants the column
    // first.
    POINT centre(int64_t row, int64_t col) {
        RECT r;
        grid_cell_rect_by_index(grid, window(grid), col, row, &r);
        return screen((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The keys argument holds the MK_ flags as they stand at the moment of the message, so a
    // release is sent without MK_LBUTTON.
    void mouse(unsigned msg, POINT p, unsigned keys) {
        platform_inject_mouse(msg, p.x, p.y, keys);
        pump();
    }
    // Reads a map with one bit per cell, the highest bit of a byte first; with no map at all every
    // cell counts as set. Cell (2, 2) has index 2 * 4 + 2 = 10, so it is in byte 1, shifted right
    // by 7 - 2 = 5. The factor 4 is the column count, so this works only while the grid has four
    // columns.
    bool cell_set(int64_t row, int64_t col) {
        word s = grid_extra(grid, GX_CELL_SET);
        if (!s) return true;
        uint64_t i = uint64_t(row * 4 + col);
        return (static_cast<uint8_t*>(pocket_data(as_pocket(s)))[i >> 3] >> (7 - (i & 7))) & 1;
    }
    // The newest range is the last one in the list. The list must not be empty, or the index would
    // fall before its start.
    grid_range last_range() {
        grid_selection* s = grid_selection_of(grid);
        return s->r[s->count - 1];
    }
    // Asks the grid for its present shape, because the index depends on the column count. The
    // values may be a flat numeric array or a nested one with an item per cell, and each needs its
    // own way of reading a number.
    int64_t value(int64_t row, int64_t col) {
        word v = grid_link(grid, GL_VALUES);
        int64_t rows, cols;
        grid_shape(grid, &rows, &cols);
        bool ok;
        pocket* p = as_pocket(v);
        if (pocket_kind_of(p) == KIND_NESTED_ARRAY) return gui_int_of(gui_items(v)[row * cols + col], &ok);
        return int64_t(gui_num_at(v, uint64_t(row * cols + col)));
    }
};

TEST_F(GridKeys, TheKeyTableMovesTheCurrentCell) {
    // r0 and c0 are where the key is pressed, r1 and c1 where the current cell must end up.
    struct row {
        int64_t r0, c0;
        int vk, mods;
        int64_t r1, c1;
        const char* what;
    } cases[] = {
        {0, 3, VK_RIGHT, 0, 0, 3, "an arrow does not wrap at the row end"},
        {0, 0, VK_LEFT, 0, 0, 0, "nor before the first column"},
        {3, 0, VK_DOWN, 0, 3, 0, "nor past the last row without AutoExpand"},
        {1, 1, VK_DOWN, 0, 2, 1, "down one row"},
        {0, 3, VK_TAB, 0, 1, 0, "Tab wraps to the next row"},
        {1, 0, VK_TAB, 1, 0, 3, "Shift+Tab wraps back"},
        {3, 3, VK_TAB, 0, 0, 0, "Tab on the last cell goes to the first"},
        {3, 1, VK_RETURN, 0, 0, 2, "Enter wraps to the next column's top"},
        {0, 2, VK_RETURN, 1, 3, 1, "Shift+Enter wraps back"},
        {2, 2, VK_HOME, 0, 2, 0, "Home: the row's first column"},
        {2, 1, VK_END, 0, 2, 3, "End: the row's last column"},
        {2, 2, VK_HOME, 2, 0, 0, "Ctrl+Home: the first cell"},
        {1, 1, VK_END, 2, 3, 3, "Ctrl+End: the last cell"},
        {0, 1, VK_NEXT, 0, 3, 1, "PageDown: down a page of visible rows"},
        {3, 1, VK_PRIOR, 0, 0, 1, "PageUp: up a page"},
        {1, 0, VK_NEXT, 2, 1, 3, "Ctrl+PageDown: right a page of columns"},
    };
    // Every case places the cell itself, so the cases do not depend on each other's results or on
    // their order.
    for (const row& c : cases) {
        at(c.r0, c.c0);
        press(c.vk, c.mods);
        EXPECT_EQ(cell(), std::make_pair(c.r1, c.c1)) << c.what;
    }
}

TEST_F(GridKeys, HiddenLinesAndCellsThatCannotBeEnteredAreSkipped) {
    set(ID_CELL_WIDTHS, numbers({60, 0, 60, 60}));   // the second column hidden
    at(1, 0);
    // Column 1 has width 0, so Right goes from column 0 straight to 2, and Left comes back the
    // same way.
    press(VK_RIGHT);
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(2)));
    press(VK_LEFT);
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(0)));
    // without EnterReadOnlyCells and without an Input no cell can be entered
    set(ID_ENTER_READ_ONLY, int_scalar_from_i64(0));
    // Row 2 exists and is visible, so only the rule about entering cells can keep the cell at (1,
    // 0).
    press(VK_DOWN);
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(0)));
}

TEST_F(GridKeys, InCellTheArrowsGoToTheControl) {
    at(1, 1);
    grid_set_input_mode(grid, 1);
    // Calls the key handler directly because its result is what counts: 1 means the grid used the
    // key, 0 leaves it to the control. An injected key would show only the movement.
    EXPECT_EQ(grid_key_down(grid, WM_KEYDOWN, VK_RIGHT, 0), 0) << "not handled: the control gets it";
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(1)));
    EXPECT_EQ(grid_key_down(grid, WM_KEYDOWN, VK_TAB, 0), 1) << "Tab still moves";
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(2)));
    EXPECT_EQ(grid_key_down(grid, WM_KEYDOWN, VK_RIGHT, 4), 0) << "Alt keys are never the Grid's";
}

TEST_F(GridKeys, AutoExpandGrowsTheGridAtItsEdgeAndMovesIntoTheNewLine) {
    // One flag for rows and one for columns, both on.
    set_named(u"AutoExpand", numbers({1, 1}));
    struct row {
        int64_t r0, c0;
        int vk;
        int64_t rows, cols, r1, c1;
    } cases[] = {
        {3, 2, VK_RETURN, 5, 4, 4, 2},
        {4, 0, VK_DOWN, 6, 4, 5, 0},
        {5, 3, VK_TAB, 6, 5, 5, 4},
    };
    // These cases build on each other. Enter on row 3 of 4 adds row 4, Down on row 4 adds row 5,
    // and Tab at (5, 3), the very last cell, adds column 4. Changing their order would change the
    // expected shapes.
    for (const row& c : cases) {
        at(c.r0, c.c0);
        press(c.vk);
        int64_t rows, cols;
        grid_shape(grid, &rows, &cols);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(cell(), std::make_pair(c.r1, c.c1));
    }
    // One step back removes only the column added last, so the count goes from 5 to 4.
    EXPECT_EQ(grid_undo(grid, 1), 1) << "the added column is on the undo list";
    int64_t rows, cols;
    grid_shape(grid, &rows, &cols);
    EXPECT_EQ(cols, 4);
}

TEST_F(GridKeys, ShiftArrowsMoveOneEdgeOfTheRangeAndSpaceTakesWholeLines) {
    at(1, 1);
    // The cell (1, 1) is the anchor. Right moves the free edge to column 2 and the two Downs move
    // it to row 3, which gives columns 1 to 2 and rows 1 to 3.
    press(VK_RIGHT, 1);
    press(VK_DOWN, 1);
    press(VK_DOWN, 1);
    grid_range r = last_range();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 1, 2, 3}));
    // The free edge goes from column 2 to 1 and then to 0. Left and right are kept in order, so
    // the anchor's column 1 becomes the right edge.
    press(VK_LEFT, 1);
    press(VK_LEFT, 1);
    r = last_range();
    EXPECT_EQ((std::vector<int>{r.left, r.right}), (std::vector<int>{0, 1})) << "the moving edge passes the anchor";
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(1))) << "the current cell stays";
    // The range now has flag 1 and covers columns 0 to 3; in that state Shift+Right has no column
    // edge to move.
    press(VK_SPACE, 1);
    r = last_range();
    EXPECT_EQ((std::vector<int>{r.left, r.right, r.flags}), (std::vector<int>{0, 3, 1})) << "Shift+Space: whole rows";
    press(VK_RIGHT, 1);
    EXPECT_EQ(last_range().right, 3) << "whole rows keep their columns";
    press(VK_ESCAPE);
    r = last_range();
    EXPECT_FALSE(grid_range_is_block(r)) << "Escape collapses to the current cell";
    EXPECT_EQ((std::vector<int>{r.left, r.top}), (std::vector<int>{1, 1}));
}

TEST_F(GridKeys, DeletedLinesAndNewValuesClampTheSelectionToTheCells) {
    // Each block starts as columns 1 to 3 and rows 1 to 3 with its anchor at (3, 3). Deleting row
    // 3 leaves 2 as the last row, so bottom and anchor row drop to 2; deleting column 3 does the
    // same to right and anchor column. With 2 by 2 values the last index is 1, and everything
    // collapses onto cell (1, 1).
    struct row {
        const char* change;
        std::vector<int> block;   // left, top, right, bottom, anchor column, anchor row
    } rows[] = {
        {"DelRow", {1, 1, 3, 2, 3, 2}},
        {"DelCol", {1, 1, 2, 3, 2, 3}},
        {"Values", {1, 1, 1, 1, 1, 1}},
    };
    for (const row& c : rows) {
        set(ID_VALUES, ints(4, 4));
        // The selection starts in the far corner and grows up and left, so the anchor is on the
        // edge that is about to vanish. Growing it the other way would leave the anchor at (1, 1),
        // where clamping has nothing to do.
        at(3, 3);
        for (int vk : {VK_LEFT, VK_LEFT, VK_UP, VK_UP}) press(vk, 1);
        grid_range r = last_range();
        ASSERT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 1, 3, 3})) << c.change;
        std::string change = c.change;
        if (change == "Values") set(ID_VALUES, ints(2, 2));
        else ASSERT_EQ(grid_insert_delete(grid, 3, change == "DelRow", false, 0), 1) << c.change;
        r = grid_selection_of(grid)->r[0];
        EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom, r.anchor_col, r.anchor_row}), c.block) << c.change;
    }
}

TEST_F(GridKeys, TabAndEnterStayInsideABlockSelection) {
    at(1, 1);
    grid_extend_selection(grid, 2, 2, 3);
    std::vector<std::pair<int64_t, int64_t>> seen;
    // Four steps visit the four cells of the block along its rows and end on the starting cell (1,
    // 1), so Tab never leaves rows 1 to 2 and columns 1 to 2.
    for (int i = 0; i < 4; i++) {
        press(VK_TAB);
        seen.push_back(cell());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {2, 1}, {2, 2}, {1, 1}}));
    EXPECT_TRUE(grid_range_is_block(last_range())) << "the selection is kept";
    // Relies on the block having survived the Tabs. Two corners inside it must lose their set bit,
    // while (0, 0) outside keeps its own.
    press(VK_DELETE);
    EXPECT_FALSE(cell_set(1, 1)) << "Delete on a block clears it";
    EXPECT_FALSE(cell_set(2, 2));
    EXPECT_TRUE(cell_set(0, 0));
}

TEST_F(GridKeys, DraggingOverCellsSelectsABlockUnlessCellSelectIsNone) {
    mouse(WM_LBUTTONDOWN, centre(1, 1), MK_LBUTTON);
    EXPECT_EQ(cell(), std::make_pair(int64_t(1), int64_t(1))) << "the press moves the current cell";
    // The press has fixed the anchor at (1, 1), so moving to row 2, column 3 gives left 1, top 1,
    // right 3, bottom 2.
    mouse(WM_MOUSEMOVE, centre(2, 3), MK_LBUTTON);
    mouse(WM_LBUTTONUP, centre(2, 3), 0);
    grid_range r = last_range();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 1, 3, 2}));
    EXPECT_EQ(GetCapture(), HWND(0)) << "the release lets the mouse go";
    set_named(u"CellSelect", gui_text_value(u"None"));
    // The same gesture across the whole grid, which would make the largest possible block if
    // CellSelect allowed one.
    mouse(WM_LBUTTONDOWN, centre(0, 0), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, centre(3, 3), MK_LBUTTON);
    mouse(WM_LBUTTONUP, centre(3, 3), 0);
    EXPECT_FALSE(grid_range_is_block(grid_selection_of(grid)->r[0]));
}

TEST_F(GridKeys, ABlockDraggedByItsOutlineMovesWithShiftAndCopiesWithCtrl) {
    struct row {
        unsigned keys;
        bool copies;
    } cases[] = {{MK_SHIFT, false}, {MK_CONTROL, true}};
    // The values are put back for each case, since the first drag has already changed the cells.
    // The block holds 1, 2, 5 and 6.
    for (const row& c : cases) {
        set(ID_VALUES, ints(4, 4));
        at(0, 0);
        grid_extend_selection(grid, 1, 1, 3);
        RECT box;
        ASSERT_TRUE(grid_range_rect(grid, last_range(), &box, true));
        // One pixel inside the corner is on the outline and also within cell (0, 0), so that is
        // the cell grabbed. The middle of the block must not count as outline, or a press there
        // would begin a drag.
        ASSERT_TRUE(grid_on_selection_border(grid, box.left + 1, box.top + 1));
        EXPECT_FALSE(grid_on_selection_border(grid, (box.left + box.right) / 2, (box.top + box.bottom) / 2));
        mouse(WM_LBUTTONDOWN, screen(box.left + 1, box.top + 1), MK_LBUTTON | c.keys);
        EXPECT_TRUE(grid_drag_active());
        // two columns right and two rows down from the grabbed cell
        POINT to = centre(2, 2);
        mouse(WM_MOUSEMOVE, to, MK_LBUTTON | c.keys);
        mouse(WM_LBUTTONUP, to, c.keys);
        EXPECT_FALSE(grid_drag_active());
        // The drop is two rows and two columns from the grabbed cell, so the 1 from (0, 0) lands
        // on (2, 2) and the 6 from (1, 1) on (3, 3). They held 11 and 16 before, so the numbers
        // prove the transfer.
        EXPECT_EQ(value(2, 2), 1);
        EXPECT_EQ(value(3, 3), 6);
        EXPECT_EQ(grid_cell_in_selection(grid, 3, 3), true) << "the target becomes the selection";
        if (c.copies) EXPECT_EQ(value(0, 0), 1);
        else EXPECT_NE(value(0, 0), 1) << "a move clears the source";
    }
}

TEST_F(GridKeys, EscapeEndsABlockDragWithoutATransfer) {
    at(0, 0);
    grid_extend_selection(grid, 1, 1, 3);
    RECT box;
    ASSERT_TRUE(grid_range_rect(grid, last_range(), &box, true));
    mouse(WM_LBUTTONDOWN, screen(box.left + 1, box.top + 1), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, centre(2, 2), MK_LBUTTON);
    press(VK_ESCAPE);
    EXPECT_FALSE(grid_drag_active());
    // The button is still down when Escape ends the drag, so the later release over another cell
    // must not be taken for a drop. Cell (2, 2) keeps its starting value 11.
    mouse(WM_LBUTTONUP, centre(2, 2), 0);
    EXPECT_EQ(value(2, 2), 11) << "nothing moved";
}

struct blend {
    int x, y, w, h;
    unsigned alpha;
};

// Reads the drawing back out of the call log. Only lines that yield all eight numbers are taken,
// so other calls in the log are passed over.
std::vector<blend> blends() {
    std::vector<blend> out;
    for (const std::string& s : gdi_call_log()) {
        blend b{};
        int sx, sy;
        unsigned format;
        if (sscanf(s.c_str(), "AlphaBlend(%d,%d,%d,%d,%d,%d,%u,%u)", &b.x, &b.y, &b.w, &b.h, &sx, &sy, &b.alpha,
                   &format) == 8)
            out.push_back(b);
    }
    return out;
}

// Counts the BitBlt calls whose raster code inverts the destination; other BitBlt calls do not
// match.
int inversions() {
    int k = 0;
    for (const std::string& s : gdi_call_log())
        if (s.rfind("BitBlt(", 0) == 0 && s.find("00550009") != std::string::npos) k++;
    return k;
}

// Stands in for the configuration lookup: it answers "1" for this one setting and null for every
// other name.
const char16_t* inverted(const char16_t* name) {
    return std::u16string(name) == u"GridInvertSelection" ? u"1" : nullptr;
}

TEST_F(GridKeys, ABlockIsTintedInsideItsOutlineOrInvertedBySetting) {
    config_value_fn saved = config_value_hook;
    at(0, 0);
    gdi_call_log_clear();
    // Gets rid of any painting still due before the log is cleared a second time, so the log then
    // holds just the one full repaint that is checked.
    UpdateWindow(window(grid));
    InvalidateRect(window(grid), nullptr, 1);
    gdi_call_log_clear();
    UpdateWindow(window(grid));
    EXPECT_TRUE(blends().empty()) << "a single cell is no selection";
    grid_extend_selection(grid, 1, 2, 3);
    RECT box;
    ASSERT_TRUE(grid_range_rect(grid, last_range(), &box, true));
    // A tinted block shows one blend, at alpha 128 with the focus and 64 without, plus four
    // inverted outline bands. With the setting on there is no blend and a single inversion of the
    // whole block.
    struct row {
        const char16_t* invert;
        bool focus;
        size_t blended;
        unsigned alpha;
        int inverted;
    } cases[] = {{nullptr, true, 1, 128, 4}, {nullptr, false, 1, 64, 4}, {u"1", true, 0, 0, 1}};
    for (const row& c : cases) {
        config_value_hook = c.invert ? inverted : saved;
        // Called after each change of the hook, so that the next paint asks for the setting again
        // and does not go on with the earlier answer.
        grid_invert_selection_forget();
        SetFocus(c.focus ? window(grid) : window(form));
        InvalidateRect(window(grid), nullptr, 1);
        // The focus change comes before this, so anything it draws is not counted; only the
        // repaint forced by UpdateWindow is.
        gdi_call_log_clear();
        UpdateWindow(window(grid));
        std::vector<blend> b = blends();
        ASSERT_EQ(b.size(), c.blended);
        EXPECT_EQ(inversions(), c.inverted) << "the outline's four bands, or the whole block";
        if (c.blended) {
            EXPECT_EQ(b[0].alpha, c.alpha);
            // Three pixels of outline on each side: the tint starts 3 further right than the box
            // and is 6 narrower.
            EXPECT_EQ(b[0].x, box.left + 3) << "the tint lies inside the three-pixel outline";
            EXPECT_EQ(b[0].w, box.right - box.left - 6);
        }
    }
    // The hook is global, so the saved one goes back and the setting is forgotten once more for
    // the tests that follow.
    config_value_hook = saved;
    grid_invert_selection_forget();
}

TEST_F(GridKeys, PointerServicesWalkScrolledAndHiddenLines) {
    // Scrolls column 0 out on the left. A point just inside the row titles then gives column 0,
    // while the same point gives -1 once the grid is scrolled back.
    grid_scroll(grid, 1, 0, false);
    int tw = grid_title_width(grid), th = grid_title_height(grid);
    int64_t col, row;
    grid_cell_at_point(grid, tw - 2, th + 2, &col, &row);
    EXPECT_EQ(col, 0) << "left of the titles' edge lies the column scrolled out";
    EXPECT_EQ(row, 0);
    grid_scroll(grid, 0, 0, false);
    grid_cell_at_point(grid, tw - 2, 190, &col, &row);
    EXPECT_EQ(col, -1) << "on the row titles with nothing scrolled out";
    EXPECT_EQ(row, -1) << "below the last row";
    set(230, numbers({20, 0, 20, 20}));   // CellHeights: the second row hidden
    // With row 1 at height 0 the shown rows are 0, 2 and 3. Positions are counted from zero, so
    // position 1 is row 2, and position 3, one past the end, gives the row count 4.
    EXPECT_EQ(grid_count_shown_rows(grid, 0, 4), 3);
    EXPECT_EQ(grid_nth_shown_row(grid, 1), 2);
    EXPECT_EQ(grid_nth_shown_row(grid, 3), 4) << "past the shown rows: the row count";
}

// Equality leaves out the rectangle, so an expected visit can be written with {} there; positions
// are compared separately.
struct visit {
    int64_t title;
    int depth;
    int64_t first, last;
    RECT r;
    bool operator==(const visit& o) const {
        return title == o.title && depth == o.depth && first == o.first && last == o.last;
    }
};

// The user pointer is the vector to fill. Returning -1 lets the walk go on to the next title, and
// the walk itself returns -1 when it reaches the end.
int64_t record_visit(int, bool, int64_t title, int depth, int64_t first, int64_t last, const RECT& r, void* user) {
    static_cast<std::vector<visit>*>(user)->push_back(visit{title, depth, first, last, r});
    return -1;
}

pocket* titles(std::initializer_list<const char16_t*> xs) {
    // The array is held in h while the texts are allocated and is reached through h.pocket every
    // time, not through a saved pointer. Its slots are zeroed first, so it never holds undefined
    // items during an allocation.
    temps_node h;
    temps_push(&h, pocket_alloc(ET_NESTED, 1, xs.size()));
    for (uint64_t i = 0; i < xs.size(); i++) gui_items(h.pocket)[i] = 0;
    uint64_t i = 0;
    for (const char16_t* x : xs) {
        // The text is made before the slot's address is worked out, so no pointer into the array
        // is held across the allocation.
        pocket* t = gui_text_value(x);
        gui_items(h.pocket)[i++] = as_word(t);
    }
    temps_pop(&h);
    return as_pocket(h.pocket);
}

TEST_F(GridKeys, TitleWalksGiveGroupsWithTheirLeavesAndAGroupTitleSelectsThem) {
    set(227, titles({u"Group", u"a", u"b", u"c"}));
    // Measured before the depths are stored, while the titles have one level; the two-level height
    // is compared with it further down.
    int single = grid_measure_title(grid, true);
    pocket* depth = pocket_alloc(ET_INT32, 1, 4);
    int32_t* d = static_cast<int32_t*>(pocket_data(depth));
    // Depths 0, 1, 1, 0 make the first title a group over the next two. Only leaves take up
    // columns, so title 3 belongs to column 2, and title and column numbers differ from here on.
    d[0] = 0, d[1] = 1, d[2] = 1, d[3] = 0;
    set(253, depth);
    std::vector<visit> seen;
    EXPECT_EQ(grid_for_each_title(grid, true, &seen, record_visit, true), -1);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (visit{0, 0, 0, 1, {}})) << "the group spans its two leaves";
    EXPECT_EQ(seen[1], (visit{1, 1, 0, 0, {}}));
    EXPECT_EQ(seen[2], (visit{2, 1, 1, 1, {}}));
    EXPECT_EQ(seen[3], (visit{3, 0, 2, 2, {}}));
    EXPECT_EQ(seen[0].r.bottom, seen[1].r.top) << "the leaves lie below their group";
    EXPECT_EQ(seen[3].r.bottom, grid_title_height(grid)) << "a one-level title fills the strip";
    EXPECT_EQ(grid_measure_title(grid, true), 2 * single) << "two levels need twice the height";
    // a press on the group title selects both its columns
    RECT g = seen[0].r;
    mouse(WM_LBUTTONDOWN, screen((g.left + g.right) / 2, (g.top + g.bottom) / 2), MK_LBUTTON);
    mouse(WM_LBUTTONUP, screen((g.left + g.right) / 2, (g.top + g.bottom) / 2), 0);
    grid_range r = last_range();
    // Columns 0 to 1 over all four rows. Flag 2 marks whole columns, as 1 marks whole rows.
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom, r.flags}), (std::vector<int>{0, 0, 1, 3, 2}));
}

TEST_F(GridKeys, TheCursorShowsWhereABlockCanBeGrabbed) {
    at(0, 0);
    grid_extend_selection(grid, 1, 1, 3);
    RECT box;
    ASSERT_TRUE(grid_range_rect(grid, last_range(), &box, true));
    // The arrow's name comes from the same function as the names it is compared with, so the test
    // need not know how a system cursor is named.
    std::u16string arrow = platform_resource_name(LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)));
    struct row {
        POINT at;
        std::u16string cursor;
    } cases[] = {
        {screen(box.left + 1, box.top + 1), u"GRIDMOVE"},
        {centre(1, 1), u"GRIDDRAG"},
        {centre(3, 3), u"GRIDDRAG"},
        {screen(5, 195), arrow},
    };
    // The moves carry no button flag, so the cursor is tested on its own with no drag under way.
    // The four points are the outline, a cell inside the block, a cell outside it, and a spot
    // below the rows.
    for (const row& c : cases) {
        mouse(WM_MOUSEMOVE, c.at, 0);
        EXPECT_EQ(platform_resource_name(GetCursor()), c.cursor);
    }
}

TEST_F(GridKeys, CopyAndCutWithoutABlockBeepAndRepaintServicesInvalidateTheBlock) {
    at(1, 1);
    int beeps = platform_beep_count();
    EXPECT_FALSE(grid_copy(grid));
    EXPECT_FALSE(grid_cut(grid, true));
    // Copy and cut must each beep once; counting from the earlier total keeps beeps of other tests
    // out.
    EXPECT_EQ(platform_beep_count(), beeps + 2) << "GridCopyError without a callback beeps";
    // Empties the update region, so what GetUpdateRect reports next comes from
    // grid_invalidate_block alone.
    ValidateRect(window(grid), nullptr);
    grid_invalidate_block(grid, 1, 1, 2, 2, 0);
    RECT u, a, b;
    ASSERT_TRUE(GetUpdateRect(window(grid), &u, 0));
    grid_cell_rect_by_index(grid, window(grid), 1, 1, &a);
    grid_cell_rect_by_index(grid, window(grid), 2, 2, &b);
    // The region reaches from the top left of cell (1, 1) to the bottom right of cell (2, 2), with
    // nothing around it.
    EXPECT_EQ((std::vector<long>{u.left, u.top, u.right, u.bottom}),
              (std::vector<long>{a.left, a.top, b.right, b.bottom}));
    ValidateRect(window(grid), nullptr);
    grid_invalidate_block(grid, 9, 0, -1, -1, 0);
    EXPECT_FALSE(GetUpdateRect(window(grid), &u, 0)) << "a block below the rows shown invalidates nothing";
}

TEST_F(GridKeys, ADoubleClickOnTheCurrentCellEditsInIt) {
    int edit = pixel_object(GC_EDIT, grid, 0, 0, 20, 50);
    set(234, int_scalar_from_i64(edit));   // Input
    at(1, 1);
    // The current cell is (1, 1), so this double click on another cell must leave the input mode
    // at 0. It must also leave the current cell in place, since the next double click counts on
    // it.
    mouse(WM_LBUTTONDBLCLK, centre(2, 2), MK_LBUTTON);
    EXPECT_EQ(grid_stored_input_mode(grid), 0) << "elsewhere nothing changes";
    mouse(WM_LBUTTONDBLCLK, centre(1, 1), MK_LBUTTON);
    EXPECT_EQ(grid_stored_input_mode(grid), 1);
    // Confirms the mode through its effect: the handler returns 0 for an arrow, which it does when
    // the control is to have the key.
    EXPECT_EQ(grid_key_down(grid, WM_KEYDOWN, VK_DOWN, 0), 0) << "in the cell the arrows are the control's";
}

}  // namespace

}  // namespace grid_keys_test
