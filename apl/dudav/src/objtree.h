// The object tree of root slot 25: the objects one walk has met, each found
// by its source, its recorded value, its ordinal and an object attached later.
#pragma once
#include <cstdint>
#include "pocket.h"

// Node words: each tree takes four (left, right, key, balance) from its
// position; word 3 links every node, newest first, from the root.
constexpr unsigned OT_NEXT = 3;
constexpr unsigned OT_SOURCE = 4, OT_VALUE = 8, OT_ORDINAL = 12, OT_ATTACHED = 16;
constexpr unsigned OT_WORDS = 20;
constexpr uint64_t OT_FLAGS = 0x8005;
inline word& ot_left(pocket* n, unsigned tree) { return pword(n, tree); }
inline word& ot_right(pocket* n, unsigned tree) { return pword(n, tree + 1); }
inline word& ot_key(pocket* n, unsigned tree) { return pword(n, tree + 2); }
inline word& ot_balance(pocket* n, unsigned tree) { return pword(n, tree + 3); }

// Leaves in the slot the value to record for the object the slot held.
using object_tree_convert = void (*)(word* slot);

// -1 for an object met the first time (its node made, `convert` called when
// given); else how many objects were first met after it, and the slot then
// holds the node's attached object or value.
int64_t object_tree_intern(object_tree_convert convert, word* slot);
// The same for an object held elsewhere, recorded as itself.
int64_t object_tree_intern(pocket* object);
void object_tree_find(word object, word value);
void object_tree_for_each(void (*fn)(pocket* node, void* data), void* data);
void object_tree_clear();
word object_tree_object_at(uint64_t distance);  // 0 when none
pocket* object_tree_node_at(uint64_t distance);
bool object_tree_contains(word object);
bool object_tree_maps_to_itself(word value);
pocket* object_tree_root();
pocket* object_tree_node_new();
word object_tree_node_object(pocket* node);
void object_tree_node_release(pocket* node, void* = nullptr);
// The node whose source is the object, or null; its ordinal.
pocket* object_tree_node_of(word source);
inline uint64_t object_tree_ordinal(pocket* node) { return ot_key(node, OT_ORDINAL); }
uint64_t object_tree_count();

// One tree's search and insertion, the tree chosen by its word position.
pocket* tree_find_at(pocket* start, word key, unsigned tree);
pocket* tree_find_ordinal(pocket* start, uint64_t ordinal);
void tree_insert_at(pocket* root, pocket* node, unsigned tree);
bool avl_insert(word* link, pocket* node, unsigned tree);
void avl_rotate(word* link, unsigned tree);
