// The interrupt thread: a signal thread that turns Ctrl-C into the weak
// interrupt, a second Ctrl-C within a second or SIGQUIT into the strong one,
// and wakes the interpreter thread wherever it waits.
#pragma once
#include <cstdint>

// Starts the thread unless the setting "InterruptThread" reads as 0; the
// foundation's own SIGINT handler then stays in charge. Returns 1 when the
// thread runs.
int start_interrupt_thread();
// Asks the interrupt thread to end; it clears interrupt_thread_id as it goes.
void stop_interrupt_thread();
// A child process must not inherit the blocked interrupt signals, so
// process starts clear the mask.
// In a child between fork and exec: the signal mask every program expects.
void child_signal_mask_reset();

// The window layer's part of the thread, filled before it starts: open runs
// first on the thread (its window is made) and answers the semaphore its
// messages post, or -1; serve runs whenever that is posted or next_due
// (monotonic ms, 0 none) passes; close runs as the thread ends.
struct interrupt_window_services {
    int (*open)();
    void (*serve)();
    uint64_t (*next_due)();
    void (*close)();
};
extern interrupt_window_services interrupt_window_service;
// The busy timer of the interrupt thread: ms arms it, 0 stops it; answers
// the thread's timer id, 0 when there is no thread to arm. Null until the
// window layer fills it.
extern int (*busy_timer_hook)(unsigned ms);
