// The default procedure's rows for help and printing (default_extra.cpp).
#pragma once
#include "winapi.h"

// F1 pressed in a window asks it for help (WM_HELP); WM_HELP goes on to the
// parent or owner; WM_PRINT draws the window into the given DC. 0 for any
// other message.
LRESULT window_default_extra(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
