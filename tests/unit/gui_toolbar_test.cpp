// ToolBar objects' windows: a child of its form's window with the bar's
// styles, docked to its edge, a Button on it drawn by its owner, and a
// clicked button raising Select through the bar's window procedure.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_toolbar_test {

using window_test_support::give;
using window_test_support::pump;
using window_test_support::window;

namespace {

// Makes a form for each case, puts a bar and a button on it through made(), and checks the windows
// by their styles, parents and rectangles. Mouse input is injected at screen coordinates, and
// after pump the events it led to are found in raised, which capture fills in place of the usual
// handler.
constexpr int TOOLBAR = 36, WE_SELECT = 30;

std::vector<gui_raised_event> raised;
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return 0;
}

struct GuiToolBar : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        saved = gui_raise_event;
        gui_raise_event = capture;
        // Cleared before the form is made, so events from building the form and later objects stay
        // in the list and a case must pick out its own.
        raised.clear();
        form = gui_new_record(GC_FORM, 1, nullptr);
        give(form, PX_SIZE, window_test_support::pair(200, 300));
        gui_window_make(form);
    }
    void TearDown() override {
        gui_raise_event = saved;
        gui_windows_reset();
    }
    // A caption is stored before the window is made, null leaves it unset, and pump handles
    // waiting messages before the caller checks anything.
    int made(int cls, int parent, const char16_t* caption = nullptr) {
        int n = gui_new_record(cls, parent, nullptr);
        if (caption) give(n, PX_CAPTION, gui_text_value(caption));
        gui_window_make(n);
        pump();
        return n;
    }
};

TEST_F(GuiToolBar, TheBarIsAChildOfItsFormAlongItsTopEdge) {
    int bar = made(TOOLBAR, form);
    HWND w = window(bar);
    ASSERT_NE(w, HWND(0));
    EXPECT_EQ(GetParent(w), window(form));
    auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_CLIPSIBLINGS);
    EXPECT_TRUE(style & WS_VISIBLE);
    RECT r, c;
    GetWindowRect(w, &r);
    GetClientRect(window(form), &c);
    POINT origin{0, 0};
    ClientToScreen(window(form), &origin);
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, c.right);
    // No Size was given to the bar, so 30 is the height it takes by itself.
    EXPECT_EQ(r.bottom - r.top, 30);
}

TEST_F(GuiToolBar, AButtonOnTheBarIsOwnerDrawnAndAClickSelectsIt) {
    int bar = made(TOOLBAR, form);
    int b = made(GC_BUTTON, bar, u"Go");
    HWND w = window(b);
    ASSERT_NE(w, HWND(0));
    EXPECT_EQ(GetParent(w), window(bar));
    // The low four bits of a button's style hold its type; the other bits are masked off before
    // comparing.
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & 0xF, BS_OWNERDRAW);
    RECT r;
    GetWindowRect(w, &r);
    platform_inject_mouse(WM_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, (r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
    pump();
    int selects = 0;
    // Each match adds 1, so a Select raised twice for one click would fail the check too.
    for (auto& e : raised) selects += e.object == b && e.event == WE_SELECT;
    EXPECT_EQ(selects, 1);
}

}  // namespace
}  // namespace gui_toolbar_test
