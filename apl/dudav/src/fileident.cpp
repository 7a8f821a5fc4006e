// File identities from fstat and stat (device and inode, or modification
// time, and size), descriptor kinds from the file-type bits, and the console
// marks that make descriptors 0 to 2 count as a console.
#include "fileident.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint8_t console_marks[3];

// Fills a record from a status: disk files by the routine's form, the other
// types by their kind alone.
void fill(file_identity* id, const struct stat& st, bool by_name) {
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        id->kind = by_name ? FILE_ID_BY_NAME : FILE_ID_BY_DESCRIPTOR;
        id->code = uint32_t(st.st_dev);
        if (by_name)
            id->key = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
        else
            id->key = uint64_t(st.st_ino);
        id->size_high = uint32_t(uint64_t(st.st_size) >> 32);
        id->size_low = uint32_t(uint64_t(st.st_size));
    } else if (S_ISCHR(st.st_mode)) {
        id->kind = FILE_ID_CHARACTER;
    } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        id->kind = FILE_ID_PIPE;
    } else {
        id->kind = FILE_ID_UNKNOWN;
    }
}

}  // namespace

file_identity* file_identity_of_fd(file_identity* id, int fd) {
    memset(id, 0, sizeof *id);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        id->kind = FILE_ID_FAILURE;
        id->code = uint32_t(errno);
        return id;
    }
    fill(id, st, false);
    return id;
}

file_identity* file_identity_of_name(file_identity* id, const char* path) {
    memset(id, 0, sizeof *id);
    // opened for querying only, so that a missing file fails as an open would
    int fd = open(path, O_PATH | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        id->kind = FILE_ID_FAILURE;
        id->code = uint32_t(errno);
        if (fd >= 0) close(fd);
        return id;
    }
    close(fd);
    fill(id, st, true);
    return id;
}

bool file_identity_equal(const file_identity* a, const file_identity* b) {
    if (a->kind == FILE_ID_FAILURE) return false;
    return memcmp(reinterpret_cast<const char*>(a) + 4, reinterpret_cast<const char*>(b) + 4, 20) == 0;
}

int fd_kind(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    if (S_ISCHR(st.st_mode)) return 3;
    if (S_ISREG(st.st_mode)) return 0;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return 15;
    if (S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return -1;
    return 3;
}

int fd_is_tty(int fd) {
    if (fd >= 0 && fd <= 2) return console_marks[fd] || isatty(fd) || fd_kind(fd) == 3;
    return fd >= 0 && isatty(fd);
}

const char* fd_console_name(int fd) {
    if (fd_kind(fd) != 3) return nullptr;
    bool console = (fd >= 0 && fd <= 2 && console_marks[fd]) || isatty(fd);
    return console ? "/dev/console" : nullptr;
}

int fd_mark_console(int fd) {
    if (fd >= 0 && fd <= 2) console_marks[fd] = 1;
    return fd;
}

int fd_is_disk_file(int fd) { return fd_kind(fd) == 0; }

int fd_is_open(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0;
}

void fd_console_marks_clear() { memset(console_marks, 0, sizeof console_marks); }
