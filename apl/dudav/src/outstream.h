// Output streams and their translation: a record per stream number (two
// numbers on the same file share one) holding its output table, the stream
// the interpreter's output is attached to, characters sent through the
// table's rows in the current mode, special sequences (colours, the reset),
// and the reset sequences written at shut-down.
#pragma once
#include <cstddef>
#include <cstdint>

struct special_entry {
    int32_t code;       // "C" n is −1024 − n, "B" n is −1280 − n
    uint8_t length;
    uint8_t bytes[8];
};

// An output table (tables from files are read by their own loader; two are
// built in). Rows 0 … char_count − 1 are the characters of char_codes, row
// char_count the absent character, row char_count + 1 the reset ("CC"), and
// row char_count + 2 + m the switch to mode m; each row has `modes` byte
// strings, lengths in row_lengths[row × modes + mode], bytes from
// row_offsets[row] mode after mode.
struct output_table {
    int refcount;
    uint32_t modes;
    const uint32_t* char_codes;
    uint32_t char_count;
    const uint8_t* row_lengths;
    const uint32_t* row_offsets;
    const uint8_t* bytes;
    uint8_t utf_code;  // 8: characters without a row are written in UTF-8
    const special_entry* specials;
    uint32_t special_count;
    const uint8_t* reset_bytes;  // the "RESET" entry written at shut-down
    uint8_t reset_length;
};

typedef size_t (*stream_writer)(const uint8_t* bytes, size_t n);
typedef void (*short_write_fn)(int stream);

constexpr int STREAM_RECORDS = 32;

struct stream_record {
    output_table* table;
    uint64_t device, inode;  // the file the stream's descriptor was on
    bool used;
    uint16_t column;
};

// The built-in tables: for terminal streams outside console mode, and for
// every other stream.
output_table* builtin_output_table(int which);

// Tables read from files for streams, by stream number (null: built in).
extern output_table* stream_file_tables[STREAM_RECORDS + 1];

// Makes stream n (0-32) the output target, with its record (made on first
// use, shared with a stream on the same file). False, nothing changed, when
// the descriptor cannot be examined.
bool stream_attach(int n, short_write_fn on_short_write);
// Translates through the current stream's table from now on.
void stream_translate_on();
void stream_output_char(uint32_t c);
// Encodes c as stream_output_char would write it, into out (at most cap
// bytes); for writers that gather their own output (the terminal pane).
size_t stream_encode_char(uint32_t c, uint8_t* out, size_t cap);
// Whether stream n was given a table file (not a built-in table).
bool stream_has_file_table(int n);
// The stream whose table the terminal shows: 1 when standard output is a
// terminal, else 2 when standard error is, else −1.
int stream_console_number();
void send_special(int32_t code);
// Runs f with the counting writer: the length of its last write, 0 for none.
int count_output(void (*f)(int32_t), int32_t arg);
void close_streams();
stream_record* stream_record_of(int n);
// Installs a table for stream n (a loader's work; tests use it).
void stream_set_table(int n, output_table* t);
// The writer of stream output (tests replace it).
extern stream_writer stream_write_hook;
