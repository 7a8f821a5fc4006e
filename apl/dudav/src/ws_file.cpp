// Whole-file replacement through a temporary in the same folder.
#include "ws_file.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include "fdio.h"
#include "ws_status.h"

namespace {
// The folder part of a path ("." when it has none), into out.
bool folder_of(const char* path, char* out, size_t room) {
    const char* slash = strrchr(path, '/');
    if (!slash) return snprintf(out, room, ".") < int(room);
    size_t n = slash == path ? 1 : size_t(slash - path);
    if (n >= room) return false;
    memcpy(out, path, n);
    out[n] = 0;
    return true;
}

mode_t current_umask() {
    mode_t m = umask(022);
    umask(m);
    return m;
}

// Temporaries are named for their target (a hash of its file name) and the
// process writing them, which holds a lock on them while it writes.
uint64_t name_hash(const char* path) {
    const char* slash = strrchr(path, '/');
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char* c = slash ? slash + 1 : path; *c; c++) h = (h ^ uint8_t(*c)) * 0x100000001B3ull;
    return h;
}

// Removes what a save of this target left when its process died part way:
// never a temporary whose writer lives (its lock is held, or its process
// still runs).
void remove_stale_temporaries(const char* folder, const char* prefix) {
    DIR* d = opendir(folder);
    if (!d) return;
    size_t n = strlen(prefix);
    while (dirent* e = readdir(d)) {
        if (strncmp(e->d_name, prefix, n) != 0) continue;
        char* end = nullptr;
        long pid = strtol(e->d_name + n, &end, 10);
        if (end == e->d_name + n || *end != '-' || pid <= 0) continue;
        if (pid != long(getpid()) && !(kill(pid_t(pid), 0) != 0 && errno == ESRCH)) continue;
        char path[4096];
        if (snprintf(path, sizeof path, "%s/%s", folder, e->d_name) >= int(sizeof path)) continue;
        int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path);
        close(fd);
    }
    closedir(d);
}

int sync_folder(const char* path) {
    char folder[4096];
    if (!folder_of(path, folder, sizeof folder)) return -1;
    int d = open(folder, O_RDONLY | O_DIRECTORY);
    if (d < 0) return -1;
    int r = fsync(d);
    close(d);
    return r;
}
}  // namespace

int file_replace_begin(file_replacement* r, const char* target, bool private_file) {
    r->fd = -1;
    r->temp[0] = 0;
    size_t n = strlen(target);
    if (n == 0 || n >= sizeof r->target) return WS_CANNOT_CREATE;
    memcpy(r->target, target, n + 1);
    char folder[4096];
    if (!folder_of(target, folder, sizeof folder)) return WS_CANNOT_CREATE;
    char prefix[64];
    snprintf(prefix, sizeof prefix, ".tavrel-save-%016llx-", static_cast<unsigned long long>(name_hash(target)));
    remove_stale_temporaries(folder, prefix);
    if (snprintf(r->temp, sizeof r->temp, "%s/%s%ld-XXXXXX", folder, prefix, long(getpid())) >= int(sizeof r->temp))
        return WS_CANNOT_CREATE;
    int fd = mkostemp(r->temp, O_CLOEXEC);
    if (fd < 0) {
        r->temp[0] = 0;
        return errno == EMFILE || errno == ENFILE ? WS_OPEN_FILE_LIMIT : WS_CANNOT_CREATE;
    }
    flock(fd, LOCK_EX | LOCK_NB);
    mode_t mode = private_file ? 0600 : (0644 & ~current_umask());
    if (fchmod(fd, mode) != 0) {
        close(fd);
        unlink(r->temp);
        r->temp[0] = 0;
        return WS_CANNOT_CREATE;
    }
    r->fd = fd;
    return 0;
}

int file_replace_commit(file_replacement* r) {
    if (r->fd < 0) return WS_CANNOT_CREATE;
    int synced = fsync(r->fd);
    int closed = fd_close(r->fd);
    r->fd = -1;
    if (synced != 0 || closed != 0) {
        unlink(r->temp);
        r->temp[0] = 0;
        return WS_WRITE_FAILED;
    }
    if (rename(r->temp, r->target) != 0) {
        unlink(r->temp);
        r->temp[0] = 0;
        return WS_CANNOT_CREATE;
    }
    r->temp[0] = 0;
    // the new name is only durable once its folder is
    if (sync_folder(r->target) != 0) return WS_WRITE_FAILED;
    return 0;
}

void file_replace_abandon(file_replacement* r) {
    if (r->fd >= 0) fd_close(r->fd);
    r->fd = -1;
    if (r->temp[0]) unlink(r->temp);
    r->temp[0] = 0;
}
