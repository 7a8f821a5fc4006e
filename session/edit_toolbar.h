// The tool bar of edit and trace frames on the layer: its buttons for the
// window's kind, the search box and stack list inside it, its check buttons
// kept in step with the search options, and its commands.
#pragma once
#include <cstdint>
#include "../platform/windows/menu.h"
#include "../platform/windows/winapi.h"

struct edit_window;

// A frame's pane is the edit or trace window whose key is the frame's user
// data (0: the session).
constexpr int TOOLBAR_ID = 5, SEARCH_BOX_ID = 312, STACK_LIST_ID = 310;
// Sent to every window of the thread when the search options or the line
// numbers changed; to a frame when its pane changed (a trace window became
// an edit window).
constexpr unsigned TOOLBAR_OPTIONS_CHANGED = 2262, FRAME_PANE_CHANGED = 2234;

// The tool bar (child 5 of the frame), filled and shown; 0 when
// "ToolBarsOnEdit" is 0 or it could not be made.
HWND toolbar_create(HWND frame);
// Rebuilds the buttons for the pane's kind and the combo boxes; the side of
// the square buttons (the search box's height).
int toolbar_fill(HWND frame);
// The search box (and in single-trace mode a trace window's stack list);
// the search box's height.
int toolbar_create_combos(HWND bar, int kind);
// The search box over the placeholders -2 to -10, the stack list from
// button 310 to the bar's right edge.
void toolbar_layout_combos(HWND bar);
// Refactoring in the edit window of that key: a member of the kind (60
// field, 56 property, 61 method) named by the name under the cursor, placed
// by the rule; nothing when no name is there.
void refactor(int pane, unsigned kind, int rule);
// The refactoring items of a menu (16674 to 16677) for the edit window (null:
// none): as a field or property where the caret lies in a class or a
// property of one, or, in no such block, where the window edits a class or
// namespace script; as a method likewise but not in a property; the class
// selector always.
void refactor_menu_update(const edit_window* w, HMENU menu);
// A WM_COMMAND offered by the frame: 1 when handled.
int toolbar_command(HWND frame, int command, int notification);
// Match case, search hidden text and line numbers from their states.
void toolbar_update_checks(HWND frame);
// The tip of the button with the command (TTN_GETDISPINFOW); null when none.
const char16_t* toolbar_button_tip(HWND frame, int command);
// Sends TOOLBAR_OPTIONS_CHANGED to every top-level window of the thread and
// to every tracer frame.
void toolbar_broadcast_options();

HWND toolbar_search_box(HWND frame);
// The frame's pane marked again for the search box's text.
void toolbar_mark_matches(HWND frame);
HWND toolbar_stack_list(HWND frame);
bool toolbar_button_checked(HWND frame, int command);
// The window that searched last (its key): Enter in a search box makes it
// that box's pane.
extern int toolbar_searching_window;
