// The MDI child a form's MDIClient shows active, as MDIActive and
// MDIActiveObject read it and set it.
#include "mdi_active.h"

#include "error.h"
#include "geometry.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int ID_MDI_ACTIVE = 210, ID_MDI_ACTIVE_OBJECT = 211;

// The SubForm the client windows of n show active, 0 when none.
int active_child(int n) {
    for (int k = 2; k < gui_object_limit(); k++) {
        if (gui_parent_of(k) != n || gui_class_of(k) != CC_MDICLIENT) continue;
        HWND client = HWND(gui_window_handle(k));
        HWND a = client ? HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) : 0;
        int child = a ? gui_object_of_handle(uintptr_t(a)) : 0;
        if (child && gui_class_of(child) == GC_SUBFORM && gui_parent_of(child) == k) return child;
    }
    return 0;
}

// The SubForm value names when it is an MDI child of form n, else 0.
int named_child(int n, word value) {
    int k = n > 0 ? gui_object_of_value(value) : 0;
    if (!k || gui_class_of(k) != GC_SUBFORM) return 0;
    int client = gui_parent_of(k);
    return gui_class_of(client) == CC_MDICLIENT && gui_parent_of(client) == n ? k : 0;
}

}  // namespace

int gui_mdi_active_refusal(int n, int id, word value) {
    if (id != ID_MDI_ACTIVE && id != ID_MDI_ACTIVE_OBJECT) return 0;
    return named_child(n, value) ? 0 : int(ERR_DOMAIN);
}

void gui_mdi_active_set(int n, int id) {
    if (id != ID_MDI_ACTIVE && id != ID_MDI_ACTIVE_OBJECT) return;
    word v = gui_other_value(n, id);
    int k = v ? named_child(n, v) : 0;
    HWND client = k ? HWND(gui_window_handle(gui_parent_of(k))) : 0;
    HWND child = k ? HWND(gui_window_handle(k)) : 0;
    if (client && child) SendMessageW(client, WM_MDIACTIVATE, WPARAM(child), 0);
    gui_other_drop(n, id);   // what is read is what the client shows
}

pocket* gui_mdi_active_answer(int n, int id) {
    if (id != ID_MDI_ACTIVE && id != ID_MDI_ACTIVE_OBJECT) return nullptr;
    int child = active_child(n);
    if (id == ID_MDI_ACTIVE) return child ? gui_object_name_value(child) : add_ref(shared_empty_char());
    pocket* ns = child ? gui_space_of_object(child) : nullptr;
    if (!ns) signal_error(ERR_NONCE, 0, 0, "qwind1", __LINE__);
    return add_ref(ns);
}
