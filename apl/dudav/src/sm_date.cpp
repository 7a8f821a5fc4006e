// Date fields: the calendar of day numbers and the picture tokens ("YYYY",
// "YY", "MON*", "MON", "MM", "M*", "DAY*", "DAY", "DD", "D*") both ways.
#include "sm_date.h"
#include "casemap.h"
#include "error.h"
#include "sm_format.h"
#include "yywindow.h"

// Converts between a day number, where 1 is 1 January 1900, and text laid out by a picture that is
// looked up by type. Both directions fetch the picture with picture_of and scan it left to right
// with token_at; a picture character that starts no token stands for itself. Formatting splits the
// day number into year, month and day before the scan, while reading gathers the fields during the
// scan and only then builds and checks the day number. Texts carry explicit lengths and get no
// terminating zero.
static const char SRC[] = "smdate";

namespace {

// Days since 1 March of year 0 in the proleptic Gregorian calendar.
int64_t civil_days(int64_t y, int64_t m, int64_t d) {
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the shifted year and moves no later month.
    y -= m <= 2;
    // The 399 makes the division round down for negative years: -1 gives era -1, where plain
    // division would give 0.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Months are numbered from March = 0. January is 10, and (153 * 10 + 2) / 5 = 306 is the
    // number of days from 1 March to 1 January.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

const int64_t DAY_ONE = civil_days(1900, 1, 1) - 1;

bool leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must already be 1 to 12, since it indexes the table.
int month_length(int32_t y, int32_t m) {
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : len[m - 1];
}

bool token_at(const char32_t* pic, int n, int i, const char32_t* token) {
    for (int k = 0; token[k]; k++)
        if (i + k >= n || pic[i + k] != token[k]) return false;
    return true;
}

// Digits are produced last first in tmp, then reversed. The width is a minimum: 7 in two digits
// gives "07", but 12 in one digit still gives "12". There is no bound check on out, so the caller
// must leave room.
int put_number(char32_t* out, int at, int64_t v, int digits) {
    char32_t tmp[24];
    int k = 0;
    do tmp[k++] = char32_t(U'0' + v % 10), v /= 10;
    while (v && k < 20);
    while (k < digits) tmp[k++] = U'0';
    while (k) out[at++] = tmp[--k];
    return at;
}

// A cut of 0 means the whole name. A name absent from the table adds nothing.
int put_name(char32_t* out, int at, int key, int cut) {
    const char32_t* t = format_text(key);
    int n = t ? format_text_length(key) : 0;
    if (cut && n > cut) n = cut;
    for (int i = 0; i < n && at < SM_DATE_TEXT_MAX; i++) out[at++] = t[i];
    return at;
}

// Which of count names (keys base − i) the text at *pos matches: on the full
// name up to the stop character (or the end), or on 3 characters.
int read_name(const char32_t* text, int len, int* pos, int base, int count, bool full, char32_t stop) {
    int end = *pos;
    if (full) {
        while (end < len && text[end] != stop) end++;
    } else {
        end = *pos + 3 <= len ? *pos + 3 : -1;
        if (end < 0) return -1;
    }
    for (int i = 0; i < count; i++) {
        const char32_t* name = format_text(base - i);
        int n = name ? format_text_length(base - i) : 0;
        if (!full && n > 3) n = 3;
        // Lengths must agree exactly, so a prefix of a name is no match; the zero test keeps a
        // missing name from matching empty text.
        if (n != end - *pos || n == 0) continue;
        int k = 0;
        while (k < n && char_to_upper(uint32_t(name[k])) == char_to_upper(uint32_t(text[*pos + k]))) k++;
        if (k == n) {
            *pos = end;
            return i;
        }
    }
    return -1;
}

// One or two digits: two when the second is a digit.
bool read_two(const char32_t* text, int len, int* pos, int32_t* v) {
    if (*pos >= len || text[*pos] < U'0' || text[*pos] > U'9') return false;
    *v = int32_t(text[(*pos)++] - U'0');
    if (*pos < len && text[*pos] >= U'0' && text[*pos] <= U'9') *v = *v * 10 + int32_t(text[(*pos)++] - U'0');
    return true;
}

}  // namespace

void sm_day_to_date(int64_t n, int32_t* year, int32_t* month, int32_t* day) {
    int64_t z = n + DAY_ONE;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Taking out the leap days leaves years of 365 days. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the final term it would be 400, a year too many.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = int32_t(yoe + era * 400 + (m <= 2));
    *month = int32_t(m);
    *day = int32_t(d);
}

int64_t sm_date_to_day(int32_t year, int32_t month, int32_t day) { return civil_days(year, month, day) - DAY_ONE; }

// The picture of a type, copied: the format table answers in one buffer
// that the next name looked up overwrites.
static int picture_of(int type, char32_t* pic) {
    const char32_t* t = format_text(-422 - type);
    int n = t ? format_text_length(-422 - type) : 0;
    // A longer picture is cut to fit the caller's buffer of SM_PICTURE_MAX characters.
    if (n > SM_PICTURE_MAX) n = SM_PICTURE_MAX;
    for (int i = 0; i < n; i++) pic[i] = t[i];
    return n;
}

int sm_format_date(int64_t n, int type, char32_t* out) {
    char32_t pic[SM_PICTURE_MAX];
    int pn = picture_of(type, pic);
    // Day 0 is not shown as a date: it gives the type's alternative text, or the picture itself
    // when there is none.
    if (n == 0) {
        const char32_t* alt = format_text(-678 - type);
        const char32_t* t = alt ? alt : pic;
        int k = alt ? format_text_length(-678 - type) : pn;
        if (k > SM_DATE_TEXT_MAX) k = SM_DATE_TEXT_MAX;
        for (int i = 0; i < k; i++) out[i] = t[i];
        return k;
    }
    int32_t y, m, d;
    sm_day_to_date(n, &y, &m, &d);
    int at = 0;
    // The 24 spare cells are for put_number, which does not check the end of out. Longer tokens
    // are tried before their prefixes, or "YYYY" would be taken as "YY" twice.
    for (int i = 0; i < pn && at < SM_DATE_TEXT_MAX - 24;) {
        if (token_at(pic, pn, i, U"YYYY")) at = put_number(out, at, y, 4), i += 4;
        else if (token_at(pic, pn, i, U"YY")) at = put_number(out, at, y % 100, 2), i += 2;
        else if (token_at(pic, pn, i, U"MON*")) at = put_name(out, at, -256 - (m - 1), 0), i += 4;
        else if (token_at(pic, pn, i, U"MON")) at = put_name(out, at, -256 - (m - 1), 3), i += 3;
        else if (token_at(pic, pn, i, U"MM")) at = put_number(out, at, m, 2), i += 2;
        else if (token_at(pic, pn, i, U"M*")) at = put_number(out, at, m, 1), i += 2;
        else if (token_at(pic, pn, i, U"DAY*")) at = put_name(out, at, -128 - int(n % 7), 0), i += 4;
        else if (token_at(pic, pn, i, U"DAY")) at = put_name(out, at, -128 - int(n % 7), 3), i += 3;
        else if (token_at(pic, pn, i, U"DD")) at = put_number(out, at, d, 2), i += 2;
        else if (token_at(pic, pn, i, U"D*")) at = put_number(out, at, d, 1), i += 2;
        else out[at++] = pic[i++];
    }
    return at;
}

bool sm_read_date(const char32_t* text, int len, int type, int64_t* day) {
    char32_t pic[SM_PICTURE_MAX];
    int pn = picture_of(type, pic);
    if (pn == 0) return false;
    while (len > 0 && text[len - 1] == U' ') len--;
    // -1 marks a field not read. Year, month and day must all be found by the end, while the
    // weekday is optional.
    int32_t y = -1, m = -1, d = -1, weekday = -1;
    int pos = 0;
    for (int i = 0; i < pn;) {
        int skip = 0;
        if (token_at(pic, pn, i, U"YYYY")) skip = 4;
        else if (token_at(pic, pn, i, U"YY")) skip = 2;
        if (skip) {
            int32_t v = 0, digits = 0;
            while (digits < skip && pos < len && text[pos] >= U'0' && text[pos] <= U'9')
                v = v * 10 + int32_t(text[pos++] - U'0'), digits++;
            if (!digits) return false;
            // Any value below 100 goes through the window, even under "YYYY": both "24" and "0024"
            // do. A window result of 0 signals a DOMAIN error instead of returning false.
            if (v < 100) {
                v = yy_window_year(v);
                if (!v) signal_error(ERR_DOMAIN, 0, 0, SRC, 128);
            }
            if (v < 1900) return false;
            y = v;
            i += skip;
            continue;
        }
        bool full_month = token_at(pic, pn, i, U"MON*"), full_day = token_at(pic, pn, i, U"DAY*");
        if (full_month || token_at(pic, pn, i, U"MON")) {
            int w = full_month ? 4 : 3;
            // The picture character after the token ends a full name; at the end of the picture, 0
            // lets the name run to the end of the text.
            int k = read_name(text, len, &pos, -256, 12, full_month, i + w < pn ? pic[i + w] : 0);
            if (k < 0) return false;
            m = k + 1;
            i += w;
            continue;
        }
        if (full_day || token_at(pic, pn, i, U"DAY")) {
            int w = full_day ? 4 : 3;
            int k = read_name(text, len, &pos, -128, 7, full_day, i + w < pn ? pic[i + w] : 0);
            if (k < 0) return false;
            weekday = k;
            i += w;
            continue;
        }
        if (token_at(pic, pn, i, U"MM") || token_at(pic, pn, i, U"M*")) {
            // "MM" and "M*" read alike, taking a second digit whenever there is one: "115" under
            // "MMDD" gives month 11, day 5.
            if (!read_two(text, len, &pos, &m)) return false;
            i += 2;
            continue;
        }
        if (token_at(pic, pn, i, U"DD") || token_at(pic, pn, i, U"D*")) {
            if (!read_two(text, len, &pos, &d)) return false;
            i += 2;
            continue;
        }
        if (pos >= len || char_to_upper(uint32_t(text[pos])) != char_to_upper(uint32_t(pic[i]))) return false;
        pos++;
        i++;
    }
    // Leftover text fails too. The month range is tested before month_length uses it as an index.
    if (pos != len || y < 0 || m < 1 || m > 12 || d < 1 || d > month_length(y, m)) return false;
    int64_t n = sm_date_to_day(y, m, d);
    if (n < 1 || n > SM_LAST_DAY) return false;
    // A weekday in the text must agree with the date. *day is written only once every check has
    // passed.
    if (weekday >= 0 && n % 7 != weekday) return false;
    *day = n;
    return true;
}
