// The wait of a blocking read: a poll over the descriptor and the wake
// semaphore the interrupt thread posts, so no restarted call hides a Ctrl-C.
#include "fdwait.h"
#include <cerrno>
#include <poll.h>
#include "error.h"
#include "idlewait.h"
#include "root.h"
#include "util.h"

namespace {
// Tuned: how often the wait looks at the flags when no wake comes (the
// foundation's own handler, with no interrupt thread, posts nothing).
constexpr int RECHECK_MS = 100;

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
