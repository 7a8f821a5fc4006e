// Input objects over a Grid's cells: a Sizeable Input grows as its text does,
// pending values with the parent's change notice, Input set back to its
// default, and the values of ColorButton and DateTimePicker Inputs.
#include <gtest/gtest.h>
#include <string>

#include "../../gui/colour_button.h"
#include "../../gui/grid_edit.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "../../gui/idn_dates.h"
#include "../../platform/comctl/date_models.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_input_extras_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::window;

namespace {

constexpr int ID_VALUES = 6, ID_INPUT = 234, ID_VALID_IF_EMPTY = 221;

// The form's commands, as its window procedure hears them.
WNDPROC form_proc = nullptr;
// Outlives a single test, so SetUp empties it once the windows are built; a count in a test then
// covers only what that test caused.
std::vector<std::pair<WPARAM, LPARAM>> commands;
// Records the command first and then passes every message on to the saved procedure, so the form
// goes on working as usual. form_proc has to hold the form's earlier procedure before this can
// forward anything.
LRESULT spy(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) commands.push_back({wp, lp});
    return CallWindowProcW(form_proc, w, msg, wp, lp);
}

// The edit control is a child of the grid and is also stored as its Input, so it is the control
// that serves the current cell. The cells hold 1 to 4 in two rows of two.
struct GridInputExtras : window_test_support::gui_test {
    int form = 0, grid = 0, edit = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
        edit = pixel_object(GC_EDIT, grid, 0, 0, 20, 50);
        pocket* v = pocket_alloc_matrix(ET_INT32, 2, 2);
        for (int k = 0; k < 4; k++) static_cast<int32_t*>(pocket_data(v))[k] = k + 1;
        set(ID_VALUES, v);
        set(ID_INPUT, int_scalar_from_i64(edit));
        commands.clear();
    }
    void TearDown() override { gui_windows_reset(); }
    // The order matters: grid_property_stored gets only the id, so the new value must already be
    // in place when the grid reacts to it.
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    // Sends the change notice to the grid by hand after setting the text: EN_CHANGE in the high
    // word, a control id of 0 in the low word, and the edit's window in lParam.
    void type(const char16_t* text) {
        SetWindowTextW(window(edit), text);
        SendMessageW(window(grid), WM_COMMAND, WPARAM(EN_CHANGE) << 16, LPARAM(window(edit)));
    }
    // Screen coordinates, but only their difference is used, so the window's position does not
    // matter.
    int placed_width() {
        RECT r;
        GetWindowRect(window(edit), &r);
        return r.right - r.left;
    }
    int cell_width() {
        RECT r;
        grid_cell_rect_by_index(grid, window(grid), 0, 0, &r);
        return r.right - r.left;
    }
};

TEST_F(GridInputExtras, ASizeableInputGrowsWithWhatIsTypedAndOnlyThen) {
    // The last argument loads the cell into the control. The width checks below start from that
    // short text.
    ASSERT_EQ(grid_place_edit_control(grid, false, false, true), 1);
    EXPECT_EQ(placed_width(), cell_width()) << "a short text fits the cell";
    // 20 characters of 8 pixels, and 10 to spare
    type(u"12345678901234567890");
    EXPECT_EQ(placed_width(), 20 * 8 + 10);
    type(u"1");
    EXPECT_EQ(placed_width(), cell_width()) << "it shrinks back to the cell";
    // The same 20 characters that gave 170 pixels before must now leave the width alone, so the
    // property and not the text decides.
    give(edit, PX_SIZEABLE, int_scalar_from_i64(0));
    type(u"12345678901234567890");
    EXPECT_EQ(placed_width(), cell_width()) << "not Sizeable: the cell's width whatever the text";
}

TEST_F(GridInputExtras, APendingValueIsKeptReplacedClearedByLoadingAndTellsTheGridsParent) {
    // SetWindowLongPtrW returns the procedure it replaces, which spy needs for forwarding.
    form_proc = WNDPROC(SetWindowLongPtrW(window(form), GWLP_WNDPROC, intptr_t(spy)));
    EXPECT_FALSE(grid_input_pending(edit));
    grid_set_input_pending(edit, int_scalar_from_i64(7));
    ASSERT_TRUE(grid_input_pending(edit));
    bool ok;
    EXPECT_EQ(gui_int_of(grid_input_pending_value(edit), &ok), 7);
    ASSERT_EQ(commands.size(), 1u);
    // The high word carries the notification code 64 and the low word the grid's object number,
    // not the edit's. The sender in lParam is the grid's window too.
    EXPECT_EQ(commands[0].first, WPARAM(64u << 16 | uint32_t(grid)));
    EXPECT_EQ(HWND(commands[0].second), window(grid));
    grid_set_input_pending(edit, int_scalar_from_i64(8));
    EXPECT_EQ(gui_int_of(grid_input_pending_value(edit), &ok), 8) << "the new value replaces the old";
    grid_set_input_pending(edit, nullptr);
    EXPECT_FALSE(grid_input_pending(edit));
    // One notice for 7 and one for 8; storing null adds none.
    EXPECT_EQ(commands.size(), 2u) << "clearing tells nobody";
    grid_set_input_pending(edit, int_scalar_from_i64(9));
    // This call and the next differ only in the last argument, which shows that loading drops the
    // pending value and moving the control does not.
    grid_place_edit_control(grid, false, false, false);
    EXPECT_TRUE(grid_input_pending(edit)) << "placing alone keeps it";
    grid_place_edit_control(grid, false, false, true);
    EXPECT_FALSE(grid_input_pending(edit)) << "loading the cell takes its place";
    EXPECT_EQ(grid_input_pending_value(edit), word(0));
    // Takes spy out again before TearDown, so messages sent while the windows go away are not
    // recorded.
    SetWindowLongPtrW(window(form), GWLP_WNDPROC, intptr_t(form_proc));
}

TEST_F(GridInputExtras, InputSetBackToItsDefaultHidesTheControlThatServedTheCell) {
    ASSERT_EQ(grid_place_edit_control(grid, false, false, true), 1);
    ASSERT_TRUE(IsWindowVisible(window(edit)));
    set(ID_INPUT, add_ref(shared_empty_numeric()));
    // Storing the empty value is enough: the control is hidden without a placing call in between,
    // and a later placing call returns 0 because no Input serves the cell.
    EXPECT_EQ(grid_current_input(grid), 0);
    EXPECT_FALSE(IsWindowVisible(window(edit)));
    EXPECT_EQ(grid_place_edit_control(grid, false, false, true), 0);
    // and served again once named
    set(ID_INPUT, int_scalar_from_i64(edit));
    EXPECT_EQ(grid_current_input(grid), edit);
    // Storing the Input shows the control again by itself; the test does not place it.
    EXPECT_TRUE(IsWindowVisible(window(edit)));
}

TEST_F(GridInputExtras, ColorButtonAndDateTimePickerInputsGiveTheirValues) {
    int button = pixel_object(73, grid, 0, 0, 20, 50);
    ASSERT_NE(window(button), HWND(0));
    colour_button_set(window(button), RGB(10, 20, 30));
    pocket* v = nullptr;
    // The result code tells how the value was judged: 1 for a value that is given, a negative code
    // for an empty one. The value arrives through v in either case, and the caller releases it
    // before v is used again.
    ASSERT_EQ(grid_input_value(grid, button, &v), 1);
    ASSERT_EQ(pocket_element_count(v), 3u);
    std::vector<double> rgb;
    for (uint64_t i = 0; i < 3; i++) rgb.push_back(gui_num_at(as_word(v), i));
    EXPECT_EQ(rgb, (std::vector<double>{10, 20, 30}));
    release_word(as_word(v));

    int picker = pixel_object(78, grid, 0, 0, 20, 50);
    HWND pw = window(picker);
    ASSERT_NE(pw, HWND(0));
    // A picker without DTS_SHOWNONE refuses GDT_NONE, so the style has to be set before the "no
    // date" part below.
    SetWindowLongPtrW(pw, GWL_STYLE, GetWindowLongPtrW(pw, GWL_STYLE) | DTS_SHOWNONE);
    SYSTEMTIME st{};
    st.wYear = 2024, st.wMonth = 3, st.wDay = 5, st.wHour = 10, st.wMinute = 20, st.wSecond = 30;
    ASSERT_TRUE(SendMessageW(pw, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st)));
    ASSERT_EQ(grid_input_value(grid, picker, &v), 1);
    ASSERT_EQ(pocket_element_count(v), 4u);
    std::vector<double> when;
    for (uint64_t i = 0; i < 4; i++) when.push_back(gui_num_at(as_word(v), i));
    // Four numbers: the whole date as one day number, then hour, minute and second.
    EXPECT_EQ(when, (std::vector<double>{double(systemtime_to_idn(st)), 10, 20, 30}));
    release_word(as_word(v));
    // no date: empty, accepted only with ValidIfEmpty
    ASSERT_TRUE(SendMessageW(pw, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    // An empty value is still a real pocket with no elements, so it has to be released like the
    // others.
    EXPECT_EQ(grid_input_value(grid, picker, &v), -3);
    EXPECT_EQ(pocket_element_count(v), 0u);
    release_word(as_word(v));
    // Only this property changes, yet the code for the same empty picker goes from -3 to -2.
    gui_other_store(picker, ID_VALID_IF_EMPTY, int_scalar_from_i64(1));
    EXPECT_EQ(grid_input_value(grid, picker, &v), -2);
    release_word(as_word(v));
}

}  // namespace
}  // namespace grid_input_extras_test
