// Splitter objects: their bar windows and the bar's news to the parent window.
#pragma once
#include "../platform/windows/winapi.h"

// The bar made for object n in its parent's window, or null.
HWND gui_splitter_make(int n);
// A property of the object changed: the bar follows.
void gui_splitter_sync(int n, HWND bar, int prop);
// The splitter's messages to a form that hosts it; *done when taken.
LRESULT gui_splitter_message(HWND host, unsigned msg, WPARAM wp, LPARAM lp, bool* done);
// SplitObj1 or SplitObj2 changed: the bar's split takes the windows they name.
void gui_splitter_panes_changed(int n, HWND bar);
