// Objects moved and resized by mouse: the selection with its eight drag
// handles, the drag with XOR feedback over the screen, and the DragDrop and
// Configure it ends in.
#pragma once
#include "pocket.h"
#include "../platform/windows/winapi.h"

// Edge flags of a resize (0 for a move).
enum : int { DRAG_TOP = 1, DRAG_LEFT = 2, DRAG_RIGHT = 4, DRAG_BOTTOM = 8 };

// Set while a drag or a Locator runs.
extern bool gui_tracking;

int drag_handle_size();
int select_object(int n);     // 1 when the object is now the selected one
int unselect_object(int n);   // 1 when it was the selected one
int selected_object();        // 0 when none
void position_drag_handles(int n);
// Handle i (0 top-left, clockwise to 7 left) of the selection; 0 when none.
HWND drag_handle_window(int i);
int drag_start(int n, int edges);   // 1 when started or already running
int drag_start_at_cursor(int n);
bool drag_running();
int dragged_object();
// The cursor during a drag, else the object's own for the hit-test code.
bool drag_set_cursor(int n, HWND w, LPARAM lp);
// Moves or resizes the object to the rectangle (screen pixels).
void apply_drag_rect(int n, const RECT& screen);
// A left press on an object's window: starts a drag of a draggable object
// (true: the press is used) or selects a sizeable one.
bool drag_mouse_down(HWND w, int object, LPARAM lp);
// DragDrop's default processing: an object dropped on its own parent moves
// to the message's rectangle (its own units); false when nothing moved.
bool drag_drop_default(int target, word message);
// Tests: the handle size read afresh and no selection or drag remembered.
void drag_objects_reset();
