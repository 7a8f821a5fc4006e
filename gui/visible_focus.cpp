// A Form hidden while it holds the focus hands it on first: to the next
// form of the running ⎕DQ that can take input, else, while a ⎕DQ runs, to
// the root's window, so the focus never stays in a window nobody sees.
#include "gui_model.h"
#include "gui_state.h"
#include "modal_scope.h"
#include "wndproc.h"

namespace {

constexpr int DQ_OBJECTS_MAX = 64;   // as many objects as one ⎕DQ may name

bool takes_input(HWND w) { return w && IsWindow(w) && IsWindowVisible(w) && IsWindowEnabled(w); }

}  // namespace

void form_hiding(int n, HWND w) {
    int32_t* h = gui_head(n);
    if (!h || (h[H_CLASS] != GC_FORM) || !IsWindowVisible(w)) return;
    HWND f = GetFocus();
    if (!f || (f != w && !IsChild(w, f))) return;
    int objects[DQ_OBJECTS_MAX];
    int count = gui_innermost_dq(objects, DQ_OBJECTS_MAX);
    if (count < 0) return;
    int at = 0;
    for (int i = 0; i < count; i++)
        if (objects[i] == n) at = i + 1;
    for (int k = 0; k < count; k++) {
        int o = objects[(at + k) % count];
        int32_t* oh = gui_head(o);
        if (o == n || !oh || oh[H_CLASS] != GC_FORM) continue;
        HWND next = HWND(gui_window_handle(o));
        if (!takes_input(next)) continue;
        SetActiveWindow(next);
        if (GetFocus() != next && !IsChild(next, GetFocus())) SetFocus(next);
        return;
    }
    HWND root = gui_root_window();
    SetActiveWindow(root);
    SetFocus(root);
}
