// The criteria of Find Objects: restored from and saved to "Search\..."
// settings, the enabling that follows the boxes, and the search request
// collected from the controls (texts, dates as local midnights, 64-bit sizes).
#include "find_objects.h"
#include "utf8form.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "config.h"
#include "find_state.h"
#include "workspace_search.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"

namespace {

// Each number is both a control id and a bit of the class mask, so a box can be tested against a
// mask directly.
constexpr int CLASS_BOXES[] = {4, 8, 16, 512};
// 24 is 8 + 16, and 540 is 4 + 8 + 16 + 512, the sum of CLASS_BOXES.
constexpr uint32_t MASK_SYMBOL = 24, MASK_ALL_CLASSES = 540;
// Ties a control to its setting below "Search\" and to the text shown when that setting does not
// exist. Restore and save both run over this table, so a new row is handled by both.
struct text_field {
    int id;
    const char16_t* name;
    const char16_t* start;
};
const text_field fields[] = {
    {FO_NAMED, u"Named", u""},   {FO_LOOK_IN, u"LookIn", u""}, {FO_MIN_SIZE, u"MinSize", u"0"},
    {FO_MAX_SIZE, u"MaxSize", u"0"}, {FO_OWNER, u"Owner", u""}, {FO_MONTHS, u"Months", u"1"},
    {FO_DAYS, u"Days", u"1"},
};
constexpr size_t FIELD_UNITS = 255;   // a text field keeps at most 254 characters

// Reads leading digits: "12x" gives 12, and text that begins with anything else gives 0, not
// start. Start is used for an absent or empty setting. The result is cut to its low 32 bits.
uint32_t setting_number(const char16_t* name, uint32_t start) {
    const char16_t* v = config_value(name);
    if (!v || !*v) return start;
    uint64_t n = 0;
    for (; *v >= u'0' && *v <= u'9'; v++) n = n * 10 + uint64_t(*v - u'0');
    return uint32_t(n);
}

// Out must hold 64 units. The prefix takes 7, which leaves 56 for the field's name and one for the
// terminator; a longer name is cut.
void setting_name(char16_t* out, const char16_t* field) {
    const char16_t* head = u"Search\\";
    size_t n = 0;
    for (; head[n]; n++) out[n] = head[n];
    for (size_t k = 0; field[k] && n < 63; k++) out[n++] = field[k];
    out[n] = 0;
}

void write_number(const char16_t* name, uint32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%u", value);
    char16_t wide[16];
    size_t k = 0;
    for (; text[k]; k++) wide[k] = char16_t(text[k]);
    wide[k] = 0;
    settings_write_string(name, wide);
}

void set_text(int id, const char16_t* text) {
    if (HWND c = find_objects_control(id)) SetWindowTextW(c, text);
}

// A date as the Date fields show it (year-month-day).
void date_text(time_t t, char16_t* out) {
    struct tm d;
    localtime_r(&t, &d);
    char text[16];
    snprintf(text, sizeof text, "%04d-%02d-%02d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
    size_t k = 0;
    for (; text[k]; k++) out[k] = char16_t(text[k]);
    out[k] = 0;
}

// Local midnight of today moved by days and months.
int64_t midnight(int months, int days) {
    time_t now = time(nullptr);
    struct tm d;
    localtime_r(&now, &d);
    d.tm_hour = d.tm_min = d.tm_sec = 0;
    // The fields may leave their ranges, since mktime normalises them: two months back from
    // January gives month -2, which becomes November of the year before. Negative days move
    // forward, so midnight(0, -1) is the start of tomorrow.
    d.tm_mon -= months;
    d.tm_mday -= days;
    // Lets mktime work out daylight saving for the target day. Keeping today's value could put the
    // result an hour off midnight across a clock change.
    d.tm_isdst = -1;
    return int64_t(mktime(&d));   // a day past the month's end runs on into the next
}

// 1 a date read into *t (local midnight, days added), 0 no digits (no
// bound), -1 not a valid date.
int read_date(int id, int add_days, int64_t* t) {
    char16_t text[64] = {};
    if (HWND c = find_objects_control(id)) GetWindowTextW(c, text, 64);
    bool digits = false;
    // A field holding just separators or blanks therefore counts as no bound instead of a bad
    // date.
    for (char16_t* p = text; *p; p++) digits |= *p >= u'0' && *p <= u'9';
    if (!digits) return 0;
    int part[3] = {0, 0, 0}, k = 0;
    bool in_number = false;
    for (char16_t* p = text; *p; p++) {
        if (*p >= u'0' && *p <= u'9') {
            // A new number is about to start although three are complete. Leaving here also keeps
            // k - 1 inside part.
            if (!in_number && k == 3) return -1;
            if (!in_number) k++;
            in_number = true;
            part[k - 1] = part[k - 1] * 10 + (*p - u'0');
            // Tested after each digit, so the value before the next multiplication is at most
            // 99999 and the int cannot overflow.
            if (part[k - 1] > 99999) return -1;
        } else if (*p == u'-' || *p == u'/' || *p == u'.' || *p == u' ') {
            in_number = false;
        } else {
            return -1;
        }
    }
    if (k != 3) return -1;
    struct tm d{};
    d.tm_year = part[0] - 1900;
    d.tm_mon = part[1] - 1;
    d.tm_mday = part[2];
    d.tm_isdst = -1;
    // mktime rewrites its argument, so the typed fields are kept for comparison. 2023-02-30 comes
    // back as 2 March, the month differs, and the date is refused.
    struct tm check = d;
    time_t made = mktime(&d);
    if (made == time_t(-1) || d.tm_mon != check.tm_mon || d.tm_mday != check.tm_mday) return -1;
    // Added after the check, because a day beyond the month's end would be refused by it.
    // 2024-01-31 with one day added becomes midnight of 1 February.
    d.tm_mday += add_days;
    d.tm_hour = d.tm_min = d.tm_sec = 0;
    d.tm_isdst = -1;
    *t = int64_t(mktime(&d));
    return 1;
}

int field_number(int id) {
    char16_t text[32] = {};
    if (HWND c = find_objects_control(id)) GetWindowTextW(c, text, 32);
    int n = 0;
    // The limit is tested before each digit, so the result is at most 999999 and fits an int.
    for (char16_t* p = text; *p >= u'0' && *p <= u'9' && n < 100000; p++) n = n * 10 + (*p - u'0');
    return n;
}

// 64-bit: kilobyte counts of 2 GB and more stay a bound.
int64_t field_kilobytes(int id) {
    char16_t text[32] = {};
    if (HWND c = find_objects_control(id)) GetWindowTextW(c, text, 32);
    int64_t n = 0;
    // The loop stops once n reaches 2^40. The last digit can still take it to about 1.1e13, and
    // 1024 times that is far below the 64-bit limit.
    for (char16_t* p = text; *p >= u'0' && *p <= u'9' && n < (int64_t(1) << 40); p++) n = n * 10 + (*p - u'0');
    return n * 1024;
}

// Request texts live here until the next collection.
char32_t texts[5][FIELD_UNITS * 4 + 1];
// Static like the texts, because the request keeps a pointer to it after find_objects_collect has
// returned.
uint8_t gui_flags[WSS_GUI_CLASSES];

// Each field needs a slot of its own; a second call with the same slot overwrites the text that
// the request already points to.
const char32_t* text_of(int slot, int id) {
    char16_t wide[FIELD_UNITS * 4] = {};
    if (HWND c = find_objects_control(id)) GetWindowTextW(c, wide, int(FIELD_UNITS * 4));
    size_t n = 0;
    for (size_t i = 0; wide[i]; i++) {
        char32_t ch = wide[i];
        // Joins a surrogate pair into one character. Looking at i + 1 stays inside the buffer: at
        // worst it is the terminator, which is no low surrogate.
        if (utf16_high(ch) && utf16_low(wide[i + 1]))
            ch = utf16_join(ch, wide[++i]);
        texts[slot][n++] = ch;
    }
    texts[slot][n] = 0;
    return texts[slot];
}

}  // namespace

// Searches the sheet itself, then the pages in order, so an id used twice yields the first one:
// 105 is a label on both of the first two pages. Zero is an ordinary result, and callers in this
// file test for it.
HWND find_objects_control(int id) {
    if (!find_objects_window) return 0;
    if (HWND c = GetDlgItem(find_objects_window, id)) return c;
    for (int i = 0; i < 3; i++)
        if (HWND p = find_objects_page(i))
            if (HWND c = GetDlgItem(p, id)) return c;
    return 0;
}

bool find_objects_checked(int id) {
    HWND c = find_objects_control(id);
    return c && SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void find_objects_check(int id, bool on) {
    if (HWND c = find_objects_control(id)) SendMessageW(c, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void find_objects_enable(int id, bool on) {
    if (HWND c = find_objects_control(id)) EnableWindow(c, on);
}

// Changes which boxes can be used, not their ticks. With FO_SYMBOL ticked, boxes 8 and 16 stay
// usable while 4 and 512 turn grey.
void find_objects_class_mask_enable() {
    uint32_t mask = find_objects_checked(FO_SYMBOL) ? MASK_SYMBOL : MASK_ALL_CLASSES;
    for (int b : CLASS_BOXES) find_objects_enable(b, (mask & uint32_t(b)) != 0);
}

void find_objects_date_enable() {
    bool on = find_objects_checked(FO_MODIFIED);
    // The choice is read before anything changes. If several radio buttons are ticked, as saved
    // flags could make them, the first in this list wins; if none is, any date is taken.
    int choice = FO_ANY_DATE;
    for (int id : {FO_LAST_MONTHS, FO_LAST_DAYS, FO_BETWEEN})
        if (find_objects_checked(id)) {
            choice = id;
            break;
        }
    // Everything that depends on a choice is switched off first, so the lines at the end need to
    // switch on just the fields of the chosen one.
    for (int id : {FO_FROM, FO_TO, FO_MONTHS, FO_MONTHS_UPDOWN, FO_DAYS, FO_DAYS_UPDOWN}) find_objects_enable(id, false);
    for (int id : {FO_OWNER, FO_ANY_DATE, FO_BETWEEN, FO_LAST_MONTHS, FO_LAST_DAYS}) find_objects_enable(id, on);
    // Leaving here keeps the radio buttons' ticks, so the earlier choice returns when the filter
    // is ticked again.
    if (!on) return;
    // BM_SETCHECK does not clear the other buttons of a group, so each one is set explicitly to
    // leave exactly one ticked.
    for (int id : {FO_ANY_DATE, FO_BETWEEN, FO_LAST_MONTHS, FO_LAST_DAYS}) find_objects_check(id, id == choice);
    if (choice == FO_BETWEEN) find_objects_enable(FO_FROM, true), find_objects_enable(FO_TO, true);
    if (choice == FO_LAST_MONTHS) find_objects_enable(FO_MONTHS, true), find_objects_enable(FO_MONTHS_UPDOWN, true);
    if (choice == FO_LAST_DAYS) find_objects_enable(FO_DAYS, true), find_objects_enable(FO_DAYS_UPDOWN, true);
}

void find_objects_size_enable() {
    bool on = find_objects_checked(FO_SIZE_RANGE);
    for (int id : {FO_MIN_SIZE, FO_MAX_SIZE, FO_SIZE_AND, FO_SIZE_UNIT}) find_objects_enable(id, on);
}

void find_objects_gui_enable() {
    bool on = find_objects_checked(FO_GUI_FILTER);
    // Runs over the whole number range; a class that was given no box is passed over by
    // find_objects_enable.
    for (int n = 0; n < WSS_GUI_CLASSES; n++) find_objects_enable(FO_GUI_CLASS_BASE + n, on);
    for (int id : {FO_GUI_ALL, FO_EXTRA, FO_EXTRA_LABEL}) find_objects_enable(id, on);
}

// Boxes come first, then the enabling that reads them, then the texts. Moving the enabling up
// would make it follow the ticks from before the restore.
void find_objects_restore_criteria() {
    uint32_t classes = setting_number(u"Search\\Classes", FO_DEFAULT_CLASSES);
    uint32_t flags = setting_number(u"Search\\Flags", FO_DEFAULT_FLAGS);
    uint32_t mask = (flags & 8) ? MASK_SYMBOL : MASK_ALL_CLASSES;
    for (int b : CLASS_BOXES) {
        find_objects_enable(b, (mask & uint32_t(b)) != 0);
        find_objects_check(b, (classes & uint32_t(b)) != 0);
    }
    // Flag bit k belongs to the box with id 200 + 2^k, so bit 3 is box 208. The 64-bit sum admits
    // k up to 15 (id 32968) and rejects 16 (65736), which also keeps the int shift that follows
    // from overflowing.
    for (int k = 0; k < 32; k++)
        if (int64_t(200) + (int64_t(1) << k) < 65536) find_objects_check(200 + (1 << k), (flags >> k) & 1);
    find_objects_date_enable();
    find_objects_size_enable();
    find_objects_gui_enable();
    for (const text_field& f : fields) {
        char16_t name[64];
        setting_name(name, f.name);
        const char16_t* v = config_value(name);
        char16_t kept[FIELD_UNITS] = {};
        // An existing but empty setting stays empty; the start text is for one that does not
        // exist. The numbers above treat both cases alike.
        const char16_t* from = v ? v : f.start;
        for (size_t k = 0; from[k] && k + 1 < FIELD_UNITS; k++) kept[k] = from[k];
        set_text(f.id, kept);
    }
    char16_t day[16];
    // From and To are not in the fields table, so they are not saved; each restore sets them to
    // the last 30 days.
    date_text(time_t(midnight(0, 30)), day);
    set_text(FO_FROM, day);
    date_text(time(nullptr), day);
    set_text(FO_TO, day);
    // the shared Find options win over the saved flags for these boxes
    find_objects_show_find_options();
}

void find_objects_show_find_options() {
    uint32_t o = search_options_get();
    find_objects_check(FO_MATCH_CASE, o & 0x1);
    find_objects_check(FO_WHOLE_WORD, o & 0x2);
    find_objects_check(FO_REGEX, o & 0x4);
    find_objects_check(FO_SYMBOL, o & 0x10);
    find_objects_check(FO_WRAP, o & 0x20);
}

// The counterpart of the restore: the same bit layout and the same table, so a change to either
// side has to be made on both.
void find_objects_save_criteria() {
    uint32_t classes = 0, flags = 0;
    // The box's id is the class bit itself, from 1 to 16384. An id with no control reads as
    // unticked and leaves its bit clear.
    for (int k = 0; k <= 14; k++)
        if (find_objects_checked(1 << k)) classes |= 1u << k;
    for (int k = 0; k < 32; k++)
        if (int64_t(200) + (int64_t(1) << k) < 65536 && find_objects_checked(200 + (1 << k))) flags |= 1u << k;
    write_number(u"Search\\Classes", classes);
    write_number(u"Search\\Flags", flags);
    for (const text_field& f : fields) {
        char16_t name[64], text[FIELD_UNITS] = {};
        setting_name(name, f.name);
        if (HWND c = find_objects_control(f.id)) GetWindowTextW(c, text, int(FIELD_UNITS));
        settings_write_string(name, text);
    }
}

// Fills the request from the controls. It returns false for an invalid date, with the request only
// partly filled and its callbacks not yet set, so the caller must not start a search with it then.
bool find_objects_collect(search_request* r) {
    // What is not set below stays zero or null, such as the size bounds when their box is
    // unticked.
    memset(r, 0, sizeof *r);
    r->look_in = text_of(0, FO_LOOK_IN);
    r->name_pattern = text_of(1, FO_NAMED);
    r->text_pattern = text_of(2, FO_TEXT);
    bool modified = find_objects_checked(FO_MODIFIED);
    // With the box unticked the typed owner is ignored and slot 3 is emptied, so the pointer is
    // still a valid string.
    r->owner_pattern = modified ? text_of(3, FO_OWNER) : (texts[3][0] = 0, texts[3]);
    r->extra_pattern = text_of(4, FO_EXTRA);
    // Both bounds keep -1 when the date filter is off or any date is chosen.
    r->modified_from = r->modified_before = -1;
    if (modified && !find_objects_checked(FO_ANY_DATE)) {
        if (find_objects_checked(FO_BETWEEN)) {
            int64_t from = 0, before = INT64_MAX;
            // The To date gets one day added because modified_before is the midnight after it,
            // which takes in the whole of the last day. A field without digits keeps the widest
            // bound set above.
            int a = read_date(FO_FROM, 0, &from), b = read_date(FO_TO, 1, &before);
            if (a < 0 || b < 0) return false;
            r->modified_from = from;
            r->modified_before = before;
        } else if (find_objects_checked(FO_LAST_MONTHS)) {
            // The remainder keeps the count within 0 to 999, so 1005 counts as 5. The upper bound
            // is the start of tomorrow, which includes today's changes.
            r->modified_from = midnight(field_number(FO_MONTHS) % 1000, 0);
            r->modified_before = midnight(0, -1);
        } else if (find_objects_checked(FO_LAST_DAYS)) {
            r->modified_from = midnight(0, field_number(FO_DAYS) % 1000);
            r->modified_before = midnight(0, -1);
        }
    }
    if (find_objects_checked(FO_SIZE_RANGE)) {
        r->min_size = field_kilobytes(FO_MIN_SIZE);
        r->max_size = field_kilobytes(FO_MAX_SIZE);
    }
    r->progress = find_objects_progress;
    for (int k = 0; k <= 14; k++)
        if (find_objects_checked(1 << k)) r->classes |= 1u << k;
    // 0x8000 is bit 15, beyond the 0 to 14 read from the boxes, so it enters the request just
    // through box 512.
    if (r->classes & 512) r->classes |= 0x8000;
    // The box and the flag have opposite senses, so the flag is set when the box is not ticked.
    if (!find_objects_checked(FO_MATCH_CASE)) r->flags |= WSS_IGNORE_CASE;
    if (find_objects_checked(FO_REGEX)) r->flags |= WSS_REGEX;
    if (find_objects_checked(FO_WHOLE_WORD)) r->flags |= WSS_WHOLE_WORD;
    if (find_objects_checked(FO_SYMBOL)) r->flags |= WSS_NAMES_ONLY;
    if (find_objects_checked(FO_SESSION)) r->flags |= WSS_SESSION_TOO;
    if (find_objects_checked(FO_GUI_FILTER)) {
        r->flags |= WSS_GUI_FILTER;
        for (int n = 0; n < WSS_GUI_CLASSES; n++) gui_flags[n] = find_objects_checked(FO_GUI_CLASS_BASE + n);
        // Without the GUI filter this pointer stays null from the memset above.
        r->gui_classes = gui_flags;
    }
    r->hit = find_objects_hit;
    r->user = reinterpret_cast<void*>(find_objects_window);
    return true;
}
