// Colours of GUI objects as windows draw them: FCol and BCol read as RGB
// triples or system colours, the brushes made from them, and the answer a
// form gives its controls' WM_CTLCOLOR* messages.
#pragma once
#include "pocket.h"
#include "../platform/windows/winapi.h"

// A colour value (r g b, or a negative system colour number ¯k standing for
// system colour k-1); false for the empty value (the default).
bool gui_colour_from_value(word v, COLORREF* out);
// Whether a colour value names a colour: neither empty nor 0, the default.
bool gui_colour_given(word v);
// The object's BCol (back) or FCol; false when it has none.
bool gui_object_colour(int n, bool back, COLORREF* out);
// A new solid brush of the object's background (the button face when it has
// none); dc, when given, takes the colour as its background colour.
HBRUSH gui_background_brush(int n, HDC dc);
// The object's text colour (the system's window text when it has none).
COLORREF gui_foreground_colour(int n);
// The brush for a control's WM_CTLCOLOR* (its text colour set in dc), or -1
// for the default processing.
LRESULT control_colour_brush(int object, HWND parent, unsigned msg, HDC dc, HWND control);
