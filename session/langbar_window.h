// The language bar window: a strip of symbol buttons laid out from its
// elements, typing a symbol into the session when one is clicked.
#pragma once
#include <vector>
#include "dock.h"
#include "langbar_store.h"

extern HWND langbar_window;   // one at a time; null while there is none
// Where the bar's elements come from (the settings store; tests give their own).
extern std::vector<langbar_element> (*langbar_source)();
// The docking manager's creation callback (key 0x80000800).
HWND langbar_create(uint32_t key, dock_create_request* request);
// The element under a point of the bar's client area: its index, -1 for
// the keyboard picture, -2 for none.
int langbar_hit(HWND w, POINT p);
// Makes the balloons' tools again, one per element that is not a blank.
void langbar_tooltips(HWND w);
HWND langbar_tooltip_window(HWND w);
// Draws the bar's buttons (and the keyboard picture) into dc, as WM_PAINT does.
void langbar_paint(HWND w, HDC dc);
// The element drawn highlighted (-2 none), as the mouse sets it.
int langbar_hot(HWND w);
// Where element i lies in the bar's client area; false when it has no room.
bool langbar_element_rect(HWND w, int i, langbar_rect* out);
// Drags element i along the bar (the queued mouse input) and moves it before
// the element it is dropped on; Escape ends it without a move.
void langbar_drag(HWND w, int i);
void langbar_window_install();
// The elements a bar shows, in order (null: w is no bar).
std::vector<langbar_element>* langbar_elements(HWND w);
