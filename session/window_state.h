// The window-state message of edit and trace windows: after a command, what
// changed (search state, fixed, modified state, cursor moved, kind changed)
// is told to the window's status and caption, and to whoever listens.
#pragma once
#include <cstdint>
#include <string>
#include "editor.h"

enum : int {
    WS_SEARCH = 1, WS_FIXED = 2, WS_MODIFIED = 3, WS_CURSOR = 4, WS_CURSOR_WRAPPED = 5, WS_KIND = -1,
};

// What a command may change, taken before it runs.
struct window_state {
    uint32_t modified = 0;
    uint32_t kind = 0;
    long row = 0, column = 0;
    unsigned fixes = 0;
};
window_state window_state_of(const edit_window* w);
// Compares the window with the state before the command (code: the
// command) and tells each change, in the order search, fixed, modified,
// kind, cursor.
void window_state_report(edit_window* w, const window_state& before, int32_t code);
// Tells one change: the window's caption and status texts are brought up to
// date and the listener is called. A cursor move while the search-wrapped
// note is pending is told as WS_CURSOR_WRAPPED and takes the note into the
// caption.
void editor_notify_changed(edit_window* w, int code);
// The caption decoration and status text as of the window's last message
// (empty before the first).
std::u32string editor_state_caption(int key);
std::u32string editor_state_status(int key);
// Forgets a window's texts (it closed).
void editor_state_forget(int key);
// Told every message (the terminal repaints; tests record).
extern void (*window_state_hook)(int key, int code);
