// The session's Find: the log's lines given to the Find engine top row first
// (the oldest line), replacements made in changed copies so that the log's
// own text is untouched until the lines run or are undone.
#include "session_find.h"
#include "find_lines.h"
#include "find_state.h"
#include "input_limit.h"
#include "session_input.h"
#include "session_log.h"
#include "session_paste.h"
#include "session_view.h"
#include "../platform/dialogs/questions.h"

// Lets the Find engine walk the log from its oldest line down, although the log numbers lines from
// the newest. Three callbacks supply the count, the text and the replacement, converting rows to
// lines on the way. A match becomes the selection with the caret at its start, where a following
// replace looks for it. Replacements go into the edit buffer of the current line, so changing
// lines first ends the edit in progress.
session_selection_record session_selection = {};

namespace {

long line_of_row(long row) { return session.line_count - row - 1; }
long row_of_line(long line) { return session.line_count - line - 1; }

long log_count(void*) { return session.line_count; }

// The engine gets an empty text in place of a null pointer.
const char32_t* log_text(void*, long row, size_t* n) {
    const char32_t* t = session_line_text(line_of_row(row), n);
    return t ? t : U"";
}

// Staying on the same line keeps its edit open, so several replacements in one line gather in one
// buffer.
void go_to_line(long line) {
    if (line != session.current_line) {
        session_end_line_edit();
        session.current_line = line;
    }
}

// A replacement goes into the line buffer: the line becomes a changed copy.
bool log_replace(void*, long row, size_t column, size_t length, const char32_t* text, size_t n) {
    // The line must be current before its edit begins, since the buffer belongs to the current
    // line. False from the last step stops further replacing, but the replacement just made
    // stands.
    go_to_line(line_of_row(row));
    session.caret_column = long(column);
    session_begin_line_edit();
    edit_line* l = session_line_buffer();
    if (!l || column > l->length) return false;
    if (!edit_line_splice(l, column, length, text, n)) return false;
    l->state[LE_UNCHANGED] = 0;
    line_set_caret(l, int(column), 0);
    session.redraw = 1;
    // past the changed lines' room the replacing stops
    return session_input_room();
}

find_lines log_lines() {
    find_lines t = {};
    t.count = log_count;
    t.line = log_text;
    t.replace = log_replace;
    t.listed = true;
    return t;
}

}  // namespace

// Asks for a redraw when there was something to remove.
void session_selection_clear() {
    if (!session_selection_empty()) session.redraw = 1;
    session_selection = {};
}

bool session_selection_empty() {
    return session_selection.start_row == session_selection.end_row &&
           session_selection.start_column == session_selection.end_column;
}

bool session_selection_covers(long line, long column) {
    if (session_selection_empty()) return false;
    const session_selection_record& s = session_selection;
    long row = row_of_line(line);
    long r0 = s.start_row, c0 = s.start_column, r1 = s.end_row, c1 = s.end_column;
    // A selection made backwards is put in order first. From row 2, column 5 to row 4, column 3 it
    // covers row 2 from column 5, all of row 3, and columns 0 to 2 of row 4. As a block it covers
    // columns 3 and 4 in all three rows.
    if (r0 > r1 || (r0 == r1 && c0 > c1)) {
        long t = r0; r0 = r1; r1 = t;
        t = c0; c0 = c1; c1 = t;
    }
    if (row < r0 || row > r1) return false;
    if (s.block) {
        long lo = c0 < c1 ? c0 : c1, hi = c0 < c1 ? c1 : c0;
        return column >= lo && column < hi;
    }
    if (row == r0 && column < c0) return false;
    if (row == r1 && column >= c1) return false;
    return true;
}

bool session_search(int direction, bool quiet) {
    session_end_line_edit();
    find_lines t = log_lines();
    long row = row_of_line(session.current_line), column = session.caret_column;
    // the match already selected at the caret is not found again
    bool skip = !session_selection_empty() && session_selection.start_row == row &&
                session_selection.start_column == column && direction < 0;
    find_match m;
    // The sign is turned because newer lines have higher rows: direction −1 searches down the
    // rows. A result of 0 alone brings the message; other failures return quietly.
    int r = editor_search(&t, quiet, -direction, row, column, skip, &m);
    if (r == 0 && !quiet)
        MessageBoxW(0, direction < 0 ? u" No Match" : u" No Match ", u"Tavrel APL-64", MB_OK);
    if (r != 1) return false;
    go_to_line(line_of_row(m.row));
    session.caret_column = m.column;
    session_selection = {m.column, m.row, m.column + long(m.length), m.row, 0};
    session_scroll_caret_into_view();
    session.redraw = 1;
    return true;
}

bool session_replace() {
    session_selection_clear();
    find_lines t = log_lines();
    bool done = editor_replace_at_cursor(&t, row_of_line(session.current_line), session.caret_column);
    session.redraw = 1;
    return done;
}

// Replacing moves the current line along, so the caret's place is kept and restored; going back
// also ends the edit of the last changed line.
long session_replace_all() {
    size_t n;
    if (!find_pattern_ready() || !replace_text_view(&n)) return 0;
    session_selection_clear();
    long line = session.current_line, column = session.caret_column;
    find_lines t = log_lines();
    long done = editor_replace_all(&t);
    go_to_line(line);
    session.caret_column = column;
    session.redraw = 1;
    return done;
}
