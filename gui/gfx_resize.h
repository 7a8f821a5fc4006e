// Graphical children when their container's client area changes size: kept
// where they are in pixels, or following the container; and moved by a drag.
#pragma once
#include "coords.h"

// The container's client area went from O to N (pixels): each graphical
// child whose AutoConf has its low bit clear and that has been measured gets
// numbers that keep its pixels; the others follow the container (pixel Coords
// scaled by N over O, the others kept) and are drawn again.
void gfx_container_resized(int container, const RECT& O, const RECT& N);
// Points, Size and Radius (and LWidth in units, with lwidth) rewritten from
// mode `from` against frame fa to mode `to` against frame fb; with
// whole_points a Poly's, Marker's or Text's pixel positions are whole pixels.
void gfx_reframe(int n, int from, const coord_frame& fa, int to, const coord_frame& fb, bool whole_points, bool lwidth);

// Moves a graphical object's Points by whole pixels of its parent, kept in
// its own units, and shows it there.
void gfx_shift_points(int n, int dx, int dy);
// A position in the object's own units as pixels of its parent; false in Cell units.
bool gfx_units_to_pixels(int n, double y, double x, POINT* out);
// A pixel box of the parent as (y x height width) in the object's own units.
void gfx_pixels_to_units(int n, const RECT& r, double out[4]);
