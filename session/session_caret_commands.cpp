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

int session_edit_lock = 0;

namespace {
constexpr int OPEN_SCRIPT_COMMAND = 16710;  // the menu's Open of a source file
}

bool session_edit_at_caret() {
    session_end_line_edit();
    size_t n = 0;
    const char32_t* t = session_line_text(session.current_line, &n);
    std::u32string name = t ? edit_name_at(std::u32string(t, n), session.caret_column) : std::u32string();
    // a system name has no source to edit
    if (name.empty() || name[0] == U'⎕' || editor_open(name.data(), name.size(), 0, 0, false, 0) <= 0) return false;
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
