// Edges that a parent window draws around its child windows by their EdgeStyle.
#include "child_edges.h"
#include "coords.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "owner_draw.h"
#include "window_services.h"

namespace {

// The position in names is the code handed back, so the table has to keep the order of the EDGE_
// constants the result is compared with. A null word or an unknown name gives -1.
int edge_code(word v) {
    static const char* const names[] = {"None", "Plinth", "Recess", "Groove", "Ridge", "Shadow", "Default", "Dialog"};
    for (int i = 0; v && i < 8; i++)
        if (gui_text_equals(v, names[i])) return i;
    return -1;
}

}  // namespace

int object_edge_style(int n) {
    static const int id = gui_property_id(u"EdgeStyle");
    // The walk starts at the object itself and ends at the first recognised name. "None" and
    // "Default" are recognised too, so an object can stop a parent's style from reaching it.
    for (int k = n; k > 0 && gui_head(k) && id >= 0; k = gui_parent_of(k)) {
        int e = edge_code(gui_other_value(k, id));
        if (e >= 0) return e;
        // An object that is its own parent would otherwise keep the loop going for ever.
        if (k == gui_parent_of(k)) break;
    }
    return EDGE_DEFAULT;
}

int child_edge_style(int n) {
    int e = object_edge_style(n);
    // Painting and redrawing both ask here, so they agree on which children have an outline.
    return e == EDGE_RECESS && gui_class_of(n) != GC_GROUP ? EDGE_NONE : e;
}

void draw_child_outline(HWND parent, HWND child, int style) {
    RECT r;
    GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    HDC dc = GetDC(parent);
    if (!dc) return;
    if (style == EDGE_PLINTH || style == EDGE_RECESS) {
        // one pixel just outside the child: raised for Plinth, sunken for Recess
        HGDIOBJ light = gdi_cached_object(GC_PEN_HIGHLIGHT), dark = gdi_cached_object(GC_PEN_SHADOW);
        HGDIOBJ old = SelectObject(dc, style == EDGE_PLINTH ? light : dark);
        // LineTo leaves out its end pixel. For a child at 10,10 to 50,30 the first pen covers x 9
        // upwards and y 9 up to x 50; the second covers y 30 and then x 50 from y 30 up to y 10,
        // leaving the corner at 50,9 to the first pen.
        MoveToEx(dc, r.left - 1, r.bottom, nullptr);
        LineTo(dc, r.left - 1, r.top - 1);
        LineTo(dc, r.right + 1, r.top - 1);
        SelectObject(dc, style == EDGE_PLINTH ? dark : light);
        MoveToEx(dc, r.left, r.bottom, nullptr);
        LineTo(dc, r.right, r.bottom);
        LineTo(dc, r.right, r.top - 1);
        // The pens come from a cache, so they are only deselected here and not deleted.
        SelectObject(dc, old);
    } else {
        draw_border(dc, r, style, edge_width(style), -1);
    }
    ReleaseDC(parent, dc);
}

void paint_child_edges(HWND parent) {
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int n = int(hwnd_data_find(c, HWD_OBJECT));
        // a Group draws its own frame
        if (!n || !IsWindowVisible(c) || gui_class_of(n) == GC_GROUP) continue;
        int e = child_edge_style(n);
        if (e != EDGE_NONE && e != EDGE_DEFAULT && e != EDGE_DIALOG) draw_child_outline(parent, c, e);
    }
}

void child_redraw_frame(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || !(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) return;
    int e = child_edge_style(n);
    if (e == EDGE_NONE || e == EDGE_DEFAULT) return;
    HWND parent = GetParent(w);
    if (!parent) return;
    RECT r;
    GetWindowRect(w, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(parent, &corners[0]);
    ScreenToClient(parent, &corners[1]);
    int d = edge_width(e);
    // The edge lies outside the child, so its rectangle grows by the edge's width: 10 to 50 with a
    // width of 1 becomes 9 to 51.
    r = RECT{corners[0].x - d, corners[0].y - d, corners[1].x + d, corners[1].y + d};
    window_mark_redraw(parent, &r, true);
}
