// The windows of GUI objects in the window layer: class, parent, styles,
// rectangle, text, visibility and enabled state as the object's record gives
// them, changes carried over, and handles that are never given out again.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "../../gui/gui_model.h"
#include "../../gui/window_classes.h"
#include "../../platform/windows/window_rec.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_windows_test {

using window_test_support::give;
using window_test_support::pair;

namespace {

struct GuiWindows : window_test_support::gui_test {};

std::u16string class_of(HWND w) { return window_of(w)->cls->name; }
// The system's control class, or the superclass of it an installed layer registers.
bool control_class_is(HWND w, const std::u16string& system, const std::u16string& own) {
    std::u16string c = class_of(w);
    return c == system || c.rfind(own, 0) == 0;
}

TEST_F(GuiWindows, AFormAndItsButtonAreWindowsOfTheLayer) {
    int f = gui_new_record(GC_FORM, 1, nullptr);
    give(f, PX_CAPTION, gui_text_value(u"Hello"));
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    give(f, PX_POSN, pair(10, 20));
    give(f, PX_SIZE, pair(300, 400));
    gui_window_make(f);
    int b = gui_new_record(GC_BUTTON, f, nullptr);
    give(b, PX_CAPTION, gui_text_value(u"OK"));
    give(b, PX_COORD, gui_text_value(u"Prop"));
    give(b, PX_POSN, pair(10, 50));   // hundredths of the form's client area
    give(b, PX_SIZE, pair(10, 25));
    give(b, PX_ACTIVE, int_scalar_from_i64(0));
    gui_window_make(b);
    HWND fw = HWND(gui_window_handle(f)), bw = HWND(gui_window_handle(b));
    ASSERT_NE(fw, 0u);
    ASSERT_NE(bw, 0u);
    EXPECT_NE(fw, bw);
    for (HWND w : {fw, bw}) EXPECT_TRUE(w > 512 && w < (HANDLE(1) << 31));
    window_rec* fr = window_of(fw);
    EXPECT_EQ(class_of(fw), std::u16string(instance_class_name(u"TavrelForm")));
    EXPECT_TRUE(is_own_window_class(fw));
    EXPECT_EQ(fr->text, u"Hello");
    EXPECT_FALSE(fr->style & WS_CHILD);
    EXPECT_TRUE(fr->style & WS_THICKFRAME);   // sizeable unless told otherwise
    // Posn and Size are the client area's; the window is larger by its frame and caption
    EXPECT_EQ(fr->client.left, 20);
    EXPECT_EQ(fr->client.top, 10);
    EXPECT_EQ(fr->client.right - fr->client.left, 400);
    EXPECT_EQ(fr->client.bottom - fr->client.top, 300);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, fr->style, 0, fr->ex_style);
    EXPECT_LT(frame.top, frame.left);
    EXPECT_EQ(fr->rect.left, 20 + frame.left);
    EXPECT_EQ(fr->rect.top, 10 + frame.top);
    EXPECT_EQ(fr->rect.right - fr->rect.left, 400 - frame.left + frame.right);
    EXPECT_TRUE(IsWindowVisible(fw));
    window_rec* br = window_of(bw);
    EXPECT_TRUE(control_class_is(bw, u"Button", u"TavrelButton"));
    EXPECT_EQ(br->parent, fw);
    EXPECT_TRUE(br->style & WS_CHILD);
    EXPECT_EQ(br->text, u"OK");
    EXPECT_FALSE(IsWindowEnabled(bw));
    RECT c;
    GetClientRect(fw, &c);
    EXPECT_EQ(br->rect.left, int(c.right * 0.5 + 0.5));
    EXPECT_EQ(br->rect.right - br->rect.left, int(c.right * 0.75 + 0.5) - int(c.right * 0.5 + 0.5));
    // a label inherits the form's pixels
    int l = gui_new_record(GC_LABEL, f, nullptr);
    give(l, PX_POSN, pair(7, 8));
    give(l, PX_SIZE, pair(20, 30));
    gui_window_make(l);
    window_rec* lr = window_of(HWND(gui_window_handle(l)));
    EXPECT_TRUE(control_class_is(lr->handle, u"Static", u"TavrelStatic"));
    EXPECT_EQ(lr->rect.left, 8);
    EXPECT_EQ(lr->rect.bottom, 27);
    gui_windows_reset();
}

TEST_F(GuiWindows, ChangesReachTheWindowAndHandlesAreNeverReused) {
    int f = gui_new_record(GC_FORM, 1, nullptr);
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    gui_window_make(f);
    int e = gui_new_record(GC_EDIT, f, nullptr);
    give(e, PX_PASSWORD, gui_text_value(u"*"));
    gui_window_make(e);
    HWND ew = HWND(gui_window_handle(e));
    EXPECT_TRUE(control_class_is(ew, u"Edit", u"TavrelEdit"));
    EXPECT_TRUE(window_of(ew)->style & 0x20);   // the password style
    give(e, PX_TEXT, gui_text_value(u"abc"));
    gui_window_sync(e, PX_TEXT);
    EXPECT_EQ(window_of(ew)->text, u"abc");
    give(e, PX_VISIBLE, int_scalar_from_i64(0));
    gui_window_sync(e, PX_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(ew));
    give(e, PX_POSN, pair(5, 6));
    gui_window_sync(e, PX_POSN);
    EXPECT_EQ(window_of(ew)->rect.left, 6);
    EXPECT_EQ(window_of(ew)->rect.top, 5);
    std::set<HWND> seen = {HWND(gui_window_handle(f)), ew};
    // an object that goes takes its window along; its number comes back with a new handle
    gui_drop_record(e);
    EXPECT_FALSE(IsWindow(ew));
    int again = gui_new_record(GC_EDIT, f, nullptr);
    EXPECT_EQ(again, e);
    EXPECT_EQ(gui_window_handle(again), 0u);   // not the old object's window
    gui_window_make(again);
    EXPECT_EQ(seen.count(HWND(gui_window_handle(again))), 0u);
    // a Timer has no window
    int t = gui_new_record(GC_TIMER, f, nullptr);
    gui_window_make(t);
    EXPECT_EQ(gui_window_handle(t), 0u);
    gui_windows_reset();
    EXPECT_EQ(gui_window_handle(f), 0u);
}

// A Timer's window timer is the layer's, on the notification window, due
// at its interval; Interval 0 stops it and so does the object's going.
TEST_F(GuiWindows, TimersAreWindowTimersOfTheLayer) {
    gui_timers_reset();
    int t = gui_new_record(GC_TIMER, 1, nullptr);
    give(t, PX_INTERVAL, int_scalar_from_i64(250));
    uint64_t before = platform_clock_now();
    gui_timer_started(t);
    uint64_t after = platform_clock_now();
    EXPECT_TRUE(gui_timer_armed(t));
    uint64_t due = message_next_timer_due();
    EXPECT_GE(due, before + 250);
    EXPECT_LE(due, after + 250);
    EXPECT_EQ(gui_timers_pump(), due);   // not yet due: nothing served
    give(t, PX_INTERVAL, int_scalar_from_i64(0));
    gui_timer_started(t);
    EXPECT_FALSE(gui_timer_armed(t));
    EXPECT_EQ(message_next_timer_due(), 0u);
    EXPECT_EQ(gui_timers_pump(), 0u);
    give(t, PX_INTERVAL, int_scalar_from_i64(40));
    gui_timer_started(t);
    EXPECT_LE(message_next_timer_due(), platform_clock_now() + 40);
    gui_object_destroyed(t);
    EXPECT_FALSE(gui_timer_armed(t));
    EXPECT_EQ(message_next_timer_due(), 0u);
}

}  // namespace

}  // namespace gui_windows_test
