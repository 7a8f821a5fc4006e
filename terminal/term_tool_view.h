// Tool windows on the terminal: the current view fills the screen, its
// window's caption on the top row and its controls as rows below.
#pragma once
#include <cstdint>
#include "term_screen.h"

// Paints the current tool view; false when there is none.
bool term_tool_view_paint(term_screen* s);
// A key while a view has the screen (or TB/BT, which walk the whole ring);
// true when the views took it.
bool term_tool_view_code(int32_t code, bool with_session);
