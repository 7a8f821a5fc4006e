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
