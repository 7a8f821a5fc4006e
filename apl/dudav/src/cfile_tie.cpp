// Component files: file names with their default extensions, and the one
// routine that creates or ties a file: it takes a tie slot, opens the file,
// takes the inter-process tie lock, reads and checks the header.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "cfile.h"
#include "elemread.h"
#include "error.h"
#include "extsearch.h"
#include "startup.h"
#include "root.h"
#include "utf8form.h"
#include <sys/vfs.h>

namespace {

constexpr size_t NAME_CHARS = 259;  // a name with its extension, in characters

bool is_char(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// The name of the argument as 32-bit characters, trailing blanks dropped.
size_t name_chars(word arg, char32_t* out) {
    pocket* p = is_pocket_word(arg) ? as_pocket(arg) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !is_char(pocket_type(p)))
        cf_error(EN_NAME, CM_FILENAME, __LINE__);
    if (pocket_rank(p) > 1) cf_error(ERR_RANK, CM_FILENAME, __LINE__);
    uint64_t n = pocket_element_count(p);
    while (n && pocket_char(p, n - 1) == U' ') n--;
    if (!n) cf_error(EN_NAME, CM_FILENAME, __LINE__);
    if (n > NAME_CHARS) cf_error(EN_NAME, CM_FILENAME, __LINE__);
    for (uint64_t k = 0; k < n; k++) {
        char32_t c = pocket_char(p, k);
        // the character 0 would end the name early and name another file
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) cf_error(EN_NAME, CM_FILENAME, __LINE__);
        out[k] = c;
    }
    out[n] = 0;
    return size_t(n);
}

// The name with the extension (when the name takes one) as UTF-8.
void compose(const char32_t* name, const char16_t* extension, char* out, size_t room) {
    size_t n = 0;
    while (name[n]) n++;
    char32_t full[NAME_CHARS + 32];
    memcpy(full, name, n * sizeof(char32_t));
    size_t m = n;
    if (path_needs_extension(name) && extension) {
        for (size_t i = 0; extension[i]; i++) {
            if (m >= NAME_CHARS) cf_error(EN_NAME, CM_FILENAME, __LINE__);
            full[m++] = extension[i];
        }
    } else if (m > 1 && full[m - 1] == U'.' && full[m - 2] != U'.' && full[m - 2] != U'/') {
        m--;  // a listed name ends in '.' to say it has no extension
    }
    if (m > NAME_CHARS) cf_error(EN_NAME, CM_FILENAME, __LINE__);
    size_t at = 0;
    for (size_t i = 0; i < m; i++) {
        char32_t c = full[i];
        // name_chars refused what has no UTF-8 form
        uint8_t b[4];
        unsigned k = utf8_encode_char(c, b);
        if (at + k + 1 > room) cf_error(EN_NAME, CM_FILENAME, __LINE__);
        memcpy(out + at, b, k);
        at += k;
    }
    out[at] = 0;
}

struct search_state {
    char* out;
    size_t room;
    int error;
};
int try_existing(const char16_t* extension, const char32_t* name, void* data) {
    auto* s = static_cast<search_state*>(data);
    compose(name, extension, s->out, s->room);
    if (access(s->out, F_OK) == 0) return 0;
    s->error = errno;
    return 1;
}

uint32_t open_error(int e) {
    switch (e) {
        case ENOENT: case ENOTDIR: return EN_NAME;
        case EACCES: case EPERM: case EROFS: return EN_ACCESS;
        case ENFILE: case EMFILE: return EN_TIE_QUOTA;
        default: return EN_SYSTEM;
    }
}

bool tie_in_use(int32_t n) { return cf_tie_find(n) != nullptr; }

}  // namespace

int cf_create_extended = 0;

tie_record* cf_tie_find(int32_t number) {
    if (number <= 0) return nullptr;
    for (auto& t : cf_ties)
        if (t.tie_number == number) return &t;
    return nullptr;
}

void cf_name_from_arg(word name, char* out, size_t room, const char16_t* extension) {
    char32_t chars[NAME_CHARS + 1];
    name_chars(name, chars);
    compose(chars, extension, out, room);
}

// The first name of the extension list that exists; false (out holding the
// name with the first extension) when none does.
bool cf_resolve_existing(word name, char* out, size_t room) {
    char32_t chars[NAME_CHARS + 1];
    name_chars(name, chars);
    search_state s{out, room, ENOENT};
    if (search_path_each(cf_extension_list, cf_default_extension, try_existing, chars, &s) == 0) return true;
    compose(chars, cf_default_extension(), out, room);
    errno = s.error;
    return false;
}

// Creates (type > 0) or ties the file named by the left argument. The new tie
// becomes current; cf_opening stays set until the caller is done with it.
namespace {
// A new component or external-variable file is for its owner alone.
constexpr mode_t CF_CREATE_MODE = 0600;

// A file without a name in the folder of `name`, or -1 where the file
// system cannot make one.
int open_unnamed_beside(const char* name) {
    char folder[1040];
    const char* slash = strrchr(name, '/');
    if (!slash) strcpy(folder, ".");
    else if (slash == name) strcpy(folder, "/");
    else {
        size_t n = size_t(slash - name);
        memcpy(folder, name, n);
        folder[n] = 0;
    }
    return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, CF_CREATE_MODE);
}
}  // namespace

bool cf_name_unnamed(tie_record* t) {
    if (!t->unnamed) return true;
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", t->fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, t->name, AT_SYMLINK_FOLLOW) != 0 &&
        linkat(t->fd, "", AT_FDCWD, t->name, AT_EMPTY_PATH) != 0)
        return false;
    t->unnamed = 0;
    return true;
}

void cf_open(uint32_t operation, int type, int share, uint64_t limit, int32_t tie_number, int check, word name_word) {
    if (tie_number && tie_in_use(tie_number)) cf_error(EN_TIE, CM_TIE_IN_USE, __LINE__);
    // a file opened again (checked, copied) is read as this process left it
    if (cf_journal_holder) journal_settle(cf_journal_holder);
    if (!tie_number) {
        for (int32_t n = 1; n <= CF_TIES; n++)
            if (!tie_in_use(n)) {
                tie_number = n;
                break;
            }
    }
    tie_record* t = nullptr;
    for (auto& r : cf_ties)
        if (!r.tie_number) {
            t = &r;
            break;
        }
    if (!t || !tie_number) cf_error(EN_TIE_QUOTA, CM_TOO_MANY, __LINE__);
    memset(t, 0, sizeof *t);
    t->fd = -1;
    t->access_mask = -1;
    t->operation = operation;
    t->share = uint8_t(share);
    char name[1040];
    bool unnamed = false;
    if (tie_number < 0) {
        // an external variable's file: its own extension, made when missing
        cf_name_from_arg(name_word, name, sizeof name, u".TXV");
        struct stat st;
        if (stat(name, &st) == 0) type = 0;
        else if (errno != ENOENT) cf_os_error(open_error(errno), CM_OPEN, errno, __LINE__);
        else unnamed = true;
    } else if (type > 0) {
        cf_name_from_arg(name_word, name, sizeof name, cf_default_extension());
    } else if (!cf_resolve_existing(name_word, name, sizeof name)) {
        cf_os_error(EN_NAME, CM_OPEN, errno, __LINE__);
    }
    memcpy(t->name, name, sizeof name);
    // the slot is taken only once the file is open: an error before leaves it free
    if (type > 0) {
        struct stat st;
        if (stat(name, &st) == 0) cf_error(EN_NAME, CM_EXISTS, __LINE__);
        // an external variable's file is made without a name in its folder
        // and named once its header is whole (cf_name_unnamed): a process
        // killed meanwhile leaves no file behind, rather than a short one
        int fd = unnamed ? open_unnamed_beside(name) : -1;
        if (fd < 0) {
            unnamed = false;
            fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, CF_CREATE_MODE);
        }
        if (fd < 0) cf_os_error(open_error(errno), CM_CREATE, errno, __LINE__);
        t->fd = fd;
        t->tie_number = tie_number;
        t->unnamed = uint8_t(unnamed);
        cf_opening = t;
        if (!unnamed) strcpy(cf_created_name, name);
        cf_tie = t;
        // the layout first: a file of 32-bit addresses has its lock bytes
        // elsewhere, and every other tie locks them there
        cf_set_layout(type, cf_create_extended);
        if (cf_lock(fd, cf_lock_byte(t, LOCK_TIE), 2)) cf_error(EN_SYSTEM, CM_LOCK, __LINE__);
        cf_header& h = t->h;
        memset(&h, 0, sizeof h);
        h.magic = CF_MAGIC;
        h.type = uint8_t(type);
        h.version_major = 15;
        h.arch = CF_ARCH;
        h.first_slot = 1, h.first_component = 1, h.next_component = 1;
        uint32_t user = cf_effective_user();
        h.owner_word = (user ? user << 4 : 0xFFFFFFF0u) | 0xC;
        t->owner = user;
        t->user_is_owner = 1;
        if (t->small) {
            // a file of 32-bit addresses keeps no Unicode and its header's old form
            h.arch = 0x80;
            t->old_form = 1;
        }
        if (cf_create_extended) h.header_flags |= 1;
        if (t->extended) h.header_length = t->header_size;
        h.size_limit = limit ? limit : CF_ALL_ONES;
        t->lock_mode = 0;
        cf_free_init(t->header_size);
        t->creating = 1;
        if (t->extended) {
            uint64_t s, us;
            cf_now(&s, &us);
            h.creator = h.updater = user;
            h.created_seconds = h.updated_seconds = s;
            h.created_micros = h.updated_micros = us;
        }
        cf_write_back(true);
        cf_files_used = 1;
        return;
    }
    int fd = open(name, O_RDWR | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        cf_error(EN_NAME, CM_OPEN, __LINE__);
    }
    if (fd < 0 && errno == EISDIR) cf_error(EN_NAME, CM_OPEN, __LINE__);
    if (fd < 0) {
        fd = open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) cf_os_error(open_error(errno), CM_OPEN, errno, __LINE__);
        t->read_only = 1;
        if (share == 0) {
            close(fd);
            cf_error(EN_ACCESS, CM_WRITE_EXCLUSIVE, __LINE__);
        }
    }
    if (fstat(fd, &st) != 0) {
        close(fd);
        cf_error(EN_ACCESS, CM_STATUS, __LINE__);
    }
    t->fd = fd;
    t->tie_number = tie_number;
    cf_opening = t;
    cf_created_name[0] = 0;
    cf_tie = t;
    uint8_t first[24];
    ssize_t got = pread(fd, first, sizeof first, 0);
    if (got < 8) cf_error(EN_NAME, got < 0 ? CM_HEADER : CM_TOO_SHORT, __LINE__);
    if (first[0] != CF_MAGIC) cf_error(EN_NAME, CM_BAD_MAGIC, __LINE__);
    // component opens refuse external-variable files and the other way round
    bool external = first[1] == 2 || first[1] == 6;
    if (!check && external != (tie_number < 0)) cf_error(EN_NAME, CM_BAD_MAGIC, __LINE__);
    if (tie_number < 0 && first[1] == 6) share = 1, t->share = 1;
    cf_set_layout(first[1], first[5] & 1);
    if (share != 2) {
        int e = cf_lock(fd, cf_lock_byte(t, LOCK_TIE), share == 1 ? 1 : 2);
        if (e == EAGAIN || e == EACCES) cf_error(EN_TIED, CM_ALREADY_TIED, __LINE__);
        if (e) cf_os_error(EN_NOT_AVAILABLE, CM_LOCK, e, __LINE__);
        if (share == 1 && cf_lock(fd, cf_lock_byte(t, LOCK_SHARED), 1)) cf_error(EN_TIED, CM_ALREADY_TIED, __LINE__);
    }
    // files on network file systems are flushed at every commit
    struct statfs fs;
    if (name[0] == '/' && name[1] == '/') t->flush_after_commit = 1;
    if (fstatfs(fd, &fs) == 0) {
        switch (uint64_t(fs.f_type)) {
            case 0x6969: case 0x517B: case 0xFF534D42: case 0xFE534D42: case 0x01021997: case 0x65735546:
                t->flush_after_commit = 1;
                break;
            default: break;
        }
    }
    t->header_stale = 1;
    uint64_t minimum = t->extended ? (t->small ? 64 : 96) : cf_short_header(t);
    if (uint64_t(st.st_size) < minimum) cf_error(EN_NAME, CM_TOO_SHORT, __LINE__);
    cf_read_header();
    if (t->h.magic != CF_MAGIC) cf_error(EN_NAME, CM_BAD_MAGIC, __LINE__);
    // a file of 32-bit addresses in the other byte order is only read
    if (t->small && t->swap && !t->read_only) t->read_only = 2;
    if (!t->h.free_by_address) cf_error(EN_NAME, CM_ARCHAIC, __LINE__);
    cf_files_used = 1;
}

bool cf_descriptor_is_tied(int fd) {
    for (int k = 0; k < CF_TIES; k++)
        if (cf_ties[k].tie_number && cf_ties[k].fd == fd) return true;
    return false;
}
