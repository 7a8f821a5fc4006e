// The interrupt thread: a signal thread that turns Ctrl-C into the weak
// interrupt, a second Ctrl-C within a second or SIGQUIT into the strong one,
// and wakes the interpreter thread wherever it waits.
#pragma once

// Starts the thread unless the setting "InterruptThread" reads as 0; the
// foundation's own SIGINT handler then stays in charge. Returns 1 when the
// thread runs.
int start_interrupt_thread();
// Asks the interrupt thread to end; it clears interrupt_thread_id as it goes.
void stop_interrupt_thread();
// Whether the thread runs; a child process must not inherit the blocked
// interrupt signals, so process starts clear the mask (see below).
bool interrupt_thread_running();
// In a child between fork and exec: the signal mask every program expects.
void child_signal_mask_reset();
