// Editing the session's input line: typing in insert or overtype mode,
// deleting, cutting and pasting the tail, word and line motions and the
// horizontal scroll that keeps the caret in view.
#pragma once
#include <cstddef>
#include <cstdint>

// The caret moves right of a line's text up to this column; a longer line
// is typed and run whole (only its history copy is cut here).
constexpr size_t SESSION_LINE_LIMIT = 2048;
// The width of the session's six-blank prompt.
constexpr int SESSION_PROMPT_WIDTH = 6;

// Caret state of the line under edit.
enum : int {
    LE_ROW = 0, LE_FIRST = 1, LE_LAST = 2, LE_LEFT = 3, LE_CARET = 4, LE_UNCHANGED = 5,
    LE_COLOUR_SAME = 6, LE_COLOUR_CHANGED = 7,
};

struct edit_line {
    char32_t* text;  // malloc'd; grows as needed
    size_t length, capacity;
    int32_t state[8];
};

extern int edit_insert_mode;       // 1 insert, 0 overtype
extern int session_prompt_indent;  // 0: the prompt is switched off
// 2 asks for the whole caret line to be repainted.
extern int line_redraw_state;

// A fresh line holding text[0..n), caret at column 0, last usable column
// width − 1. False when there is no memory.
bool edit_line_init(edit_line* l, const char32_t* text, size_t n, int width);
void edit_line_free(edit_line* l);

// Places a character at the column (padding a short line with blanks; in
// insert mode the text from the column moves right): −26 leaves a blank, any
// other character is struck over the cell. Returns column + 1, or −1 when
// there is no memory.
long edit_place_char(edit_line* l, int32_t code, size_t column);
// What stays when a new character is struck over an old one.
uint32_t overstrike_combine(uint32_t old_char, uint32_t new_char);
// Cuts the line at the column; the whole tail goes to the cut buffer (which
// is emptied when the column is not inside the text).
void edit_cut_tail(edit_line* l, size_t column);
// The cut buffer that the line paste inserts again.
const char32_t* cut_buffer_text(size_t* count);

// One editing command (negative code) or typed character (0 and above) on
// the line; returns the new caret column.
int line_edit_command(edit_line* l, int32_t code, int keep);
int line_set_caret(edit_line* l, int c, int keep);
int line_start_column(const edit_line* l);
size_t word_start_right(const char32_t* text, size_t n, size_t c);
size_t word_start_left(const char32_t* text, size_t n, size_t c);
bool is_word_char(char32_t ch);
// The visible part of the line from start, width cells padded with blanks;
// the colour code for the line (unchanged or changed).
int line_display_segment(const edit_line* l, int start, int width, char32_t* out);
