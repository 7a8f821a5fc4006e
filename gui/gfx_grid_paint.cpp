// A Grid's graphical children drawn over its cells after the cells are
// painted: only those that may reach the block of cells being painted.
#include <algorithm>

#include "gfx_cell_units.h"
#include "gfx_objects.h"
#include "grid_record.h"

namespace {

struct cell_block {
    double column, row, columns, rows;
};

bool reaches(int k, const void* ctx) {
    const cell_block& b = *static_cast<const cell_block*>(ctx);
    return gfx_object_overlaps_cells(k, b.column, b.row, b.columns, b.rows);
}

}  // namespace

void gfx_paint_over_cells(int grid, HWND w, const RECT& update) {
    // most Grids hold no graphical child: their paint pays no walk of the lines
    if (update.right <= update.left || update.bottom <= update.top || gfx_children_in_order(grid).empty()) return;
    // the painted rectangle in Cell units, its last pixel included
    double c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    // locked lines stand out of index order: a block of pixels is then no block of indices
    bool known = !grid_order_map(grid, true) && !grid_order_map(grid, false) &&
                 gfx_pixel_to_cell_units(grid, update.left, true, &c1) && gfx_pixel_to_cell_units(grid, update.right - 1, true, &c2) &&
                 gfx_pixel_to_cell_units(grid, update.top, false, &r1) && gfx_pixel_to_cell_units(grid, update.bottom - 1, false, &r2);
    cell_block b{std::min(c1, c2), std::min(r1, r2), std::abs(c2 - c1), std::abs(r2 - r1)};
    gfx_paint_children_in(grid, w, &update, known ? reaches : nullptr, &b);
}
