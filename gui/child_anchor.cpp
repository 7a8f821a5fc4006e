// Edge anchoring of child windows: the record kept in the window's data and
// its two uses, measuring after the program placed a window and moving the
// anchored edges after the parent was resized.
#include "child_anchor.h"
#include <cstdlib>
#include "coords.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "wndproc.h"

namespace {

bool inactive(const child_anchor_record& a) {
    return !a.top_mode && !a.left_mode && !a.bottom_mode && !a.right_mode;
}

// The parent's extent: that of the object's parent rectangle when the
// window is an object's, else its parent window's client area.
SIZE parent_extent(HWND w) {
    int n = int(hwnd_data_find(w, HWD_OBJECT));
    if (n > 0 && gui_record(n) && uintptr_t(w) == gui_window_handle(n)) {
        coord_frame f;
        gui_coord_frame(gui_coord_reference(n), &f);
        return SIZE{f.extent.right - f.extent.left, f.extent.bottom - f.extent.top};
    }
    RECT c{0, 0, 0, 0};
    HWND parent = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0;
    if (parent) GetClientRect(parent, &c);
    return SIZE{c.right - c.left, c.bottom - c.top};
}

void measure(uint8_t mode, int32_t extent, int32_t edge, int32_t* value) {
    if (mode == ANCHOR_FAR) *value = extent - edge;
    else if (mode == ANCHOR_FIXED) *value = edge;
}

void place(uint8_t mode, int32_t extent, int32_t value, int* edge) {
    if (mode == ANCHOR_FAR) *edge = extent - value;
    else if (mode == ANCHOR_FIXED) *edge = value;
}

}  // namespace

child_anchor_record* child_anchor_get(HWND w) {
    if (auto* a = reinterpret_cast<child_anchor_record*>(hwnd_data_find(w, HWD_ATTACH))) return a;
    auto* a = static_cast<child_anchor_record*>(calloc(1, sizeof(child_anchor_record)));
    if (!a) return nullptr;
    return static_cast<child_anchor_record*>(hwnd_slot_set_owned(w, HWD_ATTACH, a));
}

// the slot owns the record: removing it frees it
void child_anchor_remove(HWND w) { hwnd_slot_remove(w, HWD_ATTACH); }

int position_child_window(HWND w, const anchor_modes* modes) {
    child_anchor_record* a = child_anchor_get(w);
    if (!a) return 0;
    if (modes) a->top_mode = modes->top, a->left_mode = modes->left, a->bottom_mode = modes->bottom,
               a->right_mode = modes->right;
    if (inactive(*a)) return 1;
    SIZE e = parent_extent(w);
    RECT r;
    GetWindowRect(w, &r);
    HWND parent = GetParent(w);
    // the main window's children stand in its coordinates already
    if (parent && parent != gui_root_window()) MapWindowPoints(0, parent, reinterpret_cast<POINT*>(&r), 2);
    measure(a->left_mode, e.cx, r.left, &a->left);
    measure(a->top_mode, e.cy, r.top, &a->top);
    measure(a->right_mode, e.cx, r.right, &a->right);
    measure(a->bottom_mode, e.cy, r.bottom, &a->bottom);
    return 1;
}

void reanchor_children(HWND w, int depth) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (depth > 0) reanchor_children(c, depth - 1);
        // only windows that carry a record are measured: others keep none
        if (hwnd_data_find(c, HWD_ATTACH)) position_child_window(c, nullptr);
    }
}

int apply_child_anchors(HWND w, RECT* r, SIZE extent) {
    auto* a = reinterpret_cast<child_anchor_record*>(hwnd_data_find(w, HWD_ATTACH));
    if (!a) return 0;
    place(a->left_mode, extent.cx, a->left, &r->left);
    place(a->top_mode, extent.cy, a->top, &r->top);
    place(a->right_mode, extent.cx, a->right, &r->right);
    place(a->bottom_mode, extent.cy, a->bottom, &r->bottom);
    return 1;
}
