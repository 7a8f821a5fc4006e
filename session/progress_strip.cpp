// The session's progress strip: a smooth progress bar over the band below
// the pane, stepped by the chunked file writer and ended by a posted message.
#include "progress_strip.h"
#include "session_frame.h"
#include "../apl/dudav/src/fdio.h"
#include "../gui/hwnd_data.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/windows/controls.h"

// Shows progress for long file writes through a progress-bar control in its own pop-up window.
// progress_strip_install gives the writer begin, step and end; begin returns the window handle as
// an integer, and the writer passes it back to the other two. strip_wndproc stands in front of the
// control's own procedure so that a posted message can destroy the window.
int session_progress_suppress = 0;

namespace {

constexpr unsigned SWP_DEFERERASE = 0x2000;

// The band between the pane and the frame's bottom, in screen coordinates.
bool strip_rect(RECT* r) {
    HWND pane = session_pane();
    if (!session_frame || !pane) return false;
    RECT p, c;
    GetWindowRect(pane, &p);
    GetClientRect(session_frame, &c);
    // GetWindowRect already answers in screen coordinates, but the client rectangle does not, so
    // its bottom edge is converted before the two are combined.
    POINT bottom{0, c.bottom};
    ClientToScreen(session_frame, &bottom);
    *r = RECT{p.left, p.bottom, p.right, bottom.y};
    return r->right > r->left && r->bottom > r->top;
}

uintptr_t begin(int count) { return uintptr_t(session_progress_strip(count)); }
void step(uintptr_t strip) {
    // The handle is 0 when begin made no strip, and the window may be gone by now, so it is
    // checked here.
    if (IsWindow(HWND(strip))) SendMessageW(HWND(strip), PBM_STEPIT, 0, 0);
}
void end(uintptr_t strip) {
    // Posted, not sent: the window is destroyed when the message loop reaches the message, after
    // end has returned.
    if (IsWindow(HWND(strip))) PostMessageW(HWND(strip), STRIP_END_MESSAGE, 0, 0);
}

}  // namespace

HWND session_progress_strip(int count) {
    RECT r;
    if (count <= 0 || !session_frame || !IsWindowVisible(session_frame) || session_progress_suppress ||
        !strip_rect(&r))
        return 0;
    HWND bar = CreateWindowExW(0, u"msctls_progress32", u"", WS_POPUP | WS_DISABLED | PBS_SMOOTH, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, session_frame, 0, 0, nullptr);
    if (!bar) return 0;
    hwnd_slot_set(bar, STRIP_DATA_KEY, uintptr_t(SetWindowLongPtrW(bar, GWLP_WNDPROC, intptr_t(strip_wndproc))),
                  nullptr);
    // With step 1, a count of 40 fills the bar on the fortieth step.
    SendMessageW(bar, PBM_SETRANGE32, 0, count);
    SendMessageW(bar, PBM_SETSTEP, 1, 0);
    SetWindowPos(bar, 0, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW |
                     SWP_DEFERERASE);
    InvalidateRect(bar, nullptr, 1);
    // Paints at once, without waiting for the message loop.
    UpdateWindow(bar);
    return bar;
}

LRESULT strip_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC replaced = WNDPROC(hwnd_data_find(w, STRIP_DATA_KEY));
    if (msg == WM_DESTROY) {
        // The local copy of the old procedure still forwards this message after the slot is gone;
        // later ones go straight to it.
        hwnd_slot_remove(w, STRIP_DATA_KEY);
        if (replaced) SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(replaced));
    } else if (msg == STRIP_END_MESSAGE) {
        DestroyWindow(w);
        return 0;
    }
    return replaced ? CallWindowProcW(replaced, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

void progress_strip_install() { fd_progress = fd_progress_service{begin, step, end}; }
