// Overstrikes: the character two characters struck on the same position make.
#pragma once
#include <cstdint>

// The composed character of the ordered pair, or 0 when the table has none.
uint32_t overstrike_pair_lookup(uint32_t first, uint32_t second);
// a and b on one position in either order: a when equal, the other one when
// either is blank, else the table's character; 0 when the table has none.
uint32_t overstrike_compose(uint32_t a, uint32_t b);
// What stays when ch is written over old: a character over a blank (or an
// empty cell) replaces it, a blank leaves it, and a pair the table does not
// know keeps the later character.
uint32_t overstrike_strike(uint32_t old, uint32_t ch);
