// The array stream's records, names and functions: what the writer and the
// reader do for every pocket kind but simple and nested arrays.
#pragma once
#include <cstdint>
#include "pocket.h"

// Words of the images beyond arrays that the converters of other machines'
// streams read too.
// A token-pocket word whose pocket follows as an image of its own.
constexpr word STREAM_ITEM_FOLLOWS = ~word(0);
// The marker before a namespace or dfn: its third word 0 introduces the
// record, else it counts back to one met before.
constexpr uint64_t STREAM_MARKER_FLAGS = 0x50D5, STREAM_MARKER_WORDS = 7;
constexpr uint64_t STREAM_TOKEN_POCKET_WORDS = 6;
// Longest name a stream may carry, in 16-bit units.
constexpr uint64_t STREAM_NAME_UNITS_MAX = 4096;

// The small codes a derived function may hold: a primitive function, and an
// operator the evaluator runs.
bool primitive_function_code(word c);
bool operator_code(word c);

// Writes the pocket in *slot (not an array); returns the walk mask below it.
uint64_t stream_write_object(word* slot, uint64_t mask);
// Reads the image whose size word n and flags word were just read into *slot.
uint64_t stream_read_object(word* slot, uint64_t n, word flags, uint64_t mask);

// Around one write: forgets what an earlier one noted, and refuses a value
// whose namespaces refer to one it does not hold.
void stream_objects_begin();
void stream_objects_check();

// Services of the stream module the object code shares.
void stream_put(const void* bytes, uint64_t n);
void stream_get(void* buffer, uint64_t n);
uint64_t stream_bytes_available();
[[noreturn]] void stream_invalid();
void stream_note_space_flags(uint64_t flags);
// One value written or read whole through a walk of its own (function words,
// list items, namespace members).
void stream_write_item(word* slot);
void stream_read_item(word* slot);
// Items being written or read through those two: a stream header is refused
// inside one, and the depth is bounded.
extern int stream_item_nesting;
