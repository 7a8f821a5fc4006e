// The msctls_updown32 class: range, position and buddy; each arrow is offered
// to the parent (UDN_DELTAPOS), then moves, wraps or stops, and is reported.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lists_bars.h"

namespace {

// Keeps one record for each up-down window, made at WM_NCCREATE and erased at WM_NCDESTROY, and
// answers the UDM_ messages from it. Mouse and key presses become a step in arrow, which asks the
// parent first. That step and the set-position messages both store through set_pos, which holds
// the value in range and refreshes the buddy's text. A window with no record gets default
// handling.
struct updown_state {
    int lower = 100, upper = 0, pos = 0;   // the system's defaults
    HWND buddy = 0;
    int base = 10;
    unsigned increment = 1;
    std::vector<UDACCEL> accel{UDACCEL{0, 1}};   // the acceleration table as set
};
std::map<HWND, updown_state> spins;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
// Lower may exceed upper, as in the defaults 100 and 0, and std::clamp needs its bounds in order.
int low_end(const updown_state& s) { return std::min(s.lower, s.upper); }
int high_end(const updown_state& s) { return std::max(s.lower, s.upper); }

void show_in_buddy(HWND w, const updown_state& s) {
    // The buddy's handle is kept after that window is destroyed, so it is tested at each use.
    if (!s.buddy || !(style_of(w) & UDS_SETBUDDYINT) || !IsWindow(s.buddy)) return;
    std::u16string t;
    if (s.base == 16) {
        char buf[16];
        // The unsigned cast shows -1 as 0xFFFFFFFF, ten characters, which fit the buffer with
        // their end.
        snprintf(buf, sizeof buf, "0x%X", unsigned(s.pos));
        for (char* c = buf; *c; c++) t += char16_t(*c);
    } else {
        for (char c : std::to_string(s.pos)) t += char16_t(c);
    }
    SetWindowTextW(s.buddy, t.c_str());
}

LRESULT set_pos(HWND w, updown_state& s, int p) {
    int old = s.pos;
    s.pos = std::clamp(p, low_end(s), high_end(s));
    show_in_buddy(w, s);
    return old;
}

// The user pressed an arrow: up (or right) is toward upper.
void arrow(HWND w, bool up) {
    auto it = spins.find(w);
    if (it == spins.end()) return;
    updown_state& s = it->second;
    // With the default range 100 to 0 this is -1, so the up arrow at 50 offers a delta of -1 and
    // leads to 49.
    int toward = s.upper >= s.lower ? 1 : -1;
    NMUPDOWN nm{};
    nm.iPos = s.pos;
    nm.iDelta = int(s.increment) * (up ? toward : -toward);
    if (comctl_notify(w, UDN_DELTAPOS, &nm.hdr)) return;   // the parent refused
    // The parent's handler may have destroyed this control and erased its record, so s is not used
    // past the notification; the delta is read back from nm because the handler may change it.
    it = spins.find(w);
    if (it == spins.end()) return;
    updown_state& t = it->second;
    int next = t.pos + nm.iDelta;
    // In a range of 0 to 10, a step of 3 from 9 gives 12: wrapping lands on 0, not 2, and without
    // UDS_WRAP it stops at 10.
    if (next > high_end(t) || next < low_end(t)) {
        if (!(style_of(w) & UDS_WRAP)) next = std::clamp(next, low_end(t), high_end(t));
        else next = next > high_end(t) ? low_end(t) : high_end(t);
    }
    set_pos(w, t, next);
    bool vertical = !(style_of(w) & UDS_HORZ);
    comctl_scroll(w, vertical, SB_THUMBPOSITION, next);
    // The parent may destroy the control while handling the first report.
    if (IsWindow(w)) comctl_scroll(w, vertical, SB_ENDSCROLL, next);
}

LRESULT updown_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        spins[w] = updown_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        spins.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = spins.find(w);
    if (found == spins.end()) return DefWindowProcW(w, msg, wp, lp);
    updown_state& s = found->second;
    switch (msg) {
        case UDM_SETRANGE:
            // The int16_t cast keeps the sign: a low word of 0xFFF6 is -10.
            s.upper = int(int16_t(lp & 0xFFFF));
            s.lower = int(int16_t((lp >> 16) & 0xFFFF));
            return 0;
        case UDM_GETRANGE: return MAKELPARAM(s.upper, s.lower);
        case UDM_SETRANGE32:
            s.lower = int(wp);
            s.upper = int(lp);
            return 0;
        case UDM_GETRANGE32:
            if (wp) *reinterpret_cast<int*>(wp) = s.lower;
            if (lp) *reinterpret_cast<int*>(lp) = s.upper;
            return 0;
        case UDM_SETPOS: return set_pos(w, s, int(int16_t(lp & 0xFFFF)));
        // Only the low 16 bits are returned, so -1 reads as 65535.
        case UDM_GETPOS: return LRESULT(uint16_t(s.pos));
        case UDM_SETPOS32: return set_pos(w, s, int(lp));
        case UDM_GETPOS32:
            if (lp) *reinterpret_cast<int*>(lp) = 0;
            return s.pos;
        case UDM_SETBUDDY: {
            HWND old = s.buddy;
            s.buddy = HWND(wp);
            show_in_buddy(w, s);
            return LRESULT(old);
        }
        case UDM_GETBUDDY: return LRESULT(s.buddy);
        case UDM_SETBASE: {
            // A refused base answers 0, which no stored base can be.
            if (wp != 10 && wp != 16) return 0;
            int old = s.base;
            s.base = int(wp);
            show_in_buddy(w, s);
            return old;
        }
        case UDM_GETBASE: return s.base;
        case UDM_SETACCEL: {
            auto* a = reinterpret_cast<const UDACCEL*>(lp);
            if (!wp || !a) return 0;
            // Arrows step by the first entry alone, and a zero there counts as 1; the table itself
            // keeps the zero.
            s.increment = std::max(1u, a[0].nInc);
            s.accel.assign(a, a + wp);
            return 1;
        }
        case UDM_GETACCEL: {
            // the entries that fit, and how many the table has
            auto* a = reinterpret_cast<UDACCEL*>(lp);
            for (size_t i = 0; a && i < wp && i < s.accel.size(); i++) a[i] = s.accel[i];
            return LRESULT(s.accel.size());
        }
        case WM_LBUTTONDOWN: {
            RECT r;
            // With a height of 15 the half is 7, so rows 0 to 6 are up and 7 to 14 down.
            GetClientRect(w, &r);
            // the upper half (or right half) is the up arrow
            bool up = (style_of(w) & UDS_HORZ) ? GET_X_LPARAM(lp) >= (r.right - r.left) / 2
                                               : GET_Y_LPARAM(lp) < (r.bottom - r.top) / 2;
            arrow(w, up);
            return 0;
        }
        case WM_GETDLGCODE: return (style_of(w) & UDS_ARROWKEYS) ? DLGC_WANTARROWS : 0;
        case WM_KEYDOWN:
            if ((style_of(w) & UDS_ARROWKEYS) && (wp == VK_UP || wp == VK_DOWN)) arrow(w, wp == VK_UP);
            return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC updown_class_proc() { return updown_proc; }
