// The shared-constant table: an AVL tree of six-word nodes under the header in
// root slot 5, each node holding one canonical constant array.
#pragma once
#include "pocket.h"

// Node words: 3 left, 4 right, 5 the array (counted). An empty link is 0.
// Every link counts one reference on the node it leads to.
constexpr uint64_t CONST_NODE_FLAGS = 0xC001;          // kind 1, class bits 0xC
constexpr uint64_t CONST_HEADER_FLAGS = 0x4000001;     // kind 1, bit 26
constexpr unsigned CONST_BALANCE_SHIFT = 25;           // bits 25-26
constexpr uint64_t CONST_BALANCE_MASK = 3ull << CONST_BALANCE_SHIFT;
constexpr uint64_t CONST_OUT_OF_TREE = 2ull << CONST_BALANCE_SHIFT;

// What a lookup finds when nothing equal is in the table. It lives outside the
// heap and is never stored in a link.
extern pocket* const constant_nil;

constexpr int CONSTANT_LOOKUP = 0, CONSTANT_INSERT = 1;
// The node holding the canonical array equal to the given one: with
// CONSTANT_INSERT a node is made when there is none (the table then holds the
// array itself); a lookup gives constant_nil instead. The array is squeezed
// and its slack bits cleared first. The result is not counted for the caller.
// Interning may allocate, so the caller's own pointer to the array may be
// stale afterwards: read it back from where it is held.
pocket* constant_intern(int mode, pocket* array);
// 1 when b is smaller than a, -1 when greater, 0 when equal. A forwarding
// pocket stands for the array it forwards to; a missing array is the smallest.
int constant_compare(pocket* a, pocket* b);
// Release rule of six-word nodes (and of the header).
void constant_remove(pocket* node);
uint64_t constant_table_bytes();
// System error 169 unless the tree is in strictly increasing order.
void constant_table_check();
// After a workspace load or copy: every array normalised, the tree sorted,
// duplicates dropped (their holders keep them), rebuilt balanced, checked, and
// the registered constants (root slot 6) interned again.
void constant_table_rebuild();
// Puts a table that is out of order back in order; references that
// pocket lists hold to nodes dropped as duplicates move to the kept node.
void constant_resort();
// Clears the bits of the block after the last element of a simple array.
void clear_slack_bits(pocket* p);
