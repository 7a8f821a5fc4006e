// The fixed locale table behind GetLocaleInfoW: the pictures the field
// rules parse, not the system's.
#include "nls.h"

#include <cstring>
#include <string>

namespace {

// Numeric settings are kept as digit text as well; GetLocaleInfoW converts them when a number is
// asked for.
struct item {
    LCTYPE type;
    const char16_t* text;
};

const item table[] = {
    {LOCALE_ILZERO, u"1"},        {LOCALE_SDECIMAL, u"."},       {LOCALE_STHOUSAND, u","},
    {LOCALE_SDATE, u"/"},         {LOCALE_STIME, u":"},          {LOCALE_SCURRENCY, u"$"},
    {LOCALE_ICURRDIGITS, u"2"},   {LOCALE_ICURRENCY, u"0"},      {LOCALE_INEGCURR, u"0"},
    {LOCALE_SSHORTDATE, u"dd/MM/yyyy"}, {LOCALE_SLONGDATE, u"dddd, d MMMM yyyy"},
    {LOCALE_ITIME, u"0"},         {LOCALE_ITLZERO, u"1"},        {LOCALE_S1159, u"AM"},
    {LOCALE_S2359, u"PM"},        {LOCALE_IFIRSTDAYOFWEEK, u"0"}, {LOCALE_STIMEFORMAT, u"hh:mm:ss tt"},
};

// Monday first, as the day-name items number them.
const char16_t* const days[7] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                 u"Friday", u"Saturday", u"Sunday"};
const char16_t* const short_days[7] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
const char16_t* const months[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                    u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const short_months[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

// Looks for an exact row first, then treats the name items as runs of consecutive codes:
// LOCALE_SDAYNAME1 + 2 is days[2], Wednesday. The type must come without LOCALE_RETURN_NUMBER, or
// nothing matches. Null means an unknown item.
const char16_t* text_of(LCTYPE t) {
    for (const item& i : table)
        if (i.type == t) return i.text;
    if (t >= LOCALE_SDAYNAME1 && t < LOCALE_SDAYNAME1 + 7) return days[t - LOCALE_SDAYNAME1];
    if (t >= LOCALE_SABBREVDAYNAME1 && t < LOCALE_SABBREVDAYNAME1 + 7) return short_days[t - LOCALE_SABBREVDAYNAME1];
    if (t >= LOCALE_SMONTHNAME1 && t < LOCALE_SMONTHNAME1 + 12) return months[t - LOCALE_SMONTHNAME1];
    if (t >= LOCALE_SABBREVMONTHNAME1 && t < LOCALE_SABBREVMONTHNAME1 + 12)
        return short_months[t - LOCALE_SABBREVMONTHNAME1];
    return nullptr;
}

}  // namespace

int GetLocaleInfoW(LCID, LCTYPE type, char16_t* buffer, int size) {
    bool number = type & LOCALE_RETURN_NUMBER;
    const char16_t* t = text_of(type & ~LOCALE_RETURN_NUMBER);
    if (!t || size < 0) return 0;
    if (number) {
        // Number form is refused for text that does not start with a digit, such as a separator or
        // a date picture.
        if (t[0] < u'0' || t[0] > u'9') return 0;
        if (size == 0) return 2;
        if (size < 2 || !buffer) return 0;
        uint32_t v = 0;
        for (const char16_t* p = t; *p >= u'0' && *p <= u'9'; p++) v = v * 10 + uint32_t(*p - u'0');
        // The caller's buffer is aligned for char16_t only, so the 32-bit value is copied
        // bytewise. It fills two units and has no terminator.
        memcpy(buffer, &v, sizeof v);
        return 2;
    }
    int n = 0;
    while (t[n]) n++;
    if (size == 0) return n + 1;
    if (!buffer || size < n + 1) return 0;
    for (int i = 0; i <= n; i++) buffer[i] = t[i];
    return n + 1;
}

namespace {

// Bits, so that a picture can have one kind of letter or both interpreted.
enum : unsigned { DATE_LETTERS = 1, TIME_LETTERS = 2 };

// Also guards the table lookups by month and weekday in picture_write. February is listed with 29
// days, and the last line refuses the 29th outside leap years: 1900 fails, 2000 passes.
bool valid_date(const SYSTEMTIME& t) {
    static const int lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > lengths[t.wMonth - 1]) return false;
    bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    return t.wMonth != 2 || t.wDay < 29 || leap;
}

bool valid_time(const SYSTEMTIME& t) { return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60; }

// Monday 0, as the day-name items count.
int weekday(const SYSTEMTIME& t) {
    // Month offsets for counting weekdays; January and February count with the year before, so a
    // leap day falls at the end of the counted year. For 1 March 2024 the sum is 2024 + 506 - 20 +
    // 5 + 2 + 1 = 2518, remainder 5, Friday counted from Sunday; adding 6 modulo 7 gives 4, Friday
    // counted from Monday.
    static const int shift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = t.wYear - (t.wMonth < 3 ? 1 : 0);
    int sunday_first = (y + y / 4 - y / 100 + y / 400 + shift[t.wMonth - 1] + t.wDay) % 7;
    return (sunday_first + 6) % 7;
}

// Collects the digits from the lowest up, pads with zeros to the wanted width and appends them in
// reverse. 7 with two digits gives "07"; a longer number is not cut to the width, and zero still
// gives one digit.
void number(std::u16string& out, unsigned v, int digits) {
    char16_t d[8];
    int k = 0;
    do d[k++] = char16_t(u'0' + v % 10), v /= 10;
    while (v && k < 8);
    while (k < digits) d[k++] = u'0';
    while (k) out += d[--k];
}

// Walks the picture in runs of one repeated character. The date fields must have passed valid_date
// when DATE_LETTERS is set, because month and weekday index the name arrays.
void picture_write(const SYSTEMTIME& t, const char16_t* p, unsigned letters, std::u16string& out) {
    while (*p) {
        char16_t c = *p;
        if (c == u'\'') {
            // quoted text; two quotes are one
            for (p++; *p; p++) {
                // The first quote of the pair is written here and the loop's own step passes the
                // second.
                if (*p == u'\'' && p[1] == u'\'') out += *p++;
                else if (*p == u'\'') break;
                else out += *p;
            }
            // Steps over the closing quote; an unclosed quotation has run to the end of the
            // picture and there is nothing to step over.
            if (*p) p++;
            continue;
        }
        int run = 0;
        while (p[run] == c) run++;
        bool date = (letters & DATE_LETTERS) && (c == u'd' || c == u'M' || c == u'y');
        bool time = (letters & TIME_LETTERS) && (c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't');
        // Letters of a kind not asked for are copied like punctuation, so "HH" in a date picture
        // stays "HH".
        if (!date && !time) {
            out.append(p, size_t(run));
            p += run;
            continue;
        }
        p += run;
        switch (c) {
            case u'd':
                if (run <= 2) number(out, t.wDay, run);
                else out += run == 3 ? short_days[weekday(t)] : days[weekday(t)];
                break;
            case u'M':
                if (run <= 2) number(out, t.wMonth, run);
                else out += run == 3 ? short_months[t.wMonth - 1] : months[t.wMonth - 1];
                break;
            case u'y':
                // For 2005, y gives "5" and yy gives "05"; three or more letters give the full
                // year, at least four digits wide.
                if (run <= 2) number(out, t.wYear % 100, run);
                else number(out, t.wYear, 4);
                break;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            case u'h': number(out, t.wHour % 12 ? t.wHour % 12 : 12, run > 1 ? 2 : 1); break;
            case u'H': number(out, t.wHour, run > 1 ? 2 : 1); break;
            case u'm': number(out, t.wMinute, run > 1 ? 2 : 1); break;
            case u's': number(out, t.wSecond, run > 1 ? 2 : 1); break;
            case u't': {
                const char16_t* mark = text_of(t.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
                if (run == 1) out += mark[0];
                else out += mark;
                break;
            }
            default: break;
        }
    }
}

// Shared ending of the three formatters. Nothing is written unless the text and its terminator
// fit: "10:30" needs size 6, and size 5 returns 0.
int deliver(const std::u16string& text, char16_t* buffer, int size) {
    int n = int(text.size());
    if (size == 0) return n + 1;
    if (!buffer || size < n + 1) return 0;
    for (int i = 0; i < n; i++) buffer[i] = text[size_t(i)];
    buffer[n] = 0;
    return n + 1;
}

}  // namespace

int GetDateFormatW(LCID, uint32_t flags, const SYSTEMTIME* date, const char16_t* picture, char16_t* buffer,
                   int size) {
    // The time fields are not checked, since time letters are not interpreted here.
    if (!date || size < 0 || !valid_date(*date)) return 0;
    if (!picture) picture = text_of((flags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE);
    std::u16string out;
    picture_write(*date, picture, DATE_LETTERS, out);
    return deliver(out, buffer, size);
}

int GetTimeFormatW(LCID, uint32_t, const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer, int size) {
    // The date fields may hold anything, because this picture is written without date letters.
    if (!time || size < 0 || !valid_time(*time)) return 0;
    std::u16string out;
    picture_write(*time, picture ? picture : text_of(LOCALE_STIMEFORMAT), TIME_LETTERS, out);
    return deliver(out, buffer, size);
}

int nls_date_time_format(const SYSTEMTIME* when, const char16_t* picture, char16_t* buffer, int size) {
    // Both halves are checked because either kind of letter may read its fields. There is no
    // default picture, so null fails.
    if (!when || !picture || size < 0 || !valid_date(*when) || !valid_time(*when)) return 0;
    std::u16string out;
    picture_write(*when, picture, DATE_LETTERS | TIME_LETTERS, out);
    return deliver(out, buffer, size);
}
