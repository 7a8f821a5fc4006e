// Standard streams by C file number: encodings, byte-order marks and line ends.
#include "stdio_stream.h"
#include "utf8form.h"
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

stdio_stream streams[STDIO_STREAMS];
bool streams_ready = false;

struct encoding_row {
    const char* name;
    uint8_t mark[4];
    int mark_length;
};
const encoding_row encodings[] = {
    {"UNKNOWN", {0}, 0},          {"ASCII", {0}, 0},
    {"UTF-8", {0xEF, 0xBB, 0xBF}, 3}, {"UTF-16LE", {0xFF, 0xFE}, 2},
    {"UTF-16BE", {0xFE, 0xFF}, 2},    {"UTF-32LE", {0xFF, 0xFE, 0, 0}, 4},
    {"UTF-32BE", {0, 0, 0xFE, 0xFF}, 4},
};

void ready() {
    if (streams_ready) return;
    for (int i = 0; i < STDIO_STREAMS; i++) streams[i] = {SK_UNKNOWN, LE_UNKNOWN, -1, false, nullptr, nullptr, -1,
                                                          false, false, false, 0, 0, {}};
    streams_ready = true;
}

// Reads more input into the buffer behind what waits there; false at the end.
bool fill(stdio_stream* s) {
    if (s->at_end) return false;
    if (s->in_pos == s->in_end) s->in_pos = s->in_end = 0;
    ssize_t k;
    do k = read(s->fd, s->in_buf + s->in_end, sizeof s->in_buf - s->in_end);
    while (k < 0 && errno == EINTR);
    if (k <= 0) {
        s->at_end = true;
        return false;
    }
    s->in_end += uint32_t(k);
    return true;
}

// The byte read when none waits in the buffer: the wait, the read, the end.
int refill_byte(stdio_stream* s) {
    if (s->at_end) return -1;
    if (stdio_stream_wait_hook && !stdio_stream_wait_hook(s->fd)) return STREAM_ABANDONED;
    if (!fill(s)) return -1;
    return s->in_buf[s->in_pos++];
}

// Every character read passes here: the buffered byte is taken in line.
inline int read_byte(stdio_stream* s) {
    if (s->in_pos < s->in_end) [[likely]] return s->in_buf[s->in_pos++];
    return refill_byte(s);
}

// Gives back the byte read last (it is still in the buffer).
void unread_byte(stdio_stream* s) { s->in_pos--; }

bool write_bytes(stdio_stream* s, const uint8_t* b, size_t n) {
    while (n) {
        ssize_t k = write(s->fd, b, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        b += k;
        n -= size_t(k);
    }
    return true;
}

// What other programs write: one to four bytes up to U+10FFFF, no surrogate.
// A byte that starts no such sequence, or one cut short, is U+FFFD, and the
// byte that cut it is read again.
int32_t read_utf8(stdio_stream* s) {
    int b = read_byte(s);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = uint32_t(b) & (0x3F >> extra);
    for (int i = 0; i < extra; i++) {
        int c = read_byte(s);
        if (c < 0) return 0xFFFD;
        if ((c & 0xC0) != 0x80) {
            unread_byte(s);
            return 0xFFFD;
        }
        cp = cp << 6 | uint32_t(c & 0x3F);
    }
    static const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || !utf8_scalar(cp)) return 0xFFFD;
    return int32_t(cp);
}

int32_t write_utf8(stdio_stream* s, uint32_t cp) {
    // a surrogate or a value past U+10FFFF has no form other programs read:
    // reported, not passed over as written
    if (!utf8_scalar(cp)) return -1;
    uint8_t b[4];
    return write_bytes(s, b, utf8_encode_char(cp, b)) ? 1 : -1;
}

// A unit; U+FFFD for half a unit at the end.
int32_t read_unit16(stdio_stream* s) {
    if (s->pending >= 0) {
        int32_t u = s->pending;
        s->pending = -1;
        return u;
    }
    bool little = s->kind == SK_UTF16LE;
    int a = read_byte(s);
    if (a < 0) return a;
    int b = read_byte(s);
    if (b == STREAM_ABANDONED) return b;
    if (b < 0) return 0xFFFD;
    return little ? (a | b << 8) : (a << 8 | b);
}

// A surrogate without its partner is U+FFFD; the unit after a lone high
// surrogate is read again.
int32_t read_utf16(stdio_stream* s) {
    int32_t u = read_unit16(s);
    if (u < 0) return u;
    if (utf16_low(uint32_t(u))) return 0xFFFD;
    if (!utf16_high(uint32_t(u))) return u;
    int32_t v = read_unit16(s);
    if (v >= 0 && utf16_low(uint32_t(v))) return int32_t(utf16_join(uint32_t(u), uint32_t(v)));
    if (v >= 0) s->pending = v;
    return 0xFFFD;
}

int32_t write_utf16(stdio_stream* s, uint32_t cp) {
    bool little = s->kind == SK_UTF16LE;
    uint16_t units[2];
    size_t n = 0;
    if (cp >= 0x10000) {
        if (cp > 0x10FFFF) return -1;
        units[n++] = uint16_t((cp - 0x10000) >> 10 | 0xD800);
        units[n++] = uint16_t((cp & 0x3FF) | 0xDC00);
    } else {
        units[n++] = uint16_t(cp);
    }
    uint8_t b[4];
    for (size_t i = 0; i < n; i++) {
        b[2 * i] = uint8_t(little ? units[i] : units[i] >> 8);
        b[2 * i + 1] = uint8_t(little ? units[i] >> 8 : units[i]);
    }
    return write_bytes(s, b, 2 * n) ? 1 : -1;
}

// A unit past U+10FFFF or a surrogate is no character: U+FFFD, as is a
// unit cut short by the end.
int32_t read_utf32(stdio_stream* s) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        int b = read_byte(s);
        if (b < 0) return i && b == -1 ? 0xFFFD : b;
        v = s->kind == SK_UTF32LE ? v | uint32_t(b) << (8 * i) : v << 8 | uint32_t(b);
    }
    return utf8_scalar(v) ? int32_t(v) : 0xFFFD;
}

int32_t write_utf32(stdio_stream* s, uint32_t cp) {
    uint8_t b[4];
    for (int i = 0; i < 4; i++) b[i] = uint8_t(s->kind == SK_UTF32LE ? cp >> (8 * i) : cp >> (24 - 8 * i));
    return write_bytes(s, b, 4) ? 1 : -1;
}

// ASCII streams are 8-bit text.
int32_t read_byte_char(stdio_stream* s) { return read_byte(s); }
int32_t write_byte_char(stdio_stream* s, uint32_t cp) {
    uint8_t b = cp < 256 ? uint8_t(cp) : uint8_t('?');
    return write_bytes(s, &b, 1) ? 1 : -1;
}

void install_routines(stdio_stream* s) {
    switch (s->kind) {
        case SK_ASCII: s->read = read_byte_char; s->write = write_byte_char; break;
        case SK_UTF16LE: case SK_UTF16BE: s->read = read_utf16; s->write = write_utf16; break;
        case SK_UTF32LE: case SK_UTF32BE: s->read = read_utf32; s->write = write_utf32; break;
        default: s->read = read_utf8; s->write = write_utf8; break;
    }
}

// The kind of the byte-order mark at the start of b (n bytes) and its length.
int32_t mark_kind(const uint8_t* b, size_t n, int* skip) {
    *skip = 0;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return *skip = 3, SK_UTF8;
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return *skip = 4, SK_UTF32BE;
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        if (n >= 4 && b[2] == 0 && b[3] == 0) return *skip = 4, SK_UTF32LE;
        return *skip = 2, SK_UTF16LE;
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return *skip = 2, SK_UTF16BE;
    return SK_UNKNOWN;
}

// On the first read of a stream whose kind is still open (a pipe, or a file
// opened past its start), a mark at the start of what comes chooses it.
// Only a byte that can start a mark waits for more, so that a short line
// typed into a pipe is never held back. False when the wait was ended.
bool decide_kind(stdio_stream* s) {
    if (s->decided) return true;
    if (s->terminal || s->kind != SK_UNKNOWN) return s->decided = true;
    int first = read_byte(s);
    if (first == STREAM_ABANDONED) return false;
    s->decided = true;
    if (first < 0) return true;
    unread_byte(s);
    size_t want = first == 0xEF ? 3 : first == 0xFF || first == 0 ? 4 : first == 0xFE ? 2 : 0;
    if (!want) return true;
    if (s->in_pos) {
        memmove(s->in_buf, s->in_buf + s->in_pos, s->in_end - s->in_pos);
        s->in_end -= s->in_pos;
        s->in_pos = 0;
    }
    while (s->in_end < want && fill(s)) {}
    int skip;
    int32_t kind = mark_kind(s->in_buf, s->in_end, &skip);
    if (kind == SK_UNKNOWN) return true;
    s->in_pos = uint32_t(skip);
    s->kind = kind;
    install_routines(s);
    return true;
}

stdio_stream spare = {SK_UNKNOWN, LE_UNKNOWN, -1, false, nullptr, nullptr, -1, false, false, false, 0, 0, {}};

void open_stream(stdio_stream* s, int fd) {
    s->fd = fd;
    s->terminal = isatty(fd) != 0;
    // a terminal speaks UTF-8 whatever was set for it
    if (s->terminal) s->kind = SK_UTF8;
    else if (s->kind == SK_UNKNOWN) s->kind = stream_detect_encoding(fd);
    install_routines(s);
}

}  // namespace

bool (*stdio_stream_wait_hook)(int fd) = nullptr;

int32_t stream_detect_encoding(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return SK_UNKNOWN;
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at != 0) return SK_UNKNOWN;
    uint8_t b[4];
    ssize_t n = pread(fd, b, 4, 0);
    if (n < 2) return SK_UNKNOWN;
    int skip;
    int32_t kind = mark_kind(b, size_t(n), &skip);
    lseek(fd, skip, SEEK_SET);
    return kind;
}

stdio_stream* stdio_stream_get(int fd) {
    if (fd < 0 || fd >= STDIO_STREAMS) return nullptr;
    ready();
    stdio_stream* s = &streams[fd];
    if (s->fd < 0) open_stream(s, fd);
    return s;
}

stdio_stream* stdio_stream_of(int fd) {
    if (fd < STDIO_STREAMS) return stdio_stream_get(fd);
    if (spare.fd != fd) {
        spare = {SK_UNKNOWN, LE_UNKNOWN, -1, false, nullptr, nullptr, -1, false, false, false, 0, 0, {}};
        open_stream(&spare, fd);
    }
    return &spare;
}

int32_t stream_next_byte(stdio_stream* s) { return read_byte(s); }

namespace {
const stdio_stream* record_of(int fd) {
    if (fd >= 0 && fd < STDIO_STREAMS) {
        ready();
        return &streams[fd];
    }
    return spare.fd == fd ? &spare : nullptr;
}
}  // namespace

bool stdio_stream_input_waiting(int fd) {
    const stdio_stream* s = record_of(fd);
    return s && s->fd >= 0 && stream_input_waiting(s);
}

const int32_t* stdio_stream_line_end_cell(int fd) {
    // the records are set up in place: the cell of a record not yet used
    // holds LE_UNKNOWN as the record will
    return fd >= 0 && fd < STDIO_STREAMS ? &streams[fd].line_end : nullptr;
}

int32_t stream_read_char(stdio_stream* s) {
    if (!decide_kind(s)) return STREAM_ABANDONED;
    int32_t c = s->read(s);
    if (s->after_cr && c == 10) c = s->read(s);
    s->after_cr = c == 13;
    if (c == 13) {
        if (s->line_end == LE_UNKNOWN) s->line_end = LE_CRLF;
        return 10;
    }
    if (c == 10) {
        if (s->line_end == LE_UNKNOWN) s->line_end = LE_LF;
        return 10;
    }
    if (c == 133) {
        if (s->line_end == LE_UNKNOWN) s->line_end = LE_NEL;
        return 10;
    }
    if (c == 11 || c == 12 || c == 0x2028 || c == 0x2029) return 10;
    return c;
}

int32_t stream_write_char(stdio_stream* s, uint32_t ch) {
    if (ch != 13) return s->write(s, ch);
    switch (s->line_end) {
        case LE_CRLF:
            if (s->write(s, 13) < 0) return -1;
            return s->write(s, 10);
        case LE_NEL: return s->write(s, 133);
        case LE_NONE: return -1;
        default: return s->write(s, 10);  // a line end never fixed is LF
    }
}

int32_t stream_set_encoding(int fd, const char* name, int32_t line_end) {
    if (fd < -1 || fd >= STDIO_STREAMS || line_end < 0 || line_end > LE_NONE || !name) return -1;
    int32_t kind = -1;
    for (int k = 0; k < int(sizeof encodings / sizeof encodings[0]); k++)
        if (strcmp(encodings[k].name, name) == 0) kind = k;
    if (kind < 0) return -1;
    ready();
    for (int i = fd < 0 ? 0 : fd; i < (fd < 0 ? STDIO_STREAMS : fd + 1); i++) {
        // a stream in use reads and writes on as it began: its routines
        // take their byte order from its kind
        if (streams[i].fd < 0) streams[i].kind = kind;
        streams[i].line_end = line_end;
    }
    return kind;
}

int32_t stream_get_interpreter_char(int fd) {
    stdio_stream* s = stdio_stream_get(fd);
    if (!s) return 0;
    int32_t c = stream_read_char(s);
    return c < 0 ? 0 : c == 10 ? 13 : c;
}

int32_t stream_put_interpreter_char(int fd, uint32_t ch) {
    stdio_stream* s = stdio_stream_get(fd);
    if (!s) return -1;
    return stream_write_char(s, ch) < 0 ? -1 : 4;
}

void stdio_streams_reset() {
    streams_ready = false;
    spare.fd = -1;
}
