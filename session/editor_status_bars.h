// The status bars of the edit and trace windows' frames on the layer: the
// StatusOnEdit option gives each frame its bar or takes it away, and a
// change of the system settings has each window refresh its status.
#pragma once
#include <cstdint>

typedef uintptr_t HWND;

// Control identifiers of an editor frame's children.
constexpr int EDITOR_STATUS_BAR_ID = 4, EDITOR_TOOL_BAR_ID = 5, EDITOR_AREA_ID = 99;
// The private message a window refreshes its status at; wParam -1 for all of it.
constexpr unsigned WINDOW_STATUS_REFRESH = 2231;

// StatusOnEdit (0 or 1) applied to the window with the key; always 0, so a
// walk over the windows goes on.
int editor_status_bar_apply(int key, int value);
// Sends the window with the key 2231 with wParam -1; 0.
int window_status_refresh(int key);
// The frame's status bar (child 4) with its parts; its handle.
HWND editor_status_bar_create(HWND frame);
// Tool bar and ruler at the top, status bar at the bottom, the editing
// area between them.
void editor_frame_layout(HWND frame);
// Over every window of the editor: each returns 0 to go on.
void editor_for_each_window(int (*fn)(int key, int value), int value);
