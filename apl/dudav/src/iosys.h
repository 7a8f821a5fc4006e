// The array stream: the flat byte form of one workspace value that files,
// sockets, native calls and compression write and read through caller routines.
#pragma once
#include <cstdint>
#include "pocket.h"

// Caller routines. Write and read return the bytes stored or read, -1 on
// failure; the error routine signals and never returns.
using stream_write_fn = int64_t (*)(word user, const void* bytes, uint64_t length);
using stream_read_fn = int64_t (*)(word user, void* buffer, uint64_t length);
using stream_error_fn = void (*)(uint32_t error_number, int32_t message_id);

// Flags derived from an architecture byte against this build's 0xA4; also the
// reader's options.
struct architecture_differences {
    uint8_t byte_order;        // 0
    uint8_t reserved1;         // 1
    uint8_t word_size;         // 2
    uint8_t morvane;           // 3
    uint8_t char_width;        // 4
    uint8_t foreign;           // 5
    uint8_t arrays_only;       // 6
};
constexpr uint8_t ARCH_THIS_BUILD = 0xA4;
void decode_format_flags(architecture_differences* out, uint8_t arch);

// The result of a measuring pass.
struct array_stream_size {
    uint64_t bytes;
    uint32_t kinds;
    uint32_t ns_flags;
    uint64_t narrow;
};

// Stream flags handed down the walk.
constexpr uint64_t SF_DESCEND = 0x2A0;
constexpr uint64_t SF_BELOW_RECORD = 0x20000;
constexpr uint64_t SF_OTHER_ORDER = 0x40000;
constexpr uint64_t SF_OPTION1 = 0x80000;
constexpr uint64_t SF_NARROW = 0x100000;
constexpr uint64_t SF_FOREIGN = 0x200000;
constexpr uint64_t SF_MORVANE = 0x2000000;
constexpr uint64_t SF_CHAR_WIDTH = 0x4000000;
constexpr uint64_t SF_ARRAYS_ONLY = 0x80000000;

// Writes the value in `slot` (a slot the compactor updates) as a native 64-bit stream.
int array_stream_write(word* slot, word user, stream_write_fn write, stream_error_fn error);
// Measures what array_stream_write would write.
void array_stream_measure(array_stream_size* out, word* slot);
// Reads one value into `slot`; 1 when the stream held only a header that
// leaves the rest to the caller, else 0.
int array_stream_read(word* slot, word user, stream_read_fn read, stream_error_fn error,
                      const architecture_differences* options);
// The header a writer must put before the stream: its length (0, 24 or 48)
// with the bytes in `prefix`.
uint64_t array_stream_header_for(uint8_t prefix[48], const array_stream_size* size);

// Memory streams. The vector lives in the heap and may move while the stream
// runs, so the cursor holds it through a temporaries-stack node and an offset.
struct stream_memory_cursor {
    word* slot;        // the slot holding the byte vector (kind 15)
    uint64_t position; // byte offset from the start of its data
    uint64_t end;      // bytes that may be read or written
};
int64_t stream_memory_write(word user, const void* bytes, uint64_t length);
int64_t stream_memory_read(word user, void* buffer, uint64_t length);

// The error routine that signals DOMAIN ERROR with the message, from this module.
[[noreturn]] void stream_signal_domain(uint32_t error_number, int32_t message_id);
