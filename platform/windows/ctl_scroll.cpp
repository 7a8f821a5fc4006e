// Scroll bars: the SCROLLBAR class and the bars of windows (WS_HSCROLL,
// WS_VSCROLL), one record of range, page and position each. A bar control
// reports the user's clicks to its parent as WM_HSCROLL or WM_VSCROLL; the
// owner sets the position.
#include <algorithm>
#include <map>

#include "window_rec.h"

namespace {

// Answers scroll messages and stores the state of two kinds of bar. A control's record sits in the
// map from WM_NCCREATE to WM_NCDESTROY, a window's own two bars sit in its window_rec, and info_of
// picks between them. Changes of range, page or position meet in SetScrollInfo, which fits them to
// each other. User input takes another path: a press stores the held part and takes the capture,
// moves change nTrackPos, and the release ends the drag. Input leaves nPos alone, so the thumb's
// stored position changes when the owner answers a report by setting it.
struct bar_state {
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    bool disabled = false;
    unsigned held = SB_ENDSCROLL;  // the part the mouse holds down
};
std::map<HWND, bar_state> bars;

// The record behind a bar, or null.
SCROLLINFO* info_of(HWND w, int bar, bool** disabled) {
    // A window without a record gives null even for SB_CTL, so the callers need this one test for
    // both kinds of bar.
    window_rec* r = window_of(w);
    if (!r) return nullptr;
    if (bar == SB_CTL) {
        auto it = bars.find(w);
        if (it == bars.end()) return nullptr;
        if (disabled) *disabled = &it->second.disabled;
        return &it->second.info;
    }
    // The bar number indexes the window's arrays below, so SB_BOTH and other values must stop
    // here.
    if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
    if (disabled) *disabled = &r->bar_disabled[bar];
    return &r->bars[bar];
}

// The last position is the one that shows the final page: range 0 to 100 with page 10 ends at 100
// - 9 = 91. Pages 0 and 1 both allow nMax itself. A page longer than the range would put the end
// below nMin, and then nMin wins.
int clamp_pos(const SCROLLINFO& s, int pos) {
    int top = s.nMax - std::max(int(s.nPage) - 1, 0);
    return std::max(s.nMin, std::min(pos, std::max(s.nMin, top)));
}

bool vertical(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE) & SBS_VERT; }

// The track of a bar control: where it starts and its length, the thumb's
// length, and the positions the thumb runs over.
struct track_geometry {
    int start, room, thumb, span;
};

// Example: length 200, arrows 17, range 0 to 99, page 10. The track is 166, the thumb 166 * 10 /
// 100 = 16, room 150, and span 90, the steps from position 0 to 90.
track_geometry track_of(HWND w, const SCROLLINFO& s) {
    RECT rc;
    GetClientRect(w, &rc);
    bool v = vertical(w);
    int len = v ? rc.bottom : rc.right;
    // On a short bar the two arrows share the length, so the track never goes negative.
    int arrow = std::min(GetSystemMetrics(v ? SM_CYVSCROLL : SM_CXHSCROLL), len / 2);
    int track = len - 2 * arrow, range = s.nMax - s.nMin + 1;
    // The product is taken in 64 bits because track times page can pass the int range. The minimum
    // of 8 can exceed a tiny track, which is why room is held at 0 below.
    int thumb = range > 0 && track > 0 ? (s.nPage ? std::max(8, int(int64_t(track) * int(s.nPage) / range)) : std::min(track, 8))
                                       : 0;
    return {arrow, std::max(0, track - thumb), thumb, std::max(1, range - std::max(int(s.nPage), 1))};
}

// Which part of a bar control lies under a client point.
unsigned part_at(HWND w, const bar_state& b, int x, int y) {
    RECT rc;
    GetClientRect(w, &rc);
    bool v = vertical(w);
    int len = v ? rc.bottom : rc.right, at = v ? y : x;
    int arrow = std::min(GetSystemMetrics(v ? SM_CYVSCROLL : SM_CXHSCROLL), len / 2);
    if (at < arrow) return SB_LINEUP;
    if (at >= len - arrow) return SB_LINEDOWN;
    const SCROLLINFO& s = b.info;
    int track = len - 2 * arrow, range = s.nMax - s.nMin + 1;
    // SB_ENDSCROLL stands for "no part here"; the press handler drops such a click.
    if (range <= 0 || track <= 0) return SB_ENDSCROLL;
    // Thumb, room and span must follow the same formulas as track_of, or a press and the drag
    // after it would disagree about where the thumb is.
    int thumb = s.nPage ? std::max(8, int(int64_t(track) * int(s.nPage) / range)) : std::min(track, 8);
    int room = std::max(0, track - thumb), span = std::max(1, range - std::max(int(s.nPage), 1));
    // With the numbers given at track_of, position 45 puts the thumb at 17 + 150 * 45 / 90 = 92,
    // covering pixels 92 to 107.
    int thumb_at = arrow + int(int64_t(room) * (s.nPos - s.nMin) / span);
    if (at < thumb_at) return SB_PAGEUP;
    if (at >= thumb_at + thumb) return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

// The position shares the WPARAM with the code and keeps 16 bits: 70000 arrives as 4464. During a
// drag the owner can read the full value with SIF_TRACKPOS.
void report(HWND w, unsigned code, int pos) {
    HWND parent = GetParent(w);
    if (parent)
        SendMessageW(parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, unsigned(pos)), LPARAM(w));
}

LRESULT scrollbar_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCCREATE: bars[w] = {}; break;
        case WM_NCDESTROY: bars.erase(w); break;
        case SBM_SETPOS: return SetScrollPos(w, SB_CTL, int(wp), int(lp));
        case SBM_GETPOS: return GetScrollPos(w, SB_CTL);
        case SBM_SETRANGE: return SetScrollRange(w, SB_CTL, int(wp), int(lp), 0);
        case SBM_GETRANGE: return GetScrollRange(w, SB_CTL, reinterpret_cast<int*>(wp), reinterpret_cast<int*>(lp));
        case SBM_SETSCROLLINFO: return SetScrollInfo(w, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lp), int(wp));
        case SBM_GETSCROLLINFO: return GetScrollInfo(w, SB_CTL, reinterpret_cast<SCROLLINFO*>(lp));
        case SBM_ENABLE_ARROWS: bars[w].disabled = wp == ESB_DISABLE_BOTH; return 1;
        case WM_LBUTTONDOWN:
        // A quick second click may arrive as a double click; treating it as a press keeps it from
        // being lost.
        case WM_LBUTTONDBLCLK: {
            bar_state& b = bars[w];
            if (b.disabled) return 0;
            unsigned part = part_at(w, b, int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF));
            if (part == SB_ENDSCROLL) return 0;
            b.held = part;
            // A release without any move then reports the position the bar already had.
            b.info.nTrackPos = b.info.nPos;
            // The capture brings the moves and the release here even when the mouse has left the
            // bar.
            SetCapture(w);
            if (part != SB_THUMBTRACK) report(w, part, 0);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // the thumb follows the mouse while it is held, the owner told where
            bar_state& b = bars[w];
            if (GetCapture() != w || b.held != SB_THUMBTRACK) break;
            track_geometry t = track_of(w, b.info);
            // The captured mouse can be left of or above the bar, so the coordinates are read as
            // signed: 0xFFF6 is -10.
            int at = vertical(w) ? int16_t((lp >> 16) & 0xFFFF) : int16_t(lp & 0xFFFF);
            int last = std::max(b.info.nMin, b.info.nMax - std::max(int(b.info.nPage) - 1, 0));
            // The inverse of part_at, with the thumb's middle under the mouse: at 100 gives (100 -
            // 17 - 8) * 90 / 150 = 45. A thumb that fills the track leaves no room to divide by.
            int pos = t.room ? b.info.nMin + int(int64_t(at - t.start - t.thumb / 2) * t.span / t.room) : b.info.nMin;
            pos = std::max(b.info.nMin, std::min(pos, last));
            // Moves within one position's pixels send the owner nothing.
            if (pos == b.info.nTrackPos) return 0;
            b.info.nTrackPos = pos;
            report(w, SB_THUMBTRACK, pos);
            return 0;
        }
        case WM_LBUTTONUP: {
            bar_state& b = bars[w];
            if (GetCapture() != w) return 0;
            unsigned held = b.held;
            // The held part is cleared before the capture goes and the owner is told, since the
            // owner's handler runs inside those sends.
            b.held = SB_ENDSCROLL;
            ReleaseCapture();
            if (held == SB_THUMBTRACK) report(w, SB_THUMBPOSITION, b.info.nTrackPos);
            report(w, SB_ENDSCROLL, 0);
            return 0;
        }
        case WM_KEYDOWN: {
            bool v = vertical(w);
            // Arrow keys count along the bar's own direction; a horizontal bar leaves Up and Down
            // to the default procedure.
            unsigned code = int(wp) == VK_HOME ? SB_TOP : int(wp) == VK_END ? SB_BOTTOM : int(wp) == VK_PRIOR ? SB_PAGEUP
                            : int(wp) == VK_NEXT ? SB_PAGEDOWN : int(wp) == (v ? VK_UP : VK_LEFT) ? SB_LINEUP
                            : int(wp) == (v ? VK_DOWN : VK_RIGHT) ? SB_LINEDOWN : SB_ENDSCROLL;
            if (code == SB_ENDSCROLL) break;
            report(w, code, 0);
            report(w, SB_ENDSCROLL, 0);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC scrollbar_class_proc() { return scrollbar_proc; }

// Members outside the mask keep their values. The answer is the position after clamping, which may
// differ from the one asked for; 0 also stands for a missing bar.
int SetScrollInfo(HWND w, int bar, const SCROLLINFO* si, int redraw) {
    SCROLLINFO* s = info_of(w, bar, nullptr);
    if (!s || !si) return 0;
    if (si->fMask & SIF_RANGE) s->nMin = si->nMin, s->nMax = std::max(si->nMin, si->nMax);
    if (si->fMask & SIF_PAGE) s->nPage = si->nPage;
    unsigned range = unsigned(s->nMax - s->nMin + 1);
    // This runs even when the mask holds just the range: cutting 0 to 99 down to 0 to 9 turns a
    // page of 20 into 10.
    if (s->nPage > range) s->nPage = range;
    if (si->fMask & SIF_POS) s->nPos = si->nPos;
    // Clamping comes last because it depends on the new range and page, and it pulls an old
    // position in when they shrink.
    s->nPos = clamp_pos(*s, s->nPos);
    // A window's own bar is hidden when nothing is left to scroll, unless
    // the caller asks it kept.
    bool shown_or_hidden = false;
    if (bar != SB_CTL && (si->fMask & (SIF_RANGE | SIF_PAGE)) && !(si->fMask & SIF_DISABLENOSCROLL)) {
        bool needed = s->nMax > s->nMin && s->nPage < range;
        uint32_t bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
        intptr_t st = GetWindowLongPtrW(w, GWL_STYLE);
        if (bool(st & bit) != needed) {
            SetWindowLongPtrW(w, GWL_STYLE, needed ? st | bit : st & ~intptr_t(bit));
            shown_or_hidden = true;
        }
    }
    // A window's own bar is drawn outside its client area: redrawing it
    // leaves the client alone, unless the bar came or went (the frame changed).
    if (bar == SB_CTL ? redraw : shown_or_hidden) InvalidateRect(w, nullptr, 1);
    return s->nPos;
}

int GetScrollInfo(HWND w, int bar, SCROLLINFO* si) {
    SCROLLINFO* s = info_of(w, bar, nullptr);
    if (!s || !si) return 0;
    if (si->fMask & SIF_RANGE) si->nMin = s->nMin, si->nMax = s->nMax;
    if (si->fMask & SIF_PAGE) si->nPage = s->nPage;
    if (si->fMask & SIF_POS) si->nPos = s->nPos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->nTrackPos;
    return 1;
}

int SetScrollPos(HWND w, int bar, int pos, int redraw) {
    SCROLLINFO* s = info_of(w, bar, nullptr);
    if (!s) return 0;
    // Must be read first: s points at the live record, which the call below overwrites.
    int old = s->nPos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(w, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND w, int bar) {
    SCROLLINFO* s = info_of(w, bar, nullptr);
    return s ? s->nPos : 0;
}

int SetScrollRange(HWND w, int bar, int min, int max, int redraw) {
    if (!info_of(w, bar, nullptr)) return 0;
    SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
    SetScrollInfo(w, bar, &si, redraw);
    return 1;
}

int GetScrollRange(HWND w, int bar, int* min, int* max) {
    SCROLLINFO* s = info_of(w, bar, nullptr);
    if (!s) return 0;
    if (min) *min = s->nMin;
    if (max) *max = s->nMax;
    return 1;
}

int ShowScrollBar(HWND w, int bar, int show) {
    if (!window_of(w)) return 0;
    if (bar == SB_CTL) return ShowWindow(w, show ? SW_SHOW : SW_HIDE), 1;
    // Any value other than the two single bars means both.
    uint32_t bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
    intptr_t st = GetWindowLongPtrW(w, GWL_STYLE);
    SetWindowLongPtrW(w, GWL_STYLE, show ? st | bits : st & ~intptr_t(bits));
    return 1;
}

int EnableScrollBar(HWND w, int bar, unsigned arrows) {
    bool* disabled = nullptr;
    // A single & runs both calls, so a failure on the first bar does not skip the second.
    if (bar == SB_BOTH) return EnableScrollBar(w, SB_HORZ, arrows) & EnableScrollBar(w, SB_VERT, arrows);
    if (!info_of(w, bar, &disabled)) return 0;
    *disabled = arrows == ESB_DISABLE_BOTH;
    return 1;
}
