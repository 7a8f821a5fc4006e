// The lines of an edit window and every change to them. Each change leaves
// an undo record whose reversal leaves the opposite record on the other
// chain, so BK and FD walk back and forth through the same history.
#include "edit_buffer.h"
#include <algorithm>
#include "line_edit.h"

namespace {

// What edit_line_at returns for a row outside the text. It returns a reference, so the string must
// outlive the call.
const std::u32string empty_line;
std::vector<std::u32string> cut_lines;  // what DK and the tail cut took, whole lines
// the cut text came from a character selection (a block when cut_block)
bool cut_characters = false, cut_block = false;

// A fresh change empties the redo chain, because the rows in those records belong to a text that
// no longer exists. During a group t->group points at t->undo itself, so both branches below
// append to the same vector.
void push_record(edit_text* t, undo_record r, bool clear_redo = true) {
    // A record that just places the cursor does not count as a change to the text.
    if (r.kind != UNDO_CURSOR) t->modified |= 1;
    if (t->group) t->group->push_back(std::move(r));
    else t->undo.push_back(std::move(r));
    if (clear_redo) t->redo.clear();
}

// Fills in the plain numbers; text, lines and group stay empty for the caller to set.
// UNDO_INSERTED needs count, UNDO_JOINED needs column, UNDO_SPLIT gets by with the row.
undo_record record(int kind, long row, long column = 0, long count = 0) {
    undo_record r;
    r.kind = kind;
    r.row = row;
    r.column = column;
    r.count = count;
    return r;
}

// The raw changes: no undo records, the buffer committed by the caller.
std::vector<std::u32string> raw_cut(edit_text* t, long row, long count) {
    long n = edit_line_count(t);
    if (row < 0 || row >= n || count <= 0) return {};
    // A count that runs past the end is clipped: with 5 lines, row 3 and count 10, two lines are
    // cut.
    count = std::min(count, n - row);
    std::vector<std::u32string> out(std::make_move_iterator(t->lines.begin() + row),
                                    std::make_move_iterator(t->lines.begin() + row + count));
    // lines, fold and marks run in parallel, one entry per line, so the same range must leave all
    // three or later rows would take on their neighbours' folds and marks.
    t->lines.erase(t->lines.begin() + row, t->lines.begin() + row + count);
    t->fold.erase(t->fold.begin() + row, t->fold.begin() + row + count);
    t->marks.erase(t->marks.begin() + row, t->marks.begin() + row + count);
    // Remembered positions follow their lines. After cutting 2 lines at row 3, row 6 becomes 4,
    // row 4 (inside the cut) becomes 3, and row 1 stays.
    for (auto& b : t->back) b.first = b.first >= row + count ? b.first - count : std::min(b.first, row);
    // Zero means the widest line is not known. Typing raises a known width but leaves zero alone.
    t->widest = 0;
    return out;
}

void raw_insert(edit_text* t, long row, const std::vector<std::u32string>& lines) {
    // A row equal to the line count is allowed and appends.
    row = std::clamp(row, 0L, edit_line_count(t));
    t->lines.insert(t->lines.begin() + row, lines.begin(), lines.end());
    // New lines come in visible and unmarked, even between hidden ones.
    t->fold.insert(t->fold.begin() + row, lines.size(), uint8_t(0));
    t->marks.insert(t->marks.begin() + row, lines.size(), uint8_t(0));
    for (auto& b : t->back)
        if (b.first >= row) b.first += long(lines.size());
    t->widest = 0;
}

void raw_split(edit_text* t, long row, long column) {
    std::u32string& l = t->lines[size_t(row)];
    // A column past the end gives an empty second line instead of an out-of-range substr.
    size_t c = std::min(size_t(column), l.size());
    // The tail must be a copy taken before raw_insert, since growing t->lines may move the string
    // that l refers to. "abcdef" at column 2 becomes "ab" and "cdef".
    std::u32string tail = l.substr(c);
    l.resize(c);
    raw_insert(t, row + 1, {tail});
}

void raw_join(edit_text* t, long row) {
    if (row + 1 >= edit_line_count(t)) return;
    t->lines[size_t(row)] += t->lines[size_t(row + 1)];
    raw_cut(t, row + 1, 1);
}

// Bounds the row by the text but the column only from below: the cursor may stand to the right of
// a line's end, and edit_type_char fills the gap with blanks. An empty text gives row 0.
void clamp_cursor(edit_text* t) {
    long n = edit_line_count(t);
    if (t->cursor_row >= n) t->cursor_row = n ? n - 1 : 0;
    if (t->cursor_row < 0) t->cursor_row = 0;
    if (t->cursor_column < 0) t->cursor_column = 0;
}

// Reverses one record; what undoes the reversal goes on `other`.
void reverse(edit_text* t, undo_record r, std::vector<undo_record>* other) {
    // Works on t->lines directly, so the caller commits the buffer first. It does not go through
    // push_record, which would clear the redo chain being walked.
    switch (r.kind) {
        case UNDO_LINE_TEXT: {
            t->cursor_row = r.row;
            t->cursor_column = r.column;
            // After the swap the record holds the text it has just replaced, so the same record
            // serves as its own opposite.
            if (r.row < edit_line_count(t)) std::swap(t->lines[size_t(r.row)], r.text);
            other->push_back(std::move(r));
            break;
        }
        case UNDO_INSERTED: {
            undo_record back = record(UNDO_DELETED, r.row);
            // The lines being removed are kept in the opposite record, which needs them to put the
            // text back.
            back.lines = raw_cut(t, r.row, r.count);
            t->cursor_row = r.row;
            t->cursor_column = 0;
            other->push_back(std::move(back));
            break;
        }
        case UNDO_DELETED: {
            raw_insert(t, r.row, r.lines);
            t->cursor_row = r.row;
            t->cursor_column = 0;
            other->push_back(record(UNDO_INSERTED, r.row, 0, long(r.lines.size())));
            break;
        }
        case UNDO_JOINED:
            // The record's column is the length the first line had before the join, which is where
            // the two lines part again.
            raw_split(t, r.row, r.column);
            other->push_back(record(UNDO_SPLIT, r.row));
            t->cursor_row = r.row + 1;
            t->cursor_column = 0;
            break;
        case UNDO_SPLIT: {
            // The length must be read before the join, as the seam cannot be found afterwards.
            // Joining "ab" and "cdef" keeps column 2.
            long column = long(edit_line_at(t, r.row).size());
            raw_join(t, r.row);
            other->push_back(record(UNDO_JOINED, r.row, column));
            t->cursor_row = r.row;
            t->cursor_column = column;
            break;
        }
        case UNDO_GROUP: {
            undo_record back = record(UNDO_GROUP, r.row);
            // the inner records run newest first; their reversals, in the
            // order made, are the group the other way round
            while (!r.group.empty()) {
                // Taking the newest record first means that each older one finds the text as it
                // was right after its own change, so its row numbers fit again.
                undo_record inner = std::move(r.group.back());
                r.group.pop_back();
                reverse(t, std::move(inner), &back.group);
            }
            other->push_back(std::move(back));
            break;
        }
        // Nothing goes on `other`, as there is no text change to reverse.
        case UNDO_CURSOR:
            t->cursor_row = r.row;
            t->cursor_column = r.column;
            break;
    }
}

}  // namespace

// Starts afresh with a new text. Both histories are dropped, as their row numbers refer to the old
// lines.
void edit_text_load(edit_text* t, const std::vector<std::u32string>& lines) {
    t->lines = lines;
    t->fold.assign(lines.size(), 0);
    t->marks.assign(lines.size(), 0);
    // Typing still in the buffer is thrown away here, not committed; -1 means that no line is
    // being edited.
    t->buffered_row = -1;
    t->buffer.clear();
    t->undo.clear();
    t->redo.clear();
    t->group = nullptr;
    t->cursor_row = t->cursor_column = 0;
    t->anchor = t->selection_height = 0;
    t->selecting = false;
    t->char_selection = t->block = false;
    t->top = t->left = 0;
    t->widest = 0;
    t->modified = 0;
    t->phantom = false;
}

long edit_line_count(const edit_text* t) { return long(t->lines.size()); }

// The line being edited is read from the buffer, so readers see typing that t->lines does not hold
// yet. The reference is good only until the text or the buffer next changes.
const std::u32string& edit_line_at(const edit_text* t, long row) {
    if (row < 0 || row >= edit_line_count(t)) return empty_line;
    if (row == t->buffered_row) return t->buffer;
    return t->lines[size_t(row)];
}

std::vector<std::u32string> edit_all_lines(edit_text* t) {
    // Until the commit, t->lines still has the old text of the line being edited.
    edit_line_commit(t);
    return t->lines;
}

// Makes the cursor's line the buffered one and returns true if it was not so already. The undo
// record is made here, once, with the text as it stood before. Typing "abc" into an empty line
// thus leaves one record, and one undo takes out all three characters.
bool edit_line_begin(edit_text* t) {
    if (t->buffered_row == t->cursor_row && t->buffered_row >= 0) return false;
    edit_line_commit(t);
    if (t->cursor_row >= edit_line_count(t)) {
        // below the last line: a line appears to take the typing
        t->cursor_row = edit_line_count(t);
        raw_insert(t, t->cursor_row, {U""});
        // The new line has a record of its own below the text record, so outside a group one undo
        // empties the line and the next removes it.
        push_record(t, record(UNDO_INSERTED, t->cursor_row, 0, 1));
    }
    // The column is stored as well, so that undo returns the cursor to where the editing began.
    undo_record r = record(UNDO_LINE_TEXT, t->cursor_row, t->cursor_column);
    r.text = t->lines[size_t(t->cursor_row)];
    push_record(t, std::move(r));
    t->buffered_row = t->cursor_row;
    t->buffer = t->lines[size_t(t->cursor_row)];
    t->phantom = false;
    return true;
}

// Writes the buffer back and ends the editing of that line; does nothing to the text when no line
// is buffered. No record is needed, as edit_line_begin has made it. Code that adds or removes
// lines calls this first, otherwise the buffer would later land on whichever line had moved to
// that row.
void edit_line_commit(edit_text* t) {
    if (t->buffered_row >= 0 && t->buffered_row < edit_line_count(t))
        t->lines[size_t(t->buffered_row)] = std::move(t->buffer);
    t->buffer.clear();
    t->buffered_row = -1;
}

// Sets the history aside in group_outer and lets t->undo collect the group's records from empty.
// False means that a group is already open: the caller then joins it and must not close it, hence
// the `opened` flags in the callers.
bool undo_group_open(edit_text* t) {
    if (t->group) return false;
    // Without the commit, edit_line_begin would take the line as already begun and make no record
    // inside the group for further changes to it.
    edit_line_commit(t);
    t->group_outer = std::move(t->undo);
    t->undo.clear();
    t->group = &t->undo;
    return true;
}

// Packs what was collected into one UNDO_GROUP record on top of the restored history, so a single
// undo step reverses all of it.
void undo_group_close(edit_text* t) {
    if (!t->group) return;
    t->group = nullptr;
    std::vector<undo_record> inner = std::move(t->undo);
    t->undo = std::move(t->group_outer);
    t->group_outer.clear();
    if (inner.empty()) return;  // nothing changed: no empty step to undo
    undo_record g = record(UNDO_GROUP, 0);
    g.group = std::move(inner);
    // Pushed directly, as the inner records have already marked the text modified and cleared the
    // redo chain where needed.
    t->undo.push_back(std::move(g));
}

// A nonzero index undoes, zero redoes. The two directions differ only in which chain is read and
// which receives the opposite record. With nothing left, a message is set and the text stays as it
// is, though the line selection is gone.
bool editor_undo_step(edit_text* t, int index) {
    edit_selection_clear(t);
    std::vector<undo_record>& from = index ? t->undo : t->redo;
    std::vector<undo_record>& other = index ? t->redo : t->undo;
    if (from.empty()) {
        t->message = index ? U"There is no more undo history" : U"There is no more redo history";
        return false;
    }
    // The typed text has to be in t->lines before the reversal, or the swap would not carry it
    // into the record for redo.
    edit_line_commit(t);
    undo_record r = std::move(from.back());
    from.pop_back();
    reverse(t, std::move(r), &other);
    // Going back to an earlier state counts as a change too, even if that state is the text as
    // loaded.
    t->modified |= 1;
    clamp_cursor(t);
    edit_scroll_into_view(t);
    return true;
}

// Hands the lines to the caller and leaves no undo record, unlike edit_delete_block.
std::vector<std::u32string> edit_cut_lines(edit_text* t, long row, long count) {
    edit_line_commit(t);
    return raw_cut(t, row, count);
}

// Breaks the cursor's line at the cursor and moves to the start of the second part. Returns
// whether any text moved down, which is false with the cursor at or past the line's end.
bool edit_split_line(edit_text* t) {
    if (t->read_only) return false;
    edit_line_commit(t);
    if (t->cursor_row >= edit_line_count(t)) {
        // Below the last line there is nothing to split yet, so a blank line is added first, with
        // its own record.
        raw_insert(t, edit_line_count(t), {U""});
        push_record(t, record(UNDO_INSERTED, edit_line_count(t) - 1, 0, 1));
        t->cursor_row = edit_line_count(t) - 1;
    }
    long row = t->cursor_row;
    // Has to be worked out before raw_split shortens the line.
    bool moved = size_t(t->cursor_column) < t->lines[size_t(row)].size();
    raw_split(t, row, t->cursor_column);
    push_record(t, record(UNDO_SPLIT, row));
    t->cursor_row = row + 1;
    t->cursor_column = 0;
    edit_scroll_into_view(t);
    return moved;
}

// Appends the next line to the cursor's and leaves the cursor at the seam. On the last line there
// is nothing to join and no record is made.
void edit_join_lines(edit_text* t) {
    if (t->read_only) return;
    edit_line_commit(t);
    long row = t->cursor_row;
    if (row + 1 >= edit_line_count(t)) return;
    // The old length serves twice: as the split point in the undo record and as the new cursor
    // column.
    long column = long(t->lines[size_t(row)].size());
    raw_join(t, row);
    push_record(t, record(UNDO_JOINED, row, column));
    t->cursor_column = column;
}

// Opens a blank line below the cursor's. If that line is itself empty and force is off, the new
// one goes in at the cursor's row instead and the cursor stays put.
void edit_open_line(edit_text* t, bool force) {
    if (t->read_only) return;
    edit_line_commit(t);
    if (force || !edit_line_at(t, t->cursor_row).empty()) {
        t->cursor_row = std::min(t->cursor_row + 1, edit_line_count(t));
        t->cursor_column = 0;
    }
    raw_insert(t, t->cursor_row, {U""});
    push_record(t, record(UNDO_INSERTED, t->cursor_row, 0, 1));
    edit_scroll_into_view(t);
}

// Whole lines go in below the cursor's line, and the result is how many were added, 0 for an empty
// list or a read-only text.
long edit_paste_lines(edit_text* t, const std::vector<std::u32string>& lines) {
    if (lines.empty() || t->read_only) return 0;
    edit_line_commit(t);
    // In an empty text the cursor is at row 0 and the limit keeps the insertion there, so the
    // recorded row matches where the lines go.
    long row = std::min(t->cursor_row + 1, edit_line_count(t));
    raw_insert(t, row, lines);
    push_record(t, record(UNDO_INSERTED, row, 0, long(lines.size())));
    // The cursor ends after the last pasted character: 3 lines put in at row 4 leave it on row 6.
    t->cursor_row = row + long(lines.size()) - 1;
    t->cursor_column = long(lines.back().size());
    edit_scroll_into_view(t);
    return long(lines.size());
}

void edit_delete_block(edit_text* t) {
    if (t->read_only) return;
    t->phantom = false;
    edit_line_commit(t);
    // Both start as the cursor's row and stay so when there is no line selection, so the cursor's
    // line alone is deleted.
    long first = t->cursor_row, last = t->cursor_row;
    edit_selection_rows(t, &first, &last);
    edit_selection_clear(t);
    if (first >= edit_line_count(t)) return;
    undo_record r = record(UNDO_DELETED, first);
    r.lines = raw_cut(t, first, last - first + 1);
    // Copied, not moved: the undo record needs the lines as well.
    cut_lines = r.lines;
    cut_characters = cut_block = false;
    push_record(t, std::move(r));
    t->cursor_row = first;
    clamp_cursor(t);
    edit_scroll_into_view(t);
}

// A reference to the one buffer shared by all edit texts; the next cut or copy changes what it
// shows.
const std::vector<std::u32string>& edit_cut_buffer() { return cut_lines; }

// Puts one character at the cursor, through the buffer, so that a run of typing on a line shares
// one undo record.
void edit_type_char(edit_text* t, char32_t c) {
    if (t->read_only) return;
    edit_line_begin(t);
    std::u32string& l = t->buffer;
    size_t col = size_t(t->cursor_column);
    // With the cursor beyond the line's end, the gap becomes blanks: a 3-character line typed into
    // at column 6 is first padded to 6.
    if (l.size() < col) l.resize(col, U' ');
    // At the end of the line there is nothing to type over, so both modes append. Elsewhere
    // overstrike mode gives the old and the new character to overstrike_combine and stores its
    // result.
    if (t->insert_mode || col == l.size()) l.insert(l.begin() + long(col), c);
    else l[col] = char32_t(overstrike_combine(l[col], c));
    t->cursor_column = long(col) + 1;
    if (t->widest && long(l.size()) > t->widest) t->widest = long(l.size());
    edit_scroll_into_view(t);
}

// At or past the line's end nothing is erased; the next line is not pulled up, which is left to
// edit_join_lines.
void edit_delete_char(edit_text* t) {
    if (t->read_only) return;
    edit_line_begin(t);
    size_t col = size_t(t->cursor_column);
    if (col < t->buffer.size()) t->buffer.erase(col, 1);
}

void edit_backspace(edit_text* t) {
    if (t->read_only) return;
    if (t->cursor_column > 0) {
        edit_line_begin(t);
        t->cursor_column--;
        size_t col = size_t(t->cursor_column);
        if (col < t->buffer.size()) {
            // Insert mode closes the gap, while overstrike mode leaves a blank so that the text to
            // the right keeps its columns.
            if (t->insert_mode) t->buffer.erase(col, 1);
            else t->buffer[col] = U' ';
        }
    } else if (t->cursor_row > 0 && t->insert_mode && t->cursor_row < edit_line_count(t)) {
        // At column 0 the cursor steps up first, because edit_join_lines joins the cursor's line
        // with the one below. "ab" over "cd" becomes "abcd" with the cursor at column 2.
        t->cursor_row--;
        edit_join_lines(t);
    }
    edit_scroll_into_view(t);
}

void edit_cut_line_tail(edit_text* t) {
    if (t->read_only) return;
    edit_line_begin(t);
    size_t col = size_t(t->cursor_column);
    if (col < t->buffer.size()) {
        cut_lines.assign(1, t->buffer.substr(col));
        t->buffer.resize(col);
    } else {
        // With nothing to the right of the cursor the cut buffer is emptied, so it does not keep
        // the text of an earlier cut.
        cut_lines.clear();
    }
    cut_characters = cut_block = false;
}

// Adds or removes a comment sign on the selected lines, or on the cursor's line, as one undo step.
// The editing functions work at the cursor, so the loop walks the cursor over the rows and the
// saved position is put back afterwards.
void edit_comment_lines(edit_text* t, bool add) {
    if (t->read_only) return;
    long first = t->cursor_row, last = t->cursor_row;
    bool selected = edit_selection_rows(t, &first, &last);
    if (!selected) t->cursor_column = 0;
    long row0 = t->cursor_row, column0 = t->cursor_column;
    bool opened = undo_group_open(t);
    for (long r = first; r <= last && r < edit_line_count(t); r++) {
        t->cursor_row = r;
        t->cursor_column = 0;
        if (add) {
            edit_type_char(t, U'⍝');
        } else {
            const std::u32string& l = edit_line_at(t, r);
            // Only blanks may stand before the sign. "  ⍝ x" loses the sign and keeps its blanks;
            // a ⍝ after code is left alone.
            size_t k = l.find_first_not_of(U' ');
            if (k != std::u32string::npos && l[k] == U'⍝') {
                edit_line_begin(t);
                t->buffer.erase(k, 1);
            }
        }
    }
    // If no line changed, closing the group leaves no undo step.
    if (opened) undo_group_close(t);
    t->cursor_row = row0;
    t->cursor_column = selected ? column0 : (add ? 1 : 0);
    // The last line touched is still in the buffer. Committing it makes later typing there start a
    // new record instead of merging with this step.
    edit_line_commit(t);
}

// Swaps the whole text for another as one undo step: a deletion of the old lines followed by an
// insertion of the new.
void edit_replace_text(edit_text* t, const std::vector<std::u32string>& lines) {
    edit_line_commit(t);
    // Copied before raw_cut erases them. They are put back by row number, as far as both texts
    // reach; folds are not carried over.
    std::vector<uint8_t> marks = t->marks;
    bool opened = undo_group_open(t);
    undo_record r = record(UNDO_DELETED, 0);
    r.lines = raw_cut(t, 0, edit_line_count(t));
    push_record(t, std::move(r));
    raw_insert(t, 0, lines);
    push_record(t, record(UNDO_INSERTED, 0, 0, long(lines.size())));
    if (opened) undo_group_close(t);
    for (size_t i = 0; i < marks.size() && i < t->marks.size(); i++) t->marks[i] = marks[i];
    t->phantom = false;
    clamp_cursor(t);
}

void edit_copy_lines(edit_text* t) {
    long first = t->cursor_row, last = t->cursor_row;
    edit_selection_rows(t, &first, &last);
    cut_lines.clear();
    cut_characters = cut_block = false;
    // Reading through edit_line_at includes uncommitted typing, so copying needs no commit and
    // works on a read-only text.
    for (long r = first; r <= last && r < edit_line_count(t); r++) cut_lines.push_back(edit_line_at(t, r));
}

// Moves the selected lines to below the cursor's line and selects them again there. It does
// nothing when the cursor is inside the selection.
bool edit_move_lines(edit_text* t) {
    long first, last;
    if (t->read_only || !edit_selection_rows(t, &first, &last)) return false;
    long target = t->cursor_row;
    if (target >= first && target <= last) return false;
    // A newly opened group also commits the buffer, so that raw_cut takes typed text along.
    bool opened = undo_group_open(t);
    undo_record r = record(UNDO_DELETED, first);
    r.lines = raw_cut(t, first, last - first + 1);
    std::vector<std::u32string> moved = r.lines;
    push_record(t, std::move(r));
    long count = long(moved.size());
    // Cutting lines above the target shifts it up. Moving rows 2 to 3 with the cursor on row 6
    // makes the target 4, so the lines go in at row 5.
    if (target > last) target -= count;
    long at = target + 1;
    raw_insert(t, at, moved);
    push_record(t, record(UNDO_INSERTED, at, 0, count));
    if (opened) undo_group_close(t);
    edit_selection_clear(t);
    t->cursor_row = at;
    // The clear above turned off extending; anchor and height are set afresh so that the moved
    // lines stay selected, counted downwards.
    t->anchor = at;
    t->selection_height = count;
    t->cursor_column = 0;
    edit_scroll_into_view(t);
    return true;
}

// Moves the comments that follow code to the given column, by adding or removing blanks before
// them. All lines share one undo step and the cursor returns to its place.
void edit_align_comments(edit_text* t, long column) {
    if (t->read_only) return;
    long first = t->cursor_row, last = t->cursor_row;
    edit_selection_rows(t, &first, &last);
    long row0 = t->cursor_row, column0 = t->cursor_column;
    bool opened = undo_group_open(t);
    for (long row = first; row <= last && row < edit_line_count(t); row++) {
        const std::u32string& l = edit_line_at(t, row);
        bool quoted = false, code = false;
        long at = -1;
        for (size_t i = 0; i < l.size(); i++) {
            char32_t c = l[i];
            // A ⍝ inside quotes is text, not a comment. A doubled quote flips the flag twice and
            // so leaves it as it was.
            if (c == U'\'') quoted = !quoted;
            if (!quoted && c == U'⍝') {
                // A comment with only blanks before it is not moved: at stays -1 and the line is
                // skipped.
                if (code) at = long(i);
                break;
            }
            if (c != U' ') code = true;
        }
        if (at < 0 || at == column) continue;  // no comment after code, or in place
        t->cursor_row = row;
        t->cursor_column = at;
        edit_line_begin(t);
        std::u32string& b = t->buffer;
        if (at < column) {
            // A comment at 10 wanted at 14 gets 4 blanks in front.
            b.insert(size_t(at), size_t(column - at), U' ');
        } else {
            // blanks before the comment go, never code
            long k = at;
            while (k > column && b[size_t(k - 1)] == U' ') k--;
            b.erase(size_t(k), size_t(at - k));
        }
    }
    if (opened) undo_group_close(t);
    edit_line_commit(t);
    t->cursor_row = row0;
    t->cursor_column = column0;
}

bool edit_toggle_local(edit_text* t) {
    if (t->read_only || t->cursor_row <= 0 || edit_line_count(t) == 0) return false;
    std::u32string name = edit_name_at(edit_line_at(t, t->cursor_row), t->cursor_column);
    size_t dot = name.find(U'.');
    // Only the part before the first dot can be localised: "ns.fn" is handled as "ns".
    if (dot != std::u32string::npos) name.resize(dot);
    if (name.empty() || name == U"⎕") return false;
    std::u32string upper = name;
    for (char32_t& c : upper) if (c >= U'a' && c <= U'z') c -= 32;
    if (upper == U"⎕SE") return false;
    bool quad = name[0] == U'⎕';
    // Names that start with ⎕ match regardless of the case of ASCII letters; other names must
    // match exactly.
    auto same = [&](const std::u32string& a) {
        if (!quad) return a == name;
        if (a.size() != name.size()) return false;
        for (size_t i = 0; i < a.size(); i++) {
            char32_t x = a[i], y = name[i];
            if (x >= U'a' && x <= U'z') x -= 32;
            if (y >= U'a' && y <= U'z') y -= 32;
            if (x != y) return false;
        }
        return true;
    };
    std::u32string header = edit_line_at(t, 0);
    size_t end = header.find(U'⍝');
    if (end == std::u32string::npos) end = header.size();
    // With no brace, find gives npos, which is larger than end, so the test fails as wanted. A
    // brace inside the comment does not count either.
    if (header.find(U'{') < end) return false;  // a dfn header
    size_t list = header.find(U';');
    // Covers both a ';' inside the comment and none at all: the list is then empty and starts
    // where the code part ends.
    if (list > end) list = end;
    // the names of the header's own part: result, arguments, the function
    auto is_name_char = [](char32_t c) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
               c == U'∆' || c == U'⍙' || c == U'⎕' || (c >= 0xC0 && c <= 0x2FF);
    };
    for (size_t i = 0; i < list;) {
        if (!is_name_char(header[i])) { i++; continue; }
        size_t j = i;
        while (j < list && is_name_char(header[j])) j++;
        if (same(header.substr(i, j - i))) return false;
        i = j;
    }
    // present in the list: from its ';' (with the blanks after it) to its end
    size_t remove_from = std::u32string::npos, remove_to = 0;
    // i stands on a ';' at each turn. In "r←f x;a;b", toggling a finds it from 5 to 7, and
    // removing that range leaves "r←f x;b".
    for (size_t i = list; i < end;) {
        size_t k = i + 1;
        while (k < end && header[k] == U' ') k++;
        size_t j = k;
        while (j < end && header[j] != U';' && header[j] != U' ') j++;
        if (same(header.substr(k, j - k))) {
            remove_from = i;
            remove_to = j;
            break;
        }
        i = j;
        while (i < end && header[i] != U';') i++;
    }
    std::u32string changed = header;
    if (remove_from != std::u32string::npos) {
        changed.erase(remove_from, remove_to - remove_from);
    } else {
        // The new entry goes before the blanks that precede a comment: adding y to "f x ⍝ c" gives
        // "f x;y ⍝ c".
        size_t at = end;
        while (at > 0 && changed[at - 1] == U' ') at--;
        changed.insert(at, U";" + name);
    }
    long row = t->cursor_row, column = t->cursor_column;
    bool opened = undo_group_open(t);
    // edit_line_begin works on the cursor's line, so the cursor visits the header and is put back
    // after the commit.
    t->cursor_row = 0;
    edit_line_begin(t);
    t->buffer = changed;
    edit_line_commit(t);
    t->cursor_row = row;
    t->cursor_column = column;
    push_record(t, record(UNDO_CURSOR, row, column));
    if (opened) undo_group_close(t);
    if (t->widest && long(changed.size()) > t->widest) t->widest = long(changed.size());
    return true;
}

// Returns the name the cursor is on or directly behind, dots included, or an empty string if there
// is none. In "foo+1", columns 0 to 3 give "foo".
std::u32string edit_name_at(const std::u32string& l, long column) {
    auto name_char = [](char32_t c) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_' ||
               c == U'∆' || c == U'⍙' || c == U'⎕' || c == U'.' || (c >= 0xC0 && c <= 0x2FF);
    };
    if (column < 0 || size_t(column) > l.size()) return {};
    size_t a = size_t(column), b = size_t(column);
    if (b == l.size() || !name_char(l[b])) {
        if (a == 0 || !name_char(l[a - 1])) return {};
    }
    while (a > 0 && name_char(l[a - 1])) a--;
    while (b < l.size() && name_char(l[b])) b++;
    // a name starts with a letter (or ⎕); digits before it are a number
    while (a < b && ((l[a] >= U'0' && l[a] <= U'9') || l[a] == U'.')) a++;
    while (b > a && l[b - 1] == U'.') b--;
    // Leading digits and dots and trailing dots are gone by now: "12ab." yields "ab", and "123"
    // yields nothing.
    return l.substr(a, b - a);
}

// Takes the newest remembered position off the list and goes there; false when the list is empty.
// raw_cut and raw_insert keep the stored rows in step with the text.
bool edit_back(edit_text* t) {
    if (t->back.empty()) return false;
    std::pair<long, long> b = t->back.back();
    t->back.pop_back();
    edit_move_cursor(t, std::min(b.first, std::max(0L, edit_line_count(t) - 1)), b.second);
    return true;
}

void edit_move_cursor(edit_text* t, long row, long column) {
    t->cursor_row = row;
    t->cursor_column = column;
    clamp_cursor(t);
    // a hidden line is never the cursor's: the header of its block is
    while (t->cursor_row > 0 && size_t(t->cursor_row) < t->fold.size() && t->fold[size_t(t->cursor_row)])
        t->cursor_row--;
    // Runs after the cursor has left hidden lines, so that the selection ends where the cursor
    // really is. With the anchor at 5, row 7 gives height 3 and row 3 gives -3. Zero is kept for
    // no selection.
    if (t->selecting) {
        long h = t->cursor_row - t->anchor;
        t->selection_height = h >= 0 ? h + 1 : h - 1;
    }
    edit_scroll_into_view(t);
}

// Extends the line selection to a row, starting one at the cursor if there is none. The anchor
// stays fixed through later calls, and the sign of the height tells the direction.
void editor_select_line(edit_text* t, long row) {
    if (!t->selection_height) t->anchor = t->cursor_row;
    long h = row - t->anchor;
    t->selection_height = h >= 0 ? h + 1 : h - 1;
    t->selecting = true;
    t->cursor_row = row;
    clamp_cursor(t);
}

void edit_selection_clear(edit_text* t) {
    t->selection_height = 0;
    t->selecting = false;
}

// Turns anchor and signed height into an ordered range clipped to the text. Without a selection
// first and last are left untouched, and callers rely on that by presetting them to the cursor's
// row.
bool edit_selection_rows(const edit_text* t, long* first, long* last) {
    if (!t->selection_height) return false;
    // The reverse of how the height is made: anchor 5 with height 3 ends at 7, with height -3 at
    // 3.
    long end = t->anchor + (t->selection_height > 0 ? t->selection_height - 1 : t->selection_height + 1);
    *first = std::max(0L, std::min(t->anchor, end));
    *last = std::min(std::max(t->anchor, end), edit_line_count(t) - 1);
    // False when the clipped range is empty, as with a selection wholly below the last line.
    return *first <= *last;
}

// Moves the window no further than needed. top counts visible rows, not lines, so the cursor's
// line is converted first.
void edit_scroll_into_view(edit_text* t) {
    long r = row_of_line(t, t->cursor_row);
    if (r < 0) r = 0;
    if (r < t->top) t->top = r;
    // With 10 rows, top 0 and the cursor on row 12, top becomes 3 and the cursor is on the bottom
    // row. A size of zero skips this test.
    if (t->rows > 0 && r >= t->top + t->rows) t->top = r - t->rows + 1;
    if (t->cursor_column < t->left) t->left = t->cursor_column;
    if (t->columns > 0 && t->cursor_column >= t->left + t->columns) t->left = t->cursor_column - t->columns + 1;
}

void edit_set_size(edit_text* t, long rows, long columns) {
    // At least one row and column, so the scrolling tests for a positive size hold.
    t->rows = rows > 0 ? rows : 1;
    t->columns = columns > 0 ? columns : 1;
    edit_scroll_into_view(t);
}

// ---- folding ----

namespace {

// The keyword of a line that begins with one (":If" → "if"), lower case.
std::u32string leading_keyword(const std::u32string& l) {
    size_t i = 0;
    while (i < l.size() && l[i] == U' ') i++;
    // A line without a leading colon gives an empty string, as does a colon with no letter after
    // it; edit_outline takes both as no keyword.
    if (i >= l.size() || l[i] != U':') return {};
    std::u32string k;
    for (i++; i < l.size() && ((l[i] >= U'a' && l[i] <= U'z') || (l[i] >= U'A' && l[i] <= U'Z')); i++)
        k += l[i] >= U'A' && l[i] <= U'Z' ? char32_t(l[i] + 32) : l[i];
    return k;
}

// Expects the lower-case word from leading_keyword and compares it whole, so "else" opens nothing.
bool opens_block(const std::u32string& k) {
    static const char32_t* const opening[] = {U"if", U"for", U"while", U"repeat", U"select", U"trap", U"with",
                                              U"hold", U"namespace", U"class", U"interface", U"section",
                                              U"property", U"disposable"};
    for (const char32_t* o : opening)
        if (k == o) return true;
    return false;
}

}  // namespace

// Finds the blocks with a stack of open first lines. A block is reported when its end is met, so
// one left open is not reported, and a reported block spans at least two lines.
std::vector<outline_block> edit_outline(const edit_text* t) {
    std::vector<outline_block> out;
    std::vector<std::pair<long, bool>> open;  // first line, is a ∇ block
    long n = edit_line_count(t);
    for (long i = 0; i < n; i++) {
        const std::u32string& l = edit_line_at(t, i);
        size_t b = l.find_first_not_of(U' ');
        if (b != std::u32string::npos && l[b] == U'∇') {
            // A line of just ∇ and blanks closes a ∇ block, provided that is the innermost open
            // one. A ∇ line with other text opens a block.
            bool lone = l.find_first_not_of(U" ∇", b) == std::u32string::npos;
            if (!open.empty() && open.back().second && lone) {
                out.push_back({open.back().first, i});
                open.pop_back();
            } else if (!lone) {
                open.push_back({i, true});
            }
            continue;
        }
        std::u32string k = leading_keyword(l);
        if (k.empty()) continue;
        // Closing is looser than opening: any word starting with "end", or "until", closes the
        // innermost keyword block, whatever word opened it.
        if (opens_block(k)) open.push_back({i, false});
        else if ((k.rfind(U"end", 0) == 0 || k == U"until") && !open.empty() && !open.back().second) {
            out.push_back({open.back().first, i});
            open.pop_back();
        }
    }
    // Inner blocks are closed, and so listed, before the outer ones; callers get them in order of
    // first line.
    std::sort(out.begin(), out.end(), [](const outline_block& a, const outline_block& b) { return a.first < b.first; });
    return out;
}

// Folds or unfolds the innermost block around the row; false if no block contains it. The fold
// entry of a line is a count, and a line is visible only at zero.
bool edit_fold_toggle(edit_text* t, long row) {
    edit_line_commit(t);
    const outline_block* best = nullptr;
    std::vector<outline_block> blocks = edit_outline(t);
    for (const outline_block& b : blocks)
        if (b.first <= row && row <= b.last && (!best || b.first >= best->first)) best = &b;
    if (!best) return false;
    // The header stays visible when its block is folded, so a folded block shows as a higher count
    // on the line after it. That line exists, as a block ends below its first line.
    bool folded = t->fold[size_t(best->first + 1)] > t->fold[size_t(best->first)];
    for (long i = best->first + 1; i <= best->last; i++) {
        uint8_t& f = t->fold[size_t(i)];
        // Opening sets the count to zero, which also opens folded blocks nested inside.
        if (folded) f = 0;
        else if (f < 255) f++;
    }
    // The cursor must not stay on a line that has just been hidden, so it goes to the block's
    // first line.
    if (t->cursor_row > best->first && t->cursor_row <= best->last && !folded) {
        t->cursor_row = best->first;
        t->cursor_column = 0;
    }
    edit_scroll_into_view(t);
    return true;
}

uint8_t edit_line_marks(const edit_text* t, long row) {
    return row >= 0 && size_t(row) < t->marks.size() ? t->marks[size_t(row)] : 0;
}

void edit_set_line_marks(edit_text* t, long row, uint8_t marks) {
    // Keeps the top three bits and drops the rest: 0xFF is stored as 0xE0.
    if (row >= 0 && size_t(row) < t->marks.size()) t->marks[size_t(row)] = marks & 0xE0;
}

void edit_unfold_all(edit_text* t) { std::fill(t->fold.begin(), t->fold.end(), uint8_t(0)); }

// Folds or unfolds the blocks that start at or below from_row, leaving those already in the wanted
// state alone.
void edit_fold_all(edit_text* t, bool collapse, long from_row) {
    edit_line_commit(t);
    std::vector<outline_block> blocks = edit_outline(t);
    // which blocks are folded is read before any changes
    std::vector<outline_block> change;
    for (const outline_block& b : blocks) {
        if (b.first < from_row || b.last <= b.first) continue;
        bool folded = t->fold[size_t(b.first + 1)] > t->fold[size_t(b.first)];
        if (folded != collapse) change.push_back(b);
    }
    for (const outline_block& b : change)
        for (long i = b.first + 1; i <= b.last; i++) {
            uint8_t& f = t->fold[size_t(i)];
            // Counts add up with nesting: a line inside two newly folded blocks reaches 2, and
            // unfolding both brings it back to 0.
            if (collapse && f < 255) f++;
            else if (!collapse && f > 0) f--;
        }
    while (t->cursor_row > 0 && size_t(t->cursor_row) < t->fold.size() && t->fold[size_t(t->cursor_row)]) {
        t->cursor_row--;
        t->cursor_column = 0;
    }
    edit_scroll_into_view(t);
}

long line_of_row(const edit_text* t, long visible_row) {
    if (visible_row < 0) return -1;
    long n = edit_line_count(t), seen = 0;
    for (long i = 0; i < n; i++) {
        if (t->fold[size_t(i)]) continue;
        if (seen++ == visible_row) return i;
    }
    return -1;
}

long row_of_line(const edit_text* t, long line) {
    long n = edit_line_count(t);
    // The place just below the last line has a row too, because the cursor may stand there.
    if (line < 0 || line >= n) return line == n ? edit_visible_count(t) : -1;
    if (t->fold[size_t(line)]) return -1;
    long r = 0;
    for (long i = 0; i < line; i++)
        if (!t->fold[size_t(i)]) r++;
    return r;
}

long edit_visible_count(const edit_text* t) {
    long r = 0;
    for (uint8_t f : t->fold)
        if (!f) r++;
    return r;
}

// ---- character and block selections ----

namespace {

// A line's new text with its undo record (the buffer committed first).
void set_line_text(edit_text* t, long row, std::u32string text) {
    // The record takes the cursor's column, so callers place the cursor before calling if undo is
    // to return there.
    undo_record r = record(UNDO_LINE_TEXT, row, t->cursor_column);
    r.text = t->lines[size_t(row)];
    push_record(t, std::move(r));
    t->lines[size_t(row)] = std::move(text);
    t->widest = 0;
}

std::u32string span(const std::u32string& l, long from, long to) {
    // Both ends are clipped to the line, so a column past its end gives a shorter or empty piece
    // instead of an error.
    size_t a = size_t(std::clamp(from, 0L, long(l.size())));
    size_t b = size_t(std::clamp(to, 0L, long(l.size())));
    return b > a ? l.substr(a, b - a) : std::u32string();
}

}  // namespace

// Repeated calls keep the starting point and change just the kind, so a selection can turn into a
// block and back while it is being extended.
void edit_char_select_begin(edit_text* t, bool block) {
    if (!t->char_selection) {
        t->char_selection = true;
        t->select_row = t->cursor_row;
        t->select_column = t->cursor_column;
    }
    t->block = block;
}

void edit_char_selection_clear(edit_text* t) { t->char_selection = t->block = false; }

// Gives the selection in order: r1 is the last row included, c1 the column after the last one
// included. False means nothing is selected; without a begun selection the four outputs are not
// written.
bool edit_char_selection(const edit_text* t, long* r0, long* c0, long* r1, long* c1) {
    if (!t->char_selection) return false;
    long ar = t->select_row, ac = t->select_column, br = t->cursor_row, bc = t->cursor_column;
    if (t->block) {
        *r0 = std::min(ar, br), *r1 = std::max(ar, br);
        *c0 = std::min(ac, bc), *c1 = std::max(ac, bc);
        // A block without width holds no characters, however many rows it spans.
        return *c0 != *c1;
    }
    // Puts the two ends in reading order, for a selection made upwards or to the left.
    if (br < ar || (br == ar && bc < ac)) std::swap(ar, br), std::swap(ac, bc);
    *r0 = ar, *c0 = ac, *r1 = br, *c1 = bc;
    return !(ar == br && ac == bc);
}

bool edit_char_selected(const edit_text* t, long row, long column) {
    long r0, c0, r1, c1;
    if (!edit_char_selection(t, &r0, &c0, &r1, &c1) || row < r0 || row > r1) return false;
    if (t->block) return column >= c0 && column < c1;
    // Rows between the first and the last count as selected at every column, even beyond their
    // text.
    if (row == r0 && column < c0) return false;
    if (row == r1 && column >= c1) return false;
    return true;
}

std::vector<std::u32string> edit_char_selection_text(const edit_text* t) {
    std::vector<std::u32string> out;
    long r0, c0, r1, c1;
    if (!edit_char_selection(t, &r0, &c0, &r1, &c1)) return out;
    for (long r = r0; r <= r1; r++) {
        const std::u32string& l = edit_line_at(t, r);
        // A block uses the same columns on each row; otherwise just the first and last rows are
        // partial. Short rows yield empty strings, so the row count is kept.
        long from = t->block || r == r0 ? c0 : 0;
        long to = t->block || r == r1 ? c1 : long(l.size());
        out.push_back(span(l, from, to));
    }
    return out;
}

// Removes the selected characters as one undo step and leaves the cursor where the selection
// began. The selection is dropped even when nothing is deleted.
bool edit_delete_char_selection(edit_text* t) {
    long r0, c0, r1, c1;
    if (t->read_only || !edit_char_selection(t, &r0, &c0, &r1, &c1)) {
        edit_char_selection_clear(t);
        return false;
    }
    // Saved now, because clearing the selection resets the flag.
    bool block = t->block;
    edit_char_selection_clear(t);
    t->phantom = false;
    edit_line_commit(t);
    long n = edit_line_count(t);
    if (r0 >= n) return false;
    r1 = std::min(r1, n - 1);
    // The column goes into the records that set_line_text makes, so it is set before them.
    t->cursor_row = r0;
    t->cursor_column = c0;
    bool opened = undo_group_open(t);
    if (block || r0 == r1) {
        for (long r = r0; r <= r1; r++) {
            const std::u32string& l = t->lines[size_t(r)];
            // Lines too short to reach the selected columns stay as they are and get no record.
            if (c0 >= long(l.size())) continue;
            set_line_text(t, r, l.substr(0, size_t(c0)) + (c1 < long(l.size()) ? l.substr(size_t(c1)) : U""));
        }
    } else {
        const std::u32string& last = t->lines[size_t(r1)];
        // Built as a separate string because raw_cut removes the line that `last` refers to. Rows
        // "abcd", "xx", "efgh" deleted from column 2 of the first to column 1 of the third leave
        // "abfgh".
        std::u32string joined = t->lines[size_t(r0)].substr(0, size_t(std::min(c0, long(t->lines[size_t(r0)].size()))));
        // A selection that begins beyond the first line's end needs padding, but only if text
        // follows; otherwise it would just add trailing blanks.
        if (c0 > long(joined.size()) && c1 < long(last.size())) joined.resize(size_t(c0), U' ');
        if (c1 < long(last.size())) joined += last.substr(size_t(c1));
        undo_record d = record(UNDO_DELETED, r0 + 1);
        d.lines = raw_cut(t, r0 + 1, r1 - r0);
        push_record(t, std::move(d));
        set_line_text(t, r0, std::move(joined));
    }
    if (opened) undo_group_close(t);
    t->cursor_row = r0;
    t->cursor_column = c0;
    edit_scroll_into_view(t);
    return true;
}

// Leaves the text and the selection alone. The two flags tell a later paste that the cut text is
// characters and whether it was a block.
bool edit_copy_char_selection(edit_text* t) {
    long r0, c0, r1, c1;
    if (!edit_char_selection(t, &r0, &c0, &r1, &c1)) return false;
    cut_lines = edit_char_selection_text(t);
    cut_characters = true;
    cut_block = t->block;
    return true;
}

bool edit_cut_is_characters() { return cut_characters; }
bool edit_cut_is_block() { return cut_block; }

void edit_paste_characters(edit_text* t, const std::vector<std::u32string>& lines, bool block) {
    if (t->read_only || lines.empty()) return;
    // the lines may be the cut text itself, which a deleted selection does not touch
    std::vector<std::u32string> text = lines;
    // Replacing a selection and inserting the new text undo together.
    bool opened = undo_group_open(t);
    edit_delete_char_selection(t);
    edit_line_commit(t);
    t->phantom = false;
    // Read after the deletion, which moves the cursor to the start of the selection.
    long row = t->cursor_row, column = t->cursor_column;
    if (row >= edit_line_count(t)) {
        row = edit_line_count(t);
        raw_insert(t, row, {U""});
        push_record(t, record(UNDO_INSERTED, row, 0, 1));
    }
    // A copy of the line, filled with blanks up to the cursor's column so that inserting there is
    // valid.
    auto padded = [&](long r) {
        std::u32string l = t->lines[size_t(r)];
        if (long(l.size()) < column) l.resize(size_t(column), U' ');
        return l;
    };
    if (block || text.size() == 1) {
        // Each piece goes in at the same column, one row further down, and rows are added when the
        // text is too short. A single piece is handled the same way, block or not.
        for (size_t i = 0; i < text.size(); i++) {
            long r = row + long(i);
            if (r >= edit_line_count(t)) {
                raw_insert(t, r, {U""});
                push_record(t, record(UNDO_INSERTED, r, 0, 1));
            }
            std::u32string l = padded(r);
            l.insert(size_t(column), text[i]);
            set_line_text(t, r, std::move(l));
        }
        t->cursor_row = row + long(text.size()) - 1;
        t->cursor_column = column + long(text.back().size());
    } else {
        std::u32string l = padded(row);
        // The line is parted at the cursor: pasting "X" and "Y" into "abcd" at column 2 gives
        // "abX" and "Ycd".
        std::u32string rest = l.substr(size_t(column));
        l.resize(size_t(column));
        set_line_text(t, row, l + text.front());
        std::vector<std::u32string> more(text.begin() + 1, text.end());
        long last = long(more.size()) - 1;
        // Taken before the rest of the old line is appended, so the cursor stands between the
        // pasted text and that rest.
        t->cursor_column = long(more.back().size());
        more.back() += rest;
        raw_insert(t, row + 1, more);
        push_record(t, record(UNDO_INSERTED, row + 1, 0, long(more.size())));
        t->cursor_row = row + 1 + last;
    }
    if (opened) undo_group_close(t);
    edit_scroll_into_view(t);
}
