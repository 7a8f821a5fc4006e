// The Status window: a dockable tool window whose read-only rich text shows
// the Status lines in their channels' colours.
#pragma once
#include <cstdint>
#include "dock.h"

extern HWND status_window;   // null while there is none
// The colour a line of a channel is shown in: the current colour set's
// information, error or warning entry (100, 101, 102; the fourth channel
// takes the warning's), else the window text colour.
COLORREF status_channel_colour(uint32_t channel);
// The docking manager's creation callback for key 0x80000004.
HWND status_create(uint32_t key, dock_create_request* placement);
// Where the session hands every Status line: opens the window when
// ShowStatusOnError asks for it, then adds the line in its colour.
void status_window_append(const char16_t* text, uint32_t channel);
// True once after a line opened the window (on a terminal, where an open
// window is seen only as the current view, the prompt brings it up).
bool status_window_take_opened();
void status_clear(bool ask, bool all);
void status_focus();
// The Status window's own menu: Clear, Clear Selection, Copy, Select All and
// the ShowStatusOnError switch (its command ids those of the window).
HMENU status_popup_menu();
int status_line_count();
HWND status_edit_handle();
// Registers the class's procedure (start-up).
void status_window_install();
