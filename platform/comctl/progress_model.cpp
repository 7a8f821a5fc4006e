// The msctls_progress32 class: a range, a position, a step and the marquee.
#include <algorithm>
#include <map>

#include "lists_bars.h"

namespace {

struct progress_state {
    int low = 0, high = 100, pos = 0, step = 10;
    bool marquee = false;
    unsigned marquee_ms = 0;
    COLORREF bar = 0xFF000000, back = 0xFF000000;   // CLR_DEFAULT
};
std::map<HWND, progress_state> bars;

// std::clamp is undefined when its upper limit is below the lower one. The max collapses a
// reversed range to low: with low 50 and high 20 every position becomes 50.
int clamp_pos(const progress_state& s, int p) { return std::clamp(p, s.low, std::max(s.low, s.high)); }

// Repaints only when the clamped position changes: at 100 of 100, setting 150 draws nothing. The
// old position is the answer.
LRESULT set_pos(HWND w, progress_state& s, int p) {
    int old = s.pos;
    s.pos = clamp_pos(s, p);
    if (s.pos != old) InvalidateRect(w, nullptr, 0);
    return old;
}

LRESULT progress_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        bars[w] = progress_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        bars.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = bars.find(w);
    if (found == bars.end()) return DefWindowProcW(w, msg, wp, lp);
    progress_state& s = found->second;
    switch (msg) {
        case PBM_SETRANGE: {
            LRESULT old = MAKELPARAM(s.low, s.high);
            s.low = int(uint16_t(lp & 0xFFFF));
            // Both limits are read as unsigned 16-bit halves, so this message sets 0 to 65535;
            // PBM_SETRANGE32 takes full signed ints.
            s.high = int(uint16_t((lp >> 16) & 0xFFFF));
            // The position must stay inside the limits, so it is clamped again whenever they
            // change.
            s.pos = clamp_pos(s, s.pos);
            return old;
        }
        case PBM_SETRANGE32: {
            LRESULT old = MAKELPARAM(s.low, s.high);
            s.low = int(wp);
            s.high = int(lp);
            s.pos = clamp_pos(s, s.pos);
            return old;
        }
        case PBM_GETRANGE: {
            // The structure is optional; the answer is a single limit, chosen by wParam.
            if (auto* r = reinterpret_cast<PBRANGE*>(lp)) *r = PBRANGE{s.low, s.high};
            return wp ? s.low : s.high;
        }
        case PBM_SETPOS: return set_pos(w, s, int(wp));
        case PBM_DELTAPOS: return set_pos(w, s, s.pos + int(wp));
        case PBM_GETPOS: return s.pos;
        case PBM_SETSTEP: {
            int old = s.step;
            s.step = int(wp);
            return old;
        }
        case PBM_STEPIT: {
            // stepping past the end starts again from the beginning
            int old = s.pos, next = s.pos + s.step;
            // With 0 to 100, position 95 and step 10 give 105, which wraps to 5; position 3 and
            // step -10 give -7, which wraps to 93. Landing exactly on a limit does not wrap. The
            // max(1, ...) prevents a division by zero when both limits are equal.
            if (next > s.high) next = s.low + (next - s.high) % std::max(1, s.high - s.low);
            else if (next < s.low) next = s.high - (s.low - next) % std::max(1, s.high - s.low);
            s.pos = clamp_pos(s, next);
            InvalidateRect(w, nullptr, 0);
            return old;
        }
        case PBM_SETMARQUEE:
            // The marquee is only recorded here; progress_marquee_interval hands it out.
            s.marquee = wp != 0;
            s.marquee_ms = unsigned(lp);
            return 1;
        case PBM_SETBARCOLOR: {
            COLORREF old = s.bar;
            s.bar = COLORREF(lp);
            return LRESULT(old);
        }
        case PBM_SETBKCOLOR: {
            COLORREF old = s.back;
            s.back = COLORREF(lp);
            return LRESULT(old);
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC progress_class_proc() { return progress_proc; }

int progress_marquee_interval(HWND w) {
    auto it = bars.find(w);
    // -1 covers both an unknown window and a marquee that is off, which keeps a stored interval of
    // 0 distinct.
    return it != bars.end() && it->second.marquee ? int(it->second.marquee_ms) : -1;
}
