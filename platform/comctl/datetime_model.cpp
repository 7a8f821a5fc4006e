// The SysDateTimePick32 class: a date and time or no value (with the check
// box), its format, the allowed range and the drop-down month calendar; the
// arrow keys and Space change the value and the parent hears of it.
#include <algorithm>
#include <map>
#include <string>

#include "date_models.h"
#include "../windows/ctl_colour_paint.h"
#include "../windows/print_messages.h"

namespace {

constexpr int64_t NONE = INT64_MIN;
constexpr WPARAM KEY_F4 = 0x73;

struct picker_state {
    SYSTEMTIME value{};
    bool valid = true;
    int64_t low = NONE, high = NONE;
    std::u16string format;
    HWND calendar = 0;   // the drop-down, while it is open
    COLORREF colours[6] = {};
};
std::map<HWND, picker_state> pickers;

uint32_t style_of(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }

bool in_range(const picker_state& s, const SYSTEMTIME& st) {
    int64_t d = systemtime_days(st);
    return (s.low == NONE || d >= s.low) && (s.high == NONE || d <= s.high);
}

void tell(HWND w) {
    auto it = pickers.find(w);
    if (it == pickers.end()) return;
    NMDATETIMECHANGE nm{};
    nm.dwFlags = it->second.valid ? uint32_t(GDT_VALID) : uint32_t(GDT_NONE);
    nm.st = it->second.value;
    comctl_notify(w, DTN_DATETIMECHANGE, &nm.hdr);
}

void close_up(HWND w, picker_state& s) {
    if (!s.calendar) return;
    HWND c = s.calendar;
    s.calendar = 0;
    DestroyWindow(c);
    NMHDR h{};
    comctl_notify(w, DTN_CLOSEUP, &h);
}

void drop_down(HWND w, picker_state& s) {
    if (s.calendar) return;
    RECT r;
    GetWindowRect(w, &r);
    s.calendar = CreateWindowExW(0, u"SysMonthCal32", u"", WS_POPUP | WS_VISIBLE, r.left, r.bottom, MONTHCAL_WIDTH,
                                 MONTHCAL_HEIGHT, w, 0, 0, nullptr);
    if (s.calendar && s.valid) SendMessageW(s.calendar, MCM_SETCURSEL, 0, LPARAM(&s.value));
    NMHDR h{};
    comctl_notify(w, DTN_DROPDOWN, &h);
}

// What the picker shows: its value by its own format, else by the style's
// locale picture (the century form with the year whole).
std::u16string shown_text(HWND w, const picker_state& s) {
    char16_t buf[256];
    int n = 0;
    uint32_t kind = style_of(w) & 0xC;
    if (!s.format.empty()) {
        n = nls_date_time_format(&s.value, s.format.c_str(), buf, 256);
    } else if (kind == (DTS_TIMEFORMAT & 0xC)) {
        n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &s.value, nullptr, buf, 256);
    } else if (kind == DTS_LONGDATEFORMAT) {
        n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &s.value, nullptr, buf, 256);
    } else {
        char16_t picture[64] = {};
        GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 64);
        std::u16string p = picture;
        if (kind == DTS_SHORTDATECENTURYFORMAT)
            for (size_t i = 0; i < p.size(); i++)
                if (p[i] == u'y') {
                    size_t k = i;
                    while (k < p.size() && p[k] == u'y') k++;
                    p.replace(i, k - i, u"yyyy");
                    i += 3;
                }
        n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, &s.value, p.c_str(), buf, 256);
    }
    return n > 0 ? std::u16string(buf, size_t(n - 1)) : std::u16string();
}

// The value's text on the edit colours, greyed without a value or when disabled.
void paint_into(HWND w, HDC dc, const picker_state& s) {
    std::u16string t = shown_text(w, s);
    bool grey = !s.valid || !IsWindowEnabled(w);
    unsigned format = DT_SINGLELINE | DT_VCENTER | ((style_of(w) & DTS_RIGHTALIGN) ? DT_RIGHT : DT_LEFT);
    control_paint_coloured(w, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, grey ? COLOR_BTNFACE : COLOR_WINDOW,
                           t.data(), int(t.size()), format);
}

LRESULT datetime_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        picker_state s;
        local_time_now(&s.value);
        pickers[w] = s;
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        auto it = pickers.find(w);
        if (it != pickers.end() && it->second.calendar) DestroyWindow(it->second.calendar);
        pickers.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = pickers.find(w);
    if (found == pickers.end()) return DefWindowProcW(w, msg, wp, lp);
    picker_state& s = found->second;
    auto* st = reinterpret_cast<SYSTEMTIME*>(lp);
    switch (msg) {
        case DTM_GETSYSTEMTIME:
            if (!s.valid) return LRESULT(GDT_NONE);
            if (st) *st = s.value;
            return LRESULT(GDT_VALID);
        case DTM_SETSYSTEMTIME:
            if (wp == GDT_NONE) {
                if (!(style_of(w) & DTS_SHOWNONE)) return 0;
                s.valid = false;
            } else {
                if (!st || st->wMonth < 1 || st->wMonth > 12 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59)
                    return 0;
                SYSTEMTIME v = *st;
                days_systemtime(systemtime_days(v), &v);   // the weekday follows the date
                if (!in_range(s, v)) return 0;
                s.value = v;
                s.valid = true;
            }
            InvalidateRect(w, nullptr, 1);
            return 1;
        case DTM_SETRANGE:
            s.low = st && (wp & GDTR_MIN) ? systemtime_days(st[0]) : NONE;
            s.high = st && (wp & GDTR_MAX) ? systemtime_days(st[1]) : NONE;
            return 1;
        case DTM_GETRANGE: {
            unsigned f = 0;
            if (st && s.low != NONE) days_systemtime(s.low, &st[0]), f |= GDTR_MIN;
            if (st && s.high != NONE) days_systemtime(s.high, &st[1]), f |= GDTR_MAX;
            return f;
        }
        case DTM_SETFORMATW:
            s.format = lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string();
            InvalidateRect(w, nullptr, 1);
            return 1;
        case DTM_GETMONTHCAL: return LRESULT(s.calendar);
        case DTM_CLOSEMONTHCAL: close_up(w, s); return 0;
        case DTM_SETMCCOLOR: {
            if (wp > 5) return -1;
            COLORREF old = s.colours[wp];
            s.colours[wp] = COLORREF(lp);
            return LRESULT(old);
        }
        case DTM_GETMCCOLOR: return wp <= 5 ? LRESULT(s.colours[wp]) : -1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            paint_into(w, dc, s);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: paint_into(w, HDC(wp), s); return 0;
        case WM_GETTEXTLENGTH: return LRESULT(shown_text(w, s).size());
        case WM_GETTEXT: {
            auto* out = reinterpret_cast<char16_t*>(lp);
            if (!out || wp == 0) return 0;
            std::u16string t = shown_text(w, s);
            size_t k = std::min(t.size(), size_t(wp) - 1);
            std::copy(t.begin(), t.begin() + std::ptrdiff_t(k), out);
            out[k] = 0;
            return LRESULT(k);
        }
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_KEYDOWN: case WM_SYSKEYDOWN: {
            if (wp == KEY_F4 || (msg == WM_SYSKEYDOWN && wp == VK_DOWN)) {
                if (s.calendar) close_up(w, s);
                else drop_down(w, s);
                return 0;
            }
            if (wp == VK_ESCAPE) {
                close_up(w, s);
                return 0;
            }
            if (wp == VK_SPACE && (style_of(w) & DTS_SHOWNONE)) {
                s.valid = !s.valid;
                tell(w);
                return 0;
            }
            int step = wp == VK_UP ? 1 : wp == VK_DOWN ? -1 : 0;
            if (step && s.valid) {
                SYSTEMTIME v = s.value;
                days_systemtime(systemtime_days(v) + step, &v);
                if (!in_range(s, v)) return 0;
                s.value = v;
                InvalidateRect(w, nullptr, 1);
                tell(w);
            }
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC datetime_class_proc() { return datetime_proc; }
