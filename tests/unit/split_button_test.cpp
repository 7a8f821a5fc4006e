// A Split Button's window is a split button: a click on its arrow runs
// DropDown and does not press the button, a click on its face is a Select.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "test_support.h"
#include "window_test_support.h"

namespace split_button_test {

using window_test_support::pump;
using window_test_support::window;

namespace {

// Codes of the captured events in the order they were raised. It outlives a single test, so SetUp
// empties it.
std::vector<int> raised;

// Keeps just 45 (the arrow's DropDown) and 30 (Select). Other events a click may raise are
// dropped, so the tests can compare the whole list exactly.
int capture(const gui_raised_event& e) {
    if (e.event == 45 || e.event == 30) raised.push_back(e.event);
    return 0;
}

struct SplitButton : window_test_support::gui_test {
    int form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        gui_wndproc_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    }
    void TearDown() override {
        // Windows go while capture is still in place, so an event raised as they close does not
        // reach the saved handler.
        gui_windows_reset();
        gui_raise_event = saved;
    }
    int button(const char16_t* style) {
        int n = gui_new_record(GC_BUTTON, form, nullptr);
        window_test_support::give(n, PX_STYLE, gui_text_value(style));
        window_test_support::give(n, PX_COORD, gui_text_value(u"Pixel"));
        window_test_support::give(n, PX_POSN, window_test_support::pair(10, 10));
        // Height comes first: 30 high and 100 wide, so x 95 in click is 5 pixels from the right
        // edge, and y 10 is inside.
        window_test_support::give(n, PX_SIZE, window_test_support::pair(30, 100));
        gui_window_make(n);
        return n;
    }
    void click(int n, int x) {
        SendMessageW(window(n), WM_LBUTTONDOWN, 1, MAKELPARAM(x, 10));
        SendMessageW(window(n), WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
        pump();
    }
};

TEST_F(SplitButton, TheArrowDropsDownAndTheFaceSelects) {
    int n = button(u"Split");
    // The button type is a number in the low four bits, not a set of flags, so it is masked out
    // and compared whole.
    EXPECT_EQ(uint32_t(GetWindowLongPtrW(window(n), GWL_STYLE)) & BS_TYPEMASK, BS_SPLITBUTTON);
    click(n, 95);
    EXPECT_EQ(raised, std::vector<int>{45});
    // Without this the 45 from the arrow would still be listed ahead of the face's 30.
    raised.clear();
    click(n, 20);
    EXPECT_EQ(raised, std::vector<int>{30});
    // the dialog keys take it for a push button
    int push = button(u"Push");
    EXPECT_EQ(SendMessageW(window(n), WM_GETDLGCODE, 0, 0), SendMessageW(window(push), WM_GETDLGCODE, 0, 0));
}

TEST_F(SplitButton, APushButtonHasNoArrow) {
    int n = button(u"Push");
    // The same point that hits the arrow on a split button must give a plain Select here.
    click(n, 95);
    EXPECT_EQ(raised, std::vector<int>{30});
}

}  // namespace

}  // namespace split_button_test
