// The thin progress strip laid over the session frame, below its pane,
// while a long file write runs.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

constexpr int STRIP_DATA_KEY = 92;          // window data: the replaced procedure
constexpr unsigned STRIP_END_MESSAGE = 2024;  // posted to end the strip

// Non-zero: no strip shows (a caller that draws its own progress).
extern int session_progress_suppress;
// A strip of count steps, or none when count is 0, the session frame is
// hidden, strips are suppressed or the room below the pane is empty.
HWND session_progress_strip(int count);
LRESULT strip_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// Gives the file writer its strip.
void progress_strip_install();
