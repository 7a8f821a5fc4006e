// Mouse selections in the session pane: a press starts a selection that
// follows the mouse (scrolling when it leaves the pane), or, pressed inside
// the selection, drags its text to where the button is released.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// A cell of the log: row 0 is the oldest line, columns count from the
// line's first character.
struct text_cell {
    long column, row;
};

// The pane cell under a client point: the point becomes the pane-relative
// cell (never below 0), *absolute (when given) the log's cell, its row held
// to the last line when limit is set. Answers the log row.
long point_to_text_cell(HWND w, POINT* p, text_cell* absolute, bool limit);
// Clears a non-empty selection; repaint invalidates its rows, update then
// paints them.
void selection_clear(HWND w, bool repaint, bool update);
// A click in a margin: the whole line under the point (lParam's y) from
// column 0 to the next line's column 0, or to the end of the last line.
void select_line_at(HWND w, LPARAM lp);
// A log row was deleted: the selection follows; 0 when there is none to keep.
int selection_line_deleted(long row);
// The screen rectangle of a selection on one row; 0 for none or several rows.
int selection_screen_rect(HWND w, RECT* out);
// WM_LBUTTONDOWN at a client point: selects or drags until the button comes
// up or Esc is pressed; answers 1.
int selection_mouse_start(HWND w, unsigned msg, POINT p, bool block);
// Whether the window takes dropped text at a screen point: the pane's
// client area, or that of an edit window's window that is not read-only
// (the session's text is copied into it at the cell under the point).
bool drop_target_window(HWND w, POINT screen);
// Whether the window is a GUI object's whose Select runs the session's
// Copy: text dropped there goes on the clipboard.
bool clipboard_drop_target(HWND w);
constexpr int32_t SESSION_COPY_COMMAND = 16408;
// Whether a mouse operation runs.
bool selection_mouse_running();

constexpr uintptr_t SELECT_TIMER = 1010;
constexpr unsigned SELECT_TIMER_MS = 50;   // tuned: auto-scroll step while the mouse is outside
constexpr unsigned SELECT_QUERY = 2260;    // answered 1 while an operation runs

// ---- tests ----
// Runs when no input is queued during an operation; without it (or when it
// answers false) the operation ends as the button's release would.
extern bool (*selection_mouse_idle)();
