// The count of long operations in progress, shared by all of them, and the
// wait cursor it shows while any runs.
#pragma once
#include <cstdint>

extern int32_t busy_cursor_count;
// One more operation: the wait cursor, unless the count stood at -1.
void busy_cursor_raise();
// One fewer (never below 0): the wait cursor while others run, else the arrow.
void busy_cursor_lower();
