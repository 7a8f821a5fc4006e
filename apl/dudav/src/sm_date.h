// Date fields of the screen manager: day numbers (1 is 1 January 1900) shown
// through the date pictures of the format file, and typed text read back.
#pragma once
#include <cstdint>

constexpr int64_t SM_LAST_DAY = 2958464;  // 31 December 9999
constexpr int SM_DATE_TEXT_MAX = 256;
constexpr int SM_PICTURE_MAX = 64;  // longer pictures are refused when the form is assigned

// Year, month (1-12) and day of a day number, and back.
void sm_day_to_date(int64_t n, int32_t* year, int32_t* month, int32_t* day);
int64_t sm_date_to_day(int32_t year, int32_t month, int32_t day);
// The text of day number n by the picture of field type t (90-99), 0 for
// day 0 (the alternative text, else the picture itself); its length.
int sm_format_date(int64_t n, int type, char32_t* out);
// Reads text[0..len) back by the picture of type t; false when it does not
// read. A two-digit year outside the year window is a DOMAIN ERROR.
bool sm_read_date(const char32_t* text, int len, int type, int64_t* day);
