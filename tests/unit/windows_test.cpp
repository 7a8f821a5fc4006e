// The window layer: the order of messages around creation, showing, focus
// and destruction; frames and client areas; queues across threads; timers on
// the test clock; hooks; painting into the surfaces; leave tracking; sends
// whose waiting frames a long jump leaves.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>

#include <string>
#include <thread>

#include "../../platform/windows/controls.h"
#include "../../platform/windows/winapi.h"
#include "idlewait.h"

namespace windows_test {

namespace {

std::string trace;

const char* name_of(unsigned m) {
    switch (m) {
        case WM_NCCREATE: return "NCCREATE";
        case WM_NCCALCSIZE: return "NCCALCSIZE";
        case WM_CREATE: return "CREATE";
        case WM_SIZE: return "SIZE";
        case WM_MOVE: return "MOVE";
        case WM_SHOWWINDOW: return "SHOWWINDOW";
        case WM_WINDOWPOSCHANGING: return "POSCHANGING";
        case WM_WINDOWPOSCHANGED: return "POSCHANGED";
        case WM_ACTIVATEAPP: return "ACTIVATEAPP";
        case WM_NCACTIVATE: return "NCACTIVATE";
        case WM_ACTIVATE: return "ACTIVATE";
        case WM_SETFOCUS: return "SETFOCUS";
        case WM_KILLFOCUS: return "KILLFOCUS";
        case WM_DESTROY: return "DESTROY";
        case WM_NCDESTROY: return "NCDESTROY";
        case WM_PARENTNOTIFY: return "PARENTNOTIFY";
        case WM_ENABLE: return "ENABLE";
        case WM_CAPTURECHANGED: return "CAPTURECHANGED";
        default: return nullptr;
    }
}

LRESULT logging_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (const char* n = name_of(m)) {
        char16_t t[32];
        int len = int(DefWindowProcW(w, WM_GETTEXT, 32, LPARAM(t)));
        trace += std::string(t, t + len) + ":" + n + " ";
    }
    return DefWindowProcW(w, m, wp, lp);
}

struct WindowsTest : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        platform_reset_facts();
        WNDCLASSW wc{};
        wc.lpfnWndProc = logging_proc;
        wc.lpszClassName = u"Log";
        ASSERT_NE(RegisterClassW(&wc), 0);
        trace.clear();
    }
    void TearDown() override {
        platform_windows_reset();
        platform_clock_use_test(false);
    }
};

}  // namespace

TEST_F(WindowsTest, CreateShowFocusAndDestroyInOrder) {
    HWND a = CreateWindowExW(0, u"Log", u"A", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, 0, 0, 0, nullptr);
    ASSERT_GT(a, 512u);
    EXPECT_EQ(trace, ":NCCREATE A:NCCALCSIZE A:CREATE A:SIZE A:MOVE ");
    trace.clear();
    HWND b = CreateWindowExW(0, u"Log", u"B", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, a, 7, 0, nullptr);
    HWND c = CreateWindowExW(0, u"Log", u"C", WS_CHILD | WS_VISIBLE, 50, 0, 50, 50, b, 8, 0, nullptr);
    EXPECT_EQ(GetWindow(a, GW_CHILD), b);
    EXPECT_EQ(GetParent(c), b);
    EXPECT_EQ(GetAncestor(c, GA_ROOT), a);
    EXPECT_EQ(GetWindowLongPtrW(c, GWLP_ID), 8);
    trace.clear();
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(trace,
              "A:SHOWWINDOW A:POSCHANGING A:POSCHANGED A:ACTIVATEAPP A:NCACTIVATE A:ACTIVATE A:SETFOCUS ");
    trace.clear();
    SetFocus(c);
    EXPECT_EQ(trace, "A:KILLFOCUS C:SETFOCUS ");
    EXPECT_EQ(GetFocus(), c);
    trace.clear();
    EnableWindow(b, 0);  // the focus inside leaves
    EXPECT_EQ(trace, "C:KILLFOCUS B:ENABLE ");
    EXPECT_EQ(SetFocus(b), 0u);  // a disabled window takes no focus
    EnableWindow(b, 1);
    SetFocus(c);
    trace.clear();
    DestroyWindow(a);
    EXPECT_EQ(trace,
              "A:POSCHANGING A:POSCHANGED C:KILLFOCUS A:NCACTIVATE A:ACTIVATE A:ACTIVATEAPP A:DESTROY B:DESTROY "
              "C:DESTROY C:NCDESTROY B:NCDESTROY A:NCDESTROY ");
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(GetFocus(), 0u);
    HWND d = CreateWindowExW(0, u"Log", u"D", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    EXPECT_NE(d, a);  // never the number of a dead window
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
}

TEST_F(WindowsTest, AWindowThatRefusesCreationIsGone) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, unsigned m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_CREATE ? -1 : DefWindowProcW(w, m, wp, lp);
    };
    wc.lpszClassName = u"Refuse";
    RegisterClassW(&wc);
    EXPECT_EQ(CreateWindowExW(0, u"refuse", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(CreateWindowExW(0, u"Log", u"", WS_CHILD, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);  // no parent
    EXPECT_EQ(RegisterClassW(&wc), 0);  // the name is taken
}

TEST_F(WindowsTest, FramesInvertTheClientAreaExactly) {
    const uint32_t styles[] = {WS_OVERLAPPEDWINDOW, WS_POPUP, WS_POPUP | WS_BORDER, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                               WS_POPUP | WS_DLGFRAME, WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME,
                               WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL};
    const uint32_t exs[] = {0, WS_EX_CLIENTEDGE, WS_EX_TOOLWINDOW, WS_EX_DLGMODALFRAME, WS_EX_STATICEDGE | WS_EX_WINDOWEDGE};
    for (uint32_t s : styles)
        for (uint32_t ex : exs)
            for (int menu = 0; menu < 2; menu++) {
                RECT want{100, 50, 400, 250};
                RECT win = want;
                AdjustWindowRectEx(&win, s, menu, ex);
                HWND w = CreateWindowExW(ex, u"Log", u"", s, win.left, win.top, win.right - win.left,
                                         win.bottom - win.top, 0, menu, 0, nullptr);
                RECT cr;
                GetClientRect(w, &cr);
                POINT p{0, 0};
                ClientToScreen(w, &p);
                EXPECT_EQ(cr.right, 300) << std::hex << s << " " << ex << " " << menu;
                EXPECT_EQ(cr.bottom, 200) << std::hex << s << " " << ex << " " << menu;
                EXPECT_EQ(p.x, 100);
                EXPECT_EQ(p.y, 50);
                DestroyWindow(w);
            }
    RECT r{0, 0, 10, 10};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, 0, 0);
    EXPECT_EQ(r.top, -27);  // caption 23 and sizing frame 4
    EXPECT_EQ(r.left, -4);
}

// A thread's message queue ends with the thread: threads that each had one
// leave no descriptor behind.
TEST_F(WindowsTest, AThreadsQueueEndsWithTheThread) {
    auto open_descriptors = [] {
        int n = 0;
        for (int fd = 0; fd < 4096; fd++) n += fcntl(fd, F_GETFD) >= 0;
        return n;
    };
    MSG m;
    PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE);   // this thread's own queue is there already
    int before = open_descriptors();
    for (int i = 0; i < 3; i++) {
        std::thread t([] {
            MSG own;
            PeekMessageW(&own, 0, 0, 0, PM_NOREMOVE);
        });
        t.join();
    }
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(WindowsTest, PostedBeforeTimersBeforePaintsAndOtherThreadsWakeTheWait) {
    platform_clock_use_test(true, 1000);
    HWND w = CreateWindowExW(0, u"Log", u"W", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, 0, 0, 0, nullptr);
    SetTimer(w, 5, 100, nullptr);
    platform_clock_advance(100);
    PostMessageW(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
    EXPECT_EQ(m.message, WM_USER + 1);
    ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.wParam, 5u);
    ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
    EXPECT_EQ(m.message, WM_PAINT);  // shown, so not yet painted
    DispatchMessageW(&m);
    EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));  // the timer is due again only at 1200
    platform_clock_advance(100);
    EXPECT_TRUE(PeekMessageW(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
    SetTimer(w, 5, 50, nullptr);  // a new interval counts from now
    platform_clock_advance(49);
    EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    platform_clock_advance(1);
    EXPECT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
    KillTimer(w, 5);
    platform_clock_advance(1000);
    EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));

    std::thread other([w] {
        usleep(20000);
        PostMessageW(w, WM_USER + 2, 42, 0);
    });
    ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);  // blocks until the other thread posts
    EXPECT_EQ(m.message, WM_USER + 2);
    EXPECT_EQ(m.wParam, 42u);
    other.join();

    // A message sent from another thread runs on this one, in its wait.
    std::thread sender([w] { EXPECT_EQ(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0), 1); PostMessageW(w, WM_USER + 3, 0, 0); });
    ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
    EXPECT_EQ(m.message, WM_USER + 3);
    sender.join();
    PostQuitMessage(3);
    EXPECT_EQ(GetMessageW(&m, 0, 0, 0), 0);
    EXPECT_EQ(m.wParam, 3u);
}

namespace {

// A window procedure that leaves by a long jump, as an APL error leaves one.
std::jmp_buf jump_out;
constexpr unsigned JUMP = WM_USER + 7, ASK_BACK = WM_USER + 6, ASK = WM_USER + 8;
HWND jumping = 0;
std::atomic<LRESULT> asked_back{-1};

LRESULT jumping_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == JUMP) std::longjmp(jump_out, 1);
    return DefWindowProcW(w, m, wp, lp);
}

// The other thread's window: one message sends back to the jumping window.
LRESULT asking_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == ASK_BACK) {
        asked_back = SendMessageW(jumping, JUMP, 0, 0);
        return 9;
    }
    if (m == ASK) return 11;
    return DefWindowProcW(w, m, wp, lp);
}

}  // namespace

// This thread sends to another thread's window, whose procedure sends back
// to a window here, whose procedure jumps out past both waits. The frames
// that held the two records are gone: the send back is answered 0 when this
// thread next sends, so the other thread goes on, and later sends are
// answered as they should be (a record left in a frame that is gone would
// take the later send's answer, or never be answered).
TEST_F(WindowsTest, SendsAndServesThatALongJumpLeavesAreSettled) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = jumping_proc;
    wc.lpszClassName = u"Jumping";
    ASSERT_NE(RegisterClassW(&wc), 0);
    wc.lpfnWndProc = asking_proc;
    wc.lpszClassName = u"Asking";
    ASSERT_NE(RegisterClassW(&wc), 0);
    jumping = CreateWindowExW(0, u"Jumping", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    ASSERT_NE(jumping, HWND(0));
    asked_back = -1;
    std::atomic<HWND> asking{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        HWND w = CreateWindowExW(0, u"Asking", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
        asking = w;
        MSG m;
        while (!stop && GetMessageW(&m, 0, 0, 0) > 0) DispatchMessageW(&m);
        DestroyWindow(w);
    });
    while (!asking) std::this_thread::yield();
    volatile int jumped = 0;
    if (setjmp(jump_out) == 0) {
        SendMessageW(asking, ASK_BACK, 0, 0);
    } else {
        jumped = 1;
    }
    ASSERT_EQ(jumped, 1);
    LRESULT answers[3];
    for (LRESULT& a : answers) a = SendMessageW(asking, ASK, 0, 0);
    EXPECT_EQ(answers[0], 11);
    EXPECT_EQ(answers[1], 11);
    EXPECT_EQ(answers[2], 11);
    // the other thread's send was answered before it served ours
    if (asked_back != 0) {
        other.detach();   // it waits for good
        FAIL() << "the send back was never answered";
    }
    stop = true;
    PostMessageW(asking, WM_NULL, 0, 0);
    other.join();
}

TEST_F(WindowsTest, HooksSeeCreationAndKeysAndMayRefuse) {
    // statics for the captureless hooks; set again for a repeated run
    static int created, keys;
    created = keys = 0;
    HHOOK cbt = SetWindowsHookExW(WH_CBT, [](int code, WPARAM, LPARAM lp) -> LRESULT {
        if (code != HCBT_CREATEWND) return 0;
        created++;
        auto* c = reinterpret_cast<CBT_CREATEWNDW*>(lp);
        return c->lpcs->lpszName && c->lpcs->lpszName[0] == u'X';  // refuse names starting with X
    }, 0, 0);
    EXPECT_EQ(CreateWindowExW(0, u"Log", u"Xeno", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
    HWND w = CreateWindowExW(0, u"Log", u"ok", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
    EXPECT_EQ(created, 2);
    UnhookWindowsHookEx(cbt);
    HHOOK kb = SetWindowsHookExW(WH_KEYBOARD, [](int, WPARAM vk, LPARAM) -> LRESULT {
        keys++;
        return vk == VK_ESCAPE;
    }, 0, 0);
    SetFocus(w);
    platform_inject_key(VK_ESCAPE, true);
    platform_inject_key('A', true, u'a');
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM('A'));  // Escape was eaten by the hook
    EXPECT_EQ(keys, 2);
    EXPECT_TRUE(GetKeyState('A') & 0x8000);
    EXPECT_TRUE(GetAsyncKeyState(VK_ESCAPE) & 0x8000);
    TranslateMessage(&m);
    ASSERT_TRUE(PeekMessageW(&m, 0, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(u'a'));
    UnhookWindowsHookEx(kb);

    platform_inject_mouse(WM_LBUTTONDOWN, 5, 6, MK_LBUTTON);
    ASSERT_TRUE(PeekMessageW(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(m.hwnd, w);
    EXPECT_EQ(m.lParam, LPARAM(5 | 6 << 16));
}

TEST_F(WindowsTest, PaintingReachesTheTopLevelSurfaceInsideTheChild) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, unsigned m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m != WM_PAINT) return DefWindowProcW(w, m, wp, lp);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all{-100, -100, 100, 100};  // more than the client: clipped
        FillRect(dc, &all, HBRUSH(GetStockObject(BLACK_BRUSH)));
        EndPaint(w, &ps);
        return 0;
    };
    wc.lpszClassName = u"Black";
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassW(&wc);
    WNDCLASSW white{};
    white.lpfnWndProc = DefWindowProcW;
    white.lpszClassName = u"White";
    white.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&white);
    HWND top = CreateWindowExW(0, u"White", u"T", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 12, 8, 0, 0, 0, nullptr);
    HWND child = CreateWindowExW(0, u"Black", u"", WS_CHILD | WS_VISIBLE, 2, 1, 3, 2, top, 1, 0, nullptr);
    UpdateWindow(top);
    int w, h;
    const auto* px = platform_window_pixels(top, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 12);
    std::string pic;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) pic += (*px)[size_t(y * w + x)] == 0 ? '#' : '.';
        pic += '\n';
    }
    // The border stays unpainted (0); the child sits one frame pixel in.
    EXPECT_EQ(pic, "############\n#..........#\n#..###.....#\n#..###.....#\n#..........#\n#..........#\n#..........#\n############\n");
    RECT u;
    EXPECT_FALSE(GetUpdateRect(child, &u, 0));
    InvalidateRect(top, nullptr, 0);
    EXPECT_TRUE(GetUpdateRect(child, &u, 0));  // the children are invalid too
}

TEST_F(WindowsTest, TheInterpretersWaitPumpsMessagesAndWindowTimers) {
    static int seen, ticks;   // set again for a repeated run
    seen = ticks = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, unsigned m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_USER) seen++;
        if (m == WM_TIMER) ticks++;
        return DefWindowProcW(w, m, wp, lp);
    };
    wc.lpszClassName = u"Pumped";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"Pumped", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    PostMessageW(w, WM_USER, 0, 0);
    // A wait of the interpreter (as ⎕DL makes) runs the window's messages.
    idle_wait(nullptr, 0, monotonic_ms() + 30);
    EXPECT_EQ(seen, 1);
    SetTimer(w, 1, 10, nullptr);
    idle_wait(nullptr, 0, monotonic_ms() + 60);
    EXPECT_GE(ticks, 2);
    KillTimer(w, 1);
}

// The mouse messages taken off the queue, as the window (a or b) and M (move) or L (leave).
std::string mouse_heard(HWND a) {
    std::string out;
    MSG m;
    while (PeekMessageW(&m, 0, WM_MOUSEMOVE, WM_MOUSELEAVE, PM_REMOVE)) {
        if (m.message != WM_MOUSEMOVE && m.message != WM_MOUSELEAVE) continue;
        out += m.hwnd == a ? 'a' : 'b';
        out += m.message == WM_MOUSELEAVE ? "L " : "M ";
    }
    return out;
}

TEST_F(WindowsTest, ALeaveIsPostedOnceWhenTheMouseIsNoLongerOverTheWatchedWindow) {
    HWND a = CreateWindowExW(0, u"Log", u"a", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    HWND b = CreateWindowExW(0, u"Log", u"b", WS_POPUP | WS_VISIBLE, 100, 0, 50, 50, 0, 0, 0, nullptr);
    auto watch = [](HWND w, uint32_t flags = TME_LEAVE) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), flags, w, 0};
        return TrackMouseEvent(&t);
    };
    platform_inject_mouse(WM_MOUSEMOVE, 10, 10, 0);
    EXPECT_EQ(watch(a), 1);
    TRACKMOUSEEVENT q{sizeof(TRACKMOUSEEVENT), TME_QUERY, 0, 0};
    ASSERT_EQ(TrackMouseEvent(&q), 1);
    EXPECT_EQ(q.hwndTrack, a);
    EXPECT_EQ(q.dwFlags, TME_LEAVE);
    // moves inside tell nothing; the move onto b is told after a's leave, once
    platform_inject_mouse(WM_MOUSEMOVE, 20, 20, 0);
    platform_inject_mouse(WM_MOUSEMOVE, 110, 10, 0);
    platform_inject_mouse(WM_MOUSEMOVE, 10, 10, 0);
    platform_inject_mouse(WM_MOUSEMOVE, 110, 10, 0);
    EXPECT_EQ(mouse_heard(a), "aM aM aL bM aM bM ");
    // a window the mouse is not over hears at once
    EXPECT_EQ(watch(a), 1);
    EXPECT_EQ(mouse_heard(a), "aL ");
    // a window holding the capture is not left; once it lets go, the next move tells it
    watch(b);
    SetCapture(b);
    platform_inject_mouse(WM_MOUSEMOVE, 10, 10, 0);
    EXPECT_EQ(mouse_heard(a), "bM ");
    ReleaseCapture();
    platform_inject_mouse(WM_MOUSEMOVE, 20, 10, 0);
    EXPECT_EQ(mouse_heard(a), "bL aM ");
    // a cancelled watch, or one whose window went, tells nothing; a bad size is refused
    watch(a);
    watch(a, TME_LEAVE | TME_CANCEL);
    platform_inject_mouse(WM_MOUSEMOVE, 110, 10, 0);
    EXPECT_EQ(mouse_heard(a), "bM ");
    watch(b);
    DestroyWindow(b);
    platform_inject_mouse(WM_MOUSEMOVE, 10, 10, 0);
    EXPECT_EQ(mouse_heard(a), "aM ");
    TRACKMOUSEEVENT bad{0, TME_LEAVE, a, 0};
    EXPECT_EQ(TrackMouseEvent(&bad), 0);
    EXPECT_EQ(watch(b), 0);
}

}  // namespace windows_test
