// The session log file: header, typed line records, the safe reader (only
// character records, sizes checked before use) and the writer that replaces
// the file only once the new one is complete.
#include "log_file.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "../platform/dialogs/questions.h"
#include "utf8form.h"

namespace {

// Turns the session log into bytes and back: a 12-byte little-endian header, then the lines as
// records, newest first. Names go through log_file_name, which adds the extension and folds the
// null device to one path that reading and writing both pass over. Reading builds a private list
// and charges its lines against the caller's word budget, so it hands over either a usable list or
// nothing. Writing pulls lines from a callback into a temporary file beside the target and renames
// it as the last step.
constexpr uint16_t LOG_MARKER = 0x07AA;
constexpr uint8_t LOG_VERSION = 2;
constexpr uint32_t LOG_HEADER_CHECK = 164;
// Words a line record and its text header take in the log buffer.
constexpr uint64_t LINE_WORDS = 11, TEXT_WORDS = 4;

// Bytes per character. The 0 for other types makes the reader refuse the file and the writer store
// an empty line.
int element_size(unsigned type) {
    switch (type) {
        case 0: case 7: return 1;
        case 8: return 2;
        case 9: return 4;
        default: return 0;  // not a character type
    }
}

bool is_separator(char16_t c) { return c == '/' || c == '\\' || c == ':'; }

// True only when all n bytes arrived: a read may return fewer, so it loops, and end of file before
// n counts as failure.
bool read_all(int fd, void* buf, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (n) {
        ssize_t k = read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// With n of 0 nothing is written and buf is not touched, so an empty line may carry a null
// pointer.
bool write_all(int fd, const void* buf, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (n) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
    put32(p, uint32_t(v));
    put32(p + 4, uint32_t(v >> 32));
}

// On success the list owns t.chars. On failure the old array is still valid, since realloc leaves
// it alone, and the caller must free t.chars itself.
bool lines_push(log_lines* l, size_t* cap, const log_text& t) {
    if (l->count == *cap) {
        size_t c = *cap ? *cap * 2 : 64;
        void* p = realloc(l->lines, c * sizeof(log_text));
        if (!p) return false;
        l->lines = static_cast<log_text*>(p);
        *cap = c;
    }
    l->lines[l->count++] = t;
    return true;
}

}  // namespace

// Leaves the list empty, so a second call does no harm.
void log_lines_free(log_lines* l) {
    for (size_t i = 0; i < l->count; i++) free(l->lines[i].chars);
    free(l->lines);
    l->lines = nullptr;
    l->count = 0;
}

bool log_file_is_null(const char* path) {
    const char* base = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
    if (strcmp(path, "/dev/null") == 0) return true;
    // A shorter name already differs at its terminator, so base[3] is read only when three
    // characters matched. "NUL.txt" is the device, "null.tlf" is not.
    if (strncasecmp(base, "nul", 3) != 0) return false;
    return base[3] == 0 || base[3] == '.';
}

bool log_file_name(const char16_t* name, char* out, size_t out_size) {
    size_t n = 0;
    while (name[n]) n++;
    if (n > LOG_NAME_LIMIT) return false;
    long last_sep = -1, last_dot = -1;
    for (size_t i = 0; i < n; i++) {
        if (is_separator(name[i])) last_sep = long(i);
        if (name[i] == '.') last_dot = long(i);
    }
    // With no dot and no separator both are -1 and the extension is added. In "dir.x/log" the dot
    // (3) lies before the separator (5), so it is added too; "log.txt" keeps its own.
    bool add = n && last_dot <= last_sep && !is_separator(name[n - 1]);
    // UTF-8, surrogate pairs joined; a lone surrogate becomes U+FFFD
    size_t o = 0;
    auto put = [&](char c) {
        // One byte stays reserved for the terminator, and bytes past that are dropped here.
        if (o + 1 < out_size) out[o++] = c;
    };
    for (size_t i = 0; i < n; i++) {
        uint32_t c = name[i];
        if (utf16_high(c) && i + 1 < n && utf16_low(name[i + 1]))
            c = utf16_join(c, name[++i]);
        else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        char u[4];
        for (unsigned k = 0, m = utf8_encode_char(c, u); k < m; k++) put(u[k]);
    }
    if (add)
        for (const char* e = ".tlf"; *e; e++) put(*e);
    if (out_size) out[o] = 0;
    // A full buffer cannot be told from a cut path, so both are refused: with out_size 8, six
    // bytes pass and seven do not.
    if (o + 1 >= out_size) return false;
    if (log_file_is_null(out)) snprintf(out, out_size, "/dev/null");
    return true;
}

log_read_result log_file_read(const char* path, uint64_t space_words, log_lines* out) {
    out->lines = nullptr;
    out->count = 0;
    if (log_file_is_null(path)) return LOG_READ_NONE;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return LOG_READ_NONE;
    uint8_t h[12];
    if (!read_all(fd, h, sizeof h)) {
        close(fd);
        return LOG_READ_NONE;
    }
    if (le32(h + 4) != LOG_HEADER_CHECK) {
        close(fd);
        return LOG_READ_FAILED;
    }
    // From version 2 on a 4-byte type word precedes the count. Older records start with the count
    // and hold 4-byte characters (type 9).
    bool typed = h[2] >= 2;
    uint32_t records = le32(h + 8);
    log_lines fresh = {nullptr, 0};
    size_t cap = 0;
    bool ok = true, have_empty = false;
    uint64_t left = space_words;
    for (uint32_t r = 0; r < records && ok; r++) {
        uint8_t head[12];
        unsigned type = 9;
        if (typed) {
            if (!read_all(fd, head, 4)) { ok = false; break; }
            type = head[0] & 0xF;
        }
        // The count goes to the same offset in both forms, so the code below need not tell them
        // apart.
        if (!read_all(fd, head + 4, 8)) { ok = false; break; }
        uint64_t n = le64(head + 4);
        int size = element_size(type);
        if (!size) { ok = false; break; }
        // the count is compared with the space left before any product is formed
        uint64_t need;
        if (n == 0) {
            // The first empty line is charged for a text header as well, 15 words; later ones cost
            // 11.
            need = have_empty ? LINE_WORDS : LINE_WORDS + TEXT_WORDS;
        } else {
            // Dividing the space instead of multiplying n keeps a huge count from wrapping. With
            // 20 words left and 2-byte characters, (20 - 15) * 8 / 2 = 20 characters fit, and need
            // is then exactly 20. Leaving the loop here keeps ok true, so the newer lines are
            // still delivered.
            if (left < LINE_WORDS + TEXT_WORDS || n > (left - LINE_WORDS - TEXT_WORDS) * 8 / uint64_t(size)) break;
            need = (n * uint64_t(size) + 7) / 8 + LINE_WORDS + TEXT_WORDS;
        }
        if (need > left) break;  // older lines do not fit: left out
        log_text t = {uint8_t(type), n, nullptr};
        if (n) {
            t.chars = malloc(size_t(n) * size_t(size));
            if (!t.chars || !read_all(fd, t.chars, size_t(n) * size_t(size))) {
                free(t.chars);
                ok = false;
                break;
            }
        } else {
            have_empty = true;
        }
        if (!lines_push(&fresh, &cap, t)) {
            // The line is not in the list yet, so log_lines_free below would miss its characters.
            free(t.chars);
            ok = false;
            break;
        }
        left -= need;
    }
    if (close(fd) != 0) ok = false;
    if (!ok) {
        log_lines_free(&fresh);
        return LOG_READ_FAILED;
    }
    *out = fresh;
    return LOG_READ_DONE;
}

bool log_file_write(const char* path, size_t count, log_line_source source, void* context) {
    if (log_file_is_null(path)) return true;
    size_t first = 0;
    if (count) {
        log_text t;
        source(0, &t, context);
        // An empty newest line is skipped, and the header's count is lowered to match. If it was
        // the sole line, the file holds just a header.
        if (t.count == 0) first = 1;
    }
    // no allocation: the log is also written on the way out of a crash
    size_t plen = strlen(path);
    char tmp[LOG_PATH_BYTES + 8];
    if (plen >= LOG_PATH_BYTES) return false;
    memcpy(tmp, path, plen);
    // Seven characters and the terminator, hence the 8 spare bytes in tmp. Staying in the target's
    // directory keeps both names on one file system, which rename needs.
    memcpy(tmp + plen, ".XXXXXX", 8);
    int fd = mkostemp(tmp, O_CLOEXEC);
    if (fd < 0) return false;
    // the new file gets the permissions a plain create would give
    mode_t um = umask(0);
    // The mask can be read only by setting it, so it is put back at once.
    umask(um);
    struct stat st;
    // mkostemp creates the file for its owner alone. An existing target passes on its mode;
    // otherwise a mask of 022 gives 0644.
    fchmod(fd, stat(path, &st) == 0 ? (st.st_mode & 07777) : (0666 & ~um));
    uint8_t h[12];
    h[0] = uint8_t(LOG_MARKER & 0xFF);
    h[1] = uint8_t(LOG_MARKER >> 8);
    h[2] = LOG_VERSION;
    h[3] = 0;
    put32(h + 4, LOG_HEADER_CHECK);
    put32(h + 8, uint32_t(count - first));
    bool ok = write_all(fd, h, sizeof h);
    for (size_t i = first; ok && i < count; i++) {
        log_text t;
        source(i, &t, context);
        int size = element_size(t.type);
        if (!size) {  // not text: written as an empty line
            t.type = 9;
            t.count = 0;
            size = 4;
        }
        uint8_t rec[12];
        // The type stands in the lowest and the highest byte, so 8 becomes 0x08000008. The reader
        // takes the low four bits of the first byte.
        put32(rec, uint32_t(t.type) | uint32_t(t.type) << 24);
        put64(rec + 4, t.count);
        ok = write_all(fd, rec, sizeof rec) && write_all(fd, t.chars, size_t(t.count) * size_t(size));
    }
    // The data must reach the disk before the rename, or a power loss could leave the target's
    // name on an incomplete file.
    if (ok && fsync(fd) != 0) ok = false;
    // Closed even after a failed write, so the descriptor does not leak.
    if (close(fd) != 0) ok = false;
    if (ok && rename(tmp, path) != 0) ok = false;
    if (!ok) unlink(tmp);
    return ok;
}

void log_file_report(bool writing) {
    const char16_t* text = writing ? u"Failed to complete write of log file.\nProbably because the file cannot be accessed."
                                   : u"Failed to complete read of log file.\n";
    MessageBoxW(0, text, u"Tavrel APL-64", MB_OK | MB_ICONEXCLAMATION);
}
