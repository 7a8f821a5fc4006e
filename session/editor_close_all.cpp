// Close All Windows: every edit and trace window leaves as its own EP would
// have it leave, a changed one asked about first when the user wants that.
#include "editor.h"

bool editor_close_all_windows(bool ask) {
    // windows leave the list as they close: the index moves only past one kept
    for (int i = 0; edit_window* w = editor_window_at(i);) {
        edit_text* t = &w->text;
        if (t->read_only & 8) {  // its event handler runs: it is not ours to close now
            i++;
            continue;
        }
        int32_t code = -7;
        if (t->window_kind == WK_TRACE) code = -3;  // the window goes, its function stays suspended
        else if (ask && !t->read_only && (t->modified & 1)) {
            editor_make_current(w->key);
            code = editor_ask_save_changes(w);
            if (!code) return false;
        }
        if (!editor_leave(w, code)) {
            // the fix failed: the window stays, showing why, and the rest go on
            editor_make_current(w->key);
            i++;
        }
    }
    return true;
}
