// Externalised values (8674⌶): a copy of an array in a memory segment of its
// own, outside the heap, stood for by a small placeholder.
#pragma once
#include <cstdint>
#include "pocket.h"

// 8674⌶: Rarg -> Rslt, the placeholder.
void externalise_value();
// True when the address lies in a live segment.
bool externalised_segment_holds(const void* a);
// The record that stands for an externalised value: kind 10, subtype 27,
// byte 2 set; word 3 the value, 4 the list link, 5 the segment, 6 the value
// again (words 3, 5 and 6 empty once the segment has gone).
inline bool is_externalised_record(const pocket* p) {
    return (p->flags & 0xFFFF) == (KIND_PLACEHOLDER | (27u << 4)) && ((p->flags >> 16) & 0xFF) == 1 &&
           pocket_block_words(p) >= 7;
}
// Released segments still referred to: every reference into them becomes a
// private copy in the heap, then they are freed. A save runs it first, so
// that nothing saved points into memory that is not saved.
void released_regions_dispose();
// Segments of the live list, newest first, for the saver: the count, and
// each one's words (the last is the zero end word) through the callback;
// false as soon as the callback fails.
uint32_t externalised_segment_count();
bool externalised_segments_each(bool (*f)(const word* data, uint64_t words, void* user), void* user);
// A record copied within the process with its value as heap pockets (the
// session kept across a load or a save) gets a segment of its own again and
// goes on the live list; false when its value cannot be put in one.
bool externalised_record_rehome(pocket* record);
// A segment read back from a file becomes the workspace's: the mapping
// [map, map + map_bytes) holds its words at data; the answer goes into the
// record's word 5. Nothing here can fail.
void* externalised_segment_adopt(word* data, uint64_t words, void* map, uint64_t map_bytes);
void externalise_event(uint32_t type);
void externalise_install();
// An externalised value in the slot is replaced by a copy of its value in the
// workspace heap; false when the slot holds none.
bool externalised_value(word* slot);
