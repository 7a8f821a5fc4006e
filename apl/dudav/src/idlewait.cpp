// The single wait: eventfd semaphores polled together, ending at the earliest
// deadline of the timer list.
#include "idlewait.h"
#include <cerrno>
#include <fcntl.h>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

uint64_t monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

namespace {
constexpr int OWN_DESCRIPTORS = 4096;   // descriptors above are not tracked
uint64_t own_bits[OWN_DESCRIPTORS / 64];
}  // namespace

void descriptor_mark_own(int fd, bool own) {
    if (fd < 0 || fd >= OWN_DESCRIPTORS) return;
    if (own) own_bits[fd / 64] |= uint64_t(1) << (fd % 64);
    else own_bits[fd / 64] &= ~(uint64_t(1) << (fd % 64));
}

bool descriptor_is_interpreters_own(int fd) {
    return fd >= 0 && fd < OWN_DESCRIPTORS && (own_bits[fd / 64] >> (fd % 64)) & 1;
}

int descriptor_above_streams(int fd) {
    if (fd < 0 || fd >= FIRST_OWN_DESCRIPTOR) return fd;
    int high = fcntl(fd, F_DUPFD_CLOEXEC, FIRST_OWN_DESCRIPTOR);
    if (high < 0) return fd;
    close(fd);
    return high;
}

int wait_semaphore_new() {
    int fd = descriptor_above_streams(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    descriptor_mark_own(fd, true);
    return fd;
}

void wait_semaphore_post(int fd) {
    if (fd < 0) return;
    uint64_t one = 1;
    ssize_t r = write(fd, &one, sizeof one);
    (void)r;
}

bool wait_semaphore_take(int fd) {
    uint64_t v = 0;
    return fd >= 0 && read(fd, &v, sizeof v) == ssize_t(sizeof v) && v;
}

void wait_semaphore_close(int fd) {
    descriptor_mark_own(fd, false);
    if (fd >= 0) close(fd);
}

// Made once, whichever thread asks first (a foreign thread may).
int wake_semaphore() {
    static const int fd = wait_semaphore_new();
    return fd;
}

// ---- timers ----
namespace {
constexpr int TIMER_SLOTS = 64;   // tuned: thread waits and a few services
struct timer_slot { uint64_t deadline; uint32_t owner; bool used; };
timer_slot timers[TIMER_SLOTS];
}  // namespace

uint64_t timer_earliest() {
    uint64_t e = 0;
    for (const timer_slot& t : timers)
        if (t.used && (e == 0 || t.deadline < e)) e = t.deadline;
    return e;
}

namespace {
constexpr int MAX_PUMPS = 4;
struct pump_slot { int semaphore; void (*pump)(); uint64_t (*next_due)(); long thread; };
pump_slot pumps[MAX_PUMPS];
int pump_count = 0;
// A pump is served only by waits on the operating-system thread that added it.
long this_thread() {
    thread_local long id = long(syscall(SYS_gettid));
    return id;
}
}  // namespace

int idle_pumps_serving = 0;

namespace {
// the marks of this system thread's running stack, innermost first
thread_local idle_serving_mark* innermost_serving = nullptr;
}  // namespace

void idle_serving_frames_left(uintptr_t here) {
    // the stack grows down: a mark at or below here lay in a frame now gone
    while (innermost_serving && uintptr_t(innermost_serving) <= here) {
        idle_pumps_serving = innermost_serving->saved;
        innermost_serving = innermost_serving->outer;
    }
}

void idle_serving_hold(idle_serving_mark* mark) {
    *mark = {idle_pumps_serving, innermost_serving};
    innermost_serving = mark;
    idle_pumps_serving = 0;
}

// Unless a jump inside already took it, the mark goes with those inside it.
void idle_serving_release(idle_serving_mark* mark) {
    for (idle_serving_mark* s = innermost_serving; s; s = s->outer)
        if (s == mark) {
            innermost_serving = mark->outer;
            idle_pumps_serving = mark->saved;
            return;
        }
}

idle_serving_kept idle_serving_leave() {
    idle_serving_kept kept{innermost_serving, idle_pumps_serving};
    innermost_serving = nullptr;
    idle_pumps_serving = 0;
    return kept;
}

void idle_serving_arrive(idle_serving_kept kept) {
    innermost_serving = kept.innermost;
    idle_pumps_serving = kept.serving;
}

void idle_wait_add_pump(int semaphore, void (*pump)(), uint64_t (*next_due)()) {
    for (int i = 0; i < pump_count; i++)
        if (pumps[i].semaphore == semaphore) return;
    if (pump_count < MAX_PUMPS && semaphore >= 0 && pump) pumps[pump_count++] = {semaphore, pump, next_due, this_thread()};
}

int idle_wait(const int* semaphores, int n, uint64_t deadline_ms, bool end_after_pump) {
    constexpr int MAX_WAIT = 62;
    pollfd p[MAX_WAIT + 1 + MAX_PUMPS];
    int m = n < MAX_WAIT ? n : MAX_WAIT;
    for (int i = 0; i < m; i++) p[i] = {semaphores[i], POLLIN, 0};
    // Only the interpreter's thread watches its wake: another thread's wait
    // (one sending it a message) that took the wake left the interpreter
    // asleep with an event waiting.
    p[m] = {this_thread() == long(getpid()) ? wake_semaphore() : -1, POLLIN, 0};
    // the pumps this wait serves: those whose semaphore the caller does not take
    int served[MAX_PUMPS], k = 0;
    for (int j = 0; j < pump_count; j++) {
        bool own = pumps[j].thread != this_thread();
        for (int i = 0; i < m; i++) own = own || semaphores[i] == pumps[j].semaphore;
        if (!own) {
            served[k] = j;
            p[m + 1 + k++] = {pumps[j].semaphore, POLLIN, 0};
        }
    }
    for (;;) {
        uint64_t t = timer_earliest();
        if (deadline_ms && (t == 0 || deadline_ms < t)) t = deadline_ms;
        uint64_t pump_due = 0;
        for (int j = 0; j < k; j++)
            if (pumps[served[j]].next_due)
                if (uint64_t d = pumps[served[j]].next_due(); d && (!pump_due || d < pump_due)) pump_due = d;
        int timeout = -1;
        uint64_t now = monotonic_ms();
        if (t && now >= t) return -1;
        uint64_t until = t;
        if (pump_due && (!until || pump_due < until)) until = pump_due;
        if (until) {
            uint64_t d = until > now ? until - now : 0;
            timeout = d > 1000000 ? 1000000 : int(d);
        }
        int r = poll(p, nfds_t(m + 1 + k), timeout);
        if (r < 0 && errno == EINTR) return -2;
        if (p[m].revents) {
            wait_semaphore_take(p[m].fd);
            return -2;
        }
        for (int i = 0; i < m; i++)
            if (p[i].revents) return i;
        // a posted pump, or a pump's timer due: run it and wait on
        now = monotonic_ms();
        bool pumped = false;
        for (int j = 0; j < k; j++) {
            pump_slot& ps = pumps[served[j]];
            bool posted = p[m + 1 + j].revents;
            bool due = ps.next_due && ps.next_due() && ps.next_due() <= now;
            if (posted) wait_semaphore_take(ps.semaphore);
            if (posted || due) {
                // an APL error in what the pump runs may jump out of it: the
                // mark lets the landing put the count back
                idle_serving_mark mark{idle_pumps_serving, innermost_serving};
                innermost_serving = &mark;
                idle_pumps_serving++;
                ps.pump();
                // marks a jump inside the pump left, and this one
                for (idle_serving_mark* s = innermost_serving; s; s = s->outer)
                    if (s == &mark) {
                        innermost_serving = mark.outer;
                        idle_pumps_serving = mark.saved;
                        break;
                    }
                pumped = true;
            }
        }
        if (pumped && end_after_pump) return IDLE_PUMPED;
    }
}
