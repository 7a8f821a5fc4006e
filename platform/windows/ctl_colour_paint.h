// The look the predefined controls paint: their background from the brush
// the parent answers to WM_CTLCOLOR*, their text in the colour it sets.
#pragma once
#include "winapi.h"

// Asks the parent with msg; fills the client area with the brush it answers
// (the system colour fallback when it answers none) and draws text with
// format in the text colour the parent left in dc.
void control_paint_coloured(HWND w, HDC dc, unsigned msg, int fallback, const char16_t* text, int length,
                            unsigned format);
