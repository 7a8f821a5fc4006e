// Pasting into the session: text of several lines becomes changed copies (the
// first line typed at the caret, each further line a new line below), from a
// terminal paste or the clipboard.
#pragma once
#include <cstddef>
#include <string>
#include "line_edit.h"

// Replaces length characters of a line buffer at column by text[0..n);
// false when there is no memory.
bool edit_line_splice(edit_line* l, size_t column, size_t length, const char32_t* text, size_t n);

// A paste waiting for the session's paste command (the terminal's bracketed
// paste); a second one replaces the first.
bool session_paste_pending_set(const char32_t* text, size_t n);
// Takes the waiting paste out for another window than the session's; false
// when none waits.
bool session_paste_pending_take(std::u32string* text);

// The paste command: the pending text, else the clipboard's text (source 1
// the 8-bit text, 2 and 3 the Unicode text). The number of lines pasted.
long session_paste(int source);

// Inserts text at the caret: lines end at CR, LF or CR LF (a final line end
// adds no line). The number of lines pasted.
long session_paste_text(const char32_t* text, size_t n);
