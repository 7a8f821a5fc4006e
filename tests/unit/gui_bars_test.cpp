// CoolBars and ToolControls under injected input: clicks that check, group
// and select tool buttons, drop-down buttons, tips, the string pool of
// captions set again, and bands dragged into a new order.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/bar_objects.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/image_list.h"
#include "../../gui/wndproc.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_bars_test {

using window_test_support::give;
using window_test_support::pump;
using window_test_support::window;

namespace {

// One event as the tests compare it: which object raised it and which event it was; the rest of
// the raised record is dropped.
struct raised {
    int object, event;
};
std::vector<raised> events;
// Takes the place of gui_raise_event for the length of a test. The answer 0 says that no callback
// took the event, so whatever normally follows it still goes on.
int record(const gui_raised_event& e) {
    events.push_back({e.object, e.event});
    return 0;
}
constexpr unsigned FIT_DROPDOWN_REQUEST = 2215;   // a combo fits its list to its rows
std::vector<unsigned> notified;
// The handler found in place by SetUp. The watcher must pass each call on to it, or the bars would
// lose their own processing of notifications.
LRESULT (*next_notify)(int, HWND, WPARAM, LPARAM) = nullptr;
LRESULT watch_notify(int object, HWND w, WPARAM wp, LPARAM lp) {
    // Each notification starts with an NMHDR, so the code can be read whatever the full structure
    // is. It is logged before the call goes on, which keeps nested notifications in the order they
    // began.
    notified.push_back(reinterpret_cast<NMHDR*>(lp)->code);
    return next_notify(object, w, wp, lp);
}

// An object made as ⎕WC makes it: record, properties, window, then the class's own part.
int made(int cls, int parent, const char16_t* caption = nullptr, const char16_t* style = nullptr) {
    // The order matters: caption and style are stored on the record first so that making the
    // window can use them, and the class's created hook runs last because it works on an existing
    // window.
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    if (style) gui_other_store(n, 20, gui_text_value(style));
    gui_window_make(n);
    // A class may have no hook record, or one without a created function; such an object is
    // finished once its window is made.
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

int selects_of(int n) {
    int k = 0;
    // Each comparison adds 0 or 1, so events of other objects and other events of this one leave
    // the count alone.
    for (const raised& e : events) k += e.object == n && e.event == BE_SELECT;
    return k;
}

struct GuiBars : window_test_support::gui_test {
    int (*saved_raise)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        bar_objects_install();
        image_lists_install();
        // Both old handlers are saved before they are replaced, and the logs are emptied before
        // the form is made, so each test starts without the entries of the one before.
        saved_raise = gui_raise_event;
        gui_raise_event = record;
        next_notify = gui_notify_handler;
        gui_notify_handler = watch_notify;
        events.clear();
        notified.clear();
        form = made(GC_FORM, 1, u"F");
    }
    void TearDown() override {
        // The handlers go back before the windows are destroyed, so whatever the destruction
        // raises is not recorded by this test.
        gui_notify_handler = next_notify;
        gui_raise_event = saved_raise;
        gui_windows_reset();
        image_lists_reset();
    }
    // The middle of a button (or, with grip, a band's gripper) on the screen.
    static POINT button_point(HWND bar, int button) {
        // TB_GETRECT looks a button up by its command identifier, which here is the object number,
        // not its index. The rectangle is in the bar's client coordinates, while injected mouse
        // input takes screen coordinates. A button at {0, 0, 40, 20} gives (20, 10) before the
        // conversion.
        RECT r{};
        SendMessageW(bar, TB_GETRECT, WPARAM(button), LPARAM(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(bar, &p);
        return p;
    }
    static void click(POINT p) {
        // Press and release fall on the same point, with the button mask set only while it is
        // down. Nothing may be checked before pump has handled the queued input.
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
};

TEST_F(GuiBars, ClickedButtonsRaiseSelectAndRadioButtonsKeepOneOfTheirGroupChecked) {
    int bar = made(BC_TOOLCONTROL, form);
    int a = made(BC_TOOLBUTTON, bar, u"Push");
    int b = made(BC_TOOLBUTTON, bar, u"B", u"Radio");
    int c = made(BC_TOOLBUTTON, bar, u"C", u"Radio");
    int k = made(BC_TOOLBUTTON, bar, u"K", u"Check");
    HWND w = window(bar);
    ASSERT_NE(w, HWND(0));
    click(button_point(w, a));
    EXPECT_EQ(selects_of(a), 1);
    EXPECT_EQ(toolbutton_get_state(a), 0);
    click(button_point(w, b));
    click(button_point(w, c));
    // Checking C lets B up without a second Select for B: its count stays at the 1 from its own
    // click.
    EXPECT_EQ(selects_of(b), 1);
    EXPECT_EQ(selects_of(c), 1);
    EXPECT_EQ(toolbutton_get_state(b), 0);
    EXPECT_EQ(toolbutton_get_state(c), 1);
    // a check button goes down and up again
    click(button_point(w, k));
    EXPECT_EQ(toolbutton_get_state(k), 1);
    click(button_point(w, k));
    EXPECT_EQ(toolbutton_get_state(k), 0);
    // a disabled button takes no click
    give(k, PX_ACTIVE, int_scalar_from_i64(0));
    // Storing Active changes only the record; this call carries it to the button in the window.
    toolbutton_enable(k);
    click(button_point(w, k));
    // Still the two Selects from going down and up; the click on the disabled button added none.
    EXPECT_EQ(selects_of(k), 2);
}

TEST_F(GuiBars, DropDownButtonWithoutArrowsOnlyDropsItsMenu) {
    int bar = made(BC_TOOLCONTROL, form);
    int d = made(BC_TOOLBUTTON, bar, u"Drop", u"DropDown");
    HWND w = window(bar);
    // A mask of 0 makes the message apply to the whole extended style, so this clears every bit,
    // the drawn arrows included.
    SendMessageW(w, TB_SETEXTENDEDSTYLE, 0, 0);
    // The click goes to the bar as a message carrying the button's object number, so no mouse
    // position decides which part of the button is hit.
    SendMessageW(w, GM_CLICK, 0, LPARAM(d));
    pump();
    EXPECT_EQ(selects_of(d), 0);
    // Stops the test when nothing was logged, since the next line reads the first entry.
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], TBN_DROPDOWN);
    // with its arrow drawn the button is pressed and selected
    notified.clear();
    SendMessageW(w, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessageW(w, GM_CLICK, 0, LPARAM(d));
    pump();
    EXPECT_EQ(selects_of(d), 1);
    EXPECT_TRUE(notified.empty());
}

TEST_F(GuiBars, CaptionsSetAgainFindTheirStringsInThePool) {
    int bar = made(BC_TOOLCONTROL, form);
    int a = made(BC_TOOLBUTTON, bar, u"One");
    HWND w = window(bar);
    // The captions alternate, and the last pass, i = 199, is odd and leaves "One". If each setting
    // added a string, the pool would grow by 200 entries.
    for (int i = 0; i < 200; i++) {
        give(a, PX_CAPTION, gui_text_value(i % 2 ? u"One" : u"Two"));
        toolbutton_set_caption(a, true);
    }
    // Each index is asked for with no buffer, which gives just the length; the first negative
    // answer marks the end of the pool, so the loop leaves the number of strings.
    int strings = 0;
    while (SendMessageW(w, TB_GETSTRINGW, MAKEWPARAM(0, unsigned(strings)), 0) >= 0) strings++;
    EXPECT_EQ(strings, 3);   // "B", "One" and "Two"
    TBBUTTON b{};
    SendMessageW(w, TB_GETBUTTON, 0, LPARAM(&b));
    char16_t text[8] = {0};
    // The low word is the buffer's size in characters and the high word the string's index, here
    // the one the button itself refers to.
    SendMessageW(w, TB_GETSTRINGW, MAKEWPARAM(8, unsigned(b.iString)), LPARAM(text));
    EXPECT_EQ(std::u16string(text), u"One");
}

TEST_F(GuiBars, TipsAreCutTo79Characters) {
    int bar = made(BC_TOOLCONTROL, form);
    int a = made(BC_TOOLBUTTON, bar, u"A");
    give(a, PX_TIP, gui_text_value(std::u16string(100, u'x').c_str()));
    // The tip is asked for as a user would do it, by moving the pointer over the button. Of the
    // 100 characters stored, the first 79 are expected.
    POINT p = button_point(window(bar), a);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    pump();
    EXPECT_EQ(toolbar_tip_text(window(bar)), std::u16string(79, u'x'));
}

TEST_F(GuiBars, BandsDraggedByTheirGrippersTakeTheirNewPlaceAmongTheChildren) {
    int cb = made(BC_COOLBAR, form);
    int b1 = made(BC_COOLBAND, cb, u"One");
    int b2 = made(BC_COOLBAND, cb, u"Two");
    int b3 = made(BC_COOLBAND, cb, u"Three");
    HWND w = window(cb);
    ASSERT_NE(w, HWND(0));
    EXPECT_EQ(gui_child_position(b3), 2);
    RECT r3, r1;
    ASSERT_TRUE(coolband_rect(b3, &r3));
    ASSERT_TRUE(coolband_rect(b1, &r1));
    // Both rectangles are in the bar's client coordinates. Two pixels in from the left edge falls
    // on the third band's gripper; the drop point is the middle of the first band.
    POINT grip{r3.left + 2, (r3.top + r3.bottom) / 2}, drop{(r1.left + r1.right) / 2, (r1.top + r1.bottom) / 2};
    ClientToScreen(w, &grip);
    ClientToScreen(w, &drop);
    platform_inject_mouse(WM_LBUTTONDOWN, grip.x, grip.y, MK_LBUTTON);
    // There is no mouse move in between, so the place of the release alone has to decide where the
    // band goes.
    platform_inject_mouse(WM_LBUTTONUP, drop.x, drop.y, 0);
    pump();
    // The bar's band order and the object tree's child order must agree. Moving the third band to
    // the front turns One, Two, Three into Three, One, Two.
    EXPECT_EQ(coolband_index_of(b3), 0);
    EXPECT_EQ(gui_child_position(b3), 0);
    EXPECT_EQ(gui_child_position(b1), 1);
    EXPECT_EQ(gui_child_position(b2), 2);
    bool changed = false;
    for (unsigned code : notified) changed |= code == RBN_LAYOUTCHANGED;
    EXPECT_TRUE(changed);
    // a bar of fixed order keeps its bands where they are
    SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) | RBS_FIXEDORDER);
    // Band Two now stands last, and r3 is reused for its rectangle. The drop point is still the
    // one in the first place, so without the fixed order this drag would move the band.
    ASSERT_TRUE(coolband_rect(b2, &r3));
    grip = POINT{r3.left + 2, (r3.top + r3.bottom) / 2};
    ClientToScreen(w, &grip);
    platform_inject_mouse(WM_LBUTTONDOWN, grip.x, grip.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, drop.x, drop.y, 0);
    pump();
    EXPECT_EQ(coolband_index_of(b2), 2);
}

TEST_F(GuiBars, ACoolBarCountsAsSizedOnlyWhileOneOfItsBandsIsHeld) {
    int cb = made(BC_COOLBAR, form);
    int b1 = made(BC_COOLBAND, cb, u"One");
    made(BC_COOLBAND, cb, u"Two");
    HWND w = window(cb);
    RECT r;
    ASSERT_TRUE(coolband_rect(b1, &r));
    POINT grip{r.left + 2, (r.top + r.bottom) / 2};
    ClientToScreen(w, &grip);
    EXPECT_EQ(gui_sizing_object, 0);
    platform_inject_mouse(WM_LBUTTONDOWN, grip.x, grip.y, MK_LBUTTON);
    pump();
    // The mark names the bar, not the band whose gripper is held.
    EXPECT_EQ(gui_sizing_object, cb);
    platform_inject_mouse(WM_LBUTTONUP, grip.x, grip.y, 0);
    pump();
    EXPECT_EQ(gui_sizing_object, 0);
    // a bar destroyed mid-drag leaves no stale mark
    platform_inject_mouse(WM_LBUTTONDOWN, grip.x, grip.y, MK_LBUTTON);
    pump();
    ASSERT_EQ(gui_sizing_object, cb);
    // The mouse button is still down here, so no release comes to clear the mark; the destruction
    // has to do it.
    gui_destroy_object(cb, 0);
    EXPECT_EQ(gui_sizing_object, 0);
}

TEST_F(GuiBars, AnAutoSizingCoolBarFitsTheDroppedListsOfItsCombosWhenResized) {
    int cb = made(BC_COOLBAR, form);
    int band = made(BC_COOLBAND, cb, u"One");
    int n = gui_new_record(13 /* Combo */, band, nullptr);
    gui_other_store(n, 59, int_scalar_from_i64(5));   // Rows
    gui_window_make(n);
    HWND bar = window(cb), combo = window(n);
    ASSERT_NE(combo, HWND(0));
    int five = combo_drop_height(n);
    auto height = [&] {
        RECT r;
        GetWindowRect(combo, &r);
        return int(r.bottom - r.top);
    };
    auto resize = [&] {
        RECT r;
        GetWindowRect(bar, &r);
        // Each call widens the bar by 20 pixels and keeps its height; SWP_NOMOVE makes the zero
        // position ignored.
        SetWindowPos(bar, 0, 0, 0, r.right - r.left + 20, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        pump();
    };
    ASSERT_EQ(height(), five);
    auto autosizes = [] {
        int k = 0;
        for (unsigned code : notified) k += code == RBN_AUTOSIZE;
        return k;
    };
    // the fitted list: the height the combo was made with for its rows
    gui_other_store(n, 59, int_scalar_from_i64(8));   // Rows stored, the window not yet told
    int eight = combo_drop_height(n);
    // Guards the checks below: were the two heights equal, they could not tell a fitted list from
    // an unchanged one.
    ASSERT_GT(eight, five);
    notified.clear();
    resize();
    EXPECT_EQ(autosizes(), 0);   // without the style the bar tells nobody
    // but the combo the band widened fits its list to its rows itself
    EXPECT_EQ(height(), eight);
    gui_other_store(n, 59, int_scalar_from_i64(5));
    // Brings the window back to five rows by request, so that the eight rows seen after the next
    // resize can only come from that resize.
    SendMessageW(combo, FIT_DROPDOWN_REQUEST, 0, 0);
    ASSERT_EQ(height(), five);
    gui_other_store(n, 59, int_scalar_from_i64(8));
    SetWindowLongPtrW(bar, GWL_STYLE, GetWindowLongPtrW(bar, GWL_STYLE) | RBS_AUTOSIZE);
    notified.clear();
    resize();
    EXPECT_EQ(autosizes(), 1);   // the bar's own re-layout does not ask again
    EXPECT_EQ(height(), eight);
    // a wider dropped list stays wider; the list opens at that width
    SendMessageW(combo, CB_SETDROPPEDWIDTH, 900, 0);
    resize();
    EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 900);
    SendMessageW(combo, CB_SHOWDROPDOWN, 1, 0);
    RECT list;
    GetWindowRect(GetDlgItem(combo, COMBO_LIST_ID), &list);
    EXPECT_EQ(list.right - list.left, 900);
    SendMessageW(combo, CB_SHOWDROPDOWN, 0, 0);
    // an open list is not fitted
    gui_other_store(n, 59, int_scalar_from_i64(3));
    // Worked out from the stored Rows while the window keeps its earlier height, so it can be
    // compared after the resize.
    int three = combo_drop_height(n);
    SendMessageW(combo, CB_SHOWDROPDOWN, 1, 0);
    resize();
    SendMessageW(combo, CB_SHOWDROPDOWN, 0, 0);
    EXPECT_NE(height(), three);
}

TEST_F(GuiBars, ButtonsShowTheirPicturesFromTheImageList) {
    int list = made(54 /* ImageList */, form);
    std::vector<uint32_t> green(16 * 16, 0xFF00FF00u);
    HGLOBAL picture = dib_from_argb(green.data(), 16, 16, 32);
    imagelist_add(list, picture, 0, false);
    // The picture is freed as soon as it is added, so the list must hold its own copy of the
    // pixels for the rest of the test.
    GlobalFree(picture);
    ASSERT_EQ(imagelist_count(list), 1);
    int bar = made(BC_TOOLCONTROL, form);
    int a = made(BC_TOOLBUTTON, bar, u"A");
    HWND w = window(bar);
    // The ImageList object's number stands where a native image list handle would be passed.
    SendMessageW(w, TB_SETIMAGELIST, 0, LPARAM(list));
    gui_other_store(a, 95, int_scalar_from_i64(0));
    toolbutton_set_image(a);
    HWND top = window(form);
    // Paints at once, so that the pixels read below already show the button.
    UpdateWindow(top);
    RECT r{};
    SendMessageW(w, TB_GETRECT, WPARAM(a), LPARAM(&r));
    // the picture's middle, on the form's surface
    POINT p{r.left + TOOLBAR_PAD / 2 + 8, r.top + 3 + 8};
    ClientToScreen(w, &p);
    RECT f;
    GetWindowRect(top, &f);
    int fw = 0, fh = 0;
    const auto* px = platform_window_pixels(top, &fw, &fh);
    ASSERT_NE(px, nullptr);
    ASSERT_TRUE(p.x - f.left < fw && p.y - f.top < fh);
    // Pixels lie row by row from the window's top left corner: in a window 300 wide, the point
    // (20, 30) is entry 30 * 300 + 20 = 9020. The mask drops the alpha byte.
    EXPECT_EQ((*px)[size_t((p.y - f.top) * fw + (p.x - f.left))] & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(GuiBars, ColoursGivenAtCreationReachTheBarAndItsBands) {
    // Made by hand instead of through made, because the colour has to be on the record before the
    // window exists.
    int cb = gui_new_record(BC_COOLBAR, form, nullptr);
    pocket* red = pocket_alloc(ET_INT32, 1, 3);
    static_cast<int32_t*>(pocket_data(red))[0] = 255;
    static_cast<int32_t*>(pocket_data(red))[1] = 0;
    static_cast<int32_t*>(pocket_data(red))[2] = 0;
    give(cb, PX_BCOL, red);
    gui_window_make(cb);
    HWND w = window(cb);
    ASSERT_NE(w, HWND(0));
    EXPECT_EQ(COLORREF(SendMessageW(w, RB_GETBKCOLOR, 0, 0)), RGB(255, 0, 0));
    int b = made(BC_COOLBAND, cb, u"One");
    pocket* blue = pocket_alloc(ET_INT32, 1, 3);
    static_cast<int32_t*>(pocket_data(blue))[0] = 0;
    static_cast<int32_t*>(pocket_data(blue))[1] = 0;
    static_cast<int32_t*>(pocket_data(blue))[2] = 255;
    give(b, PX_FCOL, blue);
    // The band already exists when its colour is stored, so the new value has to be sent to the
    // bar explicitly.
    coolband_set_colours(b);
    REBARBANDINFOW info{};
    info.cbSize = REBARBANDINFOW_V6_SIZE;
    // Only the fields named in the mask are filled in, so just the two colours may be read
    // afterwards.
    info.fMask = RBBIM_COLORS;
    SendMessageW(w, RB_GETBANDINFOW, 0, LPARAM(&info));
    EXPECT_EQ(info.clrFore, RGB(0, 0, 255));
    EXPECT_EQ(info.clrBack, 0xFFFFFFFFu);   // none: the bar's
}

TEST_F(GuiBars, OldCommonControlsMakeNoBars) {
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    platform_set_common_controls_version(4, 70);
    int cb = made(BC_COOLBAR, form);
    int tc = made(BC_TOOLCONTROL, form);
    // A button whose parent has no window must still be made without failing; its state then reads
    // as 0.
    int b = made(BC_TOOLBUTTON, tc, u"A");
    platform_set_common_controls_version(major, minor);
    EXPECT_EQ(window(cb), HWND(0));
    EXPECT_EQ(window(tc), HWND(0));
    EXPECT_EQ(toolbutton_get_state(b), 0);
    // with 4.71 they are made
    platform_set_common_controls_version(4, 71);
    // 4.71 is the lowest version tried that makes bars, one step above the 4.70 that refuses them.
    EXPECT_NE(window(made(BC_COOLBAR, form)), HWND(0));
    platform_set_common_controls_version(major, minor);
}

}  // namespace

}  // namespace gui_bars_test
