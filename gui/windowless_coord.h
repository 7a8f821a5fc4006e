// A new Coord of an object without a window (StatusField, TabBtn), its own or
// the one it inherits: the place it stands at is stated again in the new units,
// as a window's is from its window.
#pragma once

// The object is placed in its bar: from now on a new Coord restates it.
void windowless_coord_made(int n);
// Just before n's new Coord is stored: where n and the windowless objects
// whose units follow it stand, in pixels.
void windowless_coord_changing(int n);
// Just after: their Posn and Size state those places in the new units.
void windowless_coord_restate(int n);
