// Trace windows after an error: one for each suspended defined function and
// named dfn of the newest stack level that has none, newest on top; a frame
// that leaves the stack takes its window along.
#include "tracer.h"
#include <string>
#include <vector>
#include "../apl/dudav/src/dfntrace.h"
#include "../apl/dudav/src/frameview.h"
#include "../apl/dudav/src/names.h"
#include "../apl/dudav/src/si.h"
#include "config_lookup.h"
#include "editor.h"

namespace {

struct wanted {
    int64_t index;  // traceable frame from the top
    std::u32string name;
    long line;
};

void show_line(word key, int64_t line) { tracer_show_line(int(key), long(line)); }
void activate(word key) { editor_make_current(int(key)); }
void frame_left(word key) { tracer_close(int(key)); }

}  // namespace

bool trace_on_error_wanted() { return config_int_default(u"TRACE_ON_ERROR", 0) != 0; }

int tracer_open_on_error() {
    std::vector<wanted> list;
    for (int64_t i = 0;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) break;
        if (i > 0 && frame_is_suspended(f)) break;  // an older level
        if (frame_tracer_key(f)) break;              // this one and those below have theirs
        pocket* node = frame_function_name(f);
        if (!node) continue;                         // an unnamed dfn gets none
        std::u32string name;
        for (const char16_t* t = sn_name(node); *t; t++) name += char32_t(*t);
        list.push_back({i, name, long(frame_current_line(f))});
    }
    int opened = 0;
    // the oldest first, so that the newest ends on top
    for (auto at = list.rbegin(); at != list.rend(); ++at) {
        int key = editor_open_trace(at->name.data(), at->name.size(), at->line);
        if (key <= 0) continue;
        pocket* f = traceable_frame(at->index);  // opening allocates: found afresh
        if (f) frame_set_tracer_key(f, word(key));
        opened++;
    }
    return opened;
}

void tracer_install() {
    dfn_trace_windows.tracer_show_line = show_line;
    dfn_trace_windows.wm_activate_window = activate;
    trace_window_update_hook = frame_left;
}
