// The edit-only start: one file edited by one process. The process that
// edits it holds an advisory lock on it; a second start on the same file
// finds the lock taken and ends at once, as the first keeps the file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include "file_links.h"
#include "utf8form.h"
#include "startup.h"

void (*session_edit_file_hook)(const char32_t* path, uint64_t n) = nullptr;

namespace {
char32_t edit_path[FILE_NAME_MAX + 1];
uint64_t edit_length = 0;
bool edit_pending = false;
int lock_fd = -1;  // open for the life of the process: it carries the lock
}  // namespace

int edit_only_lock(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 1 : -1;  // a new file: nothing to share yet
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        return e == EWOULDBLOCK ? 0 : -1;
    }
    if (lock_fd >= 0) close(lock_fd);
    lock_fd = fd;
    return 1;
}

void edit_only_unlock() {
    if (lock_fd >= 0) close(lock_fd);
    lock_fd = -1;
}

bool edit_only_start(const char16_t* path) {
    // the word came from the system's UTF-8 the lossless way: its pairs are
    // one character each, and its bytes go back the same way
    uint64_t n = 0;
    for (uint64_t i = 0; path[i] && n < FILE_NAME_MAX; i++) {
        uint32_t c = path[i];
        if (utf16_high(c) && utf16_low(path[i + 1])) c = utf16_join(c, path[++i]);
        edit_path[n++] = c;
    }
    edit_path[n] = 0;
    edit_length = n;
    char narrow[4 * FILE_NAME_MAX + 8];
    if (utf16_to_utf8_lossless(path, narrow, sizeof narrow) < 0) narrow[0] = 0;
    if (edit_only_lock(narrow) == 0) return false;
    edit_pending = true;
    return true;
}

void edit_only_open_file(const char32_t* path, uint64_t n) {
    if (session_edit_file_hook) {
        session_edit_file_hook(path, n);
        return;
    }
    // no session to edit in
    static const char text[] = "The editor can only be used within a Session\n";
    if (write(2, text, sizeof text - 1) < 0) return;
}

bool edit_only_active() { return edit_length != 0; }

void edit_only_first_entry() {
    if (!edit_pending) return;
    edit_pending = false;
    edit_only_open_file(edit_path, edit_length);
}
