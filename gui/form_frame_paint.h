// The frames of form windows painted in the button-face colours by the
// program itself, and the part of a form window inside its frame.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// The frame's width across and down (0 and 0 for a window without one).
void form_frame_size(HWND w, int* x, int* y);
// Paints the frame of a form window that is not minimised and whose frame
// is as wide as it is high; 0 when nothing was painted.
int paint_form_frame(HWND w);
// The window rectangle (window coordinates) less the frame on every side.
HRGN frame_inner_region(HWND w);
