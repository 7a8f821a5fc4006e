// The session's commands on what the caret stands on: ED, OF, EP, MV and DD.
#include "session_caret_commands.h"
#include <cstdlib>
#include <string>
#include "edit_buffer.h"
#include "editor.h"
#include "session_commands.h"
#include "session_find.h"
#include "session_input.h"
#include "session_log.h"
#include "session_paste.h"
#include "session_select.h"
#include "session_view.h"
#include "../apl/dudav/src/frameview.h"
#include "../apl/dudav/src/names.h"
#include "../platform/dialogs/questions.h"

int session_edit_lock = 0;

namespace {
constexpr int OPEN_SCRIPT_COMMAND = 16710;  // the menu's Open of a source file
}

namespace {

bool blank_text(const char32_t* t, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (t[i] != U' ' && t[i] != U'\t') return false;
    return true;
}

// The number in a "[n]" at `at`: blanks before the digits and after them,
// at most 31 digits; anything else gives 0.
long line_after_name(const std::u32string& t, size_t at) {
    if (at >= t.size() || t[at] != U'[') return 0;
    size_t i = at + 1, digits = 0;
    while (i < t.size() && t[i] == U' ') i++;
    long line = 0;
    for (; i < t.size() && t[i] >= U'0' && t[i] <= U'9'; i++) {
        if (++digits > 31) return 0;
        line = line > 100000000 ? line : line * 10 + long(t[i] - U'0');
    }
    if (!digits) return 0;
    while (i < t.size() && t[i] == U' ') i++;
    return i < t.size() && t[i] == U']' ? line : 0;
}

bool session_system_name(const std::u32string& name) {
    if (name.empty() || name[0] != U'⎕') return false;
    // ⎕SE and the names under it have their source
    bool se = name.size() >= 3 && (name[1] == U'S' || name[1] == U's') && (name[2] == U'E' || name[2] == U'e') &&
              (name.size() == 3 || name[3] == U'.');
    return !se;
}

void open_at_line(int key, long line) {
    edit_window* w = editor_window_by_key(key);
    if (!w || line <= 0) return;
    long last = edit_line_count(&w->text) - 1;
    w->text.cursor_row = line < last ? line : last;
    w->text.cursor_column = 0;
    if (w->text.cursor_row < w->text.top) w->text.top = w->text.cursor_row;
}

// An empty session line: the function the newest suspension stopped in,
// opened at the line it stopped on.
bool edit_suspended_function() {
    pocket* f = traceable_frame(0);
    if (!f) return false;
    pocket* node = frame_function_name(f);
    if (!node) return false;
    if (!frame_name_holds_owner(f, node)) {
        MessageBoxW(0, u"The value of the name has changed", u"Can't Edit", MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    long line = long(frame_current_line(f));
    std::u32string name;
    for (const char16_t* t = sn_name(node); *t; t++) name += char32_t(*t);
    int key = editor_open(name.data(), name.size(), 0, 0, false, 0);
    if (key <= 0) return false;
    open_at_line(key, line);
    return true;
}

}  // namespace

bool session_edit_at_caret() {
    session_end_line_edit();
    size_t n = 0;
    const char32_t* t = session_line_text(session.current_line, &n);
    if (!t || blank_text(t, n)) {
        if (session.current_line != 0 || !edit_suspended_function()) return false;
        session.redraw = 1;
        return true;
    }
    std::u32string text(t, n);
    std::u32string name = edit_name_at(text, session.caret_column);
    if (name.empty() || session_system_name(name)) return false;
    // the "[n]" after the name that covers the caret
    long line = 0;
    size_t from = size_t(session.caret_column) > name.size() ? size_t(session.caret_column) - name.size() : 0;
    for (size_t at = from; at <= size_t(session.caret_column) && at + name.size() <= text.size(); at++)
        if (text.compare(at, name.size(), name) == 0) {
            line = line_after_name(text, at + name.size());
            break;
        }
    // a name not yet defined opens as a new function, as )ED opens it
    int key = editor_open(name.data(), name.size(), 0, 0, false, 0);
    if (key <= 0) return false;
    open_at_line(key, line);
    session.redraw = 1;
    return true;
}

void session_open_file() {
    session_end_line_edit();
    session_command(OPEN_SCRIPT_COMMAND);
    session.redraw = 1;
}

void session_exit_pane() {
    if (editor_window_count()) editor_cycle(1, true);
    session.redraw = 1;
}

bool session_move_block() {
    size_t n = 0;
    char32_t* text = session_selection_text(&n);
    if (!text) return false;
    int block = session_selection.block;
    session_begin_line_edit();
    if (edit_line* l = session_line_buffer()) session.caret_column = l->state[LE_CARET];
    // rows count from the oldest line: the caret's stays as lines are
    // pasted below it
    long row = session.line_count - session.current_line - 1, column = session.caret_column;
    long lines = session_paste_text(text, n);
    free(text);
    if (lines <= 0) return false;
    if (edit_line* l = session_line_buffer()) session.caret_column = l->state[LE_CARET];
    session_selection = {column, row, session.caret_column, session.line_count - session.current_line - 1, block};
    session.redraw = 1;
    return true;
}
