// scan_directory: opendir and readdir with a visitor per entry; the
// directory is closed on every way out, an error from a visitor included.
#include "dirscan.h"
#include <dirent.h>
#include <cstring>
#include "error.h"
#include "utf8form.h"

namespace {

// Open listings, innermost last, closed by the error hook (a visitor may
// scan another directory).
constexpr int NESTING_MAX = 16;
DIR* open_listings[NESTING_MAX];
error_hook_fn hooks_before[NESTING_MAX];
int open_count = 0;

void close_on_error(uint32_t code) {
    int k = --open_count;
    closedir(open_listings[k]);
    error_hook_fn next = hooks_before[k];
    one_shot_error_hook = next;  // the hook of the level below, if any
    if (next) next(code);
}

// UTF-8 to code points; false when the text is not valid UTF-8.
bool decode(const char* s, char32_t* out, size_t cap) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    size_t n = 0;
    while (*p) {
        uint32_t c = *p++;
        int more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : -1;
        if (more < 0) return false;
        if (more) c &= 0x3F >> more;
        for (int i = 0; i < more; i++) {
            if ((*p & 0xC0) != 0x80) return false;
            c = c << 6 | (*p++ & 0x3F);
        }
        if ((more == 2 && c < 0x800) || (more == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
            return false;
        if (n + 1 >= cap) return false;
        out[n++] = c;
    }
    out[n] = 0;
    return true;
}

[[noreturn]] void too_long() { signal_error(ERR_LIMIT, 270, 0, "dirscan", __LINE__); }

}  // namespace

void scan_directory_bytes(const char* directory, scan_visitor visit, void* user, int include_hidden) {
    size_t dir_bytes = strlen(directory);
    char path[SCAN_PATH_BYTES + 1];
    if (dir_bytes + 1 > SCAN_PATH_BYTES) too_long();
    memcpy(path, directory, dir_bytes);
    if (dir_bytes && path[dir_bytes - 1] != '/') path[dir_bytes++] = '/';
    path[dir_bytes] = 0;
    static char32_t full[SCAN_PATH_BYTES + 1];
    char32_t prefix[SCAN_PATH_BYTES + 1];
    size_t prefix_chars = 0;
    if (dir_bytes) {
        if (!decode(path, prefix, SCAN_PATH_BYTES + 1)) return;  // a directory name that is not UTF-8 lists nothing
        while (prefix[prefix_chars]) prefix_chars++;
    }
    DIR* d = opendir(dir_bytes ? path : ".");
    if (!d) return;
    if (open_count == NESTING_MAX) {
        closedir(d);
        too_long();
    }
    open_listings[open_count] = d;
    hooks_before[open_count] = one_shot_error_hook;
    open_count++;
    one_shot_error_hook = close_on_error;
    // a listing is finite: no interrupt is taken while the directory is open
    while (dirent* e = readdir(d)) {
        const char* nm = e->d_name;
        bool dots = nm[0] == '.' && (!nm[1] || (nm[1] == '.' && !nm[2]));
        if (nm[0] == '.' && !dots && !include_hidden) continue;
        size_t name_bytes = strlen(nm);
        if (name_bytes > SCAN_NAME_BYTES || dir_bytes + name_bytes > SCAN_PATH_BYTES - 1) too_long();
        char32_t name[SCAN_NAME_BYTES + 1];
        if (!decode(nm, name, SCAN_NAME_BYTES + 1)) continue;
        memcpy(path + dir_bytes, nm, name_bytes + 1);
        size_t k = prefix_chars;
        memcpy(full, prefix, prefix_chars * sizeof(char32_t));
        for (size_t i = 0; name[i]; i++) full[k++] = name[i];
        full[k] = 0;
        scan_entry entry{user, path, path + dir_bytes, e->d_type};
        visit(full, name, &entry);
    }
    open_count--;
    one_shot_error_hook = hooks_before[open_count];
    closedir(d);
}

void scan_directory(const char32_t* directory, scan_visitor visit, void* user, int include_hidden) {
    char bytes[SCAN_PATH_BYTES + 1];
    size_t n = 0;
    for (const char32_t* p = directory; *p; p++) {
        unsigned char b[6];
        unsigned m = utf8_encode_char(uint32_t(*p), b);
        if (n + size_t(m) > SCAN_PATH_BYTES - 1) too_long();
        memcpy(bytes + n, b, size_t(m));
        n += size_t(m);
    }
    bytes[n] = 0;
    scan_directory_bytes(bytes, visit, user, include_hidden);
}
