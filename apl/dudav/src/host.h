// Host services: session output and line input through installed callbacks,
// showing a line's value, system-variable assignment and the tokenising of a
// right argument as a line.
#pragma once
#include <cstddef>
#include <cstdint>

// All session output goes through the output callback, a character at a time
// (or a run, below); the line-input callback reads one line into the input line (below).
// Both are installed by the start-up code (console or GUI session).
using output_callback_fn = void (*)(uint32_t ch);
// Returns the line's length in characters, or -1 at the end of input.
// kind: 0 a session line, 1 a ⍞ line.
using line_input_callback_fn = long (*)(int kind);
// Returned instead of a line when a Ctrl-C ended the wait for a ⍞ line.
constexpr long INPUT_ABANDONED = -2;
extern output_callback_fn output_callback;
// A run of characters at once (no 0 among them), for the holder of the
// output callback that can take a line faster whole. It is used only while
// output_callback is still output_run_partner, the callback it was installed
// with, so a callback put in its place later sees every character.
using output_run_fn = void (*)(const uint32_t* text, size_t n);
extern output_run_fn output_run_callback;
extern output_callback_fn output_run_partner;
// Sends a run through the run callback or else a character at a time.
void host_output_run(const uint32_t* text, size_t n);
extern line_input_callback_fn line_input_callback;
// Starts the session on a terminal (installed by the terminal layer): true
// when it took over output and input, false to keep console mode.
extern bool (*session_start_hook)();
// Once the first clear workspace stands: the session reads its session file.
extern void (*session_workspace_ready_hook)();
// Shows the session's pending output when a stream is flushed (installed by
// the session on a terminal).
extern void (*session_output_flush_hook)();

// The line most recently read (32-bit characters, not terminated). Owned by
// the reader; valid until its next call.
extern const char32_t* input_line_text;
extern size_t input_line_length;
// Set while the line read is ⎕ input (evaluated input): ⎕RTL limits its wait.
extern int input_line_evaluated;

// Set while a remote development environment takes the session's output.
extern int remote_session_flag;
// 1 while a result is being shown.
extern int displaying_flag;

// element type 7, 8 or 9: 8-, 16- or 32-bit characters; text 0-terminated.
size_t host_output_string(const void* text, unsigned type);
size_t host_output_narrow(const char* text);
// Counted forms of the same (the text may hold 0 characters, sent as 127).
size_t host_output_counted(const void* text, unsigned type, size_t length);

void show_line_value(int code);               // shows Rarg at the end of a line
uint64_t assign_system_variable(int id);      // returns the value left in Rarg
int tokenise_right_arg();                     // tokeniser status, 0 for success
void character_input();                       // ⍞: the line read becomes Rslt
void quote_quad_output();
void format_monadic_handler();
void format_dyadic_handler();

// The system-variable value cells of the least form: the cell of an id in the
// current record (root slot 13), the session holder (11) or the workspace
// holder (12); nullptr for an id that has none.
uint64_t* sysvar_cell(int id);
