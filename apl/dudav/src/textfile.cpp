// ⎕NGET and ⎕NPUT: whole text files by name in seven encodings, with their
// byte-order marks and line ends. A replacing ⎕NPUT writes a temporary file
// beside the target and renames it over the target only once all is written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include "elemread.h"
#include "textenc.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "root.h"
#include "fdwait.h"


namespace {

// Reads a whole text file into a character vector or a vector of lines, and writes such text back
// in a chosen encoding. Both directions run the same routine twice: decode_run first measures and
// then stores, and encode_text first counts into a sink without a descriptor and then writes. Bad
// bytes or characters therefore signal before a result is allocated or a file is touched.
// signal_error does not return, so descriptors are closed beforehand or handed to close_on_error
// through open_fd and hook_before, which hold one descriptor at a time.
const char SRC[] = "pcre";
enum : int32_t {
    MSG_LEFT = 41, MSG_CREATE = 305, MSG_STATUS = 310, MSG_OPEN = 313, MSG_READ = 314, MSG_WRITE = 319,
    MSG_LENGTH = 322, MSG_NAME_LONG = 334, MSG_RIGHT_ARG = 347, MSG_LEFT_ARG = 348, MSG_FILE_NAME = 349,
    MSG_ENCODING = 350, MSG_DECODE = 351, MSG_ENCODE = 352, MSG_TEXT_ARRAY = 353, MSG_LINE_END = 354, MSG_NEL = 355,
};
constexpr uint32_t ERR_FILE_ACCESS = 19, ERR_FILE_FULL = 21, ERR_FILE_NAME = 22, ERR_FILE_SYSTEM = 26,
                   ERR_TIES_USED_UP = 30, ERR_NO_SPACE = 34, ERR_TRANSLATION = 92;
// Counted in characters. Each takes up to 4 bytes in UTF-8, which is why the callers' buffers hold
// 4 times as many bytes and a few more.
constexpr uint64_t NAME_MAX_CHARS = 260;
constexpr size_t WRITE_CHUNK = 65536;  // bytes collected before each write (tuned)

bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }
bool simple_char(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }

// The error an errno stands for: by its symbolic name, so that every
// platform gives the same ⎕EN.
uint32_t errno_error(int e, bool data) {
    switch (e) {
        case ENOENT: case ENXIO: case EEXIST: case EXDEV: case ENODEV: case ENOTDIR: case EISDIR: case EINVAL:
        case ENOTTY: case ENAMETOOLONG:
            // The flag data tells a failed transfer from a failed open or create: ENOENT gives 22
            // when opening and 19 when reading or writing.
            return data ? ERR_FILE_ACCESS : ERR_FILE_NAME;
        case EIO: case EDEADLK: return ERR_FILE_SYSTEM;
        case ENOMEM: case ENFILE: case EMFILE: case EMLINK: case ENOLCK: return ERR_TIES_USED_UP;
        case EFBIG: case ENOSPC: return ERR_FILE_FULL;
        default: return ERR_FILE_ACCESS;
    }
}
[[noreturn]] void os_error(int e, bool data, int32_t message, int line) {
    // The errno goes into the upper 32 bits: ENOENT, which is 2, gives 0x0000000200000001. The
    // cast to uint32_t comes first so that no sign bits spread.
    signal_error(errno_error(e, data), message, (uint64_t(uint32_t(e)) << 32) | 1, SRC, line);
}

// The file name of the right argument as UTF-8 in buf; the flags.
void file_name_arg(char* buf, size_t room, int64_t* flags) {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    *flags = 0;
    if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, MSG_RIGHT_ARG, 0, SRC, __LINE__);
    pocket* name = r;
    if (pocket_kind_of(r) == KIND_NESTED_ARRAY) {
        if (pocket_rank(r) > 1) signal_error(ERR_RANK, MSG_RIGHT_ARG, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(r);
        if (n < 1 || n > 2) signal_error(ERR_LENGTH, MSG_RIGHT_ARG, 0, SRC, __LINE__);
        word* items = static_cast<word*>(pocket_data(r));
        if (n == 2) {
            pocket* f = is_pocket_word(items[1]) ? as_pocket(items[1]) : nullptr;
            if (!f || pocket_kind_of(f) != KIND_SIMPLE_ARRAY || pocket_element_count(f) != 1)
                signal_error(ERR_DOMAIN, MSG_RIGHT_ARG, 0, SRC, __LINE__);
            if (!single_whole_number(f, flags)) signal_error(ERR_DOMAIN, MSG_RIGHT_ARG, 0, SRC, __LINE__);
        }
        name = is_pocket_word(items[0]) ? as_pocket(items[0]) : nullptr;
    }
    if (!name || !simple_char(name)) signal_error(ERR_DOMAIN, MSG_RIGHT_ARG, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(name);
    if (n > NAME_MAX_CHARS) signal_error(ERR_LIMIT, MSG_NAME_LONG, 0, SRC, __LINE__);
    if (n == 0) signal_error(ERR_DOMAIN, MSG_FILE_NAME, 0, SRC, __LINE__);
    size_t at = 0;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(name, k);
        // the character 0 would end the name early: another file would be meant
        if (c == 0) signal_error(ERR_DOMAIN, MSG_FILE_NAME, 0, SRC, __LINE__);
        uint8_t b[4];
        int m = encode_char(ENC_UTF8, c, b);
        // The test is >= and not >, which keeps one byte free for the closing zero.
        if (!m || at + size_t(m) >= room) signal_error(ERR_DOMAIN, MSG_FILE_NAME, 0, SRC, __LINE__);
        memcpy(buf + at, b, size_t(m));
        at += size_t(m);
    }
    buf[at] = 0;
}

// ---- reading ----
int open_fd = -1;
error_hook_fn hook_before = nullptr;
// Runs while an error is being signalled, then passes control to the hook that was installed
// before. hook_before is cleared first, so that the saved pointer is not used a second time.
void close_on_error(uint32_t code) {
    if (open_fd >= 0) close(open_fd);
    open_fd = -1;
    error_hook_fn next = hook_before;
    hook_before = nullptr;
    if (next) next(code);
}

// The bytes of the file, in a workspace byte vector with 6 zero bytes after
// its end (counted in its shape).
// Tuned: the first block of a stream read; it doubles as the text grows.
constexpr uint64_t STREAM_BLOCK = 65536;

// A named pipe or socket has no size: it is read to its end, each wait for
// bytes open to a Ctrl-C. The descriptor is non-blocking and closed here.
pocket* read_stream(int fd, uint64_t* length) {
    open_fd = fd;
    hook_before = one_shot_error_hook;
    one_shot_error_hook = close_on_error;
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_CHAR8, 1, STREAM_BLOCK + 6));
    uint64_t room = STREAM_BLOCK, got = 0;
    for (;;) {
        if (got == room) {
            // The larger buffer is filled before the old one is released. If the allocation
            // signals, the slot still holds the old buffer and the hook closes the descriptor.
            pocket* more = pocket_alloc(ET_CHAR8, 1, 2 * room + 6);
            memcpy(pocket_data(more), pocket_data(as_pocket(hold.pocket)), got);
            release_slot(&hold.pocket);
            hold.pocket = as_word(more);
            room *= 2;
        }
        fd_wait_interruptible(fd, POLLIN);
        // The address is taken afresh on each turn, since growing puts another buffer into the
        // slot.
        uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(hold.pocket)));
        ssize_t r = read(fd, d + got, room - got);
        // Neither case is an end of data: the loop goes back to wait for bytes again.
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r < 0) os_error(errno, true, MSG_READ, __LINE__);
        // Zero bytes from a pipe or socket mean that the writing side has closed.
        if (r == 0) break;
        got += uint64_t(r);
    }
    // The hook and open_fd are put back before the close, so a later error cannot close the same
    // descriptor number again.
    one_shot_error_hook = hook_before;
    hook_before = nullptr;
    open_fd = -1;
    close(fd);
    temps_pop(&hold);
    memset(static_cast<uint8_t*>(pocket_data(as_pocket(hold.pocket))) + got, 0, 6);
    *length = got;
    return as_pocket(hold.pocket);
}

// Returns a buffer that the caller owns and must release, with the number of bytes actually read
// in *length.
pocket* read_whole_file(const char* name, uint64_t* length) {
    // not blocking: a named pipe opens at once, its writer awaited below
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) os_error(errno, false, MSG_OPEN, __LINE__);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // errno is saved first because close may change it.
        int e = errno;
        close(fd);
        os_error(e, false, MSG_STATUS, __LINE__);
    }
    // Opening a directory for reading succeeds, so it has to be recognised here and not by the
    // open.
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        signal_error(ERR_FILE_ACCESS, MSG_OPEN, 0, SRC, __LINE__);
    }
    if (st.st_size < 0) {
        close(fd);
        signal_error(ERR_LIMIT, MSG_LENGTH, 0, SRC, __LINE__);
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return read_stream(fd, length);
    uint64_t size = uint64_t(st.st_size);
    // Allocation is the step that can signal while the descriptor is open, so the hook covers just
    // that. The read errors below close the descriptor by hand.
    open_fd = fd;
    hook_before = one_shot_error_hook;
    one_shot_error_hook = close_on_error;
    pocket* bytes = pocket_alloc(ET_CHAR8, 1, size + 6);
    one_shot_error_hook = hook_before;
    hook_before = nullptr;
    open_fd = -1;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(bytes));
    uint64_t got = 0;
    while (got < size) {
        // Asks for at most 1 GiB per call; a shorter read simply leads to another turn.
        ssize_t r = read(fd, d + got, size - got > (1u << 30) ? (1u << 30) : size - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            int e = errno;
            close(fd);
            // The buffer is not on the temps here, so it must be released before os_error, which
            // does not come back.
            word w = as_word(bytes);
            release_slot(&w);
            os_error(e, true, MSG_READ, __LINE__);
        }
        // The file became shorter after fstat. What was read is kept, and *length says how much
        // that is.
        if (r == 0) break;
        got += uint64_t(r);
    }
    close(fd);
    memset(d + got, 0, 6);
    *length = got;
    return bytes;
}

// One decoding pass over [from, to) of the bytes in the slot: the line
// ends made LF. Counts characters (and lines) and ORs the code points; with
// out, stores them. In line mode stops after the first line end, returning
// where it stopped.
struct decode_pass {
    int id;
    int kind;          // the first line end with a kind
    uint64_t chars;
    uint32_t bits;
    bool last_was_end;
};

// Works on byte offsets and takes the address from the slot at each call, so callers may allocate
// between calls. With out given, type must be the width found by an earlier pass over the same
// range, or the casts would cut characters. The result is the offset after the last byte used: to
// itself, or the start of the next line in line mode.
uint64_t decode_run(word* slot, uint64_t from, uint64_t to, decode_pass& s, bool line_mode, void* out, unsigned type) {
    const uint8_t* base = static_cast<const uint8_t*>(pocket_data(as_pocket(*slot)));
    const uint8_t* p = base + from;
    const uint8_t* end = base + to;
    bool bytewise = s.id == ENC_UTF8 || s.id == ENC_ASCII || s.id == ENC_1252;
    while (p < end) {
        if (bytewise) {
            // a run of plain ASCII is taken as it stands
            const uint8_t* q = p;
            // eight bytes at a time while none has its top bit set or is a line end
            while (end - q >= 8) {
                uint64_t w;
                // Copied with memcpy because q need not be aligned for an 8-byte load.
                memcpy(&w, q, 8);
                if (w & 0x8080808080808080ull) break;
                // bytes 10 to 13: subtracting 10 leaves 0 to 3 in those lanes
                uint64_t x = w ^ 0x0808080808080808ull;  // 10-13 become 2-5, 8-9 become 0-1
                uint64_t y = x & 0xF8F8F8F8F8F8F8F8ull;   // lanes 0-7 become 0
                // The top bit of a lane is set where y is 0. Byte 0x0A becomes 0x02, then 0x00,
                // and stops the loop; A, 0x41, becomes 0x49, then 0x48, and does not. A tab stops
                // it too, but the byte loop below accepts it.
                uint64_t zero = (y - 0x0101010101010101ull) & ~y & 0x8080808080808080ull;
                if (zero) break;  // some byte in 8..15: let the byte loop decide
                q += 8;
            }
            while (q < end && *q < 0x80 && (*q > 13 || *q < 10)) q++;
            if (q > p) {
                uint64_t n = uint64_t(q - p);
                if (out) {
                    if (type == ET_CHAR8) memcpy(static_cast<uint8_t*>(out) + s.chars, p, n);
                    else if (type == ET_WCHAR16) for (uint64_t k = 0; k < n; k++) static_cast<uint16_t*>(out)[s.chars + k] = p[k];
                    else for (uint64_t k = 0; k < n; k++) static_cast<uint32_t*>(out)[s.chars + k] = p[k];
                }
                s.chars += n;
                // 0x7F stands for whatever ASCII the run held. It cannot widen the result, as only
                // bits from 0x100 up matter to narrowest.
                s.bits |= 0x7F;
                s.last_was_end = false;
                p = q;
                continue;
            }
        }
        uint32_t c;
        int used;
        if (s.id == ENC_UTF8 && *p < 0x80) {
            c = *p;
            used = 1;
        } else {
            // In Windows-1252 byte 133 decodes to U+2026 and so is no line end, while in UTF-16 or
            // UTF-32 the unit 133 is one.
            used = decode_char(s.id, p, end, &c);
            if (!used) signal_error(ERR_TRANSLATION, MSG_DECODE, 0, SRC, __LINE__);
        }
        p += used;
        int kind = -1;
        if (c == 13) {
            kind = LE_CR;
            uint32_t d;
            // Looks one character ahead so that CR LF counts as one line end. If the next
            // character does not decode, the CR stands alone and the next turn signals the error.
            int u2 = p < end ? decode_char(s.id, p, end, &d) : 0;
            if (u2 && d == 10) { p += u2; kind = LE_CRLF; }
        } else if (c == 10) {
            kind = LE_LF;
        } else if (c == 133) {
            kind = LE_NEL;
        } else if (c == 11 || c == 12 || c == 0x2028 || c == 0x2029) {
            // These characters end a line but have no kind to report, so s.kind stays open for a
            // later CR, LF or NEL.
            kind = 0;
        }
        if (kind >= 0) {
            if (kind && !s.kind) s.kind = kind;
            s.last_was_end = true;
            // The line end is consumed but not counted in chars.
            if (line_mode) return uint64_t(p - base);
            // The replacement comes before the OR into bits, so a U+2028 in otherwise plain text
            // does not force 16-bit storage. The text a CR LF b gives three characters.
            c = 10;
        } else {
            s.last_was_end = false;
        }
        if (out) {
            switch (type) {
                case ET_CHAR8: static_cast<uint8_t*>(out)[s.chars] = uint8_t(c); break;
                case ET_WCHAR16: static_cast<uint16_t*>(out)[s.chars] = uint16_t(c); break;
                default: static_cast<uint32_t*>(out)[s.chars] = c; break;
            }
        }
        s.chars++;
        s.bits |= c;
    }
    return uint64_t(p - base);
}

// The OR reaches 0x100 or 0x10000 exactly when some character does: 0xE9 | 0x20AC = 0x20ED, hence
// 16 bits.
unsigned narrowest(uint32_t bits) { return bits >= 0x10000 ? ET_WCHAR32 : bits >= 0x100 ? ET_WCHAR16 : ET_CHAR8; }

// A character vector of the decoded run [from, to).
pocket* decode_text(word* slot, uint64_t from, uint64_t to, int id, int* kind, bool drop_last, bool add_lf) {
    // First pass, with no output: it gives the length and width for an exact allocation, and
    // undecodable bytes signal here with nothing to undo.
    decode_pass s{id, *kind, 0, 0, false};
    decode_run(slot, from, to, s, false, nullptr, 0);
    // A line end is added only to text that has characters and does not already end in one; an
    // empty file stays empty.
    bool extra = add_lf && s.chars && !s.last_was_end;
    unsigned type = narrowest(s.bits);
    pocket* v = pocket_alloc(type == ET_CHAR8 ? ET_WCHAR8 : type, 1, s.chars + (extra ? 1 : 0));
    // A fresh state, because chars must start at 0 again as the store index. The kind handed back
    // comes from the first pass.
    decode_pass t{id, *kind, 0, 0, false};
    decode_run(slot, from, to, t, false, pocket_data(v), type);
    if (extra) {
        void* d = pocket_data(v);
        if (type == ET_CHAR8) static_cast<uint8_t*>(d)[t.chars] = 10;
        else if (type == ET_WCHAR16) static_cast<uint16_t*>(d)[t.chars] = 10;
        else static_cast<uint32_t*>(d)[t.chars] = 10;
    }
    *kind = s.kind;
    // Takes off the LF that decode_run stored for the line end: ab with its LF has 3 characters
    // and becomes 2. The caller must know that the run ended in a line end.
    if (drop_last && t.chars) {
        pocket_shrink_to(v, t.chars - 1);
        v->w[0] = t.chars - 1;
    }
    return v;  // already of the narrowest type
}

// The encoding of a left argument or of an option: a simple character array
// looked up in the name table.
int encoding_argument(word w, uint32_t error_rank, int32_t message) {
    pocket* p = is_pocket_word(w) ? as_pocket(w) : nullptr;
    if (!p || !pocket_is_array(p) || !simple_char(p)) signal_error(ERR_DOMAIN, message, 0, SRC, __LINE__);
    if (pocket_rank(p) > 1) signal_error(error_rank, message, 0, SRC, __LINE__);
    int code = encoding_code_of(p);
    if (code == 0 || code == ENC_NOT_A_NAME) signal_error(ERR_DOMAIN, MSG_ENCODING, 0, SRC, __LINE__);
    return code;
}

// ---- writing ----
int open_for_stream(const char* name, int flags, int mode) { return open(name, flags, mode); }

// Collects output bytes. The buffer belongs to the caller and must hold WRITE_CHUNK bytes unless
// fd is -1. An error once set stays, and later bytes are counted but dropped.
struct byte_sink {
    int fd;          // -1: count only
    uint64_t total;
    size_t used;
    uint8_t* buffer;
    int error;       // errno of a failed write, or -1 for a short one
};

void sink_flush(byte_sink& s) {
    size_t at = 0;
    while (at < s.used && !s.error) {
        // write may take fewer bytes than asked, so the loop continues from at.
        ssize_t w = write(s.fd, s.buffer + at, s.used - at);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            // a pipe whose reader is slow: wait for room, open to a Ctrl-C
            fd_wait_interruptible(s.fd, POLLOUT);
            continue;
        }
        if (w < 0) s.error = errno;
        else if (w == 0) s.error = -1;
        else at += size_t(w);
    }
    // Emptied after a failure as well, so that sink_put can store its bytes without running past
    // the buffer.
    s.used = 0;
}
inline void sink_put(byte_sink& s, const uint8_t* b, int n) {
    s.total += uint64_t(n);
    if (s.fd < 0 || s.error) return;
    // With 65534 bytes waiting, 3 more would make 65537, so the buffer is written first and the 3
    // bytes go to its start. A character or mark has at most 4 bytes and is not split between
    // chunks.
    if (s.used + size_t(n) > WRITE_CHUNK) sink_flush(s);
    memcpy(s.buffer + s.used, b, size_t(n));
    s.used += size_t(n);
}
inline void put_char(byte_sink& s, int id, uint32_t c) {
    uint8_t b[4];
    if (id == ENC_UTF8 && c < 0x80) {
        b[0] = uint8_t(c);
        sink_put(s, b, 1);
        return;
    }
    // This is where unencodable characters are found. ⎕NPUT meets them in its dry run, before a
    // file is opened.
    int n = encode_char(id, c, b);
    if (!n) signal_error(ERR_TRANSLATION, MSG_ENCODE, 0, SRC, __LINE__);
    sink_put(s, b, n);
}
void put_line_end(byte_sink& s, int id, int kind) {
    switch (kind) {
        case LE_CR: put_char(s, id, 13); break;
        case LE_LF: put_char(s, id, 10); break;
        case LE_NEL: put_char(s, id, 133); break;
        default: put_char(s, id, 13); put_char(s, id, 10); break;
    }
}
bool is_line_end_char(uint32_t c) {
    return c == 10 || c == 11 || c == 12 || c == 13 || c == 133 || c == 0x2028 || c == 0x2029;
}

// The text in the slot through the encoding; the text array is checked here.
void encode_text(word* slot, int code, int kind, byte_sink& s) {
    int id = code & 15;
    // The row exists because the code is either the UTF-8 default or came through
    // encoding_argument.
    const text_encoding* row = encoding_find(id);
    if (kind == LE_NEL && !row->every_code_point) signal_error(ERR_DOMAIN, MSG_NEL, 0, SRC, __LINE__);
    if (code & ENC_BOM) sink_put(s, row->bom, row->bom_length);
    pocket* t = as_pocket(*slot);
    if (pocket_kind_of(t) == KIND_NESTED_ARRAY) {
        if (pocket_rank(t) > 1) signal_error(ERR_RANK, MSG_TEXT_ARRAY, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(t);
        for (uint64_t i = 0; i < n; i++) {
            word item = static_cast<word*>(pocket_data(as_pocket(*slot)))[i];
            pocket* line = is_pocket_word(item) ? as_pocket(item) : nullptr;
            if (!line || !pocket_is_array(line) || !simple_char(line))
                signal_error(ERR_DOMAIN, MSG_TEXT_ARRAY, 0, SRC, __LINE__);
            if (pocket_rank(line) > 1) signal_error(ERR_RANK, MSG_TEXT_ARRAY, 0, SRC, __LINE__);
            uint64_t m = pocket_element_count(line);
            for (uint64_t k = 0; k < m; k++) put_char(s, id, pocket_char(line, k));
            // Each line gets a line end, the last one too. Line-end characters inside a line are
            // written as they are.
            put_line_end(s, id, kind);
        }
        return;
    }
    if (!pocket_is_array(t) || !simple_char(t)) signal_error(ERR_DOMAIN, MSG_TEXT_ARRAY, 0, SRC, __LINE__);
    if (pocket_rank(t) > 1) signal_error(ERR_RANK, MSG_TEXT_ARRAY, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(t);
    uint32_t previous = 0;
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pocket_char(t, k);
        // A lone LF becomes the chosen line end, but CR LF in the text passes through unchanged
        // whatever the kind. With CR LF chosen, a LF b is written as a CR LF b CR LF.
        if (c == 10 && previous != 13) put_line_end(s, id, kind);
        else put_char(s, id, c);
        previous = c;
    }
    // Empty text gets no line end, and text that already ends in one, such as a form feed, gets no
    // second.
    if (n && !is_line_end_char(previous)) put_line_end(s, id, kind);
}

bool result_used() { return shy_result_wanted(); }

}  // namespace

void quad_nget() {
    char name[4 * NAME_MAX_CHARS + 4];
    int64_t flags;
    file_name_arg(name, sizeof name, &flags);
    int requested = 0;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || !simple_char(l)) signal_error(ERR_DOMAIN, MSG_LEFT, 0, SRC, __LINE__);
        // The mark bit is dropped: whether there is a mark is decided by the file itself.
        requested = encoding_argument(Larg.pocket, ERR_DOMAIN, MSG_ENCODING) & 15;
    }
    uint64_t length;
    temps_node bytes;
    temps_push(&bytes, read_whole_file(name, &length));
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(as_pocket(bytes.pocket)));
    uint64_t start;
    int code = encoding_of_bom(d, length, &start);
    // A mark in the file outranks the left argument, and the content is guessed only when both are
    // missing.
    if (!code) code = requested ? requested : encoding_guess(d, length);
    int id = code & 15;
    int kind = 0;
    temps_node text;
    if (flags & 1) {
        // pass 1: the lines; then each line decoded on its own
        uint64_t lines = 0;
        decode_pass s{id, 0, 0, 0, false};
        // Each call moves past one line end or to the end of the bytes. So a LF b counts 2 lines,
        // a LF counts 1, and an empty file 0.
        for (uint64_t at = start; at < length;) {
            at = decode_run(&bytes.pocket, at, length, s, true, nullptr, 0);
            lines++;
        }
        temps_push(&text, pocket_alloc(ET_NESTED, 1, lines));
        // With no lines, item 0 still has to hold a value, the empty character vector.
        if (lines == 0) static_cast<word*>(pocket_data(as_pocket(text.pocket)))[0] = as_word(add_ref(shared_empty_char()));
        uint64_t at = start;
        for (uint64_t k = 0; k < lines; k++) {
            decode_pass t{id, 0, 0, 0, false};
            uint64_t next = decode_run(&bytes.pocket, at, length, t, true, nullptr, 0);
            // The first line that ends in CR, LF, CR LF or NEL sets the kind. decode_text below
            // gets a throwaway variable so that it cannot change it.
            if (!kind) kind = t.kind;
            int none = 0;
            // For ab CR LF cd the first range is bytes 0 to 4, giving ab once its LF is dropped.
            // The second is 4 to 6 with no line end, so nothing is dropped.
            pocket* line = decode_text(&bytes.pocket, at, next, id, &none, t.last_was_end, false);
            static_cast<word*>(pocket_data(as_pocket(text.pocket)))[k] = as_word(line);
            at = next;
        }
    } else {
        // Only with flags 0 is a missing final line end added; another even value returns the text
        // as found.
        temps_push(&text, decode_text(&bytes.pocket, start, length, id, &kind, false, flags == 0));
    }
    temps_node enc, nl;
    temps_push(&enc, encoding_name_vector(code));
    temps_push(&nl, newline_vector(kind));
    // The result is allocated while its three parts are still held. They then move into it without
    // new references, in steps that allocate nothing, and the temps are popped in the reverse
    // order of pushing.
    pocket* r = pocket_alloc(ET_NESTED, 1, 3);
    word* o = static_cast<word*>(pocket_data(r));
    temps_pop(&nl);
    temps_pop(&enc);
    temps_pop(&text);
    o[0] = text.pocket;
    o[1] = enc.pocket;
    o[2] = nl.pocket;
    temps_pop(&bytes);
    release_slot(&bytes.pocket);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

void quad_nput() {
    char name[4 * NAME_MAX_CHARS + 4];
    int64_t flags;
    file_name_arg(name, sizeof name, &flags);
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || !pocket_is_array(l)) signal_error(ERR_DOMAIN, MSG_LEFT_ARG, 0, SRC, __LINE__);
    // What applies when the left argument names neither: UTF-8 without a mark, and CR LF line
    // ends.
    int code = ENC_UTF8, kind = LE_CRLF;
    temps_node text;
    if (pocket_kind_of(l) == KIND_NESTED_ARRAY) {
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, MSG_LEFT_ARG, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(l);
        if (n < 1 || n > 3) signal_error(ERR_LENGTH, MSG_LEFT_ARG, 0, SRC, __LINE__);
        word* items = static_cast<word*>(pocket_data(l));
        if (n >= 2) code = encoding_argument(items[1], ERR_RANK, MSG_ENCODING);
        if (n >= 3) {
            pocket* e = is_pocket_word(items[2]) ? as_pocket(items[2]) : nullptr;
            if (!e || pocket_kind_of(e) != KIND_SIMPLE_ARRAY || is_char_type(pocket_type(e)))
                signal_error(ERR_DOMAIN, MSG_LINE_END, 0, SRC, __LINE__);
            if (pocket_rank(e) > 1) signal_error(ERR_RANK, MSG_LINE_END, 0, SRC, __LINE__);
            uint64_t m = pocket_element_count(e);
            if (m > 2) signal_error(ERR_LENGTH, MSG_LINE_END, 0, SRC, __LINE__);
            int64_t v[2] = {0, 0};
            for (uint64_t k = 0; k < m; k++) {
                double x = element_double(pocket_data(e), pocket_type(e), k, -1);
                // A fraction such as 10.5 becomes -1, which matches none of the line ends below.
                v[k] = x == double(int64_t(x)) ? int64_t(x) : -1;
            }
            if (m == 1 && v[0] == 10) kind = LE_LF;
            else if (m == 1 && v[0] == 13) kind = LE_CR;
            else if (m == 1 && v[0] == 133) kind = LE_NEL;
            else if (m == 2 && v[0] == 13 && v[1] == 10) kind = LE_CRLF;
            else if (m != 0) signal_error(ERR_DOMAIN, MSG_LINE_END, 0, SRC, __LINE__);
        }
        temps_push(&text, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[0])));
    } else if (simple_char(l)) {
        temps_push(&text, add_ref(l));
    } else {
        signal_error(ERR_DOMAIN, MSG_LEFT_ARG, 0, SRC, __LINE__);
    }
    // the dry run checks every character before the file is touched
    byte_sink dry{-1, 0, 0, nullptr, 0};
    encode_text(&text.pocket, code, kind, dry);
    uint8_t buffer[WRITE_CHUNK];
    byte_sink s{-1, 0, 0, buffer, 0};
    char temp[sizeof name + 32];
    const char* target = name;
    struct stat old;
    // With the flag set but no such file there is nothing to replace, and the branch that creates
    // a new file is taken.
    bool replacing = (flags & 1) && stat(name, &old) == 0;
    // a named pipe or a device is written into, never replaced by a file
    bool stream = replacing && (S_ISFIFO(old.st_mode) || S_ISCHR(old.st_mode) || S_ISSOCK(old.st_mode));
    if (stream) {
        replacing = false;
        s.fd = fd_open_stream_interruptible(name, O_WRONLY | O_CLOEXEC, open_for_stream);
        if (s.fd < 0) os_error(errno, false, MSG_OPEN, __LINE__);
        fd_settle_blocking(s.fd);
        // a Ctrl-C while the reader is slow closes it
        open_fd = s.fd;
        hook_before = one_shot_error_hook;
        one_shot_error_hook = close_on_error;
    } else if (replacing) {
        if (S_ISDIR(old.st_mode)) signal_error(ERR_FILE_NAME, MSG_CREATE, (uint64_t(EISDIR) << 32) | 1, SRC, __LINE__);
        // a new file in the same folder, renamed over the target when complete
        const char* slash = strrchr(name, '/');
        // For /tmp/a.txt the folder part is 5 characters, and the temporary name becomes
        // /tmp/.a.txt. followed by six characters chosen by mkostemp. The same folder matters
        // because rename does not work across file systems.
        size_t dir = slash ? size_t(slash - name + 1) : 0;
        memcpy(temp, name, dir);
        snprintf(temp + dir, sizeof temp - dir, ".%s.XXXXXX", name + dir);
        s.fd = mkostemp(temp, O_CLOEXEC);
        if (s.fd < 0) os_error(errno, false, MSG_CREATE, __LINE__);
        // mkostemp creates the file for its owner alone, so the permissions of the file being
        // replaced are copied over.
        fchmod(s.fd, old.st_mode & 07777);
        target = temp;
    } else {
        // O_EXCL makes an existing file an error. That error leaves on the next line, before the
        // unlink further down could remove a file this call did not create.
        s.fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (s.fd < 0) os_error(errno, false, MSG_CREATE, __LINE__);
    }
    // no APL error but an interrupt of a pipe's wait can arise while the
    // file is open: encoding was checked
    encode_text(&text.pocket, code, kind, s);
    // Writes the last bytes, which have not yet filled a chunk.
    sink_flush(s);
    if (stream) {
        one_shot_error_hook = hook_before;
        hook_before = nullptr;
        open_fd = -1;
    }
    // close can report a write that failed late, so its result counts. After an earlier error the
    // descriptor is still closed, but the first errno is kept.
    if (!s.error && close(s.fd) != 0) s.error = errno;
    else if (s.error) close(s.fd);
    // The rename waits until the close has succeeded, so the old file stays in place after a
    // failure up to here.
    if (!s.error && replacing && rename(temp, name) != 0) s.error = errno;
    if (s.error) {
        // Removes the temporary file, or the new file that was just created; a pipe or device is
        // left alone.
        if (!stream) unlink(target);
        if (s.error < 0) signal_error(ERR_NO_SPACE, MSG_WRITE, 0, SRC, __LINE__);
        os_error(s.error, true, MSG_WRITE, __LINE__);
    }
    temps_pop(&text);
    release_slot(&text.pocket);
    if (!result_used()) return;
    // The number of bytes written, including the mark. A double holds it exactly up to 2 to the
    // power 53.
    pocket* r = float_scalar(double(s.total));
    squeeze_array(r);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}
