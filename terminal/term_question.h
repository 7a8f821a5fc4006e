// Message boxes and questions on the terminal pane's bottom rows: the caption
// becomes the terminal's title, the text and the buttons' letters are shown,
// a letter chooses, Enter takes the default button. With pop-ups suppressed
// nothing is shown and the default answers.
#pragma once
#include <csignal>
#include <string>
#include <vector>

// Answers a question through the terminal (in_fd read, out_fd written, rows
// the pane's height); 0 takes the default.
int term_ask(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* text,
             const std::vector<int>& buttons, int default_id);
// The rows a question takes on a pane cols wide and rows high: its text
// wrapped over as many rows as it needs, the buttons' keys after it. A text
// taller than the pane shows rows − 1 of its rows from *first (kept inside
// the text; the start without it) and a last row that tells which they are
// and holds the keys.
std::vector<std::string> question_rows(const char16_t* text, const std::string& keys, int cols, int rows,
                                       int* first = nullptr);
// Reads a whole number typed on the bottom row after the prompt: digits
// and Backspace edit it, Enter takes it, Escape (or Ctrl+C, or the end)
// cancels. 1 with *value set, 0 cancelled.
int term_ask_number(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt, long* value);
// Reads a line of text typed after the prompt, starting as *value, the
// caret at its end or after the selected characters (select_length of them
// from select_from), which the first key typed or Backspace replaces:
// arrows, Home and End move the caret, Backspace and Delete edit, Enter
// takes it, Escape (or Ctrl+C, or the end) cancels. 1 with *value set, 0
// cancelled.
int term_ask_text(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt,
                  std::u16string* value, long select_from = 0, long select_length = 0);
// Reads a path for a file or folder dialog: *path, the proposal, is shown
// after the prompt; the first key typed replaces it, Backspace edits it,
// Enter takes a non-empty path, Escape (or Ctrl+C, or the end) cancels.
int term_ask_path(int in_fd, int out_fd, int rows, const char16_t* caption, const char16_t* prompt,
                  std::u16string* path);
// Routes every question to the terminal of in_fd and out_fd.
void term_questions_install(int in_fd, int out_fd);
// The terminal's bell on fd (when it is a terminal).
void term_beep_on(int fd);
// Counts the questions shown: a pane that sees it change paints anew.
extern int term_questions_asked;
// Set while a question is on the screen: nothing else paints then.
extern volatile sig_atomic_t term_question_active;
