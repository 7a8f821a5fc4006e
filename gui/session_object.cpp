// The Session object: a record of class Session over the session frame,
// linked to the session namespace so that ⎕SE names it.
#include "session_object.h"
#include "coords.h"
#include "gui_model.h"
#include "nspath.h"

bool gui_current_is_scaled_pixel() {
    int n = session_object_number();
    return n > 0 && gui_effective_coord(n) == CM_SCALED;
}

int session_object_number() {
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t)) return 0;
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_class_of(k) == GC_SESSION) return k;
    return 0;
}

int session_object_make(uintptr_t frame) {
    if (!session_namespace()) return 0;
    gui_table_check();
    int n = session_object_number();
    if (!n) {
        n = gui_new_record(GC_SESSION, 1, gui_text_value(u"⎕SE"));
        // reached as ⎕SE, never among the root's children
        gui_head(n)[H_PARENT] = 0;
    }
    // a clear gives the session a new namespace
    if (gui_object_of_space(session_namespace()) != n) gui_link_space(session_namespace(), n);
    if (frame && gui_window_handle(n) != frame) gui_window_adopt(n, frame);
    return n;
}
