// Civil-day arithmetic of the date controls and the GUI's day numbers, and
// the local date the system gives.
#include <ctime>

#include "date_models.h"

// Converts between calendar dates and signed day counts in which 1970-01-01 is day 0, and fills
// SYSTEMTIME records from either a day count or the local clock. The two civil functions are
// inverses: both count years from March, so a leap day falls at the year's end, and work in
// 400-year eras of 146097 days.
int64_t civil_to_days(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void days_to_civil(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
    z += 719468;
    // Rounds down for negative z, where plain division would round toward zero and leave doe
    // negative.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2);
}

int64_t systemtime_days(const SYSTEMTIME& st) { return civil_to_days(st.wYear, st.wMonth, st.wDay); }

// Writes only the date fields; the time fields keep the caller's values.
void days_systemtime(int64_t days, SYSTEMTIME* st) {
    int64_t y, m, d;
    days_to_civil(days, &y, &m, &d);
    st->wYear = uint16_t(y);
    st->wMonth = uint16_t(m);
    st->wDay = uint16_t(d);
    // 1970-01-01 was a Thursday
    st->wDayOfWeek = uint16_t(((days % 7) + 7 + 4) % 7);
}

void local_time_now(SYSTEMTIME* st) {
    time_t t = time(nullptr);
    struct tm lt;
    localtime_r(&t, &lt);
    *st = SYSTEMTIME{uint16_t(lt.tm_year + 1900), uint16_t(lt.tm_mon + 1), uint16_t(lt.tm_wday), uint16_t(lt.tm_mday),
                     uint16_t(lt.tm_hour), uint16_t(lt.tm_min), uint16_t(lt.tm_sec), 0};
}
