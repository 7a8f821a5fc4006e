// The language bar's context menu on a terminal: reached from the session's
// menu row, for the element above the caret.
#pragma once
#include <cstdint>

// Without the layer's header: the terminal's key names would clash with it.
typedef uintptr_t HMENU;

// The element shown at a column of the bar's row: its index, -2 for none.
int langbar_row_element_at(int column);
// While a bar exists its pop-up, for the element at the column, joins the
// menu bar at its end: its position there, -1 when none was added.
int langbar_row_menu_add(HMENU bar, int column);
// Takes the pop-up at the position off the bar again (nothing for -1); a
// command chosen in it (0: none) is then carried out on its element.
void langbar_row_menu_remove(HMENU bar, int at, unsigned chosen);
