// The declarations a defined function carries beyond its code: its
// attributes record (access and role flags, the texts the class code keeps)
// and the chain of typed signatures in it.
#pragma once
#include <cstdint>
#include "pocket.h"

// Record kinds (the tag's bits 4-11; the tags read 0x5XY5).
constexpr unsigned RK_FUNCTION_ATTRIBUTES = 188;   // 0x5BC5
constexpr unsigned RK_PROPERTY_RECORD = 60;        // 0x53C5
constexpr unsigned RK_SIGNATURE_HOLDER = 64;       // 0x5405
constexpr unsigned RK_SIGNATURE_LIST = 59;         // 0x53B5

// Words of a four-slot record: slots 1-4 are counted references.
enum four_slot_word : int { FS_SLOT1 = 5, FS_SLOT2 = 6, FS_SLOT3 = 7, FS_SLOT4 = 8, FS_FLAGS = 9, FS_WORDS = 11 };
// Words of a signature holder: the result's list, the parameters' list.
enum holder_word : int { SH_NEXT = 3, SH_RESULT = 5, SH_PARAMETERS = 6, SH_SPARE = 7, SH_WORDS = 8 };
// A signature list for n parameters: n (name type) pairs from word 5, then
// n flag words.
constexpr int SL_FIRST = 5;

pocket* alloc_four_slot_record(unsigned kind);
pocket* alloc_function_attributes();
pocket* alloc_signature_list(uint64_t n);
pocket* new_signature_holder();
inline uint64_t signature_list_count(pocket* l) { return pword(l, 4) / 2; }

// The attributes word of the function a name node holds, or nullptr: the
// node must name a defined function whose record keeps the word.
word* function_attributes_slot(pocket* node);
// The record in that word (not counted), or nullptr.
pocket* function_attributes_of(pocket* node);
// Stores the value (counted) in the node's attributes word, releasing what
// it held; a node without the word is left alone.
void function_attributes_set(pocket* node, word value);
// The first signature holder of the function the node names, made empty
// when the chain has none; nullptr when the node has no attributes record.
pocket* first_signature_holder(pocket* node);
// The holder as it stands in the chain in the slot: one equal to it already
// there (or the very record), else the holder, put in front (counted).
pocket* add_signature_holder(word* chain, pocket* holder);
// Turns an attributes record of the older layout (the parameters' list in
// slot 2, the result's in slot 1) into the chain of holders; any other
// pocket is left as it is.
pocket* convert_signature_attributes(pocket* p);
// The same over every function of the workspace; the loader runs it.
void heap_convert_signatures();
