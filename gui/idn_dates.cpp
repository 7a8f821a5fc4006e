// Day numbers and civil dates: IDN 0 is 1899-12-31, the calendar proleptic
// Gregorian back to 1600-03-01; the root's and Calendar's date methods.
#include <cstring>

#include "error.h"
#include "gui_model.h"
#include "idn_dates.h"
#include "../platform/comctl/date_models.h"

namespace {

const int64_t IDN_EPOCH = civil_to_days(1899, 12, 31);

pocket* int_row(const int32_t* v, uint64_t n) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, n);
    memcpy(pocket_data(p), v, n * sizeof(int32_t));
    return p;
}

}  // namespace

int64_t ymd_to_idn(int64_t y, int64_t m, int64_t d) { return civil_to_days(y, m, d) - IDN_EPOCH; }

void idn_to_ymd(int64_t idn, int64_t* y, int64_t* m, int64_t* d) { days_to_civil(IDN_EPOCH + idn, y, m, d); }

int idn_weekday(int64_t idn) { return int(idn > 0 ? idn % 7 : (7 - (-idn % 7)) % 7); }

bool valid_ymd(int64_t y, int64_t m, int64_t d) {
    if (m < 1 || m > 12 || d < 1) return false;
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > days[m - 1]) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return !(m == 2 && d == 29 && !leap);
}

bool idn_to_systemtime(int64_t idn, SYSTEMTIME* st) {
    if (idn < IDN_FIRST) return false;
    int64_t y, m, d;
    idn_to_ymd(idn, &y, &m, &d);
    *st = SYSTEMTIME{uint16_t(y), uint16_t(m), uint16_t(idn_weekday(idn)), uint16_t(d), 8, 0, 0, 0};
    return true;
}

int64_t systemtime_to_idn(const SYSTEMTIME& st) { return ymd_to_idn(st.wYear, st.wMonth, st.wDay); }

pocket* idn_to_date_method(word message) {
    uint64_t n = pocket_element_count(as_pocket(message));
    int64_t day = -1;
    if (n >= 3) {
        bool ok;
        day = gui_int_of(gui_items(message)[2], &ok);
        if (!ok) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    }
    if (day < IDN_FIRST) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    int64_t y, m, d;
    idn_to_ymd(day, &y, &m, &d);
    int w = idn_weekday(day);
    // this method counts Monday as 0
    int32_t r[4] = {int32_t(y), int32_t(m), int32_t(d), int32_t(w == 0 ? 6 : w - 1)};
    return int_row(r, 4);
}

pocket* date_to_idn_method(word message) {
    uint64_t n = pocket_element_count(as_pocket(message));
    int64_t ymd[3] = {1900, 1, 1};
    bool ok = true;
    if (n == 3) {
        word v = gui_items(message)[2];
        if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
            pocket_element_count(as_pocket(v)) < 3)
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        for (int i = 0; i < 3; i++) {
            double x = gui_num_at(v, uint64_t(i));
            if (gui_whole(x)) ymd[i] = int64_t(x);
            else ok = false;
        }
    } else if (n >= 5) {
        for (int i = 0; i < 3; i++) {
            bool one;
            ymd[i] = gui_int_of(gui_items(message)[2 + i], &one);
            ok = ok && one;
        }
    } else {
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    }
    if (!ok || !valid_ymd(ymd[0], ymd[1], ymd[2]) || ymd[0] < 1600 || (ymd[0] == 1600 && ymd[1] < 3))
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return int_scalar_from_i64(ymd_to_idn(ymd[0], ymd[1], ymd[2]));
}
