// The outline of a fixed script: one entry for each namespace, class,
// interface and function of the script, with its lines, kept with the
// script's source so that a member's lines can be found in it again.
#pragma once
#include <cstdint>
#include "pocket.h"

// The record's tag kind, and its words (a chain through the link word,
// ordered by first line).
constexpr unsigned OUTLINE_RECORD_KIND = 0x95;
enum outline_word : int {
    OE_NEXT = 3, OE_COUNT = 4, OE_NAME = 5, OE_FIRST = 6, OE_LAST = 7, OE_KIND = 8, OE_LEVEL = 9,
    OE_FLAGS = 10, OE_OPEN_COLUMN = 12, OE_CLOSE_COLUMN = 13, OE_CLOSE_KIND = 14, OE_WORDS = 15,
};
// Kinds: the code of the block's opening keyword.
enum outline_kind : unsigned {
    OK_IF = 0, OK_WHILE = 6, OK_REPEAT = 8, OK_FOR = 11, OK_SELECT = 14, OK_DFN = 27, OK_TRAP = 36,
    OK_HOLD = 38, OK_WITH = 40, OK_REQUIRE = 45, OK_CLASS = 50, OK_INTERFACE = 52, OK_NAMESPACE = 54,
    OK_PROPERTY = 56, OK_FIELD = 60, OK_FUNCTION = 61, OK_INCLUDE = 62, OK_SECTION = 64,
    OK_OPERATOR = 254, OK_CONSTRUCTOR = 255,
    OK_CONTAINER = 253,   // a filter: classes, interfaces and namespaces
};

// A new entry (one reference) naming the node held in name_slot (a slot the
// compactor sees; 0 for none).
pocket* outline_entry_new(word* name_slot, uint32_t first, uint32_t last, unsigned kind);
// Puts the entry (its count moves in) into the list in the slot, before the
// first entry whose first line is not smaller.
void outline_insert_sorted(word* head, pocket* entry);
// The entry a dotted path names, component by component, each a direct
// member of the one before (sections do not count as a level), within the
// first `lines` lines; nullptr when a component is missing. *container gets
// the entry the last component was found in (nullptr at the top).
pocket* outline_find_path(pocket* list, uint32_t lines, const char32_t* path, uint64_t length,
                          pocket** container);
// The first line (from 0) and the line count of a function within the script
// of the namespace that defines it; false when it has none.
bool outline_function_lines(pocket* function, uint32_t* first, uint32_t* count);
// The same for the member the name node names, of the kind (OK_DFN: only a
// dfn's entry; OK_FUNCTION: any).
bool outline_node_lines(pocket* node, unsigned kind, uint32_t* first, uint32_t* count);
