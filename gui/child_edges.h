// The EdgeStyle of a child window, which its parent draws just outside it:
// the style an object has or inherits, the outline, and the parent's pass.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// The object's EdgeStyle, or the first one given up its parents; Default without any.
int object_edge_style(int n);
// The style the parent draws for a windowed object: a Recess of any but a
// Group is no outline of the parent's.
int child_edge_style(int n);
// The edge around child in parent's client coordinates.
void draw_child_outline(HWND parent, HWND child, int style);
// Every visible child window of parent with an edge of its parent's to draw.
void paint_child_edges(HWND parent);
// Asks the parent to repaint, erasing, the edge it draws around object n's
// child window (nothing for a style without one).
void child_redraw_frame(int n);
