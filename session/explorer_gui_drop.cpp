// Objects dropped from the Explorer on a GUI object's window: its
// DropObjects event with the names as a matrix, the point in the object's
// client coordinates and the Shift, Ctrl and Alt state.
#include "explorer_gui_drop.h"
#include "explorer_drop.h"
#include "heap.h"
#include "root.h"
#include "../gui/drop_query.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "../gui/wndproc.h"
#include "../gui/window_classes.h"

int (*explorer_drop_objects_post)(int n, int event, word extra) = gui_post_event;

namespace {

constexpr int EV_DROP_OBJECTS = 455;

}  // namespace

intptr_t explorer_drop_objects(HWND under, const char16_t* names, POINT point, uint32_t shift) {
    int n = 0;
    HWND w = under;
    for (; w && !(n = gui_wndproc_object(w)); w = parent_if_child(w)) {
    }
    if (!n) return 0;
    POINT p = point;
    ScreenToClient(w, &p);
    temps_node extra;
    drop_objects_items(&extra, names, p, shift);
    int answer = explorer_drop_objects_post(n, EV_DROP_OBJECTS, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return answer;
}

void explorer_gui_drop_install() { explorer_gui_drop_hook = explorer_drop_objects; }
