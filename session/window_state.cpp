// The window-state message: changes a command made to an edit or trace
// window, told to its caption and status texts and to the listener.
#include "window_state.h"
#include <map>
#include "find_lines.h"

void (*window_state_hook)(int key, int code) = nullptr;

namespace {

struct state_texts {
    std::u32string caption, status;
};
std::map<int, state_texts> texts;

}  // namespace

window_state window_state_of(const edit_window* w) {
    window_state s;
    s.modified = w->text.modified;
    s.kind = w->info.kind;
    s.row = w->text.cursor_row;
    s.column = w->text.cursor_column;
    s.fixes = w->fixes;
    return s;
}

void window_state_report(edit_window* w, const window_state& before, int32_t code) {
    // SC RP NX PV RT RA: the search state
    if (code <= -37 && code >= -42) editor_notify_changed(w, WS_SEARCH);
    if (w->fixes != before.fixes) editor_notify_changed(w, WS_FIXED);
    if (bool(w->text.modified) != bool(before.modified)) editor_notify_changed(w, WS_MODIFIED);
    if (w->info.kind != before.kind) editor_notify_changed(w, WS_KIND);
    if (w->text.cursor_row != before.row || w->text.cursor_column != before.column) editor_notify_changed(w, WS_CURSOR);
}

void editor_notify_changed(edit_window* w, int code) {
    if (!w) return;
    if (code == WS_CURSOR && find_wrapped_note) code = WS_CURSOR_WRAPPED;
    state_texts& t = texts[w->key];
    t.caption = editor_title_decoration(w);
    t.status = status_position_text(w);
    if (code == WS_CURSOR_WRAPPED) find_wrapped_note = false;  // the caption has it now
    if (window_state_hook) window_state_hook(w->key, code);
}

std::u32string editor_state_caption(int key) {
    auto at = texts.find(key);
    return at == texts.end() ? std::u32string() : at->second.caption;
}

std::u32string editor_state_status(int key) {
    auto at = texts.find(key);
    return at == texts.end() ? std::u32string() : at->second.status;
}

void editor_state_forget(int key) { texts.erase(key); }
