// The move and size loop of the system menu's Move and Size commands: the
// window follows the mouse input already queued until the left button is
// released (or Enter), and goes back where it was on Escape. Each step is a
// SetWindowPos, so the window procedure sees every change before it lands.
#include "controls.h"
#include "window_extras.h"

namespace {

constexpr int MIN_TRACK = 1;   // the smallest extent a drag leaves a window

// Which edges a size command moves (its low four bits, as WMSZ_ codes).
void edges_of(WPARAM cmd, bool* left, bool* top, bool* right, bool* bottom) {
    switch (cmd & 0xF) {
        case 1: *left = true; break;
        case 2: *right = true; break;
        case 3: *top = true; break;
        case 4: *top = *left = true; break;
        case 5: *top = *right = true; break;
        case 6: *bottom = true; break;
        case 7: *bottom = *left = true; break;
        default: *bottom = *right = true; break;   // 8, and a plain Size: the bottom-right corner
    }
}

RECT rect_in_parent(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) {
        HWND p = GetParent(w);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(p, &a);
        ScreenToClient(p, &b);
        r = RECT{a.x, a.y, b.x, b.y};
    }
    return r;
}

void place(HWND w, const RECT& r, bool size) {
    SetWindowPos(w, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (size ? 0 : SWP_NOSIZE));
}

}  // namespace

LRESULT window_size_move_loop(HWND w, WPARAM cmd, LPARAM lp) {
    bool size = (cmd & 0xFFF0) == SC_SIZE;
    SendMessageW(w, WM_ENTERSIZEMOVE, 0, 0);
    HWND had_capture = GetCapture();
    SetCapture(w);
    RECT start = rect_in_parent(w);
    // a command the mouse chose carries the point it started from
    POINT from;
    if (lp) from = POINT{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
    else GetCursorPos(&from);
    bool left = false, top = false, right = false, bottom = false;
    if (size) edges_of(cmd, &left, &top, &right, &bottom);
    MSG m;
    // only input already queued can move the window: with none left the loop ends
    while (IsWindow(w) && PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            POINT at = m.pt;   // the pointer when the input came: the window has moved since
            int dx = at.x - from.x, dy = at.y - from.y;
            RECT r = start;
            if (!size) {
                r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
            } else {
                if (left) r.left = r.left + dx < r.right - MIN_TRACK ? r.left + dx : r.right - MIN_TRACK;
                if (right) r.right = r.right + dx > r.left + MIN_TRACK ? r.right + dx : r.left + MIN_TRACK;
                if (top) r.top = r.top + dy < r.bottom - MIN_TRACK ? r.top + dy : r.bottom - MIN_TRACK;
                if (bottom) r.bottom = r.bottom + dy > r.top + MIN_TRACK ? r.bottom + dy : r.top + MIN_TRACK;
            }
            place(w, r, size);
            if (m.message == WM_LBUTTONUP) break;
            continue;
        }
        if (m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
            if (m.wParam == VK_ESCAPE) place(w, start, size);
            break;
        }
        if (m.message == WM_KEYUP || m.message == WM_CHAR) continue;   // the loop's own keys
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (GetCapture() == w) {
        ReleaseCapture();
        if (had_capture && had_capture != w && IsWindow(had_capture)) SetCapture(had_capture);
    }
    if (IsWindow(w)) SendMessageW(w, WM_EXITSIZEMOVE, 0, 0);
    return 0;
}
