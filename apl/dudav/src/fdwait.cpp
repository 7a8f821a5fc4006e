// The wait of a blocking read: a poll over the descriptor and the wake
// semaphore the interrupt thread posts, so no restarted call hides a Ctrl-C.
#include "fdwait.h"
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include "error.h"
#include "idlewait.h"
#include "root.h"
#include "util.h"

namespace {
// Tuned: how often the wait looks at the flags when no wake comes (the
// foundation's own handler, with no interrupt thread, posts nothing).
constexpr int RECHECK_MS = 100;
// Tuned: how often an open for writing looks again for a pipe's reader.
constexpr int READER_RECHECK_MS = 20;

void take_pending_interrupt() {
    if (!interrupt_requested && !strong_interrupt_pending && !weak_interrupt_waiting()) return;
    interrupt_requested = 0;
    *weak_interrupt_pending_flag = 0;
    signal_error(ERR_INTERRUPT, 0, 0, "fdwait", __LINE__);
}
}  // namespace

void fd_wait_interruptible(int fd, short events) {
    int wake = wake_semaphore();
    for (;;) {
        take_pending_interrupt();
        pollfd p[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        int r = poll(p, wake >= 0 ? 2 : 1, RECHECK_MS);
        if (r < 0 && errno != EINTR) return;
        if (r > 0 && wake >= 0 && p[1].revents) wait_semaphore_take(wake);
        if (r > 0 && p[0].revents) {
            take_pending_interrupt();
            return;
        }
    }
}

int fd_open_stream_interruptible(const char* path, int flags, int (*opener)(const char*, int, int)) {
    int wake = wake_semaphore();
    for (;;) {
        int fd = opener(path, flags | O_NONBLOCK, 0666);
        struct stat st;
        if (fd >= 0 || errno != ENXIO || stat(path, &st) != 0 || !S_ISFIFO(st.st_mode)) return fd;
        // nothing tells a writer that a reader has come: look again shortly
        take_pending_interrupt();
        pollfd p = {wake, POLLIN, 0};
        if (wake >= 0 && poll(&p, 1, READER_RECHECK_MS) > 0 && p.revents) wait_semaphore_take(wake);
        if (wake < 0) poll(nullptr, 0, READER_RECHECK_MS);
        take_pending_interrupt();
    }
}

bool fd_settle_blocking(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode))) return true;
    int f = fcntl(fd, F_GETFL);
    if (f >= 0) fcntl(fd, F_SETFL, f & ~O_NONBLOCK);
    return false;
}
