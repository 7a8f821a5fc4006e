// Operating-system helpers of the file code: non-blocking byte-range locks,
// the flush of every descriptor written since the last flush, and child
// processes whose standard output is read through a pipe.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "nfile.h"
#include "fdio.h"

extern char** environ;

namespace {
// The system's locks of one open file description merge and split ranges,
// while ties expect whole ranges that stack and are unlocked exactly as they
// were locked. Each lock taken is recorded here, per descriptor.
struct lock_record {
    int fd;
    int exclusive;
    int64_t offset, length;
};
lock_record* locks = nullptr;
size_t lock_count = 0, lock_capacity = 0;

constexpr int LOCK_HELD_ELSEWHERE = 33, LOCK_BAD_TYPE = 278, LOCK_OS = 256;
constexpr int NOT_LOCKED = 158;  // the code a range that is not locked reports

bool overlaps(const lock_record& r, int64_t offset, int64_t length) {
    return r.offset < offset + length && offset < r.offset + r.length;
}

int os_lock(int fd, short type, int64_t offset, int64_t length) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = off_t(offset);
    f.l_len = off_t(length);
    f.l_pid = 0;
    return fcntl(fd, F_OFD_SETLK, &f);
}

// After a lock was dropped: the records that remain over the range are put
// back (the system unlocked all of the range).
void reapply(int fd, int64_t offset, int64_t length) {
    for (size_t k = 0; k < lock_count; k++) {
        lock_record& r = locks[k];
        if (r.fd != fd || !overlaps(r, offset, length)) continue;
        int64_t from = r.offset > offset ? r.offset : offset;
        int64_t to = r.offset + r.length < offset + length ? r.offset + r.length : offset + length;
        os_lock(fd, r.exclusive ? F_WRLCK : F_RDLCK, from, to - from);
    }
}

// ---- child processes ----
constexpr int CHILD_SLOTS = 10;
struct child_slot {
    int read_fd;
    pid_t pid;  // 0: free
};
child_slot children[CHILD_SLOTS];
}  // namespace

int file_lock_range(int fd, int type, int64_t offset, int64_t length) {
    if (type < 0 || type > 4) return LOCK_BAD_TYPE;
    if (offset < 0 || length < 0 || (length > 0 && offset > INT64_MAX - length)) return LOCK_OS + EINVAL;
    if (length == 0) return 0;  // nothing to lock
    if (type == 0) {
        // the newest lock of exactly this range goes
        for (size_t k = lock_count; k-- > 0;) {
            lock_record& r = locks[k];
            if (r.fd != fd || r.offset != offset || r.length != length) continue;
            locks[k] = locks[--lock_count];
            if (os_lock(fd, F_UNLCK, offset, length) != 0) return LOCK_OS + errno;
            reapply(fd, offset, length);
            return 0;
        }
        return LOCK_OS + NOT_LOCKED;
    }
    bool exclusive = type == 2 || type == 4;
    // a write lock meets any lock of its own descriptor, a read lock only a
    // write lock: that fails at once, since waiting for oneself never ends
    for (size_t k = 0; k < lock_count; k++) {
        const lock_record& r = locks[k];
        if (r.fd == fd && overlaps(r, offset, length) && (exclusive || r.exclusive)) return LOCK_OS + EDEADLK;
    }
    if (lock_count == lock_capacity) {
        size_t cap = lock_capacity ? 2 * lock_capacity : 16;
        lock_record* n = static_cast<lock_record*>(realloc(locks, cap * sizeof(lock_record)));
        if (!n) return LOCK_OS + ENOLCK;
        locks = n;
        lock_capacity = cap;
    }
    if (os_lock(fd, exclusive ? F_WRLCK : F_RDLCK, offset, length) != 0) {
        int e = errno;
        return e == EAGAIN || e == EACCES ? LOCK_HELD_ELSEWHERE : LOCK_OS + e;
    }
    locks[lock_count++] = lock_record{fd, exclusive ? 1 : 0, offset, length};
    return 0;
}

void file_lock_forget(int fd) {
    for (size_t k = lock_count; k-- > 0;)
        if (locks[k].fd == fd) locks[k] = locks[--lock_count];
}

int flush_pending_flag = 0;
int files_written_flag = 0;

void file_flush_written() {
    if (!files_written_flag) return;
    files_written_flag = 0;
    flush_pending_flag = 1;
    file_flush_marked();
}

void file_flush_marked() {
    if (!flush_pending_flag) return;
    flush_pending_flag = 0;
    for (int fd = FD_LAST_FILE - 1; fd >= 0; fd--) {
        if (!fd_was_written(fd)) continue;
        fsync(fd);
        fd_written_clear(fd);
    }
}

int child_process_start(const char* command, int own_group) {
    child_slot* slot = nullptr;
    for (int k = CHILD_SLOTS - 1; k >= 0 && !slot; k--)
        if (!children[k].pid) slot = &children[k];
    if (!slot) {
        errno = EAGAIN;
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) {
        errno = ENFILE;
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t at;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&at);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    // the child starts with every signal at its default and none blocked; in a
    // group of its own, so that abandoning the command stops all of it
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setsigdefault(&at, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (own_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&at, 0);
    }
    posix_spawnattr_setflags(&at, flags);
    char sh[] = "/bin/sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command), nullptr};
    pid_t pid = 0;
    int e = posix_spawn(&pid, "/bin/sh", &fa, &at, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    close(fds[1]);
    if (e != 0) {
        close(fds[0]);
        errno = e;
        return -1;
    }
    slot->pid = pid;
    slot->read_fd = fds[0];
    return fds[0];
}

int child_process_pid(int read_fd) {
    for (child_slot& c : children)
        if (c.pid && c.read_fd == read_fd) return int(c.pid);
    return -1;
}

int child_process_status(int read_fd) {
    for (child_slot& c : children) {
        if (!c.pid || c.read_fd != read_fd) continue;
        pid_t pid = c.pid;
        c.pid = 0;
        c.read_fd = -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    return -1;
}
