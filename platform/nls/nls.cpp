// The fixed locale table behind GetLocaleInfoW: the pictures the field
// rules parse, not the system's.
#include "nls.h"

#include <cstring>

namespace {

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
    {LOCALE_S2359, u"PM"},        {LOCALE_IFIRSTDAYOFWEEK, u"0"},
};

// Monday first, as the day-name items number them.
const char16_t* const days[7] = {u"Monday", u"Tuesday", u"Wednesday", u"Thursday",
                                 u"Friday", u"Saturday", u"Sunday"};
const char16_t* const short_days[7] = {u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun"};
const char16_t* const months[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                    u"July",    u"August",   u"September", u"October", u"November", u"December"};
const char16_t* const short_months[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                          u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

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
        if (t[0] < u'0' || t[0] > u'9') return 0;
        if (size == 0) return 2;
        if (size < 2 || !buffer) return 0;
        uint32_t v = 0;
        for (const char16_t* p = t; *p >= u'0' && *p <= u'9'; p++) v = v * 10 + uint32_t(*p - u'0');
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
