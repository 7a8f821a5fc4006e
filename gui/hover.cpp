// Hover tracking: the window under the mouse is followed as mouse moves are
// taken off the queue; leaving one window for another becomes the private
// messages 2177 and 2176, each with a record of the two windows' relation.
#include "hover.h"
#include "../platform/windows/window_extras.h"
#include "tip_window.h"
#include "window_classes.h"
#include "wndproc.h"

bool hover_drag_in_progress = false;

namespace {

HWND hovered = 0;
HHOOK hook = 0;
uint64_t tracking_thread = 0;   // the thread whose mouse is followed

bool ours(HWND w) { return w && IsWindow(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId(); }

LRESULT follow_mouse(int code, WPARAM wp, LPARAM lp) {
    const MSG* m = reinterpret_cast<const MSG*>(lp);
    bool move = m && (m->message == WM_MOUSEMOVE || m->message == WM_NCMOUSEMOVE) && m->hwnd;
    if (code == HC_ACTION && move && GetCurrentThreadId() == tracking_thread) {
        POINT p{int16_t(m->lParam & 0xFFFF), int16_t((m->lParam >> 16) & 0xFFFF)};
        if (m->message == WM_MOUSEMOVE) ClientToScreen(m->hwnd, &p);
        HWND under = WindowFromPoint(p);
        if (under != hovered) hover_track(under);
    }
    return CallNextHookEx(hook, code, wp, lp);
}

// A child window that is no object passes the message up to its parent, so
// that an object hears of the windows inside it; not when the other window
// is that parent or a sibling (relation 5).
void send_up(HWND to, unsigned msg, hover_change* c) {
    while (to && !gui_wndproc_object(to) && !is_tip_window(to)) {
        HWND parent = parent_if_child(to);
        if (!parent || c->other == parent || c->relation == 5) break;
        c->about = parent;
        to = parent;
    }
    if (ours(to)) SendMessageW(to, msg, 0, LPARAM(c));
}

}  // namespace

int window_relation(HWND p, HWND q) {
    if (!IsWindow(p) || !IsWindow(q)) return 0;
    if (p == q) return 6;
    HWND pp = parent_if_child(p), qp = parent_if_child(q);
    if (qp == p) return 1;
    if (pp == q) return 2;
    if (pp == qp) return 5;
    if (IsChild(p, q)) return 3;
    if (IsChild(q, p)) return 4;
    return 0;
}

void hover_track(HWND under) {
    HWND left = hovered;
    HWND capture = GetCapture();
    if (left && IsWindow(left)) {
        hover_change c{left, under, window_relation(under, left)};
        send_up(capture ? capture : left, GM_MOUSE_LEFT, &c);
    }
    if (under && IsWindow(under)) {
        hover_change c{under, left, window_relation(left, under)};
        send_up(capture ? capture : under, GM_MOUSE_ENTERED, &c);
    }
    hovered = under;
}

HWND hover_window() { return hovered && IsWindow(hovered) ? hovered : 0; }

void hover_install() {
    if (hook) UnhookWindowsHookEx(hook);
    tracking_thread = GetCurrentThreadId();
    hook = SetWindowsHookExW(WH_GETMESSAGE, follow_mouse, 0, tracking_thread);
    hovered = 0;
}
