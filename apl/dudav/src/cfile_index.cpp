// Component files: the 16-way index tree from component slots to record
// addresses. It grows on the right as components are appended and sheds
// blocks on either side as they are dropped.
#include "cfile.h"

namespace {

// Each level uses four bits of the slot: 0x123 has digit 3 at level 0, 2 at level 1 and 1 at level
// 2.
inline unsigned digit(uint64_t slot, int level) { return unsigned(slot >> (4 * level)) & 15; }
inline cf_header& H() { return cf_tie->h; }

// The blocks on the way to a slot, blocks[k] at level k from the bottom;
// false when the way is broken.
bool path(uint64_t slot, uint64_t* blocks) {
    // Depth 0 is an empty tree, and eight levels cover all 32 bits of a slot, which is also the
    // size of the callers' arrays.
    int depth = H().depth;
    if (depth == 0 || depth > 8) return false;
    // Refuses slots beyond the tree's reach, whose upper digits would otherwise be ignored and
    // lead to another slot's entry.
    if (depth < 8 && slot >> (4 * depth)) return false;
    uint64_t a = H().index_root;
    for (int k = depth - 1; k >= 0; k--) {
        blocks[k] = a;
        if (!a) return false;
        if (k > 0) a = cf_index_get(a, 0)[digit(slot, k)];
    }
    return true;
}

uint64_t new_block() {
    uint64_t a = cf_alloc_space(cf_index_size(cf_tie));
    cf_index_get(a, 3);
    return a;
}

void free_block(uint64_t a) {
    // The cached image goes first, so that it cannot be written later over the free node that
    // takes this space.
    cf_index_drop(a);
    cf_free_space(a, cf_index_size(cf_tie));
}

void free_tree(uint64_t a, int depth) {
    if (!a) return;
    if (depth > 1) {
        // The entries are copied out because the recursion uses the same cache and may reuse this
        // block's buffer.
        uint64_t entries[16];
        for (int i = 0; i < 16; i++) entries[i] = cf_index_get(a, 0)[i];
        for (int i = 0; i < 16; i++) free_tree(entries[i], depth - 1);
    }
    free_block(a);
}

}  // namespace

uint32_t cf_slot(uint32_t component) {
    if (component > CF_MAX_COMPONENT) return component;
    // Computed in 64 bits: a result below zero wraps to a huge number and is capped like one that
    // is too large. With first component 5 in slot 3, component 7 is in slot 5.
    uint64_t s = uint64_t(component) - H().first_component + H().first_slot;
    return s >= CF_MAX_COMPONENT ? CF_MAX_COMPONENT : uint32_t(s);
}

uint64_t cf_index_lookup(uint32_t slot) {
    uint64_t blocks[8];
    // A broken way and an empty entry both read as 0, so callers cannot tell them apart here.
    if (!path(slot, blocks)) return 0;
    return cf_index_get(blocks[0], 0)[digit(slot, 0)];
}

void cf_index_set(uint32_t slot, uint64_t address) {
    uint64_t blocks[8];
    if (!path(slot, blocks)) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    cf_index_get(blocks[0], 1)[digit(slot, 0)] = address;
}

// Counts the blocks an insertion at this slot will need, then allocates and frees that much as a
// rehearsal, so that lack of space shows before the tree changes. Slot 0x100 at depth 2 needs
// three: two for its zero digits and one new root.
void cf_index_grow_check(uint32_t slot) {
    int depth = H().depth;
    uint64_t count = 0;
    for (int k = 0; k < depth && digit(slot, k) == 0; k++) count++;
    if (depth == 0 || (depth < 8 && uint64_t(slot) >> (4 * depth))) count++;
    if (!count) return;
    uint64_t a = cf_alloc_space(count * cf_index_size(cf_tie));
    cf_free_space(a, count * cf_index_size(cf_tie));
}

// Expects slots in ascending order: a zero digit means that a new block starts at that level. The
// value climbs through new blocks until a nonzero digit finds an existing block to hold it.
void cf_index_insert(uint64_t address, uint32_t slot) {
    int depth = H().depth;
    uint64_t value = address;
    uint64_t blocks[8];
    bool have_path = depth && path(slot, blocks);
    for (int k = 0; k < depth; k++) {
        unsigned d = digit(slot, k);
        if (d != 0) {
            if (!have_path) {
                // the way down exists above this level only
                uint64_t a = H().index_root;
                for (int j = depth - 1; j > k; j--) a = cf_index_get(a, 0)[digit(slot, j)];
                if (!a) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
                cf_index_get(a, 1)[d] = value;
            } else {
                cf_index_get(blocks[k], 1)[d] = value;
            }
            return;
        }
        uint64_t b = new_block();
        cf_index_get(b, 1)[0] = value;
        value = b;
    }
    // No existing block could take the value, so a new root holds the old tree as entry 0 and the
    // new branch as entry 1. In an empty tree this puts the first record in slot 1.
    uint64_t r = new_block();
    uint64_t* e = cf_index_get(r, 1);
    e[0] = H().index_root;
    e[1] = value;
    H().index_root = r;
    H().depth = uint8_t(depth + 1);
    cf_tie->header_dirty = 1;
}

// Empties the slot's entry and returns the record address it held; the record's own space is left
// to the caller. The boundary is the digit whose removal empties a block: 15 when dropping from
// the front, 0 from the end.
uint64_t cf_index_clear(uint32_t slot, int boundary) {
    uint64_t blocks[8];
    if (!path(slot, blocks)) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    int depth = H().depth;
    uint64_t* e = cf_index_get(blocks[0], 1);
    uint64_t record = e[digit(slot, 0)];
    e[digit(slot, 0)] = 0;
    // Stops below the root, which is cf_index_shrink's to remove.
    for (int k = 0; k < depth - 1 && int(digit(slot, k)) == boundary; k++) {
        // this block is empty now
        uint64_t* parent = cf_index_get(blocks[k + 1], 1);
        parent[digit(slot, k + 1)] = 0;
        free_block(blocks[k]);
    }
    return record;
}

void cf_index_shrink() {
    cf_header& h = H();
    if (h.next_component == h.first_component) {
        free_tree(h.index_root, h.depth);
        h.index_root = 0;
        h.depth = 0;
        // Matches cf_index_insert, which puts the first record of an empty tree in entry 1.
        h.first_slot = 1;
        cf_tie->header_dirty = 1;
        return;
    }
    for (;;) {
        if (!h.index_root || !h.depth) return;
        uint64_t* e = cf_index_get(h.index_root, 0);
        int c = 0;
        while (c < 16 && !e[c]) c++;
        // Moves the root's entries down over the empty ones in front and lowers first_slot by the
        // slots skipped. At depth 2 with three empty entries that is 3 << 4 = 48.
        if (c > 0 && c < 16) {
            e = cf_index_get(h.index_root, 1);
            for (int i = 0; i + c < 16; i++) e[i] = e[i + c];
            for (int i = 16 - c; i < 16; i++) e[i] = 0;
            h.first_slot -= uint32_t(uint64_t(c) << (4 * (h.depth - 1)));
            cf_tie->header_dirty = 1;
        }
        e = cf_index_get(h.index_root, 0);
        // The entries are contiguous from 0 now, so a used entry 1 means that the root still has
        // more than one branch. Otherwise its only child becomes the root and the loop tries
        // again.
        if (e[1]) return;
        if (h.depth == 1) return;
        uint64_t child = e[0];
        if (!child) return;
        free_block(h.index_root);
        h.index_root = child;
        h.depth--;
        cf_tie->header_dirty = 1;
    }
}

// The block and entry that hold a slot's record address.
bool cf_index_locate(uint32_t slot, uint64_t* block, int* entry) {
    uint64_t blocks[8];
    // Gives the bottom block and the position in it, whether or not the entry is filled.
    if (!path(slot, blocks)) return false;
    *block = blocks[0];
    *entry = int(digit(slot, 0));
    return true;
}
