// ButtonEdit objects: where the edit and its button stand (by Align and by
// the common controls version), DropDown from the button and Alt+Down with
// the focus left in the edit, and the edit's change reported as the object's.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/bar_objects.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_buttonedit_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pump;
using window_test_support::window;

namespace {

struct raised {
    int object, event;
};
std::vector<raised> events;
int taken = 0;   // what the next raised events answer (non-zero: a callback took them)
int record(const gui_raised_event& e) {
    events.push_back({e.object, e.event});
    return taken;
}

int made(int cls, int parent, const char16_t* align = nullptr) {
    int n = gui_new_record(cls, parent, nullptr);
    give(n, PX_COORD, gui_text_value(u"Pixel"));
    give(n, PX_POSN, pair(10, 10));
    give(n, PX_SIZE, pair(24, 150));
    if (align) gui_other_store(n, 60, gui_text_value(align));
    gui_window_make(n);
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

RECT rect_in(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(w), &p);
    return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
}

int count_of(int n, int event) {
    int k = 0;
    for (const raised& e : events) k += e.object == n && e.event == event;
    return k;
}

struct GuiButtonEdit : window_test_support::gui_test {
    int (*saved_raise)(const gui_raised_event&) = nullptr;
    int form = 0, major = 0, minor = 0;
    void SetUp() override {
        gui_test::SetUp();
        common_controls_version(&major, &minor);
        platform_set_common_controls_version(6, 0);
        bar_objects_install();
        saved_raise = gui_raise_event;
        gui_raise_event = record;
        events.clear();
        taken = 0;
        int n = gui_new_record(GC_FORM, 1, nullptr);
        gui_window_make(n);
        form = n;
    }
    void TearDown() override {
        gui_raise_event = saved_raise;
        platform_set_common_controls_version(major, minor);
        gui_windows_reset();
    }
};

TEST_F(GuiButtonEdit, TheButtonStandsAtEitherEndAndTheEditBesideIt) {
    struct row {
        const char16_t* align;
        int major, minor;
        int button_x, edit_x, edit_width;
    };
    // the client area is 150 by 24: the button a square of the height
    const row rows[] = {
        {nullptr, 6, 0, 126, 2, 122},
        {u"Left", 6, 0, 0, 24, 122},
        {nullptr, 6, 10, 126, 2, 119},   // version 6.1 takes 3 pixels off the edit
    };
    for (const row& r : rows) {
        platform_set_common_controls_version(r.major, r.minor);
        int n = made(BC_BUTTONEDIT, form, r.align);
        HWND w = window(n);
        ASSERT_NE(w, HWND(0));
        RECT c;
        GetClientRect(w, &c);
        ASSERT_EQ(c.right - c.left, 150);
        ASSERT_EQ(c.bottom - c.top, 24);
        RECT b = rect_in(buttonedit_part(w, true)), e = rect_in(buttonedit_part(w, false));
        EXPECT_EQ(b.left, r.button_x);
        EXPECT_EQ(b.right - b.left, 24);
        EXPECT_EQ(b.bottom - b.top, 24);
        EXPECT_EQ(e.left, r.edit_x);
        EXPECT_EQ(e.right - e.left, r.edit_width);
        gui_drop_record(n);
    }
}

TEST_F(GuiButtonEdit, ButtonAndAltDownRaiseDropDownWithTheFocusInTheEdit) {
    int n = made(BC_BUTTONEDIT, form);
    HWND w = window(n), edit = buttonedit_part(w, false), button = buttonedit_part(w, true);
    SendMessageW(button, BM_CLICK, 0, 0);
    pump();
    EXPECT_EQ(count_of(n, BE_DROPDOWN), 1);
    EXPECT_EQ(GetFocus(), edit);
    SendMessageW(edit, WM_SYSKEYDOWN, VK_DOWN, 0);
    pump();
    EXPECT_EQ(count_of(n, BE_DROPDOWN), 2);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(GuiButtonEdit, TypingReachesTheEditThroughTheObjectAndItsChangeIsTheObjects) {
    int n = made(BC_BUTTONEDIT, form);
    HWND w = window(n), edit = buttonedit_part(w, false);
    SetFocus(edit);
    window_test_support::key('A', u'a');
    EXPECT_EQ(window_test_support::window_text(edit), u"a");
    EXPECT_EQ(window_test_support::window_text(w), u"a");
    EXPECT_GE(count_of(n, WE_KEYPRESS), 1);
    // a key a callback takes does not reach the edit
    taken = 1;
    window_test_support::key('B', u'b');
    taken = 0;
    EXPECT_EQ(window_test_support::window_text(edit), u"a");
    // the change is reported when the focus leaves
    SetFocus(window(form));
    pump();
    EXPECT_EQ(count_of(n, WE_CHANGE), 1);
}

}  // namespace

}  // namespace gui_buttonedit_test
