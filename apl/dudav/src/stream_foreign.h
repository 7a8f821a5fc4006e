// Streams of another machine (the other byte order, or 4-byte words): a read
// routine that hands the array stream reader the native 64-bit form.
#pragma once
#include <cstdint>
#include "iosys.h"

struct foreign_stream {
    word user;               // the inner read routine's own word
    stream_read_fn read;
    stream_error_fn error;
    bool swap;               // every word and element byte-reversed
    bool narrow;             // 4-byte words
    uint8_t pending[8 * 32]; // native bytes of the image header being handed over
    uint64_t pending_length, pending_at;
    uint64_t data_left;      // foreign bytes of the simple array's data still to read
    uint64_t native_left;    // native data bytes still to hand over
    unsigned element_bytes;  // the unit a swap reverses
};

void foreign_stream_begin(foreign_stream* s, word user, stream_read_fn read, stream_error_fn error, bool swap,
                          bool narrow);
// A read routine over the foreign stream; user is the foreign_stream.
int64_t foreign_stream_read(word user, void* buffer, uint64_t length);

// The other way: a write routine that takes the native stream of arrays and
// hands the inner routine the 32-bit form (4-byte words, data in 4-byte
// units), for files of 32-bit addresses.
struct narrow_stream {
    word user;
    stream_write_fn write;
    uint8_t head[8 * 18];    // size, flags and shape of the image in hand
    uint64_t head_length;    // bytes of it gathered
    uint64_t head_wanted;    // bytes it takes (known once the flags are in)
    uint64_t data_left;      // native data bytes still to come
    uint64_t data_keep;      // of them, the bytes the 32-bit form keeps
};
void narrow_stream_begin(narrow_stream* s, word user, stream_write_fn write);
int64_t narrow_stream_write(word user, const void* bytes, uint64_t length);
