// The Locator: a rubber-band point, line, rectangle or ellipse drawn with
// the mouse (or the arrow keys) over its parent's window while ⎕DQ runs it,
// reported as a Locator event.
#pragma once
#include "pocket.h"
#include "../platform/windows/winapi.h"

// Runs the Locator modally on its parent's window; 1.
int run_locator(int n);
LRESULT locator_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// The point with its distance from start rounded to the nearest multiple
// of the steps (an axis with step 0 is left as it is).
POINT snap_point(POINT p, POINT start, int step_x, int step_y);
bool locator_running();
// Where the Locator event goes: gui_post_event (tests put their own here).
extern int (*locator_post)(int n, int event, word extra);
// Registers the Locator's class row and its modal routine.
void locator_install();
