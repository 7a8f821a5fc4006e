// The calendar behind OLE dates and the date properties of GUI objects:
// proleptic Gregorian day numbers, day 1 being 1 January 1900. Divisions
// round toward minus infinity, so every day from 1 January 1600 has a day
// number of its own; earlier dates are refused.
#include <cmath>
#include <ctime>

#include "vt_names.h"

namespace {
const int32_t before_month[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
const int32_t before_march_month[13] = {0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337, 367};
const int32_t common_length[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const int32_t leap_length[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }
constexpr int64_t MARCH_1600 = 109512;   // the count of day number 0
}  // namespace

void day_number_to_date(int64_t n, int32_t* year, int32_t* month0, int32_t* day) {
    int64_t cycle = floor_div(n, 146097), within = floor_mod(n, 146097);
    int64_t c = within / 36524;
    if (c == 4) c = 3;
    int64_t r = within - c * 36524;
    int64_t q = r / 1461;
    if (q > 24) q = 24;
    int64_t y = (r - q * 1461) / 365;
    if (y > 3) y = 3;
    r = r - q * 1461 - y * 365;
    int i = 1;
    while (i < 12 && before_march_month[i] <= r) i++;
    *year = int32_t(1600 + 400 * cycle + 100 * c + 4 * q + y + (i > 10 ? 1 : 0));
    *month0 = (i + 1) % 12;
    *day = int32_t(r - before_march_month[i - 1] + 1);
}

int date_to_day_number(int32_t year, int32_t month, int32_t day, int64_t* out) {
    if (month < 1 || month > 12) return 0;
    int64_t x = int64_t(year) - 1600 - (month <= 2 ? 1 : 0);
    int64_t count = int64_t(year) * 365 + day + before_month[month - 1] + floor_div(x, 4) - floor_div(x, 100) +
                    floor_div(x, 400) - 584000;
    if (count < 0) return 0;
    *out = count - 109572;
    return 1;
}

int64_t time_to_day_number(int64_t time) {
    time_t t = time_t(time);
    struct tm local;
    if (!localtime_r(&t, &local)) return 0;
    int64_t d = 0;
    return date_to_day_number(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, &d) ? d : 0;
}

int64_t day_number_to_time(int64_t day) {
    if (day + MARCH_1600 < 0) return 0;
    int32_t y, m0, d;
    day_number_to_date(day + MARCH_1600, &y, &m0, &d);
    struct tm local = {};
    local.tm_year = y - 1900;
    local.tm_mon = m0;
    local.tm_mday = d;
    local.tm_isdst = -1;
    // weekday: 0 for Sunday, day 0 being Sunday 31 December 1899
    local.tm_wday = int(floor_mod(day, 7));
    time_t t = mktime(&local);
    return t == time_t(-1) ? 0 : int64_t(t);
}

int valid_date(int32_t year, int32_t month, int32_t day) {
    if (month < 1 || month > 12) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || (year > 0 && year % 400 == 0);
    return day >= 1 && day <= (leap ? leap_length : common_length)[month - 1];
}

bool ole_date_fields(double x, int32_t out[7]) {
    if (!(x > -2147483648.0 && x < 2147483648.0)) return false;
    int64_t d = int64_t(x);   // toward zero: the day; the fraction is the time of day either side of day 0
    int64_t s = int64_t(std::fabs(x - double(d)) * 86400 + 0.5);
    if (s >= 86400) s -= 86400, d++;
    int64_t n = d + MARCH_1600 - 1;
    if (n < -60) return false;   // before 1 January 1600
    day_number_to_date(n, &out[0], &out[1], &out[2]);
    out[1] += 1;
    out[3] = int32_t(s / 3600);
    out[4] = int32_t(s % 3600 / 60);
    out[5] = int32_t(s % 60);
    out[6] = 0;
    return true;
}

int ole_date_from_parts(double* out, const int32_t p[6]) {
    int64_t n = 0;
    if (!date_to_day_number(p[0], p[1], p[2], &n)) return 0;
    double whole = double(n + 1), fraction = (p[3] * 3600.0 + p[4] * 60.0 + p[5]) / 86400.0;
    // before 30 December 1899 the time of day counts away from zero, as the
    // reading side takes it
    *out = whole < 0 ? whole - fraction : whole + fraction;
    return 1;
}
