// The window of years that a two-digit year typed into a date field stands
// for: the "YY_WINDOW" setting, else the locale's maximum (2049).
#pragma once
#include <cstdint>

// Reads "YY_WINDOW" (again); an invalid value is reported and ignored.
void yy_window_parse();
// The four-digit year of two-digit year y (0 to 99), 0 when outside the window.
int32_t yy_window_year(int32_t y);
// The year of the local time.
int32_t current_year();
// For tests: the year relative windows are resolved against (0: the clock).
extern int32_t yy_window_fixed_year;
