// Rows of the control procedure: a Label repaints when the keyboard cues
// change, an UpDown ignores the 16-bit position request, and a combo's list
// is shown on request and fitted to its rows.
#include <gtest/gtest.h>

#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace gui_control_rows_test {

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

}  // namespace gui_control_rows_test
