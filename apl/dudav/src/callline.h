// The line that called code which runs APL code of its own (a ⎕R or ⎕S
// transformation, a GUI callback): kept in an operator frame while that code
// runs, so that an error it does not trap is reported on the calling line.
#pragma once
#include <cstdint>

// Pushes an operator frame of the code holding the line's code, cursor,
// names and pending token; restore takes them back and pops the frame.
void calling_line_keep(unsigned code);
void calling_line_restore(unsigned code);
// Called after the code has run, with the state indicator's depth taken just
// after calling_line_keep: a bare → in that code cuts back past the kept line,
// and then the abandon goes on from here (no return), through the caller's
// one-shot error hook when one is set.
void calling_line_check_kept(int64_t depth, int error);
// Signals again an error that the called code did not trap, with the message
// it carried, from source and line; with as_raised, with what a ⎕SIGNAL gave
// it besides (an EM, a specification, a namespace) too. Codes beyond the APL
// errors (a branch out of the called code) end the line as before.
[[noreturn]] void signal_uncaught_error(int error, const char* source, int line, bool as_raised = false);
