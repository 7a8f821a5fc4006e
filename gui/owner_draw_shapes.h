// The outlines of TabBtns and the part of a combo box the program paints.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// Tab sides: the tab hangs below its bar, stands right of it, left of it, or above it.
enum : int { TAB_BOTTOM = 1, TAB_RIGHT = 2, TAB_LEFT = 3, TAB_TOP = 4 };
// The six corners of a tab's outline in r, open on the side of its page.
void tab_outline_points(RECT r, int side, POINT p[6]);
// The tab outline filled with brush and drawn with the frame pen; kind 1
// adds raised 3-D lines over it and kind 2 sunken ones, after the frame
// outline only when outline is set.
void draw_tab_shape(HDC dc, RECT r, int kind, bool outline, HBRUSH brush, int side);
// What of a combo box's window is its own to paint: none for a drop-down
// list, a simple combo down to the bottom of its list, a drop-down combo
// less its edit and list children (client coordinates).
HRGN combo_paint_region(HWND w);
