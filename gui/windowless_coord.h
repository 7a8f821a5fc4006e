// A new Coord of an object without a window (StatusField, TabBtn): the place
// it stands at is stated again in the new units, as a window's is from its window.
#pragma once

// The object is placed in its bar: from now on a new Coord restates it.
void windowless_coord_made(int n);
// Just before a new Coord is stored: where the object stands, in pixels.
void windowless_coord_changing(int n);
// Just after: its Posn and Size state that place in the new units.
void windowless_coord_restate(int n);
