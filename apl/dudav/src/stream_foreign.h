// Streams of another machine (the other byte order, or 4-byte words): a read
// routine that hands the array stream reader the native 64-bit form.
#pragma once
#include <cstdint>
#include "iosys.h"

// Where a stream stands inside the images beyond arrays: which images and
// plain words are still owed to the record being converted, innermost last.
// Arrays outside every record need no place (tuned: records and arrays inside
// them nested deeper are refused).
constexpr unsigned STREAM_SHAPE_DEPTH = 1024;
struct stream_shape_frame {
    uint32_t kind;   // images, plain words, or a namespace's names
    uint64_t left;
};
struct stream_shape {
    stream_shape_frame frame[STREAM_SHAPE_DEPTH];
    unsigned depth;
};
// Bytes of the longest name image's text.
constexpr uint64_t STREAM_NAME_BYTES = 8 * 1032;

struct foreign_stream {
    word user;               // the inner read routine's own word
    stream_read_fn read;
    stream_error_fn error;
    bool swap;               // every word and element byte-reversed
    bool narrow;             // 4-byte words
    uint8_t pending[8 * 32 + STREAM_NAME_BYTES]; // native bytes of the unit being handed over
    uint64_t pending_length, pending_at;
    uint64_t data_left;      // foreign bytes of the simple array's data still to read
    uint64_t native_left;    // native data bytes still to hand over
    unsigned element_bytes;  // the unit a swap reverses
    stream_shape shape;
};

void foreign_stream_begin(foreign_stream* s, word user, stream_read_fn read, stream_error_fn error, bool swap,
                          bool narrow);
// A read routine over the foreign stream; user is the foreign_stream.
int64_t foreign_stream_read(word user, void* buffer, uint64_t length);

// The other way: a write routine that takes the native stream and hands the
// inner routine the 32-bit form (4-byte words, data in 4-byte units), for
// files of 32-bit addresses.
struct narrow_stream {
    word user;
    stream_write_fn write;
    uint8_t head[8 * 18 + STREAM_NAME_BYTES]; // the unit in hand: an image's words, a name's text
    uint64_t head_length;    // bytes of it gathered
    int unit;                // what the unit in hand is (taken from the shape when it begins)
    uint64_t data_left;      // native data bytes still to come
    uint64_t data_keep;      // of them, the bytes the 32-bit form keeps
    stream_shape shape;
};
void narrow_stream_begin(narrow_stream* s, word user, stream_write_fn write);
int64_t narrow_stream_write(word user, const void* bytes, uint64_t length);
