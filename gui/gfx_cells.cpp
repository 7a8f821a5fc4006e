// The Cell walk of graphical objects in a Grid: a pixel offset turned into a
// column (or row) position by walking the Grid's widths from its first
// visible one. The walk stays within the first and last columns and passes
// over columns of no width, so no position is ever a division by zero.
#include <cmath>

#include "gfx_objects.h"

namespace {

// The cell holding offset g (pixels from the first visible column's left).
bool walk(const gfx_grid_axis& axis, double g, double* out) {
    int n = int(axis.sizes.size());
    if (n == 0) return false;
    int k = axis.first < 0 ? 0 : axis.first >= n ? n - 1 : axis.first;
    double a = 0;
    if (g >= 0) {
        while (k < n - 1 && (g > a + axis.sizes[size_t(k)] || axis.sizes[size_t(k)] == 0)) a += axis.sizes[size_t(k++)];
    } else {
        while (k > 0) {
            a -= axis.sizes[size_t(--k)];
            if (axis.sizes[size_t(k)] != 0 && g >= a) break;
        }
    }
    int size = axis.sizes[size_t(k)];
    if (size == 0) return false;  // only cells of no size: the value stays as it was
    *out = k + (g - a) / size;
    return std::isfinite(*out);
}

}  // namespace

bool gfx_pixel_to_cell(const gfx_grid_axis& axis, double pixel, double* cell) {
    return walk(axis, pixel + 1 + axis.leading, cell);
}

bool gfx_pixel_length_to_cells(const gfx_grid_axis& axis, double base, double length, double* cells) {
    double t = std::trunc(length - 1), from, to;
    if (!walk(axis, base + 1, &from) || !walk(axis, base + 1 + t, &to)) return false;
    *cells = to - from;
    return true;
}
