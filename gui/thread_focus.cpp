// An APL thread that owned GUI objects has ended: the thread that runs next
// gets its windows' enabled state back from the modal scope, and the focus
// it saved.
#include "deferred_show.h"
#include "gui_model.h"
#include "modal_scope.h"
#include "thread.h"

void gui_thread_ended(uint32_t number) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return;   // no object was ever made
    bool owned = false;
    for (int k = 2; k < gui_object_limit() && !owned; k++) {
        int32_t* h = gui_head(k);
        owned = h && uint32_t(h[H_THREAD]) == number;
    }
    if (!owned) return;
    restore_gui_after_modal(true);
}
