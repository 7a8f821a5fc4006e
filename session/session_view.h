// Session output into the log and the pane's services: writing characters
// into the newest line, the streams shown in the session, scrolling,
// resizing, and the painting of one text row.
#pragma once
#include <cstddef>
#include <cstdint>

// Colour codes of a row: an unchanged line, a changed one.
constexpr uint8_t COLOUR_PLAIN = 250, COLOUR_CHANGED = 249;

// Whether output to streams 0, 1 and 2 is shown in the session.
extern int stream_shown[3];
// The stream the interpreter's output callback writes to (1 unless a
// caller chose another).
extern int session_output_stream;
// Prompt column: 6, or 0 with unindented prompts.
int session_prompt_column();

// Decides which streams the session shows; 0 when there is no session
// (standard input or standard error is not a terminal).
int session_stream_routing(int in_fd, int out_fd, int err_fd);

// The output callback's work on one character.
void session_output_char(uint32_t ch);
// The same for a run, as far as it is printable characters added to the
// newest line being written; the count taken (the rest goes a character at
// a time).
size_t session_output_run(const uint32_t* s, size_t n);
void session_new_line();
void session_line_feed();

// The pane calls this to learn that something was written since it last
// painted; it is cleared by the painter.
extern void (*session_output_notify)();

// Scrolling: clamps and sets the bottom line.
void session_scroll_to(long bottom);
void session_scroll_caret_into_view();
// kind 0 line (−1 older, +1 newer), 1 page, 2 end (0 oldest, 1 newest), 3 thumb.
void session_vscroll(int kind, long amount);
// The caret's row in the pane.
long session_caret_row();
// The caret's column in the pane.
long session_caret_pane_column();
// A new window size; with "auto_pw" on a width change sets ⎕PW.
void session_resize(int rows, int cols);
// Sets ⎕PW (installed by the pane; the core's assignment).
extern void (*session_set_print_width)(int width);
extern int session_auto_pw;

// One text row of the pane: its characters and per-character colour codes.
constexpr int SESSION_ROW_MAX = 2048;
struct session_row {
    char32_t chars[SESSION_ROW_MAX];
    uint8_t colours[SESSION_ROW_MAX];
    int width;
    long line;  // the line shown, −1 for none
    // syntax colour codes of the characters, for lines of APL (typed or run)
    bool coloured;
    uint8_t syntax[SESSION_ROW_MAX];
};
// Whether typed and run lines are syntax-coloured.
extern int session_syntax_colouring;
// The same for line n, from its column first_column on (a pane that folds
// wide lines paints each of their rows so).
void session_paint_line(long n, int first_column, int width, session_row* out);
