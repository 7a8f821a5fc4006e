// The control rows about a window's frame and the presses and moves around
// it: a background painted where it is asked, the capture let go, the cursor
// put at a point, a drag started from the frame, and a combo's list closed
// by the program told to its form once.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../../gui/drag_objects.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_control_frame_rows_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

constexpr unsigned PAINT_BACKGROUND = 2165, RELEASE_CAPTURE = 2147, MOVE_CURSOR = 2159;
constexpr int WE_CLOSEUP = 46, COLOR_WINDOWFRAME = 6;

std::vector<int> raised;
int note_event(const gui_raised_event& e) {
    raised.push_back(e.event);
    return 0;
}
std::vector<WPARAM> commands;   // the WM_COMMANDs the form heard, with a window in lParam
std::vector<LPARAM> command_windows;
WNDPROC form_own = nullptr;
LRESULT listening_form(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) commands.push_back(wp), command_windows.push_back(lp);
    return CallWindowProcW(form_own, w, msg, wp, lp);
}

struct ControlFrameRows : window_test_support::gui_test {
    int form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        saved = gui_raise_event;
        gui_raise_event = note_event;
        raised.clear();
        form = pixel_object(GC_FORM, 1, 50, 50, 300, 400);
        pump();
    }
    void TearDown() override {
        drag_objects_reset();
        gui_raise_event = saved;
        gui_windows_reset();
    }
};

}  // namespace

// The background goes into the context and rectangle given, and nowhere else.
TEST_F(ControlFrameRows, TheBackgroundIsPaintedIntoTheGivenRectangle) {
    struct row {
        const char16_t* style;
        COLORREF want;
    } rows[] = {{u"BlackBox", GetSysColor(COLOR_WINDOWFRAME)}, {u"WhiteBox", GetSysColor(COLOR_WINDOW)}};
    for (const row& r : rows) {
        int s = pixel_object(GC_STATIC, form, 10, 10, 40, 40);
        give(s, PX_STYLE, gui_text_value(r.style));
        HWND w = window(s);
        ASSERT_TRUE(w);
        pump();
        HDC dc = GetDC(w);
        RECT at{2, 2, 6, 6};
        const COLORREF away = RGB(1, 2, 3);
        SetPixel(dc, 3, 3, away);
        SetPixel(dc, 20, 20, away);
        EXPECT_EQ(SendMessageW(w, PAINT_BACKGROUND, WPARAM(dc), LPARAM(&at)), 1);
        EXPECT_EQ(GetPixel(dc, 3, 3), r.want);
        EXPECT_EQ(GetPixel(dc, 20, 20), away) << "outside the rectangle";
        ReleaseDC(w, dc);
        DestroyWindow(w);
    }
}

TEST_F(ControlFrameRows, TheCaptureIsLetGoAndTheCursorPutAtAPoint) {
    int b = pixel_object(GC_BUTTON, form, 10, 20, 24, 80);
    HWND w = window(b);
    ASSERT_TRUE(w);
    SetCapture(w);
    EXPECT_EQ(SendMessageW(w, RELEASE_CAPTURE, 0, 0), 0);
    EXPECT_EQ(GetCapture(), HWND(0));
    raised.clear();
    SendMessageW(w, MOVE_CURSOR, 0, LPARAM((7 << 16) | 5));
    POINT want{5, 7}, at{};
    ClientToScreen(w, &want);
    GetCursorPos(&at);
    EXPECT_EQ(at.x, want.x);
    EXPECT_EQ(at.y, want.y);
    EXPECT_NE(std::find(raised.begin(), raised.end(), WE_MOUSEMOVE), raised.end()) << "heard as a mouse move";
}

// A press on the frame of a Moveable object drags it; another's is the default's.
TEST_F(ControlFrameRows, APressOnTheFrameDragsAMoveableObject) {
    for (bool moveable : {false, true}) {
        int b = pixel_object(GC_BUTTON, form, 10, 20, 24, 80);
        if (moveable) give(b, PX_MOVEABLE, int_scalar_from_i64(1));
        HWND w = window(b);
        ASSERT_TRUE(w);
        POINT p{0, 0};
        ClientToScreen(w, &p);
        SendMessageW(w, WM_NCLBUTTONDOWN, 0, LPARAM((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x)));
        EXPECT_EQ(drag_running() && dragged_object() == b, moveable) << moveable;
        drag_objects_reset();
        DestroyWindow(w);
    }
}

TEST_F(ControlFrameRows, AComboClosedByTheProgramTellsItsFormOnce) {
    int c = pixel_object(CC_COMBO, form, 10, 10, 24, 100);
    HWND w = window(c), f = window(form);
    ASSERT_TRUE(w && f);
    SendMessageW(w, 2214, 1, 0);
    ASSERT_NE(SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0), 0);
    form_own = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(f, GWLP_WNDPROC, intptr_t(listening_form)));
    commands.clear(), command_windows.clear(), raised.clear();
    SendMessageW(w, CB_SHOWDROPDOWN, 0, 0);
    SetWindowLongPtrW(f, GWLP_WNDPROC, intptr_t(form_own));
    EXPECT_EQ(SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0), 0);
    bool told = false;
    for (size_t i = 0; i < commands.size(); i++)
        if (commands[i] == WPARAM(CBN_CLOSEUP) << 16 && command_windows[i] == LPARAM(w)) told = true;
    EXPECT_TRUE(told) << "the form hears the list closed, with no identifier";
    EXPECT_EQ(std::count(raised.begin(), raised.end(), WE_CLOSEUP), 1);
    RECT r;
    EXPECT_TRUE(GetUpdateRect(w, &r, 0)) << "drawn again";
}

}  // namespace gui_control_frame_rows_test

namespace gui_control_frame_rows_test {

// When its frame paints, a visible control with an edge of its parent's has
// the parent draw it just outside the window; a hidden one draws nothing.
TEST_F(ControlFrameRows, AFramePaintDrawsTheParentsEdgeRoundAVisibleControl) {
    for (int cls : {int(GC_STATIC), int(CC_TREEVIEW)}) {
        for (bool shown : {true, false}) {
            int c = pixel_object(cls, form, 40, 40, 30, 60);
            gui_other_store(c, gui_property_id(u"EdgeStyle"), gui_text_value(u"Plinth"));
            HWND w = window(c), f = window(form);
            ASSERT_TRUE(w);
            pump();
            if (!shown) ShowWindow(w, SW_HIDE);
            UpdateWindow(f);
            const COLORREF scribble = RGB(1, 2, 3);
            HDC dc = GetDC(f);
            SetPixel(dc, 39, 50, scribble);   // one pixel left of the window: the edge's
            ReleaseDC(f, dc);
            EXPECT_EQ(SendMessageW(w, WM_NCPAINT, 1, 0), 0) << cls;
            dc = GetDC(f);
            EXPECT_EQ(GetPixel(dc, 39, 50) != scribble, shown) << cls << " shown " << shown;
            ReleaseDC(f, dc);
            DestroyWindow(w);
            pump();
        }
    }
}

}  // namespace gui_control_frame_rows_test
