// Component files: the free space, held in the file as two AVL trees over
// the same nodes (by address and by size, equal sizes chained off one tree
// member), with best-fit allocation and freeing that merges neighbours.
#include "cfile.h"

// While nonzero, an allocation from the tail of a file without journaling writes no zeros for the
// new node, but leaves the node's place and length in the two variables below for the record's own
// write to cover.
int cf_defer_growth = 0;
uint64_t cf_growth_at = 0, cf_growth_length = 0;

namespace {

// Node words in memory: address; address tree left, right, balance; size;
// size tree left, right, balance; chain. Balance 0 left deeper, 1 right
// deeper, 2 even.
constexpr int W_SIZE = 4, W_CHAIN = 8;
// Word positions for tree t, where 0 is the address tree and 1 the size tree, so that one set of
// AVL routines serves both.
inline int LI(int t) { return t ? 5 : 1; }
inline int RI(int t) { return t ? 6 : 2; }
inline int BI(int t) { return t ? 7 : 3; }

// Reads one word through the cache. The pointer behind it is not kept, because a later lookup may
// evict the block and reuse its buffer.
uint64_t W(uint64_t a, int i) { return cf_node_get(a, 0)[i]; }
// Marks the node dirty only when the word really changes, so rebalancing that stores equal values
// causes no write.
void S(uint64_t a, int i, uint64_t v) {
    uint64_t* n = cf_node_get(a, 0);
    if (n[i] != v) cf_node_get(a, 1)[i] = v;
}
uint64_t key(int t, uint64_t a) { return t ? W(a, W_SIZE) : a; }

// Calling this counts as a change: it hands out a writable reference and marks the header dirty.
// Plain reads go through root_value.
uint64_t& root(int t) {
    cf_tie->header_dirty = 1;
    return t ? cf_tie->h.free_by_size : cf_tie->h.free_by_address;
}
uint64_t root_value(int t) { return t ? cf_tie->h.free_by_size : cf_tie->h.free_by_address; }

[[noreturn]] void damaged(int line) { cf_error(EN_DAMAGED, CM_FREE_TREE, line); }

// Regions come in whole words of the file's addresses (8 or 4 bytes).
inline uint64_t round_size(uint64_t n) {
    // Once freed, a region must hold its own tree node, so no region is smaller than one.
    if (n < cf_node_size(cf_tie)) n = cf_node_size(cf_tie);
    uint64_t unit = cf_tie->small ? 3 : 7;
    // Rounds up to the unit: with 8-byte words a request of 50 gives 57 & ~7 = 56.
    return (n + unit) & ~unit;
}

// Restores balance at r when its left side is two levels deeper. Returns the new top, which the
// caller must link in, and reports whether the subtree became lower than before the rotation.
uint64_t rotate_left_heavy(int t, uint64_t r, bool* height_changed) {
    int L = LI(t), R = RI(t), B = BI(t);
    uint64_t c = W(r, L);
    uint64_t bc = W(c, B);
    // Single rotation. An even child (2) arises only after a removal; the subtree then keeps its
    // height, and the two nodes end up leaning towards each other.
    if (bc == 0 || bc == 2) {
        S(r, L, W(c, R));
        S(c, R, r);
        S(r, B, bc == 0 ? 2 : 0);
        S(c, B, bc == 0 ? 2 : 1);
        *height_changed = bc == 0;
        return c;
    }
    // The child leans inwards, so its right child g rises over both and hands its two subtrees to
    // c and r.
    uint64_t g = W(c, R), bg = W(g, B);
    S(c, R, W(g, L));
    S(r, L, W(g, R));
    S(g, L, c);
    S(g, R, r);
    // The side that received g's shallower subtree is left leaning away from it. With bg 1, g's
    // left subtree is the short one, so c ends up left deeper (0) and r even.
    S(c, B, bg == 1 ? 0 : 2);
    S(r, B, bg == 0 ? 1 : 2);
    S(g, B, 2);
    *height_changed = true;
    return g;
}

// Mirror image of rotate_left_heavy, with the same return value and the same meaning of
// height_changed.
uint64_t rotate_right_heavy(int t, uint64_t r, bool* height_changed) {
    int L = LI(t), R = RI(t), B = BI(t);
    uint64_t c = W(r, R);
    uint64_t bc = W(c, B);
    if (bc == 1 || bc == 2) {
        S(r, R, W(c, L));
        S(c, L, r);
        S(r, B, bc == 1 ? 2 : 1);
        S(c, B, bc == 1 ? 2 : 0);
        *height_changed = bc == 1;
        return c;
    }
    uint64_t g = W(c, L), bg = W(g, B);
    S(c, L, W(g, R));
    S(r, R, W(g, L));
    S(g, R, c);
    S(g, L, r);
    S(c, B, bg == 0 ? 1 : 2);
    S(r, B, bg == 1 ? 0 : 2);
    S(g, B, 2);
    *height_changed = true;
    return g;
}

// Returns the new top of the subtree, and grew tells the caller whether its own balance must
// change. The node must arrive with zero links and balance 2, since it is hung in as it stands.
uint64_t insert(int t, uint64_t r, uint64_t n, bool* grew, int depth) {
    // An AVL tree this deep cannot occur in a file, so the bound turns a cycle of damaged links
    // into an error instead of endless recursion.
    if (depth > 64) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    if (!r) {
        *grew = true;
        return n;
    }
    int B = BI(t);
    bool hc;
    if (key(t, n) < key(t, r)) {
        uint64_t c = insert(t, W(r, LI(t)), n, grew, depth + 1);
        S(r, LI(t), c);
        if (*grew) {
            uint64_t b = W(r, B);
            // An even node now leans left and is one level higher, so grew stays true for the
            // parent. In the other two cases the old height is back and the climb stops; hc is
            // therefore not looked at.
            if (b == 2) S(r, B, 0);
            else if (b == 1) S(r, B, 2), *grew = false;
            else r = rotate_left_heavy(t, r, &hc), *grew = false;
        }
    } else {
        uint64_t c = insert(t, W(r, RI(t)), n, grew, depth + 1);
        S(r, RI(t), c);
        if (*grew) {
            uint64_t b = W(r, B);
            if (b == 2) S(r, B, 1);
            else if (b == 0) S(r, B, 2), *grew = false;
            else r = rotate_right_heavy(t, r, &hc), *grew = false;
        }
    }
    return r;
}

// Called when the left subtree has lost a level. A left-leaning node becomes even and is itself
// lower, an even one leans right at the same height, and a right-leaning one needs a rotation,
// which sets shrank itself.
uint64_t after_left_shrink(int t, uint64_t r, bool* shrank) {
    int B = BI(t);
    uint64_t b = W(r, B);
    if (b == 0) S(r, B, 2);
    else if (b == 2) S(r, B, 1), *shrank = false;
    else r = rotate_right_heavy(t, r, shrank);
    return r;
}
uint64_t after_right_shrink(int t, uint64_t r, bool* shrank) {
    int B = BI(t);
    uint64_t b = W(r, B);
    if (b == 1) S(r, B, 2);
    else if (b == 2) S(r, B, 0), *shrank = false;
    else r = rotate_left_heavy(t, r, shrank);
    return r;
}

// Unhooks the leftmost node and returns what remains of the subtree. The node's own words stay
// untouched, so the caller can still place it elsewhere.
uint64_t remove_min(int t, uint64_t r, bool* shrank, int depth) {
    if (depth > 64) damaged(__LINE__);
    uint64_t l = W(r, LI(t));
    if (!l) {
        *shrank = true;
        return W(r, RI(t));
    }
    S(r, LI(t), remove_min(t, l, shrank, depth + 1));
    if (*shrank) r = after_left_shrink(t, r, shrank);
    return r;
}

uint64_t remove(int t, uint64_t r, uint64_t n, bool* shrank, int depth) {
    // Reaching an empty link means the node is not in the tree that claims it.
    if (!r || depth > 64) damaged(__LINE__);
    if (r == n) {
        uint64_t l = W(r, LI(t)), rr = W(r, RI(t));
        if (!l || !rr) {
            *shrank = true;
            return l ? l : rr;
        }
        // With two children, the node's successor m, the leftmost on the right, takes its place.
        // It is located first because remove_min returns the remaining subtree and not the node
        // taken out.
        uint64_t m = rr;
        for (int d = depth; W(m, LI(t)); d++) {
            if (d > 64) damaged(__LINE__);
            m = W(m, LI(t));
        }
        uint64_t balance = W(r, BI(t));
        uint64_t right = remove_min(t, rr, shrank, depth + 1);
        // These stores must follow remove_min, which still reads m's old right link. m inherits
        // the balance of r, corrected next if the right side became lower.
        S(m, LI(t), l);
        S(m, RI(t), right);
        S(m, BI(t), balance);
        if (*shrank) m = after_right_shrink(t, m, shrank);
        return m;
    }
    uint64_t kn = key(t, n), kr = key(t, r);
    // Each tree holds a key once, equal sizes being chained, so the same key on another node means
    // damage.
    if (kn == kr) damaged(__LINE__);
    if (kn < kr) {
        S(r, LI(t), remove(t, W(r, LI(t)), n, shrank, depth + 1));
        if (*shrank) r = after_left_shrink(t, r, shrank);
    } else {
        S(r, RI(t), remove(t, W(r, RI(t)), n, shrank, depth + 1));
        if (*shrank) r = after_right_shrink(t, r, shrank);
    }
    return r;
}

void tree_insert(int t, uint64_t n) {
    bool grew = false;
    // The new top is computed before the root is assigned, so an error on the way down leaves the
    // header's root as it was.
    uint64_t r = insert(t, root_value(t), n, &grew, 0);
    root(t) = r;
}
void tree_remove(int t, uint64_t n) {
    bool shrank = false;
    uint64_t r = remove(t, root_value(t), n, &shrank, 0);
    root(t) = r;
}

// The node of the key, with the nodes of the next larger and next smaller key
// and the parent of the one found.
struct search_result {
    // With found 0, larger and smaller are the true neighbours of the key. With a match they are
    // just the last ancestors passed on each side, so callers use them only after a miss.
    uint64_t found, parent, larger, smaller;
    int side;  // of found under parent: 0 left, 1 right
};
// For sizes 48, 64 and 96 with 64 on top, looking for 80 passes 64 (smaller) and 96 (larger) and
// ends with found 0, so larger is the best fit.
search_result search(int t, uint64_t k) {
    search_result s{0, 0, 0, 0, 0};
    uint64_t r = root_value(t), parent = 0;
    int side = 0;
    for (int depth = 0; r; depth++) {
        if (depth > 64) damaged(__LINE__);
        uint64_t kr = key(t, r);
        if (k == kr) {
            s.found = r, s.parent = parent, s.side = side;
            return s;
        }
        parent = r;
        if (k < kr) s.larger = r, side = 0, r = W(r, LI(t));
        else s.smaller = r, side = 1, r = W(r, RI(t));
    }
    return s;
}

// Parent 0 means that the node is the top of the tree, whose link is the root in the header.
void set_link(int t, uint64_t parent, int side, uint64_t v) {
    if (!parent) root(t) = v;
    else S(parent, side ? RI(t) : LI(t), v);
}

// Size-tree membership: equal sizes hang in a chain off one tree member.
void size_add(uint64_t n) {
    search_result s = search(1, W(n, W_SIZE));
    if (!s.found) {
        // A size not yet present: the node becomes a leaf of the tree with an empty chain.
        S(n, 5, 0), S(n, 6, 0), S(n, 7, 2), S(n, W_CHAIN, 0);
        tree_insert(1, n);
        return;
    }
    uint64_t r = s.found;
    // The newcomer takes over the member's place, links and balance, so nothing needs rebalancing.
    // The old member becomes the first chained node. Freeing A, B and C of one size gives member C
    // with the chain B, A.
    set_link(1, s.parent, s.side, n);
    S(n, 5, W(r, 5)), S(n, 6, W(r, 6)), S(n, 7, W(r, 7));
    uint64_t head = W(r, W_CHAIN);
    S(n, W_CHAIN, r);
    // In a chained node word 5 is the previous node, word 6 the next, and all ones in the chain
    // word marks it as no tree member.
    S(r, 5, n), S(r, 6, head), S(r, 7, 0), S(r, W_CHAIN, CF_ALL_ONES);
    if (head) S(head, 5, r);
}

void unchain(uint64_t x) {
    uint64_t prev = W(x, 5), next = W(x, 6);
    // The first chained node hangs from the member's chain word, the later ones from word 6 of
    // their predecessor.
    if (W(prev, W_CHAIN) != CF_ALL_ONES) S(prev, W_CHAIN, next);
    else S(prev, 6, next);
    if (next) S(next, 5, prev);
}

// Must run while the node is still cached or on disk with its old size, since both the search and
// the tree removal go by that size.
void size_remove(uint64_t m, bool reuse) {
    if (W(m, W_CHAIN) == CF_ALL_ONES) {
        unchain(m);
        return;
    }
    uint64_t c = W(m, W_CHAIN);
    if (c && reuse) {
        // the first chained node takes the member's place
        search_result s = search(1, W(m, W_SIZE));
        if (s.found != m) damaged(__LINE__);
        uint64_t next = W(c, 6);
        S(c, 5, W(m, 5)), S(c, 6, W(m, 6)), S(c, 7, W(m, 7)), S(c, W_CHAIN, next);
        if (next) S(next, 5, c);
        set_link(1, s.parent, s.side, c);
        return;
    }
    // Without reuse the member leaves the tree with full rebalancing, and the first chained node
    // then goes in again as a new leaf, carrying the rest of the chain.
    tree_remove(1, m);
    if (c) {
        uint64_t next = W(c, 6);
        S(c, W_CHAIN, next), S(c, 5, 0), S(c, 6, 0), S(c, 7, 2);
        if (next) S(next, 5, c);
        tree_insert(1, c);
    }
}

}  // namespace

// Walks the address tree to one end: side 0 gives the region with the lowest address, any other
// value the one with the highest.
uint64_t cf_free_tree_last(uint64_t r, int side) {
    if (!r) return 0;
    for (int depth = 0;; depth++) {
        if (depth > 64) damaged(__LINE__);
        uint64_t next = W(r, side ? 2 : 1);
        if (!next) return r;
        r = next;
    }
}

void cf_free_init(uint64_t address) {
    // Mode 3 makes a dirty node without reading the file, which may hold nothing at this address
    // yet.
    uint64_t* n = cf_node_get(address, 3);
    n[0] = address;
    n[1] = n[2] = n[5] = n[6] = n[8] = 0;
    n[3] = n[7] = 2;
    // One region covers everything up to the end of the address space, not of the file, so growth
    // is just allocation from this tail.
    n[4] = cf_space_end(cf_tie) - address;
    cf_tie->h.free_by_address = cf_tie->h.free_by_size = address;
    cf_tie->h.journal_position = address;
    cf_tie->header_dirty = 1;
}

uint64_t cf_alloc_space(uint64_t length) {
    uint64_t want = round_size(length);
    search_result s = search(1, want);
    // An exact fit leaves no remainder. The node is dropped from the cache so that its image
    // cannot later be written over the caller's data.
    if (s.found) {
        uint64_t a = s.found;
        size_remove(a, true);
        tree_remove(0, a);
        cf_node_drop(a);
        return a;
    }
    if (!s.larger) cf_error(EN_FULL, CM_INSUFFICIENT, __LINE__);
    uint64_t chosen = s.larger;
    uint64_t e = W(chosen, W_SIZE);
    uint64_t node = cf_node_size(cf_tie);
    // A split must leave room for the remainder's node. With a node of 48 bytes, a request of 96
    // cannot use a region of 120, so one of at least 144 is sought instead.
    if (e < want + node) {
        search_result s2 = search(1, want + node);
        chosen = s2.found ? s2.found : s2.larger;
        if (!chosen) cf_error(EN_FULL, CM_INSUFFICIENT, __LINE__);
        e = W(chosen, W_SIZE);
    }
    uint64_t a = chosen, g = a + want;
    // This is the tail region. Its remainder's node may lie past the end of the file, so room and
    // size limit are checked before any tree is touched.
    if (a + e == cf_space_end(cf_tie)) {
        tie_record* t = cf_tie;
        // a file of 32-bit addresses ends before 4 GB
        if (g + node > cf_space_end(t)) cf_error(EN_FULL, CM_INSUFFICIENT, __LINE__);
        if (t->journaling) {
            if (!t->small && t->h.size_limit && t->h.size_limit != CF_ALL_ONES && g + node > t->h.size_limit)
                cf_error(EN_FULL, CM_LIMIT, __LINE__);
        } else if (cf_defer_growth) {
            // the record's write grows the file, one call for both; a failure
            // gives the space back through the operation's clean-up
            if (t->h.size_limit && t->h.size_limit != CF_ALL_ONES && g + node > t->h.size_limit)
                cf_error(EN_FULL, CM_LIMIT, __LINE__);
            cf_growth_at = g, cf_growth_length = node;
        } else {
            // the file grows before anything changes, so a full disk changes nothing
            uint8_t zeros[CF_NODE] = {};
            cf_write_at(g, zeros, node, CM_INSUFFICIENT);
        }
    }
    // The size tree must let go of the node while it still has its old size and address.
    size_remove(a, true);
    search_result s3 = search(0, a);
    if (s3.found != a) damaged(__LINE__);
    // Brings the node into the cache, because cf_node_rekey stops with a system error when it is
    // not there.
    cf_node_get(a, 0);
    // The remainder can stand in the same place of the address tree, as no other region lies
    // between a and g. Taking 96 from a region of 400 at 1000 returns 1000 and leaves 304 at 1096.
    set_link(0, s3.parent, s3.side, g);
    cf_node_rekey(a, g);
    S(g, W_SIZE, e - want);
    S(g, 5, 0), S(g, 6, 0), S(g, 7, 2), S(g, W_CHAIN, 0);
    size_add(g);
    cf_tie->header_dirty = 1;
    return a;
}

void cf_free_space(uint64_t address, uint64_t length) {
    // the tail region reaches the end of the address space exactly
    uint64_t end = cf_space_end(cf_tie);
    // Near the end of the space rounding up could run past it, so a length within the last unit
    // takes everything. With 103 bytes left, a length of 97 counts as 103, where rounding would
    // give 104.
    uint64_t size = length >= end - address - (cf_tie->small ? 3 : 7) ? end - address : round_size(length);
    search_result s = search(0, address);
    // A region that already starts here would mean freeing the same space twice.
    if (s.found) cf_error(EN_DAMAGED, CM_FREE_SPACE, __LINE__);
    uint64_t p = s.smaller, n = s.larger;
    bool merge_n = n && address + size == n && W(n, W_SIZE) != 0;
    bool merge_p = p && p + W(p, W_SIZE) == address;
    // Neighbours leave both trees and the cache before the joined node is made. Freeing 48 at 1096
    // between 96 at 1000 and 200 at 1144 gives one region of 344 at 1000.
    if (merge_n) {
        uint64_t ns = W(n, W_SIZE);
        size_remove(n, false);
        tree_remove(0, n);
        cf_node_drop(n);
        size += ns;
    }
    if (merge_p) {
        uint64_t ps = W(p, W_SIZE);
        size_remove(p, false);
        tree_remove(0, p);
        cf_node_drop(p);
        address = p;
        size += ps;
    }
    // The pointer is filled in before any other lookup can evict the buffer; size_add then sets
    // the size tree words.
    uint64_t* node = cf_node_get(address, 3);
    node[0] = address;
    node[1] = node[2] = 0;
    node[3] = 2;
    node[4] = size;
    size_add(address);
    tree_insert(0, address);
    cf_tie->header_dirty = 1;
}

// Takes length bytes at the start of the free region at the address; the
// rest of the region stays free.
void cf_take_region(uint64_t address, uint64_t length) {
    uint64_t want = round_size(length);
    uint64_t size = W(address, W_SIZE);
    if (size < want) damaged(__LINE__);
    // Size tree first, then address tree, then the cache, for the same reasons as in an
    // allocation.
    size_remove(address, true);
    tree_remove(0, address);
    cf_node_drop(address);
    if (size > want) cf_free_space(address + want, size - want);
    cf_tie->header_dirty = 1;
}

uint64_t cf_free_size(uint64_t address) { return W(address, W_SIZE); }

// The size of the free region starting at the address, 0 when none does.
uint64_t cf_free_find(uint64_t address) {
    search_result s = search(0, address);
    return s.found ? W(s.found, W_SIZE) : 0;
}
