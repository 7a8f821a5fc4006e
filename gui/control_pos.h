// A control's window about to move or change size: the change is let through
// and the parent repaints where the control was and where it goes.
#pragma once
#include "../platform/windows/winapi.h"

// Whether the change must be refused (pos's flags then keep the window where
// it is).
int control_pos_changing(int object, HWND w, WINDOWPOS* pos);
