// The shared-constant table: interning arrays into an AVL tree ordered by a
// total order over their words, and taking nodes out when their holders go.
#include <cstring>
#include "constants.h"
#include "root.h"
#include "heap.h"
#include "error.h"

// Stands for "nothing equal" in lookups. Links never hold it: an empty link
// is 0, which the walkers and the workspace file pass by.
static word nil_block[6] = {uint64_t(-6), 1, CONST_NODE_FLAGS | CONST_OUT_OF_TREE, 0, 0, 0};
pocket* const constant_nil = reinterpret_cast<pocket*>(nil_block);

static inline word& left(pocket* n) { return pword(n, 3); }
static inline word& right(pocket* n) { return pword(n, 4); }
static inline word& side(pocket* n, int d) { return pword(n, d < 0 ? 3 : 4); }
static inline pocket* array_of(pocket* n) { return as_pocket(pword(n, 5)); }

// Balance: right height less left height, -1, 0 or 1.
static inline int balance(pocket* n) {
    unsigned b = unsigned(n->flags >> CONST_BALANCE_SHIFT) & 3;
    return b == 3 ? -1 : int(b);
}
static inline void set_balance(pocket* n, int b) {
    n->flags = (n->flags & ~CONST_BALANCE_MASK) | (uint64_t(b & 3) << CONST_BALANCE_SHIFT);
}
static inline bool out_of_tree(pocket* n) { return (n->flags & CONST_BALANCE_MASK) == CONST_OUT_OF_TREE; }
static inline bool is_header(pocket* n) { return (n->flags & 0xF000) == 0; }

// ---- order ----

int constant_compare(pocket* a, pocket* b) {
    if (a == b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    // the longer block (smaller size word) is the greater array
    if (a->size_words != b->size_words) return a->size_words < b->size_words ? 1 : -1;
    uint64_t n = pocket_block_words(a);
    const word* x = pw(a);
    const word* y = pw(b);
    for (uint64_t i = 2; i < n; i++)
        if (x[i] != y[i]) return x[i] > y[i] ? 1 : -1;
    return 0;
}

void clear_slack_bits(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return;
    unsigned t = pocket_type(p);
    unsigned bytes;
    switch (t) {
    case ET_BOOLEAN: bytes = 0; break;
    case ET_CHAR8: case ET_INT8: case ET_WCHAR8: bytes = 1; break;
    case ET_INT16: case ET_WCHAR16: bytes = 2; break;
    case ET_INT32: case ET_WCHAR32: bytes = 4; break;
    default: return;  // elements fill whole words
    }
    unsigned rank = pocket_rank(p);
    uint64_t n = shape_product_checked(rank, p->w);
    uint8_t* data = reinterpret_cast<uint8_t*>(p->w + rank);
    uint8_t* end = reinterpret_cast<uint8_t*>(pw(p) + pocket_block_words(p));
    uint64_t used;
    if (t == ET_BOOLEAN) {
        used = n >> 3;
        if (n & 7) {
            data[used] &= uint8_t(0xFF00 >> (n & 7));
            used++;
        }
    } else {
        used = n * bytes;
    }
    if (data + used < end) memset(data + used, 0, size_t(end - (data + used)));
}

// ---- rotations ----

// Rebalances the subtree at *lp, which leans toward d by two. Returns true
// when the subtree's height went down by one.
static bool rotate_toward(word* lp, int d) {
    pocket* n = as_pocket(*lp);
    pocket* c = as_pocket(side(n, d));
    int cb = balance(c);
    if (cb != -d) {
        side(n, d) = side(c, -d);
        side(c, -d) = as_word(n);
        *lp = as_word(c);
        if (cb == d) {
            set_balance(n, 0);
            set_balance(c, 0);
            return true;
        }
        set_balance(n, d);
        set_balance(c, -d);
        return false;
    }
    pocket* g = as_pocket(side(c, -d));
    int gb = balance(g);
    side(c, -d) = side(g, d);
    side(n, d) = side(g, -d);
    side(g, d) = as_word(c);
    side(g, -d) = as_word(n);
    *lp = as_word(g);
    set_balance(n, gb == d ? -d : 0);
    set_balance(c, gb == -d ? d : 0);
    set_balance(g, 0);
    return true;
}

// Side d of *lp grew by one: returns true when the subtree grew.
static bool grown_on(word* lp, int d) {
    pocket* n = as_pocket(*lp);
    int b = balance(n);
    if (b == 0) {
        set_balance(n, d);
        return true;
    }
    if (b == -d) {
        set_balance(n, 0);
        return false;
    }
    rotate_toward(lp, d);
    return false;
}

// Side s of *lp shrank by one: returns true when the subtree shrank.
static bool shrunk_on(word* lp, int s) {
    pocket* n = as_pocket(*lp);
    int b = balance(n);
    if (b == s) {
        set_balance(n, 0);
        return true;
    }
    if (b == 0) {
        set_balance(n, -s);
        return false;
    }
    return rotate_toward(lp, -s);
}

// ---- insertion ----

// Links a node made beforehand where its array belongs; nothing here allocates.
static void insert(word* lp, pocket* node, bool& grew) {
    if (*lp == 0) {
        *lp = as_word(node);
        grew = true;
        return;
    }
    pocket* n = as_pocket(*lp);
    int c = constant_compare(array_of(node), array_of(n));
    insert(&side(n, c), node, grew);
    if (grew) grew = grown_on(lp, c);
}

static pocket* lookup(pocket* array) {
    word h = root_slot(RS_CONST_TREE);
    pocket* n = h ? as_pocket(pword(as_pocket(h), 3)) : nullptr;
    while (n) {
        int c = constant_compare(array, array_of(n));
        if (c == 0) return n;
        n = as_pocket(side(n, c));
    }
    return nullptr;
}

pocket* constant_intern(int mode, pocket* array) {
    squeeze_array(array);
    clear_slack_bits(array);
    pocket* found = lookup(array);
    if (found) return found;
    if (mode != CONSTANT_INSERT || !root_slot(RS_CONST_TREE)) return constant_nil;
    // the node is made before the tree changes, so a failing or moving
    // allocation leaves the tree as it was
    temps_node hold;
    temps_push(&hold, add_ref(array));
    word* b = getspace(6);
    pocket* node = reinterpret_cast<pocket*>(b);
    node->ref_count = 1;  // the link that receives it
    node->flags = CONST_NODE_FLAGS;
    b[3] = b[4] = 0;
    b[5] = hold.pocket;   // the hold's count passes to the node
    temps_pop(&hold);
    bool grew = false;
    insert(&pword(as_pocket(root_slot(RS_CONST_TREE)), 3), node, grew);
    return node;
}

// ---- removal ----

static void free_node(pocket* n) {
    if (left(n) || right(n)) system_error(167);
    release_slot(&pword(n, 5));
    heap_free_block(pw(n));
}

// Takes the rightmost node out of the subtree at *lp.
static pocket* detach_max(word* lp, bool& shrank) {
    pocket* n = as_pocket(*lp);
    if (right(n)) {
        pocket* m = detach_max(&right(n), shrank);
        if (shrank) shrank = shrunk_on(lp, 1);
        return m;
    }
    *lp = left(n);
    left(n) = 0;
    shrank = true;
    return n;
}

static void remove_from(word* lp, pocket* target, bool& shrank) {
    pocket* n = as_pocket(*lp);
    if (!n) system_error(166);
    int c = n == target ? 0 : constant_compare(array_of(target), array_of(n));
    if (c != 0) {
        remove_from(&side(n, c), target, shrank);
        if (shrank) shrank = shrunk_on(lp, c);
        return;
    }
    if (n != target) system_error(166);
    if (!left(n)) {
        *lp = right(n);
        shrank = true;
    } else if (!right(n)) {
        *lp = left(n);
        shrank = true;
    } else {
        // the in-order predecessor takes the node's place and balance
        bool s = false;
        pocket* p = detach_max(&left(n), s);
        left(p) = left(n);
        right(p) = right(n);
        set_balance(p, balance(n));
        *lp = as_word(p);
        shrank = s ? shrunk_on(lp, -1) : false;
    }
    left(n) = right(n) = 0;
}

// Drops the tree below a header that is going: nodes that still have holders
// stay valid, out of the tree.
static void drop_subtree(word w) {
    if (!w) return;
    pocket* n = as_pocket(w);
    drop_subtree(left(n));
    drop_subtree(right(n));
    left(n) = right(n) = 0;
    n->flags = (n->flags & ~CONST_BALANCE_MASK) | CONST_OUT_OF_TREE;
    if (--n->ref_count == 0) free_node(n);
}

void constant_remove(pocket* node) {
    if (is_header(node)) {
        if (node->ref_count != 0) return;
        word root = pword(node, 3);
        pword(node, 3) = 0;
        drop_subtree(root);
        heap_free_block(pw(node));
        return;
    }
    if (out_of_tree(node)) {
        if (node->ref_count != 0) return;
        if (left(node) || right(node)) system_error(168);
        free_node(node);
        return;
    }
    // only the tree's own link is left
    pocket* header = as_pocket(root_slot(RS_CONST_TREE));
    if (!header) system_error(166);
    bool shrank = false;
    remove_from(&pword(header, 3), node, shrank);
    if (node->ref_count) node->ref_count--;  // the tree's link
    if (node->ref_count == 0) free_node(node);
    else node->flags = (node->flags & ~CONST_BALANCE_MASK) | CONST_OUT_OF_TREE;
}

static uint64_t count_nodes(word w) {
    if (!w) return 0;
    return 1 + count_nodes(left(as_pocket(w))) + count_nodes(right(as_pocket(w)));
}

uint64_t constant_table_bytes() {
    word h = root_slot(RS_CONST_TREE);
    return h ? count_nodes(pword(as_pocket(h), 3)) * 6 * 8 : 0;
}
