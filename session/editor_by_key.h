// Services that outside code asks of an edit or trace window knowing only
// its key; a key that is no open window answers neutrally (0, empty, false).
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t editor_kind_of_window(int key);    // the kind word
int editor_syntax_of_window(int key);       // the syntax mode
// The object's name, at most 1023 characters and zero-terminated; its length.
size_t editor_object_name_text(int key, char32_t* buffer, size_t size);
// The trace, stop and monitor marks of the line at the row; *valid tells
// whether the row is a line.
uint8_t editor_line_marks_by_key(int key, long row, bool* valid);
// The syntax-check messages of the line (see editor_line_messages); the
// size needed, 1 for none.
size_t editor_line_messages_by_key(int key, long row, char32_t* buffer, size_t size);
// Whether a folded block begins after the line (the next line's fold count
// is greater).
bool editor_line_starts_fold(int key, long line);
// Moves the caret to line + look_ahead first (when not 0), then to the line,
// so that the look-ahead lines are in view.
void editor_goto_line(int key, long line, long look_ahead);
// The window's reformat (RD).
void editor_reformat_window(int key);
