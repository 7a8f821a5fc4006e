// Session input: the line under edit (the caret line taken into the line
// buffer as a changed copy), Enter with its queue of lines to run, recall,
// and the end of a line request by an interrupt.
#pragma once
#include <cstddef>
#include <cstdint>
#include "line_edit.h"

// Whether the caret line is in the line buffer, and the buffer itself.
extern int line_buffer_open;
edit_line* session_line_buffer();

void session_begin_line_edit();
// Stores the line buffer back (an unchanged copy is dropped).
void session_end_line_edit();
// What must happen before output or any look at the log.
void session_flush_output();
// QT: the caret line loses its changes.
void session_quit_line();
// ER: true when a line is ready in the input result.
bool session_enter();
// Takes the next queued line into the input result; false when none waits.
bool session_take_input_line();
bool session_queue_waiting();
void session_queue_release();
// The line handed to the interpreter (not cut: a long line runs whole).
const char32_t* session_input_result(size_t* n);
// A line request ended by an interrupt: the half-typed input line stays in
// the log and a fresh line follows.
void session_input_interrupted();
// Revert everything and release the queue (an error or interrupt ended
// the pending input).
void session_input_finish(int code);
// BK and FD on the caret line.
void session_history_back();
void session_history_forward();
// TC: true when the caret line is entered to run traced; on an empty input
// line the suspended functions get their trace windows instead.
bool session_trace();
// Deletes the caret line from the log (Ctrl+Delete); false for the input line.
bool session_delete_caret_line();
// Types text into the input line (a line offered again for correction).
void session_type_into_input_line(const char32_t* text, size_t n);
// One input code (a character or a command) on the session; true when
// Enter made a line ready.
bool session_input_code(int32_t code);
