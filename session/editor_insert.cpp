// Inserting a new member into a script window where the outline places it.
#include "editor_insert.h"
#include <algorithm>
#include "editor.h"
#include "outline_pane.h"

long editor_member_row(const outline_items& list, long line, unsigned kind) {
    // constructors and operators are ∇ functions to the outline
    unsigned k = kind == OK_CONSTRUCTOR || kind == OK_OPERATOR ? unsigned(OK_FUNCTION) : kind;
    long at = outline_first_of_kind_in_container(list, line, k, OK_CONTAINER);
    if (at >= 0) return at;
    return std::max(1L, line);
}

std::vector<std::u32string> editor_member_lines(unsigned kind, const std::u32string& header, long* offset) {
    *offset = 0;
    switch (kind) {
        case OK_FUNCTION: case OK_OPERATOR: *offset = 1; return {U"∇" + header, U"∇"};
        case OK_CONSTRUCTOR: *offset = 2; return {U"∇" + header, U":Implements Constructor", U"∇"};
        case OK_FIELD: return {U":Field " + header};
        case OK_PROPERTY: *offset = 1; return {U":Property " + header, U":EndProperty"};
        case OK_CLASS: *offset = 1; return {U":Class " + header, U":EndClass"};
        default: return {};
    }
}

bool editor_insert_text_at(int index, long row, const std::vector<std::u32string>& text, long offset) {
    edit_window* w = editor_window_at(index);
    if (!w || text.empty() || w->text.read_only) return false;
    edit_text* t = &w->text;
    bool opened = undo_group_open(t);
    edit_char_selection_clear(t);
    edit_selection_clear(t);
    // a cursor mark, so that undoing comes back to where the caret stood
    t->group->push_back(undo_record{UNDO_CURSOR, t->cursor_row, t->cursor_column, 0, {}, {}, {}});
    // and Escape comes back to it before it closes the window
    t->back.emplace_back(t->cursor_row, t->cursor_column);
    edit_line_commit(t);
    long count = edit_line_count(t);
    row = std::clamp(row, 1L, std::max(1L, count - 1));
    // the lines go in after the row above
    edit_move_cursor(t, row - 1, 0);
    edit_paste_lines(t, text);
    edit_move_cursor(t, row + std::clamp(offset, 0L, long(text.size()) - 1), 0);
    if (opened) undo_group_close(t);
    return true;
}

bool editor_open_at(int index, long line, const std::u32string& header, unsigned kind, int) {
    edit_window* w = editor_window_at(index);
    if (!w) return false;
    long offset = 0;
    std::vector<std::u32string> text = editor_member_lines(kind, header, &offset);
    if (text.empty()) return false;
    if (line < 0) line = w->text.cursor_row;
    return editor_insert_text_at(index, editor_member_row(editor_window_outline(w), line, kind), text, offset);
}
