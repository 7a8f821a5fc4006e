// Whole-file replacement through a temporary in the same folder.
#include "ws_file.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    if (snprintf(r->temp, sizeof r->temp, "%s/.tavrel-save-XXXXXX", folder) >= int(sizeof r->temp))
        return WS_CANNOT_CREATE;
    int fd = mkstemp(r->temp);
    if (fd < 0) {
        r->temp[0] = 0;
        return errno == EMFILE || errno == ENFILE ? WS_OPEN_FILE_LIMIT : WS_CANNOT_CREATE;
    }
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
