// The busy timer: armed, it puts up a cancel window on the interrupt thread
// once its time has passed on the layer's clock, and stopping it takes the
// window away and gives back the interrupt setting; Ctrl-C still reaches the
// thread that now also serves a window.
#include <gtest/gtest.h>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>
#include "../../gui/busy_timer.h"
#include "../../gui/cancel_window.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/thread_windows.h"
#include "../../platform/dialogs/dialog_box.h"
#include "intthread.h"
#include "startup.h"
#include "util.h"

namespace busy_timer_test {

namespace {

// The interrupt thread has served all it was sent and any timer now due.
void settle() {
    HWND w = interrupt_window();
    SendMessageW(w, WM_NULL, 0, 0);
    SendMessageW(w, WM_NULL, 0, 0);
}

// A timer comes due behind every message sent to its thread, so a window it
// puts up is waited for, with a bound on real time.
template <class P> bool eventually(P p) {
    for (int i = 0; i < 4000; i++) {
        settle();
        if (p()) return true;
        timespec t{0, 5 * 1000 * 1000};
        nanosleep(&t, nullptr);
    }
    return false;
}

int windows_of_interrupt_thread() {
    int n = 0;
    EnumThreadWindows(uint64_t(interrupt_thread_id), [](HWND, LPARAM c) { return ++*reinterpret_cast<int*>(c), 1; },
                      LPARAM(&n));
    return n;
}

// Runs f in a child with the interrupt thread and its window started on the
// test clock; the child's exit code.
template <class F> int in_child(F f) {
    pid_t pid = fork();
    if (pid == 0) {
        platform_clock_use_test(true, 5000);
        reset_interrupt_state();
        weak_interrupt_action = [] { interrupt_requested = 1; };
        busy_timer_install();
        if (!start_interrupt_thread() || !interrupt_window()) _exit(90);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

TEST(BusyTimer, ShowsTheCancelWindowOnlyOnceItsTimeHasPassed) {
    EXPECT_EQ(in_child([] {
        interrupts_allowed = 0;
        if (busy_timer(100) == 0) return 1;
        if (interrupts_allowed != 1) return 2;
        platform_clock_advance(99);
        settle();
        if (busy_cancel_window() || windows_of_interrupt_thread() != 1) return 3;
        platform_clock_advance(1);
        if (!eventually([] { return busy_cancel_window() != 0; })) return 4;
        HWND c = busy_cancel_window();
        if (!c || !IsWindowVisible(c) || windows_of_interrupt_thread() != 2) return 4;
        // its Cancel button is the weak interrupt
        HWND button = GetDlgItem(c, CW_CANCEL_ID);
        if (!button) return 5;
        SendMessageW(c, 0x0111 /* WM_COMMAND */, CW_CANCEL_ID, LPARAM(button));
        if (!interrupt_requested) return 6;
        // shown once: more time brings no second window
        platform_clock_advance(500);
        settle();
        if (windows_of_interrupt_thread() != 2) return 7;
        // stopping takes it away, clears the interrupt and restores the setting
        if (busy_timer(0) != 0) return 8;
        if (IsWindow(c) || busy_cancel_window() || interrupt_requested || interrupts_allowed != 0) return 9;
        return 0;
    }), 0);
}

TEST(BusyTimer, StoppedInTimeShowsNothing) {
    EXPECT_EQ(in_child([] {
        busy_timer(100);
        platform_clock_advance(50);
        settle();
        busy_timer(0);
        platform_clock_advance(200);
        settle();
        if (busy_cancel_window() || windows_of_interrupt_thread() != 1) return 1;
        // the interrupt window still makes a cancel window of a caller's own
        cancel_window_description d;
        d.options = CW_PROGRESS | CW_NO_CANCEL;
        HWND w = HWND(SendMessageW(interrupt_window(), IWM_CANCEL_WINDOW, 0, LPARAM(&d)));
        if (!w || d.window != w || GetDlgItem(w, CW_CANCEL_ID) || !GetDlgItem(w, CW_PROGRESS_ID)) return 2;
        SendMessageW(w, CWM_DESTROY, 0, 0);
        return IsWindow(w) ? 3 : 0;
    }), 0);
}

TEST(BusyTimer, CtrlCStillReachesTheThreadServingAWindow) {
    EXPECT_EQ(in_child([] {
        kill(getpid(), SIGINT);
        for (int i = 0; i < 500 && !interrupt_requested; i++) {
            timespec t{0, 10 * 1000 * 1000};
            nanosleep(&t, nullptr);
        }
        return interrupt_requested ? 0 : 1;
    }), 0);
}

TEST(BusyTimer, WithoutAnInterruptThreadNothingIsArmed) {
    ASSERT_EQ(interrupt_thread_id, 0);
    sig_atomic_t was = interrupts_allowed;
    interrupts_allowed = 0;
    EXPECT_EQ(busy_timer(100), 0);
    EXPECT_EQ(interrupts_allowed, 0);
    EXPECT_EQ(busy_timer(0), 0);
    interrupts_allowed = was;
}

}  // namespace busy_timer_test
