// Copy and paste of a variable's value through the clipboard, run under the
// editor's trap so that an error in a name or a conversion ends only the
// command.
#include "object_clipboard.h"
#include "../apl/dudav/src/editobj.h"
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/heap.h"
#include "../apl/dudav/src/names.h"
#include "../apl/dudav/src/root.h"
#include "../gui/clipboard_value_hooks.h"

namespace {

struct clip_job {
    const char32_t* name;
    size_t n;
    int error;
};

// The variable's node in the current namespace, or null.
pocket* variable_node(const char32_t* s, size_t n) {
    temps_node hold;
    pocket* text = pocket_alloc(ET_WCHAR32, 1, n);
    for (size_t i = 0; i < n; i++) static_cast<char32_t*>(pocket_data(text))[i] = s[i];
    temps_push(&hold, text);
    pocket* node = symbol_lookup(pocket_data(as_pocket(hold.pocket)), n, ET_WCHAR32, lookup_no_insert, hold.pocket);
    temps_release_above(hold.link);
    return node && sn_class(node) == NC_VARIABLE && is_pocket_word(sn_value(node)) ? node : nullptr;
}

void copy_step(void* ctx) {
    auto* j = static_cast<clip_job*>(ctx);
    long at = edit_enter_name_space(j->name, j->n);
    pocket* node = at < 0 ? nullptr : variable_node(j->name + at, j->n - size_t(at));
    j->error = node ? clipboard_value_offer(sn_value(node)) : int(ERR_VALUE);
    if (at > 0) pop_space_frame();
}

void paste_step(void* ctx) {
    auto* j = static_cast<clip_job*>(ctx);
    long at = edit_enter_name_space(j->name, j->n);
    if (at < 0 || !variable_node(j->name + at, j->n - size_t(at))) {
        j->error = int(ERR_VALUE);
        if (at > 0) pop_space_frame();
        return;
    }
    temps_node hold;
    temps_push(&hold, clipboard_value_read());
    if (!hold.pocket) {
        j->error = int(ERR_NONCE);
    } else if (pocket* node = variable_node(j->name + at, j->n - size_t(at))) {
        // looked up again: the read may have moved the heap
        word old = sn_value(node);
        sn_value(node) = hold.pocket;
        hold.pocket = 0;
        release_word(old);
    }
    temps_release_above(hold.link);
    if (at > 0) pop_space_frame();
}

int run(void (*step)(void*), const char32_t* name, size_t n) {
    if (!n) return int(ERR_VALUE);
    clip_job j{name, n, 0};
    uint32_t e = edit_run_trapped(step, &j);
    return e ? int(e) : j.error;
}

}  // namespace

int object_value_to_clipboard(const char32_t* name, size_t n) { return run(copy_step, name, n); }
int object_value_from_clipboard(const char32_t* name, size_t n) { return run(paste_step, name, n); }
