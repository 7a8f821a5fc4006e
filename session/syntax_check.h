// The gutter columns a window's kind shows (the kind masks and their
// settings) and the syntax check that fills the compiler-errors column.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "editor.h"

// Column ids: bit n of a kind's mask shows column n.
constexpr int COLUMN_MARKS = 1, COLUMN_LINE_NUMBERS = 2, COLUMN_OUTLINE = 3, COLUMN_TEXT = 4,
              COLUMN_LINE_MARKER = 5, COLUMN_FUNCTION_LINE_NUMBERS = 6, COLUMN_COMPILER_ERRORS = 7,
              COLUMN_TREE = 8;  // no column: whether a new window of the kind shows its outline tree

// The mask of a kind: the setting "Editor\Columns\" and the type name when
// present, else the type's default; the text column always. The Session
// kind shares the Function row.
uint64_t editor_column_mask(uint32_t kind);
// Whether the window's kind shows the column.
bool editor_column_shown(const edit_window* w, int column);
// Switches a column for every window of the window's kind: on 1, 0, or −1
// to toggle, and saves the kind's mask. Switching the outline off unfolds
// every block; switching the compiler errors on checks the window.
void editor_toggle_column(edit_window* w, int column, int on);
// Writes the mask as "Editor\Columns\" and the kind's type name ("Session"
// for the session kind) in the settings store, as a decimal number.
void editor_column_save(uint32_t kind, uint64_t mask);
// With the compiler-errors column shown: a function's text is checked
// whole, a script's method that holds the caret on its own. Otherwise nothing.
void editor_syntax_check(edit_window* w);
// A script window as it opens: every method (∇ function and multi-line dfn).
void editor_syntax_check_all(edit_window* w);
// After a command: the method of a script that holds the caret, when its
// lines changed since they were checked.
void editor_syntax_follow_up(edit_window* w);
// Per line: whether the column shows the bar (a line that can hold code and
// did not pass the last check clean).
std::vector<uint8_t> editor_check_bars(const edit_window* w);
// Whether the line at the row passed the last check clean (a line changed
// since counts as not checked).
bool editor_line_checked_clean(const edit_window* w, long row);
// The messages of the line at the row, each after a tab, separated by line
// feeds, written to buffer only when they fit in size; the size needed
// (each message's length plus 2, plus 1).
size_t editor_line_messages(const edit_window* w, long row, char32_t* buffer, size_t size);
// Forgets the settings read (tests).
void editor_column_masks_reset();
