// Output streams: records, the attached stream, translation and specials.
#include "outstream.h"
#include "utf8form.h"
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Turns characters and special codes into bytes for the attached stream, through that stream's
// table once translation is on and as plain UTF-8 before that. Attaching finds or makes the
// stream's record and sets the shared state (descriptor, mode, translation off) that later calls
// read, so it comes first. Output then passes through emit, which counts it, captures it for a
// caller's buffer, or hands it to the hook or the descriptor. Shutting down writes the reset
// sequences and gives back the table counts taken on attaching.
stream_writer stream_write_hook = nullptr;
output_table* stream_file_tables[STREAM_RECORDS + 1];

namespace {

// Several entries may point to one record, when their streams are on the same file; the records
// themselves live in record_store and are not freed.
stream_record* records[STREAM_RECORDS + 1];
stream_record record_store[STREAM_RECORDS + 1];
stream_record* current = nullptr;
int current_fd = -1;
// The mode the last switch sequence selected; row_out reads and changes it, and attaching a stream
// sets it back to 0.
uint32_t current_mode = 0;
short_write_fn short_write = nullptr;
bool attach_busy = false;
bool translating = false;
int count_result = 0;
bool counting = false;
// While a character is encoded for a caller's own buffer, its bytes land here.
uint8_t* capture_at = nullptr;
size_t capture_len = 0, capture_cap = 0;

// ---- the built-in tables: one mode, no character rows, UTF-8, colours ----
const uint8_t builtin_lengths[3] = {0, 0, 0};  // absent, reset, switch to mode 0
const uint32_t builtin_offsets[3] = {0, 0, 0};
const uint8_t builtin_bytes[1] = {0};

special_entry builtin_specials[32];
bool specials_ready = false;

void fill_specials() {
    if (specials_ready) return;
    static const uint8_t fg[16][3] = {
        {0xC0, 0xC0, 0xC0}, {0, 0, 0x80}, {0, 0x80, 0}, {0, 0x82, 0x82}, {0x80, 0, 0}, {0x80, 0, 0x80},
        {0x80, 0x80, 0}, {0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0, 0, 0xFF}, {0, 0xFF, 0}, {0, 0xFF, 0xFF},
        {0xFF, 0, 0}, {0xFF, 0, 0xFF}, {0xFF, 0xFF, 0}, {0x82, 0x82, 0x82}};
    for (int n = 0; n < 16; n++) {
        // Colour n takes entries n and 16 + n: n = 3 puts code -1027 in entry 3 and code -1283 in
        // entry 19.
        special_entry& c = builtin_specials[n];
        c.code = -1024 - n;
        c.length = 3;
        memcpy(c.bytes, fg[n], 3);
        special_entry& b = builtin_specials[16 + n];
        b.code = -1280 - n;
        b.length = 3;
        // the backgrounds are the foregrounds but for 0 and 7, which swap
        memcpy(b.bytes, n == 0 ? fg[7] : n == 7 ? fg[0] : fg[n], 3);
    }
    specials_ready = true;
}

output_table builtin[2];
bool builtin_ready = false;

// Answers how many bytes were written. An interrupted write is tried again and a partial one
// continued; any other failure ends the loop, so a result below n tells emit of a short write.
size_t fd_write(const uint8_t* b, size_t n) {
    if (stream_write_hook) return stream_write_hook(b, n);
    size_t done = 0;
    while (done < n) {
        ssize_t k = write(current_fd, b + done, n - done);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        done += size_t(k);
    }
    return done;
}

void emit(const uint8_t* b, size_t n) {
    if (!n) return;
    // Counting is tested before capturing and writing, so a counted call sends nothing anywhere.
    // An empty write has already returned and leaves the count as it was.
    if (counting) {
        count_result = int(n);
        return;
    }
    if (capture_at) {
        // nothing is written past the caller's buffer
        size_t k = n < capture_cap - capture_len ? n : capture_cap - capture_len;
        memcpy(capture_at + capture_len, b, k);
        capture_len += k;
        return;
    }
    if (fd_write(b, n) != n && short_write) short_write(current_fd);
}

size_t utf8(uint32_t c, uint8_t* out) {
    // Surrogates and values past the last Unicode code point have no UTF-8 form and become U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    return utf8_encode_char(c, out);
}

uint8_t row_length(const output_table* t, uint32_t row, uint32_t mode) { return t->row_lengths[row * t->modes + mode]; }

// A row's strings lie one after another in mode order, so the lengths of the earlier modes are
// added up: with lengths 2, 0 and 3, mode 2 starts 2 bytes after the row's offset.
const uint8_t* row_bytes(const output_table* t, uint32_t row, uint32_t mode) {
    uint32_t off = t->row_offsets[row];
    for (uint32_t m = 0; m < mode; m++) off += row_length(t, row, m);
    return t->bytes + off;
}

// The bytes of a row in the current mode, switching to the first mode that
// has them when the current one has none; false when no mode has them.
bool row_out(const output_table* t, uint32_t row, uint8_t* buf, size_t* n) {
    // a row is at most 255 bytes: the buffer holds a switch and a row whole
    uint8_t len = row_length(t, row, current_mode);
    if (len) {
        memcpy(buf, row_bytes(t, row, current_mode), len);
        *n = len;
        return true;
    }
    for (uint32_t m = 0; m < t->modes; m++) {
        uint8_t l = row_length(t, row, m);
        if (!l) continue;
        // With 100 characters, the switch to mode 1 is row 103. Its string is taken for the mode
        // still in force, so current_mode may change only after these bytes are copied.
        uint32_t sw = t->char_count + 2 + m;
        uint8_t sl = row_length(t, sw, current_mode);
        memcpy(buf, row_bytes(t, sw, current_mode), sl);
        current_mode = m;
        memcpy(buf + sl, row_bytes(t, row, m), l);
        *n = size_t(sl) + l;
        return true;
    }
    *n = 0;
    return false;
}

// Device and inode together identify a file; an inode number alone can recur on another device.
uint64_t identity_of(int fd, uint64_t* inode, bool* ok) {
    struct stat st;
    *ok = fstat(fd, &st) == 0;
    *inode = *ok ? uint64_t(st.st_ino) : 0;
    return *ok ? uint64_t(st.st_dev) : 0;
}

}  // namespace

output_table* builtin_output_table(int which) {
    if (!builtin_ready) {
        fill_specials();
        for (output_table& t : builtin) {
            t = {};
            t.refcount = 1;  // never freed: each use adds to it
            t.modes = 1;
            t.row_lengths = builtin_lengths;
            t.row_offsets = builtin_offsets;
            t.bytes = builtin_bytes;
            // With no character rows and zero lengths throughout, row_out finds nothing in these
            // tables, and this code sends each character out as UTF-8.
            t.utf_code = 8;
            t.specials = builtin_specials;
            t.special_count = 32;
        }
        builtin_ready = true;
    }
    return &builtin[which ? 1 : 0];
}

stream_record* stream_record_of(int n) { return n >= 0 && n <= STREAM_RECORDS ? records[n] : nullptr; }

// Has no effect before the stream has a record, and reaches all numbers that share it. The
// reference counts are left alone here, while close_streams later takes one off the table it
// finds.
void stream_set_table(int n, output_table* t) {
    stream_record* r = stream_record_of(n);
    if (r) r->table = t;
}

bool stream_attach(int n, short_write_fn on_short_write) {
    // A call arriving while another is under way is refused; each way out below must clear the
    // flag, or no stream could be attached again.
    if (attach_busy) return false;
    attach_busy = true;
    if (n < 0 || n > STREAM_RECORDS) {
        attach_busy = false;
        return false;
    }
    uint64_t inode;
    bool ok;
    uint64_t dev = identity_of(n, &inode, &ok);
    if (!ok) {
        attach_busy = false;
        return false;
    }
    if (!records[n]) {
        // a stream on the same file as another shares its record
        for (int k = 0; k <= STREAM_RECORDS && !records[n]; k++)
            if (records[k] && records[k]->device == dev && records[k]->inode == inode) records[n] = records[k];
        if (!records[n]) {
            stream_record* r = &record_store[n];
            *r = {};
            r->device = dev;
            r->inode = inode;
            // A table read from a file comes first; otherwise a terminal gets built-in table 0 and
            // anything else table 1.
            output_table* t = stream_file_tables[n] ? stream_file_tables[n] : builtin_output_table(isatty(n) ? 0 : 1);
            t->refcount++;
            r->table = t;
            records[n] = r;
        }
    }
    current = records[n];
    current->used = true;
    current_fd = n;
    short_write = on_short_write;
    current_mode = 0;
    // Each attachment turns translation off, so stream_translate_on has to follow it when the
    // table is wanted.
    translating = false;
    attach_busy = false;
    return true;
}

void stream_translate_on() { translating = true; }

void stream_output_char(uint32_t c) {
    uint8_t buf[2 * 255 + 8];
    // Untranslated characters leave the column untouched.
    if (!translating || !current || !current->table) {
        size_t n = utf8(c, buf);
        emit(buf, n);
        return;
    }
    const output_table* t = current->table;
    // Starts at the absent character's row, which stays chosen when the search finds no match.
    uint32_t row = t->char_count;
    for (uint32_t i = 0; i < t->char_count; i++)
        if (t->char_codes[i] == c) {
            row = i;
            break;
        }
    size_t n = 0;
    if (!row_out(t, row, buf, &n)) {
        if (t->utf_code == 8) {
            n = utf8(c, buf);
        } else if (c != 0) {
            // The test for 0 keeps this to one level of recursion; the inner call also moves the
            // column, hence the return.
            stream_output_char(0);  // a character no mode has: as character 0
            return;
        }
    }
    // translated bytes go to the stream's own writer
    emit(buf, n);
    if (c == 8) {
        if (current->column > 0) current->column--;
    } else if (c == 10 || c == 13) {
        current->column = 0;  // a new line starts at its first column
    } else {
        current->column++;
    }
}

// The earlier capture is put back at the end, so calls may nest. out must not be null, since emit
// takes a null capture_at as no capture. Bytes beyond cap are dropped: a three-byte character with
// cap 2 gives 2.
size_t stream_encode_char(uint32_t c, uint8_t* out, size_t cap) {
    uint8_t* was = capture_at;
    size_t was_len = capture_len, was_cap = capture_cap;
    capture_at = out;
    capture_len = 0;
    capture_cap = cap;
    stream_output_char(c);
    size_t n = capture_len;
    capture_at = was;
    capture_len = was_len;
    capture_cap = was_cap;
    return n;
}

bool stream_has_file_table(int n) { return n >= 0 && n <= STREAM_RECORDS && stream_file_tables[n]; }

int stream_console_number() {
    if (isatty(1)) return 1;
    if (isatty(2)) return 2;
    return -1;
}

// Code -1 stands for nothing to send, and a code the table lacks is passed over silently.
void send_special(int32_t code) {
    if (code == -1 || !current || !current->table) return;
    const output_table* t = current->table;
    for (uint32_t i = 0; i < t->special_count; i++)
        if (t->specials[i].code == code) {
            emit(t->specials[i].bytes, t->specials[i].length);
            return;
        }
}

// With a built-in table attached, send_special and -1024 give 3, the length of that entry, and
// nothing is written.
int count_output(void (*f)(int32_t), int32_t arg) {
    bool was = counting;
    counting = true;
    count_result = 0;
    f(arg);
    counting = was;
    return count_result;
}

void close_streams() {
    for (int n = STREAM_RECORDS; n >= 0; n--) {
        stream_record* r = records[n];
        if (!r) continue;
        if (r->used && r->table && r->table->reset_length) {
            // The reset goes to this record's own descriptor, whichever stream was attached last,
            // and a failed write at this point calls no handler.
            current_fd = n;
            short_write = nullptr;
            emit(r->table->reset_bytes, r->table->reset_length);
        }
        // Clearing the other numbers of a shared record makes its reset go out once and its table
        // count drop once, matching the single count taken when it was made.
        for (int k = 0; k <= STREAM_RECORDS; k++)
            if (k != n && records[k] == r) records[k] = nullptr;
        if (r->table && r->table->refcount > 0) r->table->refcount--;
        records[n] = nullptr;
    }
    current = nullptr;
}
