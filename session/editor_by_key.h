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
// Function windows only: every line gets (on) or loses the monitor mark;
// the window counts as modified and gives its function the monitored lines
// when it fixes.
void editor_monitor_all_lines(int key, bool on);
// The monitor results of the window's function start afresh.
void editor_monitor_reset(int key);

// Row colours as codes of the colour scheme: 255 a selected line, 252 a
// trace window whose frame starts a stack level, 253 one whose frame does
// not (or is gone), and for edit windows the kind's code by read-only mode.
constexpr uint8_t ROW_SELECTED = 255, ROW_TRACE_LEVEL = 252, ROW_TRACE_PENDENT = 253, ROW_EDITABLE = 254,
                  ROW_READ_ONLY = 248;
// Line flags that go with a row's colour: a trace window's lines are dimmed
// as suspended; lines outside the traced range as pending as well.
constexpr uint32_t ROW_FLAG_SUSPENDED = 0x800000, ROW_FLAG_PENDING = 0x200000;
// The colour code of the window's kind and read-only mode (0 for none).
uint8_t editor_row_background(uint32_t kind, int read_only);
// The background code of a line, with its flags in *flags.
uint8_t editor_line_background(int key, long line, uint32_t* flags);
// The colour of the window's picture (its gutter's marks and numbers): a
// trace window's 252, or 253 when its frame is pendent; else by kind.
uint8_t editor_window_picture_colour(int key);
// Whether the trace window's frame starts a stack level (false for any
// other window).
bool editor_window_starts_level(int key);
