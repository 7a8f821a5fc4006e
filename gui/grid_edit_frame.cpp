// The one-pixel frame a Grid draws round the control that edits its current
// cell: which controls it frames, and its colour, which the Grid's
// AlwaysShowBorder 0 makes follow whether the focus is in the control's form.
#include "child_edges.h"
#include "geometry.h"
#include "grid_edit.h"
#include "grid_record.h"
#include "gui_model.h"
#include "owner_draw.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/controls.h"

namespace {

constexpr uint32_t GRID_FOCUS_FRAME = 0x2;   // the Grid window's style bit: AlwaysShowBorder 0
constexpr int COLOR_WINDOWFRAME = 6;

bool is_multi_line(int n) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), "Multi");
}

}  // namespace

bool grid_editor_has_border(int n) {
    int cls = gui_class_of(n);
    if (gui_class_of(gui_parent_of(n)) != GRID_CLASS) return false;
    if (cls != GC_EDIT && cls != CC_COMBO) return false;
    if (cls == GC_EDIT && is_multi_line(n)) return false;
    bool ok = true;
    int64_t border = gui_given(n, PX_BORDER) ? gui_int_of(gui_value(n, REC_PROPS + PX_BORDER), &ok)
                                             : gui_default_border(n, cls);
    return ok && border != 0 && object_edge_style(n) != EDGE_RECESS;
}

void grid_editor_frame_paint(HWND w, HWND grid) {
    int colour = COLOR_WINDOWFRAME;
    if (grid && (GetWindowLongPtrW(grid, GWL_STYLE) & GRID_FOCUS_FRAME)) {
        // the form without the focus shows its editor's frame as the cell's own ground
        HWND top = GetAncestor(w, GA_ROOT), f = GetFocus();
        if (!f || !top || (f != top && !IsChild(top, f))) colour = COLOR_WINDOW;
    }
    HDC dc = GetWindowDC(w);
    if (!dc) return;
    RECT r;
    GetWindowRect(w, &r);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    if (pen) {
        HGDIOBJ old_pen = SelectObject(dc, pen), old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, r.right - r.left, r.bottom - r.top);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
    ReleaseDC(w, dc);
}
