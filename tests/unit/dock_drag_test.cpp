// A docker's window dragged by its caption with injected mouse input: beyond
// the drag rectangle the drag frame runs and the window docks where the host
// takes its key (or floats at the frame); a short press only focuses it.
#include <gtest/gtest.h>
#include <vector>
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/dock.h"
#include "../../session/dock_drag_start.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "test_support.h"
#include "window_test_support.h"

namespace dock_drag_test {

namespace {

LRESULT tool_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

HWND create_tool(uint32_t, dock_create_request* c) {
    int x = c->x == DOCK_DEFAULT ? 0 : c->x, y = c->y == DOCK_DEFAULT ? 0 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 100 : c->width, cy = c->height == DOCK_DEFAULT ? 100 : c->height;
    return CreateWindowExW(0, u"DockDragTool", u"Tool", c->style & ~WS_VISIBLE, x, y, cx, cy, c->parent, 0, 0,
                           nullptr);
}

docker_create_fn callback_for(uint32_t) { return create_tool; }

// Input is queued ahead of time here: the cursor is put where each mouse
// message says as it is taken, as a live cursor would be.
HHOOK follow = 0;
LRESULT follow_cursor(int code, WPARAM wp, LPARAM lp) {
    auto* m = reinterpret_cast<MSG*>(lp);
    if (m && (m->message == WM_MOUSEMOVE || m->message == WM_LBUTTONUP || m->message == 0x00A1)) {
        POINT p{int16_t(m->lParam & 0xFFFF), int16_t((m->lParam >> 16) & 0xFFFF)};
        if (m->message != 0x00A1 && m->hwnd) ClientToScreen(m->hwnd, &p);
        SetCursorPos(p.x, p.y);
    }
    return CallNextHookEx(follow, code, wp, lp);
}

struct DockDrag : ::testing::Test {
    HWND frame = 0, pane = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        platform_reset_facts();
        docker_unregister_all();
        dock_state_clear();
        splitter_install();
        dock_init();
        dock_drag_loop = dock_drag_run;
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DockDragFrame";
        RegisterClassW(&wc);
        wc.lpfnWndProc = tool_proc;
        wc.lpszClassName = u"DockDragTool";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"DockDragFrame", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
        pane = CreateWindowExW(0, u"DockDragTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0, nullptr);
        session_frame = frame;
        dock_register_startup(callback_for);
        ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
        follow = SetWindowsHookExW(WH_GETMESSAGE, follow_cursor, 0, GetCurrentThreadId());
    }
    void TearDown() override {
        ReleaseCapture();
        UnhookWindowsHookEx(follow);
        dock_drag_loop = nullptr;
        dock_exit();
        session_frame = 0;
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
    }
    HWND tool() { return docker_window(docker_find_by_key(DOCK_KEY_SISTACK)); }
    // A floating SIstack beside the frame, pressed on its caption, the mouse
    // then moved through the points and released at the last.
    HWND press_and_move(std::vector<POINT> path) {
        RECT beside{820, 100, 1000, 300};
        HWND w = docker_show(0, DOCK_KEY_SISTACK, &beside);
        if (!w) return 0;
        PostMessageW(w, 0x00A1 /* WM_NCLBUTTONDOWN */, WPARAM(HTCAPTION), MAKELPARAM(900, 105));
        SetCapture(w);   // the press holds the mouse
        for (POINT p : path) platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, MK_LBUTTON);
        POINT end = path.empty() ? POINT{900, 105} : path.back();
        platform_inject_mouse(WM_LBUTTONUP, end.x, end.y, 0);
        window_test_support::pump();
        return w;
    }
};

}  // namespace

TEST_F(DockDrag, CaptionDraggedOverTheFrameDocksWhereItsKeyIsTaken) {
    struct row {
        uint32_t mask;   // the frame's accepted keys
        bool docked;
    } rows[] = {
        {DOCK_KEY_DEBUGGER, false},   // 0x80000002 is not within 0x80000001: floats at the frame
        {0xFFFFFFFFu, true},          // and, re-shown after its move, is still Dockable
    };
    for (const row& r : rows) {
        if (HWND old = tool()) DestroyWindow(old);
        dock_host_of(frame)->mask = r.mask;
        HWND before = press_and_move({{880, 120}, {400, 300}, {10, 300}});
        ASSERT_NE(before, 0u);
        HWND now = tool();
        ASSERT_NE(now, 0u);
        EXPECT_EQ(docker_find_by_key(DOCK_KEY_SISTACK)->option, -1);
        if (r.docked) {
            EXPECT_EQ(GetParent(now), frame);
            EXPECT_TRUE(docker_find_by_key(DOCK_KEY_SISTACK)->flags & DKF_DOCKED);
            RECT in;
            GetWindowRect(now, &in);
            EXPECT_EQ(in.left, 0) << "docked on the left edge";
            EXPECT_LT(in.right, 400);
            continue;
        }
        EXPECT_EQ(now, before);
        EXPECT_FALSE(is_child_window(now));
        RECT at;
        GetWindowRect(now, &at);
        EXPECT_LT(at.left, 400) << "moved to the frame";
    }
}

TEST_F(DockDrag, ShortPressOnlyFocuses) {
    SetFocus(pane);
    HWND w = press_and_move({{901, 106}});   // within the drag rectangle
    ASSERT_NE(w, 0u);
    EXPECT_EQ(tool(), w);
    EXPECT_FALSE(is_child_window(w));
    RECT at;
    GetWindowRect(w, &at);
    EXPECT_EQ(at.left, 820);
    EXPECT_TRUE(dock_window_active(w, GetFocus()));
    EXPECT_EQ(SendMessageW(w, DKM_BEGIN_DRAG, WPARAM(-1), MAKELPARAM(900, 105)), -1) << "nothing queued: a click";
}

}  // namespace dock_drag_test
