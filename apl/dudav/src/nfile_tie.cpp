// Native-file ties: the table of 127 ties, the tie-number checks every ⎕N
// function shares, opening files, ⎕NTIE, ⎕NCREATE, ⎕NUNTIE, ⎕NNUMS, ⎕NNAMES
// and the default translation tables every tie starts with.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "nfile.h"
#include "fdwait.h"
#include "accessor.h"
#include "aplio.h"
#include "cfile.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "event.h"
#include "fdio.h"
#include "heap.h"
#include "root.h"
#include "sysvars.h"
#include "text.h"
#include "utf8form.h"

namespace {
// Keeps a fixed table of native-file ties and turns APL arguments into opened, renamed or closed
// descriptors. A tie request checks its number in the right argument and its name in the left,
// claims a free entry, opens the file and writes the tie number last, which is what makes the
// entry count as in use. Lookups by number or name scan that same table, and so do the listing
// functions. The right-hand accessor is shared state: the tie check must run before further
// arguments are fetched from it. An initializer at the end installs the hooks through which the
// rest of the interpreter reaches these ties.
const char SRC[] = "qnfiles";

// ⎕AV index to file byte when the interpreter's own ⎕AV byte table is not a
// permutation of 0-255.
const uint8_t builtin_av_bytes[256] = {
    0x00, 0x08, 0x0a, 0x0d, 0x20, 0x0c, 0x06, 0x07, 0x1b, 0x09, 0x0b, 0x0e, 0x25, 0x27, 0xb8, 0xbe,
    0x5f, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x01, 0x02, 0xaf, 0x2e, 0xab,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x03, 0xa4, 0xa5, 0x24, 0xa3, 0xa2,
    0x91, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x04, 0x05, 0xfd, 0xb7, 0x7f,
    0x8f, 0xc1, 0xc2, 0xc3, 0xc7, 0xc8, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xd0, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd9, 0xda, 0xdb, 0xdd, 0xde, 0xe3, 0xec, 0xf0, 0xf2, 0xf5, 0x7b, 0x80, 0x7d, 0x81, 0xa6,
    0xa8, 0xc0, 0xc4, 0xc5, 0xc6, 0xfe, 0xc9, 0xd1, 0xd6, 0xd8, 0xdc, 0xdf, 0xe0, 0xe1, 0xe2, 0xe4,
    0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xeb, 0xed, 0xee, 0xef, 0xf1, 0x5b, 0x2f, 0x9a, 0x5c, 0x99,
    0x3c, 0x88, 0x3d, 0x89, 0x3e, 0xac, 0x9f, 0x5e, 0x2d, 0x2b, 0xf7, 0xd7, 0x3f, 0xb9, 0xbd, 0x7e,
    0x86, 0x87, 0xbc, 0xb1, 0x2a, 0x97, 0x98, 0x92, 0xb0, 0x28, 0x9b, 0x9c, 0x9d, 0x9e, 0x83, 0x82,
    0x7c, 0x3b, 0x2c, 0x8b, 0x8a, 0x94, 0x93, 0xb3, 0xb2, 0xb4, 0xb5, 0x8e, 0x21, 0x95, 0x96, 0x90,
    0xae, 0xad, 0xbb, 0xf3, 0xf4, 0xf6, 0xf8, 0x22, 0x23, 0x1e, 0x26, 0x1c, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x40, 0xf9, 0xfa, 0xfb, 0x0f, 0xfc, 0x60, 0x1d, 0xb6,
    0x3a, 0xba, 0xbf, 0xa1, 0xaa, 0x84, 0x85, 0xa9, 0x29, 0x5d, 0x1f, 0xa0, 0xa7, 0x8c, 0x8d, 0xff,
};

// With 256 entries and 256 possible byte values, no repeat means each value occurs exactly once,
// so the table can be inverted. An all-zero table fails at its second entry.
bool is_byte_permutation(const uint8_t* t) {
    uint8_t seen[256] = {};
    for (int k = 0; k < 256; k++) {
        if (seen[t[k]]) return false;
        seen[t[k]] = 1;
    }
    return true;
}

// The open flags in the numbering the tie modes use.
constexpr uint32_t MODE_WRITE = 1, MODE_RDWR = 2, MODE_APPEND = 8, MODE_CREATE = 0x100, MODE_TRUNC = 0x200,
                   MODE_EXCL = 0x400;

// Bit 8 has no counterpart here; native_open_descriptor deals with it. For example 0x502 gives
// O_RDWR, O_CREAT and O_EXCL, with close-on-exec added so that child programs do not inherit the
// file.
int open_flags_of(uint32_t mode) {
    int f = (mode & 3) == MODE_RDWR ? O_RDWR : (mode & 3) == MODE_WRITE ? O_WRONLY : O_RDONLY;
    if (mode & MODE_CREATE) f |= O_CREAT;
    if (mode & MODE_TRUNC) f |= O_TRUNC;
    if (mode & MODE_EXCL) f |= O_EXCL;
    return f | O_CLOEXEC;
}

[[noreturn]] void tie_error(uint32_t n, int32_t message, int line) { signal_error(n, message, 0, SRC, line); }
}  // namespace

// A nonzero tie_number marks an entry as used. Entry 0 is never handed out: it carries the default
// translation tables, and searches for ties start at 1.
native_tie_entry native_tie_table[NATIVE_TIES];

// Behaves like open(), returning -1 with errno set, but also refuses descriptors too high for the
// bitmap. Callers therefore need only one failure path.
int file_open_checked(const char* name, int flags, int permission) {
    int fd = open(name, flags, permission);
    // the bitmap of written descriptors ends below FD_LAST_FILE
    if (fd >= FD_LAST_FILE) {
        close(fd);
        // only a file this very open made is removed again
        if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) unlink(name);
        // Set after close and unlink, since either may change errno.
        errno = EMFILE;
        return -1;
    }
    return fd;
}
// Shared by the ties in translate state 1, so releasing such a tie must not free them. Both stay
// null until build_default_tables succeeds.
uint8_t* default_read_table = nullptr;
uint8_t* default_write_table = nullptr;
// The interpreter's ⎕AV byte table: all zero until something fills it.
uint8_t av_byte_table[256];

// Groups system errors into the APL file errors; whatever is not listed, such as EACCES, becomes a
// file access error.
uint32_t errno_to_file_error(int e) {
    switch (e) {
        case ENOENT: case ENXIO: case EEXIST: case EXDEV: case ENOTDIR: case EISDIR: case EINVAL: case ENOTTY:
        case ENAMETOOLONG: case ENODEV:
            return ERR_FILE_NAME;
        case EIO: case EDEADLK: return ERR_FILE_SYSTEM;
        case ENOMEM: case ENFILE: case EMFILE: case EMLINK: case ENOLCK: return ERR_FILE_TIES_USED_UP;
        case EFBIG: case ENOSPC: return ERR_FILE_FULL;
        default: return ERR_FILE_ACCESS;
    }
}

void signal_os_file_error(int e, int32_t message, const char* source, int line) {
    signal_error(errno_to_file_error(e), message, os_error_extra(e), source, line);
}

bool nfile_result_wanted() { return shy_result_wanted(); }

// Takes over the caller's reference to p: no count is added, so a caller that keeps p must add its
// own.
void nfile_set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

void build_default_tables() {
    // The tables are built once. The pointer is set only after the allocation succeeded, so a call
    // that ran out of memory can be repeated.
    if (default_read_table) return;
    uint8_t* r = static_cast<uint8_t*>(malloc(256));
    if (!r) signal_error(ERR_LIMIT, NM_OUT_OF_MEMORY, 0, SRC, __LINE__);
    static uint8_t write_table[256];
    memcpy(write_table, is_byte_permutation(av_byte_table) ? av_byte_table : builtin_av_bytes, 256);
    // The read table is the inverse of the write table. With the built-in bytes, index 17 is
    // written as 0x61, so byte 0x61 is read back as index 17.
    for (int j = 0; j < 256; j++) r[write_table[j]] = uint8_t(j);
    default_read_table = r;
    default_write_table = write_table;
    native_tie_entry& z = native_tie_table[0];
    z.read_table = r;
    z.write_table = write_table;
    z.translate_state = 1;
}

// Reads the first element of the right argument and leaves right_accessor standing on it, so that
// native_next_arg continues with the second. Tie numbers are negative; 0 passes only where the
// caller lets a number be chosen.
int32_t native_tie_check(uint64_t min_count, uint64_t max_count, bool zero_allowed) {
    accessor& a = right_accessor;
    acc_init_target_msg(&a, &Rarg.pocket, TARGET_INTEGER, NM_RIGHT);
    if (a.rank > 1) tie_error(ERR_RANK, NM_RIGHT, __LINE__);
    if (a.count < min_count || a.count > max_count) tie_error(ERR_LENGTH, NM_RIGHT, __LINE__);
    // a single element is fetched with the reader; more are fetched one by one
    if (a.count > 1) a.routine(&a);
    int64_t t = a.value.i64;
    if (t < INT32_MIN || t > 0 || (t == 0 && !zero_allowed)) tie_error(ERR_DOMAIN, NM_TIE, __LINE__);
    return int32_t(t);
}

// Call only after native_tie_check, and only when right_accessor.count shows another element is
// there; no bound is tested here.
int64_t native_next_arg() {
    right_accessor.routine(&right_accessor);
    return right_accessor.value.i64;
}

native_tie_entry* native_tie_find(int32_t tie, bool required) {
    // Free entries hold number 0, so a search for 0 would return an unused entry as if it were a
    // tie.
    if (tie != 0)
        for (int k = 1; k < NATIVE_TIES; k++)
            if (native_tie_table[k].tie_number == tie) return &native_tie_table[k];
    // With required set, the caller never sees a null pointer, because the error does not return.
    if (required) tie_error(ERR_FILE_TIE, NM_NOT_IN_USE, __LINE__);
    return nullptr;
}

// The buffer out needs room for NATIVE_NAME_MAX + 1 characters. The returned length leaves out
// trailing blanks, so a name of blanks only gives length 0.
uint32_t native_file_name_arg(char32_t* out) {
    if (!is_pocket_word(Larg.pocket)) tie_error(ERR_SYNTAX, NM_MISSING_LEFT, __LINE__);
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) == KIND_SIMPLE_ARRAY && pocket_element_count(l) == 0) {
        // an empty array of any type is the empty name
    } else {
        unsigned t = pocket_kind_of(l) == KIND_SIMPLE_ARRAY ? pocket_type(l) : ET_NESTED;
        if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)
            tie_error(ERR_DOMAIN, NM_CHAR_LEFT, __LINE__);
    }
    if (pocket_rank(l) > 1) tie_error(ERR_RANK, NM_LEFT, __LINE__);
    uint64_t n = pocket_element_count(l);
    // Must come before the copy, which relies on it to stay inside the buffer. Trailing blanks
    // still count towards the limit at this point.
    if (n > NATIVE_NAME_MAX) tie_error(ERR_LIMIT, NM_NAME_LONG, __LINE__);
    for (uint64_t k = 0; k < n; k++) {
        out[k] = pocket_char(l, k);
        // a character 0 or one with no UTF-8 form would name another file
        if (out[k] == 0 || !utf8_scalar(uint32_t(out[k]))) tie_error(ERR_FILE_NAME, NM_FILE_OR_DIR, __LINE__);
    }
    while (n && out[n - 1] == U' ') n--;
    out[n] = 0;
    return uint32_t(n);
}

// Compares the characters as they were stored, not the files they lead to: "a" and "./a" are two
// different names here.
native_tie_entry* native_tie_find_by_name(const char32_t* name, uint32_t n) {
    for (int k = 1; k < NATIVE_TIES; k++) {
        native_tie_entry& e = native_tie_table[k];
        if (e.tie_number && e.name_length == n && !memcmp(e.name, name, n * sizeof(char32_t))) return &e;
    }
    return nullptr;
}

// Tries -1 first and then downwards, so the number nearest zero is reused. With -1 and -3 tied the
// answer is -2; 0 means none is free.
static int32_t native_first_free_tie() {
    for (int32_t t = -1; t >= -128; t--)
        if (!native_tie_find(t, false)) return t;
    return 0;
}

// A character takes up to four bytes, so out needs 4 * n + 1 bytes. The dot rule turns "a." into
// "a" but leaves ".", ".." and "dir/." alone, since those name directories.
void native_name_utf8(const char32_t* name, uint32_t n, char* out) {
    size_t o = 0;
    for (uint32_t k = 0; k < n; k++) {
        uint32_t c = name[k];
        // a character 0 would name another file; one UTF-8 cannot hold names none
        o += utf8_encode_scalar(c == 0 ? 0xFFFDu : c, out + o);
    }
    // "name." stands for "name" with no extension
    if (o > 1 && out[o - 1] == '.' && out[o - 2] != '.' && out[o - 2] != '/') o--;
    out[o] = 0;
}

int native_open_descriptor(const char32_t* name, uint32_t n, uint32_t mode, uint32_t share) {
    (void)share;  // Linux has no sharing modes: the size is always asked of the system
    char path[4 * NATIVE_NAME_MAX + 4];
    native_name_utf8(name, n, path);
    // Bit 8 is not an open flag: it permits the second, read-only attempt below when access is
    // denied. ⎕NTIE's default mode 10 is read-write with that permission, while a mode given
    // explicitly cannot contain it.
    uint32_t m = mode & ~MODE_APPEND;
    // a named pipe would block the open until its peer comes: it opens
    // non-blocking, and one opened for writing awaits its reader open to a Ctrl-C
    int fd = fd_open_stream_interruptible(path, open_flags_of(m), file_open_checked);
    if (fd < 0 && errno == EACCES && (mode & 8))
        fd = fd_open_stream_interruptible(path, O_RDONLY | O_CLOEXEC, file_open_checked);
    if (fd < 0) signal_os_file_error(errno, (mode & MODE_CREATE) ? NM_CREATE : NM_OPEN, SRC, __LINE__);
    fd_settle_blocking(fd);
    return fd;
}

// The copy is made before the old name is freed, so running out of memory leaves the entry with
// its old name.
void native_store_name(native_tie_entry* e, const char32_t* name, uint32_t n) {
    char32_t* copy = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (!copy) signal_error(ERR_LIMIT, NM_OUT_OF_MEMORY, 0, SRC, __LINE__);
    memcpy(copy, name, n * sizeof(char32_t));
    copy[n] = 0;
    free(e->name);
    e->name = copy;
    e->name_length = n;
}

static void native_tie_release(native_tie_entry* e) {
    // A tie can be without a descriptor, for instance when a failed rename could not open the old
    // file again.
    if (e->descriptor >= 0) {
        file_lock_forget(e->descriptor);
        fd_close(e->descriptor);
    }
    e->descriptor = -1;
    free(e->name);
    e->name = nullptr;
    e->name_length = 0;
    // State 2 means the tie owns its tables. In state 1 they are the shared defaults, and freeing
    // them would break the other ties.
    if (e->translate_state == 2) {
        free(e->read_table);
        free(e->write_table);
    }
    e->read_table = e->write_table = nullptr;
    e->translate_state = 0;
    // This frees the entry for the next tie.
    e->tie_number = 0;
}

// Makes the file-local release available to ⎕NERASE, which deletes the file first and then drops
// its tie.
void native_tie_untie(native_tie_entry* e) { native_tie_release(e); }

// Asks the system each time, since the file may have grown through another process, and refreshes
// the size kept in the entry.
int64_t native_current_size(native_tie_entry* e) {
    struct stat st;
    if (fstat(e->descriptor, &st) != 0) signal_os_file_error(errno, NM_STATUS, SRC, __LINE__);
    e->size = st.st_size;
    return e->size;
}

// Recognises pipes, sockets and character devices such as terminals. A failing fstat counts as not
// a stream and raises no error.
bool native_is_stream(native_tie_entry* e) {
    struct stat st;
    return fstat(e->descriptor, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode));
}

void native_seek(native_tie_entry* e, int64_t offset) {
    // The system call is skipped when the recorded position already matches. Code that moves the
    // descriptor by other means must therefore update position, as native_tie_moved does.
    if (offset == e->position) return;
    if (lseek(e->descriptor, offset, SEEK_SET) < 0) signal_os_file_error(errno, NM_SEEK, SRC, __LINE__);
    e->position = offset;
}

// The tie itself: the name in the left argument, the number chosen or given.
static void native_tie_open(int32_t tie, uint32_t mode, uint32_t share) {
    char32_t name[NATIVE_NAME_MAX + 1];
    uint32_t n = native_file_name_arg(name);
    bool wanted = nfile_result_wanted();
    native_tie_entry* same = native_tie_find_by_name(name, n);
    // A chosen number is returned even when the result would otherwise be suppressed, because the
    // caller has no other way to learn it.
    if (tie == 0) {
        tie = native_first_free_tie();
        wanted = true;
        if (tie == 0) tie_error(ERR_FILE_TIE_QUOTA, NM_TOO_MANY, __LINE__);
    }
    // The name and the number are looked up separately. If "a" is tied as -3, tying it as -5 moves
    // it there when -5 is free, but fails when -5 belongs to another file.
    native_tie_entry* holder = native_tie_find(tie, false);
    if (same) {
        if (holder && holder != same) tie_error(ERR_FILE_TIE, NM_ALREADY_TIED, __LINE__);
        // tying a tied name again closes it and opens it anew
        native_tie_release(same);
    } else if (holder) {
        tie_error(ERR_FILE_TIE, NM_IN_USE, __LINE__);
    }
    native_tie_entry* e = nullptr;
    for (int k = 1; k < NATIVE_TIES && !e; k++)
        if (!native_tie_table[k].tie_number) e = &native_tie_table[k];
    if (!e) tie_error(ERR_FILE_TIE_QUOTA, NM_TOO_MANY, __LINE__);
    // Done before the open, so that a failed allocation here leaves no descriptor behind.
    build_default_tables();
    int fd = native_open_descriptor(name, n, mode, share);
    e->descriptor = fd;
    // Keeps the access bits and bit 8 but drops the create flags: 0x502 becomes 2. ⎕NRENAME
    // reopens with this mode and must not ask for a new file.
    e->access_mode = mode & 0xB;
    e->share_mode = share;
    e->position = 0;
    e->name = nullptr;
    struct stat st;
    e->size = fstat(fd, &st) == 0 ? st.st_size : 0;
    // the name is stored before the number marks the entry used: an error
    // storing it leaves the entry free
    char32_t* copy = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
    if (!copy) {
        fd_close(fd);
        signal_error(ERR_LIMIT, NM_OUT_OF_MEMORY, 0, SRC, __LINE__);
    }
    memcpy(copy, name, n * sizeof(char32_t));
    copy[n] = 0;
    e->name = copy;
    e->name_length = n;
    e->read_table = default_read_table;
    e->write_table = default_write_table;
    e->translate_state = 1;
    // Written last: from here on the searches find the entry, with its name, tables and descriptor
    // all in place.
    e->tie_number = tie;
    if (wanted) nfile_set_result(scalar_int_array(tie));
}

// The number asked for, or for 0 the number of an existing tie of the name
// (so that tying a name twice with 0 gives the same number).
static int32_t tie_number_for(int32_t tie) {
    if (tie != 0) return tie;
    char32_t name[NATIVE_NAME_MAX + 1];
    uint32_t n = native_file_name_arg(name);
    native_tie_entry* same = native_tie_find_by_name(name, n);
    return same ? same->tie_number : 0;
}

void quad_ntie() {
    int32_t tie = native_tie_check(1, 2, true);
    // The defaults for a tie number given alone: read-write, falling back to read-only when access
    // is denied, and share value 0x40.
    uint32_t mode = 10, share = 0x40;
    if (right_accessor.count == 2) {
        int64_t m = native_next_arg();
        // The low hex digit may be 0 to 2 and the high one 0 to 4. So 66, which is 0x42, gives
        // mode 2 and share 0x40, while 3 and 80 are refused.
        if (m < 0 || m > 255 || (m & 0xF) > 2 || (m & 0xF0) > 0x40) tie_error(ERR_DOMAIN, NM_MODE, __LINE__);
        mode = uint32_t(m & 0xF);
        share = uint32_t(m & 0xF0);
    }
    bool chosen = tie == 0;
    int32_t t = tie_number_for(tie);
    // The name was already tied, so native_tie_open receives a real number and treats it as one
    // the caller gave. The result is set here because 0 was asked for.
    if (chosen && t != 0) {
        native_tie_open(t, mode, share);
        nfile_set_result(scalar_int_array(t));
    } else {
        native_tie_open(t, mode, share);
    }
}

void quad_ncreate() {
    char32_t name[NATIVE_NAME_MAX + 1];
    uint32_t n = native_file_name_arg(name);
    char path[4 * NATIVE_NAME_MAX + 4];
    native_name_utf8(name, n, path);
    // the probe: an existing disk file is never overwritten; a device is opened
    uint32_t mode = MODE_RDWR | MODE_CREATE | MODE_EXCL;
    // O_NONBLOCK keeps the probe from hanging on a named pipe that has no writer.
    int probe = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        int e = errno;
        if (e == EMFILE) tie_error(ERR_LIMIT, NM_CREATE, __LINE__);
        // Only a missing file lets creation go on; any other failure, such as a directory that may
        // not be searched, is reported against the name.
        if (e != ENOENT) signal_error(ERR_FILE_NAME, NM_CREATE, os_error_extra(e), SRC, __LINE__);
    } else {
        struct stat st;
        int r = fstat(probe, &st);
        close(probe);
        if (r != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
            signal_error(ERR_FILE_NAME, NM_CREATE, os_error_extra(EEXIST), SRC, __LINE__);
        // The device or pipe already exists, so the create and exclusive flags must go: with them
        // the open would fail with EEXIST. For a new file they stay, and catch one that appears
        // between the probe and the open.
        mode = MODE_RDWR;
    }
    int32_t tie = native_tie_check(1, 1, true);
    bool chosen = tie == 0;
    int32_t t = tie_number_for(tie);
    native_tie_open(t, mode, 0x40);
    if (chosen && t != 0) nfile_set_result(scalar_int_array(t));
}

void quad_nuntie() {
    accessor& a = right_accessor;
    acc_init_target_msg(&a, &Rarg.pocket, TARGET_INTEGER, NM_TIE);
    if (a.rank > 1) tie_error(ERR_RANK, NM_RIGHT, __LINE__);
    uint64_t n = a.count;
    bool wanted = nfile_result_wanted();
    temps_node result;
    // Allocated at full length before anything is closed, then cut down to the ties really closed.
    // It is reached through the temps node at each use.
    temps_push(&result, wanted ? pocket_alloc(ET_INT32, 1, n) : nullptr);
    if (n == 0) {
        // flush everything written: component files first, then native ones
        cf_untie_all(0);
        flush_pending_flag = 1;
        file_flush_marked();
    }
    uint64_t done = 0;
    for (uint64_t k = 0; k < n; k++) {
        // A single element was already fetched when the accessor was set up; with several, each
        // one, the first included, has to be fetched.
        if (n > 1) a.routine(&a);
        int64_t t = a.value.i64;
        // Ties closed before the bad number stay closed: ¯1 5 unties ¯1 and then signals the
        // domain error.
        if (t > 0 || t < INT32_MIN) {
            if (result.pocket) pocket_shrink_to(as_pocket(result.pocket), done);
            tie_error(ERR_DOMAIN, NM_TIE, __LINE__);
        }
        if (t == 0) continue;
        native_tie_entry* e = native_tie_find(int32_t(t), false);
        // Numbers not in use are passed over silently, and so are repeats. With ¯1 tied, ¯1 0 ¯1
        // closes one file and returns one number.
        if (!e) continue;
        native_tie_release(e);
        if (result.pocket) static_cast<int32_t*>(pocket_data(as_pocket(result.pocket)))[done] = int32_t(t);
        done++;
    }
    temps_pop(&result);
    if (!result.pocket) return;
    pocket* r = as_pocket(result.pocket);
    if (done < n) pocket_shrink_to(r, done);
    squeeze_array(r);
    nfile_set_result(r);
}

// Counts first so that the vector has its exact size. The numbers come in table order, not sorted,
// and the vector is empty when nothing is tied.
void quad_nnums() {
    int count = 0;
    for (int k = 1; k < NATIVE_TIES; k++) count += native_tie_table[k].tie_number != 0;
    pocket* r = pocket_alloc(ET_INT32, 1, uint64_t(count));
    int32_t* d = static_cast<int32_t*>(pocket_data(r));
    for (int k = 1; k < NATIVE_TIES; k++)
        if (native_tie_table[k].tie_number) *d++ = native_tie_table[k].tie_number;
    squeeze_array(r);
    nfile_set_result(r);
}

// Walks the table in the same order as ⎕NNUMS, so row i names the file whose number is item i
// there. Names "a" and "abc" give a 2 by 3 matrix, the first row padded with two blanks.
void quad_nnames() {
    uint64_t rows = 0, cols = 0;
    for (int k = 1; k < NATIVE_TIES; k++) {
        native_tie_entry& e = native_tie_table[k];
        if (!e.tie_number) continue;
        rows++;
        if (e.name_length > cols) cols = e.name_length;
    }
    pocket* r = pocket_alloc_matrix(ET_WCHAR32, rows, cols);
    char32_t* d = static_cast<char32_t*>(pocket_data(r));
    for (int k = 1; k < NATIVE_TIES; k++) {
        native_tie_entry& e = native_tie_table[k];
        if (!e.tie_number) continue;
        for (uint64_t j = 0; j < cols; j++) d[j] = j < e.name_length ? e.name[j] : U' ';
        d += cols;
    }
    squeeze_array(r);
    nfile_set_result(r);
}

// Prepares the default tables at startup and for a new workspace, and closes the remaining ties
// when the session ends.
static void native_files_hook(uint32_t code) {
    if (code == EVENT_NEW_WORKSPACE || code == EVENT_STARTUP) build_default_tables();
    if (code == EVENT_ENDING) {
        for (int k = 1; k < NATIVE_TIES; k++)
            if (native_tie_table[k].tie_number) native_tie_release(&native_tie_table[k]);
    }
}

// A raw port given as a native tie number writes on that tie's descriptor.
static int native_tie_descriptor(int tie) {
    native_tie_entry* e = native_tie_find(tie, false);
    // -1 tells the hook's caller that the number is not a tie.
    return e ? e->descriptor : -1;
}

// Takes the position from the system after the descriptor was used outside native_seek. Without
// this, native_seek could compare with an old position and skip a seek that is needed.
static void native_tie_moved(int tie) {
    native_tie_entry* e = native_tie_find(tie, false);
    if (!e) return;
    off_t at = lseek(e->descriptor, 0, SEEK_CUR);
    // A pipe or socket has no position and lseek fails on it; the recorded value then stays as it
    // was.
    if (at >= 0) e->position = at;
}

// A tied file's descriptor is no raw port, native or component.
static bool descriptor_is_tied(int fd) {
    for (int k = 1; k < NATIVE_TIES; k++)
        if (native_tie_table[k].tie_number && native_tie_table[k].descriptor == fd) return true;
    return cf_descriptor_is_tied(fd);
}

// Runs during static initialization; the int exists only so that the lambda is executed.
static const int native_files_installed = [] {
    native_tie_descriptor_hook = native_tie_descriptor;
    native_tie_moved_hook = native_tie_moved;
    descriptor_is_tied_file_hook = descriptor_is_tied;
    // Static storage starts at zero, and 0 is a real descriptor, standard input. -1 marks the
    // entries as having no open file.
    for (int k = 0; k < NATIVE_TIES; k++) native_tie_table[k].descriptor = -1;
    niladic_services[NL_NNUMS] = quad_nnums;
    niladic_services[NL_NNAMES] = quad_nnames;
    event_hook_table[EH_NATIVE_FILES] = native_files_hook;
    error_services.flush_marked_native_files = file_flush_written;
    return 0;
}();
