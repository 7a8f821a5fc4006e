// The resize walk over a container's graphical children: re-deriving the
// numbers of those that keep their pixels, rescaling those that follow.
#include "gfx_resize.h"

#include <vector>

#include "gfx_cell_units.h"
#include "gfx_objects.h"
#include "gui_model.h"
#include "upkeep.h"

void gfx_container_resized(int container, const RECT& O, const RECT& N) {
    static std::vector<int> kids;
    kids = gfx_children_in_order(container);
    if (kids.empty()) return;
    // a Grid's children measure against its cells, which a resize leaves as they are
    if (gui_head(container) && gui_head(container)[H_CLASS] == GFX_GRID) return;
    coord_frame was, now;
    gui_coord_frame(container, &now);
    was = now;
    was.extent = RECT{0, 0, O.right - O.left, O.bottom - O.top};
    now.extent = RECT{0, 0, N.right - N.left, N.bottom - N.top};
    // an empty area converts nothing
    if (was.extent.right <= 0 || was.extent.bottom <= 0 || now.extent.right <= 0 || now.extent.bottom <= 0) return;
    for (int k : kids) {
        int mode = gfx_coord_of(k);
        if (mode == CM_CELL) continue;  // a Grid's cells follow their own rules
        if (!(object_auto_conf(k) & 1)) {
            // keeps its pixels: the numbers change
            if (!gfx_measured(k)) continue;
            gfx_reframe(k, mode, was, mode, now, true, true);
        } else if (mode == CM_SCALED || mode == CM_REAL) {
            // follows: pixel values times new over old
            gfx_reframe(k, CM_PROP, now, CM_PROP, was, false, false);
        }
        gfx_geometry_changed(k);
    }
}
