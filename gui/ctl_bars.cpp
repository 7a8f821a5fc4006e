// TrackBar, ProgressBar and UpDown objects: Range, Limits, Thumb, Step and
// SelRange in their controls, and the Scroll, ThumbDrag and Spin events.
#include <algorithm>
#include <cmath>
#include <map>

#include "ctl_lists.h"
#include "ctl_more.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "gui_state.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "error.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int C_TRACKBAR = 46, C_PROGRESSBAR = 49, C_UPDOWN = 52, C_SPINNER = 57;
constexpr int ID_STYLE = 20, ID_THUMB = 130, ID_RANGE = 131, ID_STEP = 132, ID_WRAP = 135, ID_LIMITS = 136,
              ID_SELRANGE = 139, ID_TICKALIGN = 291, ID_TICKSPACING = 292, ID_HASTICKS = 293, ID_SHOWTHUMB = 294,
              ID_TRACKRECT = 295, ID_THUMBRECT = 296,
              ID_VSCROLL = 133, ID_HSCROLL = 134, ID_INTERVAL = 422;
constexpr int WE_SCROLL = 37, WE_SPIN = 420, WE_THUMBDRAG = 440;
constexpr int RANGE_MAX = 32767;           // the largest Range a bar takes
constexpr int TRACK_DEFAULT_MAX = 100;     // a bar's maximum when neither Range nor Limits is given
constexpr double UPDOWN_DEFAULT_MAX = 2147483647;   // an UpDown's maximum when no Limits are given

[[noreturn]] void refuse(uint32_t e, int line) { gui_class_refuse(e, line); }

// A whole number in [low, high], else DOMAIN ERROR.
int64_t whole(word v, uint64_t i, int64_t low, int64_t high) {
    if (!is_pocket_word(v) || gui_is_text(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY)
        refuse(ERR_DOMAIN, __LINE__);
    double x;
    if (!gui_real_at(v, i, &x) || !gui_whole_in(x, double(low), double(high)))
        refuse(ERR_DOMAIN, __LINE__);
    return int64_t(x);
}

uint64_t length_of(word v, uint64_t lo, uint64_t hi) {
    // a reference or ⎕NULL has no rank to refuse: it is no number
    if (!is_pocket_word(v) || gui_is_lone_item(v)) refuse(ERR_DOMAIN, __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) refuse(ERR_RANK, __LINE__);
    uint64_t n = gui_count(v);
    if (n < lo || n > hi) refuse(ERR_LENGTH, __LINE__);
    return n;
}

// Where each track bar's thumb was last put by the object: a handler that
// takes Scroll holds the thumb there (handles are never given again).
std::map<HWND, int64_t> placed;

struct staged_bars {
    bool thumb = false, range = false, limits = false, orientation = false;
    int64_t thumb_value = 0, range_value = 0, limits_low = 0, limits_high = 0;
} staged;
int staged_class = 0;
// Range and Limits write one field: which of them the values checked last gave
// last (they are checked in the order given, staged in identifier order).
bool range_given_last = false;

// The class of the object a control's window stands for, 0 when none.
int tied_class(HWND w) {
    wndproc_tie* t = wndproc_tie_of(w);
    return t ? t->cls : 0;
}

int class_of(int n) { return n > 0 && gui_head(n) ? gui_head(n)[H_CLASS] : staged_class; }

// The controls hold 32-bit positions: an UpDown's floats go to them rounded to the nearest, within those.
int64_t control_position(double x) {
    if (!(x > double(INT32_MIN))) return INT32_MIN;
    return x < double(INT32_MAX) ? int64_t(std::llround(x)) : INT32_MAX;
}

// The values the record holds, or the defaults.
bool other_int(int n, int id, uint64_t i, int64_t* out) {
    word v = gui_other_value(n, id);
    if (!v || !is_pocket_word(v) || gui_is_text(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        gui_count(v) <= i)
        return false;
    *out = control_position(gui_num_at(v, i));
    return true;
}

// Whether Range was given after Limits in the values being checked.
bool range_after_limits() { return staged.range && staged.limits && range_given_last; }

void limits_of(int n, int64_t* low, int64_t* high) {
    *low = 0;
    *high = class_of(n) == C_UPDOWN ? int64_t(UPDOWN_DEFAULT_MAX) : TRACK_DEFAULT_MAX;
    int64_t a, b;
    if (other_int(n, ID_LIMITS, 0, &a)) {
        bool two = other_int(n, ID_LIMITS, 1, &b);
        if (two) *low = a, *high = b;
        else *high = a;   // an UpDown's one number is its maximum
    }
    if (class_of(n) != C_UPDOWN && other_int(n, ID_RANGE, 0, &a)) *high = a;
}

bool text_is(int n, int id, const char* ascii) {
    word v = gui_other_value(n, id);
    return v && gui_text_equals(v, ascii);
}

bool flag(int n, int id, bool otherwise) {
    int64_t x;
    return other_int(n, id, 0, &x) ? x != 0 : otherwise;
}

// An UpDown's kept float Limits: one number is the maximum over 0.
void updown_limits(int n, double* low, double* high) {
    double x[2];
    uint64_t k;
    *low = 0, *high = UPDOWN_DEFAULT_MAX;
    if (word v = gui_other_value(n, ID_LIMITS); v && more_numbers(v, x, 2, &k) && k >= 1) {
        if (k == 2) *low = x[0], *high = x[1];
        else *high = x[0];
    }
}

// The one number an UpDown keeps for id, or otherwise.
double updown_number(int n, int id, double otherwise, bool* given = nullptr) {
    double x[1];
    uint64_t k;
    word v = gui_other_value(n, id);
    bool ok = v && more_numbers(v, x, 1, &k) && k == 1;
    if (given) *given = ok;
    return ok ? x[0] : otherwise;
}

// A whole Thumb the control holds stays an integer.
pocket* thumb_scalar(double x) {
    return x == double(control_position(x)) ? int_scalar_from_i64(int64_t(x)) : float_scalar(x);
}

// An UpDown's kept Thumb lies in its kept float Limits, as a Spinner's does;
// with no Thumb given it stands at the minimum.
void updown_clamp(int n) {
    double low, high;
    bool given;
    updown_limits(n, &low, &high);
    double t = updown_number(n, ID_THUMB, low, &given);
    double kept = std::fmin(std::fmax(t, low), high);
    if (given && kept == t) return;
    gui_other_store(n, ID_THUMB, thumb_scalar(kept));
}

// A value a spin or its default processing gives an UpDown: kept in its float
// Limits, the control holding it rounded.
void updown_thumb_set(int n, HWND w, double x) {
    double low, high;
    updown_limits(n, &low, &high);
    x = std::fmin(std::fmax(x, low), high);
    gui_quiet_change++;
    SendMessageW(w, UDM_SETPOS32, 0, LPARAM(control_position(x)));
    gui_quiet_change--;
    gui_other_store(n, ID_THUMB, thumb_scalar(x));
}

// Everything the record holds goes to the control; the thumb last, within the range.
void apply_all(int n, HWND w) {
    int cls = class_of(n);
    if (cls == C_UPDOWN) updown_clamp(n);
    int64_t low, high, thumb = 0, a, b;
    limits_of(n, &low, &high);
    bool has_thumb = other_int(n, ID_THUMB, 0, &thumb);
    gui_quiet_change++;
    switch (cls) {
        case C_TRACKBAR:
            SendMessageW(w, TBM_SETRANGEMIN, 0, LPARAM(low));
            SendMessageW(w, TBM_SETRANGEMAX, 1, LPARAM(high));
            if (other_int(n, ID_STEP, 0, &a) && other_int(n, ID_STEP, 1, &b)) {
                SendMessageW(w, TBM_SETLINESIZE, 0, LPARAM(a));
                SendMessageW(w, TBM_SETPAGESIZE, 0, LPARAM(b));
            }
            if (other_int(n, ID_SELRANGE, 0, &a) && other_int(n, ID_SELRANGE, 1, &b)) {
                SendMessageW(w, TBM_SETSELSTART, 0, LPARAM(a));
                SendMessageW(w, TBM_SETSELEND, 1, LPARAM(b));
            }
            if (other_int(n, ID_TICKSPACING, 0, &a) && a) SendMessageW(w, TBM_SETTICFREQ, WPARAM(a), 1);
            if (has_thumb) SendMessageW(w, TBM_SETPOS, 1, LPARAM(thumb));
            placed[w] = SendMessageW(w, TBM_GETPOS, 0, 0);
            break;
        case C_PROGRESSBAR:
            SendMessageW(w, PBM_SETRANGE32, WPARAM(low), LPARAM(high));
            if (other_int(n, ID_STEP, 0, &a)) SendMessageW(w, PBM_SETSTEP, WPARAM(a), 0);
            // kept in the limits as the control procedure keeps it: the window
            // is filled before it is tied to that procedure
            if (has_thumb) {
                thumb = progress_position(n, thumb, low, high);
                SendMessageW(w, PBM_SETPOS, WPARAM(thumb), 0);
                gui_other_store(n, ID_THUMB, int_scalar_from_i64(thumb));
            }
            break;
        case C_UPDOWN:
            SendMessageW(w, UDM_SETRANGE32, WPARAM(low), LPARAM(high));
            SendMessageW(w, UDM_SETPOS32, 0, LPARAM(has_thumb ? thumb : low));
            break;
        default: break;
    }
    gui_quiet_change--;
}

int64_t control_pos(HWND w, int cls) {
    switch (cls) {
        case C_TRACKBAR: return SendMessageW(w, TBM_GETPOS, 0, 0);
        case C_PROGRESSBAR: return SendMessageW(w, PBM_GETPOS, 0, 0);
        default: return SendMessageW(w, UDM_GETPOS32, 0, 0);
    }
}

// The position the user or a default action set becomes the Thumb.
void thumb_set(int n, HWND w, int64_t pos) {
    int cls = gui_record(n) ? class_of(n) : tied_class(w);
    gui_quiet_change++;
    if (cls == C_TRACKBAR) {
        SendMessageW(w, TBM_SETPOS, 1, LPARAM(pos));
        placed[w] = SendMessageW(w, TBM_GETPOS, 0, 0);
    }
    else if (cls == C_UPDOWN) SendMessageW(w, UDM_SETPOS32, 0, LPARAM(pos));
    gui_quiet_change--;
    if (gui_record(n)) gui_other_store(n, ID_THUMB, int_scalar_from_i64(control_pos(w, cls)));
}


}  // namespace

int64_t progress_position(int n, int64_t pos, int64_t low, int64_t high) {
    // past the top it wraps round, when set to
    if (pos > high) pos = flag(n, ID_WRAP, true) && high >= low ? low + (pos - low) % (high - low + 1) : high;
    return pos < low ? low : pos;
}

int bars_other_check(int cls, int id, word v) {
    if (id == ID_RANGE || id == ID_LIMITS) range_given_last = id == ID_RANGE;
    // Wrap is a flag of one item; a reference or ⎕NULL is one item and no flag
    if (id == ID_WRAP && (is_comctl_bar_class(cls) || cls == C_SPINNER) && is_pocket_word(v)) {
        if (gui_is_lone_item(v)) return int(ERR_DOMAIN);
        if (gui_count(v) != 1) return int(ERR_LENGTH);
    }
    // a step has rank at most 1, before it is read as the one number it holds;
    // a reference or ⎕NULL is no number, whatever its rank reads
    if (id == ID_STEP && (cls == C_UPDOWN || cls == C_SPINNER) && is_pocket_word(v)) {
        if (gui_is_lone_item(v)) return int(ERR_DOMAIN);
        if (pocket_rank(as_pocket(v)) > 1) return int(ERR_RANK);
    }
    return 0;
}

pocket* bars_value_spelt(int cls, int id, word v) {
    if (id == ID_LIMITS && cls == C_UPDOWN) {
        // an UpDown keeps its limits as a float pair, read as they are checked; one number is the maximum over 0
        double x[2];
        uint64_t k;
        if (!more_numbers(v, x, 2, &k)) return nullptr;
        if (k == 1) return gui_float_pair(0, x[0]);
        return k == 2 ? gui_float_pair(x[0], x[1]) : nullptr;
    }
    if (id == ID_THUMB && cls == C_UPDOWN) {
        // kept as the one number given; a whole one the control holds stays an integer
        double x[1];
        uint64_t k;
        if (!more_numbers(v, x, 1, &k) || k != 1) return nullptr;
        return x[0] == double(control_position(x[0])) ? int_scalar_from_i64(int64_t(x[0])) : float_scalar(x[0]);
    }
    if (id == ID_STEP && cls == C_UPDOWN) {
        // kept as the one number checked, however it was enclosed
        double x[1];
        uint64_t k;
        if (!more_numbers(v, x, 1, &k) || k != 1) return nullptr;
        bool whole_step = std::fabs(x[0]) <= 2147483647.0 && x[0] == double(int64_t(x[0]));
        return whole_step ? int_scalar_from_i64(int64_t(x[0])) : float_scalar(x[0]);
    }
    if (id != ID_WRAP || !(is_comctl_bar_class(cls) || cls == C_SPINNER)) return nullptr;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok && (x == 0 || x == 1) ? int_scalar_from_i64(x) : nullptr;
}

bool trackbar_vertical(int n) {
    int64_t v;
    return other_int(n, ID_VSCROLL, 0, &v) && v < 0;
}

bool is_comctl_bar_class(int cls) { return cls == C_TRACKBAR || cls == C_PROGRESSBAR || cls == C_UPDOWN; }

uint32_t bars_style(int n, int cls) {
    uint32_t s = 0;
    switch (cls) {
        case C_TRACKBAR: {
            s = WS_TABSTOP | (flag(n, ID_HASTICKS, true) ? TBS_AUTOTICKS : TBS_NOTICKS);
            if (text_is(n, ID_STYLE, "Selection")) s |= TBS_ENABLESELRANGE;
            if (!flag(n, ID_SHOWTHUMB, true)) s |= TBS_NOTHUMB;
            if (text_is(n, ID_TICKALIGN, "Top") || text_is(n, ID_TICKALIGN, "Left")) s |= TBS_TOP;
            if (text_is(n, ID_TICKALIGN, "Both")) s |= TBS_BOTH;
            if (trackbar_vertical(n)) s |= TBS_VERT;
            int64_t spacing;
            if (other_int(n, ID_TICKSPACING, 0, &spacing) && !spacing) s |= TBS_NOTICKS;
            break;
        }
        case C_PROGRESSBAR:
            if (text_is(n, ID_STYLE, "Vert")) s |= PBS_VERTICAL;
            break;
        case C_UPDOWN: {
            s = UDS_WRAP | UDS_ARROWKEYS;
            int64_t h;
            if (other_int(n, ID_HSCROLL, 0, &h) && h < 0) s |= UDS_HORZ;
            break;
        }
        default: break;
    }
    return s;
}

namespace {

// One value's checks; what they read goes to into.
void bars_read(int id, word v, staged_bars& into) {
    switch (id) {
        case ID_THUMB:
            into.thumb = true;
            if (gui_class_pending_class() == C_UPDOWN) {
                // an UpDown's Thumb is a float, as a Spinner's
                double x[1];
                uint64_t k;
                if (!more_numbers(v, x, 1, &k)) refuse(ERR_DOMAIN, __LINE__);
                if (k != 1) refuse(ERR_LENGTH, __LINE__);
                into.thumb_value = control_position(x[0]);
                break;
            }
            length_of(v, 1, 1);
            into.thumb_value = whole(v, 0, INT32_MIN, INT32_MAX);
            break;
        case ID_RANGE:
            length_of(v, 1, 1);
            into.range = true;
            into.range_value = whole(v, 0, 0, RANGE_MAX);
            break;
        case ID_WRAP: case ID_HASTICKS: case ID_SHOWTHUMB:
            if (int e = gui_flag_check(v)) refuse(uint32_t(e), __LINE__);
            break;
        case ID_LIMITS: {
            // only an UpDown's (or a Spinner's) one number stands for its maximum
            int cls = gui_class_pending_class();
            if (cls == C_UPDOWN) {
                // a float pair, as a Spinner's: one number is the maximum over 0
                double x[2];
                uint64_t k;
                if (!more_numbers(v, x, 2, &k)) refuse(ERR_DOMAIN, __LINE__);
                if (k < 1 || k > 2) refuse(ERR_LENGTH, __LINE__);
                if (k == 2 ? x[0] > x[1] : x[0] < 0) refuse(ERR_DOMAIN, __LINE__);
                into.limits = true;
                into.limits_low = k == 2 ? control_position(x[0]) : 0;
                into.limits_high = control_position(x[k - 1]);
                break;
            }
            uint64_t k = length_of(v, cls == C_PROGRESSBAR ? 2 : 1, 2);
            into.limits = true;
            into.limits_low = k == 2 ? whole(v, 0, INT32_MIN, INT32_MAX) : 0;
            into.limits_high = whole(v, k - 1, INT32_MIN, INT32_MAX);
            if (into.limits_high < into.limits_low) refuse(ERR_DOMAIN, __LINE__);
            // a ProgressBar counts up from 0 or more, as made or set later
            if (cls == C_PROGRESSBAR && into.limits_low < 0) refuse(ERR_DOMAIN, __LINE__);
            break;
        }
        case ID_STEP: {
            if (gui_class_pending_class() == C_UPDOWN) {
                // one number, as a Spinner's
                double x[1];
                uint64_t k;
                if (!more_numbers(v, x, 1, &k)) refuse(ERR_DOMAIN, __LINE__);
                if (k != 1) refuse(ERR_LENGTH, __LINE__);
                break;
            }
            uint64_t k = length_of(v, 1, 2);
            for (uint64_t i = 0; i < k; i++) whole(v, i, -32768, 32767);
            break;
        }
        case ID_SELRANGE:
            length_of(v, 2, 2);
            whole(v, 0, INT32_MIN, INT32_MAX);
            whole(v, 1, INT32_MIN, INT32_MAX);
            break;
        case ID_VSCROLL: case ID_HSCROLL: into.orientation = true; break;
        case ID_INTERVAL:
            if (gui_is_text(v)) refuse(ERR_DOMAIN, __LINE__);
            length_of(v, 1, 1);
            whole(v, 0, INT32_MIN, INT32_MAX);
            break;
        default: break;
    }
}

}  // namespace

void bars_stage(int id, word v) {
    if (id < 0) {
        staged = staged_bars{};
        return;
    }
    bars_read(id, v, staged);
}

void bars_check(int id, word v) {
    staged_bars scratch;
    bars_read(id, v, scratch);
}

// A ProgressBar's Interval: the marquee runs at it, or stops for a negative one.
static void marquee_apply(int n, HWND w) {
    word v = gui_other_value(n, ID_INTERVAL);
    if (!v || class_of(n) != C_PROGRESSBAR) return;
    bool ok;
    int64_t ms = gui_int_of(v, &ok);
    if (ok) SendMessageW(w, PBM_SETMARQUEE, ms >= 0 ? 1 : 0, LPARAM(ms >= 0 ? ms : 0));
}

void bars_commit(int n) {
    bool made = n > 0 && gui_head(n);
    int cls = made ? gui_head(n)[H_CLASS] : gui_class_pending_class();
    if (!is_comctl_bar_class(cls)) return;
    if (cls != C_UPDOWN && (staged.range || staged.limits)) {
        // the maximum as the values are written in order is not below the minimum
        int64_t low = 0, high = TRACK_DEFAULT_MAX;
        if (made) limits_of(n, &low, &high);
        if (staged.limits) low = staged.limits_low, high = staged.limits_high;
        if (staged.range && (!staged.limits || range_given_last)) high = staged.range_value;
        if (high < low) refuse(ERR_DOMAIN, __LINE__);
    }
    if (!made) return;
    // a track bar lies as it was made
    if (cls == C_TRACKBAR && staged.orientation && gui_window_handle(n)) refuse(ERR_NONCE, __LINE__);
    // Range comes first: a Thumb above the range the object will have is refused
    if (staged.thumb && cls == C_TRACKBAR) {
        int64_t low, high;
        limits_of(n, &low, &high);
        if (staged.limits) high = staged.limits_high;
        if (staged.range) high = staged.range_value;
        if (staged.thumb_value > high) refuse(ERR_DOMAIN, __LINE__);
    }
}

// A ProgressBar keeps Range and the top of its Limits in one field: the one
// set last gives the other.
static void progress_range_follows(int n, int id) {
    if (class_of(n) != C_PROGRESSBAR) return;
    int64_t low = 0, high;
    if (id == ID_LIMITS && other_int(n, ID_LIMITS, 1, &high)) {
        gui_other_store(n, ID_RANGE, int_scalar_from_i64(high));
    } else if (id == ID_RANGE && other_int(n, ID_RANGE, 0, &high)) {
        other_int(n, ID_LIMITS, 0, &low);
        pocket* p = pocket_alloc(ET_INT32, 1, 2);
        int32_t* d = static_cast<int32_t*>(pocket_data(p));
        d[0] = int32_t(low), d[1] = int32_t(high);
        gui_other_store(n, ID_LIMITS, p);
    }
}

void bars_created(int n, HWND w) {
    // a track bar standing upright has no horizontal bar
    if (class_of(n) == C_TRACKBAR && trackbar_vertical(n)) gui_other_store(n, ID_HSCROLL, int_scalar_from_i64(0));
    progress_range_follows(n, gui_other_value(n, ID_LIMITS) && !range_after_limits() ? ID_LIMITS : ID_RANGE);
    apply_all(n, w);
    marquee_apply(n, w);
}

void bars_other_set(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    switch (id) {
        case ID_THUMB: case ID_RANGE: case ID_LIMITS: case ID_STEP: case ID_SELRANGE:
            // what one call gives goes to the control once, with the final range,
            // lest the thumb be kept in a range the object never has
            if ((id < ID_LIMITS && staged.limits) || (id < ID_RANGE && staged.range)) break;
            // Limits is stored after Range: a Range given after them still wins
            progress_range_follows(n, id == ID_LIMITS && range_after_limits() ? ID_RANGE : id);
            apply_all(n, w);
            break;
        case ID_INTERVAL: marquee_apply(n, w); break;
        case ID_TICKALIGN: case ID_TICKSPACING: case ID_SHOWTHUMB: case ID_HASTICKS: {
            // the tick and thumb styles follow the properties
            constexpr uint32_t TICK_STYLES = TBS_AUTOTICKS | TBS_NOTICKS | TBS_TOP | TBS_BOTH | TBS_NOTHUMB;
            if (class_of(n) != C_TRACKBAR) break;
            auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
            SetWindowLongPtrW(w, GWL_STYLE, intptr_t((style & ~TICK_STYLES) | (bars_style(n, C_TRACKBAR) & TICK_STYLES)));
            InvalidateRect(w, nullptr, 1);
            apply_all(n, w);
            break;
        }
        default: break;
    }
}

pocket* bars_answer(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    int cls = class_of(n);
    if (!w) return nullptr;
    if (id == ID_THUMB) {
        // an UpDown answers the float it keeps; its control holds it rounded
        word v = gui_other_value(n, ID_THUMB);
        if (cls == C_UPDOWN && v) return add_ref(as_pocket(v));
        return int_scalar_from_i64(control_pos(w, cls));
    }
    if (id == ID_RANGE && cls == C_TRACKBAR) return int_scalar_from_i64(SendMessageW(w, TBM_GETRANGEMAX, 0, 0));
    if ((id == ID_TRACKRECT || id == ID_THUMBRECT) && cls == C_TRACKBAR) {
        // top, left, height and width, in pixels
        RECT r{};
        SendMessageW(w, id == ID_THUMBRECT ? TBM_GETTHUMBRECT : TBM_GETCHANNELRECT, 0, LPARAM(&r));
        pocket* p = pocket_alloc(ET_INT32, 1, 4);
        int32_t* d = static_cast<int32_t*>(pocket_data(p));
        d[0] = r.top, d[1] = r.left, d[2] = r.bottom - r.top, d[3] = r.right - r.left;
        return p;
    }
    return nullptr;
}

// A track bar's scroll message: Scroll with the code and the position the
// bar moved to, or ThumbDrag while the thumb is dragged. A handler that takes
// Scroll holds the thumb where it was until the event's default processing.
void ctl_bars_scroll(HWND control, unsigned, WPARAM wp) {
    if (tied_class(control) == 12 /* Scroll */) {
        scroll_object_message(control, wp);
        return;
    }
    int n = gui_wndproc_object(control);
    if (!n || tied_class(control) != C_TRACKBAR || gui_quiet_change) return;
    unsigned code = unsigned(wp & 0xFFFF);
    int64_t pos = SendMessageW(control, TBM_GETPOS, 0, 0);
    if (code == TB_THUMBTRACK) {
        wndproc_raise(n, WE_THUMBDRAG, {pos});
        return;
    }
    int c = scroll_event_code(code);
    if (c == 99) return;
    int64_t before = 0;
    auto at = placed.find(control);
    if (at != placed.end()) before = at->second;
    else other_int(n, ID_THUMB, 0, &before);
    int action = wndproc_raise(n, WE_SCROLL, {c, pos});
    if (!IsWindow(control) || gui_wndproc_object(control) != n) return;
    if (wndproc_taken(action)) {
        gui_quiet_change++;
        SendMessageW(control, TBM_SETPOS, 1, LPARAM(before));
        gui_quiet_change--;
        return;
    }
    thumb_set(n, control, pos);
}

// UDN_DELTAPOS of an UpDown object: Spin with the new value (wrapping or
// held at the limits) and the change; the value moves unless Spin is taken.
// They are floats, as the UpDown's Limits, Step and Thumb are.
LRESULT bars_delta(HWND control, NMHDR* h) {
    int n = gui_wndproc_object(control);
    if (!n || tied_class(control) != C_UPDOWN) return -1;
    if (gui_quiet_change) return -1;
    auto* nm = reinterpret_cast<NMUPDOWN*>(h);
    double low, high, step = 1, now;
    if (gui_record(n)) {
        updown_limits(n, &low, &high);
        step = updown_number(n, ID_STEP, 1);
        now = updown_number(n, ID_THUMB, low);
    } else {
        // a control without a record has only its own range
        int32_t a = 0, b = 0;
        SendMessageW(control, UDM_GETRANGE32, WPARAM(&a), LPARAM(&b));
        low = a, high = b;
        now = double(SendMessageW(control, UDM_GETPOS32, 0, 0));
    }
    double change = double(nm->iDelta) * step, next = now + change;
    if (next > high) next = flag(n, ID_WRAP, true) ? low : high;   // made to wrap round
    if (next < low) next = flag(n, ID_WRAP, true) ? high : low;
    int action = gui_raise_two_reals(n, WE_SPIN, next, change);
    if (!IsWindow(control) || gui_wndproc_object(control) != n) return 1;
    if (!wndproc_taken(action)) {
        if (gui_record(n)) updown_thumb_set(n, control, next);
        else thumb_set(n, control, control_position(next));
    }
    return 1;   // the object moves the control itself
}

// The default processing of Scroll and Spin: the position the message carries.
bool bars_default(int n, int event, word message) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || !is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return false;
    int cls = class_of(n);
    uint64_t at = cls == C_TRACKBAR && event == WE_SCROLL ? 3 : cls == C_UPDOWN && event == WE_SPIN ? 2 : 0;
    if (!at || gui_count(message) <= at) return false;
    if (cls == C_UPDOWN) {
        double x[1];
        uint64_t k;
        if (!more_numbers(gui_items(message)[at], x, 1, &k) || k != 1) return false;
        updown_thumb_set(n, w, x[0]);
        return true;
    }
    bool ok;
    int64_t pos = gui_int_of(gui_items(message)[at], &ok);
    if (ok) thumb_set(n, w, pos);
    return ok;
}
