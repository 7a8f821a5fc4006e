// The visible rows of a drop-down Combo's list: the Rows given at ⎕WC or
// ⎕WS, and a ComboEx's images, make the window (edit field and dropped list) that tall.
#include "geometry.h"
#include "gui_model.h"
#include "win_wrappers.h"
#include "../platform/comctl/lists_bars.h"

namespace {

constexpr int ID_ROWS = 59, C_COMBO = 13, C_COMBOEX = 79;
// asks a ComboEx to place its edit child beside its drop button
constexpr unsigned GM_COMBO_PLACE_EDIT = 2232;

bool simple_combo(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & CBS_TYPEMASK) == CBS_SIMPLE; }

bool visible_given(int n) {
    bool ok;
    return !gui_given(n, PX_VISIBLE) || gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok) != 0;
}

}  // namespace

int64_t combo_rows_given(int n) {
    word v = gui_other_value(n, ID_ROWS);
    bool ok;
    int64_t r = v ? gui_int_of(v, &ok) : -1;
    return v && ok && r >= 0 ? r : -1;
}

// The one height of a drop-down combo, as it was made: ⎕WC, ⎕WS Rows, its
// images and the fitting at every resize all take it, so that they never
// push the window to and fro.
int combo_drop_height(int n) {
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b);
    return b.height;
}

void combo_set_rows(int n) {
    HWND w = HWND(gui_window_handle(n));
    int64_t rows = combo_rows_given(n);
    if (!w || rows < 0 || simple_combo(w)) return;
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b);
    RECT r;
    GetWindowRect(w, &r);
    bool dropped = SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0) != 0;
    // the open list closes around the move and opens again at its new length
    if (dropped) SendMessageW(w, CB_SHOWDROPDOWN, 0, 0);
    // hidden while it moves: the place it leaves is drawn again once, then it draws itself anew
    bool shown = (GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) && visible_given(n);
    if (shown) show_without_redraw(w, false, gui_class_of(n));
    SetWindowPos(w, 0, 0, 0, r.right - r.left, b.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (shown) ShowWindow(w, SW_SHOWNA);
    if (dropped) SendMessageW(w, CB_SHOWDROPDOWN, 1, 0);
    settle_open_geometry(n, RECT{b.x, b.y, b.x + b.width, b.y + b.height}, false);   // a given height reads the new one
}

void combo_fit_images(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || simple_combo(w)) return;
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b);
    RECT r;
    GetWindowRect(w, &r);
    if (r.bottom - r.top != b.height)
        SetWindowPos(w, 0, 0, 0, r.right - r.left, b.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    settle_open_geometry(n, RECT{b.x, b.y, b.x + b.width, b.y + b.height}, false);   // a given height reads the new one
}

void combo_dropdown_fit(int n) {
    static bool running = false;
    if (running) return;
    int cls = gui_class_of(n);
    if (cls == C_COMBO || cls == C_COMBOEX) {
        HWND w = HWND(gui_window_handle(n));
        HWND combo = w && cls == C_COMBOEX ? HWND(SendMessageW(w, CBEM_GETCOMBOCONTROL, 0, 0)) : w;
        if (!combo || SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return;   // an open list keeps its size
        running = true;
        if (int64_t rows = combo_rows_given(n); rows >= 0) {
            int item = int(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
            // a drop-down one takes the height it was made with, which its record reads
            int cy = simple_combo(combo) ? combobox_edit_height(n) + int(rows) * item : combo_drop_height(n);
            RECT r;
            GetWindowRect(w, &r);
            // the layer's edit field keeps its height when the window grows, owner-drawn or not
            if (r.bottom - r.top != cy)
                SetWindowPos(w, 0, 0, 0, r.right - r.left, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT inner;
        GetClientRect(combo, &inner);
        if (inner.right - inner.left > SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0))
            SendMessageW(combo, CB_SETDROPPEDWIDTH, WPARAM(inner.right - inner.left), 0);
        PostMessageW(w, GM_COMBO_PLACE_EDIT, 0, 0);
        running = false;
        return;
    }
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == n) combo_dropdown_fit(k);
}
