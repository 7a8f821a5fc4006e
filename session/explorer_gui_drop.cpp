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
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 3; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 3; i++) {
        pocket* v;
        if (i == 0) {
            v = gui_names_matrix(names);
        } else if (i == 1) {
            v = pocket_alloc(ET_FLOAT64, 1, 2);
            v->w[0] = 2;
            static_cast<double*>(pocket_data(v))[0] = p.y;
            static_cast<double*>(pocket_data(v))[1] = p.x;
        } else {
            v = int_scalar_from_i64(shift);
        }
        // made before the cell is found: making it may move the vector
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    }
    int answer = explorer_drop_objects_post(n, EV_DROP_OBJECTS, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return answer;
}

void explorer_gui_drop_install() { explorer_gui_drop_hook = explorer_drop_objects; }
