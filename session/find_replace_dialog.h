// The modeless Find / Replace dialog shared by the session and the edit
// windows: its two templates, its procedure, which buttons the window in
// front allows, and the commands it hands to that window.
#pragma once
#include <cstdint>
#include "../platform/dialogs/dialog_box.h"

enum : int { FIND_MODE_FIND = 0, FIND_MODE_REPLACE = 1 };
// Sent to every window of the thread when the search options changed.
constexpr unsigned FIND_OPTIONS_CHANGED = 2262;
// Answered 1: the dialog stays enabled while modal work disables the others.
constexpr unsigned FIND_KEEPS_STATE = 2217;
// Sent on destruction: a docking or other subclass answering it takes the
// menu; else the dialog sets the menu the message left (none).
constexpr unsigned FIND_HOST_MENU = 2221;

// Controls of the two templates.
enum : int {
    FD_SEARCH_LABEL = 191, FD_SEARCH = 4100, FD_REPLACE_LABEL = 192, FD_REPLACE = 4104, FD_CASE = 202,
    FD_REGEX = 204, FD_AUTO_MOVE = 173, FD_WORD = 216, FD_SYMBOL = 208, FD_WRAP = 16584, FD_UP = 170,
    FD_DOWN = 171, FD_FIND_NEXT = 4097, FD_TO_REPLACE = 4352, FD_REPLACE_ONE = 4128, FD_REPLACE_ALL = 4112,
    FD_UNDO = 4160, FD_REDO = 4224, FD_TO_FIND = 4608, FD_CLOSE = 160,
};

const dialog_template& find_dialog_template(int mode);
intptr_t find_dialog_proc(HWND d, unsigned msg, WPARAM wp, LPARAM lp);

// A dialog in the mode gets the focus; one in the other mode is closed and
// the mode's dialog made. → the dialog (0 when it could not be made).
HWND find_dialog_open(int mode);
// The session's Find and Replace commands: opens, and where a terminal
// answers dialogs, runs the dialog there until it closes.
void find_dialog_show(int mode);
HWND find_dialog_window();
int find_dialog_mode();
// Enables the dialog's controls by the current window's state bits.
void find_dialog_enable();
// Both combo boxes take the session's font.
void find_dialog_set_font();
// What the current window allows: 0 none, 319 the session, 7 a trace
// window, an edit window 199 plus 312 when it may be changed, less 64 and
// 128 when its undo and redo lists are empty.
uint32_t find_window_state_bits();
// The window's text becomes the search (0) or replacement (1) text.
void window_set_text_from(HWND w, int which);
// A search command to the current window: Find Next and Previous run at
// once, the rest are queued as its keystrokes.
void find_window_command(int32_t code);
// The AutoMove rule: where the dialog's rectangle goes so as not to cover a
// one-row selection on a screen of sx by sy; false when it stays.
bool find_auto_move_place(const RECT& dialog, const RECT& selection, int sx, int sy, POINT* to);
// The AutoMove flag as the dialog last wrote it ("AutoMove", read at the first opening).
bool find_auto_move();
