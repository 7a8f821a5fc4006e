// The docking drag: a halftone XOR frame follows the cursor, the windows
// under it are offered the dragged window, and at the release it is docked
// into the one that takes it or floated at the frame; Escape cancels.
#include "docking_drag.h"

#include "screen_overlay.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_frame.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/enum_windows.h"
#include "../platform/windows/screen_surface.h"
#include "../platform/windows/window_extras.h"

namespace {

// Runs one modal drag at a time over the shared record run. docking_drag asks the window for
// leave, replaces its window procedure, sets a keyboard hook and pumps messages; the procedure
// passes mouse moves to mouse_moved, which asks the windows under the cursor through offer and
// redraws the frame. Procedure and hook end the drag by changing run.state, which the loop tests.
// Frame, capture, hook and procedure are undone before the window is told to dock, float or that
// the drag was cancelled.
constexpr unsigned MSG_CANCELMODE = 0x001F, MSG_NCMOUSEMOVE = 0x00A0, MSG_NCLBUTTONUP = 0x00A2,
                   MSG_NCRBUTTONDOWN = 0x00A4, MSG_NCRBUTTONUP = 0x00A5, MSG_MOUSE_ENTERED = 2176,
                   MSG_MOUSE_LEFT = 2177;
enum { RUNNING = 1, FINISHED = 0, CANCELLED = 2 };

struct drag_run {
    HWND window = 0;
    WPARAM a = 0;
    LPARAM b = 0;
    // frame is what is on the screen; proposed is the starting frame moved by the cursor's steps
    // alone. What a target or the floating size makes of one position therefore does not carry
    // over into the next.
    RECT frame{}, proposed{};
    POINT offset{}, last{};
    HDC dc = 0;
    HBRUSH brush = 0;
    HGDIOBJ old_brush = 0;
    WNDPROC replaced = nullptr;
    // Any state but RUNNING lets a drag start, so the first one finds the record ready.
    int state = FINISHED;
    HHOOK hook = 0;
    docking_state dock{};
} run;

bool same_rect(const RECT& x, const RECT& y) {
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
}

// Right and bottom are outside: a window from 0 to 100 holds 99 but not 100, so windows side by
// side do not both claim the shared edge.
bool inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool ctrl_held() { return GetKeyState(VK_CONTROL) < 0; }

// A checkerboard: rows alternate 0x55 and 0xAA.
HBRUSH halftone_brush() {
    // CreateBitmap wants each row padded to 16 bits, hence words for rows of eight pixels.
    static const uint16_t rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = CreatePatternBrush(bits);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    DeleteObject(bits);
    return b;
}

void draw_frame(const RECT& r) {
    if (!run.dc || !run.brush) return;
    HRGN g = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    // Tying the pattern to the frame's corner makes a second drawing of the same rectangle hit the
    // same pixels, which XOR needs to erase it.
    SetBrushOrgEx(run.dc, r.left, r.top, nullptr);
    FrameRgn(run.dc, g, run.brush, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CXFRAME));
    DeleteObject(g);
}

// The style is tested because GetParent gives the owner for a popup; the climb through parents has
// to end at the top-level window.
HWND parent_of_child(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : HWND(0); }

LRESULT escape_hook(int code, WPARAM wp, LPARAM lp) {
    // Bit 31 is clear while a key goes down and set on its release.
    bool down = !(uint64_t(lp) & 0x80000000u);
    if (code == HC_ACTION && wp == VK_ESCAPE && down && run.state == RUNNING) {
        run.state = CANCELLED;
        PostMessageW(run.window, WM_NULL, 0, 0);
    }
    return CallNextHookEx(run.hook, code, wp, lp);
}

// The first window from the target up through its parents that takes the
// dragged window and shows where: the frame is then what it proposed.
bool offer() {
    run.dock.code = -2;
    run.dock.rect = run.proposed;
    run.dock.cursor = run.last;
    // Holding Ctrl skips the candidates, so the frame shows the floating position.
    if (ctrl_held()) return false;
    for (HWND t = docking_target_at_cursor(run.window); t; t = parent_of_child(t))
        if (SendMessageW(t, DOCK_TAKES_KIND, WPARAM(run.b), LPARAM(run.a)) == 1 &&
            SendMessageW(t, DOCK_SHOW_WHERE, WPARAM(run.window), LPARAM(&run.dock)) == 1)
            return true;
    return false;
}

void mouse_moved(POINT p) {
    run.proposed.left += p.x - run.last.x, run.proposed.right += p.x - run.last.x;
    run.proposed.top += p.y - run.last.y, run.proposed.bottom += p.y - run.last.y;
    run.last = p;
    RECT next = run.proposed;
    if (offer()) {
        next = run.dock.rect;
    } else {
        RECT floating{};
        if (SendMessageW(run.window, DOCK_FLOATING_SIZE, run.a, LPARAM(&floating))) {
            int w = floating.right - floating.left, h = floating.bottom - floating.top;
            // The cursor keeps its distance from the left edge, but at most half the floating
            // width. Gripped 300 pixels in, a window that floats 200 wide is placed 100 left of
            // the cursor, so the frame stays under it.
            int left = p.x - (run.offset.x < w / 2 ? run.offset.x : w / 2), top = p.y - run.offset.y;
            next = RECT{left, top, left + w, top + h};
        }
    }
    if (same_rect(next, run.frame)) return;
    draw_frame(run.frame);   // XOR: the old frame goes
    run.frame = next;
    draw_frame(run.frame);
}

LRESULT docking_drag_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOUSEMOVE: {
            // The halves are signed: with the mouse captured, a point left of the window arrives
            // as, say, 0xFFF6, which is -10.
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            ClientToScreen(w, &p);
            mouse_moved(p);
            return 0;
        }
        case WM_LBUTTONUP:
        case MSG_NCLBUTTONUP: run.state = FINISHED; return 0;
        case MSG_CANCELMODE:
            run.state = CANCELLED;
            PostMessageW(w, WM_NULL, 0, 0);
            return 0;
        case WM_NCHITTEST: case MSG_NCMOUSEMOVE: case MSG_NCRBUTTONDOWN: case MSG_NCRBUTTONUP:
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case MSG_MOUSE_ENTERED: case MSG_MOUSE_LEFT:
            return 0;
        default: break;
    }
    // replaced is still null until SetWindowLongPtrW has returned, so a message arriving in
    // between goes to the default procedure.
    return run.replaced ? CallWindowProcW(run.replaced, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// ---- the window under the cursor ----
struct hit_search {
    HWND dragged, owner;
    bool exclude_self;
    POINT at;
    HWND hit;
};

bool skipped(const hit_search& s, HWND w) {
    // Unless the dragged window allows itself as a target, it, its descendants and its owner are
    // looked through to what lies behind.
    if (s.exclude_self && (w == s.dragged || IsChild(s.dragged, w) || w == s.owner)) return true;
    if (!IsWindowVisible(w) || screen_is_overlay(w)) return true;
    char16_t name[40] = {};
    GetClassNameW(w, name, 40);
    const char16_t* compat = u"CompatWindowDesktopReplacement";
    int i = 0;
    while (compat[i] && name[i] == compat[i]) i++;
    // Both strings must end at the same place, so a longer class name with this beginning does not
    // match.
    return !compat[i] && !name[i];
}

HWND deepest_at(const hit_search& s, HWND w) {
    for (int depth = 0; depth < 1 << 16; depth++) {
        HWND found = 0;
        // Children come topmost first, so the first that holds the point is the one seen there;
        // the search then goes on inside it.
        for (HWND c = GetWindow(w, GW_CHILD); c && !found; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT r;
            if (!skipped(s, c) && GetWindowRect(c, &r) && inside(r, s.at)) found = c;
        }
        if (!found) return w;
        w = found;
    }
    return w;
}

int visit_top(HWND w, LPARAM data) {
    auto* s = reinterpret_cast<hit_search*>(data);
    RECT r;
    if (skipped(*s, w) || !GetWindowRect(w, &r) || !inside(r, s->at)) return 1;
    s->hit = deepest_at(*s, w);
    // Zero stops the enumeration, which runs from the top window down, so windows behind the hit
    // are not considered.
    return 0;
}

}  // namespace

HWND docking_target_at_cursor(HWND dragged) {
    hit_search s{dragged, GetWindow(dragged, GW_OWNER), SendMessageW(dragged, DOCK_SELF_TARGET, WPARAM(dragged), 0) == 0,
                 run.last, 0};
    EnumWindows(visit_top, LPARAM(&s));
    // A window of another thread yields no target, even when one of this thread lies behind it.
    if (!s.hit || GetWindowThreadProcessId(s.hit, nullptr) != GetCurrentThreadId()) return 0;
    return s.hit;
}

void docking_drag(HWND w, WPARAM a, LPARAM b) {
    if (run.state == RUNNING || !IsWindow(w)) return;
    // Asked before run is reset, so a refusal leaves the record as it was.
    if (SendMessageW(w, DOCK_MAY_START, a, b) == -1) return;
    run = drag_run{};
    run.window = w, run.a = a, run.b = b;
    GetWindowRect(w, &run.frame);
    GetCursorPos(&run.last);
    SendMessageW(w, DOCK_ADJUST_START, a, LPARAM(&run.frame));
    run.proposed = run.frame;
    if (HWND top = GetAncestor(w, GA_ROOT)) SetActiveWindow(top);
    SetCapture(w);
    run.dc = screen_get_dc();
    run.brush = halftone_brush();
    // Without a screen DC draw_frame does nothing, and the drag goes on unseen.
    if (run.dc) {
        run.old_brush = SelectObject(run.dc, run.brush);
        SetROP2(run.dc, R2_XORPEN);
    }
    draw_frame(run.frame);
    // Measured after DOCK_ADJUST_START, since the window may have changed the frame.
    run.offset = POINT{run.last.x - run.frame.left, run.last.y - run.frame.top};
    run.state = RUNNING;
    run.replaced = WNDPROC(SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(docking_drag_proc)));
    run.hook = SetWindowsHookExW(WH_KEYBOARD, escape_hook, 0, GetCurrentThreadId());
    // only input already queued moves the frame: with none left the drag is cancelled
    MSG m;
    while (run.state == RUNNING) {
        if (!IsWindow(w) || !PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            run.state = CANCELLED;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (run.hook) UnhookWindowsHookEx(run.hook);
    run.hook = 0;
    // Drawing the frame once more erases it, which has to happen while the DC and brush still
    // exist.
    draw_frame(run.frame);
    if (run.dc) SelectObject(run.dc, run.old_brush);
    screen_release_dc(run.dc);
    run.dc = 0;
    ReleaseCapture();
    DeleteObject(run.brush);
    run.brush = 0;
    // The window may have been destroyed during the loop; then there is no procedure to put back
    // and no one to tell.
    if (!IsWindow(w)) return;
    // Restored before the closing messages, so that the window's own procedure gets them.
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(run.replaced));
    if (run.state == CANCELLED) {
        SendMessageW(w, DOCK_CANCELLED, 0, 0);
        return;
    }
    run.dock.cursor = run.last;
    if (!ctrl_held()) {
        for (HWND t = docking_target_at_cursor(w); t; t = parent_of_child(t)) {
            if (SendMessageW(t, DOCK_TAKES_KIND, WPARAM(b), LPARAM(a)) != 1) continue;
            LRESULT r = SendMessageW(w, DOCK_INTO, WPARAM(t), LPARAM(&run.dock));
            // Only 2 moves on to the target's parent; any other answer ends the drag here.
            if (r != 2) return;
        }
    }
    // With no target taken, a child is first asked to undock, and a non-zero answer settles it.
    // Otherwise the window floats at the last frame drawn.
    if (parent_of_child(w) && SendMessageW(w, DOCK_INTO, 0, LPARAM(&run.dock))) return;
    SendMessageW(w, DOCK_FLOAT_AT, 0, LPARAM(&run.frame));
}
