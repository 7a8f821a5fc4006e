// Edit windows on the terminal: the current window fills the screen, its
// caption on the top row, the gutter as text, notes on the bottom row.
#pragma once
#include <cstdint>
#include "term_screen.h"

// Paints the current edit window; false when the session has the screen.
bool term_editor_paint(term_screen* s);
// A code while the keyboard belongs to a window (or TB/BT, which move it
// between the session and the windows); true when the editor took it.
// with_session: the session takes its turn in TB/BT.
bool term_editor_code(int32_t code, bool with_session);
// A right button released on the marks column (1) or the outline column (2)
// asked for that column's menu; 0 none. Taken once.
int term_editor_take_column_menu();
// The pointer moved to the cell (−1, −1: not known): the outline column
// highlights the block it points at, the compiler-errors column shows the
// note of its line on the bottom row.
void term_editor_pointer(int row, int col);
// Syntax colouring of function windows ("Colours\Settings" bit 1).
extern int term_editor_colouring;
// The terminal colour of a syntax colour index.
uint8_t terminal_colour_of_index(uint8_t index);
