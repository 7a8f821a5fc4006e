// The SysMonthCal32 class: one month shown, the selected day or range within
// the allowed range, today, the first weekday, colours and bold days; the
// arrow keys move the selection and the parent hears of it.
#include <algorithm>
#include <cstring>
#include <map>

#include "date_models.h"

namespace {

// Day 0 is a real date, 1970-01-01, so an unset day needs a value far outside the calendar.
constexpr int64_t NONE = INT64_MIN;
// The grid starts 1 to 7 days before the 1st and ends 34 to 40 days after it, so it reaches into
// exactly one month on each side.
constexpr int DAYSTATE_MONTHS = 3;   // the months a shown month touches: before, itself, after

// One entry per window, made in WM_NCCREATE and erased in WM_NCDESTROY. The selection keeps start
// <= end, and a first_day of -1 means unset and is read as 6, Sunday.
struct cal_state {
    int64_t start = 0, end = 0;          // the selection, days from 1970-01-01
    int64_t low = NONE, high = NONE;     // the allowed range
    int64_t today = NONE;                // NONE: the local date
    int64_t shown_year = 0, shown_month = 0;
    int first_day = -1, max_sel = 7, delta = 0;
    COLORREF colours[6] = {};
    MONTHDAYSTATE bold[DAYSTATE_MONTHS] = {};
};
std::map<HWND, cal_state> cals;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
bool multi(HWND w) { return style_of(w) & MCS_MULTISELECT; }

int64_t today_of(const cal_state& s) {
    if (s.today != NONE) return s.today;
    SYSTEMTIME st;
    local_time_now(&st);
    return systemtime_days(st);
}

// An unset bound does not limit. The upper bound is applied last, so it wins if the two are
// crossed.
int64_t clamp_day(const cal_state& s, int64_t d) {
    if (s.low != NONE && d < s.low) d = s.low;
    if (s.high != NONE && d > s.high) d = s.high;
    return d;
}

void put(int64_t days, SYSTEMTIME* st) {
    *st = SYSTEMTIME{};
    days_systemtime(days, st);
}

// The first and last day of the grid around the shown month (parts of the
// months before and after).
void shown_days(const cal_state& s, int64_t* first, int64_t* last) {
    // January 1970 with the default first day: one is 0 and wd is 3 (Thursday), so back is (3 - 6
    // + 7) % 7 = 4. The grid then runs from day -4, Sunday 28 December, to day 37, 7 February.
    int64_t one = civil_to_days(s.shown_year, s.shown_month, 1);
    int fd = s.first_day < 0 ? 6 : s.first_day;   // 0 Monday .. 6 Sunday
    // Day 0 was a Thursday, hence the 3. The added 7 keeps the result positive for days before
    // 1970, where % gives a negative remainder: day -1 yields 2, Wednesday.
    int64_t wd = ((one % 7) + 7 + 3) % 7;          // 0 Monday
    int64_t back = (wd - fd + 7) % 7;
    if (!back) back = 7;                           // a line of the month before always shows
    *first = one - back;
    *last = *first + 41;
}

void show_month_of(HWND w, cal_state& s, int64_t day, bool tell);

// The parent fills the bold days of the months now shown.
void ask_day_states(HWND w, cal_state& s) {
    if (!(style_of(w) & MCS_DAYSTATE)) return;
    int64_t first, last;
    shown_days(s, &first, &last);
    NMDAYSTATE nm{};
    put(first, &nm.stStart);
    nm.cDayState = DAYSTATE_MONTHS;
    // Zeroed first, so a parent that fills in nothing leaves no day bold.
    MONTHDAYSTATE states[DAYSTATE_MONTHS] = {};
    nm.prgDayState = states;
    HWND keep = w;
    comctl_notify(keep, MCN_GETDAYSTATE, &nm.hdr);
    // The parent's handler may destroy this window, which erases its state. The entry is therefore
    // looked up again, and s is not used after the notification.
    auto it = cals.find(keep);
    if (it != cals.end()) memcpy(it->second.bold, states, sizeof states);
}

void show_month_of(HWND w, cal_state& s, int64_t day, bool tell) {
    int64_t y, m, d;
    days_to_civil(day, &y, &m, &d);
    // Moving within the shown month keeps its bold days and does not ask the parent again.
    if (y == s.shown_year && m == s.shown_month) return;
    // The new month must be stored before ask_day_states runs, because the grid dates sent to the
    // parent are worked out from it. The old bold bits belong to other months and are cleared.
    s.shown_year = y;
    s.shown_month = m;
    memset(s.bold, 0, sizeof s.bold);
    InvalidateRect(w, nullptr, 1);
    if (tell) ask_day_states(w, s);
}

// The two days may come in either order. Every check is made before anything is stored, so a
// refused selection leaves the state as it was. Both ends count: with max_sel 7, days 10 to 16
// pass and 10 to 17 do not.
bool select(HWND w, cal_state& s, int64_t a, int64_t b) {
    if (b < a) std::swap(a, b);
    if ((s.low != NONE && a < s.low) || (s.high != NONE && b > s.high)) return false;
    if (b - a + 1 > (multi(w) ? s.max_sel : 1)) return false;
    s.start = a;
    s.end = b;
    // This can call the parent, so the selection is stored beforehand and only w is used
    // afterwards.
    show_month_of(w, s, a, true);
    InvalidateRect(w, nullptr, 1);
    return true;
}

// The user moved the selection: the parent hears MCN_SELCHANGE.
void user_select(HWND w, int64_t day) {
    auto it = cals.find(w);
    if (it == cals.end()) return;
    // Clamping first lets a key press stop at the limit, where select would refuse it: with high
    // at 100 and the selection at 98, Down asks for 105 and gets 100.
    day = clamp_day(it->second, day);
    if (!select(w, it->second, day, day)) return;
    NMSELCHANGE nm{};
    put(day, &nm.stSelStart);
    put(day, &nm.stSelEnd);
    comctl_notify(w, MCN_SELCHANGE, &nm.hdr);
}

void paint(HWND w, const cal_state& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    int64_t first, last;
    shown_days(s, &first, &last);
    for (int64_t k = first; k <= last; k++) {
        int64_t y, m, d;
        days_to_civil(k, &y, &m, &d);
        char16_t t[3] = {char16_t(d >= 10 ? u'0' + d / 10 : u'0' + d), char16_t(d >= 10 ? u'0' + d % 10 : 0), 0};
        int i = int(k - first);
        // Seven columns of 24 and rows of 18 pixels: the cell at index 10 is column 3, row 1,
        // drawn at x 80, y 48.
        TextOutW(dc, 8 + (i % 7) * 24, 30 + (i / 7) * 18, t, d >= 10 ? 2 : 1);
    }
    EndPaint(w, &ps);
}

LRESULT monthcal_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        cal_state s;
        SYSTEMTIME st;
        local_time_now(&st);
        s.start = s.end = systemtime_days(st);
        s.shown_year = st.wYear;
        s.shown_month = st.wMonth;
        cals[w] = s;
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        cals.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    // Windows can send messages before WM_NCCREATE, when there is no entry yet. These get the
    // default handling.
    auto found = cals.find(w);
    if (found == cals.end()) return DefWindowProcW(w, msg, wp, lp);
    cal_state& s = found->second;
    // Only meaningful in cases whose lParam is a SYSTEMTIME pointer. The range messages use it as
    // an array of two.
    auto* st = reinterpret_cast<SYSTEMTIME*>(lp);
    switch (msg) {
        case WM_CREATE: ask_day_states(w, s); return 0;
        case MCM_GETCURSEL:
            if (multi(w) || !st) return 0;
            put(s.start, st);
            return 1;
        case MCM_SETCURSEL:
            if (multi(w) || !st) return 0;
            // Calls select directly, so a selection set by message sends no MCN_SELCHANGE; only
            // user_select does.
            return select(w, s, systemtime_days(*st), systemtime_days(*st)) ? 1 : 0;
        case MCM_GETSELRANGE:
            if (!multi(w) || !st) return 0;
            put(s.start, &st[0]);
            put(s.end, &st[1]);
            return 1;
        case MCM_SETSELRANGE:
            if (!multi(w) || !st) return 0;
            return select(w, s, systemtime_days(st[0]), systemtime_days(st[1])) ? 1 : 0;
        case MCM_GETMAXSELCOUNT: return s.max_sel;
        case MCM_SETMAXSELCOUNT:
            if (!multi(w) || int(wp) < 1) return 0;
            s.max_sel = int(wp);
            return 1;
        case MCM_SETRANGE: {
            if (!st) return 0;
            // A bound whose flag is missing is removed, not kept from the previous call.
            s.low = (wp & GDTR_MIN) ? systemtime_days(st[0]) : NONE;
            s.high = (wp & GDTR_MAX) ? systemtime_days(st[1]) : NONE;
            // The selection is pulled into the new range: days 5 to 12 under a range of 10 to 20
            // become 10 to 12.
            s.start = clamp_day(s, s.start);
            s.end = std::max(s.start, clamp_day(s, s.end));
            return 1;
        }
        case MCM_GETRANGE: {
            unsigned f = 0;
            // The returned flags tell which slots were written; the slot of an unset bound is left
            // untouched.
            if (st && s.low != NONE) put(s.low, &st[0]), f |= GDTR_MIN;
            if (st && s.high != NONE) put(s.high, &st[1]), f |= GDTR_MAX;
            return f;
        }
        case MCM_GETMONTHRANGE: {
            int64_t first, last;
            shown_days(s, &first, &last);
            if (wp == GMR_VISIBLE) {
                first = civil_to_days(s.shown_year, s.shown_month, 1);
                // The month's last day is the day before the next month's 1st, which avoids a
                // table of month lengths. December steps to January of the following year.
                last = civil_to_days(s.shown_month == 12 ? s.shown_year + 1 : s.shown_year,
                                     s.shown_month == 12 ? 1 : s.shown_month + 1, 1) - 1;
            }
            if (st) put(first, &st[0]), put(last, &st[1]);
            return wp == GMR_VISIBLE ? 1 : DAYSTATE_MONTHS;
        }
        case MCM_SETDAYSTATE: {
            auto* states = reinterpret_cast<const MONTHDAYSTATE*>(lp);
            if (int(wp) != DAYSTATE_MONTHS || !states) return 0;
            memcpy(s.bold, states, sizeof s.bold);
            InvalidateRect(w, nullptr, 1);
            return 1;
        }
        case MCM_GETMINREQRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return 0;
            *r = RECT{0, 0, MONTHCAL_WIDTH + ((style_of(w) & MCS_WEEKNUMBERS) ? 24 : 0), MONTHCAL_HEIGHT};
            return 1;
        }
        case MCM_SETCOLOR: {
            if (wp > 5) return -1;
            COLORREF old = s.colours[wp];
            s.colours[wp] = COLORREF(lp);
            return LRESULT(old);
        }
        case MCM_GETCOLOR: return wp <= 5 ? LRESULT(s.colours[wp]) : -1;
        case MCM_SETTODAY:
            // A null pointer goes back to following the local date.
            s.today = st ? systemtime_days(*st) : NONE;
            InvalidateRect(w, nullptr, 1);
            return 0;
        case MCM_GETTODAY:
            if (!st) return 0;
            put(today_of(s), st);
            return 1;
        case MCM_SETFIRSTDAYOFWEEK: {
            LRESULT old = s.first_day < 0 ? 6 : s.first_day;
            // A value outside 0 to 6 returns to the unset state, which reads as Sunday.
            s.first_day = int(lp) >= 0 && int(lp) <= 6 ? int(lp) : -1;
            return old;
        }
        case MCM_GETFIRSTDAYOFWEEK: return s.first_day < 0 ? 6 : s.first_day;
        case MCM_SETMONTHDELTA: {
            int old = s.delta;
            s.delta = int(wp);
            return old;
        }
        // A stored 0 means no delta was set and reads as one month.
        case MCM_GETMONTHDELTA: return s.delta ? s.delta : 1;
        case MCM_SETUNICODEFORMAT: return 1;
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            int64_t step = wp == VK_LEFT ? -1 : wp == VK_RIGHT ? 1 : wp == VK_UP ? -7 : wp == VK_DOWN ? 7 : 0;
            // Steps count from the first selected day, and user_select collapses a range to one
            // day. The parent may have destroyed the window by the time it returns, so s must not
            // be used after it.
            if (step) user_select(w, s.start + step);
            return 0;
        }
        case WM_PAINT: paint(w, s); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC monthcal_class_proc() { return monthcal_proc; }
