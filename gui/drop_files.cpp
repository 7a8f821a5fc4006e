// Files dropped on an object's window become its DropFiles event: the file
// names, the item under the drop point and the shift state.
#include "hover.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "ctl_views.h"
#include "heap.h"
#include "../platform/shell_drop/shell_drop.h"
#include "../platform/comctl/view_controls.h"
#include "../platform/windows/controls.h"

int (*drop_files_post)(int n, int event, word extra) = gui_post_event;

namespace {

constexpr int WE_DROPFILES = 450;
constexpr unsigned LONGEST_PATH = 32767;   // the longest path a file system gives a name
char16_t name_buffer[LONGEST_PATH + 1];

pocket* file_names(HDROP h, unsigned count) {
    temps_node names;
    temps_push(&names, pocket_alloc(ET_NESTED, 1, count));
    for (unsigned i = 0; i < count; i++) gui_items(names.pocket)[i] = as_word(add_ref(shared_zero()));
    for (unsigned i = 0; i < count; i++) {
        // the whole name, however long: a cut name would be another file
        DragQueryFileW(h, i, name_buffer, LONGEST_PATH + 1);
        // made before the cell is found: making it may move the vector
        pocket* name = gui_text_value(name_buffer);
        word* cell = &gui_items(names.pocket)[i];
        release_slot(cell);
        *cell = as_word(name);
    }
    temps_pop(&names);
    return as_pocket(names.pocket);
}

int key_shift() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// A TreeView's or ListView's item under the drop point, -1 for none or any
// other class.
int item_under_drop(int object, HDROP h) {
    int cls = gui_class_of(object);
    HWND w = HWND(gui_window_handle(object));
    if (!w || (cls != VC_TREEVIEW && cls != VC_LISTVIEW)) return -1;
    POINT p{};
    DragQueryPoint(h, &p);
    if (cls == VC_TREEVIEW) {
        TVHITTESTINFO hit{p, 0, 0};
        uintptr_t item = uintptr_t(SendMessageW(w, TVM_HITTEST, 0, LPARAM(&hit)));
        return item ? int(tree_position_of(w, item)) : -1;
    }
    LVHITTESTINFO hit{p, 0, -1, 0};
    return int(SendMessageW(w, LVM_HITTEST, 0, LPARAM(&hit)));
}

}  // namespace

bool drop_files_taken(int object, WPARAM wp) {
    HDROP h = HDROP(wp);
    unsigned count = DragQueryFileW(h, 0xFFFFFFFFu, nullptr, 0);
    int shift = key_shift();
    int item = item_under_drop(object, h);
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 3; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 3; i++) {
        pocket* v = i == 0 ? file_names(h, count) : int_scalar_from_i64(i == 1 ? item : shift);
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    }
    int action = drop_files_post(object, WE_DROPFILES, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    // the drop is over whoever takes it: its names are copied
    DragFinish(h);
    return action != 0;
}
