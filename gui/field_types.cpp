// The rules of typed edit fields: the locale snapshot, text to value, value
// to text, and which keystrokes and pastes a field accepts.
#include "field_types.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../platform/clipboard/clipboard.h"
#include "../platform/nls/nls.h"
#include "../platform/windows/controls.h"
#include "numread.h"
#include "yywindow.h"

namespace {

// Snapshot that the helpers below read directly. They don't load it, so a new entry point must
// call field_locale_now() first, as field_validate_text, field_format_value and field_key_rule do.
field_locale loc;
bool loaded = false;

// Indexed by the FT_ value, so the order must follow the enumeration. The null entry is a type
// without a name, which field_type_of_name skips.
const char16_t* const type_names[FT_COUNT] = {u"",         u"Numeric", u"LongNumeric", u"Date", u"LongDate",
                                              u"Currency", u"Password", u"Time",       u"Char", nullptr};

// The fallback serves only when the call fails, which includes a value too long for 64 units. A
// value the locale defines as empty comes back empty.
std::u16string locale_text(LCTYPE t, const char16_t* otherwise) {
    char16_t b[64];
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, t, b, 64) ? std::u16string(b) : std::u16string(otherwise);
}

// The setting must begin with a digit or the fallback is used. Later characters that are not
// digits are passed over rather than ending the number.
int locale_number(LCTYPE t, int otherwise) {
    std::u16string s = locale_text(t, u"");
    if (s.empty() || s[0] < u'0' || s[0] > u'9') return otherwise;
    int v = 0;
    for (char16_t c : s)
        if (c >= u'0' && c <= u'9') v = v * 10 + (c - u'0');
    return v;
}

// Changes only a to z; accented and non-Latin letters are compared exactly as they stand.
char16_t up(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
std::u16string upper(std::u16string s) {
    for (auto& c : s) c = up(c);
    return s;
}
bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Every unit from 0xC0 up counts as a letter, so accented and non-Latin month names pass without a
// table.
bool letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0xC0; }
bool sign(char16_t c) { return c == u'+' || c == u'-' || c == u'\u00AF'; }

// Blanks before a designator are not part of it.
std::u16string trim_front(std::u16string s) {
    size_t i = 0;
    while (i < s.size() && s[i] == u' ') i++;
    return s.substr(i);
}

// Four-digit years when the short format has a run of three or more y's
// outside quotes.
int year_digits_of(const std::u16string& f) {
    bool quoted = false;
    int run = 0;
    for (char16_t c : f) {
        // A quote also lands in the else branch below, so it ends the current run. dd/MM/yyyy
        // reaches a run of three and gives 4; dd/MM/yy gives 2.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && (c == u'y' || c == u'Y')) {
            if (++run >= 3) return 4;
        } else {
            run = 0;
        }
    }
    return 2;
}

// ---- dates: day 1 is 1 January 1900 ----
constexpr int DAYS_BEFORE[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int month_days(int y, int m) { return m == 2 ? (leap(y) ? 29 : 28) : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31; }

// A running day count in which only differences matter. January and February take their leap days
// from the year before, as this year's leap day counts from March on: 28 February 2000 gives
// 146155 and 1 March 2000 gives 146157, leaving 146156 for the 29th.
int64_t day_sum(int y, int m, int d) {
    int64_t x = int64_t(y) - 1600 - (m <= 2 ? 1 : 0);
    return (int64_t(y) - 1600) * 365 + d + DAYS_BEFORE[m - 1] + int64_t(std::trunc(double(x) * 0.25)) -
           int64_t(std::trunc(double(x) * 0.01)) + int64_t(std::trunc(double(x) * 0.0025));
}
// The day_sum of 31 December 1899. 1 January 1900 sums to 109573, so subtracting this makes it day
// 1.
constexpr int64_t DAY_ORIGIN = 109572;

// Inverse of day_sum less DAY_ORIGIN. Day 60 gives the sum 109632, which is exactly day_sum(1900,
// 3, 1), so it is 1 March 1900: that year has no 29 February.
void civil_of(int64_t day, int* y, int* m, int* d) {
    int64_t s = day + DAY_ORIGIN;
    // The average year length gives only an estimate; the two loops after it move the year until
    // its 1 January is at or before the day and the next one is after it.
    int yy = 1900 + int(double(day) / 365.2425);
    while (yy > 0 && day_sum(yy, 1, 1) > s) yy--;
    while (day_sum(yy + 1, 1, 1) <= s) yy++;
    int mm = 1;
    while (mm < 12 && day_sum(yy, mm + 1, 1) <= s) mm++;
    *y = yy, *m = mm, *d = int(s - day_sum(yy, mm, 1)) + 1;
}

// The usual separators are accepted whatever the locale says, and times use the same set with
// their own separator. A blank is a separator too, which the callers rely on.
bool date_separator(char16_t c, char16_t own) {
    return c == u' ' || c == u'\\' || c == u'/' || c == u'-' || c == u':' || c == u',' || c == own || c == u'.';
}

// The order of day, month and year in the short format: 'd', 'M', 'y'.
void component_order(char order[3]) {
    int k = 0;
    bool quoted = false;
    // A component the format lacks leaves a 0 here, and validate_date refuses a text when it meets
    // one.
    order[0] = order[1] = order[2] = 0;
    for (char16_t c : loc.short_date) {
        if (c == u'\'') quoted = !quoted;
        if (quoted || k == 3) continue;
        char kind = c == u'd' || c == u'D' ? 'd' : c == u'm' || c == u'M' ? 'M' : c == u'y' || c == u'Y' ? 'y' : 0;
        if (!kind) continue;
        // Only the first appearance of a kind sets its place, so the four y's of yyyy take one
        // entry. dd/MM/yyyy gives d, M, y.
        bool seen = false;
        for (int i = 0; i < k; i++) seen |= order[i] == kind;
        if (!seen) order[k++] = kind;
    }
}

// Runs of separators count as one and those at the ends vanish, so no part is ever empty: "1//2/"
// gives "1" and "2". validate_date reads p[0] on the strength of this.
std::vector<std::u16string> split(const std::u16string& t, char16_t own) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : t) {
        if (date_separator(c, own)) {
            if (!cur.empty()) parts.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool all_digits(const std::u16string& s, int64_t* v) {
    // Nine digits at most, so the value also fits an int. On failure *v is left unset and must not
    // be read.
    if (s.empty() || s.size() > 9) return false;
    int64_t x = 0;
    for (char16_t c : s) {
        if (!digit(c)) return false;
        x = x * 10 + (c - u'0');
    }
    *v = x;
    return true;
}

// The month a typed name begins: abbreviations first, then full names.
int month_of_name(const std::u16string& typed) {
    // The first match in list order wins. With English names "ju" is June, and July needs "jul".
    std::u16string t = upper(typed);
    if (t.empty()) return 0;
    for (const auto* list : {loc.up_short_months, loc.up_months})
        for (int i = 0; i < 12; i++)
            if (list[i].size() >= t.size() && list[i].compare(0, t.size(), t) == 0) return i + 1;
    return 0;
}

int validate_date(const std::u16string& text, field_state* st) {
    char order[3];
    component_order(order);
    std::vector<std::u16string> parts = split(text, loc.date_sep);
    // Parts after the third are ignored.
    if (parts.size() < 3) return 0;
    int64_t day = -1, month = -1, year = -1;
    for (int i = 0; i < 3; i++) {
        const std::u16string& p = parts[size_t(i)];
        int64_t v;
        switch (order[i]) {
            case 'd':
                if (!all_digits(p, &v)) return 0;
                day = v;
                break;
            case 'M':
                // A month is either all digits or a name. A part that starts with a digit but
                // holds something else, such as "3x", is refused.
                if (all_digits(p, &v)) month = v;
                else if (!digit(p[0])) month = month_of_name(p);
                else return 0;
                break;
            case 'y':
                if (!all_digits(p, &v) || v > 9999) return 0;
                // Years below 100 go through the year window, where 0 means no year. Three or more
                // digits with a leading zero are taken literally: "0099" is the year 99, which the
                // test for a negative sum then refuses.
                if (v < 100 && !(p[0] == u'0' && p.size() > 2)) {
                    v = yy_window_year(int32_t(v));
                    if (v == 0) return 0;
                }
                year = v;
                break;
            default: return 0;
        }
    }
    // The month must be tested before month_days and day_sum use it, as day_sum indexes
    // DAYS_BEFORE with month - 1. 31/4 fails here because April has 30 days.
    if (day < 1 || month < 1 || month > 12 || year < 0 || day > month_days(int(year), int(month))) return 0;
    int64_t sum = day_sum(int(year), int(month), int(day));
    if (sum < 0) return 0;
    // kind tells which member holds the number: 5 for value, 12 for dec. st is written only once
    // the whole text has proved valid.
    st->kind = 5;
    st->value = double(sum - DAY_ORIGIN);
    return 1;
}

// True while word is still a beginning of the designator, so a half-typed "P" fits "PM". An empty
// designator matches nothing.
bool starts_designator(const std::u16string& word, const std::u16string& designator) {
    std::u16string w = upper(word), d = upper(designator);
    return !d.empty() && d.size() >= w.size() && d.compare(0, w.size(), w) == 0;
}

int validate_time(const std::u16string& text, field_state* st) {
    size_t i = 0;
    // Blanks are separators, so the one before "PM" stays with the numbers and the tail starts at
    // the designator itself.
    for (; i < text.size(); i++)
        if (!digit(text[i]) && !date_separator(text[i], loc.time_sep)) break;
    std::u16string tail = text.substr(i), numbers = text.substr(0, i);
    int half = 0;   // 1 AM, 2 PM
    if (!tail.empty()) {
        // Unlike the key rule, which accepts a beginning, a finished text needs the whole
        // designator. Its leading blanks were trimmed when the locale was loaded.
        if (upper(tail) == upper(loc.am)) half = 1;
        else if (upper(tail) == upper(loc.pm)) half = 2;
        else return 0;
    }
    std::vector<std::u16string> parts = split(numbers, loc.time_sep);
    // Hours, minutes and seconds are all required; "10:30" is refused.
    if (parts.size() != 3) return 0;
    int64_t h, m, s;
    if (!all_digits(parts[0], &h) || !all_digits(parts[1], &m) || !all_digits(parts[2], &s)) return 0;
    if (h > 23 || m > 59 || s > 59) return 0;
    // 12 AM is midnight and 12 PM noon
    if (half == 2 && h < 12) h += 12;
    if (half == 1 && h == 12) h = 0;
    st->kind = 5;
    // Seconds since midnight: "1:05:09 PM" becomes hour 13, and 46800 + 300 + 9 gives 47109.
    st->value = double(h * 3600 + m * 60 + s);
    return 1;
}

// ---- numbers ----
// Decimals not given: as many as the representation holds.
int working_decimals(int decimals, int fr = 645) { return decimals >= 0 ? decimals : fr == 1287 ? 34 : 15; }

bool in_symbol(char16_t c) {
    for (char16_t s : loc.currency)
        if (up(s) == up(c)) return true;
    return false;
}

// The currency symbol at p: blanks and the symbol characters matched, 0 when
// it does not start here, -1 when a symbol character stands there wrongly.
int symbol_match(const std::u16string& t, size_t p) {
    const std::u16string& sym = loc.currency;
    if (sym.empty() || p >= t.size()) return 0;
    size_t b = 0;
    while (p + b < t.size() && t[p + b] == u' ') b++;
    size_t k = 0, q = p + b;
    while (k < sym.size() && q < t.size() && up(t[q]) == up(sym[k])) k++, q++;
    // A whole symbol must not run on into another symbol character, and a partial one is accepted
    // only where the text ends. With the symbol EUR, " EUR5" gives 4 and "EU" gives 2, but "EU5"
    // gives -1. Blanks that end the text match by themselves.
    if (k == sym.size() ? (q == t.size() || !in_symbol(t[q])) : q == t.size()) return int(b + k);
    return p + b < t.size() && in_symbol(t[p + b]) ? -1 : 0;
}

// Reads the text token by token: one run of digits and separators, with signs, brackets and the
// symbol around it when currency is set. number records that the digits have been read, closed
// that something after them has ended the amount. st is left alone unless the whole text is
// accepted.
int validate_number(const std::u16string& t, field_state* st, bool currency) {
    int wd = working_decimals(st->decimals, st->fr);
    // A currency field takes its decimals from the locale and ignores the count in st.
    if (st->type == FT_CURRENCY) wd = working_decimals(loc.currency_digits, st->fr);
    bool decimal = st->fr == 1287;
    bool neg = false, number = false, closed = false;
    double value = 0;
    decQuad dec = dq_zero();
    size_t i = 0, n = t.size();
    while (i < n) {
        char16_t c = t[i];
        if (digit(c) || c == loc.decimal || c == loc.thousand) {
            if (number || closed) return 0;
            // With no decimals allowed, the separator itself is refused. How many digits follow it
            // is not checked here; the keystroke rules limit that.
            if (c == loc.decimal && wd == 0) return 0;
            size_t j = i;
            bool point = false;
            // Thousands separators may stand anywhere before the decimal one, since their spacing
            // is not checked; after it they are refused.
            for (; j < n && (digit(t[j]) || t[j] == loc.decimal || t[j] == loc.thousand); j++) {
                if (t[j] == loc.decimal) {
                    if (point || wd == 0) return 0;
                    point = true;
                } else if (t[j] == loc.thousand && point) {
                    return 0;
                }
            }
            // The syntax sets hold pointers to these two locals, so they must stay alive until the
            // parse has returned.
            uint32_t pt = loc.decimal, sk = loc.thousand;
            number_syntax syn{};
            syn.sets[NSET_POINT] = {1, &pt};
            if (loc.thousand) syn.sets[NSET_SKIP] = {1, &sk};
            parsed_number out{};
            uint64_t used = 0;
            // The parser must use up the whole run; stopping early means the run is not one
            // number.
            if (parse_number_text16(&out, &syn, t.data() + i, j - i, &used, decimal ? NUMREAD_DECIMAL : NUMREAD_FLOAT) ||
                used != j - i)
                return 0;
            value = out.re;
            // The decimal is kept apart from value because a double cannot hold its 34 digits.
            if (decimal) memcpy(&dec, out.dec, sizeof dec);
            number = true;
            i = j;
            continue;
        }
        if (c == u'(') {
            if (!currency || number) return 0;
            neg = true;
        } else if (c == u')') {
            if (!currency || !number || closed) return 0;
            closed = true;
        } else if (sign(c)) {
            // A plain number takes a sign only as its first character. A currency takes one before
            // or after the digits, so "5-" is negative, until a bracket or symbol has closed the
            // amount.
            if (!currency ? i != 0 : closed) return 0;
            neg = c != u'+';
        } else {
            int m = currency ? symbol_match(t, i) : 0;
            if (m <= 0) return 0;
            i += size_t(m);
            if (number) closed = true;
            // i has already moved past the symbol, so the step at the end of the loop must be
            // skipped.
            continue;
        }
        i++;
    }
    if (decimal) {
        // value is filled as well, rounded to a double, for code that reads only that member.
        st->kind = 12;
        st->dec = neg ? dq_minus(dec) : dec;
        st->value = dq_to_double(st->dec);
        return 1;
    }
    st->kind = 5;
    st->value = neg ? -value : value;
    return 1;
}

// Dyadic ⍕ with the working decimals, "-" for the high minus and the
// locale's decimal separator.
std::u16string number_text(double v, int wd, bool trim) {
    // Large enough for any finite double: a sign, 309 digits, the point and 40 decimals take 351
    // characters.
    char b[400];
    snprintf(b, sizeof b, "%.*f", std::min(wd, 40), v);
    std::string s = b;
    // Zeros are dropped only behind a point, so 2.500 becomes 2.5 and 3.000 becomes 3 while 100
    // keeps its zeros.
    if (trim && s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative that rounds to nothing, such as -0.3 with no decimals, prints as -0 and
    // loses its sign here.
    if (s == "-0") s = "0";
    std::u16string out;
    for (char c : s) out += c == '.' ? loc.decimal : char16_t(c);
    return out;
}

// The same for a decimal: its own digits, rounded half away from zero.
std::u16string decimal_text(const decQuad& v, int wd, bool trim) {
    char digits[64];
    int point = 0;
    bool negative = false;
    wd = std::min(wd, 34);
    // n digits come back without a point, and point says how many of them stand before it. It is
    // zero or negative for small values and may exceed n for large ones.
    int n = dec_to_digits(v, 34, wd, &point, &negative, digits);
    std::string s;
    if (point <= 0) s = "0";
    // Places past the digits delivered are zeros: digits 12 with point 4 give 1200.
    for (int k = 0; k < point; k++) s += k < n ? digits[k] : '0';
    if (wd > 0) {
        s += '.';
        for (int k = 0; k < wd; k++) {
            // A negative index is a zero between the point and the first digit. For 0.05 with two
            // decimals, digit 5 and point -1, the indexes are -1 and 0, which gives 0.05.
            int at = point + k;
            s += at >= 0 && at < n ? digits[at] : '0';
        }
    }
    if (trim && s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // The sign is added last, and only if a digit other than 0 is left after rounding.
    if (negative && s.find_first_not_of("0.") != std::string::npos) s = "-" + s;
    std::u16string out;
    for (char c : s) out += c == '.' ? loc.decimal : char16_t(c);
    return out;
}

// A field's number as text, whichever representation holds it.
std::u16string value_text(const field_state& st, int wd, bool trim) {
    return st.kind == 12 ? decimal_text(st.dec, wd, trim) : number_text(st.value, wd, trim);
}

std::u16string grouped(std::u16string s) {
    if (!loc.thousand) return s;
    size_t start = !s.empty() && s[0] == u'-' ? 1 : 0;
    size_t end = s.find(loc.decimal);
    if (end == std::u16string::npos) end = s.size();
    // Works from the right so that positions still to come do not shift. For -1234567.5, k is 8
    // and then 5, giving -1,234,567.5. start keeps a separator from landing right after the minus,
    // as it would in -123.
    for (size_t k = end; k > start + 3; k -= 3) s.insert(k - 3, 1, loc.thousand);
    return s;
}

// Indexed by the locale's negative currency setting: $ stands for the symbol and # for the amount.
// The lookup masks with 15, so the table must keep 16 entries.
const char16_t* const NEGATIVE_PATTERNS[16] = {u"($#)", u"-$#",  u"$-#",  u"$#-",  u"(#$)",  u"-#$",
                                               u"#-$",  u"#$-",  u"-# $", u"-$ #", u"# $-", u"$ #-",
                                               u"$ -#", u"#- $", u"($ #)", u"(# $)"};
const char16_t* const POSITIVE_PATTERNS[4] = {u"$#", u"#$", u"$ #", u"# $"};

std::u16string currency_text(const field_state& st) {
    int digits = working_decimals(loc.currency_digits, st.fr);
    bool negative = st.kind == 12 ? dq_is_negative(st.dec) && !dq_is_zero(st.dec) : st.value < 0;
    // The amount is formatted without its sign, which comes from the pattern alone. With pattern 1
    // and the symbol £, -5 at two decimals becomes -£5.00.
    std::u16string amount = st.kind == 12 ? decimal_text(dq_abs(st.dec), digits, false)
                                          : number_text(std::fabs(st.value), digits, false);
    const char16_t* pattern = negative ? NEGATIVE_PATTERNS[loc.neg_currency & 15]
                                    : POSITIVE_PATTERNS[loc.pos_currency & 3];
    std::u16string out;
    for (const char16_t* p = pattern; *p; p++) {
        if (*p == u'#') out += amount;
        else if (*p == u'$') out += loc.currency;
        else if (*p == u'(' || *p == u')' || *p == u'-' || *p == u' ') out += *p;
    }
    return out;
}

// Keeps the last two digits and pads with a zero: 5 gives 05 and 1999 gives 99. The value must not
// be negative.
std::u16string two(int v) {
    std::u16string s;
    s += char16_t(u'0' + v / 10 % 10);
    s += char16_t(u'0' + v % 10);
    return s;
}
std::u16string plain(int64_t v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

bool date_text(double value, bool long_form, std::u16string* out) {
    // This must come before the cast to an integer, which is undefined for values that do not fit.
    // It also bounds the year search in civil_of.
    if (!std::isfinite(value) || value + 109512 < 0 || value > 1e8) return false;
    int64_t day = int64_t(std::floor(value));
    int y, m, d;
    civil_of(day, &y, &m, &d);
    // 1 January 1900 was a Monday, hence 1 for day 1. The added 7 is for days before 1900, as %
    // keeps the sign: day -1 gives 6, a Saturday.
    int wd = int(((day % 7) + 7) % 7);   // 1 Monday … 0 Sunday
    const std::u16string& f = long_form ? loc.long_date : loc.short_date;
    std::u16string s;
    for (size_t i = 0; i < f.size();) {
        char16_t c = f[i];
        // Quoted text is copied without its quotes; a quote that is never closed runs to the end
        // of the format.
        if (c == u'\'') {
            size_t j = f.find(u'\'', i + 1);
            if (j == std::u16string::npos) j = f.size();
            s += f.substr(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        size_t j = i;
        while (j < f.size() && f[j] == c) j++;
        size_t run = j - i;
        // The name tables start at Monday, so Sunday moves from 0 to the last place and the other
        // days move down by one.
        int dayname = wd == 0 ? 6 : wd - 1;
        if (c == u'd') {
            if (run >= 5) return false;
            s += run == 1 ? plain(d) : run == 2 ? two(d) : run == 3 ? loc.short_days[dayname] : loc.days[dayname];
        } else if (c == u'M') {
            s += run == 1 ? plain(m) : run == 2 ? two(m) : run == 3 ? loc.short_months[m - 1] : loc.months[m - 1];
        } else if (c == u'y') {
            // Runs of y with no known meaning make the whole date unshowable. out is assigned only
            // at the end, so the caller's text survives a refusal.
            if (run == 3 || run > 4) return false;
            int short_year = y > 100 ? y % 100 : y;
            s += run == 1 ? plain(short_year) : run == 2 ? two(short_year) : plain(y);
        } else if (date_separator(c, loc.date_sep)) {
            // Separators are copied as often as they occur; other unquoted characters are dropped.
            s += f.substr(i, run);
        }
        i = j;
    }
    *out = s;
    return true;
}

std::u16string time_text(double value) {
    int64_t s = int64_t(std::floor(value));
    int64_t h = s / 3600;
    // Must be decided before the hour is reduced for a 12-hour clock. 47109 is hour 13, shown as
    // 01:05:09 with the PM designator when a leading zero is set.
    bool pm = h >= 12;
    if (!loc.clock24 && h > 12 && h < 24) h -= 12;
    std::u16string t = loc.lead_zero ? two(int(h)) : plain(h);
    t += loc.time_sep;
    t += two(int(s / 60 % 60));
    t += loc.time_sep;
    t += two(int(s % 60));
    // The designator follows on a 24-hour clock too. validate_time reads it back correctly, as it
    // adds 12 only to hours below 12, and it ignores the blank if no designator follows.
    t += u' ';
    t += pm ? loc.pm : loc.am;
    return t;
}

// ---- keystroke rules ----
bool numeric_key(bool long_form, int wd, const std::u16string& t, size_t caret, char16_t ch) {
    if (ch == loc.thousand) return long_form;
    size_t point = t.find(loc.decimal);
    // The characters right of the caret would become the decimals, so there may be at most wd of
    // them. In 1234 with two decimals the separator fits after the 2 but not after the 1.
    if (ch == loc.decimal) return wd != 0 && point == std::u16string::npos && t.size() - caret <= size_t(wd);
    if (sign(ch)) return caret == 0 && !(t.size() && sign(t[0]));
    if (!digit(ch)) return false;
    if (caret == 0 && t.size() && sign(t[0])) return false;
    // Only digits typed behind the separator are limited; the whole part may grow freely.
    if (point != std::u16string::npos && point < caret) {
        size_t after = 0;
        for (size_t i = point + 1; i < t.size(); i++) after += digit(t[i]);
        if (after >= size_t(wd)) return false;
    }
    return true;
}

// Separators in the text: a run of blanks counts once, blanks ending it not at all.
int separators(const std::u16string& t, char16_t own) {
    // "1  2/3 " counts two: the blanks between 1 and 2 count once, the slash once and the last
    // blank not at all.
    size_t end = t.size();
    while (end && t[end - 1] == u' ') end--;
    int n = 0;
    for (size_t i = 0; i < end; i++)
        if (date_separator(t[i], own) && !(t[i] == u' ' && i && t[i - 1] == u' ')) n++;
    return n;
}

// The component holding the caret: its index, start and end.
int component_at(const std::u16string& t, size_t caret, char16_t own, size_t* from, size_t* to) {
    size_t a = caret, b = caret;
    while (a && !date_separator(t[a - 1], own)) a--;
    while (b < t.size() && !date_separator(t[b], own)) b++;
    // Here a run of separators of any kind counts once, unlike in separators(). In 12/3 with the
    // caret at the end, the component is index 1 and spans 3 to 4.
    int index = 0;
    for (size_t i = 0; i < a; i++)
        if (date_separator(t[i], own) && (i == 0 || !date_separator(t[i - 1], own))) index++;
    *from = a, *to = b;
    return index;
}

bool blank_key(const std::u16string& t, size_t caret, char16_t own) {
    if (caret == 0 || caret == t.size()) return true;
    return date_separator(t[caret], own) || date_separator(t[caret - 1], own);
}

// With more than two separators, a character typed between two neighbours would make a fourth
// component, as in 1//2/3 with the caret between the slashes.
bool between_separators(const std::u16string& t, size_t caret, char16_t own) {
    return caret && caret < t.size() && date_separator(t[caret - 1], own) && date_separator(t[caret], own) &&
           separators(t, own) > 2;
}

bool date_key(const std::u16string& t, size_t caret, char16_t ch) {
    char16_t own = loc.date_sep;
    // Must come before the separator test: a blank is a separator as well and would otherwise fall
    // under the limit of two.
    if (ch == u' ') return blank_key(t, caret, own);
    if (date_separator(ch, own)) return separators(t, own) < 2;
    if (!digit(ch) && !letter(ch)) return false;
    if (between_separators(t, caret, own)) return false;
    size_t a, b;
    int index = component_at(t, caret, own, &a, &b);
    // The component as it would read after the key. Judging the result instead of the key alone
    // also covers a caret in the middle: 2 typed after 3 in a day gives 32 and is refused.
    std::u16string comp = t.substr(a, caret - a) + ch + t.substr(caret, b - caret);
    char order[3];
    component_order(order);
    char kind = index < 3 ? order[index] : 0;
    if (digit(ch)) {
        if (b - a >= size_t(loc.year_digits)) return false;
        if (!kind) return true;
        int64_t v;
        if (!all_digits(comp, &v)) return false;
        if (kind == 'd') return v >= 1 && v <= 31;
        if (kind == 'M') return v >= 1 && v <= 12;
        return v <= (loc.year_digits == 4 ? 9999 : 99);
    }
    if (!kind) return true;
    // Letters are accepted only in the month, and only while they begin one of the locale's month
    // names.
    return kind == 'M' && month_of_name(comp) != 0;
}

bool time_key(const std::u16string& t, size_t caret, char16_t ch) {
    char16_t own = loc.time_sep;
    if (ch == u' ') return blank_key(t, caret, own);
    if (date_separator(ch, own)) return separators(t, own) < 2;
    if (digit(ch)) {
        size_t a, b;
        int index = component_at(t, caret, own, &a, &b);
        if (index > 2) return false;
        int64_t v;
        if (!all_digits(t.substr(a, caret - a) + ch + t.substr(caret, b - caret), &v)) return false;
        // The hour goes up to 23 even on a 12-hour clock, as validate_time accepts the same range.
        return v <= (index == 0 ? 23 : 59);
    }
    size_t a = caret;
    while (a && !digit(t[a - 1]) && !date_separator(t[a - 1], own)) a--;
    // The letters between the last digit or separator and the caret, plus the key, must begin one
    // of the designators: after P, an M is accepted if the locale has PM.
    std::u16string word = trim_front(t.substr(a, caret - a)) + ch;
    return starts_designator(word, loc.am) || starts_designator(word, loc.pm);
}

bool currency_key(const std::u16string& t, size_t caret, char16_t ch) {
    int cd = loc.currency_digits;
    // Index of the first and last digit; t.size() in first means the text has none.
    size_t first = t.size(), last = t.size();
    for (size_t i = 0; i < t.size(); i++)
        if (digit(t[i])) {
            if (first == t.size()) first = i;
            last = i;
        }
    size_t point = t.find(loc.decimal);
    bool has_sign = false;
    for (char16_t c : t) has_sign |= sign(c);
    if (ch == u' ') {
        if (caret == 0 || caret == t.size()) return true;
        return t[caret - 1] == loc.time_sep || t[caret] == loc.time_sep;
    }
    if (sign(ch)) {
        if (has_sign) return false;
        if (caret && caret < t.size() && digit(t[caret - 1]) && digit(t[caret])) return false;
        return !(caret && t[caret - 1] == u'.');
    }
    if (ch == u'(') return caret == 0 && t.find(u'(') == std::u16string::npos;
    if (ch == u')') return caret == t.size() && t.find(u')') == std::u16string::npos;
    if (ch == loc.decimal) {
        if (cd == 0 || point != std::u16string::npos || first == t.size() || caret < first) return false;
        return caret > last || last + 1 - caret <= size_t(cd) + 1;
    }
    if (digit(ch)) {
        // No digit goes in front of a leading symbol: 5 typed at the start of $5 is refused.
        if (caret < first && caret < t.size() && in_symbol(t[caret])) return false;
        // A sign behind the first digit, as in 5-, finishes the number, so no further digit is
        // accepted wherever the caret is.
        for (size_t i = first == t.size() ? t.size() : first + 1; i < t.size(); i++)
            if (sign(t[i])) return false;
        // Digits belong inside the brackets: none before the opening one and none after the
        // closing one.
        size_t open = t.find(u'(');
        if (open != std::u16string::npos && open >= caret) return false;
        size_t close = t.find(u')');
        if (close != std::u16string::npos && close < caret) return false;
        if (caret < t.size() && t[caret] == u')') return false;
        if (between_separators(t, caret, loc.date_sep)) return false;
        if (point != std::u16string::npos && point < caret) {
            size_t after = 0;
            for (size_t i = point + 1; i < t.size(); i++) after += digit(t[i]);
            if (after >= size_t(std::max(cd, 0))) return false;
        }
        return true;
    }
    // From here on the key can only be part of the currency symbol. The loop looks for a symbol
    // already begun, which the key must extend; with none found, the key must start one.
    if (!in_symbol(ch)) return false;
    for (size_t p = 0; p < t.size(); p++) {
        int m = symbol_match(t, p);
        if (m == 0) continue;
        if (m < 0) return false;
        size_t place = p;
        if (caret < place) return false;
        size_t at = place;
        while (at < t.size() && t[at] == u' ') at++;
        std::u16string candidate;
        if (at < t.size() && letter(t[at])) {
            size_t end = at;
            while (end < t.size() && letter(t[end])) end++;
            if (caret < at || caret > end) return false;
            // With the symbol EUR and the text "5 EU", an R typed at the end gives the candidate
            // EUR, which matches. A letter that breaks the spelling does not.
            candidate = t.substr(at, caret - at) + ch + t.substr(caret, end - caret);
        } else {
            if (caret != place) return false;
            candidate = std::u16string(1, ch);
        }
        return symbol_match(candidate, 0) > 0;
    }
    // A new symbol begins with its first character, at either end of the text or just inside a
    // bracket: in (5) it fits after the opening bracket or before the closing one.
    if (loc.currency.empty() || up(ch) != up(loc.currency[0])) return false;
    return caret == 0 || (caret == 1 && t[0] == u'(') || caret == t.size() ||
           (caret + 1 == t.size() && t[caret] == u')');
}

}  // namespace

int field_type_of_name(const char16_t* name, size_t n) {
    for (int i = 0; i < FT_COUNT; i++) {
        const char16_t* t = type_names[i];
        if (!t) continue;
        size_t k = 0;
        while (k < n && t[k] && up(t[k]) == up(name[k])) k++;
        // Both strings must end together, so a beginning such as "Long" is no match. Case is
        // ignored: "longdate" gives 4.
        if (k == n && !t[k]) return i;
    }
    return -1;
}

// Rereads the settings and replaces the snapshot. field_locale_now calls it once, so later locale
// changes show only after it is called again.
void field_locale_load() {
    // Separators are kept as one unit, so only the first of a longer setting is used.
    auto first = [](LCTYPE t, char16_t otherwise) {
        std::u16string s = locale_text(t, u"");
        return s.empty() ? otherwise : s[0];
    };
    loc.thousand = first(LOCALE_STHOUSAND, u',');
    loc.decimal = first(LOCALE_SDECIMAL, u'.');
    loc.date_sep = first(LOCALE_SDATE, u':');
    loc.time_sep = first(LOCALE_STIME, u':');
    loc.currency = locale_text(LOCALE_SCURRENCY, u"$").substr(0, 15);
    loc.am = trim_front(locale_text(LOCALE_S1159, u"").substr(0, 15));
    loc.pm = trim_front(locale_text(LOCALE_S2359, u"").substr(0, 15));
    loc.short_date = locale_text(LOCALE_SSHORTDATE, u"dd/mm/yy").substr(0, 31);
    loc.long_date = locale_text(LOCALE_SLONGDATE, u"dddd' 'dd' 'mmm' 'yyyy").substr(0, 31);
    loc.pos_currency = locale_number(LOCALE_ICURRENCY, 0) & 3;
    loc.currency_digits = locale_number(LOCALE_ICURRDIGITS, 2);
    loc.neg_currency = locale_number(LOCALE_INEGCURR, 1);
    // A setting above 15 has no pattern and becomes 0, the bracketed form.
    if (loc.neg_currency > 15) loc.neg_currency = 0;
    loc.lead_zero = locale_number(LOCALE_ITLZERO, 1) ? 1 : 0;
    loc.clock24 = locale_number(LOCALE_ITIME, 0) ? 1 : 0;
    // Derived from short_date, so it must be set after it.
    loc.year_digits = year_digits_of(loc.short_date);
    for (int i = 0; i < 7; i++) {
        // Windows numbers the day names from Monday in consecutive identifiers, which is why
        // adding i works and why date_text puts Sunday last.
        loc.days[i] = locale_text(LOCALE_SDAYNAME1 + LCTYPE(i), u"");
        loc.short_days[i] = locale_text(LOCALE_SABBREVDAYNAME1 + LCTYPE(i), u"");
    }
    for (int i = 0; i < 12; i++) {
        loc.months[i] = locale_text(LOCALE_SMONTHNAME1 + LCTYPE(i), u"");
        loc.short_months[i] = locale_text(LOCALE_SABBREVMONTHNAME1 + LCTYPE(i), u"");
        // Uppercase copies for month_of_name, which compares against them at each letter typed
        // into a month.
        loc.up_months[i] = upper(loc.months[i]);
        loc.up_short_months[i] = upper(loc.short_months[i]);
    }
    loaded = true;
}

const field_locale& field_locale_now() {
    if (!loaded) field_locale_load();
    return loc;
}

// Returns 0 for an invalid text, 1 for a valid one and 2 for an empty one accepted as zero. The
// caller sets type, decimals, fr and valid_if_empty; kind and value, and dec for a decimal, are
// the results. Types without rules return 1 and leave those results untouched.
int field_validate_text(const std::u16string& text, field_state* st) {
    field_locale_now();
    if (text.empty()) {
        switch (st->type) {
            case FT_NUMERIC: case FT_LONGNUMERIC: case FT_CURRENCY: case FT_DATE: case FT_LONGDATE: case FT_TIME:
                if (!st->valid_if_empty) return 0;
                st->kind = 5, st->value = 0;
                return 2;
            default: return 1;
        }
    }
    switch (st->type) {
        case FT_NUMERIC: return validate_number(text, st, false);
        // A LongNumeric accepts brackets and the currency symbol too, but keeps its own count of
        // decimals.
        case FT_LONGNUMERIC: case FT_CURRENCY: return validate_number(text, st, true);
        case FT_DATE: case FT_LONGDATE: return validate_date(text, st);
        case FT_TIME: return validate_time(text, st);
        default: return 1;
    }
}

bool field_format_value(const field_state& st, std::u16string* out) {
    field_locale_now();
    // Trailing zeros stay only when a positive count was given: 2.5 shows as 2.50 with two
    // decimals and as 2.5 with none given.
    bool trim = !(st.decimals > 0);
    switch (st.type) {
        case FT_NUMERIC: *out = value_text(st, working_decimals(st.decimals, st.fr), trim); return true;
        case FT_LONGNUMERIC: *out = grouped(value_text(st, working_decimals(st.decimals, st.fr), trim)); return true;
        case FT_CURRENCY: *out = currency_text(st); return true;
        case FT_DATE: return date_text(st.value, false, out);
        // The short form shows while the field has the focus, as its component order is the one
        // validate_date and date_key work by.
        case FT_LONGDATE: return date_text(st.value, !st.focused, out);
        case FT_TIME: *out = time_text(st.value); return true;
        default: return false;
    }
}

bool field_key_rule(int type, int decimals, int fr, const std::u16string& text, size_t caret, char16_t ch) {
    field_locale_now();
    // Backspace is accepted for every type, so a text can always be shortened.
    if (ch == 8) return true;
    // The rules index the text on both sides of the caret, so it must not lie beyond the end.
    caret = std::min(caret, text.size());
    switch (type) {
        case FT_NUMERIC: case FT_LONGNUMERIC:
            return numeric_key(type == FT_LONGNUMERIC, working_decimals(decimals, fr), text, caret, ch);
        case FT_DATE: case FT_LONGDATE: return date_key(text, caret, ch);
        case FT_TIME: return time_key(text, caret, ch);
        case FT_CURRENCY: return currency_key(text, caret, ch);
        default: return true;
    }
}

std::u16string edit_get_text(HWND w, bool without_selection) {
    int n = GetWindowTextLengthW(w);
    // One extra unit for the terminator that GetWindowTextW writes; the resize afterwards removes
    // it again.
    std::u16string t(size_t(std::max(n, 0)) + 1, 0);
    GetWindowTextW(w, t.data(), n + 1);
    t.resize(size_t(std::max(n, 0)));
    if (without_selection) {
        unsigned a = 0, b = 0;
        SendMessageW(w, EM_GETSEL, WPARAM(&a), LPARAM(&b));
        // A typed key or a paste replaces the selection, so the rules must judge the text without
        // it.
        if (a < b && b <= t.size()) t.erase(a, b - a);
    }
    return t;
}

namespace {
size_t selection_start(HWND w) {
    unsigned a = 0, b = 0;
    SendMessageW(w, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    // Where the caret stands once the selection is gone, so it pairs with edit_get_text(w, true).
    return std::min(a, b);
}
constexpr int VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DIVIDE = 0x6F;
}  // namespace

bool field_key_check(HWND w, int vk, char16_t ch, int type, int decimals, int fr) {
    if (type == FT_NONE || type == FT_PASSWORD || type == FT_CHAR || type >= FT_COUNT - 1) return true;
    // These three keys are recognised by vk, as key_refused passes them on even when ch is 0.
    if (vk == VK_ADD) ch = u'+';
    else if (vk == VK_SUBTRACT) ch = u'-';
    else if (vk == VK_DIVIDE) ch = u'/';
    return field_key_rule(type, decimals, fr, edit_get_text(w, true), selection_start(w), ch);
}

bool field_paste_text_check(HWND w, int type, int decimals, int fr, const std::u16string& pasted) {
    if (type == FT_NONE || type == FT_PASSWORD || type == FT_CHAR) return true;
    if (pasted.find(u'\r') != std::u16string::npos) return false;
    std::u16string t = edit_get_text(w, true);
    size_t caret = std::min(selection_start(w), t.size());
    // Holds the result to 1024 units at most. The selected text is not counted, as the paste
    // replaces it.
    if (t.size() + pasted.size() >= 1025) return false;
    // Plays the paste as single keystrokes on a copy of the text, so a character is judged in the
    // state its predecessors left. One refusal rejects the whole paste, and the window is not
    // touched: 12a fails in a Numeric field at the a.
    for (char16_t c : pasted) {
        if (!field_key_rule(type, decimals, fr, t, caret, c)) return false;
        t.insert(caret++, 1, c);
    }
    return true;
}

bool field_paste_check(HWND w, bool any_text, int type, int decimals, int fr) {
    // A clipboard that cannot be opened, or that holds no Unicode text, counts as refused, even
    // with any_text.
    if (!OpenClipboard(w)) return false;
    HGLOBAL h = GetClipboardData(CF_UNICODETEXT);
    const char16_t* p = h ? static_cast<const char16_t*>(GlobalLock(h)) : nullptr;
    bool ok = false;
    if (p) {
        // The block's size limits the search for the terminator, so a block without one is not
        // read past its end.
        size_t cap = GlobalSize(h) / sizeof(char16_t), n = 0;
        while (n < cap && p[n]) n++;
        std::u16string text(p, n);
        GlobalUnlock(h);
        ok = any_text || field_paste_text_check(w, type, decimals, fr, text);
    }
    // Reached on every path once the clipboard is open; left open, it would be blocked for other
    // programs.
    CloseClipboard();
    return ok;
}
