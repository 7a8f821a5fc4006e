// Locale facts without a system locale: GetLocaleInfoW answers from one
// fixed English table, whatever locale is asked for; dates and times are
// written by its pictures.
#pragma once
#include <cstdint>

typedef uint32_t LCID;
typedef uint32_t LCTYPE;

constexpr LCID LOCALE_USER_DEFAULT = 0x400, LOCALE_SYSTEM_DEFAULT = 0x800;
constexpr LCTYPE LOCALE_ILZERO = 0x12, LOCALE_SDECIMAL = 0x0E, LOCALE_STHOUSAND = 0x0F, LOCALE_SDATE = 0x1D,
                 LOCALE_STIME = 0x1E, LOCALE_SCURRENCY = 0x14, LOCALE_ICURRDIGITS = 0x19,
                 LOCALE_ICURRENCY = 0x1B, LOCALE_INEGCURR = 0x1C, LOCALE_SSHORTDATE = 0x1F,
                 LOCALE_SLONGDATE = 0x20, LOCALE_ITIME = 0x23, LOCALE_ITLZERO = 0x25, LOCALE_S1159 = 0x28,
                 LOCALE_S2359 = 0x29, LOCALE_SDAYNAME1 = 0x2A, LOCALE_SABBREVDAYNAME1 = 0x31,
                 LOCALE_SMONTHNAME1 = 0x38, LOCALE_SABBREVMONTHNAME1 = 0x44, LOCALE_STIMEFORMAT = 0x1003,
                 LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

// The item's text with its terminator; the units written (or, with size 0,
// needed), 0 for an unknown item or a buffer too small. With
// LOCALE_RETURN_NUMBER a numeric item is written as a 32-bit number
// (size counts char16_t units, two for the number).
int GetLocaleInfoW(LCID locale, LCTYPE type, char16_t* buffer, int size);

// The system's date record (weekday 0 Sunday).
struct SYSTEMTIME {
    uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

constexpr uint32_t DATE_SHORTDATE = 0x1, DATE_LONGDATE = 0x2;
// The date by a picture (null: the locale's short or long date): d dd ddd
// dddd, M MM MMM MMMM, y yy yyyy, text in single quotes; other letters as
// they stand. The weekday comes from the date. Units written with the
// terminator (with size 0, needed); 0 for a bad date or a buffer too small.
int GetDateFormatW(LCID locale, uint32_t flags, const SYSTEMTIME* date, const char16_t* picture, char16_t* buffer,
                   int size);
// The time likewise (null: the locale's time format): h hh H HH m mm s ss t tt.
int GetTimeFormatW(LCID locale, uint32_t flags, const SYSTEMTIME* time, const char16_t* picture, char16_t* buffer,
                   int size);
// Both kinds of letters in one picture, as a date-time picker's own format has them.
int nls_date_time_format(const SYSTEMTIME* when, const char16_t* picture, char16_t* buffer, int size);
