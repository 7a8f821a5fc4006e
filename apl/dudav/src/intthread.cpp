// The interrupt thread: SIGINT and SIGQUIT are blocked in every thread but
// this one, which takes them with sigwaitinfo, runs the interrupt actions,
// and wakes the interpreter thread (its eventfd wait, and with SIGUSR2 any
// system call it is blocked in).
#include "intthread.h"
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "config.h"
#include "idlewait.h"
#include "util.h"
#include "startup.h"



namespace {

constexpr uint64_t STRONG_WITHIN_MS = 1000;   // a second Ctrl-C this soon is a strong interrupt
pthread_t interpreter_thread, interrupt_thread_handle;
bool running = false;
bool stopping = false;   // the program ends: the thread leaves at its next signal

void wake_signal(int) {}

void* interrupt_thread(void*) {
    // senders of a strong interrupt (the protocol's) use SIGQUIT once this is set
    __atomic_store_n(&interrupt_thread_id, int(syscall(SYS_gettid)), __ATOMIC_RELEASE);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    uint64_t last_weak = 0;
    for (;;) {
        siginfo_t info;
        int s = sigwaitinfo(&set, &info);
        if (__atomic_load_n(&stopping, __ATOMIC_ACQUIRE)) break;
        if (s < 0) continue;
        uint64_t now = monotonic_ms();
        bool strong = s == SIGQUIT || (last_weak && now - last_weak < STRONG_WITHIN_MS);
        // a strong interrupt stops what a weak one stops, and more
        on_signal(SIGINT);
        if (strong) {
            strong_interrupt_pending = 1;
            if (strong_interrupt_action) strong_interrupt_action();
            last_weak = 0;
        } else {
            last_weak = now;
        }
        wait_semaphore_post(wake_semaphore());
        pthread_kill(interpreter_thread, SIGUSR2);
    }
    __atomic_store_n(&interrupt_thread_id, 0, __ATOMIC_RELEASE);
    return nullptr;
}

}  // namespace

int start_interrupt_thread() {
    if (running) return 1;
    const char16_t* v = config_value(u"InterruptThread");
    if (v && *v) {
        long n = 0;
        bool digits = false;
        for (const char16_t* p = v; *p >= u'0' && *p <= u'9'; p++) n = n * 10 + (*p - u'0'), digits = true;
        if (digits && n == 0) return 0;
    }
    // the wake signal interrupts whatever call the interpreter thread waits in
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = wake_signal;
    // restarted where the library would otherwise fail a write; waits in
    // poll, ppoll and nanosleep end all the same
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR2, &sa, nullptr);
    wake_semaphore();
    interpreter_thread = pthread_self();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t t;
    if (pthread_create(&t, nullptr, interrupt_thread, nullptr) != 0) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return 0;
    }
    pthread_detach(t);
    interrupt_thread_handle = t;
    running = true;
    return 1;
}

void stop_interrupt_thread() {
    if (!running || !__atomic_load_n(&interrupt_thread_id, __ATOMIC_ACQUIRE)) return;
    __atomic_store_n(&stopping, true, __ATOMIC_RELEASE);
    pthread_kill(interrupt_thread_handle, SIGQUIT);
}

bool interrupt_thread_running() { return running; }

void child_signal_mask_reset() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
