// Calendar and DateTimePicker objects: date-time values checked and sent to
// the month-calendar and date-time picker controls, selections, ranges,
// today, colours, bold days, and the SelDateChange, GetDayStates and
// DateTimeChange events.
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "coords.h"
#include "ctl_more.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "unset_defaults.h"
#include "gui_texts.h"
#include "idn_dates.h"
#include "wndproc.h"
#include "wndproc_internal.h"
#include "../platform/comctl/date_models.h"

namespace {

// Carries dates both ways between an object's recorded properties and its month-calendar or
// date-time picker window. Values of one batch are checked singly by dates_read, which gathers
// what it needs in the shared record staged; dates_commit then tests them together and against the
// object, without storing anything. Once a window exists, dates_made sends it the recorded
// properties and dates_synced sends one that changed. In the other direction dates_notify turns
// control notifications into stored values and events, held back while the counter setting is
// above zero. Bold days live in a map by calendar window, whose masks answer the control while an
// event asks the program for new ones.
constexpr int ID_STYLE = 20, ID_ALIGN = 60, ID_FIRSTDAY = 115, ID_MAXSELCOUNT = 116, ID_SELDATE = 117,
              ID_DATETIME = 118, ID_MINDATE = 119, ID_MAXDATE = 120, ID_CALENDARCOLS = 121, ID_TODAY = 122,
              ID_MONTHDELTA = 126, ID_HASCHECKBOX = 127, ID_FIELDTYPE = 128, ID_CUSTOMFORMAT = 129;
constexpr int WE_SELDATECHANGE = 265, WE_GETDAYSTATES = 266, WE_DATETIMECHANGE = 267, WE_IDNTODATE = 263,
              WE_DATETOIDN = 264, WE_GETMINSIZE = 275, WE_DROPDOWN = 45, WE_CLOSEUP = 46;
// The two ends of the 32-bit range serve as markers, so neither can be mistaken for a day. NOT_SET
// may also arrive as a given value, since whole() accepts it; NO_VALUE marks a date-time given as
// an empty vector.
constexpr int64_t NOT_SET = -2147483648LL, NO_VALUE = 2147483647LL;
constexpr int DAYSTATE_MONTHS = 14;
constexpr int32_t MSG_TEXT = 37;   // the message as given   // months a day-state record can hold

// The values of one ⎕WC or ⎕WS, checked before anything changes.
struct staged_dates {
    // Each flag tells whether its value came in this batch. Where one is false, dates_commit turns
    // to what the object already has recorded.
    bool seldate = false, datetime = false, mindate = false, maxdate = false, style = false, checkbox = false;
    int64_t sel_start = NOT_SET, sel_end = NOT_SET, date = NOT_SET, time = 0, min = NOT_SET, max = NOT_SET;
    bool single = false, has_checkbox = false;
} staged;

// Bold days per month-calendar window: the days shown and a mask per month.
struct day_states {
    int64_t first = 0, last = 0;   // IDNs
    // Entry 0 is the month holding first, and bit 0 is day 1 of a month, so the 17th is bit 16.
    uint32_t masks[DAYSTATE_MONTHS] = {};
};
std::map<HWND, day_states> bold_days;

// A count and not a flag because the raises nest: dates_made and dates_synced raise it around
// apply_selection and apply_value, which raise it again. A plain flag would be cleared by the
// inner call while the outer one is still sending.
int setting = 0;   // the program itself moves the selection: no SelDateChange

bool is_date_class(int cls) { return cls == MC_CALENDAR || cls == MC_DATETIMEPICKER; }

// Refuses fractions and magnitudes above 2147483648 before the cast. The limit itself passes,
// which lets NOT_SET through to callers that give it a meaning.
int64_t whole(double x) {
    if (x != std::floor(x) || std::fabs(x) > 2147483648.0) more_refuse(ERR_DOMAIN, __LINE__);
    return int64_t(x);
}

// One IDN: a whole number not below the first day a date is made for.
int64_t day_number(word v) {
    // Room for two numbers though one is wanted, so that a second one shows up in k and is refused
    // as a length error.
    double x[2];
    uint64_t k;
    if (!more_numbers(v, x, 2, &k)) more_refuse(ERR_DOMAIN, __LINE__);
    if (is_pocket_word(v) && pocket_rank(as_pocket(v)) > 1) more_refuse(ERR_RANK, __LINE__);
    if (k != 1) more_refuse(ERR_LENGTH, __LINE__);
    int64_t d = whole(x[0]);
    if (d < IDN_FIRST) more_refuse(ERR_DOMAIN, __LINE__);
    return d;
}

bool text_is(word v, const char* ascii) { return v && gui_is_text(v) && gui_text_equals(v, ascii); }

// A flag with no recorded value, or one that does not read as an integer, counts as off. The
// conversion has to stand left of ok, because it is what sets ok.
bool flag_of(int n, int id) {
    word v = gui_other_value(n, id);
    bool ok;
    return v && gui_int_of(v, &ok) && ok;
}

// Align "Right" (code 3) puts the picker's drop-down at its right edge.
bool align_right(int n) {
    word v = gui_other_value(n, ID_ALIGN);
    bool ok;
    return text_is(v, "Right") || (v && !gui_is_text(v) && gui_int_of(v, &ok) == 3 && ok);
}

// Anything but the text "Single", a missing Style included, counts as multiple selection.
bool single_of(int n) { return text_is(gui_other_value(n, ID_STYLE), "Single"); }

// Gives each part its own eight bits so that two times compare as one number: 13:45:30 becomes 13
// + 45*256 + 30*65536 = 1977613. Parts must lie in 0 to 255 or they run into each other.
int64_t pack_time(int64_t h, int64_t m, int64_t s) { return h | m << 8 | s << 16; }

// The month-calendar window of an object: a Calendar's own, a picker's open drop-down.
HWND calendar_window(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return 0;
    if (gui_class_of(n) == MC_CALENDAR) return w;
    // The picker has a month calendar only while it is dropped down, so this is null at other
    // times and callers must test it. DTN_DROPDOWN therefore sends range and colours again.
    return HWND(SendMessageW(w, DTM_GETMONTHCAL, 0, 0));
}

void put_day(int64_t idn, SYSTEMTIME* st) {
    // A number that makes no date, such as NOT_SET inside a selection, becomes the first day there
    // is, so the control is still handed a filled-in date.
    if (!idn_to_systemtime(idn, st)) idn_to_systemtime(IDN_FIRST, st);
}

// The result is a vector even for one number, and empty for none, which is how a picker without a
// value is recorded. Elements are narrowed to 32 bits, so callers pass only numbers that fit.
pocket* ints_value(const std::vector<int64_t>& v) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, v.size());
    for (size_t i = 0; i < v.size(); i++) static_cast<int32_t*>(pocket_data(p))[i] = int32_t(v[i]);
    return p;
}

void selection_of(HWND cal, int64_t* start, int64_t* end) {
    SYSTEMTIME st[2] = {};
    // MCM_GETCURSEL fails on a multiple-selection calendar. Its failure, not the recorded Style,
    // is what leads on to the range message, so the answer follows the window as it really is.
    if (SendMessageW(cal, MCM_GETCURSEL, 0, LPARAM(st))) {
        *start = *end = systemtime_to_idn(st[0]);
        return;
    }
    SendMessageW(cal, MCM_GETSELRANGE, 0, LPARAM(st));
    *start = systemtime_to_idn(st[0]);
    *end = systemtime_to_idn(st[1]);
}

// A single recorded day comes back as both start and end. On false the outputs stay untouched, and
// the MCN_SELCHANGE case relies on that to keep its NOT_SET presets.
bool recorded_selection(int n, int64_t* start, int64_t* end) {
    double x[2];
    uint64_t k;
    word v = gui_other_value(n, ID_SELDATE);
    if (!v || !more_numbers(v, x, 2, &k) || !k) return false;
    *start = int64_t(x[0]);
    *end = k > 1 ? int64_t(x[1]) : *start;
    return true;
}

void apply_selection(int n, HWND cal) {
    int64_t a, b;
    if (!recorded_selection(n, &a, &b)) return;
    SYSTEMTIME st[2];
    put_day(a, &st[0]);
    put_day(b, &st[1]);
    // The control may notify from inside SendMessage, before it returns, so the counter has to be
    // up around the call.
    setting++;
    // The message must fit the window's style: a multiple-selection calendar refuses
    // MCM_SETCURSEL, and a single-selection one refuses MCM_SETSELRANGE.
    if (single_of(n)) SendMessageW(cal, MCM_SETCURSEL, 0, LPARAM(&st[0]));
    else SendMessageW(cal, MCM_SETSELRANGE, 0, LPARAM(st));
    setting--;
}

// A property never recorded and one recorded as NOT_SET give the same answer, so callers need only
// one test for "no limit" or "no fixed day".
int64_t other_day(int n, int id) {
    word v = gui_other_value(n, id);
    double x[1];
    uint64_t k;
    return v && more_numbers(v, x, 1, &k) && k == 1 ? int64_t(x[0]) : NOT_SET;
}

void apply_range(int n) {
    int64_t lo = other_day(n, ID_MINDATE), hi = other_day(n, ID_MAXDATE);
    SYSTEMTIME st[2] = {};
    // The flags say which of the two entries holds a limit. With MinDate alone, f is GDTR_MIN and
    // the zeroed second entry is not read as a date.
    unsigned f = 0;
    if (lo != NOT_SET) put_day(lo, &st[0]), f |= GDTR_MIN;
    if (hi != NOT_SET) put_day(hi, &st[1]), f |= GDTR_MAX;
    if (HWND cal = calendar_window(n)) SendMessageW(cal, MCM_SETRANGE, f, LPARAM(st));
    // The picker keeps limits of its own besides those of its drop-down calendar, and takes them
    // even while no drop-down is open.
    if (gui_class_of(n) == MC_DATETIMEPICKER)
        if (HWND w = HWND(gui_window_handle(n))) SendMessageW(w, DTM_SETRANGE, f, LPARAM(st));
}

void apply_today(int n) {
    HWND cal = calendar_window(n);
    if (!cal) return;
    int64_t t = other_day(n, ID_TODAY);
    SYSTEMTIME st;
    // Without a fixed day the control is sent the current one, which also undoes a Today set
    // earlier.
    if (t == NOT_SET) local_time_now(&st);
    else put_day(t, &st);
    SendMessageW(cal, MCM_SETTODAY, 0, LPARAM(&st));
}

// Each colour: a number is an RGB value or a system colour (negative); a triple red, green, blue.
void apply_colours(int n) {
    HWND cal = calendar_window(n);
    word v = gui_other_value(n, ID_CALENDARCOLS);
    if (!cal || !v || !is_pocket_word(v) || gui_count(v) != 6) return;
    // Position in the property value decides the part coloured: the third of the six values, for
    // instance, is the text colour.
    static const int order[6] = {MCSC_BACKGROUND, MCSC_MONTHBK, MCSC_TEXT, MCSC_TITLEBK, MCSC_TITLETEXT,
                                 MCSC_TRAILINGTEXT};
    for (int i = 0; i < 6; i++) {
        double x[3];
        uint64_t k = 0;
        // In a nested value each element is an item of its own, perhaps a triple. In a simple
        // array there are no items to follow, so zero sends the loop to gui_num_at instead.
        word item = pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY ? gui_items(v)[i] : 0;
        if (item) more_numbers(item, x, 3, &k);
        else x[0] = gui_num_at(v, uint64_t(i)), k = 1;
        // A triple 255 0 0 gives red, a lone 255 is the same colour because red is the low byte,
        // and -5 asks for system colour 5. Any other count of numbers gives 0, black.
        COLORREF c = k == 3 ? RGB(int(x[0]), int(x[1]), int(x[2]))
                     : k == 1 && x[0] < 0 ? GetSysColor(int(-x[0]))
                                          : COLORREF(k == 1 ? uint32_t(x[0]) : 0);
        SendMessageW(cal, MCM_SETCOLOR, WPARAM(order[i]), LPARAM(c));
    }
}

void apply_value(int n, HWND w) {
    word v = gui_other_value(n, ID_DATETIME);
    // With nothing recorded the control is left alone and goes on showing the current date and
    // time it began with.
    if (!v) return;
    double x[4] = {0, 0, 0, 0};
    uint64_t k;
    if (!more_numbers(v, x, 4, &k)) return;
    setting++;
    // A recorded empty vector means no value, which unticks the box. The control accepts GDT_NONE
    // only with the DTS_SHOWNONE style, hence the check box test in dates_commit.
    if (!k) {
        SendMessageW(w, DTM_SETSYSTEMTIME, GDT_NONE, 0);
    } else {
        SYSTEMTIME st;
        put_day(int64_t(x[0]), &st);
        // Parts left out are zero: a day and an hour, 45000 9, set 9:00:00 on that day.
        st.wHour = uint16_t(k > 1 ? x[1] : 0);
        st.wMinute = uint16_t(k > 2 ? x[2] : 0);
        st.wSecond = uint16_t(k > 3 ? x[3] : 0);
        SendMessageW(w, DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st));
    }
    setting--;
}

// FieldType and CustomFormat: a custom format text, else the style's own format.
void apply_format(int n, HWND w) {
    word ft = gui_other_value(n, ID_FIELDTYPE);
    word cf = gui_other_value(n, ID_CUSTOMFORMAT);
    // "Custom" without a format text falls through to the short date format below.
    if (text_is(ft, "Custom") && cf && gui_is_text(cf)) {
        uint64_t len = 0;
        char16_t* t = gui_text16_alloc(cf, &len);
        SendMessageW(w, DTM_SETFORMATW, 0, LPARAM(t ? t : u""));
        free(t);
        return;
    }
    uint32_t bits = text_is(ft, "LongDate")      ? DTS_LONGDATEFORMAT
                    : text_is(ft, "DateCentury") ? DTS_SHORTDATECENTURYFORMAT
                    : text_is(ft, "Time")        ? DTS_TIMEFORMAT
                                                 : DTS_SHORTDATEFORMAT;
    // The present style is read so that bits outside the format, such as the check box and the
    // right alignment, survive the change.
    auto st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    // the up-down look the object was given outlasts a format without it
    if (text_is(gui_other_value(n, ID_STYLE), "UpDown")) bits |= DTS_UPDOWN;
    // The mask 0x0D covers the up-down bit and the two format bits. DTS_TIMEFORMAT contains the
    // up-down bit itself, so without clearing it a picker changed from "Time" to "LongDate" would
    // keep the up-down look.
    SetWindowLongPtrW(w, GWL_STYLE, intptr_t((st & ~0x0Du) | bits));
    // A null format string drops any custom format and returns the control to the one its style
    // names.
    SendMessageW(w, DTM_SETFORMATW, 0, 0);
}

std::vector<int64_t> bold_list(HWND cal, int64_t first, int64_t last) {
    std::vector<int64_t> out;
    auto it = bold_days.find(cal);
    if (it == bold_days.end()) return out;
    const day_states& s = it->second;
    int64_t fy, fm, fd;
    idn_to_ymd(s.first, &fy, &fm, &fd);
    // Only days inside both the asked range and the recorded one are looked at; outside the record
    // there is no mask to read.
    for (int64_t d = std::max(first, s.first); d <= std::min(last, s.last); d++) {
        int64_t y, m, dd;
        idn_to_ymd(d, &y, &m, &dd);
        // Months are counted from the record's first month: with November 2023 first, a day in
        // February 2024 has (2024 - 2023) * 12 + (2 - 11) = 3.
        int64_t k = (y - fy) * 12 + (m - fm);
        if (k >= 0 && k < DAYSTATE_MONTHS && (s.masks[k] >> (dd - 1) & 1)) out.push_back(d);
    }
    return out;
}

// The shown range into a day-state record; masks of months still shown move along.
day_states& states_for(HWND cal, int64_t first, int64_t last) {
    day_states fresh;
    fresh.first = first;
    fresh.last = last;
    auto it = bold_days.find(cal);
    if (it != bold_days.end()) {
        int64_t oy, om, od, ny, nm, nd;
        idn_to_ymd(it->second.first, &oy, &om, &od);
        idn_to_ymd(first, &ny, &nm, &nd);
        // How many places old masks move. If the old record began in March and the new one begins
        // in February, shift is 1 and the old mask 0 lands in place 1. Masks pushed past either
        // end are dropped, and months newly in view start with no bold days.
        int64_t shift = (oy - ny) * 12 + (om - nm);
        for (int k = 0; k < DAYSTATE_MONTHS; k++) {
            int64_t to = k + shift;
            if (to >= 0 && to < DAYSTATE_MONTHS) fresh.masks[to] = it->second.masks[k];
        }
    }
    // The record is finished in fresh before it replaces the old one, since the old masks are
    // still being read until then. The reference returned points into the map and stays good while
    // other windows are added.
    bold_days[cal] = fresh;
    return bold_days[cal];
}

// The days given are bold in the months shown; 0 for a value of rank above 1.
int set_day_states(int n, word days) {
    if (is_pocket_word(days) && pocket_rank(as_pocket(days)) > 1) return 0;
    HWND cal = calendar_window(n);
    if (!cal) return 1;
    SYSTEMTIME range[2] = {};
    // GMR_DAYSTATE includes the partly shown months before and after the full ones. The count
    // returned is the number of masks MCM_SETDAYSTATE expects.
    int count = int(SendMessageW(cal, MCM_GETMONTHRANGE, GMR_DAYSTATE, LPARAM(range)));
    int64_t first = systemtime_to_idn(range[0]), last = systemtime_to_idn(range[1]);
    day_states& s = states_for(cal, first, last);
    // The new list replaces the old one, so masks that states_for carried over are emptied before
    // the given days are marked.
    for (uint32_t& m : s.masks) m = 0;
    std::vector<double> v(is_pocket_word(days) ? gui_count(days) : 0);
    uint64_t k = 0;
    if (!v.empty() && !more_numbers(days, v.data(), v.size(), &k)) return 0;
    int64_t fy, fm, fd;
    idn_to_ymd(first, &fy, &fm, &fd);
    for (uint64_t i = 0; i < k; i++) {
        // compared before it is cast: a day past 64 bits is in no month shown
        double t = std::trunc(v[i]);
        if (!(t >= double(first) && t <= double(last))) continue;
        int64_t d = int64_t(t);
        int64_t y, m, dd;
        idn_to_ymd(d, &y, &m, &dd);
        int64_t at = (y - fy) * 12 + (m - fm);
        // Setting a bit with or makes a day listed twice harmless.
        if (at >= 0 && at < DAYSTATE_MONTHS) s.masks[at] |= 1u << (dd - 1);
    }
    // The control reads count masks from the array, so a count above its length must not be sent.
    if (count <= DAYSTATE_MONTHS) SendMessageW(cal, MCM_SETDAYSTATE, WPARAM(count), LPARAM(s.masks));
    return 1;
}

// GetDayStates posted with the days shown and those bold now.
void post_day_states(int n, int64_t first, int64_t last, const std::vector<int64_t>& bold) {
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    // Each slot gets a valid value at once, because the allocations below may walk or move a block
    // that is still being filled.
    for (int i = 0; i < 3; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    // one allocation at a time, each stored before the next may move the heap
    for (int i = 0; i < 3; i++) {
        pocket* v = i == 0 ? int_scalar_from_i64(first) : i == 1 ? int_scalar_from_i64(last) : ints_value(bold);
        // The slot address is worked out anew after the allocation above it; one fetched earlier
        // could point to where the block used to be.
        release_slot(&gui_items(extra.pocket)[i]);
        gui_items(extra.pocket)[i] = as_word(v);
    }
    gui_post_event(n, WE_GETDAYSTATES, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
}

LRESULT notify(int n, NMHDR* h, LPARAM lp) {
    switch (h->code) {
        case MCN_SELCHANGE: {
            // A change the program made through apply_selection is no event, and its value is
            // already recorded.
            if (setting) return 0;
            int64_t a, b, ra = NOT_SET, rb = NOT_SET;
            selection_of(h->hwndFrom, &a, &b);
            recorded_selection(n, &ra, &rb);
            // The control can report a selection that has not changed; only one that differs from
            // the record goes further.
            if (a == ra && b == rb) return 0;
            // Stored before the event is raised, so that a further report of the same range, even
            // during the handler, matches the record and is dropped.
            gui_other_store(n, ID_SELDATE, ints_value({a, b}));
            wndproc_raise(n, WE_SELDATECHANGE, {a, b});
            return 0;
        }
        case MCN_GETDAYSTATE: {
            auto* nm = reinterpret_cast<NMDAYSTATE*>(lp);
            SYSTEMTIME range[2] = {};
            SendMessageW(h->hwndFrom, MCM_GETMONTHRANGE, GMR_DAYSTATE, LPARAM(range));
            int64_t first = systemtime_to_idn(range[0]), last = systemtime_to_idn(range[1]);
            day_states& s = states_for(h->hwndFrom, first, last);
            // The control wants its masks before this call returns, so it gets those known now,
            // with months still in view keeping their bold days. The program's own answer comes
            // later through set_day_states.
            for (int i = 0; i < nm->cDayState && i < DAYSTATE_MONTHS; i++) nm->prgDayState[i] = s.masks[i];
            // Uses the record that states_for has just moved to the new range, so it must come
            // after that call.
            post_day_states(n, first, last, bold_list(h->hwndFrom, first, last));
            return 0;
        }
        case DTN_DATETIMECHANGE: {
            auto* nm = reinterpret_cast<NMDATETIMECHANGE*>(lp);
            if (setting) return 0;
            // The user has unticked the box. The event then carries one item, an empty vector,
            // which is why it is built as a nested value here and not raised with plain numbers.
            if (nm->dwFlags == GDT_NONE) {
                gui_other_store(n, ID_DATETIME, ints_value({}));
                temps_node extra;
                temps_push(&extra, pocket_alloc(ET_NESTED, 1, 1));
                gui_items(extra.pocket)[0] = as_word(add_ref(shared_zero()));
                pocket* none = ints_value({});
                release_slot(&gui_items(extra.pocket)[0]);
                gui_items(extra.pocket)[0] = as_word(none);
                gui_post_event(n, WE_DATETIMECHANGE, extra.pocket);
                temps_pop(&extra);
                release_slot(&extra.pocket);
                return 0;
            }
            int64_t idn = systemtime_to_idn(nm->st);
            std::vector<int64_t> now = {idn, nm->st.wHour, nm->st.wMinute, nm->st.wSecond};
            double x[4] = {0, 0, 0, 0};
            uint64_t k = 0;
            word old = gui_other_value(n, ID_DATETIME);
            if (old) more_numbers(old, x, 4, &k);
            // A report equal to the record in day, hour, minute and second is dropped. An empty
            // record has k = 0, so ticking the box again is reported even if the date is the one
            // shown before.
            if (k && int64_t(x[0]) == idn && pack_time(int64_t(x[1]), int64_t(x[2]), int64_t(x[3])) ==
                                                 pack_time(now[1], now[2], now[3]))
                return 0;
            gui_other_store(n, ID_DATETIME, ints_value(now));
            wndproc_raise(n, WE_DATETIMECHANGE, {now[0], now[1], now[2], now[3]});
            return 0;
        }
        case DTN_DROPDOWN:
            // The drop-down calendar now exists, so limits and colours that could not reach it
            // earlier are sent before the program hears of the event.
            apply_range(n);
            apply_colours(n);
            wndproc_raise(n, WE_DROPDOWN, {});
            return 0;
        case DTN_CLOSEUP: wndproc_raise(n, WE_CLOSEUP, {}); return 0;
        // -1 tells dates_notify that the code was not dealt with, so no case above may return it
        // as a real answer.
        default: return -1;
    }
}

// A date-time value: empty (no value), or IDN with hour, minute and second.
void parse_datetime(word v, int64_t* date, int64_t* time) {
    if (!is_pocket_word(v)) more_refuse(ERR_DOMAIN, __LINE__);
    if (pocket_rank(as_pocket(v)) > 1) more_refuse(ERR_RANK, __LINE__);
    // Five places for at most four numbers, so that a fifth is counted and refused as a length
    // error and not silently lost.
    double x[5];
    uint64_t k;
    if (!more_numbers(v, x, 5, &k)) more_refuse(ERR_DOMAIN, __LINE__);
    if (k > 4) more_refuse(ERR_LENGTH, __LINE__);
    if (!k) {
        *date = *time = NO_VALUE;
        return;
    }
    int64_t p[4] = {0, 0, 0, 0};
    // All parts go through whole() before the range test, so 9.5 hours is refused there and not
    // cut down to 9.
    for (uint64_t i = 0; i < k; i++) p[i] = whole(x[i]);
    // hours 0-23, minutes and seconds 0-59, nothing negative, no day before the first
    if (p[0] < IDN_FIRST || p[1] < 0 || p[2] < 0 || p[3] < 0 || p[1] > 23 || p[2] > 59 || p[3] > 59)
        more_refuse(ERR_DOMAIN, __LINE__);
    *date = p[0];
    *time = pack_time(p[1], p[2], p[3]);
}

}  // namespace

namespace {

// One value's checks; what they read goes to into.
void dates_read(int id, word v, staged_dates& into) {
    switch (id) {
        case ID_SELDATE: {
            if (!is_pocket_word(v)) more_refuse(ERR_DOMAIN, __LINE__);
            if (pocket_rank(as_pocket(v)) > 1) more_refuse(ERR_RANK, __LINE__);
            double x[3];
            uint64_t k;
            if (!more_numbers(v, x, 3, &k) || !k) more_refuse(ERR_DOMAIN, __LINE__);
            if (k > 2) more_refuse(ERR_LENGTH, __LINE__);
            into.seldate = true;
            into.sel_start = whole(x[0]);
            // A lone day leaves the end NOT_SET, which dates_commit reads as "no end given" and
            // accepts under either Style.
            into.sel_end = k > 1 ? whole(x[1]) : NOT_SET;
            break;
        }
        case ID_DATETIME:
            parse_datetime(v, &into.date, &into.time);
            into.datetime = true;
            break;
        case ID_MINDATE: into.mindate = true, into.min = day_number(v); break;
        case ID_MAXDATE: into.maxdate = true, into.max = day_number(v); break;
        case ID_TODAY: {
            double x[1];
            uint64_t k;
            if (!more_numbers(v, x, 1, &k) || k != 1) more_refuse(ERR_DOMAIN, __LINE__);
            int64_t t = whole(x[0]);
            // NOT_SET is let through as the way to ask for the real current day again; apply_today
            // acts on it.
            if (t != NOT_SET && t < IDN_FIRST) more_refuse(ERR_DOMAIN, __LINE__);
            break;
        }
        case ID_CALENDARCOLS:
            if (!is_pocket_word(v) || pocket_rank(as_pocket(v)) != 1) more_refuse(ERR_RANK, __LINE__);
            if (gui_count(v) != 6) more_refuse(ERR_LENGTH, __LINE__);
            break;
        case ID_FIRSTDAY: {
            double x[1];
            uint64_t k;
            // empty leaves the day the class starts from
            if (gui_empty_array(v)) break;
            // whole() runs first and refuses fractions, so the comparison with 6 only meets whole
            // numbers.
            if (!more_numbers(v, x, 1, &k) || k != 1 || whole(x[0]) < 0 || x[0] > 6) more_refuse(ERR_DOMAIN, __LINE__);
            break;
        }
        case ID_MAXSELCOUNT: {
            double x[1];
            uint64_t k;
            if (!more_numbers(v, x, 1, &k) || k != 1 || whole(x[0]) < 1 || x[0] > 32767) more_refuse(ERR_DOMAIN, __LINE__);
            break;
        }
        case ID_STYLE:
            into.style = true;
            // Other texts, such as a picker's "UpDown", say nothing about selection. They clear
            // the flag, and dates_commit then goes by the recorded Style.
            if (text_is(v, "Single")) into.single = true;
            else if (!text_is(v, "Multi")) into.style = false;
            break;
        case ID_HASCHECKBOX: {
            bool ok;
            into.checkbox = true;
            into.has_checkbox = gui_int_of(v, &ok) != 0;
            break;
        }
        case ID_FIELDTYPE:
            // the empty name is the short date, as when none is given
            if (!(text_is(v, "") || text_is(v, "Date") || text_is(v, "LongDate") || text_is(v, "DateCentury") || text_is(v, "Time") ||
                  text_is(v, "Custom")))
                more_refuse(ERR_DOMAIN, __LINE__);
            break;
        default: break;
    }
}

// A FirstDay given empty is the locale's first day, as for a Calendar given none.
void first_day_settled(int n) {
    // The empty value is replaced in the record itself, so later reads find a day number and not
    // an empty array.
    word v = gui_other_value(n, ID_FIRSTDAY);
    if (v && gui_empty_array(v)) gui_other_store(n, ID_FIRSTDAY, int_scalar_from_i64(gui_locale_first_day()));
}

}  // namespace

void dates_stage(int id, word v) {
    // A negative id starts a new batch. Nothing else empties staged, dates_commit included, so
    // without this call values of the last batch would be checked again with the new ones.
    if (id < 0) {
        staged = staged_dates{};
        return;
    }
    dates_read(id, v, staged);
}

void dates_check(int id, word v) {
    // Reads into a throwaway record, so a single value can be checked without disturbing a batch
    // being staged. The tests between values, such as MinDate against MaxDate, are left to
    // dates_commit.
    staged_dates scratch;
    dates_read(id, v, scratch);
}

void dates_commit(int n) {
    // With n not above 0 there is no object to consult, so the staged values are tested only
    // against each other and the defaults.
    int cls = n > 0 ? gui_class_of(n) : -1;
    if (n > 0 && !is_date_class(cls)) return;
    if (staged.seldate) {
        // A Style in the same batch outranks the recorded one, so Style "Multi" and a range of
        // days can be given together to a calendar that was "Single".
        bool single = staged.style ? staged.single : n > 0 && single_of(n);
        // Start and end on the same day pass for a "Single" calendar; 45000 45000 is one day,
        // 45000 45001 is refused.
        if (single && staged.sel_end != NOT_SET && staged.sel_end != staged.sel_start)
            signal_error(ERR_DOMAIN, MSG_TEXT, 0, "qwind1", __LINE__, u"SelDate");
        if ((staged.sel_start != NOT_SET && staged.sel_start < IDN_FIRST_SELECTABLE) ||
            (staged.sel_end != NOT_SET && staged.sel_end < IDN_FIRST_SELECTABLE))
            more_refuse(ERR_DOMAIN, __LINE__);
    }
    if (staged.datetime && staged.date == NO_VALUE) {
        // Only a picker with a check box can show that it has no value. A HasCheckBox in the same
        // batch counts before the recorded one.
        bool box = staged.checkbox ? staged.has_checkbox : n > 0 && flag_of(n, ID_HASCHECKBOX);
        if (!box) more_refuse(ERR_DOMAIN, __LINE__);
    }
    if (staged.mindate || staged.maxdate) {
        // A limit given alone is held against the other one on record: with MinDate 45000
        // recorded, MaxDate 44999 is refused and 45000 accepted.
        int64_t lo = staged.mindate ? staged.min : n > 0 ? other_day(n, ID_MINDATE) : NOT_SET;
        int64_t hi = staged.maxdate ? staged.max : n > 0 ? other_day(n, ID_MAXDATE) : NOT_SET;
        if (lo != NOT_SET && hi != NOT_SET && hi < lo) more_refuse(ERR_DOMAIN, __LINE__);
    }
}

uint32_t dates_style(int n, int cls) {
    uint32_t s = WS_TABSTOP | WS_CLIPSIBLINGS;
    if (cls == MC_CALENDAR) {
        // Without this style the control does not send MCN_GETDAYSTATE and shows no bold days.
        s |= MCS_DAYSTATE;
        if (!single_of(n)) s |= MCS_MULTISELECT;
    } else {
        if (flag_of(n, ID_HASCHECKBOX)) s |= DTS_SHOWNONE;
        if (text_is(gui_other_value(n, ID_STYLE), "UpDown")) s |= DTS_UPDOWN;
        if (align_right(n)) s |= DTS_RIGHTALIGN;
    }
    return s;
}

void dates_made(int n, HWND w) {
    setting++;
    if (gui_class_of(n) == MC_CALENDAR) {
        first_day_settled(n);
        SendMessageW(w, MCM_SETFIRSTDAYOFWEEK, 0, more_int_given(n, u"FirstDay", gui_locale_first_day()));
        SendMessageW(w, MCM_SETUNICODEFORMAT, 1, 0);
        if (gui_other_value(n, ID_MAXSELCOUNT))
            SendMessageW(w, MCM_SETMAXSELCOUNT, WPARAM(more_int_given(n, u"MaxSelCount", 7)), 0);
        if (gui_other_value(n, ID_MONTHDELTA)) SendMessageW(w, MCM_SETMONTHDELTA, WPARAM(more_int_given(n, u"MonthDelta", 0)), 0);
        // Limits and MaxSelCount go in before the selection, because the control measures a
        // selection against them. With its usual limit of seven days, a recorded ten-day range
        // would be refused.
        apply_range(n);
        int64_t a, b;
        if (!recorded_selection(n, &a, &b)) {
            // With no selection given, the one the control chose is recorded, so that later change
            // reports have something to be compared with.
            selection_of(w, &a, &b);
            gui_other_store(n, ID_SELDATE, ints_value({a, b}));
        } else {
            apply_selection(n, w);
        }
        if (gui_other_value(n, ID_TODAY)) apply_today(n);
        // a Size not given is the calendar's least; a Posn not given centres it in its parent
        if (!gui_given(n, PX_SIZE)) {
            RECT r{0, 0, 0, 0};
            SendMessageW(w, MCM_GETMINREQRECT, 0, LPARAM(&r));
            // The least rectangle is for the calendar's inside; the frame its styles call for is
            // added to get the window size.
            AdjustWindowRectEx(&r, uint32_t(GetWindowLongPtrW(w, GWL_STYLE)), 0, uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE)));
            gui_quiet_change++;
            SetWindowPos(w, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            gui_quiet_change--;
        }
        if (!gui_given(n, PX_POSN))
            if (HWND parent = GetParent(w)) {
                RECT pr, me;
                GetClientRect(parent, &pr);
                // Measured after any resizing above, so the centring uses the final size.
                GetWindowRect(w, &me);
                int cw = me.right - me.left, ch = me.bottom - me.top;
                gui_quiet_change++;
                SetWindowPos(w, 0, (pr.right - cw) / 2, (pr.bottom - ch) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                gui_quiet_change--;
            }
        apply_colours(n);
    } else {
        // a picker given no value starts at the current date and time
        apply_value(n, w);
        apply_format(n, w);
        apply_range(n);
    }
    setting--;
}

void dates_synced(int n, int id) {
    // Comes before the window test, so an empty FirstDay is settled in the record even when there
    // is no window yet.
    if (id == ID_FIRSTDAY) first_day_settled(n);
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    setting++;
    switch (id) {
        case ID_FIRSTDAY:
            if (HWND cal = calendar_window(n)) SendMessageW(cal, MCM_SETFIRSTDAYOFWEEK, 0, more_int_given(n, u"FirstDay", gui_locale_first_day()));
            break;
        case ID_MAXSELCOUNT:
            if (HWND cal = calendar_window(n))
                SendMessageW(cal, MCM_SETMAXSELCOUNT, WPARAM(more_int_given(n, u"MaxSelCount", 7)), 0);
            break;
        case ID_SELDATE:
            if (gui_class_of(n) == MC_CALENDAR) apply_selection(n, w);
            break;
        case ID_DATETIME: apply_value(n, w); break;
        case ID_MINDATE: case ID_MAXDATE: apply_range(n); break;
        case ID_CALENDARCOLS: apply_colours(n); break;
        case ID_TODAY: apply_today(n); break;
        case ID_MONTHDELTA:
            if (HWND cal = calendar_window(n))
                SendMessageW(cal, MCM_SETMONTHDELTA, WPARAM(std::max<int64_t>(0, more_int_given(n, u"MonthDelta", 0))), 0);
            // A negative MonthDelta is sent as 0, which makes the control scroll by the number of
            // months it shows.
            break;
        case ID_FIELDTYPE: case ID_CUSTOMFORMAT:
            if (gui_class_of(n) == MC_DATETIMEPICKER) apply_format(n, w);
            break;
        case ID_ALIGN: {
            auto st = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
            bool right = align_right(n);
            SetWindowLongPtrW(w, GWL_STYLE, intptr_t(right ? st | DTS_RIGHTALIGN : st & ~DTS_RIGHTALIGN));
            break;
        }
        default: break;
    }
    setting--;
}

// Asks the window for values the user can change. A null result means there is no live value to
// give: no window, another property, or a Today that is fixed on record.
pocket* dates_get(int n, int id) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return nullptr;
    if (id == ID_SELDATE && gui_class_of(n) == MC_CALENDAR) {
        int64_t a, b;
        selection_of(w, &a, &b);
        return ints_value({a, b});
    }
    if (id == ID_DATETIME && gui_class_of(n) == MC_DATETIMEPICKER) {
        SYSTEMTIME st{};
        // Any answer but GDT_VALID, such as that of an unticked box, gives the empty vector, the
        // same form in which no value is recorded.
        if (SendMessageW(w, DTM_GETSYSTEMTIME, 0, LPARAM(&st)) != LRESULT(GDT_VALID)) return ints_value({});
        return ints_value({systemtime_to_idn(st), st.wHour, st.wMinute, st.wSecond});
    }
    if (id == ID_TODAY && other_day(n, ID_TODAY) == NOT_SET) {
        SYSTEMTIME st{};
        HWND cal = calendar_window(n);
        // A closed picker has no calendar to ask, so the clock supplies the day.
        if (!cal || !SendMessageW(cal, MCM_GETTODAY, 0, LPARAM(&st))) local_time_now(&st);
        return int_scalar_from_i64(systemtime_to_idn(st));
    }
    return nullptr;
}

pocket* dates_method(int n, int event, word message, int* handled) {
    *handled = 0;
    switch (event) {
        case WE_IDNTODATE: *handled = 1; return idn_to_date_method(message);
        case WE_DATETOIDN: *handled = 1; return date_to_idn_method(message);
        case WE_GETDAYSTATES: {
            word days = more_message_item(message, 4);
            // handled stays 0 here, so a message without that item is not counted as dealt with.
            if (!days) return nullptr;
            *handled = 1;
            if (!set_day_states(n, days)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
            return nullptr;
        }
        case WE_GETMINSIZE: {
            HWND cal = calendar_window(n);
            if (!cal) return nullptr;
            *handled = 1;
            RECT r{0, 0, 0, 0};
            SendMessageW(cal, MCM_GETMINREQRECT, 0, LPARAM(&r));
            double xe, ye;
            gui_pixel_size_to_object(n, r.right - r.left, r.bottom - r.top, &xe, &ye);
            // Height goes first in the result, the reverse of the order in which the sizes were
            // converted.
            return gui_float_pair(ye, xe);
        }
        default: return nullptr;
    }
}

bool dates_notify(LPARAM lp, LRESULT* answer) {
    auto* h = reinterpret_cast<NMHDR*>(lp);
    // The object is found from the window that sent the notification. Unknown windows and objects
    // of other classes give false, with answer left unset.
    int n = h ? gui_wndproc_object(h->hwndFrom) : 0;
    if (!n || !is_date_class(gui_class_of(n))) return false;
    *answer = notify(n, h, lp);
    return *answer != -1;
}

// Tests: the days bold in a month-calendar window between first and last.
std::vector<int64_t> calendar_day_state_list(HWND cal, int64_t first, int64_t last) { return bold_list(cal, first, last); }
