// Source references: where the lines of a defined function or a scripted
// namespace came from (a script's lines or a linked file, and the range of
// lines), the slot each such item keeps it in, and the pass after a load.
#pragma once
#include <cstdint>
#include "pocket.h"

// ---- the source reference record: class 5, kind 0x57 (tag 0x5575), 8 words ----
// Word 3 is 0 and word 4 is 1 (one counted word follows): word 5 the source
// (a nested vector of lines, or a link vector whose first item is a file
// link), word 6 the first line and word 7 the number of lines (both 0: the
// whole source).
constexpr uint64_t SOURCE_REF_TAG = 0x5575;
constexpr unsigned SOURCE_REF_KIND = 0x57;
constexpr int SOURCE_REF_WORDS = 8;
constexpr int SRC_REF_SOURCE = 5, SRC_REF_FIRST = 6, SRC_REF_COUNT = 7;

inline bool is_source_ref(word v) { return is_pocket_word(v) && (as_pocket(v)->flags & 0xFFFF) == SOURCE_REF_TAG; }

// The item's source slot: a defined function's record word, or a namespace's
// class information item (a namespace without one has none); nullptr for
// every other item.
word* source_slot(pocket* item);
// True when the item has a source slot and it is not empty.
bool has_aux_attribute(pocket* item);
// The slot's content, or 0.
word source_slot_value(pocket* item);
// The source of the record in the item's slot (or 0), with its first line and
// number of lines (both 0 without a record). A namespace keeps the script's
// outline with its source: (lines first count outline), read the same way.
word source_ref_get(pocket* item, uint32_t* first, uint32_t* count);
// A new record (counted) holding the source in the slot (counted again).
pocket* source_ref_new(word* source, uint32_t first, uint32_t count);
// Makes a record and puts it in the slot of the item held in item_slot,
// releasing what was there; an item without a slot keeps nothing. Both
// slots must be ones the compactor sees.
void source_ref_set(word* item_slot, word* source, uint32_t first, uint32_t count);
// The slot value of one item, counted again, into the slot of another (when
// both have one).
void source_ref_copy(pocket* from, pocket* to);
// Releases the slot's content and clears the slot.
void drop_aux_attribute(pocket* item);
// Counts the value, releases the slot's old content and stores the value.
void slot_store_counted(word* slot, word value);

// The source's first item when it is a file-link record, else nullptr.
pocket* file_link_of(word source);

// ---- link vectors: (value · · item4 first last) ----
void link_set_item4(word* vector_slot, word value);
word link_item4(word vector);
// False unless the vector has 5 items or more; then item 5 (and item 6 when
// present) as integers.
bool link_lines(word vector, int64_t* first, int64_t* last);
// The slot's value becomes item 1 of a new 6-item nested vector.
void link_wrap(word* slot);

// A function record brought from the older layout whose lines may lie in
// the script of its namespace: the pass below looks, then clears the bit.
constexpr uint64_t FR_SOURCE_IN_SCRIPT = 1ull << 27;

// After every load: each defined function defined by the script of the
// namespace it lives in and still without a source reference gets one (the
// script, its first line and its number of lines).
void source_refs_convert();
