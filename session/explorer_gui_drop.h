// Explorer objects dropped on a GUI object's window raise its DropObjects
// event (455) with the names, the point and the shift state.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "../platform/windows/winapi.h"

// How the event is raised (tests replace it).
extern int (*explorer_drop_objects_post)(int n, int event, word extra);
// The event of the object whose window is at or above `under`; its answer,
// 0 when no object is there. shift: 1 Shift, 2 Ctrl, 4 Alt.
intptr_t explorer_drop_objects(HWND under, const char16_t* names, POINT point, uint32_t shift);
void explorer_gui_drop_install();
