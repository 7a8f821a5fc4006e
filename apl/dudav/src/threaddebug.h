// What the thread system tells the development environment about threads:
// descriptions, status and state texts, the session selection, pause marks,
// suspended marks, window-key lookups, whether the session takes input and
// which external calls are active. The Threads window itself is elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

// "Tid:n" and, when the thread's ⎕TNAME is not empty, " (name)"; cut off
// rather than overflow (size counts the terminating 0); the length written.
// An unknown number gives the empty text.
size_t thread_describe(uint32_t number, char32_t* buffer, size_t size);
// "Paused", "Normal", or "Terminated" for an unknown number.
const char32_t* thread_status_text(uint32_t number);
// "Session" for the selected thread, "(no stack)" for thread 0 with nothing
// on its state indicator, else the text of its state ("" when none).
const char32_t* thread_state_text(uint32_t number);
// The text of a state code ("" when the code has none).
const char32_t* thread_state_code_text(int state);

int thread_toggle_pause(uint32_t number);        // 1 when a paused thread was resumed
void thread_request_interrupt(uint32_t number);  // INTERRUPT when it next runs
int thread_toggle_interruptible(uint32_t number); // the old bit
bool thread_is_uninterruptible(uint32_t number);
void thread_select(uint32_t number);
void select_suspended_thread();
int64_t selected_or_suspended_thread();          // -1 when none
void threads_set_pause_all(bool on);
// Bit of the "Threads\Flags" setting: other threads are paused when an error
// stops a thread and when the session switches threads.
constexpr uint32_t THREADS_PAUSE_MARKING = 0x02;
// The thread runs at the next switch; the running thread gives way at its
// next line.
void thread_schedule_next(uint32_t number);
// The Threads window's switch: pause marks (when marking is on), then the
// session goes to the thread as )TID does; a thread that is not at the
// session is interrupted where it runs and scheduled next. True when the
// session has the thread now.
bool thread_switch_from_window(uint32_t number);
// The same without the switch: pause marks, then scheduled next.
void thread_activate(uint32_t number);
// An error stopped the running thread: it takes the session, and every other
// thread with something on its chain is paused (the uninterruptible and the
// ending excepted).
void threads_pause_on_error();
// Every thread is unpaused and let go of the session; each other thread that
// waits at the session with a suspended function goes on from its current
// line when it next runs, and the running thread gives way at its next line.
void threads_restart();
bool thread_is_paused(uint32_t number);

// The saved frames of a thread that does not run now (null for the running
// thread, an unknown number or none).
struct pocket;
pocket* thread_saved_chain(uint32_t number);
// The window key of the first function frame of that thread's own chain; -1
// for an unknown number, 0 for none.
int64_t thread_window_key(uint32_t number);
// The thread whose chain has a function frame with that key (the running
// thread first); key 0 is the selected or suspended thread; fallback when none.
int64_t thread_of_window_key(int64_t key, int64_t fallback);

// Whether the session should read input now; with flag, thread number does
// not count as one waiting at the session.
bool session_input_wanted(bool flag, uint32_t number);
// Bits of the external calls active on any thread's state indicator.
uint32_t external_call_state();
