// Cell units of graphical objects over a Grid: an index through the locks
// and order map to its display line, that line's edge and size, and the
// walk over the Grid's widths that brings a pixel back.
#include "gfx_cell_units.h"

#include <cmath>

#include "gfx_objects.h"
#include "grid_record.h"

namespace {

int64_t line_count(int grid, bool columns) {
    grid_axis a;
    grid_axis_read(grid, columns, &a);
    return a.count;
}

// Pixels from line 0's edge; a line beyond the first or last goes on at
// that line's size, as the walk back does.
double offset_of(int grid, double v, bool columns) {
    int64_t count = line_count(grid, columns);
    if (count <= 0) return 0;
    double n = std::trunc(v);
    if (n < 0) n = 0;
    if (n > double(count - 1)) n = double(count - 1);
    int64_t d = grid_index_to_display(grid, int64_t(n), columns);
    double edge = columns ? grid_column_left(grid, d) - grid_column_left(grid, 0) : grid_row_top(grid, d) - grid_row_top(grid, 0);
    int size = columns ? grid_column_width(grid, d) : grid_row_height(grid, d);
    return std::trunc(edge + (v - n) * size);
}

double origin_of(int grid, bool columns) {
    RECT r = grid_content_rect(grid, 0);
    return columns ? r.left : r.top;
}

}  // namespace

double gfx_cell_to_pixel(int grid, double v, bool columns) {
    return origin_of(grid, columns) + offset_of(grid, v, columns);
}

double gfx_cell_length_to_pixels(int grid, double start, double v, bool columns) {
    return offset_of(grid, start + v, columns) - offset_of(grid, start, columns) + 1;
}

bool gfx_pixel_to_cell_units(int grid, double pixel, bool columns, double* out) {
    gfx_grid_axis axis;
    grid_cell_axis(grid, columns, &axis);
    double c;
    // the walk measures from the first visible line's edge, one pixel on
    if (!gfx_pixel_to_cell(axis, pixel + 1, &c)) return false;
    int64_t count = int64_t(axis.sizes.size());
    double k = std::floor(c);
    if (k > double(count - 1)) k = double(count - 1);
    if (k < 0) k = 0;
    // a far edge is the next sized line's start: lines of no size are passed over
    if (c == k)
        while (k < double(count - 1) && axis.sizes[size_t(k)] == 0) k++, c++;
    *out = double(grid_display_to_index(grid, int64_t(k), columns)) + (c - k);
    return true;
}

bool gfx_pixels_to_cell_length(int grid, double base, double length, bool columns, double* out) {
    double from, to;
    if (!gfx_pixel_to_cell_units(grid, base, columns, &from) || !gfx_pixel_to_cell_units(grid, base + length - 1, columns, &to))
        return false;
    *out = to - from;
    return true;
}
