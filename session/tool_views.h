// The tool windows a terminal shows as views: each docker's window, docked or
// floating, joins the window ring that TB and BT walk with the session and
// the edit windows; one shown without activation joins without coming up.
#pragma once
#include <cstdint>
#include <vector>

// Without the layer's header: the terminal's key names would clash with it.
typedef uintptr_t HWND;
typedef uintptr_t HMENU;

// A docker's window was shown: it joins the ring (or takes the place of its
// docker's earlier window); brought up, it becomes the current view.
void tool_view_join(HWND w, uint32_t key, bool bring_up);
// The views alive, in the order they joined.
int tool_view_count();
HWND tool_view_at(int index);
// The view that has the screen; null while the session or an edit window has it.
HWND tool_view_current();
// Whether a view had the screen when last asked, without looking at the
// windows (safe where the layer may not be touched).
bool tool_view_showing();
// Gives the screen to the view (null: back to whatever the editor has current).
void tool_view_make_current(HWND w);
// TB (+1) and BT (−1) over the session (unless with_session is false), the
// edit windows and the views; false when there is nothing but the session.
bool view_ring_cycle(int direction, bool with_session);
// The first row of the current view shown, and its scrolling.
long tool_view_top();
void tool_view_set_top(long top);
// The windows whose contents follow the interpreter are read again (the
// session is about to wait for input).
void tool_views_refresh();
// Which dockers are views: the session's own tool windows but the frames
// that hold edit windows and the language bar.
bool tool_view_key_is_view(uint32_t key);
// The menu row of a view: a bar with the docker menu of its window (0: none);
// tool_view_menu_free destroys it.
HMENU tool_view_menu_bar(HWND view);
void tool_view_menu_free(HMENU bar);
// The menu row of an edit or trace window: the editor's bar (0: none);
// freed as a view's.
HMENU editor_menu_row_bar();
// A command chosen on that row that is the window's own: run for the
// window; false for one the session runs.
bool editor_menu_row_command(unsigned id);
// The marks column's pop-up as a row: its settings menu.
HMENU marks_column_menu_bar();
// The outline column's pop-up as a row of one menu.
HMENU outline_column_menu_bar();
// The rows a view shows (the Explorer's tree and list side by side, other
// windows as the layer gives them).
struct layer_view_row;
std::vector<layer_view_row> tool_view_rows(HWND view);
// A key for a view that has keys of its own; false when it takes none.
bool tool_view_own_code(HWND view, int32_t code);
// The Status view brought up, opened when it was not.
void status_view_show();
// The same once a status line opened the window (ShowStatusOnError): true when shown.
bool status_view_show_if_opened();
// Installs the docking manager's hook (the terminal session's start).
void tool_views_install();
