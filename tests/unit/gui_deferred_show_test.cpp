// Windows that ⎕WC makes and ⎕WS makes visible wait for the next wait and
// show together; the focus saved is given back once, to a live visible
// window.
#include <gtest/gtest.h>
#include "../../gui/deferred_show.h"
#include "../../gui/gui_model.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_deferred_show_test {

using window_test_support::give;
using window_test_support::window;

namespace {

// Checks that windows made or shown while gui_show_deferring is set stay hidden until
// flush_deferred_gui shows them, and that a saved window handle gets the focus back at most once.
// The tests raise the flag by hand around the calls that should wait, then lower it; what is
// waiting stays counted until the flush. The flags are globals shared by the tests, so TearDown
// lowers both before it resets the windows. A record left out of the count must have been hidden
// from the start.
struct GuiDeferredShow : window_test_support::gui_test {
    void TearDown() override {
        gui_show_deferring = 0;
        deferred_gui_suppressed = false;
        gui_windows_reset();
    }
    int made(int cls, int parent) {
        int n = gui_new_record(cls, parent, nullptr);
        gui_window_make(n);
        return n;
    }
};

TEST_F(GuiDeferredShow, AFormAndItsChildrenShowTogetherAtTheNextWait) {
    gui_show_deferring = 1;
    int f = made(GC_FORM, 1);
    give(f, PX_STATE, int_scalar_from_i64(2));
    int kids[10];
    for (int& k : kids) k = made(GC_BUTTON, f);
    int hidden = gui_new_record(GC_BUTTON, f, nullptr);
    give(hidden, PX_VISIBLE, int_scalar_from_i64(0));
    gui_window_make(hidden);
    gui_show_deferring = 0;
    // The form and its ten buttons wait, 1 + 10 = 11; the button whose Visible is 0 has nothing to
    // show and is not counted.
    EXPECT_EQ(deferred_show_count(), 11);
    EXPECT_FALSE(GetWindowLongPtrW(window(f), GWL_STYLE) & WS_VISIBLE);
    // The style bit is tested because IsWindowVisible is also false for a visible child of a
    // hidden parent, which would prove nothing about the button itself.
    for (int k : kids) EXPECT_FALSE(GetWindowLongPtrW(window(k), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(gui_window_value(f, PX_VISIBLE), nullptr) << "read from the record while it waits";
    EXPECT_EQ(gui_window_value(f, PX_STATE), nullptr);
    flush_deferred_gui(1);
    EXPECT_EQ(deferred_show_count(), 0);
    EXPECT_TRUE(IsWindowVisible(window(f)));
    EXPECT_TRUE(IsZoomed(window(f))) << "its State with it";
    for (int k : kids) EXPECT_TRUE(IsWindowVisible(window(k)));
    EXPECT_FALSE(GetWindowLongPtrW(window(hidden), GWL_STYLE) & WS_VISIBLE);
    // outside ⎕WC and ⎕WS a window shows at once
    int now = made(GC_BUTTON, f);
    EXPECT_TRUE(IsWindowVisible(window(now)));
    EXPECT_EQ(deferred_show_count(), 0);
}

TEST_F(GuiDeferredShow, VisibleSetByWsShowsAtTheNextWaitAndHidesAtOnce) {
    int f = made(GC_FORM, 1);
    give(f, PX_VISIBLE, int_scalar_from_i64(0));
    gui_show_deferring = 1;
    gui_window_sync(f, PX_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(window(f))) << "hidden at once";
    give(f, PX_VISIBLE, int_scalar_from_i64(1));
    gui_window_sync(f, PX_VISIBLE);
    gui_show_deferring = 0;
    EXPECT_FALSE(IsWindowVisible(window(f)));
    pocket* v = gui_window_value(f, PX_VISIBLE);
    EXPECT_EQ(v, nullptr);
    flush_deferred_gui(0);
    EXPECT_TRUE(IsWindowVisible(window(f)));
    // made visible and hidden again before the wait: it stays hidden
    give(f, PX_VISIBLE, int_scalar_from_i64(0));
    // Deferring is off here, so this hides the form at once and the next part starts from a hidden
    // window.
    gui_window_sync(f, PX_VISIBLE);
    gui_show_deferring = 1;
    give(f, PX_VISIBLE, int_scalar_from_i64(1));
    gui_window_sync(f, PX_VISIBLE);
    give(f, PX_VISIBLE, int_scalar_from_i64(0));
    gui_window_sync(f, PX_VISIBLE);
    gui_show_deferring = 0;
    flush_deferred_gui(0);
    EXPECT_FALSE(IsWindowVisible(window(f)));
    // suppressed: what waits is dropped
    gui_show_deferring = 1;
    give(f, PX_VISIBLE, int_scalar_from_i64(1));
    gui_window_sync(f, PX_VISIBLE);
    gui_show_deferring = 0;
    deferred_gui_suppressed = true;
    flush_deferred_gui(0);
    EXPECT_FALSE(IsWindowVisible(window(f)));
    EXPECT_EQ(deferred_show_count(), 0);
}

TEST_F(GuiDeferredShow, TheSavedFocusComesBackOnceToALiveVisibleWindow) {
    int f = made(GC_FORM, 1);
    int a = made(GC_EDIT, f), b = made(GC_EDIT, f);
    struct row {
        bool hide, destroy;
        bool moved;
    };
    // The destroying row must be last: the edit is not made again, while the hidden one is shown
    // again at the end of its row.
    const row rows[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const row& r : rows) {
        // The focus starts on the other edit, so finding it on the saved window can only come from
        // the restore.
        SetFocus(window(b));
        HWND saved = window(a);
        save_focus(saved);
        if (r.hide) ShowWindow(saved, SW_HIDE);
        if (r.destroy) gui_window_drop(a);
        EXPECT_EQ(restore_saved_focus(), r.moved);
        EXPECT_EQ(GetFocus() == saved, r.moved);
        EXPECT_FALSE(restore_saved_focus()) << "cleared after one try";
        if (r.hide) ShowWindow(saved, SW_SHOWNA);
    }
    // the window that has the focus already is not given it again
    SetFocus(window(b));
    save_focus(window(b));
    EXPECT_FALSE(restore_saved_focus());
    // a flush gives the saved focus back
    save_focus(window(f));
    // The flush has no window waiting here, yet it still hands back the focus.
    flush_deferred_gui(1);
    EXPECT_EQ(GetFocus(), window(f));
    clear_saved_focus();
}

}  // namespace

}  // namespace gui_deferred_show_test
