// The frame graphical children measure against: the parent's client area,
// narrowed to the cells of a Grid and to the inside of a Push button.
#include "gfx_frame.h"

#include "gfx_cell_units.h"
#include "gfx_objects.h"
#include "grid_record.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"

namespace {
constexpr int PUSH_BORDER = 3;   // pixels a Push button's border takes off its area
}

void gfx_parent_frame(int parent, coord_frame* out) {
    if (gui_head(parent) && gui_head(parent)[H_CLASS] == GFX_CLIP) parent = gui_head(parent)[H_PARENT];
    gui_coord_frame(parent, out);
    int32_t* h = gui_head(parent);
    if (!h) return;
    // titles and scroll bars are no part of the drawing area: the cells are
    if (h[H_CLASS] == GFX_GRID) out->extent = grid_content_rect(parent, 0);
    if (h[H_CLASS] == GC_BUTTON) {
        HWND w = HWND(gui_window_handle(parent));
        uint32_t type = w ? uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & BS_TYPEMASK : BS_PUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) out->extent.right -= PUSH_BORDER, out->extent.bottom -= PUSH_BORDER;
    }
}
