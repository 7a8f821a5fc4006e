// The msctls_trackbar32 class: range, position, sizes, selection and ticks;
// keys, clicks and drags move it and tell the parent by scroll messages.
#include <algorithm>
#include <map>
#include <set>

#include "lists_bars.h"

namespace {

// The state of one trackbar. Changes to pos and to the range go through clamp_pos, which keeps pos
// between low and high, both included; the selection bounds are stored as given.
struct track_state {
    int low = 0, high = 100, pos = 0;
    int line = 1, page = 20;
    int sel_start = 0, sel_end = 0;
    int tic_frequency = 1;
    std::set<int> tics;
    bool dragging = false;
};
// An entry lives from WM_NCCREATE to WM_NCDESTROY, so a failed lookup after a call that sends
// messages means the window is gone.
std::map<HWND, track_state> tracks;

bool vertical(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & TBS_VERT; }

// std::clamp needs ordered bounds, so a reversed range collapses to its low end: with low 50 and
// high 10 each position becomes 50.
int clamp_pos(const track_state& s, int p) { return std::clamp(p, s.low, std::max(s.low, s.high)); }

// The channel's length in pixels and the pixel a position stands at.
int channel(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    int len = vertical(w) ? r.bottom - r.top : r.right - r.left;
    // At least 1 even in a tiny window, because pos_of_pixel divides by it.
    return std::max(1, len - 2 * TRACK_MARGIN);
}
int pixel_of(HWND w, const track_state& s, int p) {
    int span = std::max(1, s.high - s.low);
    // For range 0 to 100 and a channel of 200 pixels, position 25 stands at TRACK_MARGIN + 50. The
    // product is taken in 64 bits so a wide range can't overflow it.
    return TRACK_MARGIN + int(int64_t(p - s.low) * channel(w) / span);
}
int pos_of_pixel(HWND w, const track_state& s, int px) {
    int span = std::max(1, s.high - s.low);
    // Adding half the channel before dividing rounds to the nearest position: 51 pixels into a 200
    // pixel channel over 0 to 100 gives (5100 + 100) / 200 = 26. Pixels outside the channel are
    // brought back by the clamp.
    int64_t p = s.low + (int64_t(px - TRACK_MARGIN) * span + channel(w) / 2) / channel(w);
    return clamp_pos(s, int(p));
}

// The channel the thumb runs in, and the thumb over its position: across
// the middle of the bar, the thumb as wide as the press that takes it.
RECT channel_rect(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    bool v = vertical(w);
    int across = (v ? r.right - r.left : r.bottom - r.top) / 2 - TRACK_CHANNEL_DEPTH / 2;
    int from = TRACK_MARGIN, to = TRACK_MARGIN + channel(w);
    return v ? RECT{across, from, across + TRACK_CHANNEL_DEPTH, to} : RECT{from, across, to, across + TRACK_CHANNEL_DEPTH};
}
RECT thumb_rect(HWND w, const track_state& s) {
    RECT r;
    GetClientRect(w, &r);
    int at = pixel_of(w, s, s.pos), half = TRACK_MARGIN / 2;
    // A RECT excludes its far edge, hence the + 1: the thumb covers half a margin on both sides of
    // its centre, the same reach WM_LBUTTONDOWN tests.
    return vertical(w) ? RECT{r.left, at - half, r.right, at + half + 1} : RECT{at - half, r.top, at + half + 1, r.bottom};
}

// A move the user asked for: the new position, then the parent is told.
void user_move(HWND w, unsigned code, int to) {
    // The state is looked up here by window, so callers need no live reference once the parent has
    // been told.
    auto it = tracks.find(w);
    if (it == tracks.end()) return;
    it->second.pos = clamp_pos(it->second, to);
    // The position is stored before the parent hears of it, so a TBM_GETPOS from its handler reads
    // the new value. The copy in p avoids touching the state again.
    int p = it->second.pos;
    InvalidateRect(w, nullptr, 0);
    comctl_scroll(w, vertical(w), code, p);
    // The parent may destroy the bar while handling the first message, hence IsWindow. A running
    // drag sends no end; its TB_THUMBPOSITION on release does.
    if (code != TB_THUMBTRACK && IsWindow(w)) comctl_scroll(w, vertical(w), TB_ENDTRACK, 0);
}

// Targets may overshoot, as user_move clamps them: from 95 with page 20 and high 100, page down
// lands on 100. After user_move returns, s may be gone and is not read.
LRESULT key_down(HWND w, track_state& s, WPARAM vk) {
    int p = s.pos;
    switch (vk) {
        case VK_LEFT: case VK_UP: user_move(w, TB_LINEUP, p - s.line); break;
        case VK_RIGHT: case VK_DOWN: user_move(w, TB_LINEDOWN, p + s.line); break;
        case VK_PRIOR: user_move(w, TB_PAGEUP, p - s.page); break;
        case VK_NEXT: user_move(w, TB_PAGEDOWN, p + s.page); break;
        case VK_HOME: user_move(w, TB_TOP, s.low); break;
        case VK_END: user_move(w, TB_BOTTOM, s.high); break;
        default: break;
    }
    return 0;
}

LRESULT track_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        tracks[w] = track_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        tracks.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    // find, unlike the index operator, creates no state for messages outside the window's recorded
    // life.
    auto found = tracks.find(w);
    if (found == tracks.end()) return DefWindowProcW(w, msg, wp, lp);
    track_state& s = found->second;
    bool redraw = wp != 0;
    switch (msg) {
        case TBM_GETPOS: return s.pos;
        case TBM_SETPOS:
            // A move by the program only repaints if asked; unlike user_move it does not notify
            // the parent.
            s.pos = clamp_pos(s, int(lp));
            if (redraw) InvalidateRect(w, nullptr, 0);
            return 0;
        case TBM_GETRANGEMIN: return s.low;
        case TBM_GETRANGEMAX: return s.high;
        case TBM_SETRANGE:
            // The 16-bit cast restores the sign: lp 0x0064FFF6 sets low to -10 and high to 100.
            s.low = int(int16_t(lp & 0xFFFF));
            s.high = int(int16_t((lp >> 16) & 0xFFFF));
            s.pos = clamp_pos(s, s.pos);
            return 0;
        // Bounds set one at a time can be reversed in between: from 0 to 100, a new minimum of 200
        // moves pos to 200, and a maximum of 300 then leaves it there.
        case TBM_SETRANGEMIN: s.low = int(lp); s.pos = clamp_pos(s, s.pos); return 0;
        case TBM_SETRANGEMAX: s.high = int(lp); s.pos = clamp_pos(s, s.pos); return 0;
        case TBM_SETSEL:
            s.sel_start = int(int16_t(lp & 0xFFFF));
            s.sel_end = int(int16_t((lp >> 16) & 0xFFFF));
            return 0;
        case TBM_SETSELSTART: s.sel_start = int(lp); return 0;
        case TBM_SETSELEND: s.sel_end = int(lp); return 0;
        case TBM_GETSELSTART: return s.sel_start;
        case TBM_GETSELEND: return s.sel_end;
        case TBM_CLEARSEL: s.sel_start = s.sel_end = 0; return 0;
        case TBM_SETTICFREQ: s.tic_frequency = std::max(1, int(wp)); return 0;
        case TBM_CLEARTICS: s.tics.clear(); return 0;
        case TBM_SETPAGESIZE: {
            int old = s.page;
            s.page = int(lp);
            return old;
        }
        case TBM_GETPAGESIZE: return s.page;
        case TBM_SETLINESIZE: {
            int old = s.line;
            s.line = int(lp);
            return old;
        }
        case TBM_GETLINESIZE: return s.line;
        case TBM_GETTHUMBRECT: case TBM_GETCHANNELRECT:
            if (lp) *reinterpret_cast<RECT*>(lp) = msg == TBM_GETTHUMBRECT ? thumb_rect(w, s) : channel_rect(w);
            return 0;
        // Without this a dialog would take the arrow keys to move the focus.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: return key_down(w, s, wp);
        case WM_LBUTTONDOWN: {
            SetFocus(w);
            // SetFocus sends messages whose handlers may destroy the bar, so s can't be relied on
            // and the state is fetched again.
            auto it = tracks.find(w);
            if (it == tracks.end()) return 0;
            int at = vertical(w) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
            int thumb = pixel_of(w, it->second, it->second.pos);
            if (std::abs(at - thumb) <= TRACK_MARGIN / 2) {
                it->second.dragging = true;
                // Capture keeps mouse moves and the release coming here when the pointer leaves
                // the bar.
                SetCapture(w);
            } else if (at < thumb) {
                user_move(w, TB_PAGEUP, it->second.pos - it->second.page);
            } else {
                user_move(w, TB_PAGEDOWN, it->second.pos + it->second.page);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s.dragging) {
                int at = vertical(w) ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
                int p = pos_of_pixel(w, s, at);
                // Neighbouring pixels can map to one position; the parent is told only when it
                // changes.
                if (p != s.pos) user_move(w, TB_THUMBTRACK, p);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s.dragging) {
                // Cleared before ReleaseCapture and the parent's messages, so a mouse move handled
                // during them can't continue the drag.
                s.dragging = false;
                if (GetCapture() == w) ReleaseCapture();
                // The final position is the one the last move left; the release point itself is
                // not converted.
                user_move(w, TB_THUMBPOSITION, tracks[w].pos);
            }
            return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC trackbar_class_proc() { return track_proc; }
