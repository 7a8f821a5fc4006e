// The list of objects waiting to be shown, its flush at the interpreter's
// waits, and the saved focus with the APL thread that saved it.
#include "deferred_show.h"
#include <cstdlib>
#include "ctl_views.h"
#include "ctl_more.h"
#include "gui_model.h"
#include "thread.h"

int gui_show_deferring = 0;
bool deferred_gui_suppressed = false;

namespace {

constexpr int PENDING_STEP = 10;   // tuned: entries the list grows by

int32_t* pending = nullptr;
int pending_capacity = 0, pending_count = 0;

struct {
    HWND window;
    uint32_t thread;
} saved_focus{0, 0};

bool visible_property(int n) {
    if (!gui_given(n, PX_VISIBLE)) return true;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok);
    return !ok || v != 0;
}

bool grow() {
    void* more = realloc(pending, sizeof(int32_t) * size_t(pending_capacity + PENDING_STEP));
    if (!more) return false;
    pending = static_cast<int32_t*>(more);
    pending_capacity += PENDING_STEP;
    return true;
}

}  // namespace

int defer_show_object(int n) {
    if (pending_count == pending_capacity && !grow()) {
        // no room: what waits is shown now and the list tried again
        flush_deferred_gui(0);
        if (!grow()) {
            object_sync_visibility(n, 1);
            return -1;
        }
    }
    pending[pending_count] = n;
    return pending_count++;
}

bool gui_show_pending(int n) {
    for (int i = 0; i < pending_count; i++)
        if (pending[i] == n) return true;
    return false;
}

void object_sync_visibility(int n, int) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || !gui_record(n) || view_page_hidden(n) || tab_page_hidden(n)) return;
    if (visible_property(n) && !(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) gui_window_show_now(n);
}

void flush_deferred_gui(int focus) {
    gui_show_deferring = 0;
    if (pending_count) {
        // newest first: children show before the form that holds them
        for (int i = pending_count - 1; i >= 0; i--) {
            int n = pending[i];
            pending[i] = 0;
            if (n && !deferred_gui_suppressed) object_sync_visibility(n, 1);
        }
        deferred_show_reset();
    }
    if (restore_saved_focus() || !focus) return;
    // the window with the focus stays in front of the others shown
    HWND f = GetFocus();
    HWND top = f ? GetAncestor(f, GA_ROOT) : 0;
    if (top && !IsIconic(top)) SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void deferred_show_reset() {
    free(pending);
    pending = nullptr;
    pending_capacity = pending_count = 0;
}

int deferred_show_count() { return pending_count; }

void save_focus(HWND w) { saved_focus = {w, current_thread_number()}; }

void clear_saved_focus() { saved_focus = {0, 0}; }

bool restore_saved_focus() {
    if (!saved_focus.window) return false;
    // another APL thread's saved focus is not this one's to give back
    bool mine = saved_focus.thread == current_thread_number();
    HWND w = saved_focus.window;
    clear_saved_focus();
    if (!mine || !IsWindow(w) || !IsWindowVisible(w) || GetFocus() == w) return false;
    SetFocus(w);
    return true;
}
