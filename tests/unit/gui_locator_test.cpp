// The Locator run on its parent's window with input queued on the layer:
// steps and snapping, a shape dragged whole without steps, the keys and
// buttons that end the run or do not, the arrow keys, and the rubber band
// left off the screen at the end.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/drag_objects.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/locator.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/screen_surface.h"
#include "../../platform/windows/window_extras.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_locator_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

struct located {
    int n, event;
    std::vector<double> numbers;   // y x height width button shift
    std::u16string key;
};
std::vector<located> seen;
int record(int n, int event, word extra) {
    located l{n, event, {}, {}};
    for (int i = 0; i < 5; i++) l.numbers.push_back(gui_num_at(gui_items(extra)[i], 0));
    char32_t t[40] = {};
    uint64_t k = gui_text(gui_items(extra)[5], t, 40);
    l.key.assign(t, t + k);
    l.numbers.push_back(gui_num_at(gui_items(extra)[6], 0));
    seen.push_back(l);
    return 1;
}

struct GuiLocator : window_test_support::gui_test {
    int form = 0, loc = 0;
    HWND fw = 0;
    void SetUp() override {
        gui_test::SetUp();
        platform_reset_facts();
        platform_screen_clear();
        form = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
        fw = window(form);
        loc = gui_new_record(30, form, nullptr);
        pump();
        locator_post = record;
        seen.clear();
        SetFocus(fw);
        caps_was = GetKeyState(VK_CAPITAL) & 1;
    }
    void TearDown() override {
        locator_post = gui_post_event;
        // keys posted down (Escape, Caps Lock, arrows) stay down for the next
        // suite otherwise; Caps Lock's toggle goes back as it was
        for (int k = 1; k < 256; k++)
            if (GetKeyState(k) < 0) platform_inject_key(k, false);
        pump();
        if (bool(GetKeyState(VK_CAPITAL) & 1) != caps_was) {
            platform_inject_key(VK_CAPITAL, true);
            platform_inject_key(VK_CAPITAL, false);
            pump();
        }
        gui_windows_reset();
    }
    bool caps_was = false;
    void style(const char16_t* s) { give(loc, PX_STYLE, gui_text_value(s)); }
    void steps(int y, int x) { gui_other_store(loc, 132, pair(y, x)); }
    // The pointer starts at the form's client point (x, y).
    POINT pointer_at(int x, int y) {
        POINT p{x, y};
        ClientToScreen(fw, &p);
        SetCursorPos(p.x, p.y);
        return p;
    }
    void move(int x, int y, unsigned msg = WM_MOUSEMOVE) { PostMessageW(fw, msg, 0, MAKELPARAM(x, y)); }
    void key(int vk) { PostMessageW(fw, WM_KEYDOWN, WPARAM(vk), 0); }
    int marked_pixels() {
        int w, h;
        const std::vector<uint32_t>* px = platform_screen_pixels(&w, &h);
        int k = 0;
        for (uint32_t c : *px) k += (c & 0xFFFFFF) != 0xFFFFFF;
        return k;
    }
};

}  // namespace

TEST(LocatorSnap, DistancesRoundToTheNearestStep) {
    struct row {
        POINT p, s;
        int sx, sy;
        POINT want;
    };
    const row rows[] = {
        {{114, 100}, {100, 100}, 10, 10, {110, 100}},   // 14 gives 10
        {{115, 85}, {100, 100}, 10, 10, {120, 80}},     // 15 gives 20, upward keeps its sign
        {{86, 107}, {100, 100}, 10, 0, {90, 107}},      // an axis without a step is left alone
        {{100, 100}, {100, 100}, 7, 7, {100, 100}},
    };
    for (const row& r : rows) {
        POINT q = snap_point(r.p, r.s, r.sx, r.sy);
        EXPECT_EQ(q.x, r.want.x);
        EXPECT_EQ(q.y, r.want.y);
    }
}

// A Rect Locator with no Posn starts at the pointer; with steps of 10 its
// corner moves by whole steps; releasing the left button ends the run.
TEST_F(GuiLocator, RectStartsAtThePointerAndSnapsToSteps) {
    style(u"Rect");
    steps(10, 10);
    pointer_at(40, 30);
    move(54, 45);   // 14 and 15 pixels away
    move(54, 45, WM_LBUTTONUP);
    EXPECT_EQ(run_locator(loc), 1);
    EXPECT_FALSE(locator_running());
    EXPECT_FALSE(gui_tracking);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].n, loc);
    EXPECT_EQ(seen[0].event, 80);
    std::vector<double> want{30, 40, 20, 10, 1, 0};
    EXPECT_EQ(seen[0].numbers, want);
    EXPECT_EQ(seen[0].key, u"");
    EXPECT_EQ(marked_pixels(), 0) << "the rubber band is erased";
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_EQ(WNDPROC(GetWindowLongPtrW(fw, GWLP_WNDPROC)), gui_form_wndproc);
}

// Without steps the shape given by Posn and Size is dragged whole.
TEST_F(GuiLocator, WithoutStepsTheShapeIsDraggedWhole) {
    style(u"Rect");
    give(loc, PX_SIZEABLE, int_scalar_from_i64(0));
    give(loc, PX_POSN, pair(20, 10));
    give(loc, PX_SIZE, pair(30, 40));
    pointer_at(100, 100);
    move(107, 103);
    move(112, 95);
    move(112, 95, WM_LBUTTONUP);
    run_locator(loc);
    ASSERT_EQ(seen.size(), 1u);
    // moved by (12, -5); the far corner one pixel in, as drawn
    std::vector<double> want{15, 22, 29, 39, 1, 0};
    EXPECT_EQ(seen[0].numbers, want);
}

TEST_F(GuiLocator, EndingKeysAndButtons) {
    struct row {
        std::vector<int> keys;
        unsigned button;     // a button release after the keys, 0 for none
        double code_button;  // the button item
        std::u16string name;
        bool shift;
    };
    const row rows[] = {
        {{VK_SHIFT, VK_ESCAPE}, 0, 0, u"Esc", true},   // Shift alone ends nothing
        {{}, 0x0205, 2, u"", false},                    // right button up
        {{VK_CONTROL, VK_CAPITAL}, 0x0208, 4, u"", true},
    };
    for (const row& r : rows) {
        seen.clear();
        style(u"Line");
        pointer_at(60, 60);
        for (int k : r.keys) {
            if (k == VK_SHIFT || k == VK_CONTROL) platform_inject_key(k, true);
            else key(k);
        }
        if (r.button) move(60, 60, r.button);
        run_locator(loc);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].numbers[4], r.code_button);
        EXPECT_EQ(seen[0].key, r.name);
        EXPECT_EQ(seen[0].numbers[5] != 0, r.shift);
        for (int k : {VK_SHIFT, VK_CONTROL})
            if (GetKeyState(k) < 0) platform_inject_key(k, false);
        pump();
    }
}

TEST_F(GuiLocator, ArrowKeysMoveThePointerByTenOrOneWithCtrl) {
    style(u"Point");
    POINT p = pointer_at(100, 100);
    key(VK_RIGHT);
    key(VK_DOWN);
    run_locator(loc);   // nothing ends it: the queue runs dry and the run ends as Escape would
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, p.x + 10);
    EXPECT_EQ(now.y, p.y + 10);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].key, u"Esc");
    seen.clear();
    platform_inject_key(VK_CONTROL, true);
    key(VK_LEFT);
    key(VK_UP);
    move(0, 0, WM_LBUTTONUP);
    run_locator(loc);
    GetCursorPos(&now);
    EXPECT_EQ(now.x, p.x + 9);
    EXPECT_EQ(now.y, p.y + 9);
    ASSERT_EQ(seen.size(), 1u);
    // a Point: the place of the pointer, no extent
    EXPECT_EQ(seen[0].numbers[0], 109);
    EXPECT_EQ(seen[0].numbers[1], 109);
    EXPECT_EQ(seen[0].numbers[2], 0);
    EXPECT_EQ(seen[0].numbers[3], 0);
}

}  // namespace gui_locator_test
