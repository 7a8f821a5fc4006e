// The SM object's container window ("TavrelSMObj") and its character-screen
// child ("TavrelSM"), fitted to whole character cells and centred.
#pragma once
#include "../platform/windows/winapi.h"

constexpr unsigned SM_FIT_CHILD = 2027, SM_PAINT_BLACK = 1025, SM_OBJECT_NUMBER = 2178;

// The container's window class: the one registered at start-up, else
// registered here on first use.
const char16_t* sm_object_window_class();
LRESULT sm_object_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// The character-screen child's procedure.
LRESULT sm_screen_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// The character-screen window of the last SM object made (null when none).
extern HWND sm_screen_window;
// The character-screen font's cell: its widest character by its row height.
// The layer's fixed-metric font unless a session sets another.
extern void (*sm_cell_size)(int* width, int* height);
// Where the child goes in a client area of that size: whole cells, at least
// one each way, centred.
RECT sm_child_rect(int client_width, int client_height, int cell_width, int cell_height);
