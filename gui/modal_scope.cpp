// Which objects the innermost ⎕DQ lets take input, the enabled state of
// windows that follows from it, and where the focus may go.
#include "modal_scope.h"
#include "gui_model.h"
#include "thread.h"
#include "nspath.h"
#include "names.h"
#include "structural.h"
#include "wndproc.h"
#include "deferred_show.h"
#include "../platform/windows/winapi.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int DQ_LIST_MAX = 65;   // ⎕DQ takes 64 objects, and the root
constexpr int GC_SESSION = 42;

bool active_in_record(int n) {
    if (!gui_given(n, PX_ACTIVE)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_ACTIVE), &ok) != 0;
}

// Whether the window and every window it sits in are enabled and shown.
bool takes_input(HWND w) {
    if (!IsWindowVisible(w)) return false;
    for (HWND a = w; a; a = (GetWindowLongPtrW(a, GWL_STYLE) & WS_CHILD) ? GetParent(a) : HWND(0))
        if (!IsWindowEnabled(a)) return false;
    return true;
}

}  // namespace

namespace {

// Whether n takes input under a ⎕DQ of the given objects (count < 0: none runs).
bool in_scope_of(int n, const int* list, int count) {
    if (count < 0) return true;
    int32_t* h = gui_head(n);
    if (!h) return true;
    // a session's objects take input whatever is dequeued, and so do those
    // that lie within no form (sockets, timers and the like of the root)
    // one walk up: whether it meets a session, a form, and one of the list
    bool in_form = false, listed = false;
    for (int k = n, guard = 0; k > 1 && guard < 1 << 20; guard++) {
        for (int i = 0; i < count && !listed; i++) listed = list[i] == k;
        int32_t* a = gui_head(k);
        if (!a) break;
        if (a[H_CLASS] == GC_SESSION) return true;
        in_form = in_form || a[H_CLASS] == GC_FORM;
        k = a[H_PARENT];
    }
    if (!in_form || listed) return true;
    for (int i = 0; i < count; i++)
        if (list[i] == 1) return true;
    return false;
}

}  // namespace

bool gui_in_modal_scope(int n) {
    int list[DQ_LIST_MAX];
    int count = gui_innermost_dq(list, DQ_LIST_MAX);
    return in_scope_of(n, list, count);
}

bool gui_in_modal_scope_of(int n, const int* objects, int count) { return in_scope_of(n, objects, count); }

namespace {

// What the last pass set the windows by: while the thread, the innermost
// ⎕DQ's objects and every window's enabled state are as it left them, a
// pass would change nothing. A window made, or enabled or disabled by
// anyone (Active among them), moves the layer's count.
struct scope_pass {
    bool valid = false;
    uint32_t thread = 0;
    uint64_t changes = 0;
    int count = 0;
    int list[DQ_LIST_MAX];
};
scope_pass last_pass;

void apply_with(uint32_t thread, const int* list, int count) {
    int limit = gui_object_limit();
    for (int k = 2; k < limit; k++) {
        int32_t* h = gui_head(k);
        if (!h || uint32_t(h[H_THREAD]) != thread || h[H_CLASS] == GC_SESSION) continue;
        HWND w = HWND(gui_window_handle(k));
        if (!w) continue;
        bool enable = in_scope_of(k, list, count) && active_in_record(k);
        if (bool(IsWindowEnabled(w)) != enable) EnableWindow(w, enable ? 1 : 0);
    }
    // a window's WM_ENABLE may have run code that changed the scope: known again next time
    int again[DQ_LIST_MAX];
    int now = gui_innermost_dq(again, DQ_LIST_MAX);
    last_pass.valid = now == count && current_thread_number() == thread;
    for (int i = 0; last_pass.valid && i < count; i++) last_pass.valid = again[i] == list[i];
    last_pass.thread = thread;
    last_pass.changes = window_enable_changes();
    last_pass.count = count;
    for (int i = 0; i < count && i < DQ_LIST_MAX; i++) last_pass.list[i] = list[i];
}

}  // namespace

bool modal_scope_apply_given(const int* list, int count) {
    apply_with(current_thread_number(), list, count);
    return true;
}

bool modal_scope_refresh_given(const int* list, int count) {
    uint32_t thread = current_thread_number();
    bool same = last_pass.valid && last_pass.thread == thread && last_pass.changes == window_enable_changes() &&
                last_pass.count == count;
    for (int i = 0; same && i < count; i++) same = last_pass.list[i] == list[i];
    if (!same) apply_with(thread, list, count);
    return !same;
}

void modal_scope_apply() {
    // the innermost ⎕DQ is the same for every object: found once
    int list[DQ_LIST_MAX];
    int count = gui_innermost_dq(list, DQ_LIST_MAX);
    modal_scope_apply_given(list, count);
}

void modal_scope_refresh() {
    int list[DQ_LIST_MAX];
    int count = gui_innermost_dq(list, DQ_LIST_MAX);
    modal_scope_refresh_given(list, count);
}

constexpr int SC_NULL_OBJECT = 8;   // ⎕NULL among the shared constants

pocket* gui_focus_default(int n, int event, int* handled) {
    *handled = 0;
    if (event == WE_GOTFOCUS) {
        *handled = 1;
        HWND w = HWND(gui_window_handle(n));
        if (w && GetFocus() != w && takes_input(w)) {
            // the event is already on its way: moving the focus raises no other
            gui_quiet_change++;
            SetFocus(w);
            gui_quiet_change--;
        }
        return nullptr;
    }
    if (event == 511) {   // GetFocus
        *handled = 1;
        int k = gui_object_of_handle(uintptr_t(GetFocus()));
        word path = k ? gui_value(k, REC_PATH) : 0;
        if (!path || !gui_is_text(path)) return add_ref(shared_empty_char());
        // named from where the program stands; from the root, in full
        temps_node name;
        temps_push(&name, add_ref(as_pocket(path)));
        if (current_space() != as_pocket(root_slot(RS_ROOT_SPACE))) strip_space_prefix(&name.pocket);
        if (gui_count(name.pocket) == 1 && gui_text_equals(name.pocket, "#")) {
            release_slot(&name.pocket);
            name.pocket = as_word(gui_text_value(u"."));
        }
        temps_pop(&name);
        return as_pocket(name.pocket);
    }
    if (event == 509) {   // GetFocusObj: a reference, the null one when no object has the focus
        *handled = 1;
        int k = gui_object_of_handle(uintptr_t(GetFocus()));
        pocket* ns = k ? gui_space_of_object(k) : nullptr;
        return add_ref(ns ? ns : shared_constant(SC_NULL_OBJECT));
    }
    return nullptr;
}

void restore_gui_after_modal(bool restore_focus) {
    modal_scope_apply();
    if (restore_focus) restore_saved_focus();
}
