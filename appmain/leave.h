// Leaving the interpreter and the command-line services of the program's start.
#pragma once
#include <cstddef>
#include "host_process.h"

[[noreturn]] void leave_interpreter_now(unsigned code);
void leave_install();  // makes leave_interpreter_now the core's leave_interpreter

// Splits the command line once at start-up: parameter words (name=value) stay
// for the parameter lookup, redirections are applied, other words are appended
// to the argument words. Syntax errors leave the interpreter with code 1.
void parse_command_line(const char16_t* line);
// One redirection of a numbered standard stream; mode 0 input, 1 output, 9 append.
void redirect_stream(const char16_t* text, int stream, int mode);
// Test-run redirection of streams 0, 1 and 2 from and to the "QA" folder.
void redirect_test_streams(const char16_t* name);
// Makes sure descriptors 0, 1 and 2 exist (on the null device when they did not).
void ensure_standard_streams();
// Fills the core's hooks for the two services above.
void cmdline_install();
