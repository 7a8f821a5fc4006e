// Script-file links: the link record, reading a linked text file into lines
// and writing lines back with the encoding and line end it was read with,
// the table of items fixed from files, and the check after )LOAD.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "file_links.h"
#include "fnbody.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "oo.h"
#include "root.h"
#include "source_ref.h"
#include "textenc.h"
#include "utf8form.h"

int (*link_question_hook)(int question, const char32_t* path, int64_t old_mtime, char32_t* new_path) = nullptr;
void (*link_note_hook)(const char16_t* text) = nullptr;
void (*link_error_hook)(const char16_t* text) = nullptr;

namespace {

constexpr uint32_t ERR_FILE_ACCESS = 19, ERR_FILE_FULL = 21, ERR_FILE_NAME = 22, ERR_TRANSLATION = 92;
// The root slot of the linked-items table (saved with the workspace).
constexpr int RS_LINKED_ITEMS = 67;

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

bool is_char_vector(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) > 1) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

// UTF-8 of 32-bit characters; false when it does not fit or a character has
// no UTF-8 form (a surrogate's bytes would name another file).
bool utf8_of(const char32_t* s, uint64_t n, char* out, size_t room) {
    size_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = s[i];
        if (k + 5 > room || c == 0 || !utf8_scalar(c)) return false;
        k += utf8_encode_char(c, out + k);
    }
    out[k] = 0;
    return true;
}

uint32_t errno_error(int e) {
    switch (e) {
        case ENOENT: case ENOTDIR: case EISDIR: case ENAMETOOLONG: case EINVAL: return ERR_FILE_NAME;
        case ENOSPC: case EFBIG: return ERR_FILE_FULL;
        default: return ERR_FILE_ACCESS;
    }
}

void note(const char* format, const char32_t* path, uint64_t n) {
    if (!link_note_hook) return;
    static char16_t text[400];
    size_t k = 0;
    for (const char* f = format; *f && k < 390; f++) {
        if (f[0] == '%' && f[1] == 's') {
            for (uint64_t i = 0; i < n && k < 390; i++) text[k++] = path[i] < 0x10000 ? char16_t(path[i]) : u'?';
            f++;
        } else {
            text[k++] = char16_t(*f);
        }
    }
    text[k] = 0;
    link_note_hook(text);
}

// The error box of a failed read or write (notes on).
int report_error(int n, unsigned flags) {
    if (n > 0 && (flags & LINK_NOTES) && link_error_hook) {
        static char16_t text[200];
        const char16_t* e = error_message_text(uint32_t(n));
        const char16_t* head = u"There was an error (\"";
        size_t k = 0;
        for (const char16_t* p = head; *p; p++) text[k++] = *p;
        for (const char16_t* p = e; *p && k < 170; p++) text[k++] = *p;
        for (const char16_t* p = u"\") with the specified file"; *p; p++) text[k++] = *p;
        text[k] = 0;
        link_error_hook(text);
    }
    return n;
}

int ask(int question, const char32_t* path, int64_t mtime, char32_t* new_path, int fallback) {
    return link_question_hook ? link_question_hook(question, path, mtime, new_path) : fallback;
}

// ---- reading ----
struct read_outcome {
    int encoding;
    int line_end;
    uint32_t checksum;
    int64_t mtime;
};

// The whole file into a workspace byte vector (counted) with 4 zero bytes
// after its content; an error number, or 0.
int read_bytes(const char* path, word* out, uint64_t* length, int64_t* mtime) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return int(errno_error(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return ERR_FILE_ACCESS;
    }
    *mtime = int64_t(st.st_mtime);
    uint64_t size = uint64_t(st.st_size);
    // the descriptor is closed before anything that can fail over to APL
    uint8_t* tmp = static_cast<uint8_t*>(malloc(size + 4));
    if (!tmp) {
        close(fd);
        return ERR_FILE_ACCESS;
    }
    uint64_t got = 0;
    while (got < size) {
        ssize_t r = read(fd, tmp + got, size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += uint64_t(r);
    }
    close(fd);
    if (got != size) {
        free(tmp);
        return ERR_FILE_ACCESS;
    }
    memset(tmp + got, 0, 4);
    static uint8_t* pending = nullptr;  // freed by the next read if an allocation failed
    free(pending);
    pending = tmp;
    pocket* v = pocket_alloc(ET_CHAR8, 1, got + 4);
    memcpy(pocket_data(v), tmp, got + 4);
    free(tmp);
    pending = nullptr;
    *out = as_word(v);
    *length = got;
    return 0;
}

// Decodes the bytes in the slot into lines (a nested vector, counted).
// TRANSLATION ERROR's number when a byte sequence does not decode.
int decode_lines(word* bytes_slot, uint64_t length, read_outcome* r, word* result) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(*bytes_slot)));
    uint64_t start;
    int code = encoding_of_bom(d, length, &start);
    if (!code) code = encoding_guess(d, length);
    int id = code & 15;
    // pass 1: check and count lines
    uint64_t lines = 0, at = start;
    int kind = 0;
    bool open_line = false;
    while (at < length) {
        uint32_t c;
        int used = decode_char(id, d + at, d + length, &c);
        if (!used) return ERR_TRANSLATION;
        at += uint64_t(used);
        int k = -1;
        if (c == 13) {
            k = LE_CR;
            uint32_t c2;
            int u2 = at < length ? decode_char(id, d + at, d + length, &c2) : 0;
            if (u2 && c2 == 10) at += uint64_t(u2), k = LE_CRLF;
        } else if (c == 10) k = LE_LF;
        else if (c == 133) k = LE_NEL;
        else if (c == 11 || c == 12 || c == 0x2028 || c == 0x2029) k = 0;
        if (k >= 0) {
            if (k && !kind) kind = k;
            lines++;
            open_line = false;
        } else {
            open_line = true;
        }
    }
    if (open_line) lines++;
    temps_node hl;
    temps_push(&hl, pocket_alloc(ET_NESTED, 1, lines));
    if (lines == 0) items_of(as_pocket(hl.pocket))[0] = as_word(add_ref(shared_empty_char()));
    // pass 2: each line
    at = start;
    for (uint64_t li = 0; li < lines; li++) {
        uint64_t from = at, chars = 0, end = at;
        uint32_t bits = 0;
        d = static_cast<const uint8_t*>(pocket_data(as_pocket(*bytes_slot)));
        while (at < length) {
            uint32_t c;
            int used = decode_char(id, d + at, d + length, &c);
            at += uint64_t(used);
            if (c == 13) {
                end = at - uint64_t(used);
                uint32_t c2;
                int u2 = at < length ? decode_char(id, d + at, d + length, &c2) : 0;
                if (u2 && c2 == 10) at += uint64_t(u2);
                break;
            }
            if (c == 10 || c == 133 || c == 11 || c == 12 || c == 0x2028 || c == 0x2029) {
                end = at - uint64_t(used);
                break;
            }
            end = at;
            chars++;
            bits |= c;
        }
        unsigned type = bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_WCHAR8;
        pocket* line = pocket_alloc(type, 1, chars);
        d = static_cast<const uint8_t*>(pocket_data(as_pocket(*bytes_slot)));
        uint64_t p = from;
        for (uint64_t k = 0; k < chars; k++) {
            uint32_t c;
            p += uint64_t(decode_char(id, d + p, d + end, &c));
            if (type == ET_WCHAR8) static_cast<uint8_t*>(pocket_data(line))[k] = uint8_t(c);
            else if (type == ET_WCHAR16) static_cast<uint16_t*>(pocket_data(line))[k] = uint16_t(c);
            else static_cast<uint32_t*>(pocket_data(line))[k] = c;
        }
        items_of(as_pocket(hl.pocket))[li] = as_word(line);
    }
    temps_pop(&hl);
    *result = hl.pocket;
    r->encoding = code;
    r->line_end = kind;
    d = static_cast<const uint8_t*>(pocket_data(as_pocket(*bytes_slot)));
    r->checksum = bytes_checksum(d, length);
    return 0;
}

int read_file(const char* path, word* result, read_outcome* r) {
    temps_node hb;
    temps_push(&hb, nullptr);
    uint64_t length = 0;
    int e = read_bytes(path, &hb.pocket, &length, &r->mtime);
    if (!e) e = decode_lines(&hb.pocket, length, r, result);
    temps_pop(&hb);
    release_word(hb.pocket);
    return e;
}

bool file_exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

pocket* char32_vector(const char32_t* s, uint64_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

}  // namespace

// ---- the record ----
pocket* file_link_new() {
    word* b = getspace(FILE_LINK_WORDS);
    b[1] = 1;
    b[2] = FILE_LINK_TAG;
    memset(b + 3, 0, (FILE_LINK_WORDS - 3) * sizeof(word));
    b[4] = 2;
    b[FL_ENCODING] = ENC_UTF8;
    b[FL_LINE_END] = 1;
    return reinterpret_cast<pocket*>(b);
}

pocket* link_holder_of(pocket* link) {
    temps_node hl;
    temps_push(&hl, link);
    pocket* h = pocket_alloc(ET_NESTED, 1, 1);
    temps_pop(&hl);
    items_of(h)[0] = hl.pocket;
    return h;
}

pocket* link_of_holder(word holder) {
    if (!is_pocket_word(holder)) return nullptr;
    pocket* h = as_pocket(holder);
    if (pocket_kind_of(h) != KIND_NESTED_ARRAY || pocket_element_count(h) != 1) return nullptr;
    word w = items_of(h)[0];
    return is_pocket_word(w) && is_file_link(as_pocket(w)) ? as_pocket(w) : nullptr;
}

uint32_t bytes_checksum(const uint8_t* bytes, uint64_t n) {
    uint32_t x = 0;
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4)
        x ^= uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
             uint32_t(bytes[i + 3]) << 24;
    uint32_t last = 0;
    for (unsigned k = 0; i < n; i++, k++) last |= uint32_t(bytes[i]) << (8 * k);
    return x ^ last;
}

uint32_t file_content_checksum(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    uint8_t block[4096];  // a multiple of 4: words never straddle two blocks
    uint32_t x = 0;
    for (bool end = false; !end;) {
        // a block is filled whole (or to the end of the file) before it is
        // summed, so that a short read cannot shift the words
        size_t got = 0;
        while (got < sizeof block) {
            ssize_t r = read(fd, block + got, sizeof block - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                end = true;
                break;
            }
            got += size_t(r);
        }
        x ^= bytes_checksum(block, got);
    }
    close(fd);
    return x;
}

int64_t file_mtime(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? int64_t(st.st_mtime) : -1;
}

uint64_t file_link_name_copy(pocket* link, char32_t* out) {
    word w = pword(link, FL_NAME);
    uint64_t n = 0;
    if (is_pocket_word(w) && is_char_vector(as_pocket(w))) {
        pocket* v = as_pocket(w);
        n = pocket_element_count(v);
        if (n > FILE_NAME_MAX) n = FILE_NAME_MAX;
        for (uint64_t i = 0; i < n; i++) out[i] = pocket_char(v, i);
    }
    out[n] = 0;
    return n;
}

uint64_t file_link_path(pocket* link, char* buf, size_t room) {
    char32_t name[FILE_NAME_MAX + 1];
    uint64_t n = file_link_name_copy(link, name);
    if (!utf8_of(name, n, buf, room)) buf[0] = 0;
    return n;
}

int file_link_read(const char32_t* path, uint64_t length, word* holder_slot, word* result, unsigned flags) {
    char32_t name[FILE_NAME_MAX + 1];
    uint64_t n;
    uint32_t old_checksum = 0;
    int64_t old_mtime = 0;
    bool has_old = false, created = false;
    pocket* old = link_of_holder(*holder_slot);
    if (old) {
        n = file_link_name_copy(old, name);
        old_checksum = uint32_t(pword(old, FL_CHECKSUM));
        old_mtime = int64_t(pword(old, FL_MTIME_LOW) | pword(old, FL_MTIME_HIGH) << 32);
        has_old = true;
    } else {
        // a longer name would be cut and name another file
        if (length > FILE_NAME_MAX - 1) return report_error(ERR_FILE_NAME, flags);
        n = length;
        memcpy(name, path, n * sizeof(char32_t));
        name[n] = 0;
    }
    char upath[4 * FILE_NAME_MAX + 8];
    if (!utf8_of(name, n, upath, sizeof upath)) return report_error(ERR_FILE_NAME, flags);
    if (!has_old && (flags & LINK_NOTES) && !file_exists(upath)) {
        if (!ask(LQ_CREATE_MISSING, name, 0, nullptr, 0)) return ERR_FILE_NAME;
        int fd = open(upath, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) return report_error(int(errno_error(errno)), flags);
        close(fd);
        created = true;
    }
    read_outcome r{};
    temps_node hr;
    temps_push(&hr, nullptr);
    int e = read_file(upath, &hr.pocket, &r);
    if (!e && has_old && (r.checksum != old_checksum || r.mtime != old_mtime)) {
        // the file changed since it was read
        int answer = (flags & LINK_NOTES) ? ask(LQ_FILE_CHANGED, name, old_mtime, name, 100) : -1;
        if (answer == 101) {
            n = 0;
            while (n < FILE_NAME_MAX && name[n]) n++;
            name[n] = 0;
            release_slot(&hr.pocket);
            if (!utf8_of(name, n, upath, sizeof upath)) e = ERR_FILE_NAME;
            else e = read_file(upath, &hr.pocket, &r);
        } else if (answer != 100) {
            temps_pop(&hr);
            release_word(hr.pocket);
            return -1;
        }
    }
    if (e) {
        temps_pop(&hr);
        release_word(hr.pocket);
        return report_error(e, flags);
    }
    pocket* link = file_link_new();
    temps_node hk;
    temps_push(&hk, link);
    pocket* nm = char32_vector(name, n);
    link = as_pocket(hk.pocket);
    pword(link, FL_NAME) = as_word(nm);
    pword(link, FL_ENCODING) = uint64_t(created ? ENC_UTF8 : r.encoding);
    pword(link, FL_LINE_END) = uint64_t(r.line_end);
    pword(link, FL_CHECKSUM) = r.checksum;
    pword(link, FL_MTIME_LOW) = uint64_t(r.mtime) & 0xFFFFFFFFu;
    pword(link, FL_MTIME_HIGH) = uint64_t(r.mtime) >> 32;
    temps_pop(&hk);
    pocket* holder = link_holder_of(as_pocket(hk.pocket));
    release_slot(holder_slot);
    *holder_slot = as_word(holder);
    temps_pop(&hr);
    release_slot(result);
    *result = hr.pocket;
    if (flags & LINK_NOTES) note("Read content from \"%s\"", name, n);
    return 0;
}

namespace {

// The bytes of the lines in an encoding, into a malloc'd buffer (the caller
// frees *out); ERR_TRANSLATION's number when a character does not fit.
int encode_lines(pocket* lines, int code, int kind, uint8_t** out, uint64_t* length) {
    int id = code & 15;
    const text_encoding* row = encoding_find(id);
    uint64_t n = pocket_element_count(lines), cap = 64, used = 0;
    uint8_t* b = static_cast<uint8_t*>(malloc(cap));
    auto put = [&](uint32_t c) -> bool {
        uint8_t t[4];
        int k = encode_char(id, c, t);
        if (!k) return false;
        if (used + 4 > cap) {
            cap *= 2;
            b = static_cast<uint8_t*>(realloc(b, cap));
        }
        memcpy(b + used, t, size_t(k));
        used += uint64_t(k);
        return true;
    };
    bool ok = b != nullptr;
    if (ok && (code & ENC_BOM) && row)
        for (int k = 0; k < row->bom_length; k++) {
            if (used + 4 > cap) cap *= 2, b = static_cast<uint8_t*>(realloc(b, cap));
            b[used++] = row->bom[k];
        }
    if (pocket_kind_of(lines) != KIND_NESTED_ARRAY) n = 0;
    for (uint64_t i = 0; ok && i < n; i++) {
        word w = items_of(lines)[i];
        pocket* l = is_pocket_word(w) ? as_pocket(w) : nullptr;
        if (l && pocket_is_array(l) && pocket_kind_of(l) == KIND_SIMPLE_ARRAY) {
            uint64_t m = pocket_element_count(l);
            unsigned t = pocket_type(l);
            if (t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32)
                for (uint64_t k = 0; ok && k < m; k++) ok = put(pocket_char(l, k));
        }
        if (!ok) break;
        switch (kind) {
            case LE_CR: ok = put(13); break;
            case LE_LF: ok = put(10); break;
            case LE_NEL: ok = put(133); break;
            default: ok = put(13) && put(10); break;
        }
    }
    if (!ok) {
        free(b);
        return b ? ERR_TRANSLATION : ERR_FILE_ACCESS;
    }
    *out = b;
    *length = used;
    return 0;
}

// All n bytes to fd; 0 or the errno.
int write_all(int fd, const uint8_t* b, uint64_t n) {
    uint64_t at = 0;
    while (at < n) {
        ssize_t w = write(fd, b + at, n - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : ENOSPC;
        at += uint64_t(w);
    }
    return 0;
}

// The target itself written over, when its folder takes no new file beside
// it but the file may be written: the only way such a file is saved.
int write_in_place(const char* path, const uint8_t* b, uint64_t n, int temp_error) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return int(errno_error(temp_error));
    int e = write_all(fd, b, n);
    if (!e && ftruncate(fd, off_t(n)) != 0) e = errno;
    if (!e && fsync(fd) != 0) e = errno;
    close(fd);
    return e ? int(errno_error(e)) : 0;
}

// What refuses a write before anything is written: a file that may not be
// written (refused as opening it to write would refuse it, though its folder
// lets it be replaced), a folder in the file's place, and for a new file a
// folder that is not there or takes no file. 0 or the error number;
// *regular tells whether the file is there.
int write_refusal(const char* path, bool* regular) {
    struct stat was;
    bool there = stat(path, &was) == 0;
    *regular = there && S_ISREG(was.st_mode);
    if (*regular) {
        int probe = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) return int(errno_error(errno));
        close(probe);
        return 0;
    }
    if (there && S_ISDIR(was.st_mode)) return int(errno_error(EISDIR));
    if (there) return 0;
    char folder[4 * FILE_NAME_MAX + 8] = ".";
    const char* slash = strrchr(path, '/');
    size_t k = slash ? size_t(slash - path) + (slash == path) : 0;
    if (k >= sizeof folder) return ERR_FILE_NAME;
    if (slash) memcpy(folder, path, k), folder[k] = 0;
    struct stat f;
    if (stat(folder, &f) != 0) return int(errno_error(errno));
    if (!S_ISDIR(f.st_mode)) return int(errno_error(ENOTDIR));
    if (access(folder, W_OK | X_OK) != 0) return int(errno_error(errno));
    return 0;
}

// A new file beside the target, renamed over it once complete: a failed
// write never leaves the user's script half written.
int write_bytes(const char* path, const uint8_t* b, uint64_t n) {
    bool regular = false;
    if (int e = write_refusal(path, &regular)) return e;
    size_t len = strlen(path);
    char* temp = static_cast<char*>(malloc(len + 16));
    if (!temp) return ERR_FILE_ACCESS;
    const char* slash = strrchr(path, '/');
    size_t dir = slash ? size_t(slash - path + 1) : 0;
    memcpy(temp, path, dir);
    snprintf(temp + dir, len + 16 - dir, ".%s.XXXXXX", path + dir);
    int fd = mkstemp(temp);
    if (fd < 0) {
        int e = errno;
        free(temp);
        // only a folder that refuses the new file; a full disk or the like
        // would fail the write in place half way
        bool refused = e == EACCES || e == EPERM;
        return regular && refused ? write_in_place(path, b, n, e) : int(errno_error(e));
    }
    struct stat st;
    mode_t mode = 0666;
    if (stat(path, &st) == 0) mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    int e = write_all(fd, b, n);
    if (!e && fchmod(fd, mode) != 0) e = errno;
    if (!e && fsync(fd) != 0) e = errno;
    close(fd);
    if (!e && rename(temp, path) != 0) e = errno;
    if (e) unlink(temp);
    free(temp);
    return e ? int(errno_error(e)) : 0;
}

// The file the path names, written where it lies: a symbolic link is
// followed to the file, so the link stays; a file with other names is written
// in place, as a new file renamed over one name would part it from the rest.
// The file a symbolic link names when that file is gone: the link's chain
// followed by hand (a relative link counts from its own folder). false when
// the path is no link or the chain does not end.
bool dangling_link_target(const char* path, char* out, size_t cap) {
    constexpr int MAX_HOPS = 40;   // as the system's own resolution allows
    size_t len = strlen(path);
    if (len >= cap) return false;
    memcpy(out, path, len + 1);
    struct stat st;
    if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    for (int hop = 0; hop < MAX_HOPS; hop++) {
        if (lstat(out, &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return false;
        char link[PATH_MAX];
        ssize_t k = readlink(out, link, sizeof link - 1);
        if (k <= 0) return false;
        link[k] = 0;
        if (link[0] == '/') {
            if (size_t(k) >= cap) return false;
            memcpy(out, link, size_t(k) + 1);
            continue;
        }
        const char* slash = strrchr(out, '/');
        size_t dir = slash ? size_t(slash - out) + 1 : 0;
        if (dir + size_t(k) >= cap) return false;
        memmove(out + dir, link, size_t(k) + 1);
    }
    return false;
}

int write_through(const char* path, const uint8_t* b, uint64_t n) {
    char* real = realpath(path, nullptr);
    // a link whose file was deleted: the file is made again where it named
    static char gone[PATH_MAX];
    const char* target = real ? real : dangling_link_target(path, gone, sizeof gone) ? gone : path;
    struct stat st;
    int e;
    if (stat(target, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
        int probe = open(target, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        int refused = probe < 0 ? errno : 0;
        if (probe >= 0) close(probe);
        e = refused ? int(errno_error(refused)) : write_in_place(target, b, n, EACCES);
    } else {
        e = write_bytes(target, b, n);
    }
    free(real);
    return e;
}

}  // namespace

int file_link_write(pocket* link, word* lines_slot, unsigned flags, uint32_t* checksum) {
    char32_t name[FILE_NAME_MAX + 1];
    uint64_t n = file_link_name_copy(link, name);
    char upath[4 * FILE_NAME_MAX + 8];
    if (!n || !utf8_of(name, n, upath, sizeof upath)) return report_error(ERR_FILE_NAME, flags);
    int code = int(pword(link, FL_ENCODING));
    if ((code & 15) < 1 || (code & 15) > 7) code = ENC_UTF8;
    int kind = int(pword(link, FL_LINE_END));
    uint8_t* bytes = nullptr;
    uint64_t length = 0;
    int e = encode_lines(as_pocket(*lines_slot), code, kind, &bytes, &length);
    if (e == ERR_TRANSLATION && (code & 15) != ENC_UTF8) {
        // offered once: UTF-8 holds every character
        if (!ask(LQ_ENCODE_UTF8, name, 0, nullptr, 1)) return -1;
        code = ENC_UTF8;
        e = encode_lines(as_pocket(*lines_slot), code, kind, &bytes, &length);
        if (!e) pword(link, FL_ENCODING) = ENC_UTF8;
    }
    if (e) return report_error(e, flags);
    e = write_through(upath, bytes, length);
    if (!e) *checksum = bytes_checksum(bytes, length);
    free(bytes);
    if (e) return report_error(e, flags);
    if (flags & LINK_NOTES) note("Wrote text to \"%s\"", name, n);
    return 0;
}

void link_resolve_relative_name(pocket* link, word* name_slot) {
    char32_t folder[FILE_NAME_MAX + 1];
    uint64_t n = file_link_name_copy(link, folder);
    if (n > 130) n = 130;
    uint64_t keep = 0;
    if (n >= 2 && folder[1] == U':' && ((folder[0] | 32) >= U'a' && (folder[0] | 32) <= U'z')) keep = 2;
    for (uint64_t i = 0; i < n; i++)
        if (folder[i] == U'/' || folder[i] == U'\\') keep = i + 1;
    pocket* old = as_pocket(*name_slot);
    uint64_t m = pocket_element_count(old);
    pocket* v = pocket_alloc(ET_WCHAR32, 1, keep + m);
    old = as_pocket(*name_slot);
    uint32_t* d = static_cast<uint32_t*>(pocket_data(v));
    for (uint64_t i = 0; i < keep; i++) d[i] = folder[i];
    for (uint64_t i = 0; i < m; i++) d[keep + i] = pocket_char(old, i);
    release_slot(name_slot);
    *name_slot = as_word(v);
}

int file_link_report_error(int n, unsigned flags) { return report_error(n, flags); }

int file_link_write_refusal(pocket* link) {
    char32_t name[FILE_NAME_MAX + 1];
    uint64_t n = file_link_name_copy(link, name);
    char upath[4 * FILE_NAME_MAX + 8];
    if (!n || !utf8_of(name, n, upath, sizeof upath)) return ERR_FILE_NAME;
    bool regular = false;
    return write_refusal(upath, &regular);
}

// ---- linked items ----
void linked_item_register(word item, word holder, int64_t first, int64_t count, word node) {
    temps_node hi, hh, hf, hc, hn, hnew;
    temps_push(&hi, add_ref(as_pocket(item)));
    temps_push(&hh, add_ref(as_pocket(holder)));
    temps_push(&hn, is_pocket_word(node) ? add_ref(as_pocket(node)) : nullptr);
    // a function's own source reference names the file and its lines as well
    if (is_function_record(as_pocket(hi.pocket)))
        source_ref_set(&hi.pocket, &hh.pocket, uint32_t(first < 0 ? 0 : first), uint32_t(count < 0 ? 0 : count));
    temps_push(&hf, nullptr);
    temps_push(&hc, nullptr);
    hf.pocket = as_word(int_scalar_from_i64(first));
    hc.pocket = as_word(int_scalar_from_i64(count));
    pocket* e = pocket_alloc(ET_NESTED, 1, 5);
    temps_pop(&hc);
    temps_pop(&hf);
    temps_pop(&hn);
    temps_pop(&hh);
    items_of(e)[0] = as_word(add_ref(as_pocket(hi.pocket)));
    items_of(e)[1] = hh.pocket;
    items_of(e)[2] = hf.pocket;
    items_of(e)[3] = hc.pocket;
    items_of(e)[4] = hn.pocket ? hn.pocket : as_word(add_ref(shared_empty_char()));
    temps_push(&hnew, e);
    // the table: entries of items still alive, this one first; an item only
    // the table holds is gone
    auto keep = [&](pocket* en) {
        word w = items_of(en)[0];
        return as_pocket(w)->ref_count > 1 && w != hi.pocket;
    };
    word table = root_slot(RS_LINKED_ITEMS);
    uint64_t n = is_pocket_word(table) ? pocket_element_count(as_pocket(table)) : 0, live = 0;
    for (uint64_t i = 0; i < n; i++) live += keep(as_pocket(items_of(as_pocket(table))[i]));
    pocket* t = pocket_alloc(ET_NESTED, 1, live + 1);
    table = root_slot(RS_LINKED_ITEMS);
    uint64_t k = 0;
    temps_pop(&hnew);
    items_of(t)[k++] = hnew.pocket;
    for (uint64_t i = 0; i < n; i++) {
        pocket* en = as_pocket(items_of(as_pocket(table))[i]);
        if (keep(en)) items_of(t)[k++] = as_word(add_ref(en));
    }
    release_slot(&root_slot(RS_LINKED_ITEMS));
    root_slot(RS_LINKED_ITEMS) = as_word(t);
    temps_pop(&hi);
    release_word(hi.pocket);
}

word linked_items_table() { return root_slot(RS_LINKED_ITEMS); }

void linked_items_shift(word* holder_slot, word* except_slot, int64_t from, int64_t delta) {
    if (!link_of_holder(*holder_slot) || !delta) return;
    word table = root_slot(RS_LINKED_ITEMS);
    uint64_t n = is_pocket_word(table) ? pocket_element_count(as_pocket(table)) : 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* e = as_pocket(items_of(as_pocket(root_slot(RS_LINKED_ITEMS)))[i]);
        if (pocket_element_count(e) < 5 || items_of(e)[4] == *except_slot) continue;
        if (link_of_holder(items_of(e)[1]) != link_of_holder(*holder_slot)) continue;
        // a function fixed from the file names its lines there in its own
        // source reference as well
        word item = items_of(e)[0];
        word ref = is_pocket_word(item) && is_function_record(as_pocket(item)) ? source_slot_value(as_pocket(item)) : 0;
        if (is_source_ref(ref) && link_of_holder(pword(as_pocket(ref), SRC_REF_SOURCE)) == link_of_holder(*holder_slot) &&
            pword(as_pocket(ref), SRC_REF_COUNT) > 0 && int64_t(pword(as_pocket(ref), SRC_REF_FIRST)) >= from)
            pword(as_pocket(ref), SRC_REF_FIRST) = uint64_t(int64_t(pword(as_pocket(ref), SRC_REF_FIRST)) + delta);
        int64_t first = oo_first_int(items_of(e)[2], 0);
        if (oo_first_int(items_of(e)[3], 0) <= 0 || first < from) continue;
        pocket* moved = int_scalar_from_i64(first + delta);
        e = as_pocket(items_of(as_pocket(root_slot(RS_LINKED_ITEMS)))[i]);
        word old = items_of(e)[2];
        items_of(e)[2] = as_word(moved);  // the new scalar's count moves in
        release_word(old);
    }
}

void linked_items_drop(word* node_slot) {
    word table = root_slot(RS_LINKED_ITEMS);
    if (!is_pocket_word(table) || !is_pocket_word(*node_slot)) return;
    uint64_t n = pocket_element_count(as_pocket(table)), keep = 0;
    auto mine = [&](word e) { return pocket_element_count(as_pocket(e)) >= 5 && items_of(as_pocket(e))[4] == *node_slot; };
    for (uint64_t i = 0; i < n; i++) keep += !mine(items_of(as_pocket(table))[i]);
    word v = sn_value(as_pocket(*node_slot));
    if (is_pocket_word(v) && is_function_record(as_pocket(v))) {
        uint32_t f = 0, c = 0;
        if (link_of_holder(source_ref_get(as_pocket(v), &f, &c))) drop_aux_attribute(as_pocket(v));
    }
    if (keep == n) return;
    pocket* t = keep ? pocket_alloc(ET_NESTED, 1, keep) : nullptr;
    table = root_slot(RS_LINKED_ITEMS);
    uint64_t k = 0;
    for (uint64_t i = 0; t && i < n; i++) {
        word e = items_of(as_pocket(table))[i];
        if (!mine(e)) items_of(t)[k++] = as_word(add_ref(as_pocket(e)));
    }
    release_slot(&root_slot(RS_LINKED_ITEMS));
    root_slot(RS_LINKED_ITEMS) = t ? as_word(t) : 0;
}

void linked_items_follow(word old_item, word new_item) {
    word table = root_slot(RS_LINKED_ITEMS);
    if (!is_pocket_word(table)) return;
    for (uint64_t i = 0, n = pocket_element_count(as_pocket(table)); i < n; i++) {
        pocket* e = as_pocket(items_of(as_pocket(table))[i]);
        if (items_of(e)[0] == old_item) store_counted(&items_of(e)[0], new_item);
    }
}

void linked_items_prune() {
    word table = root_slot(RS_LINKED_ITEMS);
    if (!is_pocket_word(table)) return;
    uint64_t n = pocket_element_count(as_pocket(table)), live = 0;
    auto alive = [](word e) { return as_pocket(items_of(as_pocket(e))[0])->ref_count > 1; };
    for (uint64_t i = 0; i < n; i++) live += alive(items_of(as_pocket(table))[i]);
    if (live == n) return;
    if (live == 0) {
        release_slot(&root_slot(RS_LINKED_ITEMS));
        return;
    }
    pocket* t = pocket_alloc(ET_NESTED, 1, live);
    table = root_slot(RS_LINKED_ITEMS);
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        word e = items_of(as_pocket(table))[i];
        if (alive(e)) items_of(t)[k++] = as_word(add_ref(as_pocket(e)));
    }
    release_slot(&root_slot(RS_LINKED_ITEMS));
    root_slot(RS_LINKED_ITEMS) = as_word(t);
}

bool file_changed_since(const char* path, uint32_t checksum, int64_t mtime) {
    // a checksum of 0 proves nothing (an empty file, a file never read), and
    // a same-size rewrite can keep the checksum: the time tells those apart
    uint32_t now = file_content_checksum(path);
    return now == 0 || now != checksum || file_mtime(path) != mtime;
}

bool link_file_changed(pocket* link, const char* path) {
    int64_t mtime = int64_t(pword(link, FL_MTIME_LOW) | pword(link, FL_MTIME_HIGH) << 32);
    return file_changed_since(path, uint32_t(pword(link, FL_CHECKSUM)), mtime);
}

void file_link_set_written(pocket* link, uint32_t checksum, const char* path) {
    pword(link, FL_CHECKSUM) = checksum;
    int64_t t = file_mtime(path);
    if (t >= 0) {
        pword(link, FL_MTIME_LOW) = uint64_t(t) & 0xFFFFFFFFu;
        pword(link, FL_MTIME_HIGH) = uint64_t(t) >> 32;
    }
}

// ---- the check after )LOAD ----
namespace {
void count_link(pocket* p, void* arg) {
    if (pocket_kind_of(p) == KIND_INTERP_RECORD && is_file_link(p)) ++*static_cast<uint64_t*>(arg);
}
struct link_fill {
    pocket* into;
    uint64_t at;
};
void fill_link(pocket* p, void* arg) {
    link_fill* f = static_cast<link_fill*>(arg);
    if (pocket_kind_of(p) == KIND_INTERP_RECORD && is_file_link(p) && f->at > 0)
        items_of(f->into)[--f->at] = as_word(add_ref(p));
}
}  // namespace

// Every live link record, the last found first (a nested vector, counted).
pocket* live_link_records() {
    // an item that only the table holds is gone, and its link with it
    linked_items_prune();
    heap_collect();
    uint64_t n = 0;
    heap_for_each_pocket(count_link, &n);
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    link_fill f{v, n};
    heap_for_each_pocket(fill_link, &f);
    if (f.at) {
        // fewer than counted: the empties stay as the shared empty vector
        for (uint64_t i = 0; i < f.at; i++) items_of(v)[i] = as_word(add_ref(shared_empty_char()));
    }
    return v;
}

void links_check_after_load() {
    temps_node hv;
    temps_push(&hv, live_link_records());
    uint64_t n = pocket_element_count(as_pocket(hv.pocket));
    for (uint64_t i = 0; i < n; i++) {
        word w = items_of(as_pocket(hv.pocket))[i];
        if (!is_pocket_word(w) || !is_file_link(as_pocket(w))) continue;
        pocket* link = as_pocket(w);
        char path[4 * FILE_NAME_MAX + 8];
        file_link_path(link, path, sizeof path);
        if (!path[0]) continue;
        if (access(path, R_OK) != 0) {
            host_output_narrow(path);
            host_output_narrow(" cannot be found\n");
        } else if (link_file_changed(link, path)) {
            host_output_narrow(path);
            host_output_narrow(" has changed since read into the workspace\n");
        }
    }
    temps_pop(&hv);
    release_word(hv.pocket);
}

// ---- file-backed variables ----
// A placeholder naming the node and the link in the slots (read after the
// allocation, which may move them), both counted.
static pocket* new_file_backed(const word* node, const word* link) {
    word* b = getspace(FBV_WORDS);
    b[1] = 1;
    b[2] = FILE_BACKED_FLAGS;
    memset(b + 3, 0, (FBV_WORDS - 3) * sizeof(word));
    b[4] = 1;
    pocket* ph = reinterpret_cast<pocket*>(b);
    pword(ph, 6) = as_word(add_ref(as_pocket(*node)));
    pword(ph, 7) = as_word(add_ref(as_pocket(*link)));
    return ph;
}

pocket* file_backed_variable_bind(const char32_t* path, uint64_t n, word holder) {
    pocket* link = link_of_holder(holder);
    if (!link) return nullptr;
    temps_node hk;
    temps_push(&hk, add_ref(link));
    push_space_frame();
    set_current_space(root_slot(RS_ROOT_SPACE));
    // a name that has a value keeps it: the window alone holds the file's text
    pocket* had = symbol_lookup(path, n, ET_WCHAR32, lookup_no_insert, 0);
    if (had && sn_class(had) != NC_UNDEFINED && !is_file_backed(sn_value(had))) {
        pop_space_frame();
        temps_pop(&hk);
        release_word(hk.pocket);
        return nullptr;
    }
    pocket* node = symbol_lookup(path, n, ET_WCHAR32, new_symbol_node, 0);
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* ph = new_file_backed(&hn.pocket, &hk.pocket);
    node = as_pocket(hn.pocket);
    word old = sn_value(node);
    sn_value(node) = as_word(ph);  // the placeholder's count moves in
    sn_set_class(node, NC_VARIABLE);
    release_word(old);
    pop_space_frame();
    temps_pop(&hn);
    temps_pop(&hk);
    release_word(hk.pocket);
    node = as_pocket(hn.pocket);
    release_word(hn.pocket);  // the tree keeps it
    return node;
}

pocket* file_backed_variable_copy(word v, const word* node) {
    temps_node hk;
    temps_push(&hk, add_ref(as_pocket(pword(as_pocket(v), 7))));
    pocket* ph = new_file_backed(node, &hk.pocket);
    temps_pop(&hk);
    release_word(hk.pocket);
    return ph;
}

void file_backed_variable_written(const char32_t* path, uint64_t n, word* holder_slot) {
    push_space_frame();
    set_current_space(root_slot(RS_ROOT_SPACE));
    pocket* node = symbol_lookup(path, n, ET_WCHAR32, lookup_no_insert, 0);
    pop_space_frame();
    pocket* written = link_of_holder(*holder_slot);
    if (!node || !written || !is_file_backed(sn_value(node))) return;
    pocket* link = as_pocket(pword(as_pocket(sn_value(node)), 7));
    static const int fields[] = {FL_ENCODING, FL_LINE_END, FL_CHECKSUM, FL_MTIME_LOW, FL_MTIME_HIGH};
    for (int f : fields) pword(link, f) = pword(written, f);
}

void linked_variable_value(word* slot) {
    pocket* ph = as_pocket(*slot);
    temps_node hh, hv;
    temps_push(&hh, nullptr);
    temps_push(&hv, nullptr);
    // the read is compared with the link of the first read, which stays:
    // once the file changes, every use asks again
    hh.pocket = as_word(link_holder_of(add_ref(as_pocket(pword(ph, 7)))));
    int e = file_link_read(nullptr, 0, &hh.pocket, &hv.pocket, LINK_NOTES);
    if (e > 0) signal_error(uint32_t(e), 0, 0, "file_links", __LINE__);
    if (e < 0) signal_error(ERR_VALUE, 0, 0, "file_links", __LINE__);
    temps_pop(&hv);
    temps_pop(&hh);
    release_word(hh.pocket);
    word old = *slot;
    *slot = hv.pocket;
    release_word(old);
}

// ---- after the editor fixed a linked window ----
bool link_after_fix(pocket* node, word* holder_slot, int64_t first, int64_t count) {
    if (!node || !link_of_holder(*holder_slot)) return false;
    word v = sn_value(node);
    if (!is_pocket_word(v)) return false;
    pocket* ns = space_of_ref(v);
    if (ns && is_namespace_pocket(ns)) {
        // a script: its namespaces are linked through the lines they share,
        // and the name through its node, which a fix anew keeps
        word src = class_info_item(ns, CI_SOURCE);
        if (!is_pocket_word(src) || pocket_element_count(as_pocket(src)) < 1) return false;
        word lines = items_of(as_pocket(src))[0];
        if (!is_pocket_word(lines)) return false;
        linked_item_register(lines, *holder_slot, 0, 0, as_word(node));
        return true;
    }
    unsigned k = pocket_kind_of(as_pocket(v));
    if (k != KIND_EIGHT_REF && k != KIND_INTERP_RECORD && k != KIND_TOKEN_POCKET) return false;
    linked_item_register(v, *holder_slot, first, count, as_word(node));
    return true;
}
