// The interrupt thread's window: it makes cancel windows on request and runs
// the busy timer, whose firing puts up a cancel window until the guarded
// work ends. Its messages are served in the interrupt thread's signal wait.
#include "busy_timer.h"

#include <atomic>

#include "cancel_window.h"
#include "idlewait.h"
#include "intthread.h"
#include "root.h"
#include "startup.h"
#include "util.h"
#include "window_classes.h"

namespace {

constexpr uintptr_t BUSY_TIMER_ID = 0;

std::atomic<HWND> window{0};
// The interrupt thread's own:
std::atomic<HWND> cancel{0};
cancel_window_description shown;
// The interpreter thread's own: the interrupt setting the timer replaces.
bool armed = false;
sig_atomic_t saved_allowed = 1;

void withdraw() {
    if (HWND c = cancel.exchange(0)) DestroyWindow(c);
}

LRESULT interrupt_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case IWM_CANCEL_WINDOW:
            return LRESULT(cancel_window_create(reinterpret_cast<cancel_window_description*>(lp)));
        case IWM_BUSY_TIMER:
            if (lp) return LRESULT(SetTimer(w, BUSY_TIMER_ID, unsigned(lp), nullptr));
            KillTimer(w, BUSY_TIMER_ID);
            withdraw();
            return 0;
        case WM_TIMER:
            // the work outlasted the timer: it may now be cancelled, once
            if (wp == BUSY_TIMER_ID) {
                KillTimer(w, BUSY_TIMER_ID);
                if (!cancel.load()) {
                    shown = cancel_window_description{};
                    shown.title = u"Tavrel APL-64";
                    cancel = cancel_window_create(&shown);
                }
            }
            return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// Run on the interrupt thread.
int open_window() {
    // registered again when the classes were taken away
    WNDCLASSW known{};
    bool registered = GetClassInfoW(0, instance_class_name(u"TavrelInterrupt"), &known);
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = interrupt_window_proc;
        wc.lpszClassName = u"TavrelInterrupt";
        registered = register_class_from_record(&wc) != 0;
    }
    // registered now, so that the timer's firing only makes windows
    cancel_window_register();
    HWND w = registered ? CreateWindowExW(0, instance_class_name(u"TavrelInterrupt"), u"", WS_POPUP, 0, 0, 0, 0, 0, 0,
                                          0, nullptr)
                        : 0;
    if (!w) return -1;
    window = w;
    return message_queue_semaphore();
}

void serve() {
    wait_semaphore_take(message_queue_semaphore());
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

void close_window() {
    withdraw();
    if (HWND w = window.exchange(0)) DestroyWindow(w);
}

}  // namespace

int busy_timer(unsigned ms) {
    // the window is published by its thread: the thread's list of windows
    // changes while the cancel window comes and goes
    HWND w = window;
    bool served = __atomic_load_n(&interrupt_thread_id, __ATOMIC_ACQUIRE) && w;
    if (ms) {
        if (!served) return 0;
        if (!armed) saved_allowed = interrupts_allowed;
        armed = true;
        interrupts_allowed = 1;
    }
    LRESULT id = served ? SendMessageW(w, IWM_BUSY_TIMER, 0, LPARAM(ms)) : 0;
    if (!ms && armed) {
        armed = false;
        interrupts_allowed = saved_allowed;
        interrupt_requested = 0;
        if (weak_interrupt_pending_flag) *weak_interrupt_pending_flag = 0;
    }
    return int(id);
}

HWND interrupt_window() { return window; }
HWND busy_cancel_window() { return cancel; }

void busy_timer_install() {
    interrupt_window_service = interrupt_window_services{open_window, serve, message_next_timer_due, close_window};
    busy_timer_hook = busy_timer;
}
