// The interpreter's one idle wait: a wake from another thread, a posted
// semaphore and a passed deadline each end it; wakes posted while the
// interpreter was busy end the next wait at once and are taken together.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <thread>
#include "idlewait.h"

namespace idle_wake_test {

// The interpreter's own descriptors leave 0-9 to the program's streams, even
// while those numbers are free; one already above them stays as it is.
TEST(IdleWake, OwnDescriptorsStayAboveTheStandardStreams) {
    int mine = wait_semaphore_new();
    for (int fd : {mine, wake_semaphore()}) EXPECT_GE(fd, FIRST_OWN_DESCRIPTOR) << fd;
    int low = fcntl(0, F_DUPFD_CLOEXEC, 3);
    ASSERT_GE(low, 0);
    if (low < FIRST_OWN_DESCRIPTOR) {
        int moved = descriptor_above_streams(low);
        EXPECT_GE(moved, FIRST_OWN_DESCRIPTOR);
        EXPECT_LT(fcntl(low, F_GETFD), 0) << "the low number is given back";
        low = moved;
    }
    EXPECT_EQ(descriptor_above_streams(low), low);
    EXPECT_EQ(descriptor_above_streams(-1), -1);
    close(low);
    wait_semaphore_close(mine);
}

TEST(IdleWake, EachSourceEndsTheWait) {
    int s = wait_semaphore_new();
    ASSERT_GE(s, 0);
    int set[1] = {s};
    wait_semaphore_take(wake_semaphore());   // nothing left from earlier tests

    // a deadline already passed: no sleep
    uint64_t t0 = monotonic_ms();
    EXPECT_EQ(idle_wait(set, 1, t0 > 0 ? t0 : 1), -1);

    // a wake from another thread while the wait sleeps
    std::thread waker([] { wait_semaphore_post(wake_semaphore()); });
    EXPECT_EQ(idle_wait(set, 1, monotonic_ms() + 10000), -2);
    waker.join();

    // a semaphore of the wait: its index, the post left for its owner
    wait_semaphore_post(s);
    EXPECT_EQ(idle_wait(set, 1, monotonic_ms() + 10000), 0);
    EXPECT_TRUE(wait_semaphore_take(s));
    EXPECT_FALSE(wait_semaphore_take(s));

    // two wakes while busy: the next wait returns at once, the one after
    // sleeps to its deadline (the wakes were taken together)
    wait_semaphore_post(wake_semaphore());
    wait_semaphore_post(wake_semaphore());
    EXPECT_EQ(idle_wait(set, 1, monotonic_ms() + 10000), -2);
    uint64_t before = monotonic_ms();
    EXPECT_EQ(idle_wait(set, 1, before + 20), -1);
    EXPECT_GE(monotonic_ms(), before + 20);
    wait_semaphore_close(s);
}

// Another thread waiting on its own semaphore (as one sending the
// interpreter a message does) neither ends on the interpreter's wake nor
// takes it: the interpreter's next wait still ends on it at once.
TEST(IdleWake, AnotherThreadsWaitLeavesTheWake) {
    int mine = wait_semaphore_new();
    ASSERT_GE(mine, 0);
    wait_semaphore_take(wake_semaphore());
    wait_semaphore_post(wake_semaphore());
    wait_semaphore_post(mine);
    int ended = 99;
    std::thread other([&] {
        int set[1] = {mine};
        ended = idle_wait(set, 1, monotonic_ms() + 10000);
    });
    other.join();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(idle_wait(nullptr, 0, monotonic_ms() + 10000), -2);
    wait_semaphore_close(mine);
}

// A stretch that holds the pumps' count at 0 gives it back when it ends,
// and also where a long jump out of it lands; a stretch the jump left is
// not ended a second time by a later release.
namespace {
idle_serving_mark* left_mark = nullptr;
[[gnu::noinline]] int held_then_left() {
    static idle_serving_mark* volatile keep;
    idle_serving_mark mark;
    idle_serving_hold(&mark);
    keep = &mark;
    left_mark = keep;
    return idle_pumps_serving;  // returns without the release, as a jump would
}
}  // namespace

TEST(IdleWake, AHeldStretchGivesTheCountBackWhenItEndsOrIsJumpedOutOf) {
    idle_pumps_serving = 2;
    idle_serving_mark mark;
    idle_serving_hold(&mark);
    EXPECT_EQ(idle_pumps_serving, 0);
    idle_serving_release(&mark);
    EXPECT_EQ(idle_pumps_serving, 2);

    // the landing comes straight after the jump, before the frame's room is used again
    int inside = held_then_left();
    int after_jump = idle_pumps_serving;
    idle_serving_frames_left(uintptr_t(__builtin_frame_address(0)));
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(after_jump, 0);
    EXPECT_EQ(idle_pumps_serving, 2) << "the landing below the held frame puts the count back";
    idle_pumps_serving = 3;
    idle_serving_release(left_mark);
    EXPECT_EQ(idle_pumps_serving, 3) << "a mark already gone changes nothing";
    idle_pumps_serving = 0;
}

}  // namespace idle_wake_test
