// The input time-out timer: steps of at most 60 seconds, so that a long limit
// never needs a long timer; at expiry the timer stops before the callback runs.
#include "input_timer.h"

namespace {

constexpr int STEP_SECONDS = 60;
int remaining = 0;  // seconds still to wait after the running step
uint64_t due = 0;
input_timeout_callback on_expiry = nullptr;

void start_step(int seconds, uint64_t now) {
    int step = seconds < STEP_SECONDS ? seconds : STEP_SECONDS;
    remaining = seconds - step;
    due = now + uint64_t(step) * 1000;
}

}  // namespace

void session_input_timer(int seconds, input_timeout_callback callback, uint64_t now_ms) {
    due = 0;
    remaining = 0;
    on_expiry = nullptr;
    if (seconds <= 0) return;
    on_expiry = callback;
    start_step(seconds, now_ms);
}

uint64_t session_input_timer_due() { return due; }

void session_input_timer_tick(uint64_t now_ms) {
    if (!due || now_ms < due) return;
    if (remaining > 0) {
        start_step(remaining, due);
        return;
    }
    input_timeout_callback f = on_expiry;
    due = 0;
    on_expiry = nullptr;
    if (f) f(0);
}
