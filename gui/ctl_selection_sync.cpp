// Selection changes told by the controls become the records' values. Only
// input and the program's own writes change a selection, and both end
// here; the record then holds what the control holds.
#include "ctl_selection_sync.h"
#include "ctl_lists.h"
#include "gui_model.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int ID_SELTEXT = 138;

// The object of an edit window: its own, or a combo's around it (a
// ComboEx holds a combo that holds the edit).
int object_of_edit(HWND w) {
    for (int up = 0; w && up < 3; up++, w = GetParent(w))
        if (int n = gui_object_of_handle(uintptr_t(w))) return n;
    return 0;
}

void edit_input(HWND w) {
    if (int n = object_of_edit(w)) sel_text_refresh(n);
}

}  // namespace

void sel_text_refresh(int n) {
    if (!gui_record(n) || !gui_window_handle(n)) return;
    if (pocket* v = ctl_lists_answer(n, ID_SELTEXT)) gui_other_store(n, ID_SELTEXT, v);
}

void selection_sync_install() { edit_selection_input_hook = edit_input; }
