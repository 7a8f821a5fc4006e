// Flicker-free painting: a window painted off the screen first, through
// WM_PRINT into a picture of its own, and copied to the screen in one step.
#pragma once
#include "../platform/windows/winapi.h"

// Subclasses the window with offscreen_paint_proc, the replaced procedure
// kept in the window's data.
void enable_double_buffering(HWND w);
LRESULT offscreen_paint_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
