// Find and replace over a text of lines: the walk over rows from a cursor
// with wrapping, NX and PV, RT at the cursor, and RA as one undoable step.
#include "find_lines.h"
#include "find_pattern.h"
#include "find_state.h"
#include "../platform/dialogs/questions.h"

bool find_wrapped_note = false;
bool find_wrap_box = false;
int find_busy_count = 0;

namespace {

constexpr long ROWS_BETWEEN_INTERRUPT_LOOKS = 1024;  // tuned: a look costs little, rows can be many

bool row_searchable(const find_lines* t, long row) {
    if (!t->hidden || !t->listed || (find_state.options & FIND_HIDDEN_LINES)) return true;
    return !t->hidden(t->context, row);
}

// The stretch [from, to) of a line: the match position (−1 none, −2 cancelled).
long search_stretch(const char32_t* s, size_t n, size_t from, size_t to, int direction, size_t* length) {
    if (to > n) to = n;
    if (from >= to) return -1;
    if (find_state.anchored) {
        // a pattern tied to the line start matches only at column 0
        if (from != 0) return -1;
        return regex_search(find_state.pattern, true, s, n, length, true, 0, to);
    }
    return regex_search(find_state.pattern, false, s, n, length, direction > 0, from, to - from);
}

void busy(int step) {
    find_busy_count += step;
    if (find_busy_count < 0) find_busy_count = 0;
}

}  // namespace

int editor_search(const find_lines* t, bool quiet, int direction, long row, long column, bool skip_selection,
                  find_match* found) {
    if (!find_pattern_ready()) {
        *found = {row, column < 0 ? 0 : column, 0};
        return 1;
    }
    long count = t->count(t->context);
    if (count <= 0) return 0;
    if (row < 0) row = 0;
    if (row >= count) row = count - 1;
    bool wrapped = false, again = false;
    long r = row, seen = 0;
    for (;;) {
        if (row_searchable(t, r)) {
            size_t n = 0;
            const char32_t* s = t->line(t->context, r, &n);
            size_t from = 0, to = n;
            if (r == row && !again) {
                if (direction > 0) from = column < 0 ? 0 : size_t(column) + (skip_selection ? 1 : 0);
                else to = column < 0 ? n : size_t(column);
            }
            size_t length = 0;
            long p = s ? search_stretch(s, n, from, to, direction, &length) : -1;
            if (p == -2) return -1;
            if (p >= 0) {
                *found = {r, p, length};
                if (wrapped && !quiet) {
                    if (find_wrap_box) MessageBoxW(0, u" Search wrapping", u"Tavrel APL-64", MB_OK);
                    else find_wrapped_note = true;
                }
                return 1;
            }
        }
        if (regex_cancel || (++seen % ROWS_BETWEEN_INTERRUPT_LOOKS == 0 && regex_interrupt_test &&
                             regex_interrupt_test())) {
            regex_cancel = 0;
            return -1;
        }
        if (again) return 0;
        r += direction;
        if (r < 0 || r >= count) {
            if (quiet || !(find_state.options & FIND_WRAP)) return 0;
            r = r < 0 ? count - 1 : 0;
            wrapped = true;
        }
        // back at the start row: searched once more, whole
        if (r == row) again = true;
    }
}

bool editor_find_next(const find_lines* t, bool quiet, int direction, long row, long column, bool skip_selection,
                      find_match* found) {
    busy(1);
    find_wrapped_note = false;
    int r = editor_search(t, quiet, direction, row, column, skip_selection, found);
    if (r == 0 && !quiet) MessageBoxW(0, direction < 0 ? u" No Match" : u" No Match ", u"Tavrel APL-64", MB_OK);
    busy(-1);
    return r == 1;
}

bool editor_replace_at_cursor(const find_lines* t, long row, long column) {
    size_t rn;
    const char32_t* repl = replace_text_view(&rn);
    if (!find_pattern_ready() || !repl || row < 0 || column < 0 || row >= t->count(t->context)) return false;
    size_t n = 0;
    const char32_t* s = t->line(t->context, row, &n);
    if (!s || size_t(column) >= n) return false;
    size_t length = 0;
    long p = find_state.anchored ? (column == 0 ? regex_search(find_state.pattern, true, s, n, &length, true) : -1)
                                 : regex_search(find_state.pattern, false, s, n, &length, true, size_t(column), n - size_t(column));
    // the first match from the cursor must start at the cursor
    if (p != column) return false;
    return t->replace(t->context, row, size_t(column), length, repl, rn);
}

long editor_replace_all(const find_lines* t) {
    size_t rn;
    const char32_t* repl = replace_text_view(&rn);
    if (!find_pattern_ready() || !repl) return 0;
    busy(1);
    if (t->group_begin) t->group_begin(t->context);
    long row = 0, column = -1, done = 0;
    bool failed = false;
    find_match m;
    for (;;) {
        int r = editor_search(t, true, 1, row, column, false, &m);
        if (r < 0) {
            failed = true;
            break;
        }
        if (r == 0) break;
        if (!editor_replace_at_cursor(t, m.row, m.column)) {
            // a match that cannot be replaced where it was found: a failure
            failed = true;
            break;
        }
        done++;
        if (find_state.anchored) {
            // a line holds at most one match tied to its start
            if (m.row + 1 >= t->count(t->context)) break;
            row = m.row + 1;
            column = -1;
        } else {
            row = m.row;
            // past the replacement; an empty match with an empty replacement still moves on
            column = m.column + long(rn) + (m.length == 0 && rn == 0 ? 1 : 0);
            size_t n = 0;
            t->line(t->context, row, &n);
            if (column >= long(n)) {
                if (row + 1 >= t->count(t->context)) break;
                row++;
                column = -1;
            }
        }
    }
    if (t->group_end) t->group_end(t->context);
    if (failed && t->group_undo) t->group_undo(t->context);
    busy(-1);
    return failed ? -1 : done;
}

void find_each_match(const int32_t* pattern, bool anchored, const char32_t* text, size_t n,
                     void (*mark)(size_t column, size_t length, void* context), void* context) {
    if (!pattern || !pattern[0]) return;
    size_t at = 0;
    while (at < n) {
        size_t length = 0;
        long p = anchored ? (at == 0 ? regex_search(pattern, true, text, n, &length, true) : -1)
                          : regex_search(pattern, false, text, n, &length, true, at, n - at);
        if (p < 0) return;
        mark(size_t(p), length, context);
        at = size_t(p) + (length ? length : 1);
        if (anchored) return;
    }
}
