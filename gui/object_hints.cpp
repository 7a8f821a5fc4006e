// Hints: an object's Hint shown in the object its nearest HintObj names (as
// its Text, else its Caption), and cleared there; menus show theirs as
// their entries are selected.
#include "object_hints.h"

#include "editobj.h"
#include "gui_model.h"
#include "gui_texts.h"
#include "menu_objects.h"
#include "../platform/windows/menu.h"

namespace {

constexpr int ID_HINTOBJ = 213;
constexpr unsigned FIRST_WINDOW_LIST_ID = 0x4000;   // menu ids the MDI window list takes

int shown_by = 0;            // the object showing the last hint
int32_t shown_by_serial = 0;

struct hint_job {
    int target, prop;
    int source;   // the object whose Hint is shown, 0 to clear
};

void hint_step(void* ctx) {
    auto* j = static_cast<hint_job*>(ctx);
    word v = j->source && gui_given(j->source, PX_HINT) ? gui_value(j->source, REC_PROPS + PX_HINT) : 0;
    pocket* text = v && gui_is_text(v) ? add_ref(as_pocket(v)) : add_ref(shared_empty_char());
    text_apply(j->target, j->prop, text);
}

// Writes the hint (or clears it) in the target; an error there gives no hint.
void write_hint(int target, int source) {
    int32_t* h = gui_head(target);
    if (!h) return;
    int cls = h[H_CLASS];
    int prop = gui_class_has_property(cls, PX_TEXT) ? PX_TEXT : gui_class_has_property(cls, PX_CAPTION) ? PX_CAPTION : -1;
    if (prop < 0) return;
    hint_job j{target, prop, source};
    edit_run_trapped(hint_step, &j);
}

}  // namespace

bool (*hint_status_busy)() = nullptr;

int gui_hint_object(int n) {
    for (int guard = 0; n > 0 && guard < 1 << 16; guard++) {
        int32_t* h = gui_head(n);
        if (!h) return 0;
        word v = gui_other_value(n, ID_HINTOBJ);
        if (v && is_pocket_word(v) && pocket_element_count(as_pocket(v))) return gui_object_of_value(v);
        if (h[H_CLASS] == GC_ROOT || h[H_PARENT] == n) return 0;
        n = h[H_PARENT];
    }
    return 0;
}

void gui_show_hint(int n) {
    if (!n) {
        if (shown_by && gui_head(shown_by) && gui_head(shown_by)[H_SERIAL] == shown_by_serial) write_hint(shown_by, 0);
        shown_by = 0;
        return;
    }
    int target = gui_hint_object(n);
    if (!target) return;
    shown_by = target;
    shown_by_serial = gui_head(target)[H_SERIAL];
    write_hint(target, n);
}

void gui_menu_select_hint(WPARAM wp, LPARAM lp) {
    unsigned id = unsigned(wp & 0xFFFF), flags = unsigned((wp >> 16) & 0xFFFF);
    if (flags == 0xFFFF && !lp) {
        gui_show_hint(0);   // the menu closed
        return;
    }
    if (flags & (MF_SYSMENU | MF_GRAYED | MF_DISABLED)) {
        gui_show_hint(0);
        return;
    }
    int n = 0;
    if (flags & MF_POPUP) {
        // a popup entry names its place: the Menu whose submenu sits there
        HMENU sub = GetSubMenu(HMENU(lp), int(id));
        for (int k = 2; sub && k < gui_object_limit() && !n; k++)
            if (gui_head(k) && gui_head(k)[H_CLASS] == GC_MENU && gui_menu_handle(k) == uintptr_t(sub)) n = k;
    } else if (id > 0 && id < FIRST_WINDOW_LIST_ID && gui_head(int(id))) {
        n = int(id);
    }
    if (n) gui_show_hint(n);
}
