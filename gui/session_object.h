// The Session object ⎕SE (class 42): made over the running session frame,
// reached as ⎕SE and not as a child of the root.
#pragma once
#include <cstdint>

constexpr int GC_SESSION = 42;
// The first object of class Session, 0 when none.
int session_object_number();
// The session's GUI object measures in scaled pixels: the development
// windows' own fonts then follow the DPI percentage.
bool gui_current_is_scaled_pixel();
// Makes the object when there is none (after a clear or a load too) and
// gives it the frame as its window; its number, 0 without a session
// namespace.
int session_object_make(uintptr_t frame);
// The object takes over an existing window (gui_windows.cpp).
void gui_window_adopt(int n, uintptr_t handle);
