// The Find engine over an edit window's lines: a replacement goes through
// the line buffer so that it is undone like typing, and Replace All is one
// undo group.
#include "editor_find.h"
#include "utf8form.h"
#include <string>
#include "edit_buffer.h"
#include "find_lines.h"
#include "find_state.h"
#include "../platform/dialogs/questions.h"

namespace {

// The callbacks from here to group_undo get the edit_text back from the untyped context that
// lines_of stores.
long text_count(void* c) { return edit_line_count(static_cast<edit_text*>(c)); }

const char32_t* text_line(void* c, long row, size_t* n) {
    // The characters are not copied: the pointer handed out is into the string itself and holds
    // only until that line changes.
    const std::u32string& l = edit_line_at(static_cast<edit_text*>(c), row);
    *n = l.size();
    return l.data();
}

bool text_hidden(void* c, long row) {
    edit_text* t = static_cast<edit_text*>(c);
    // The fold list may be shorter than the text; a row past its end counts as shown.
    return row >= 0 && size_t(row) < t->fold.size() && t->fold[size_t(row)] != 0;
}

// Replacements in one row share the line buffer, which is committed only when another row is asked
// for. The column counts in the buffer as it now stands: once 3 characters have become 5, what
// follows them in that row is 2 further right.
bool text_replace(void* c, long row, size_t column, size_t length, const char32_t* text, size_t n) {
    edit_text* t = static_cast<edit_text*>(c);
    if (t->read_only) return false;
    if (t->buffered_row != row) {
        // The old line is committed before the cursor leaves it, and the cursor is placed before
        // edit_line_begin, which is told no row of its own.
        edit_line_commit(t);
        t->cursor_row = row;
        t->cursor_column = long(column);
        edit_line_begin(t);
    }
    // A column equal to the size is allowed and appends; beyond it, replace would throw.
    if (column > t->buffer.size()) return false;
    t->buffer.replace(column, length, text, n);
    t->modified |= 1;
    return true;
}

void group_begin(void* c) { undo_group_open(static_cast<edit_text*>(c)); }
void group_end(void* c) {
    edit_text* t = static_cast<edit_text*>(c);
    // The last line replaced in is still in the buffer; committed after the close, it would fall
    // outside the group.
    edit_line_commit(t);
    undo_group_close(t);
}
void group_undo(void* c) {
    edit_text* t = static_cast<edit_text*>(c);
    // The group has to be closed first, so that the single undo step takes back all of it.
    group_end(c);
    editor_undo_step(t, 1);
}

find_lines lines_of(edit_text* t) {
    find_lines l = {};
    l.context = t;
    l.count = text_count;
    l.line = text_line;
    l.hidden = text_hidden;
    l.replace = text_replace;
    l.group_begin = group_begin;
    l.group_end = group_end;
    l.group_undo = group_undo;
    l.listed = true;
    return l;
}

bool find_next(edit_text* t, int direction) {
    find_lines l = lines_of(t);
    long r0, c0, r1, c1;
    // the match selected at the cursor is not found again
    bool skip = edit_char_selection(t, &r0, &c0, &r1, &c1) && r0 == t->cursor_row && c0 == t->cursor_column;
    find_match m;
    // Finding nothing still counts as handled, and the cursor, selection and line buffer are left
    // as they were.
    if (!editor_find_next(&l, false, direction, t->cursor_row, t->cursor_column, skip, &m)) return true;
    edit_line_commit(t);
    edit_char_selection_clear(t);
    edit_move_cursor(t, m.row, m.column);
    if (m.length) {
        t->char_selection = true;
        t->block = false;
        t->select_row = m.row;
        // The end is exclusive: a match of 3 at column 4 leaves the cursor at 4 and the selection
        // end at 7. An empty match only moves the cursor.
        t->select_column = m.column + long(m.length);
    }
    return true;
}

// A text asked for on the terminal, starting from the one kept; false when cancelled.
bool ask(const char16_t* prompt, const char32_t* (*view)(size_t*), std::u32string* out) {
    size_t n = 0;
    const char32_t* now = view(&n);
    std::u16string v;
    for (size_t i = 0; now && i < n; i++) utf16_append(v, now[i]);
    if (ask_text(0, u"Find", prompt, &v) != IDOK) return false;
    out->clear();
    for (size_t i = 0; i < v.size(); i++) {
        char32_t c = v[i];
        // A character above U+FFFF went into the prompt as two units and is joined again here;
        // half a pair on its own is kept as it is.
        if (utf16_high(c) && i + 1 < v.size() && utf16_low(v[i + 1]))
            c = utf16_join(c, v[++i]);
        *out += c;
    }
    return true;
}

}  // namespace

bool editor_find_command(edit_text* t, int32_t code) {
    switch (code) {
        case -37:    // SC
        case -38: {  // RP
            std::u32string what, with;
            // Both texts are asked for before either is stored, so cancelling the second prompt
            // keeps the old search text too.
            if (!ask(u"Find what:", search_text_view, &what)) return true;
            if (code == -38 && !ask(u"Replace with:", replace_text_view, &with)) return true;
            // The two setters report differently: zero is success here, true is success for the
            // replacement.
            if (search_set_text(what.data(), what.size()) != 0) return false;
            if (code == -38 && !replace_set_text(with.data(), with.size())) return false;
            return find_next(t, 1);
        }
        case -39: return find_next(t, 1);   // NX
        case -40: return find_next(t, -1);  // PV
        case -41: {                          // RT
            if (t->read_only) return false;
            find_lines l = lines_of(t);
            edit_char_selection_clear(t);
            bool done = editor_replace_at_cursor(&l, t->cursor_row, t->cursor_column);
            return done;
        }
        case -42: {  // RA
            if (t->read_only) return false;
            long row = t->cursor_row, column = t->cursor_column, top = t->top, left = t->left;
            find_lines l = lines_of(t);
            edit_char_selection_clear(t);
            long done = editor_replace_all(&l);
            // The replacements moved the cursor, so the last line is committed before it goes
            // back; top and left follow the move, which may scroll.
            edit_line_commit(t);
            edit_move_cursor(t, row, column);
            t->top = top, t->left = left;
            // No match at all is 0 and counts as done; only a negative result fails.
            return done >= 0;
        }
        default: return false;
    }
}
