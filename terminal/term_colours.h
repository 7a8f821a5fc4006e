// Scheme colours on the terminal: 24-bit SGR when the terminal announces it,
// else the nearest entry of the 256-colour palette; bold and italic.
#pragma once
#include <cstdint>
#include "term_screen.h"

// COLORTERM says "truecolor" or "24bit" (read once).
bool term_truecolour();
// The palette entry (16 to 254) nearest to a colour value (red | green << 8 | blue << 16).
uint8_t term_nearest_256(uint32_t colour);
// Puts a colour value on a cell as its foreground or background.
void term_cell_colour(term_cell* c, uint32_t colour, bool background);
