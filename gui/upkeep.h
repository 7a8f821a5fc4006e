// Keeping object windows in step with their stored geometry after creation:
// a Form's or SubForm's geometry is its client area, children are placed
// again by AutoConf and Attach when their parent's client area changes size,
// and User children follow their parent's XRange and YRange.
#pragma once
#include "coords.h"
#include "../platform/windows/menu.h"

// The rectangle the object's geometry describes, in pixels of its parent's
// client area (of the screen for a top-level window): a Form's or SubForm's
// client area, any other window's rectangle.
void object_actual_rect(int n, HWND w, RECT* out);
// The window rectangle that gives a Form or SubForm of this style the client
// rectangle r (in place); other objects' rectangles are their windows'.
void client_to_window_rect(int n, uint32_t style, uint32_t ex_style, RECT* r);
// Shrinks r by the frame a window of this style will have, so that the
// window fills what r was.
// The pixels a menu bar takes from the window's client area at the width of
// the client rectangle r: 0 without a window, without a menu, or minimised.
int menu_bar_height_for(HMENU menu, const RECT& r, HWND w);
// The same for object n's own window and menu (none for an MDI child).
int window_menu_height(int n, const RECT& r);
// After its menu bar came or went, the window is resized so its client area
// keeps its stored size, keeping its top (else its bottom); true when moved.
bool keep_client_on_menu_change(int n, bool keep_top);
void client_insets(uint32_t style, uint32_t ex_style, RECT* r);

// The object's window now stands where the program put it: its geometry in
// Prop units is kept for the scaling of pixel children, and a container
// remembers its client area and ranges.
void upkeep_window_placed(int n);
// A window of an object has a new size: its children are placed again.
void upkeep_window_resized(HWND w);
// XRange or YRange of the object may have changed: its User children move,
// or its window scrolls when every child is in User units and only the
// ranges' low ends moved.
void upkeep_ranges_changed(int n);
void upkeep_reset();

// Where a child goes when its parent's client area goes from O to N.
void place_child_on_resize(int child, const RECT& O, const RECT& N, RECT* R);
// Each edge of R times the ratio of N's extent to O's along its axis,
// rounded half away from zero; an axis whose old extent is 0 stays.
void proportional_scale(const RECT& O, RECT* R, const RECT& N);
// The AutoConf of an object (3 when not given): 1 its children are placed
// again when it is resized, 2 it is placed again when its parent is.
int object_auto_conf(int n);
