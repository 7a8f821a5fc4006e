// In-cell editing of a Grid: the input modes, the "TavrelGridEdit" editor,
// loading the current cell into its Input control, placing that control
// over the cell and committing what was typed.
#pragma once
#include <cstdint>

#include "pocket.h"
#include "../platform/windows/winapi.h"

// Stored InputMode: 0 Scroll, 1 InCell, 2 AlwaysScroll, 3 AlwaysInCell, 4 AutoEdit.
int grid_stored_input_mode(int n);
// 0, 1, 4, or 5 while a line break a one-line Edit cannot show locks the cell.
int grid_effective_input_mode(int n);
int grid_set_input_mode(int n, int mode);   // the previous stored mode
void grid_toggle_input_mode(int n);

// The frame the Grid draws round a control that edits its cells (an Edit on
// one line or a Combo, on the Grid, with a Border and an edge that is no
// Recess), and round its own editor (grid_edit_frame.cpp). w is the control,
// grid the Grid's window.
bool grid_editor_has_border(int n);
void grid_editor_frame_paint(HWND w, HWND grid);

// The editor window of a Input that is no child of the Grid.
const char16_t* grid_edit_window_class();
HWND grid_create_edit_control(int n, bool right);
void grid_destroy_edit_window(int n);
HWND grid_edit_window(int n);   // 0 when none

// The current cell's Input object and its control window (0 when none).
int grid_current_input(int n);
// Loads the current cell's text into its Input (and the editor); the Input's number or 0.
int grid_load_cell_input(int n);
void grid_set_input_value(int n, int input, HWND target, const char16_t* text, int length, int flags);
// Whether the current cell's control was altered since it was loaded.
bool grid_input_changed(int input);
// A control of the Grid told its parent it changed (WM_COMMAND).
void grid_input_notified(int n, HWND child, int code);
// Escape: what was typed goes, the cell's value is loaded again.
void grid_discard_input(int n);

// The Input's value after editing (counted, in *out): 1 a value, -1 none
// (push button, Label), -2 empty and accepted, -3 empty and refused, 0 invalid.
int grid_input_value(int n, int input, pocket** out);
bool grid_cell_enterable(int n, int64_t col, int64_t row);
// Places the current cell's control: 1 when the cell is visible.
int grid_place_edit_control(int n, bool update, bool focus, bool load);
HWND grid_edit_control_for(int n, bool right);

// The current cell committed before moving to (target col, row) for the
// initiator: true when the Grid may go on.
bool grid_commit_cell(int n, int64_t target_col, int64_t target_row, int initiator);
// A key the editing layer takes (InputModeKey, Escape): true when consumed.
bool grid_edit_key(int n, int vk, int modifiers);
// A key-down in object's window w (class cls): the Grid's, or its current
// Input's, editing keys; true when consumed.
bool grid_control_key(HWND w, int object, int cls, int vk);
// The Grid window goes: its editor with it.
void grid_edit_destroyed(int n);
// A check-box Input's check: a Grid draws its Buttons itself, so the check
// is kept with the window as well as in it.
int grid_input_check(HWND w);
void grid_input_check_set(HWND w, int on);
// SetCellSet's default: one cell's CellSet flag.
void grid_cell_set_store(int n, int64_t col, int64_t row, bool on);

// ---- entering the control (grid_entry.cpp) ----
// A FormatString applies to the Input's cells (the Grid's or its own).
bool grid_format_applies(int n, int input);
// The formatted-display mark of an Edit or Label Input, set when a cell is loaded.
void grid_input_formatted_set(int input, bool on);
// The current cell shows its formatted text: nothing typed there yet.
bool grid_display_state(int n);
// Leaves the display state: the cell's text for editing, the selection kept.
void grid_begin_cell_edit(int n);
// The focus to the current cell's control when it takes it, else the Grid.
void grid_focus_input(int n);
// The current control's text-box selection: start low 16 bits, end high.
uint32_t grid_edit_selection(int n);
uint32_t grid_set_edit_selection(int n, uint32_t selection);   // the previous one
int grid_input_text(int input, char16_t* buf);                  // buf holds 1,024
// The editor shows what the Input holds (now, or posted to the Grid).
void grid_copy_input_text(int n, bool now);
// A click on a cell shown with its control goes on to the control.
void grid_forward_click(int n);
// Left releases on a Grid, for the double-click test of a click on its control.
void grid_note_release(POINT screen, uint32_t time);
bool grid_is_double_click(POINT screen, uint32_t time);
// A mouse message of a cell's control passed to the Grid; false when w is none.
bool grid_forward_mouse(HWND w, unsigned msg, LPARAM lp);
// The Grid window an Input's wheel goes to, 0 when the control keeps it.
HWND grid_wheel_target(int object);
// ---- pending values and resets (grid_input_pending.cpp, grid_input_reset.cpp) ----
// WM_COMMAND with the code to the parent window of an object's window, the object as identifier.
void grid_notify_parent(int object, uint16_t code);
// An Input's value waiting to be taken over by its control (always so for hosted controls).
bool grid_input_pending(int input);
word grid_input_pending_value(int input);   // 0 when none
// Replaces the pending value (null clears it); a value notifies the Grid's parent of a change.
void grid_set_input_pending(int input, pocket* counted);
// Input set back to its default: the old control hidden, the current cell placed anew.
void grid_reset_input(int n, word default_value);
// The current cell's control grows to fit its text when its Input is Sizeable (while typing).
void grid_fit_input(int n);

// ShowInput's element for the cell's type (false when not set).
bool grid_show_input_for(int n, int64_t col, int64_t row);
