// Private requests a form's procedure serves: two always answered yes, the
// cursor moved to a client point as a mouse move, a window brought back to
// the top, and the form's menu bar set from its MenuBar.
#include <gtest/gtest.h>

#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_form_requests_test {

using window_test_support::pixel_object;
using window_test_support::pump;

namespace {

struct GuiFormRequests : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
        pump();
    }
    void TearDown() override { gui_windows_reset(); }
    HWND window(int n) { return HWND(gui_window_handle(n)); }
};

}  // namespace

TEST_F(GuiFormRequests, TheRequestsAnsweredYes) {
    EXPECT_EQ(SendMessageW(window(form), 5123, 0, 0), 1);
    EXPECT_EQ(SendMessageW(window(form), 5159, 0, 0), 1);
}

TEST_F(GuiFormRequests, TheCursorGoesToTheClientPoint) {
    SendMessageW(window(form), 2159, 0, LPARAM((20 << 16) | 30));
    POINT p{0, 0}, want{30, 20};
    GetCursorPos(&p);
    ClientToScreen(window(form), &want);
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
}

TEST_F(GuiFormRequests, TheMenuBarOfTheFormGoesOnItAndTheClientAreaStays) {
    int bar = gui_new_record(GC_MENUBAR, form, nullptr);
    gui_window_make(bar);
    pump();
    SetMenu(window(form), 0);
    EXPECT_EQ(GetMenu(window(form)), HMENU(0));
    EXPECT_EQ(SendMessageW(window(form), 5129, 0, 0), 1);
    EXPECT_EQ(GetMenu(window(form)), HMENU(gui_menu_handle(bar)));
    RECT c;
    GetClientRect(window(form), &c);
    EXPECT_EQ(c.bottom - c.top, 200) << "the window grew by the bar";
}

}  // namespace gui_form_requests_test
