// File names without ties: reading a name from the right argument, testing
// and classifying it, and ⎕NPARTS, ⎕NEXISTS, ⎕NDELETE and ⎕MKDIR.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "nfile.h"
#include "nfile_fns.h"
#include "accessor.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "root.h"

namespace {
// Reads a file name from the right argument into one static buffer, checks it, and converts it to
// UTF-8 for the system calls. The functions that touch the disk then classify the name with lstat
// and act on it, while ⎕NPARTS works on the characters alone and asks the system at most for the
// working directory. A failed lookup leaves its reason in errno, so it must be reported before
// another system call. Since the buffer is shared, a name has to be used or copied before the next
// one is read.
const char SRC[] = "fsup";

char32_t name_buffer[FILE_NAME_CHARS + 1];

// The caller owns one reference either way: the shared empty vector is counted up, and a new
// pocket starts as the caller's.
pocket* text_of(const char32_t* t, uint64_t n) {
    if (n == 0) return add_ref(shared_empty_char());
    pocket* p = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(p), t, n * sizeof(char32_t));
    squeeze_array(p);
    return p;
}

uint64_t u32_length(const char32_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

// The left argument of ⎕NDELETE and ⎕MKDIR: a scalar integer with no bits
// beyond the allowed ones.
int64_t flag_argument(int64_t allowed) {
    if (!is_pocket_word(Larg.pocket)) return 0;
    pocket* l = as_pocket(Larg.pocket);
    // Rank is tested before value, so a one-element vector is refused here, although ⎕NPARTS
    // accepts one as its left argument.
    if (pocket_rank(l) != 0) signal_error(ERR_RANK, NM_LEFT, 0, SRC, __LINE__);
    int64_t v;
    // With 1 allowed, 2 leaves a bit outside the mask and is refused; with 3 allowed, 0 to 3 pass.
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !single_whole_number(l, &v) || (v & ~allowed) || v < 0)
        signal_error(ERR_DOMAIN, NM_LEFT, 0, SRC, __LINE__);
    return v;
}

// The name made absolute without touching the disk: "." and ".." are taken
// out as the name is read.
uint64_t absolute_name(const char32_t* name, char32_t* out, uint64_t room) {
    char cwd[4 * 1040 + 1];
    uint64_t n = 0;
    // Either slash at the front makes the name absolute, and the working directory is then not
    // read.
    if (name[0] != U'/' && name[0] != U'\\') {
        if (!getcwd(cwd, sizeof cwd)) return 0;
        for (const char* p = cwd; *p && n < room;) {
            // the directory is UTF-8 on disk
            unsigned char b = static_cast<unsigned char>(*p);
            uint32_t c = b;
            int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            // Strips the length bits from the lead byte. For C3 A9 the length is 2, the mask is 1F
            // and c starts as 3; the next byte adds its low six bits, 29, giving E9.
            if (len > 1) c = b & (0x3F >> (len - 1));
            for (int k = 1; k < len && p[k]; k++) c = c << 6 | (static_cast<unsigned char>(p[k]) & 0x3F);
            p += len;
            out[n++] = c;
        }
        if (n < room) out[n++] = U'/';
    }
    uint64_t base = 1;  // never climb above the root
    for (const char32_t* p = name; *p;) {
        const char32_t* q = p;
        while (*q && *q != U'/' && *q != U'\\') q++;
        uint64_t len = uint64_t(q - p);
        if (len == 1 && p[0] == U'.') {
        } else if (len == 2 && p[0] == U'.' && p[1] == U'.') {
            // With /home/u/ in out, n is 8. A ".." drops the slash and then the "u", leaving
            // /home/ with n = 6. At the root nothing is removed, so /.. stays /.
            if (n > base) {
                n--;  // the slash after the last component
                while (n > base && out[n - 1] != U'/') n--;
            }
        } else if (len) {
            // The extra place is for the slash that may follow the component.
            if (n + len + 1 > room) return 0;
            memcpy(out + n, p, len * sizeof(char32_t));
            n += len;
            // A slash is written only where the name had a separator, so a trailing one survives,
            // and a backslash comes out as a forward slash.
            if (*q) out[n++] = U'/';
        } else if (n == 0) {
            // Only an empty component at the very start gives a slash, the root. Later ones are
            // dropped, so /a//b becomes /a/b.
            out[n++] = U'/';
        }
        p = *q ? q + 1 : q;
    }
    out[n] = 0;
    return n;
}
}  // namespace

// Flag 1 admits an empty name, flag 2 turns backslashes into slashes, and flag 4 leaves out the
// UTF-8 test. The result points into name_buffer, which the next call overwrites.
char32_t* file_name_from_right(int flags, int32_t message) {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, message, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(r);
    unsigned t = pocket_type(r);
    // The type matters only when there are elements, so an empty numeric array can stand for an
    // empty name.
    if (n && t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32)
        signal_error(ERR_DOMAIN, message, 0, SRC, __LINE__);
    // Must come before the copying loop, since the buffer holds this many characters and the final
    // 0.
    if (n > FILE_NAME_CHARS) signal_error(ERR_LIMIT, NM_NAME_LONG, 0, SRC, __LINE__);
    if (n == 0 && !(flags & 1)) signal_error(ERR_DOMAIN, message, 0, SRC, __LINE__);
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(r, k);
        // a character 0 would end the name early, and no file's name holds one
        // that UTF-8 cannot hold (flag 4 leaves those to the caller)
        if (c == 0 || (!(flags & 4) && !utf8_encodable(c))) signal_error(ERR_DOMAIN, message, 0, SRC, __LINE__);
        if ((flags & 2) && c == U'\\') c = U'/';
        name_buffer[k] = c;
    }
    name_buffer[n] = 0;
    return name_buffer;
}

// The caller provides the room. UTF-8 takes at most four bytes a character, hence the callers'
// buffers of four times the name limit and a little more.
void name_to_utf8(const char32_t* name, char* out) { native_name_utf8(name, uint32_t(u32_length(name)), out); }

bool path_exists(const char* name, bool follow) {
    struct stat st;
    if ((follow ? stat(name, &st) : lstat(name, &st)) != 0) return false;
    size_t n = strlen(name);
    // A trailing slash claims a directory. errno is set by hand because stat succeeded and left no
    // reason for the caller to report.
    if (n && name[n - 1] == '/' && !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Gives 1 for a directory, 2 for a regular file, 4 for a symbolic link and 3 for anything else. -1
// means the lookup failed, with the reason in errno.
int path_type(const char* name) {
    struct stat st;
    if (!path_exists(name, false) || lstat(name, &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) return 4;
    if (S_ISDIR(st.st_mode)) return 1;
    if (S_ISREG(st.st_mode)) return 2;
    return 3;
}

void quad_nparts() {
    bool absolute = false;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, NM_LEFT, 0, SRC, __LINE__);
        if (pocket_element_count(l) != 1) signal_error(ERR_LENGTH, NM_LEFT, 0, SRC, __LINE__);
        int64_t v;
        if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !single_whole_number(l, &v) || (v != 0 && v != 1))
            signal_error(ERR_DOMAIN, NM_LEFT, 0, SRC, __LINE__);
        absolute = v == 1;
    }
    // An empty name is allowed, and backslashes stay as given because they count as separators
    // below.
    char32_t* given = file_name_from_right(1 | 4, NM_FILE_OR_DIR);
    static char32_t full[2 * FILE_NAME_CHARS + 1040 + 4];
    const char32_t* name = given;
    if (absolute) {
        // Two places are held back for the slash and the final 0 that may be added after the call.
        uint64_t room = sizeof full / sizeof full[0] - 2;
        uint64_t n = absolute_name(given, full, room);
        if (n == 0) signal_error(ERR_DOMAIN, NM_NORMALISE, os_error_extra(errno ? errno : ENAMETOOLONG), SRC, __LINE__);
        if (given[0] == 0 && full[n - 1] != U'/') full[n++] = U'/', full[n] = 0;
        name = full;
    }
    uint64_t n = u32_length(name);
    // Ends just past the last separator, or at 0 when there is none. For /tmp/a.tar.gz it is 5,
    // and the parts come out as /tmp/, a.tar and .gz.
    uint64_t last = n;
    while (last > 0 && name[last - 1] != U'/' && name[last - 1] != U'\\') last--;
    const char32_t* comp = name + last;
    uint64_t clen = n - last, dot = clen;
    bool dots_only = clen == 2 && comp[0] == U'.' && comp[1] == U'.';
    // Without this test ".." would be split at its second dot. The scan stops before index 0, so
    // .profile keeps its whole name and has an empty extension.
    if (!dots_only)
        for (uint64_t k = clen; k-- > 1;)
            if (comp[k] == U'.') {
                dot = k;
                break;
            }
    temps_node parts[3];
    temps_push(&parts[0], text_of(name, last));
    temps_push(&parts[1], text_of(comp, dot));
    temps_push(&parts[2], text_of(comp + dot, clen - dot));
    pocket* r = pocket_alloc(ET_NESTED, 1, 3);
    word* items = static_cast<word*>(pocket_data(r));
    // Nodes are popped in the reverse of the order they were pushed. Each reference moves into the
    // result, so nothing is counted up or released, and the pockets are read from the nodes only
    // after r was allocated.
    for (int k = 2; k >= 0; k--) {
        temps_pop(&parts[k]);
        items[k] = parts[k].pocket;
    }
    nfile_set_result(r);
}

void quad_nexists() {
    char path[4 * FILE_NAME_CHARS + 4];
    name_to_utf8(file_name_from_right(2, NM_FILE_OR_DIR), path);
    // Links are not followed, so a link whose target is gone still gives 1.
    nfile_set_result(scalar_int_array(path_exists(path, false) ? 1 : 0));
}

void quad_ndelete() {
    int64_t flags = flag_argument(1);
    char path[4 * FILE_NAME_CHARS + 4];
    name_to_utf8(file_name_from_right(2, NM_FILE_OR_DIR), path);
    int type = path_type(path);
    int done = 1;
    if (type < 0) {
        // errno still comes from the lookup in path_type, as no system call lies between.
        if (!(flags & 1)) signal_os_file_error(errno, NM_FILE_OR_DIR, SRC, __LINE__);
        done = 0;
    } else if (type == 1) {
        // rmdir takes only an empty directory; one with contents ends in the error.
        if (rmdir(path) != 0) signal_os_file_error(errno, NM_DELETE_DIR, SRC, __LINE__);
    } else if (type == 4) {
        // a link to a directory goes as the link it is
        size_t n = strlen(path);
        while (n > 1 && path[n - 1] == '/') path[--n] = 0;
        if (unlink(path) != 0) signal_os_file_error(errno, NM_FILE_OR_DIR, SRC, __LINE__);
    } else if (unlink(path) != 0) {
        signal_os_file_error(errno, NM_DELETE, SRC, __LINE__);
    }
    if (nfile_result_wanted()) nfile_set_result(scalar_int_array(done));
}

void quad_mkdir() {
    int64_t flags = flag_argument(3);
    char path[4 * FILE_NAME_CHARS + 4];
    name_to_utf8(file_name_from_right(2, NM_DIR_NAME), path);
    int done = 1;
    // Any other existing file goes on to mkdir, which refuses it with an error.
    if (path_type(path) == 1) {
        if (!(flags & 1)) signal_error(ERR_FILE_NAME, NM_DIR_EXISTS, 0, SRC, __LINE__);
        done = 0;
    } else {
        if (flags & 2) {
            // Starting after the first character keeps a leading slash from being cut down to an
            // empty name.
            size_t from = 1;
            if (path[0] == '/' && path[1] == '/') {
                // a server and a share come first, and are never made
                char* server_end = strchr(path + 2, '/');
                char* share_end = server_end ? strchr(server_end + 1, '/') : nullptr;
                if (!server_end || server_end == path + 2 || !share_end || share_end == server_end + 1)
                    signal_error(ERR_DOMAIN, NM_DIR_NAME, 0, SRC, __LINE__);
                // For //srv/share/x the slash after the share is at 11, so the search for parents
                // begins at 12.
                from = size_t(share_end - path) + 1;
            }
            size_t n = strlen(path);
            // Each prefix that ends before a slash is made if missing: a/b/c makes a, then a/b,
            // and the mkdir after the loop makes the whole. The bound leaves out a trailing slash,
            // whose prefix is the directory itself.
            for (size_t k = from; k + 1 < n; k++) {
                if (path[k] != '/') continue;
                path[k] = 0;
                // A plain file in a parent's place also counts as there; making the next level
                // below it then fails and is reported.
                bool there = path_exists(path, false);
                int r = there ? 0 : mkdir(path, 0777);
                int e = errno;
                // The slash goes back before any error is signalled and before the next round,
                // which needs the longer prefix whole.
                path[k] = '/';
                if (r != 0) signal_os_file_error(e, NM_MAKE_DIR, SRC, __LINE__);
            }
        }
        if (mkdir(path, 0777) != 0) signal_os_file_error(errno, NM_MAKE_DIR, SRC, __LINE__);
    }
    if (nfile_result_wanted()) nfile_set_result(scalar_int_array(done));
}
