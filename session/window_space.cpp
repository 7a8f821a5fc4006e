// The namespace of an edit or trace window, made current for what reads the
// window's names as the window does, or named before a name.
#include "window_space.h"
#include "editobj.h"
#include "frameview.h"
#include "names.h"
#include "nspath.h"
#include "editor.h"

namespace {

// A trace window's frame's function lives in a namespace of its own; null
// for other windows (their namespace is their name's).
pocket* trace_home(const edit_window* w) {
    if (w->text.window_kind != WK_TRACE) return nullptr;
    pocket* f = window_frame(word(w->key));
    pocket* node = f ? frame_function_name(f) : nullptr;
    return node ? node_owner_space(node) : nullptr;
}

// A namespace's path ("#.ns.sub") into path; its length, 0 when too long.
constexpr size_t PATH_MAX_UNITS = 1024;
uint64_t path_of(pocket* ns, char16_t* path) {
    uint64_t n = space_path_length(ns);
    if (n > PATH_MAX_UNITS) return 0;
    write_space_path(ns, path + n);
    return n;
}

}  // namespace

namespace {

struct enter_job {
    const edit_window* w;
    bool pushed;
};

void enter_step(void* context) {
    enter_job* j = static_cast<enter_job*>(context);
    const edit_window* w = j->w;
    if (w->text.window_kind != WK_TRACE) {
        j->pushed = edit_enter_name_space(w->name.data(), w->name.size()) > 0;
        return;
    }
    pocket* ns = trace_home(w);
    if (!ns || ns == current_space()) return;
    push_space_frame();
    j->pushed = true;
    // the frame's push may move the heap: the namespace is found again
    ns = trace_home(w);
    if (ns) set_current_space(as_word(ns));
}

}  // namespace

bool window_space_enter(const edit_window* w) {
    if (!w || w->file) return false;
    // under the editor's trap: callers keep things an error must not jump over
    enter_job j{w, false};
    if (edit_run_trapped(enter_step, &j)) return false;
    return j.pushed;
}

long window_space_prefix(const edit_window* w, char32_t* out, size_t cap) {
    if (!w || w->file) return 0;
    if (w->text.window_kind != WK_TRACE) {
        size_t dot = w->name.rfind(U'.');
        size_t n = dot == std::u32string::npos ? 0 : dot + 1;
        if (n > cap) return -1;
        for (size_t i = 0; i < n; i++) out[i] = w->name[i];
        return long(n);
    }
    pocket* ns = trace_home(w);
    if (!ns || ns == current_space()) return 0;
    // names are read from the current namespace: the path below it
    static char16_t mine[PATH_MAX_UNITS], here[PATH_MAX_UNITS];
    uint64_t n = path_of(ns, mine), h = path_of(current_space(), here);
    if (!n || !h || n <= h + 1 || mine[h] != u'.') return -1;
    for (uint64_t i = 0; i < h; i++)
        if (mine[i] != here[i]) return -1;
    uint64_t k = n - h - 1;
    if (k + 1 > cap) return -1;
    for (uint64_t i = 0; i < k; i++) out[i] = mine[h + 1 + i];
    out[k] = U'.';
    return long(k + 1);
}
