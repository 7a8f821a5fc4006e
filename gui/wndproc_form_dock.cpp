// The form procedure's rows for the docking engine: the caption bar a
// dockable object's window gets, and the floating placement the object keeps
// itself (saved with it), not in the session's store.
#include "dock_state.h"
#include "geometry.h"
#include "gui_model.h"
#include "wndproc_internal.h"

namespace {

// Docker flags of the caption bar: hidden caption and no hide item for a
// band or a control; min, max and close buttons, dockable, for a form.
constexpr unsigned GM_DOCK_ITEM_INFO = 3124;
constexpr uint32_t BAR_CAPTION = 0x100200, FORM_CAPTION = 24702, DOCKER_DOCKABLE = 0x8;

// Whether the object's window is registered with the engine as a docker.
bool is_docker(HWND w, int n) { return dock_engine.docker_set && dock_engine.docker_set(w, n, -1); }

}  // namespace

bool form_dock_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    switch (msg) {
        case GM_DOCK_CAPTION: {
            int n = t->object, cls = t->cls;
            bool bar = gui_class_of(gui_parent_of(n)) == CC_COOLBAR || (cls != GC_FORM && cls != GC_SUBFORM);
            uint32_t style = bar ? BAR_CAPTION : FORM_CAPTION;
            // whether it may be dragged stays as Dockable says
            *r = is_docker(w, n) && dock_engine.docker_flags && dock_engine.docker_flags(n, style, style & ~DOCKER_DOCKABLE);
            return true;
        }
        case GM_DOCK_SAVE_STATE:
            // sent to every window under the one saved: only a docker keeps a placement
            if (is_docker(w, t->object)) dock_save_placement(t->object, w, DOCK_OWN_KEY);
            *r = 0;
            return true;
        case GM_DOCK_FLOAT_KEEPS:
            // floating out: the object keeps where it floats
            if (!is_docker(w, t->object)) return false;
            dock_save_placement(t->object, w, DOCK_OWN_KEY);
            *r = 1;
            return true;
        case GM_DOCK_FLOAT_RECT:
            if (auto* rect = reinterpret_cast<RECT*>(lp)) dock_object_default_rect(t->object, DOCK_OWN_KEY, rect, nullptr);
            *r = 1;
            return true;
        case GM_DOCK_ITEM_INFO: {
            // a docker tells whether the item asked of it (lParam when positive, else wParam) is there
            if (!is_docker(w, t->object)) {
                *r = 0;
                return true;
            }
            int64_t item = lp > 0 ? int64_t(lp) : int64_t(wp);
            *r = item > 0 && item < gui_object_limit() && gui_head(int(item)) ? 1 : -1;
            return true;
        }
        default: wndproc_rows_passed(t, ROWS_FORM_DOCK); return false;
    }
}
