// Input set back to its default on a Grid: the control that served the
// current cell goes out of sight and the cell is placed and shown anew.
#include "grid_edit.h"
#include "grid_record.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"

void grid_reset_input(int n, word default_value) {
    HWND gw = HWND(gui_window_handle(n));
    // what served the cell until now is hidden before the default is stored
    if (int old = grid_current_input(n))
        if (HWND c = HWND(gui_window_handle(old))) ShowWindow(c, SW_HIDE);
    if (HWND e = grid_edit_window(n)) ShowWindow(e, SW_HIDE);
    grid_link_set(n, GL_INPUT, add_ref(as_pocket(default_value)));
    if (int now = grid_current_input(n)) {
        int cls = gui_class_of(now);
        if (cls == GC_EDIT || cls == GC_LABEL) grid_input_formatted_set(now, true);
    }
    grid_place_edit_control(n, false, false, true);
    RECT r;
    if (gw && grid_cell_rect_by_index(n, gw, grid_state_get(n, GS_CURRENT_COLUMN), grid_state_get(n, GS_CURRENT_ROW), &r))
        InvalidateRect(gw, &r, 0);
}
