// The interpreter options the session applies whenever they are loaded: the
// completion settings, and whether edit windows show their status line
// (and their frames' status bars).
#include "completion_popup.h"
#include "editor.h"
#include "editor_status_bars.h"
#include "options.h"

bool editor_status_line_shown = true;

void session_options_loaded(const interpreter_options& o) {
    completion_popup_apply(o);
    editor_status_line_shown = o.status_on_edit != 0;
    // frames on the layer gain or lose their status bars
    editor_for_each_window(editor_status_bar_apply, o.status_on_edit);
}

static const int installed = (options_loaded_hook = session_options_loaded, 0);
