// The interrupt thread: Ctrl-C is the weak interrupt, a second one within a
// second or SIGQUIT the strong one; "InterruptThread" 0 keeps it from starting.
#include <gtest/gtest.h>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include "config.h"
#include "intthread.h"
#include "root.h"
#include "util.h"

namespace intthread_test {

namespace {

bool within_a_second(volatile sig_atomic_t* flag) {
    for (int i = 0; i < 100 && !*flag; i++) {
        timespec t{0, 10 * 1000 * 1000};
        nanosleep(&t, nullptr);
    }
    return *flag != 0;
}

// Runs f in a child with the thread started; the child's exit code.
template <class F> int in_child(F f) {
    pid_t pid = fork();
    if (pid == 0) {
        interrupt_requested = 0;
        strong_interrupt_pending = 0;
        reset_interrupt_state();
        // start-up's weak action, as far as this test looks
        weak_interrupt_action = [] { interrupt_requested = 1; };
        if (!start_interrupt_thread()) _exit(9);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(InterruptThread, CtrlCIsWeakASecondOneSoonAfterIsStrong) {
    EXPECT_EQ(in_child([] {
        kill(getpid(), SIGINT);
        if (!within_a_second(&interrupt_requested)) return 1;
        if (strong_interrupt_pending) return 2;
        reset_interrupt_state();
        kill(getpid(), SIGINT);
        if (!within_a_second(&strong_interrupt_pending)) return 3;
        return 0;
    }), 0);
}

TEST(InterruptThread, SigquitIsStrong) {
    EXPECT_EQ(in_child([] {
        kill(getpid(), SIGQUIT);
        return within_a_second(&strong_interrupt_pending) ? 0 : 1;
    }), 0);
}

const char16_t* interrupt_thread_off(const char16_t* name) {
    return std::u16string(name) == u"InterruptThread" ? u"0" : nullptr;
}

TEST(InterruptThread, SettingZeroKeepsItFromStarting) {
    pid_t pid = fork();
    if (pid == 0) {
        config_value_hook = interrupt_thread_off;
        _exit(start_interrupt_thread());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

}  // namespace intthread_test
