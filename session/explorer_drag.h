// A drag of the object list's selection, from the list's begin-drag notice
// to the release of the button that began it, with the hosts under the
// mouse told as it moves.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// The whole drag: the mouse is captured and the queued input run until the
// button that began it is released (or the input runs out, which cancels);
// then the action and the drop (13 move, 14 copy, 34 nothing).
int explorer_drag_selection(HWND list, int item, bool right_button, int scope);
// Tells the host under the point that a drag passes: its answer, non-zero
// when a drop item lies under the mouse; 0 when no host takes drops.
intptr_t explorer_drag_over(HWND under, POINT point, int value);
