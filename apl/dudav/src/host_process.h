// Whether a host program drives the interpreter, and which thread runs it:
// read by every layer that must not end the process or call across threads.
#pragma once

// Set only when a host process drives the interpreter; then the host's exit
// callback is called instead of ending the process.
extern int in_host_process;
using host_exit_fn = void (*)(unsigned code);
extern host_exit_fn host_exit_callback;

// Set while a host's start of the interpreter runs: a start that fails
// returns to the host instead of ending the process.
extern void (*host_start_failed_hook)(unsigned code);

// Set when the program runs as the shell's preview handlers' server: the
// windows it shows belong to the host's preview pane.
extern int preview_mode;

// Marks the calling thread as the interpreter's, once, as the program starts.
void interpreter_thread_mark();
// Nonzero on the interpreter's thread, once it is marked.
int is_interpreter_thread();
