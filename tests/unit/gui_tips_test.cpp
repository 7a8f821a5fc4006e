// Tips: a TipField's hidden "TavrelTip" window shows its text under the
// mouse, never an empty text, kept on the screen; any key or click hides it
// and the click reaches the window under it; the end of the owner's window
// hides it, another object's does not.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/tip_window.h"
#include "../../gui/window_classes.h"
#include "../../platform/windows/winapi.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_tips_test {

using window_test_support::give;
using window_test_support::pair;

namespace {

// Gives each case one tip window and checks its visibility and rectangle after a text is set and
// the tip is shown at a mouse point. SetUp calls tip_install before it looks up the hook of class
// 39, then calls that hook's created by hand and fetches the window; TearDown calls destroyed
// before the windows are reset. Clicks that get through to the window under the tip are gathered
// here.
std::vector<POINT> clicks;
// The int16_t casts keep the sign of a point left of or above the window: 0xFFFF is read as -1,
// not 65535.
LRESULT clicked_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN) clicks.push_back(POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)});
    return DefWindowProcW(w, msg, wp, lp);
}

struct GuiTips : window_test_support::gui_test {
    int tip = 0;
    HWND w = 0;
    void SetUp() override {
        gui_test::SetUp();
        tip_install();
        tip = gui_new_record(39, 1, nullptr);
        gui_class_hook_of(39)->created(tip);
        w = tip_window_of(tip);
        clicks.clear();
    }
    void TearDown() override {
        gui_class_hook_of(39)->destroyed(tip);
        gui_windows_reset();
        platform_windows_reset();
    }
    // Shows the tip without an owner window and returns its rectangle in screen coordinates. It
    // does not check that the tip appeared; that is left to the caller.
    RECT shown_at(POINT mouse) {
        tip_show(tip, true, 0, mouse);
        RECT r{0, 0, 0, 0};
        GetWindowRect(w, &r);
        return r;
    }
};

}  // namespace

TEST_F(GuiTips, AnEmptyTextShowsNothingAndATextShowsBelowTheMouse) {
    ASSERT_NE(w, HWND(0));
    EXPECT_TRUE(is_tip_window(w));
    EXPECT_FALSE(IsWindowVisible(w));
    // No text has been set yet, so the request to show must leave the window hidden and no tip
    // current.
    tip_show(tip, true, 0, POINT{100, 100});
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(tip_current(), HWND(0));

    tip_set_text(tip, u"Hello");
    RECT r = shown_at(POINT{100, 100});
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(tip_current(), w);
    EXPECT_LT(r.left, 100);
    EXPECT_EQ(r.top, 100 + TIP_BELOW_MOUSE);
    EXPECT_GT(r.right - r.left, 0);
    tip_show(tip, false, 0, POINT{0, 0});
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(tip_current(), HWND(0));
}

// Later TipFields get tip windows too: after other classes' names were made,
// and after the layer let the class go.
TEST_F(GuiTips, EveryLaterTipFieldGetsATipWindow) {
    for (bool classes_gone : {false, true}) {
        instance_class_name(u"TavrelSomethingElse");
        // The second round also takes away the window made in SetUp, so only the later tip's
        // window is looked at from here on.
        if (classes_gone) platform_windows_reset();
        int later = gui_new_record(39, 1, nullptr);
        gui_class_hook_of(39)->created(later);
        HWND lw = tip_window_of(later);
        EXPECT_TRUE(lw && is_tip_window(lw)) << classes_gone;
        gui_class_hook_of(39)->destroyed(later);
    }
}

TEST_F(GuiTips, ATipNearTheScreenEdgesIsMovedBackOntoIt) {
    tip_set_text(tip, u"A tip of some length");
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Two pixels from the corner the tip has no room below or to the right; right and bottom are
    // exclusive, so equal to the screen size they still lie on it.
    RECT r = shown_at(POINT{sw - 2, sh - 2});
    EXPECT_EQ(r.right, sw);
    EXPECT_EQ(r.bottom, sh);
    r = shown_at(POINT{-50, 0});
    EXPECT_EQ(r.left, 0);
}

TEST_F(GuiTips, KeysAndClicksHideItAndTheClickGoesOn) {
    tip_set_text(tip, u"Hello");
    for (unsigned key : {unsigned(WM_KEYDOWN), unsigned(WM_SYSKEYUP)}) {
        // Shown anew in each round, because the key before has hidden it.
        shown_at(POINT{10, 10});
        SendMessageW(w, key, 'A', 0);
        EXPECT_FALSE(IsWindowVisible(w)) << key;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = clicked_proc;
    wc.lpszClassName = u"TipsTestUnder";
    if (!GetClassInfoW(0, wc.lpszClassName, &wc)) RegisterClassW(&wc);
    HWND under = CreateWindowExW(0, u"TipsTestUnder", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, 0, 0, 0, nullptr);
    RECT r = shown_at(POINT{100, 100});
    // The window under it was made later and covers the same place, so the tip is raised above it,
    // without being activated.
    SetWindowPos(w, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    // x is in the low word and y in the high one: the press is at 2, 3 within the tip.
    SendMessageW(w, WM_LBUTTONDOWN, 0, LPARAM(2) | LPARAM(3) << 16);
    EXPECT_FALSE(IsWindowVisible(w));
    ASSERT_EQ(clicks.size(), 1u);
    POINT in_tip{2, 3};
    // The window under the tip has no frame and starts at 0, 0 of the screen, so its client
    // coordinates equal screen coordinates and can be compared directly.
    ClientToScreen(w, &in_tip);
    EXPECT_EQ(clicks[0].x, in_tip.x);
    EXPECT_EQ(clicks[0].y, in_tip.y);
    DestroyWindow(under);
}

TEST_F(GuiTips, TheOwnersEndHidesTheTipAnotherObjectsDoesNot) {
    int form = gui_new_record(GC_FORM, 1, nullptr);
    give(form, PX_COORD, gui_text_value(u"Pixel"));
    give(form, PX_SIZE, pair(100, 100));
    gui_window_make(form);
    int other = gui_new_record(GC_FORM, 1, nullptr);
    gui_window_make(other);
    tip_set_text(tip, u"Hello");
    // The owner is handed over as a window, while tip_hide_for below takes an object number.
    tip_show(tip, true, HWND(gui_window_handle(form)), POINT{10, 10});
    EXPECT_EQ(HWND(SendMessageW(w, TIP_GET_OWNER, 0, 0)), HWND(gui_window_handle(form)));
    tip_hide_for(other);
    EXPECT_TRUE(IsWindowVisible(w));
    tip_hide_for(form);
    EXPECT_FALSE(IsWindowVisible(w));
    // no TipObj anywhere up the chain: no TipField
    EXPECT_EQ(tip_find_tipfield(form), 0);
}

}  // namespace gui_tips_test
