// The character terminal's set-up and cursor state: the terminal's name and
// sizes, the capability slots filled from the session's capability table,
// the cursor position and visibility known to the terminal (so nothing is
// sent twice), and the terminal-end capability at exit.
#pragma once
#include <cstdint>

// One capability the session can carry out: its two-letter name and code
// letter, and the handler (arguments as the caller gives them).
struct termcap_row {
    char name[3];
    char code;
    void (*handler)(int a, int b);
};
// The session's capability table; empty (count 0) until a session fills it.
extern const termcap_row* session_termcap_table;
extern int session_termcap_count;
// Whether the session window is in use (not console input and output);
// installed by the session.
extern int (*session_window_in_use_hook)();
// Writes one character to the terminal (installed by the session; nothing
// is written without it).
extern void (*screen_output_char_hook)(uint32_t ch);

struct terminal_state {
    int init_state;  // 0 not set up, 1 set up, −1 refused for want of the session window
    char term_name[64];
    int session_rows, session_cols, session_last_row;
    int screen_rows, screen_cols, max_row, max_col;
    int last_tab_stop;
    int terminal_row, terminal_col;  // −1 unknown
    int cursor_mode;                 // −1 unknown, 0 hidden, 1 normal, 2 very visible
    char slots[11];                  // code letters of "ce" "cl" "cm" "ks" "sr" "ti" "vi" "ve" "vs" "cs" "te"
    bool has_scroll_reverse, has_scroll_region;
    int full_screen_marker;
    int caret_row, caret_col;        // the session caret the window places
};
extern terminal_state term_state;

// 1 when the terminal is usable, −1 when not.
int screen_init();
// 0 when the position is the known one; else records it and returns 1.
int screen_set_cursor(int row, int col);
// The previous mode.
int screen_set_cursor_mode(int mode);
void screen_move_right(int from, int to);
void screen_end();
// Forgets the set-up (for tests).
void screen_state_reset();
