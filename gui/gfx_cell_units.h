// Cell units of graphical objects drawn over a Grid: a line number with a
// fraction turned into client pixels of the Grid and back.
#pragma once

constexpr int GFX_GRID = 43;

// A Cell position's client pixel: the line's first pixel (the grid line
// before its edge) plus the fraction of its size, truncated.
double gfx_cell_to_pixel(int grid, double v, bool columns);
// A Cell length from the item's own Cell coordinate start, in pixels,
// counting both grid lines as a cell's rectangle does.
double gfx_cell_length_to_pixels(int grid, double start, double v, bool columns);
// A client pixel back in Cell units; false (the value stays) when the
// walk meets no line of any size.
bool gfx_pixel_to_cell_units(int grid, double pixel, bool columns, double* out);
// A pixel length from the item's point at client pixel base, in Cell units.
bool gfx_pixels_to_cell_length(int grid, double base, double length, bool columns, double* out);
