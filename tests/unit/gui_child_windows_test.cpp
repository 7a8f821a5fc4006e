// Child windows of objects: edges anchored to their parent's far edges or
// held in place (measured when the program places a window, applied after
// the coordinate placement when the parent is resized), and the parent's
// redraw where a control moves.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/child_anchor.h"
#include "../../gui/coords.h"
#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_rec.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_child_windows_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;
using window_test_support::window;

namespace {

struct GuiChildWindows : window_test_support::gui_test {
    int form = 0, button = 0;
    void SetUp() override {
        gui_test::SetUp();
        // a 300 × 200 client area; the button's right edge 10 from its right
        form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
        button = pixel_object(GC_BUTTON, form, 20, 200, 30, 90);
    }
    void TearDown() override { gui_windows_reset(); }
};

TEST_F(GuiChildWindows, AnchoredEdgesKeepTheirDistanceOrTheirPlace) {
    struct row {
        anchor_modes modes;
        RECT placed;   // what the coordinate placement computed
        RECT expect;   // in a 500 × 400 parent
    };
    const row rows[] = {
        {{0, 0, 0, ANCHOR_FAR}, {300, 40, 400, 100}, {300, 40, 490, 100}},
        {{0, ANCHOR_FIXED, 0, ANCHOR_FAR}, {300, 40, 400, 100}, {200, 40, 490, 100}},   // stretches
        {{ANCHOR_FAR, 0, ANCHOR_FAR, 0}, {300, 40, 400, 100}, {300, 220, 400, 250}},
        {{0, 0, 0, 0}, {300, 40, 400, 100}, {300, 40, 400, 100}},   // only the placement
    };
    for (const row& r : rows) {
        HWND b = window(button);
        EXPECT_EQ(position_child_window(b, &r.modes), 1);
        RECT got = r.placed;
        EXPECT_EQ(apply_child_anchors(b, &got, SIZE{500, 400}), 1);
        EXPECT_EQ(got.left, r.expect.left);
        EXPECT_EQ(got.top, r.expect.top);
        EXPECT_EQ(got.right, r.expect.right);
        EXPECT_EQ(got.bottom, r.expect.bottom);
    }
    child_anchor_record* a = child_anchor_get(window(button));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->top, 200 - 20) << "an inactive record keeps its last values";
    child_anchor_remove(window(button));
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(apply_child_anchors(window(button), &untouched, SIZE{500, 400}), 0) << "no record";
    EXPECT_EQ(untouched.right, 3);
}

// The form resized by the user: the placement by coordinates first, then the
// anchors; a Posn given by the program measures the distances again.
TEST_F(GuiChildWindows, ResizingTheParentAndMovingTheChild) {
    anchor_modes right_far{0, 0, 0, ANCHOR_FAR};
    position_child_window(window(button), &right_far);
    HWND fw = window(form);
    RECT wr;
    GetWindowRect(fw, &wr);
    MoveWindow(fw, wr.left, wr.top, wr.right - wr.left + 200, wr.bottom - wr.top, 1);
    RECT r = window_of(window(button))->rect;
    EXPECT_EQ(r.right, 490) << "scaled with the form, then anchored";
    // the program moves the button: its new distance from the right is kept
    gui_store(button, REC_PROPS + PX_POSN, pair(20, 100));
    gui_window_sync(button, PX_POSN);
    r = window_of(window(button))->rect;
    int distance = 500 - r.right;
    GetWindowRect(fw, &wr);
    MoveWindow(fw, wr.left, wr.top, wr.right - wr.left - 100, wr.bottom - wr.top, 1);
    r = window_of(window(button))->rect;
    EXPECT_EQ(400 - r.right, distance);
}

// Top-level forms belong to the root's window; a form of a form to that form.
TEST_F(GuiChildWindows, FormsOfTheRootAreOwnedByItsWindow) {
    HWND fw = window(form);
    EXPECT_EQ(GetWindow(fw, GW_OWNER), gui_root_window());
    EXPECT_TRUE(GetWindowLongPtrW(fw, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_FALSE(GetWindowLongPtrW(fw, GWL_STYLE) & WS_CHILD);
    int inner = pixel_object(GC_FORM, form, 10, 10, 50, 50);
    EXPECT_EQ(GetWindow(window(inner), GW_OWNER), fw);
    EXPECT_FALSE(GetWindowLongPtrW(window(inner), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    RECT r;
    GetWindowRect(fw, &r);
    EXPECT_GT(r.left, -100) << "on the screen, not where the root's window hides";
}

// A Form's frame from its properties: a caption when it moves or has any
// button; a popup without caption when it has nothing.
TEST_F(GuiChildWindows, AFormsFrameFollowsItsButtonsAndMoveable) {
    struct row {
        int max, min, sys, moveable, sizeable;
        uint32_t expect;
    };
    // the caption's own bit: WS_CAPTION shares WS_BORDER with Sizeable
    const uint32_t CAP = WS_DLGFRAME;
    const uint32_t all = CAP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_POPUP;
    const row rows[] = {
        {1, 1, 1, 1, 1, CAP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME},
        {0, 0, 0, 0, 0, WS_POPUP},
        {0, 0, 0, 0, 1, WS_POPUP | WS_THICKFRAME},
        {0, 0, 0, 1, 0, CAP},
        {0, 1, 0, 0, 0, CAP | WS_MINIMIZEBOX},
        {0, 0, 1, 0, 1, CAP | WS_SYSMENU | WS_THICKFRAME},
    };
    for (const row& r : rows) {
        int f = gui_new_record(GC_FORM, 1, nullptr);
        gui_other_store(f, gui_property_id(u"MaxButton"), int_scalar_from_i64(r.max));
        gui_other_store(f, gui_property_id(u"MinButton"), int_scalar_from_i64(r.min));
        gui_other_store(f, gui_property_id(u"SysMenu"), int_scalar_from_i64(r.sys));
        give(f, PX_MOVEABLE, int_scalar_from_i64(r.moveable));
        give(f, PX_SIZEABLE, int_scalar_from_i64(r.sizeable));
        gui_window_make(f);
        uint32_t style = uint32_t(GetWindowLongPtrW(window(f), GWL_STYLE));
        EXPECT_EQ(style & all, r.expect) << r.max << r.min << r.sys << r.moveable << r.sizeable;
        EXPECT_TRUE(style & WS_CLIPCHILDREN);
    }
}

// Border 2 and 3 give a Form a dialog frame or a tool window's caption; its
// Posn and Size stay its client area.
TEST_F(GuiChildWindows, AFormsBorderChoosesItsExtendedFrame) {
    struct row {
        int border;
        uint32_t ex;
    };
    const row rows[] = {{0, 0}, {2, WS_EX_DLGMODALFRAME}, {3, WS_EX_TOOLWINDOW}};
    for (const row& r : rows) {
        int f = gui_new_record(GC_FORM, 1, nullptr);
        give(f, PX_COORD, gui_text_value(u"Pixel"));
        give(f, PX_POSN, pair(30, 40));
        give(f, PX_SIZE, pair(100, 200));
        give(f, PX_BORDER, int_scalar_from_i64(r.border));
        gui_window_make(f);
        uint32_t ex = uint32_t(GetWindowLongPtrW(window(f), GWL_EXSTYLE));
        EXPECT_EQ(ex & (WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW), r.ex) << r.border;
        RECT c;
        GetClientRect(window(f), &c);
        EXPECT_EQ(c.right - c.left, 200) << r.border;
        EXPECT_EQ(c.bottom - c.top, 100) << r.border;
        POINT at{0, 0};
        ClientToScreen(window(f), &at);
        EXPECT_EQ(at.x, 40) << r.border;
        EXPECT_EQ(at.y, 30) << r.border;
    }
}

// An MDI child goes through its MDIClient (WM_MDIDESTROY), which activates
// the next child, never straight to DestroyWindow.
WNDPROC client_proc = nullptr;
std::vector<HWND> mdi_destroyed;
LRESULT recording_client(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MDIDESTROY) mdi_destroyed.push_back(HWND(wp));
    return CallWindowProcW(client_proc, w, msg, wp, lp);
}

TEST_F(GuiChildWindows, AnMdiChildGoesThroughItsClient) {
    int m = gui_new_record(CC_MDICLIENT, form, nullptr);
    gui_window_make(m);
    int first = pixel_object(GC_SUBFORM, m, 0, 0, 50, 50);
    int second = pixel_object(GC_SUBFORM, m, 10, 10, 50, 50);
    HWND client = window(m), gone = window(second);
    client_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(client, GWLP_WNDPROC));
    SetWindowLongPtrW(client, GWLP_WNDPROC, intptr_t(recording_client));
    mdi_destroyed.clear();
    SendMessageW(client, WM_MDIACTIVATE, WPARAM(gone), 0);
    ASSERT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), gone);
    gui_window_drop(second);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(mdi_destroyed, std::vector<HWND>{gone});
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), window(first));
    // a plain child goes by DestroyWindow
    gui_window_drop(button);
    EXPECT_EQ(mdi_destroyed.size(), 1u);
    SetWindowLongPtrW(client, GWLP_WNDPROC, intptr_t(client_proc));
}

// A control that really moves has its parent redraw both places; a change
// that neither moves nor sizes it, or asks for no redraw, leaves the parent.
TEST_F(GuiChildWindows, AMovingControlHasItsParentRedrawBothPlaces) {
    struct row {
        int x, y, cx, cy;
        unsigned flags;
        RECT dirty;   // the parent's update rectangle afterwards (empty: none)
    };
    const row rows[] = {
        {150, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {150, 20, 290, 50}},
        {200, 20, 90, 60, SWP_NOMOVE | SWP_NOZORDER, {200, 20, 290, 80}},
        {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {0, 0, 0, 0}},
        {100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW, {0, 0, 0, 0}},
        {200, 20, 90, 30, SWP_NOZORDER, {0, 0, 0, 0}},   // the same rectangle
    };
    HWND fw = window(form), b = window(button);
    for (const row& r : rows) {
        SetWindowPos(b, 0, 200, 20, 90, 30, SWP_NOZORDER | SWP_NOREDRAW);
        ValidateRect(fw, nullptr);
        SetWindowPos(b, 0, r.x, r.y, r.cx, r.cy, r.flags);
        RECT u{0, 0, 0, 0};
        GetUpdateRect(fw, &u, 0);
        EXPECT_EQ(u.left, r.dirty.left) << r.flags;
        EXPECT_EQ(u.top, r.dirty.top) << r.flags;
        EXPECT_EQ(u.right, r.dirty.right) << r.flags;
        EXPECT_EQ(u.bottom, r.dirty.bottom) << r.flags;
    }
}

}  // namespace

}  // namespace gui_child_windows_test
