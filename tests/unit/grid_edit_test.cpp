// In-cell editing of a Grid with injected input: loading and placing the
// Input control, commit with CellChange, Escape, CellError with its beep and
// CellSet 0, the input modes and their key, and the Inputs of each class.
#include <gtest/gtest.h>
#include <string>

#include "../../gui/coords.h"
#include "../../gui/grid_edit.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/message_beep.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_edit_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;
using window_test_support::window_text;

namespace {

constexpr int ID_VALUES = 6, ID_INPUT = 234, ID_CELL_SET = 249, ID_ENTER_READ_ONLY = 263, ID_VALID_IF_EMPTY = 221;

// Each cell is its own scalar in a nested matrix, filled row by row, so {1, 2, 3, 4} puts 4 in row
// 1, column 1. The list must have rows * cols numbers.
pocket* ints(std::initializer_list<int64_t> xs, uint64_t rows, uint64_t cols) {
    pocket* p = pocket_alloc_matrix(ET_NESTED, rows, cols);
    word* w = static_cast<word*>(pocket_data(p));
    for (int64_t x : xs) *w++ = as_word(int_scalar_from_i64(x));
    return p;
}

// A 2 by 2 Grid whose Input is an Edit made as the Grid's child, so the Edit itself is moved over
// the cells. Tests that don't set a current cell work on row 0, column 0.
struct GridEdit : window_test_support::gui_test {
    int form = 0, grid = 0, edit = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
        edit = pixel_object(GC_EDIT, grid, 0, 0, 20, 50);
        set(ID_VALUES, ints({1, 2, 3, 4}, 2, 2));
        set(ID_INPUT, int_scalar_from_i64(edit));
        // Stops here when the Grid did not take the Input, since the tests below all build on it.
        ASSERT_EQ(grid_current_input(grid), edit);
    }
    void TearDown() override { gui_windows_reset(); }
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    // Typing into the control as the user does: its parent hears of the change.
    void type(int object, const char16_t* text) {
        HWND w = window(object);
        SetWindowTextW(w, text);
        // The notice code goes in the high word and the control's window in lp, the way a real
        // control reports to its parent.
        SendMessageW(window(grid), WM_COMMAND, WPARAM(EN_CHANGE) << 16, LPARAM(w));
    }
    // Reads the Grid's own values at row * cols + col, with the shape asked for each time, so it
    // sees commits and undo and works for other shapes too.
    int64_t cell(int64_t row, int64_t col) {
        word v = grid_link(grid, GL_VALUES);
        int64_t rows, cols;
        grid_shape(grid, &rows, &cols);
        bool ok;
        return gui_int_of(gui_items(v)[row * cols + col], &ok);
    }
    // Without a CellSet matrix every cell counts as set. Otherwise it is packed bits, highest bit
    // first, for a Grid of two columns: row 1, column 0 is bit 2, read by shifting byte 0 right by
    // 5.
    bool cell_set(int64_t row, int64_t col) {
        word s = grid_extra(grid, GX_CELL_SET);
        if (!s) return true;
        uint8_t b = static_cast<uint8_t*>(pocket_data(as_pocket(s)))[(row * 2 + col) >> 3];
        return (b >> (7 - ((row * 2 + col) & 7))) & 1;
    }
};

TEST_F(GridEdit, TheInputSitsOverTheCurrentCellWithItsValueAndLeavesWhenScrolledAway) {
    grid_state_set(grid, GS_CURRENT_ROW, 1);
    grid_state_set(grid, GS_CURRENT_COLUMN, 1);
    // The result is 1 when the control stands over a visible cell and 0 when the cell is out of
    // view. The last argument asks for the cell's value to be loaded.
    ASSERT_EQ(grid_place_edit_control(grid, false, false, true), 1);
    EXPECT_EQ(window_text(window(edit)), u"4");
    RECT cell, placed;
    ASSERT_TRUE(grid_cell_rect_by_index(grid, window(grid), 1, 1, &cell));
    GetWindowRect(window(edit), &placed);
    RECT g;
    GetWindowRect(window(grid), &g);
    // Window positions are compared with a rectangle in client pixels, which works as long as the
    // Grid's client area starts at the corner of its window.
    EXPECT_EQ(placed.left - g.left, cell.left);
    EXPECT_EQ(placed.top - g.top, cell.top);
    EXPECT_EQ(placed.right - placed.left, cell.right - cell.left);
    EXPECT_TRUE(IsWindowVisible(window(edit)));
    // scrolled out of view: moved out of sight, shown again without reloading
    type(edit, u"77");
    // Row 1 becomes the top row while the current cell moves to row 0, so that cell now lies above
    // the visible part.
    grid_scroll(grid, 0, 1, false);
    grid_state_set(grid, GS_CURRENT_ROW, 0);
    EXPECT_EQ(grid_place_edit_control(grid, false, false, false), 0);
    GetWindowRect(window(edit), &placed);
    EXPECT_LE(placed.right - g.left, 0) << "out of sight to the left";
    EXPECT_EQ(placed.bottom, placed.top);
    // its record follows: ⎕WG reads it hidden, where it now stands and how big
    auto number = [&](int prop, int k) {
        // the window's reading, else the record's
        if (pocket* v = gui_window_value(edit, prop)) {
            // The number is read before the value is released, as the caller owns what
            // gui_window_value returns. Item 0 of a position or size is vertical, item 1
            // horizontal.
            double x = gui_num_at(as_word(v), uint64_t(k));
            word hold = as_word(v);
            release_word(hold);
            return x;
        }
        return gui_num_at(gui_value(edit, REC_PROPS + prop), uint64_t(k));
    };
    EXPECT_EQ(number(PX_VISIBLE, 0), 0);
    EXPECT_EQ(number(PX_SIZE, 0), 0) << "no height";
    // Placed its own width to the left of the Grid, so its right edge ends at 0 at most.
    EXPECT_EQ(number(PX_POSN, 1), -(placed.right - placed.left));
    grid_scroll(grid, 0, 0, false);
    EXPECT_EQ(grid_place_edit_control(grid, false, false, false), 1);
    EXPECT_EQ(window_text(window(edit)), u"77") << "placing without loading keeps what was typed";
    EXPECT_EQ(number(PX_VISIBLE, 0), 1);
    GetWindowRect(window(edit), &placed);
    EXPECT_EQ(number(PX_POSN, 0), placed.top - g.top) << "back over the first row";
    EXPECT_EQ(number(PX_SIZE, 1), placed.right - placed.left);
}

TEST_F(GridEdit, CommitStoresOnlyAChangedValueWithCellChanged) {
    grid_place_edit_control(grid, false, false, true);
    EXPECT_TRUE(grid_commit_cell(grid, 1, 0, grid));
    // No undo step means that nothing was stored; a Grid without a state has no undo list to ask
    // and counts as 0.
    EXPECT_EQ(grid_link(grid, GL_STATE) ? grid_undo(grid, 1) : 0, 0) << "an unchanged control stores nothing";
    type(edit, u"42");
    EXPECT_TRUE(grid_input_changed(edit));
    // The two numbers are not the cell being stored: the current cell, row 0 and column 0, takes
    // the 42 here and is also the one stored with 0, 1 in the test of the outside Input.
    EXPECT_TRUE(grid_commit_cell(grid, 1, 0, grid));
    EXPECT_FALSE(grid_input_changed(edit)) << "a commit clears the changed flag";
    EXPECT_EQ(cell(0, 0), 42);
    // the store is on the undo list
    EXPECT_EQ(grid_undo(grid, 1), 1);
    EXPECT_EQ(cell(0, 0), 1);
}

TEST_F(GridEdit, EscapeLoadsTheCellAgainDiscardingWhatWasTyped) {
    grid_place_edit_control(grid, false, false, true);
    grid_set_input_mode(grid, 1);
    type(edit, u"99");
    // Sent to the Grid, which loads the cell again, clears the changed flag and leaves InCell mode
    // in one go.
    SendMessageW(window(grid), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(window_text(window(edit)), u"1");
    EXPECT_FALSE(grid_input_changed(edit));
    EXPECT_EQ(grid_stored_input_mode(grid), 0) << "Escape returns the mode to Scroll";
    // Committing after Escape must find nothing to store; a leftover change would put 99 in the
    // cell.
    EXPECT_TRUE(grid_commit_cell(grid, 1, 0, grid));
    EXPECT_EQ(cell(0, 0), 1);
}

TEST_F(GridEdit, AnEmptyRefusedEntryBeepsMarksTheCellUnsetAndKeepsTheCell) {
    // an Edit takes empty values unless told not to
    pocket* v = nullptr;
    SetWindowTextW(window(edit), u"");
    // An empty text gives -2 when the Input accepts it and -3 when it does not. A value comes back
    // in either case and the caller has to release it.
    EXPECT_EQ(grid_input_value(grid, edit, &v), -2);
    release_word(as_word(v));
    gui_other_store(edit, ID_VALID_IF_EMPTY, int_scalar_from_i64(0));
    grid_place_edit_control(grid, false, false, true);
    type(edit, u"");
    // The count runs on across tests, so it is compared with its value at this point.
    int beeps = platform_beep_count();
    EXPECT_FALSE(grid_commit_cell(grid, 1, 0, grid));
    EXPECT_EQ(platform_beep_count(), beeps + 1);
    // A refused entry clears the cell's CellSet bit while the old value, 1, stays in the matrix.
    EXPECT_FALSE(cell_set(0, 0));
    EXPECT_EQ(cell(0, 0), 1) << "nothing stored";
    EXPECT_EQ(window_text(window(edit)), u"") << "the control keeps the user's text";
    // accepted when the Input takes empty values: stored, CellSet still 0
    gui_other_store(edit, ID_VALID_IF_EMPTY, int_scalar_from_i64(1));
    EXPECT_EQ(grid_input_value(grid, edit, &v), -2);
    release_word(as_word(v));
    type(edit, u"");
    EXPECT_TRUE(grid_commit_cell(grid, 1, 0, grid));
    EXPECT_FALSE(cell_set(0, 0));
    EXPECT_EQ(platform_beep_count(), beeps + 1);
}

TEST_F(GridEdit, InputValuesByClassAndText) {
    // Kind 1 is a usable value. A text that is exactly one number becomes that number, with the
    // high minus as its sign, while 'abc' and '1 2' stay text.
    struct row {
        const char16_t* text;
        int kind;
        bool numeric;
    } rows[] = {
        {u"12", 1, true}, {u"\u00AF2.5", 1, true}, {u"abc", 1, false}, {u"1 2", 1, false}, {u"", -3, false},
    };
    gui_other_store(edit, ID_VALID_IF_EMPTY, int_scalar_from_i64(0));   // an empty text is refused
    for (const row& r : rows) {
        SetWindowTextW(window(edit), r.text);
        pocket* v = nullptr;
        EXPECT_EQ(grid_input_value(grid, edit, &v), r.kind);
        ASSERT_NE(v, nullptr);
        bool numeric = (element_type_table[pocket_type(v)].class_bits & ETC_NUMERIC) != 0;
        if (r.kind == 1) EXPECT_EQ(numeric, r.numeric) << "one number replaces the text";
        release_word(as_word(v));
    }
    int label = pixel_object(GC_LABEL, grid, 0, 0, 20, 50);
    pocket* v = nullptr;
    // A Label has nothing to enter and gives -1.
    EXPECT_EQ(grid_input_value(grid, label, &v), -1);
    // a check box over a cell shows the cell's truth; a click turns it
    int check = gui_new_record(GC_BUTTON, grid, nullptr);
    give(check, PX_STYLE, gui_text_value(u"Check"));
    gui_window_make(check);
    set(ID_INPUT, int_scalar_from_i64(check));
    // Cell 0, 0 holds 1, so loading it checks the box and its value reads 1.
    grid_place_edit_control(grid, false, false, true);
    bool ok;
    EXPECT_EQ(grid_input_value(grid, check, &v), 1);
    EXPECT_EQ(gui_int_of(as_word(v), &ok), 1);
    release_word(as_word(v));
    // No real click takes place: the Grid turns the box itself when it gets this notice, from 1 to
    // 0, and the commit then stores that 0.
    SendMessageW(window(grid), WM_COMMAND, WPARAM(BN_CLICKED) << 16, LPARAM(window(check)));
    EXPECT_EQ(grid_input_value(grid, check, &v), 1);
    EXPECT_EQ(gui_int_of(as_word(v), &ok), 0);
    EXPECT_TRUE(grid_commit_cell(grid, 1, 0, grid));
    EXPECT_EQ(cell(0, 0), 0);
    release_word(as_word(v));
}

TEST_F(GridEdit, ReadOnlyLabelAndInactiveInputsCannotBeEnteredUnlessEnterReadOnlyCells) {
    EXPECT_TRUE(grid_cell_enterable(grid, 0, 0));
    give(edit, PX_READONLY, int_scalar_from_i64(1));
    EXPECT_FALSE(grid_cell_enterable(grid, 0, 0));
    gui_other_store(grid, ID_ENTER_READ_ONLY, int_scalar_from_i64(1));
    EXPECT_TRUE(grid_cell_enterable(grid, 0, 0));
    // Switched off again so that the Label is tested under the normal rule and not let in by the
    // override.
    gui_other_store(grid, ID_ENTER_READ_ONLY, int_scalar_from_i64(0));
    int label = pixel_object(GC_LABEL, grid, 0, 0, 20, 50);
    set(ID_INPUT, int_scalar_from_i64(label));
    EXPECT_FALSE(grid_cell_enterable(grid, 0, 0)) << "a Label shows but is not entered";
}

TEST_F(GridEdit, InputModesTheirKeyAndTheFixedModes) {
    // InputModeKey: F2 without modifiers
    pocket* k = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(k))[0] = 0x71;
    static_cast<int32_t*>(pocket_data(k))[1] = 0;
    gui_other_store(grid, gui_property_id(u"InputModeKey"), k);
    // The key swaps Scroll and InCell, 0 and 1. The two Always modes are stored as 2 and 3 and act
    // like 0 and 1, but the key leaves them alone, as it does AutoEdit, which is 4.
    struct row {
        const char16_t* mode;
        int effective, after;
    } rows[] = {
        {u"Scroll", 0, 1}, {u"InCell", 1, 0}, {u"AlwaysScroll", 0, 2}, {u"AlwaysInCell", 1, 3}, {u"AutoEdit", 4, 4},
    };
    for (const row& r : rows) {
        gui_other_store(grid, gui_property_id(u"InputMode"), gui_text_value(r.mode));
        EXPECT_EQ(grid_effective_input_mode(grid), r.effective);
        SendMessageW(window(grid), WM_KEYDOWN, 0x71, 0);
        EXPECT_EQ(grid_stored_input_mode(grid), r.after);
    }
}

TEST_F(GridEdit, ALineBreakInAOneLineEditShowsTheFirstLineAndLocksTheCell) {
    pocket* t = gui_text_value(u"a\r\nb");
    pocket* v = pocket_alloc_matrix(ET_NESTED, 1, 2);
    static_cast<word*>(pocket_data(v))[0] = as_word(t);
    static_cast<word*>(pocket_data(v))[1] = as_word(int_scalar_from_i64(5));
    set(ID_VALUES, v);
    grid_place_edit_control(grid, false, false, true);
    EXPECT_EQ(window_text(window(edit)), u"a");
    // Mode 5 is the lock: the control shows just the first line, and storing that would lose the
    // rest of the text.
    EXPECT_EQ(grid_effective_input_mode(grid), 5);
    grid_state_set(grid, GS_CURRENT_COLUMN, 1);
    grid_place_edit_control(grid, false, false, true);
    EXPECT_EQ(grid_effective_input_mode(grid), 0) << "loading another cell clears the lock";
}

TEST_F(GridEdit, AnInputOutsideTheGridIsEditedThroughTheGridsEditor) {
    int outside = pixel_object(GC_EDIT, form, 250, 0, 20, 50);
    // Stored before the Edit becomes the Input, so that the Grid's editor can take its right
    // alignment from it.
    gui_other_store(outside, gui_property_id(u"Justify"), gui_text_value(u"Right"));
    set(ID_INPUT, int_scalar_from_i64(outside));
    ASSERT_EQ(grid_place_edit_control(grid, false, false, true), 1);
    HWND e = grid_edit_window(grid);
    ASSERT_NE(e, HWND(0));
    EXPECT_EQ(GetParent(e), window(grid));
    EXPECT_TRUE(GetWindowLongPtrW(e, GWL_STYLE) & ES_RIGHT);
    EXPECT_EQ(window_text(e), u"1");
    // typing in the editor is the Input's text
    SetWindowTextW(e, u"8");
    // The notice names the editor, and the Grid copies the text on to the outside Edit, which is
    // the one that counts as the Input.
    SendMessageW(window(grid), WM_COMMAND, WPARAM(EN_CHANGE) << 16, LPARAM(e));
    EXPECT_EQ(window_text(window(outside)), u"8");
    EXPECT_TRUE(grid_commit_cell(grid, 0, 1, grid));
    EXPECT_EQ(cell(0, 0), 8);
    // the editor never keeps the focus
    SetFocus(e);
    // The editor passes the focus on as soon as it gets it, so code that needs the window with the
    // focus can't expect to find the editor there.
    EXPECT_NE(GetFocus(), e);
}

TEST_F(GridEdit, AComboOverACellGetsASelectionFieldSixPixelsShorter) {
    int combo = gui_new_record(13, grid, nullptr);
    give(combo, PX_STYLE, gui_text_value(u"DropEdit"));
    give(combo, PX_COORD, gui_text_value(u"Pixel"));
    // The size given here does not last: placing the Combo fits it to the cell.
    give(combo, PX_SIZE, window_test_support::pair(20, 50));
    gui_window_make(combo);
    ASSERT_NE(window(combo), HWND(0));
    set(ID_INPUT, int_scalar_from_i64(combo));
    ASSERT_EQ(grid_place_edit_control(grid, false, false, true), 1);
    RECT r;
    ASSERT_TRUE(grid_cell_rect_by_index(grid, window(grid), 0, 0, &r));
    // With -1 this message returns the height of the selection field and not of a list item. The
    // field is 6 pixels less than the cell, so a cell 20 pixels high gives 14.
    EXPECT_EQ(SendMessageW(window(combo), CB_GETITEMHEIGHT, WPARAM(-1), 0), r.bottom - r.top - 6);
    RECT placed, g;
    GetWindowRect(window(combo), &placed);
    GetWindowRect(window(grid), &g);
    EXPECT_EQ(placed.top - g.top, r.top);
}

}  // namespace
}  // namespace grid_edit_test
