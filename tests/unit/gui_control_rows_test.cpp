// Rows of the control procedure: a Label repaints when the keyboard cues
// change, an UpDown ignores the 16-bit position request, and a combo's list
// is shown on request and fitted to its rows, and whenever it is resized; a
// control set a new Posn or Size is handed its rectangle to place itself.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/windows/help_info.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace gui_control_rows_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::pump;

namespace {

constexpr unsigned WM_UPDATEUISTATE_ = 0x0128, SHOW_DROPDOWN = 2214, FIT_DROPDOWN = 2215;

struct GuiControlRows : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 50, 50, 300, 400);
        pump();
    }
    void TearDown() override { gui_windows_reset(); }
    HWND window(int n) { return HWND(gui_window_handle(n)); }
};

}  // namespace

TEST_F(GuiControlRows, ALabelRepaintsWhenTheKeyboardCuesChange) {
    int label = pixel_object(GC_LABEL, form, 10, 10, 20, 80);
    pump();
    HWND w = window(label);
    ASSERT_TRUE(w);
    UpdateWindow(w);
    RECT r{0, 0, 0, 0};
    ASSERT_FALSE(GetUpdateRect(w, &r, 0));
    EXPECT_EQ(SendMessageW(w, WM_UPDATEUISTATE_, 0, 0), 0);
    EXPECT_TRUE(GetUpdateRect(w, &r, 0));
}

TEST_F(GuiControlRows, AnUpDownKeepsItsPositionAgainstTheSixteenBitRequest) {
    int ud = pixel_object(CC_UPDOWN, form, 10, 10, 20, 20);
    HWND w = window(ud);
    ASSERT_TRUE(w);
    SendMessageW(w, UDM_SETRANGE32, 0, 100);
    SendMessageW(w, UDM_SETPOS32, 0, 5);
    EXPECT_EQ(SendMessageW(w, UDM_SETPOS, 0, 40), 0);
    EXPECT_EQ(SendMessageW(w, UDM_GETPOS32, 0, 0), 5);
}

TEST_F(GuiControlRows, ACombosListShowsOnRequestAndFitsItsRows) {
    int c = pixel_object(CC_COMBO, form, 10, 10, 24, 100);
    HWND w = window(c);
    ASSERT_TRUE(w);
    SendMessageW(w, SHOW_DROPDOWN, 1, 0);
    EXPECT_NE(SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0), 0);
    SendMessageW(w, SHOW_DROPDOWN, 0, 0);
    EXPECT_EQ(SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0), 0);
    EXPECT_EQ(SendMessageW(w, FIT_DROPDOWN, 0, 0), 1);
}

// A Combo or ComboEx that is resized asks itself to fit its list once the
// sizing is over; another control does not.
TEST_F(GuiControlRows, AResizedComboAsksItselfToFitItsList) {
    struct row {
        int cls;
        bool asks;
    } rows[] = {{CC_COMBO, true}, {CC_COMBOEX, true}, {CC_LIST, false}};
    for (const row& r : rows) {
        int c = pixel_object(r.cls, form, 10, 10, 24, 100);
        HWND w = window(c);
        ASSERT_TRUE(w) << r.cls;
        pump();
        MoveWindow(w, 10, 10, 150, 24, 1);
        MSG m{};
        EXPECT_EQ(PeekMessageW(&m, w, FIT_DROPDOWN, FIT_DROPDOWN, PM_REMOVE) != 0, r.asks) << r.cls;
        gui_drop_record(c);
    }
}

namespace {

std::vector<RECT> handed;   // the rectangles a control was handed to place itself at
WNDPROC own_procedure = nullptr;
LRESULT placement_listener(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == 2025 && lp) handed.push_back(*reinterpret_cast<const RECT*>(lp));
    return CallWindowProcW(own_procedure, w, msg, wp, lp);
}

}  // namespace

TEST_F(GuiControlRows, AControlSetANewPosnOrSizeIsHandedItsRectangle) {
    int b = pixel_object(GC_BUTTON, form, 10, 20, 24, 80);
    HWND w = window(b);
    own_procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(placement_listener));
    handed.clear();
    give(b, PX_SIZE, window_test_support::pair(30, 120));
    gui_window_sync(b, PX_SIZE);
    give(b, PX_POSN, window_test_support::pair(40, 50));
    gui_window_sync(b, PX_POSN);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[0].right - handed[0].left, 120);
    EXPECT_EQ(handed[1].left, 50);
    EXPECT_EQ(handed[1].top, 40);
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(0, window(form), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom - r.top, 30);
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(own_procedure));
}

}  // namespace gui_control_rows_test

namespace gui_control_rows_test {

namespace {

std::vector<unsigned> form_heard;
LRESULT listening_form(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    form_heard.push_back(msg);
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

// A List keeps the column width it is given by message, a TreeView keeps
// its lines when told to draw them again, and a control's help request is
// its form's to place.
TEST_F(GuiControlRows, AListKeepsItsColumnWidthATreeItsLinesAndHelpGoesToTheForm) {
    int list = pixel_object(CC_LIST, form, 10, 10, 60, 80);
    SendMessageW(window(list), LB_SETCOLUMNWIDTH, 37, 0);
    bool ok = false;
    word v = gui_other_value(list, gui_property_id(u"ColumnWidth"));
    ASSERT_TRUE(v);
    EXPECT_EQ(gui_int_of(v, &ok), 37);
    int tree = pixel_object(CC_TREEVIEW, form, 80, 10, 60, 80);
    HWND t = window(tree);
    SetWindowLongPtrW(t, GWL_STYLE, GetWindowLongPtrW(t, GWL_STYLE) | TVS_HASLINES);
    UpdateWindow(t);
    EXPECT_EQ(SendMessageW(t, 2175, 0, 0), 0);
    EXPECT_TRUE(GetWindowLongPtrW(t, GWL_STYLE) & TVS_HASLINES);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(t, &r, 0)) << "drawn again";
    // help: the control's parent hears it
    HWND f = window(form);
    auto before = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(f, GWLP_WNDPROC, intptr_t(listening_form)));
    form_heard.clear();
    HELPINFO info{};
    SendMessageW(window(list), 0x0053, 0, LPARAM(&info));
    SetWindowLongPtrW(f, GWLP_WNDPROC, intptr_t(before));
    EXPECT_EQ(form_heard, std::vector<unsigned>{0x0053u});
}

}  // namespace gui_control_rows_test
