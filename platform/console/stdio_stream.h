// The standard streams one character at a time: a descriptor per C file
// number 0 to 9 knowing whether it is a terminal or a file, its Unicode
// encoding (by byte-order mark or as set), the line-end convention that
// the first line end read fixes, and the bytes read ahead of the reader.
#pragma once
#include <cstdint>

enum stream_kind : int32_t {
    SK_UNKNOWN = 0, SK_ASCII = 1, SK_UTF8 = 2, SK_UTF16LE = 3, SK_UTF16BE = 4, SK_UTF32LE = 5, SK_UTF32BE = 6,
};
enum stream_line_end : int32_t { LE_UNKNOWN = 0, LE_LF = 1, LE_CRLF = 2, LE_NEL = 3, LE_NONE = 4 };

constexpr int STDIO_STREAM_BUFFER = 4096;  // tuned: one read fills a line or more
// What a read gives when the wait hook ended the wait for input.
constexpr int32_t STREAM_ABANDONED = -2;

struct stdio_stream {
    int32_t kind;
    int32_t line_end;
    int fd;              // −1 until first use
    bool terminal;
    // next code point, −1 at the end or on error, STREAM_ABANDONED
    int32_t (*read)(stdio_stream* s);
    int32_t (*write)(stdio_stream* s, uint32_t cp);  // 1, or −1 on error
    int32_t pending;     // a UTF-16 unit read ahead, −1 when none
    bool decided;        // a mark at the start of the input was looked for
    bool after_cr;       // a line feed next belongs to the CR before it
    bool at_end;         // the input ended: it is not read again
    uint32_t in_pos, in_end;
    uint8_t in_buf[STDIO_STREAM_BUFFER];
};

constexpr int STDIO_STREAMS = 10;

// Called before a read of fd that would wait for input: false ends the wait
// and the read gives STREAM_ABANDONED. Empty: reads wait.
extern bool (*stdio_stream_wait_hook)(int fd);

// The descriptor of C file number fd (0-9), set up on first use; null for
// another number.
stdio_stream* stdio_stream_get(int fd);
// The same for any descriptor: one above 9 has a spare record of its own,
// which no encoding set by number reaches.
stdio_stream* stdio_stream_of(int fd);
// The next byte of the input, −1 at the end, STREAM_ABANDONED.
int32_t stream_next_byte(stdio_stream* s);
// Whether a byte is read ahead (or the input has ended), so that reading
// does not wait.
inline bool stream_input_waiting(const stdio_stream* s) { return s->in_pos < s->in_end || s->at_end; }
// The same for fd, without setting the record up: a record first used
// later takes the encoding set for it then.
bool stdio_stream_input_waiting(int fd);
// Where the line end of fd's record (0-9) is kept, without setting the
// record up; null for another number. The place never moves and setting
// the encoding or reading the first line end updates it, so a writer reads
// it at each line end with no call.
const int32_t* stdio_stream_line_end_cell(int fd);
// The kind of the byte-order mark at the start of fd (0 for a pipe, a file
// not at its start or one shorter than two bytes); the read position is left
// after the mark, or at the start when there is none.
int32_t stream_detect_encoding(int fd);
// The next character with every line end (LF, CR, CR LF, VT, FF, NEL,
// U+2028, U+2029) as 10; −1 at the end, STREAM_ABANDONED. A sequence that
// is no character of the encoding is U+FFFD. The line feed of a CR LF is
// dropped when it comes, so that a line ended by CR is not held up.
int32_t stream_read_char(stdio_stream* s);
// Writes a character; 13 (the interpreter's line end) as the stream's line
// end: LF where none was ever fixed, CR LF, or NEL; nothing and −1 with
// line end 4.
int32_t stream_write_char(stdio_stream* s, uint32_t ch);
// Sets the encoding (exact name) and line end of fd, or of all ten with −1;
// the kind, or −1 (nothing changed) for an unknown name, line_end > 4 or fd
// outside −1..9. A stream in use keeps its routines and its kind.
int32_t stream_set_encoding(int fd, const char* name, int32_t line_end);
// The forms the terminal layer uses: the end is 0 and a line end is 13; a
// write gives the bytes of one character (4) or −1.
int32_t stream_get_interpreter_char(int fd);
int32_t stream_put_interpreter_char(int fd, uint32_t ch);
// Forgets every descriptor (for tests).
void stdio_streams_reset();
