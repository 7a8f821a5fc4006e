// The console reader and writer: session lines from standard input as UTF-8,
// session output to the console output stream as UTF-8.
#pragma once
#include <cstdint>

// The console line-input callback: reads one line into input_line_text (host.h);
// the length, or -1 at the end of input (in script mode the interpreter then
// leaves with exit code 0 instead of returning). Kind 0 is the session's line;
// any other kind (⍞) gives INPUT_ABANDONED (host.h) when a Ctrl-C ends the
// wait, and the part of the line read by then is dropped.
long console_input_callback(int kind);
// The console output callback: one character through the output stream.
void output_char(uint32_t ch);
// Sends the writer's output through its stream's table when a table file
// was loaded for it (after the tables are loaded at start-up).
void console_output_translation_setup();
// Whether the console's current output line holds text (no line end yet).
bool console_line_open();
// Writes out what the console writer holds. A closed pipe ends the process
// quietly with exit code 0; another failure ends it with code 2.
void console_output_flush();
// Says on standard error that session output could not be written (errno e).
void output_failure_message(int e);
// Descriptors the console reader and writer use (standard input and output
// unless the start-up code chooses others).
extern int console_input_fd;
extern int console_writer_fd;

// Called before the console waits for input: APL threads whose waits end
// while the session waits run then (installed by the thread code).
extern void (*console_input_wait_hook)(int fd);
// Whether a line could be read without waiting (buffered, typed or at the end).
bool console_input_ready();
// One input character for the session: from a descriptor that is no
// terminal, or with no session at all, the stream's next character, a line
// end (CR LF one) given as 13 and the end of input as 0; at a terminal the
// next key typed, waiting for one when wait is set, else -1 when none waits.
long session_input_char(int fd, int wait);
