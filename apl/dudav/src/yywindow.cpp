// The two-digit year window: parsed from "YY_WINDOW" once (at the first use),
// resolved against the current year at every use when given as offsets.
#include "yywindow.h"
#include <cstdio>
#include <ctime>
#include "config.h"
#include "dmx.h"
#include "status.h"

int32_t yy_window_fixed_year = 0;

namespace {

// The largest year a two-digit year stands for when no window is set; the
// platform has no setting to ask.
constexpr int32_t LOCALE_TWO_DIGIT_MAX = 2049;
constexpr int VALUE_MAX = 99;  // characters of the setting looked at

struct window_state {
    bool parsed, on;
    int32_t start, end;
    int32_t locale_max;
};
window_state yw;

int32_t resolve(int32_t v) { return v < 1000 ? v + current_year() : v; }

void report_invalid() {
    status_write(u"Invalid YY_WINDOW entry", STATUS_ERROR);
}

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// False for an invalid value.
bool parse(const char16_t* v) {
    int n = 0;
    while (v[n] && n < VALUE_MAX) n++;
    if (v[n]) return false;  // longer than the setting can hold
    bool have_first = false, have_second = false, comma = false;
    int64_t first = 0, second = 0;
    int first_digits = 0, second_digits = 0;
    int first_sign = 1, second_sign = 1;
    for (int i = 0; i < n;) {
        char16_t c = v[i];
        if (is_digit(c)) {
            if (!have_first && !comma) {
                have_first = true;
                for (; i < n && is_digit(v[i]); i++)
                    if (++first_digits <= 4) first = first * 10 + (v[i] - u'0');
                if (i >= n) break;
                if (v[i] == u',') comma = true;
                i++;  // the character after the digits is skipped, whatever it is
            } else {
                if (have_second || !comma) return false;
                have_second = true;
                for (; i < n && is_digit(v[i]); i++)
                    if (++second_digits <= 4) second = second * 10 + (v[i] - u'0');
                if (i < n) i++;
            }
        } else if (c == u',') {
            if (have_second) return false;
            comma = true;
            i++;
        } else if (c == u'-') {
            if (!have_first) first_sign = -1;
            else if (have_second) return false;
            else second_sign = -1;
            i++;
        } else if (c == u' ') {
            i++;
        } else {
            return false;
        }
    }
    if (!have_first || first_digits > 4) return false;
    int32_t s = int32_t(first_sign * first);
    if (!have_second) {
        yw.start = s;
        yw.end = s + 99;
        return true;
    }
    if (second_digits > 4) return false;
    int32_t e = int32_t(second_sign * second);
    int32_t rs = resolve(s), re = resolve(e);
    if (!(re < rs || re - rs < 100)) return false;
    yw.start = s;
    yw.end = e;
    return true;
}

}  // namespace

int32_t current_year() {
    if (yy_window_fixed_year) return yy_window_fixed_year;
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

void yy_window_parse() {
    yw.parsed = true;
    yw.on = false;
    yw.locale_max = LOCALE_TWO_DIGIT_MAX;
    const char16_t* v = config_value(u"YY_WINDOW");
    if (!v || !v[0]) return;
    if (parse(v)) yw.on = true;
    else report_invalid();
}

int32_t yy_window_year(int32_t y) {
    if (!yw.parsed) yy_window_parse();
    if (!yw.on) return 2000 + y <= yw.locale_max ? 2000 + y : 1900 + y;
    int32_t s = resolve(yw.start), e = resolve(yw.end);
    if (e < s) return 0;
    int32_t sm = ((s % 100) + 100) % 100, em = ((e % 100) + 100) % 100;
    int32_t sbase = s - sm, ebase = e - em;
    if (sbase == ebase) return y < sm || y > em ? 0 : y + sbase;
    if (y >= sm) return y + sbase;
    return y > em ? 0 : y + ebase;
}
