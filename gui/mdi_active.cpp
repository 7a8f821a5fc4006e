// The MDI child a form's MDIClient shows active, as MDIActive and
// MDIActiveObject read it.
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

}  // namespace

pocket* gui_mdi_active_answer(int n, int id) {
    if (id != ID_MDI_ACTIVE && id != ID_MDI_ACTIVE_OBJECT) return nullptr;
    int child = active_child(n);
    if (id == ID_MDI_ACTIVE) return child ? gui_object_name_value(child) : add_ref(shared_empty_char());
    pocket* ns = child ? gui_space_of_object(child) : nullptr;
    if (!ns) signal_error(ERR_NONCE, 0, 0, "qwind1", __LINE__);
    return add_ref(ns);
}
