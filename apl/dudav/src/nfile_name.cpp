// ⎕NRENAME and ⎕NERASE: a tied native file renamed (and kept tied under its
// number, at its position) or deleted with its tie.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "nfile.h"
#include "fdwait.h"
#include "accessor.h"
#include "error.h"
#include "fdio.h"
#include "heap.h"
#include "root.h"

void native_tie_untie(native_tie_entry* e);

namespace {
const char SRC[] = "qnfiles";

// Renames without ever replacing an existing file: 0 or -1 with errno.
int rename_no_replace(const char* from, const char* to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    // file systems without the flag: a new link, then the old name goes
    if (link(from, to) != 0) return -1;
    if (unlink(from) != 0) {
        int e = errno;
        unlink(to);
        errno = e;
        return -1;
    }
    return 0;
}
}  // namespace

void quad_nrename() {
    char32_t name[NATIVE_NAME_MAX + 1];
    uint32_t n = native_file_name_arg(name);
    if (native_tie_find_by_name(name, n)) signal_error(ERR_DOMAIN, NM_ALREADY_TIED, 0, SRC, __LINE__);
    int32_t tie = native_tie_check(1, 1, false);
    native_tie_entry* e = native_tie_find(tie, true);
    char from[4 * NATIVE_NAME_MAX + 4], to[4 * NATIVE_NAME_MAX + 4];
    native_name_utf8(e->name, e->name_length, from);
    native_name_utf8(name, n, to);
    file_lock_forget(e->descriptor);
    fd_close(e->descriptor);
    e->descriptor = -1;
    if (rename_no_replace(from, to) != 0) {
        int err = errno;
        // the tie goes on with the old file, at its old place
        // non-blocking: a named pipe with no peer must not hang the error
        int fd = open(from, ((e->access_mode & 3) == 2 ? O_RDWR : (e->access_mode & 3) == 1 ? O_WRONLY : O_RDONLY) |
                                O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0 && fd >= FD_LAST_FILE) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0) {
            fd_settle_blocking(fd);
            e->descriptor = fd;
            if (lseek(fd, e->position, SEEK_SET) < 0) e->position = 0;
        }
        signal_os_file_error(err, NM_OPEN, SRC, __LINE__);
    }
    int fd = native_open_descriptor(name, n, e->access_mode, e->share_mode);
    e->descriptor = fd;
    // the new descriptor stands where the old one stood
    if (lseek(fd, e->position, SEEK_SET) < 0) e->position = 0;
    native_store_name(e, name, n);
    if (nfile_result_wanted()) nfile_set_result(scalar_int_array(tie));
}

void quad_nerase() {
    char32_t name[NATIVE_NAME_MAX + 1];
    uint32_t n = native_file_name_arg(name);
    int32_t tie = native_tie_check(1, 1, false);
    native_tie_entry* e = native_tie_find(tie, true);
    if (n != e->name_length || memcmp(name, e->name, n * sizeof(char32_t)))
        signal_error(ERR_FILE_NAME, NM_MISMATCH, 0, SRC, __LINE__);
    char path[4 * NATIVE_NAME_MAX + 4];
    native_name_utf8(e->name, e->name_length, path);
    if (unlink(path) != 0) signal_os_file_error(errno, NM_DELETE, SRC, __LINE__);
    native_tie_untie(e);
    if (nfile_result_wanted()) nfile_set_result(scalar_int_array(tie));
}
