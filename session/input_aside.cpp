// The input line set aside while another thread's output is written, and
// put back under that output with its prompt, typed text and caret; a thread
// that stops and takes the session gets the typed text at its own prompt.
#include "input_aside.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "session_input.h"
#include "session_log.h"
#include "session_view.h"

namespace {

struct held_text {
    char32_t* text = nullptr;
    size_t n = 0;
    bool keep(const char32_t* t, size_t count) {
        void* p = realloc(text, (count ? count : 1) * sizeof(char32_t));
        if (!p) return false;
        text = static_cast<char32_t*>(p);
        if (count) memcpy(text, t, count * sizeof(char32_t));
        n = count;
        return true;
    }
};

held_text own, typed;
bool holds = false, holds_typed = false;
int32_t typed_state[8];
long caret = 0, left = 0;

}  // namespace

bool session_input_set_aside() {
    holds = false;
    if (session.current_line != 0) return false;
    session_end_line_edit();
    log_line* l = session_line(0);
    if (!l || (l->flags & LINE_INSERTED) || session.modified_count > (l->mod ? 1 : 0)) return false;
    if (!own.keep(l->text, l->text ? l->length : 0)) return false;
    holds_typed = l->mod != nullptr;
    if (holds_typed) {
        if (!typed.keep(l->mod->copy.text, l->mod->copy.length)) return false;
        memcpy(typed_state, l->mod->copy.state, sizeof typed_state);
        session_revert_line(0);
    }
    caret = session.caret_column;
    left = session.left_column;
    holds = true;
    // the output starts where the prompt was
    session_line_set_text(l, U"", 0);
    session.caret_column = 0;
    session.left_column = 0;
    session.redraw = 1;
    return true;
}

namespace {

// The typed text as the newest line's changed copy, caret and all.
void restore_typed() {
    modified_line* m = modified_line_create(0);
    if (!m) return;
    edit_line_free(&m->copy);
    if (!edit_line_init(&m->copy, typed.text, typed.n, session.cols)) {
        session_revert_line(0);
        return;
    }
    memcpy(m->copy.state, typed_state, sizeof typed_state);
    session_begin_line_edit();
}

}  // namespace

void session_input_to_this_prompt() {
    if (!holds || !holds_typed) return;
    session_end_line_edit();
    session.current_line = 0;
    if (!session_line(0)) return;
    holds_typed = false;
    session.caret_column = caret;
    session.left_column = left;
    session.redraw = 1;
    restore_typed();
    // what comes back later is the prompt alone (its blanks may be only the caret's)
    caret = std::max(long(own.n), long(session_prompt_column()));
    left = 0;
}

void session_input_put_back() {
    if (!holds) return;
    holds = false;
    session_end_line_edit();
    session.current_line = 0;
    size_t n = 0;
    session_line_text(0, &n);
    if (n || session.caret_column > 0) session_new_line();  // output left its line open
    log_line* l = session_line(0);
    if (!l) return;
    session_line_set_text(l, own.text, own.n);
    l->flags |= LINE_WRITTEN;
    session.caret_column = caret;
    session.left_column = left;
    session.redraw = 1;
    if (holds_typed) restore_typed();
}
