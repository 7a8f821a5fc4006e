// The text of an edit or trace window: its lines, the one line being typed
// in, the undo and redo chains, line and character editing, the cursor and
// the line selection, and folded outline blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Window kinds of the window table.
enum : int { WK_SESSION = 0, WK_TRACE = 1, WK_EDIT = 2 };

// One bit per kind of edited object.
enum : uint32_t {
    EK_FUNCTION = 1, EK_CHAR_ARRAY = 2, EK_NUMERIC = 4, EK_MIXED = 8, EK_NESTED = 16, EK_OR = 32,
    EK_NATIVE_FILE = 64, EK_CHAR_VECTOR = 128, EK_NAMESPACE = 256, EK_CLASS = 512, EK_INTERFACE = 1024,
    EK_SESSION = 2048, EK_SIGNATURE = 4096, EK_SOURCE_FILE = 8192, EK_MULTIPLE = 16384,
};

// Undo record kinds.
enum : int {
    UNDO_LINE_TEXT = 25, UNDO_INSERTED = 26, UNDO_DELETED = 27, UNDO_JOINED = 28, UNDO_SPLIT = 29,
    UNDO_GROUP = 30, UNDO_CURSOR = 31,
};

struct undo_record {
    int kind;
    long row, column, count;
    std::u32string text;                 // line text (25)
    std::vector<std::u32string> lines;   // deleted lines (27)
    std::vector<undo_record> group;      // inner chain, newest last (30)
};

struct edit_text {
    int window_kind = WK_EDIT;
    uint32_t kind = 0;  // edit_kind bit
    std::vector<std::u32string> lines;
    std::vector<uint8_t> fold;  // per line: how many folded blocks hide it
    std::vector<uint8_t> marks;  // per line: 0x20 trace, 0x40 stop, 0x80 monitor
    // The line being typed in: held apart until the cursor leaves it.
    long buffered_row = -1;
    std::u32string buffer;
    std::vector<undo_record> undo, redo;  // newest last
    std::vector<undo_record>* group = nullptr;  // the open group's records
    std::vector<undo_record> group_outer;
    long cursor_row = 0, cursor_column = 0;
    // Cursor positions to come back to (row, column), newest last; they
    // follow lines inserted or removed above them.
    std::vector<std::pair<long, long>> back;
    // Line selection: the anchor row and the selected height (0: none).
    long anchor = 0, selection_height = 0;
    bool selecting = false;
    // Character selection: from its anchor to the cursor; a block takes the
    // columns between the two on every row between them.
    bool char_selection = false, block = false;
    long select_row = 0, select_column = 0;
    long top = 0, left = 0, rows = 24, columns = 80;
    long widest = 0;  // 0: not known
    int read_only = 0;
    uint32_t modified = 0;  // bit 0: the text changed since it was loaded or fixed
    bool insert_mode = true;
    bool phantom = false;  // the last line was added by moving below the text
    std::u32string message;  // the last note for the status line
};

// A text of lines (a new object has its one line).
void edit_text_load(edit_text* t, const std::vector<std::u32string>& lines);
long edit_line_count(const edit_text* t);
// The line as the window shows it (the buffered line from the buffer).
const std::u32string& edit_line_at(const edit_text* t, long row);
// All lines, the buffered one committed.
std::vector<std::u32string> edit_all_lines(edit_text* t);

// Line buffer: takes the cursor line in (leaving its undo record); true
// when it was not already buffered.
bool edit_line_begin(edit_text* t);
void edit_line_commit(edit_text* t);

// Undo groups: open returns true when it opened one (the caller closes it).
bool undo_group_open(edit_text* t);
void undo_group_close(edit_text* t);
// Index 1 undoes (BK), 0 redoes (FD); false when the chain was empty.
bool editor_undo_step(edit_text* t, int index);

// Whole lines.
std::vector<std::u32string> edit_cut_lines(edit_text* t, long row, long count);
bool edit_split_line(edit_text* t);
void edit_join_lines(edit_text* t);
void edit_open_line(edit_text* t, bool force);
long edit_paste_lines(edit_text* t, const std::vector<std::u32string>& lines);
// DK: the selected lines, else the cursor line; they go to the cut lines.
void edit_delete_block(edit_text* t);
const std::vector<std::u32string>& edit_cut_buffer();

// Characters.
void edit_type_char(edit_text* t, char32_t c);
void edit_delete_char(edit_text* t);  // DI
void edit_backspace(edit_text* t);    // DB
void edit_cut_line_tail(edit_text* t);  // the whole tail from the cursor

// AO (add) and DO: comment marks on the selected lines, else the cursor
// line, as one undo step.
void edit_comment_lines(edit_text* t, bool add);
// The whole text replaced by the lines as one undo step; line marks stay
// with the line at the same position.
void edit_replace_text(edit_text* t, const std::vector<std::u32string>& lines);
// CP: the selected lines (else the cursor line) become the cut lines.
void edit_copy_lines(edit_text* t);
// MV: the selected lines move below the cursor line, as one undo step;
// false when there is no selection or the cursor is inside it.
bool edit_move_lines(edit_text* t);
// AC: comments after code on the selected lines (else the cursor line)
// start at the column, as one undo step.
void edit_align_comments(edit_text* t, long column);
// TL: the name under the cursor joins or leaves the header's list of local
// names (line 0), as one undo step; false when it cannot (the name is used
// in the header's own part, the cursor is on the header, no name).
bool edit_toggle_local(edit_text* t);
// The name (or ⎕name) that covers the column of a line; empty when none.
std::u32string edit_name_at(const std::u32string& line, long column);

// Cursor and selection.
// Pops the newest back position: the caret goes there (row limited to the
// last line) and is scrolled into view; false when there was none.
bool edit_back(edit_text* t);
void edit_move_cursor(edit_text* t, long row, long column);
void editor_select_line(edit_text* t, long row);  // starts or extends a line selection
void edit_selection_clear(edit_text* t);
// The selected rows [first, last], false when none.
bool edit_selection_rows(const edit_text* t, long* first, long* last);
void edit_scroll_into_view(edit_text* t);
void edit_set_size(edit_text* t, long rows, long columns);

// Character and block selections. begin anchors a selection at the cursor
// (a selection already there keeps its anchor and takes the block flag).
void edit_char_select_begin(edit_text* t, bool block);
void edit_char_selection_clear(edit_text* t);
// The selection's corners, normalised: a stream from (r0, c0) up to (r1, c1)
// (c1 excluded), a block rows r0..r1 and columns c0 up to c1; false when
// there is none or it is empty.
bool edit_char_selection(const edit_text* t, long* r0, long* c0, long* r1, long* c1);
bool edit_char_selected(const edit_text* t, long row, long column);
// The selected characters, a line each (clamped to the lines' lengths).
std::vector<std::u32string> edit_char_selection_text(const edit_text* t);
// The selected characters go, as one undo step; the cursor stands at the
// selection's start. False when nothing was selected.
bool edit_delete_char_selection(edit_text* t);
// CP and CT over a character selection: its text becomes the cut text, a
// block marked as such; false when nothing is selected.
bool edit_copy_char_selection(edit_text* t);
// Whether the cut text holds characters (not whole lines), and of a block.
bool edit_cut_is_characters();
bool edit_cut_is_block();
// PT of characters at the cursor, as one undo step: a selection is replaced;
// the first line is typed in; a block's further lines go in at the same
// column of the rows below (rows added at the end), a stream's split the
// line at the cursor, the further lines between its halves.
void edit_paste_characters(edit_text* t, const std::vector<std::u32string>& lines, bool block);

// Line marks.
constexpr uint8_t MARK_TRACE_BIT = 0x20, MARK_STOP_BIT = 0x40, MARK_MONITOR_BIT = 0x80;
uint8_t edit_line_marks(const edit_text* t, long row);
void edit_set_line_marks(edit_text* t, long row, uint8_t marks);

// Folding: outline blocks are ∇ pairs and :Keyword … :EndKeyword pairs.
struct outline_block { long first, last; };
std::vector<outline_block> edit_outline(const edit_text* t);
// Folds (or unfolds) the innermost block that holds the row; false when none.
bool edit_fold_toggle(edit_text* t, long row);
void edit_unfold_all(edit_text* t);
// Folds (collapse) or unfolds every block, or, from_row ≥ 0, every block
// that starts on that row or below; the cursor moves off hidden rows.
void edit_fold_all(edit_text* t, bool collapse, long from_row);
// The visible rows: the line shown at a visible row (−1 outside) and back.
long line_of_row(const edit_text* t, long visible_row);
long row_of_line(const edit_text* t, long line);
long edit_visible_count(const edit_text* t);
