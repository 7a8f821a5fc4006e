// Day numbers (IDN): whole days from 1899-12-31, day 0. The one conversion
// the root's IDNToDate and DateToIDN and the date controls share.
#pragma once
#include <cstdint>

#include "pocket.h"

struct SYSTEMTIME;
constexpr int64_t IDN_FIRST = -109512;          // 1600-03-01, the first day a date is made for
constexpr int64_t IDN_FIRST_SELECTABLE = -109206;   // 1601-01-01, the first a calendar selects

int64_t ymd_to_idn(int64_t y, int64_t m, int64_t d);
void idn_to_ymd(int64_t idn, int64_t* y, int64_t* m, int64_t* d);
int idn_weekday(int64_t idn);   // 0 Sunday .. 6 Saturday
bool valid_ymd(int64_t y, int64_t m, int64_t d);
// The date record of a day, at 08:00:00 (false below IDN_FIRST: nothing made).
bool idn_to_systemtime(int64_t idn, SYSTEMTIME* st);
int64_t systemtime_to_idn(const SYSTEMTIME& st);
// The methods IDNToDate (weekday 0 Monday .. 6 Sunday) and DateToIDN of a message (counted).
pocket* idn_to_date_method(word message);
pocket* date_to_idn_method(word message);
