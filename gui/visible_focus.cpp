// A Form hidden while it holds the focus hands it on first: to the next
// object of the running ⎕DQ that can take input, else, while a ⎕DQ runs, to
// the root's window, so the focus never stays in a window nobody sees.
#include "gui_model.h"
#include "gui_state.h"
#include "dq_walk.h"
#include "modal_scope.h"
#include "wndproc.h"

void form_hiding(int n, HWND w) {
    int32_t* h = gui_head(n);
    if (!h || (h[H_CLASS] != GC_FORM) || !IsWindowVisible(w)) return;
    HWND f = GetFocus();
    if (!f || (f != w && !IsChild(w, f))) return;
    int probe;
    if (gui_innermost_dq(&probe, 1) < 0) return;
    int o = next_dq_object(n, false);
    HWND next = o ? HWND(gui_window_handle(o)) : HWND(0);
    HWND top = next ? GetAncestor(next, GA_ROOT) : HWND(0);
    if (top && top != w) {
        SetActiveWindow(top);
        if (GetFocus() != next && !IsChild(next, GetFocus())) SetFocus(next);
        return;
    }
    HWND root = gui_root_window();
    SetActiveWindow(root);
    SetFocus(root);
}
