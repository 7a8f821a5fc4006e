// The interrupt thread: SIGINT and SIGQUIT are blocked in every thread and
// this one reads them from a signalfd, runs the interrupt actions, and wakes
// the interpreter thread (its eventfd wait, and with SIGUSR2 any system call
// it is blocked in). The same wait serves the thread's window messages.
#include "intthread.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <climits>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/signalfd.h>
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

sem_t ready;   // posted once the thread's window is made
int signal_fd = -1;   // read by the thread: the signals pending for it or the process

void wake_signal(int) {}

// The next interrupt signal, serving the window's messages meanwhile; -1
// when the wait ended without one.
int next_signal(const sigset_t* set, int sfd, int messages) {
    if (sfd < 0) {
        siginfo_t info;
        return sigwaitinfo(set, &info);
    }
    pollfd p[2] = {{sfd, POLLIN, 0}, {messages, POLLIN, 0}};
    int timeout = -1;
    if (messages >= 0 && interrupt_window_service.next_due)
        if (uint64_t due = interrupt_window_service.next_due()) {
            uint64_t now = monotonic_ms();
            timeout = due <= now ? 0 : due - now > INT_MAX ? INT_MAX : int(due - now);
        }
    int n = poll(p, messages >= 0 ? 2 : 1, timeout);
    if (n < 0) return -1;
    if (messages >= 0 && (n == 0 || (p[1].revents & POLLIN))) interrupt_window_service.serve();
    if (!(p[0].revents & POLLIN)) return -1;
    signalfd_siginfo info;
    if (read(sfd, &info, sizeof info) != ssize_t(sizeof info)) return -1;
    return int(info.ssi_signo);
}

void* interrupt_thread(void*) {
    // senders of a strong interrupt (the protocol's) use SIGQUIT once this is set
    __atomic_store_n(&interrupt_thread_id, int(syscall(SYS_gettid)), __ATOMIC_RELEASE);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGQUIT);
    int sfd = signal_fd;
    // without a signalfd the thread only takes signals, and has no window
    int messages = sfd >= 0 && interrupt_window_service.open ? interrupt_window_service.open() : -1;
    sem_post(&ready);
    uint64_t last_weak = 0;
    for (;;) {
        int s = next_signal(&set, sfd, messages);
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
    if (messages >= 0 && interrupt_window_service.close) interrupt_window_service.close();
    if (sfd >= 0) {
        descriptor_mark_own(sfd, false);
        close(sfd);
    }
    __atomic_store_n(&interrupt_thread_id, 0, __ATOMIC_RELEASE);
    return nullptr;
}

}  // namespace

interrupt_window_services interrupt_window_service = {nullptr, nullptr, nullptr, nullptr};
int (*busy_timer_hook)(unsigned ms) = nullptr;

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
    sem_init(&ready, 0, 0);
    signal_fd = signalfd(-1, &set, SFD_CLOEXEC);
    if (signal_fd >= 0) descriptor_mark_own(signal_fd, true);
    if (pthread_create(&t, nullptr, interrupt_thread, nullptr) != 0) {
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        if (signal_fd >= 0) {
            descriptor_mark_own(signal_fd, false);
            close(signal_fd);
            signal_fd = -1;
        }
        return 0;
    }
    pthread_detach(t);
    // its window is made before this thread makes any of its own
    while (sem_wait(&ready) != 0 && errno == EINTR) {}
    interrupt_thread_handle = t;
    running = true;
    return 1;
}

void stop_interrupt_thread() {
    if (!running || !__atomic_load_n(&interrupt_thread_id, __ATOMIC_ACQUIRE)) return;
    __atomic_store_n(&stopping, true, __ATOMIC_RELEASE);
    pthread_kill(interrupt_thread_handle, SIGQUIT);
}

void child_signal_mask_reset() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}
