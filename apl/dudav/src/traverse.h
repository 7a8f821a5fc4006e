// The generic walk over every pocket reachable from a value, driven by a table
// of where each pocket kind keeps its references; and object size built on it.
#pragma once
#include <cstdint>
#include "pocket.h"

// Caller routines. `slot` is a register-like slot {pocket, cursor, aux} that
// holds the pocket reached; `before` returns the mask for this pocket and its
// children (0 stops the walk below it).
using trav_before_fn = uint64_t (*)(word* slot, uint64_t depth, uint64_t mask, word context);
using trav_after_fn = word (*)(word* slot, uint64_t depth, uint64_t mask, word context);

// Mask bits beyond the kind bits 0-15.
constexpr uint64_t TRAV_TREE_BIT = 1ull << 1;       // walk symbol-tree nodes (toggled by the tree hooks)
constexpr uint64_t TRAV_RESUME = 1ull << 22;        // resume a walk whose frames are on the SI
constexpr uint64_t TRAV_WORK_BLOCK = 1ull << 24;    // the caller wants a tree work block
constexpr uint64_t TRAV_VIA_DFN_HEAD = 1ull << 27;  // child reached through a dfn frame's first fields
constexpr uint64_t TRAV_RESORT = 1ull << 28;        // re-sort each symbol tree once
constexpr uint64_t TRAV_RESORTED = 1ull << 29;
constexpr uint64_t TRAV_VIA_SYSVARS = 1ull << 32;   // child reached through a namespace's word 6

// Masks in use.
constexpr uint64_t TRAV_MASK_NESTED = 0x80;
constexpr uint64_t TRAV_MASK_NESTED_TOKENS = 0x280;
constexpr uint64_t TRAV_MASK_OBJECT_SIZE = 0x7E0;

word traverse_apply(trav_before_fn before, trav_after_fn after, word* slot, uint64_t mask, word context);

// One record of the descriptor table; records of one key stand together.
struct traversal_descriptor {
    uint32_t key;
    uint32_t (*refine)(pocket* p);
    uint64_t offset;  // bytes
    uint64_t (*offset_fn)(pocket* p, uint64_t offset);
    uint64_t count;
    uint64_t (*count_fn)(pocket* p, uint64_t offset, uint64_t count);
    void (*after)(word* slot, pocket* parent, uint64_t offset);
    uint64_t (*step)(pocket* p, uint64_t offset);
};

void trav_store_back(word* slot, pocket* parent, uint64_t offset);
const traversal_descriptor* trav_index_lookup(uint32_t key);
void trav_index_build();
void trav_check_table();

// The traversal frame: class 5, kind 0x0B, one counted payload word.
constexpr unsigned MK_TRAVERSAL = 0x0B;
constexpr int TF_POCKET = 5, TF_MASK = 6, TF_RECORD = 7, TF_OFFSET = 8, TF_REMAIN = 9, TF_DEPTH = 10,
              TF_CONTEXT = 11;

// ---- object size ----
uint64_t object_size_of(pocket* node);
uint64_t object_size_walk(trav_before_fn before);
uint64_t object_size_count(word* slot, uint64_t depth, uint64_t mask, word context);
uint64_t object_size_count_arrays_once(word* slot, uint64_t depth, uint64_t mask, word context);
int64_t record_size_shallow(pocket* record);   // in (negative) size words
extern uint64_t object_size_deepest;            // largest depth the arrays-once variant met
// The scratch slot that holds the value measured.
constexpr int OBJECT_SIZE_REGISTER = 11;

// File size in bytes of an external variable (⎕XT); empty: 0.
extern uint64_t (*xt_file_size_hook)(pocket* placeholder);

// Every reference to `from` in the heap and the root area becomes one to
// `to`, the counts moving with them; `from` is never freed here, so its
// caller holds it and lets it go afterwards.
void replace_references_everywhere(word from, word to);
