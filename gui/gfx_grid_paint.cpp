// A Grid's graphical children painted by layer within its paint pass: layer
// 0 over the cell backgrounds, 1 over the lines and under the texts, 2 over
// all; only those that may reach the painted block of cells are drawn.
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

// The painted rectangle in Cell units, its last pixel included; false when
// it is no block of indices (locked lines stand out of index order).
bool block_of(int grid, const RECT& r, cell_block* b) {
    double c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    bool known = !grid_order_map(grid, true) && !grid_order_map(grid, false) &&
                 gfx_pixel_to_cell_units(grid, r.left, true, &c1) && gfx_pixel_to_cell_units(grid, r.right - 1, true, &c2) &&
                 gfx_pixel_to_cell_units(grid, r.top, false, &r1) && gfx_pixel_to_cell_units(grid, r.bottom - 1, false, &r2);
    *b = cell_block{std::min(c1, c2), std::min(r1, r2), std::abs(c2 - c1), std::abs(r2 - r1)};
    return known;
}

}  // namespace

void gfx_paint_grid_layer(int grid, HDC dc, const RECT& update, const RECT& cells, int layer) {
    // the children stay within the cells: the titles lie over them
    RECT clip{std::max(update.left, cells.left), std::max(update.top, cells.top), std::min(update.right, cells.right),
              std::min(update.bottom, cells.bottom)};
    if (clip.right <= clip.left || clip.bottom <= clip.top) return;
    cell_block b;
    bool known = block_of(grid, clip, &b);
    gfx_paint_layer_into(grid, dc, &clip, layer, known ? reaches : nullptr, &b);
}

HRGN gfx_grid_text_shield(int grid, const RECT& update) {
    HRGN shield = 0;
    cell_block b;
    bool known = block_of(grid, update, &b);
    for (int k : gfx_children_in_order(grid)) {
        HRGN r = gfx_child_region(k);
        if (!r || gfx_ontop_of(k) > 1 || !gfx_object_is_opaque(k) || (known && !reaches(k, &b))) continue;
        if (!shield) shield = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(shield, shield, r, RGN_OR);
    }
    return shield;
}
