// The next dequeued object that can take input, its fallback among the
// forms of a container, and the Session ancestry check.
#include "dq_walk.h"
#include "gui_model.h"
#include "modal_scope.h"
#include "wndproc.h"

namespace {

constexpr int DQ_LIST_MAX = 65;   // ⎕DQ takes 64 objects, and the root
constexpr int GC_SESSION = 42;
constexpr int DEPTH_GUARD = 1 << 20;   // parent links never loop; a corrupt table stops here

bool active_in_record(int n) {
    if (!gui_given(n, PX_ACTIVE)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_ACTIVE), &ok) != 0;
}

// Scope, Visible and Active all set, and no Session.
bool can_take_input(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 2 || h[H_CLASS] == GC_SESSION) return false;
    HWND w = HWND(gui_window_handle(n));
    return w && IsWindowVisible(w) && active_in_record(n) && gui_in_modal_scope(n);
}

}  // namespace

int object_in_session(int n) {
    for (int k = n, guard = 0; k > 0 && guard < DEPTH_GUARD; guard++) {
        int32_t* h = gui_head(k);
        if (!h) return 0;
        if (h[H_CLASS] == GC_SESSION) return 1;
        if (k == 1) return 0;
        k = h[H_PARENT];
    }
    return 0;
}

int next_dq_object(int n, bool backward) {
    int list[DQ_LIST_MAX];
    int count = gui_innermost_dq(list, DQ_LIST_MAX);
    if (count > 0) {
        int at = backward ? count : -1;   // an object not listed starts from the list's end
        for (int i = 0; i < count; i++)
            if (list[i] == n) at = i;
        for (int k = 1; k <= count; k++) {
            int i = ((backward ? at - k : at + k) % count + count) % count;
            if (list[i] != n && can_take_input(list[i])) return list[i];
        }
    }
    return container_next_form(n, backward);
}

int container_next_form(int n, bool backward) {
    int32_t* h = gui_head(n);
    if (!h) return 0;
    int parent = h[H_PARENT], limit = gui_object_limit();
    for (int k = 1; k < limit; k++) {
        int o = backward ? ((n - k) % limit + limit) % limit : (n + k) % limit;
        int32_t* oh = gui_head(o);
        if (o == n || !oh || oh[H_CLASS] != GC_FORM || oh[H_PARENT] != parent) continue;
        HWND w = HWND(gui_window_handle(o));
        if (w && IsWindowVisible(w) && IsWindowEnabled(w)) return o;
    }
    return 0;
}
