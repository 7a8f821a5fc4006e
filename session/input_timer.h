// The input time-out (⎕RTL): a timer in steps of at most 60 seconds whose
// expiry calls the reader's callback once and always stops the timer.
#pragma once
#include <cstdint>

typedef void (*input_timeout_callback)(int);

// seconds > 0 starts (a running timer stops first), 0 stops. now_ms is the
// monotonic clock in milliseconds.
void session_input_timer(int seconds, input_timeout_callback callback, uint64_t now_ms);
// The due time of the running step, 0 when no timer runs.
uint64_t session_input_timer_due();
// Runs the step when it is due: the next step, or the expiry.
void session_input_timer_tick(uint64_t now_ms);
