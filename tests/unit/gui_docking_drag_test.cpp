// The docking drag frame's exchange with queued input on the layer: the
// messages the dragged window and the candidates get, Escape and Ctrl, a
// target passing the offer to its parent, the halftone frame on the screen,
// and FrameRgn's band.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/docking_drag.h"
#include "../../platform/gdi/gdi_frame.h"
#include "../../platform/gdi/gdi_shapes.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/screen_surface.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_docking_drag_test {

using window_test_support::Canvas;
using window_test_support::pump;
using window_test_support::rows;

namespace {

// Runs docking_drag against two window procedures that record the docking messages they get and
// answer from globals a test sets. The drag takes its input from the message queue, so a test
// queues the moves and the release, or injects a key, before the call and reads the log after it
// returns. The targets are asked first whether they take the kind and where the window would go;
// the dragged window then hears one outcome: dock, float or cancel. SetUp puts the log and the
// answers back, since they outlive a test.
struct heard {
    HWND to;
    unsigned msg;
    WPARAM wp;
    RECT rect;
};
std::vector<heard> log;
// It stays -1 until a target is asked where the window would go, so a test can tell "not asked"
// from "asked, but nothing drawn".
int marked = -1;   // screen pixels marked while the frame moved

// How the candidates answer: 3124 and 3125 by these, 3126 by the dragged window.
LRESULT takes = 1, shows = 1, docks = 1;
RECT shown{0, 0, 0, 0};
// The window whose offer is answered with 1 whatever docks holds; 0 means no such window.
HWND parent_target = 0;

int marked_pixels() {
    int w, h;
    const std::vector<uint32_t>* px = platform_screen_pixels(&w, &h);
    int k = 0;
    // The mask drops the top byte, so only the colour counts; a white screen gives 0.
    for (uint32_t c : *px) k += (c & 0xFFFFFF) != 0xFFFFFF;
    return k;
}

LRESULT dragged_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case DOCK_MAY_START: case DOCK_ADJUST_START: case DOCK_SELF_TARGET: case DOCK_FLOATING_SIZE:
            return 0;
        case DOCK_INTO: {
            // The rectangle is copied into the log, because lp only points at the drag's own
            // state.
            log.push_back({w, msg, wp, reinterpret_cast<docking_state*>(lp)->rect});
            // a child target sends the offer on to its parent
            return wp && HWND(wp) != parent_target ? docks : 1;
        }
        case DOCK_FLOAT_AT: log.push_back({w, msg, wp, *reinterpret_cast<RECT*>(lp)}); return 0;
        case DOCK_CANCELLED: log.push_back({w, msg, wp, {}}); return 0;
        case WM_MOUSEMOVE: break;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

LRESULT target_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case DOCK_TAKES_KIND: log.push_back({w, msg, wp, {}}); return takes;
        case DOCK_SHOW_WHERE: {
            auto* s = reinterpret_cast<docking_state*>(lp);
            EXPECT_EQ(s->code, -2);
            s->rect = shown;
            // The pixels are counted here because this runs inside the drag, while the frame is
            // up; the test itself gets control back only after the frame has been removed.
            marked = marked_pixels();
            return shows;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

struct GuiDockingDrag : ::testing::Test {
    HWND dragged = 0, target = 0, inner = 0;
    void SetUp() override {
        platform_windows_reset();
        platform_reset_facts();
        platform_screen_clear();
        WNDCLASSW a{};
        a.lpfnWndProc = dragged_proc;
        a.lpszClassName = u"DockDragged";
        RegisterClassW(&a);
        WNDCLASSW b{};
        b.lpfnWndProc = target_proc;
        b.lpszClassName = u"DockTarget";
        RegisterClassW(&b);
        // On the screen the target covers x 400 to 700 and y 100 to 400. A popup without a border
        // has its client area at its corner, so the child at (10, 10) covers 410 to 510 by 110 to
        // 210.
        target = CreateWindowExW(0, u"DockTarget", u"T", WS_POPUP | WS_VISIBLE, 400, 100, 300, 300, 0, 0, 0, nullptr);
        inner = CreateWindowExW(0, u"DockTarget", u"I", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, target, 0, 0, nullptr);
        dragged = CreateWindowExW(0, u"DockDragged", u"D", WS_POPUP | WS_VISIBLE, 50, 50, 120, 80, 0, 0, 0, nullptr);
        log.clear();
        takes = shows = docks = 1;
        shown = RECT{410, 110, 510, 210};
        parent_target = 0;
        marked = -1;
    }
    void TearDown() override {
        // An ASSERT that fails leaves the test before its own key release, so Ctrl is let go here
        // or it would still be down for the next test.
        if (GetKeyState(VK_CONTROL) < 0) platform_inject_key(VK_CONTROL, false);
        pump();
        platform_windows_reset();
    }
    // The cursor starts at (60, 60); moves go to the dragged window (it has the capture).
    void queue_moves(POINT to, bool release = true) {
        SetCursorPos(60, 60);
        // Mouse messages carry client coordinates: with the dragged window at (50, 50), the screen
        // point (600, 300) is sent as (550, 250).
        POINT c = to;
        ScreenToClient(dragged, &c);
        PostMessageW(dragged, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        // Without the release something else has to end the drag, such as Escape, which must then
        // be injected before docking_drag is called.
        if (release) PostMessageW(dragged, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    }
    std::vector<unsigned> dragged_heard() {
        std::vector<unsigned> out;
        for (auto& h : log)
            if (h.to == dragged) out.push_back(h.msg);
        return out;
    }
};

}  // namespace

TEST_F(GuiDockingDrag, ReleaseOverATargetDocksIntoIt) {
    queue_moves(POINT{600, 300});   // over the target, outside its child
    docking_drag(dragged, 7, 9);
    // The list is compared whole, so a float or a cancel besides the docking would fail too.
    ASSERT_EQ(dragged_heard(), std::vector<unsigned>{DOCK_INTO});
    EXPECT_EQ(log.back().wp, WPARAM(target));
    EXPECT_EQ(log.back().rect.left, shown.left) << "the state the target wrote";
    EXPECT_EQ(log.front().wp, WPARAM(9)) << "the caller's second value comes first in the kind query";
    EXPECT_GT(marked, 0) << "the frame was on the screen";
    EXPECT_EQ(marked_pixels(), 0) << "and is gone";
    EXPECT_EQ(GetCapture(), HWND(0));
    RECT r;
    GetWindowRect(dragged, &r);
    // dragged_proc only records the offer and moves nothing, so an unchanged left edge shows that
    // docking_drag did not move the window either.
    EXPECT_EQ(r.left, 50) << "the docking itself is the window's";
}

TEST_F(GuiDockingDrag, EscapeCancelsAndCtrlFloats) {
    struct row {
        bool escape, ctrl;
        unsigned last;
    };
    const row rows_[] = {{true, false, DOCK_CANCELLED}, {false, true, DOCK_FLOAT_AT}};
    for (const row& r : rows_) {
        log.clear();
        if (r.ctrl) platform_inject_key(VK_CONTROL, true);
        queue_moves(POINT{600, 300}, !r.escape);
        if (r.escape) {
            // An injected key goes to the window with the focus, so the dragged window needs it
            // for the drag to see Escape.
            SetFocus(dragged);
            platform_inject_key(VK_ESCAPE, true);
        }
        docking_drag(dragged, 0, 0);
        ASSERT_FALSE(dragged_heard().empty());
        EXPECT_EQ(dragged_heard().back(), r.last);
        for (auto& h : log) EXPECT_NE(h.msg, unsigned(DOCK_INTO));
        if (r.ctrl) {
            // the frame followed the cursor from (60, 60) to (600, 300)
            EXPECT_EQ(log.back().rect.left, 50 + 540);
            EXPECT_EQ(log.back().rect.top, 50 + 240);
            platform_inject_key(VK_CONTROL, false);
        } else {
            platform_inject_key(VK_ESCAPE, false);
        }
        // Empties the queue between the rows, so that key messages left by one do not reach the
        // next drag.
        pump();
        EXPECT_EQ(marked_pixels(), 0);
    }
}

TEST_F(GuiDockingDrag, AnAnswerOfTwoPassesTheOfferToTheParent) {
    parent_target = target;
    docks = 2;
    queue_moves(POINT{450, 150});   // over the child
    docking_drag(dragged, 0, 0);
    std::vector<WPARAM> offered;
    for (auto& h : log)
        if (h.msg == DOCK_INTO) offered.push_back(h.wp);
    // The order matters: the child under the cursor is offered first, and its parent only after
    // the answer of 2.
    EXPECT_EQ(offered, (std::vector<WPARAM>{WPARAM(inner), WPARAM(target)}));
}

TEST_F(GuiDockingDrag, NoTakerFloatsTheWindow) {
    takes = 0;
    queue_moves(POINT{600, 300});
    docking_drag(dragged, 0, 0);
    EXPECT_EQ(dragged_heard(), std::vector<unsigned>{DOCK_FLOAT_AT});
}

TEST(FrameRgn, PaintsTheBandInsideTheEdge) {
    Canvas c(8, 7);
    // The right and bottom edges are exclusive, so the region is 6 by 5 pixels. A band 2 wide and
    // 1 high leaves a hole of 6 - 4 = 2 columns by 5 - 2 = 3 rows.
    HRGN g = CreateRectRgn(1, 1, 7, 6);
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(FrameRgn(c.dc, g, black, 2, 1), 1);
    EXPECT_EQ(c.picture(), rows({"........",
                                 ".######.",
                                 ".##..##.",
                                 ".##..##.",
                                 ".##..##.",
                                 ".######.",
                                 "........"}));
    SetROP2(c.dc, R2_XORPEN);
    HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
    FrameRgn(c.dc, g, white, 2, 1);   // XOR with white inverts: the band is white again
    // An all-white picture also proves that the hole and the outside were left alone, since XOR
    // would have turned their white pixels black.
    EXPECT_EQ(c.picture(), rows({"........", "........", "........", "........", "........", "........", "........"}));
    DeleteObject(g);
}

}  // namespace gui_docking_drag_test
