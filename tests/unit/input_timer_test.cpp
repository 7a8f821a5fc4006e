// The input time-out timer: a long limit runs in steps of 60 seconds, expiry
// calls back once and stops the timer, a stop before expiry calls nothing.
#include <gtest/gtest.h>
#include "../../session/input_timer.h"

namespace input_timer_test {

namespace {

int fired = 0;
void on_timeout(int) { fired++; }

TEST(InputTimer, StepsOfSixtySecondsThenOneExpiry) {
    fired = 0;
    session_input_timer(150, on_timeout, 1000);
    struct { uint64_t now, due; int fired; } steps[] = {
        {1000, 61000, 0},    // first step: 60 seconds
        {60999, 61000, 0},   // not yet
        {61000, 121000, 0},  // next 60
        {121000, 151000, 0}, // the last 30
        {151000, 0, 1},      // expiry: stopped, called once
        {999999, 0, 1},
    };
    for (auto& s : steps) {
        session_input_timer_tick(s.now);
        EXPECT_EQ(session_input_timer_due(), s.due) << s.now;
        EXPECT_EQ(fired, s.fired) << s.now;
    }
    // stopped before expiry: nothing runs
    session_input_timer(5, on_timeout, 0);
    EXPECT_EQ(session_input_timer_due(), 5000u);
    session_input_timer(0, on_timeout, 0);
    session_input_timer_tick(10000);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(session_input_timer_due(), 0u);
}

}  // namespace

}  // namespace input_timer_test
