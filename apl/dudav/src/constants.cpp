// The shared-constant table: interning arrays into an AVL tree ordered by a
// total order over their words, taking nodes out when their holders go, and
// rebuilding the tree when a load may have changed the order.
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
static inline pocket* at(word w) { return as_pocket(w); }

// Balance: right height less left height, -1, 0 or 1.
static inline int balance(pocket* n) {
    unsigned b = unsigned(n->flags >> CONST_BALANCE_SHIFT) & 3;
    return b == 3 ? -1 : int(b);
}
static inline void set_balance(pocket* n, int b) {
    n->flags = (n->flags & ~CONST_BALANCE_MASK) | (uint64_t(b & 3) << CONST_BALANCE_SHIFT);
}
static inline bool out_of_tree(pocket* n) { return (n->flags & CONST_BALANCE_MASK) == CONST_OUT_OF_TREE; }
static inline void mark_out_of_tree(pocket* n) {
    n->flags = (n->flags & ~CONST_BALANCE_MASK) | CONST_OUT_OF_TREE;
}
static inline bool is_header(pocket* n) { return (n->flags & 0xF000) == 0; }
// In the older, threaded form of the table a right link with this bit leads
// to the in-order successor (the header after the last node), not to a child.
constexpr uint64_t THREAD_BIT = 0x800;
static inline word child_right(pocket* n) { return (n->flags & THREAD_BIT) ? 0 : right(n); }

static bool is_constant_node(const pocket* p) {
    return p->size_words == -6 && (p->flags & 0xF00F) == CONST_NODE_FLAGS;
}

static pocket* table_header() {
    word h = root_slot(RS_CONST_TREE);
    return h >= SMALL_VALUE_LIMIT ? at(h) : nullptr;
}

// ---- order ----

// A forwarding pocket stands for the array in its first payload word.
static inline pocket* forwarded(pocket* p) {
    if (!p || pocket_kind_of(p) != KIND_PLACEHOLDER) return p;
    word v = pword(p, 3);
    return v >= SMALL_VALUE_LIMIT ? at(v) : nullptr;
}

int constant_compare(pocket* a, pocket* b) {
    a = forwarded(a);
    b = forwarded(b);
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

// ---- normalising an array before it is ordered ----

// The element count, or false for a shape whose product overflows (damage
// that the heap check reports; the table leaves such an array as it is).
static bool element_count(pocket* p, uint64_t* n) {
    uint64_t r = 1;
    unsigned rank = pocket_rank(p);
    for (unsigned i = 0; i < rank; i++)
        if (__builtin_mul_overflow(r, p->w[i], &r)) return false;
    *n = r;
    return true;
}

// The bytes of the block after the last element, and the bits after the last
// Boolean element in its byte (mask of the bits to keep). False when the
// elements fill whole words or the shape is unusable.
struct slack_span {
    uint8_t* partial;   // the byte holding the last Boolean element, or null
    uint8_t keep;       // bits of that byte to keep
    uint8_t* from;      // first whole byte after the elements
    uint8_t* to;        // end of the block
};

static bool find_slack(pocket* p, slack_span* s) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    unsigned bytes;
    switch (t) {
    case ET_BOOLEAN: bytes = 0; break;
    // char8 is cleared too, so that equal texts intern alike whatever their width history
    case ET_CHAR8: case ET_INT8: case ET_WCHAR8: bytes = 1; break;
    case ET_INT16: case ET_WCHAR16: bytes = 2; break;
    case ET_INT32: case ET_WCHAR32: bytes = 4; break;
    default: return false;  // elements fill whole words
    }
    uint64_t n;
    if (!element_count(p, &n)) return false;
    uint8_t* data = static_cast<uint8_t*>(pocket_data(p));
    uint8_t* end = reinterpret_cast<uint8_t*>(pw(p) + pocket_block_words(p));
    uint64_t room = uint64_t(end - data);
    s->partial = nullptr;
    s->keep = 0xFF;
    uint64_t used;
    if (t == ET_BOOLEAN) {
        used = n >> 3;
        if (used + ((n & 7) != 0) > room) return false;
        if (n & 7) {
            s->partial = data + used;
            s->keep = uint8_t(0xFF00 >> (n & 7));
            used++;
        }
    } else {
        if (n > room / bytes) return false;
        used = n * bytes;
    }
    s->from = data + used;
    s->to = end;
    return true;
}

static bool has_slack(pocket* p) {
    slack_span s;
    if (!find_slack(p, &s)) return false;
    if (s.partial && (*s.partial & ~s.keep)) return true;
    for (uint8_t* b = s.from; b < s.to; b++)
        if (*b) return true;
    return false;
}

void clear_slack_bits(pocket* p) {
    slack_span s;
    if (!find_slack(p, &s)) return;
    if (s.partial) *s.partial &= s.keep;
    if (s.from < s.to) memset(s.from, 0, size_t(s.to - s.from));
}

// Squeezed and slack-free; nothing here allocates or signals.
static void normalise(pocket* a) {
    uint64_t n;
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !element_count(a, &n)) return;
    squeeze_array(a);
    clear_slack_bits(a);
}

// ---- rotations ----

// Rebalances the subtree at *lp, which leans toward d by two. Returns true
// when the subtree's height went down by one.
static bool rotate_toward(word* lp, int d) {
    pocket* n = at(*lp);
    pocket* c = at(side(n, d));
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
    pocket* g = at(side(c, -d));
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
    pocket* n = at(*lp);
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
    pocket* n = at(*lp);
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

// ---- interning ----

// Links a node made beforehand where its array belongs; nothing here allocates.
static void insert(word* lp, pocket* node, bool& grew) {
    if (*lp == 0) {
        *lp = as_word(node);
        grew = true;
        return;
    }
    pocket* n = at(*lp);
    int c = constant_compare(array_of(node), array_of(n));
    insert(&side(n, c), node, grew);
    if (grew) grew = grown_on(lp, c);
}

static pocket* lookup(pocket* array) {
    pocket* h = table_header();
    pocket* n = h ? at(pword(h, 3)) : nullptr;
    while (n) {
        int c = constant_compare(array, array_of(n));
        if (c == 0) return n;
        n = at(c < 0 ? left(n) : child_right(n));
    }
    return nullptr;
}

pocket* constant_intern(int mode, pocket* array) {
    normalise(array);
    // A squeeze refused because a walk is still reading the array leaves it
    // wide: it must not be narrowed later while the tree orders it by its words.
    if (pocket_kind_of(array) == KIND_SIMPLE_ARRAY && !(array->flags & (FLAG_SQUEEZED | FLAG_NO_SQUEEZE)))
        array->flags |= FLAG_NO_SQUEEZE;
    pocket* found = lookup(array);
    if (found) return found;
    if (mode != CONSTANT_INSERT || !table_header()) return constant_nil;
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
    insert(&pword(table_header(), 3), node, grew);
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
    pocket* n = at(*lp);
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
    pocket* n = at(*lp);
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

// Unlinks an in-tree node and drops the tree's count on it; its holders keep it.
static void take_out(pocket* node) {
    pocket* header = table_header();
    if (!header) system_error(166);
    bool shrank = false;
    remove_from(&pword(header, 3), node, shrank);
    mark_out_of_tree(node);
    if (node->ref_count) node->ref_count--;
}

// Drops the tree below a header that is going: nodes that still have holders
// stay valid, out of the tree.
static void drop_subtree(word w) {
    if (!w) return;
    pocket* n = at(w);
    drop_subtree(left(n));
    drop_subtree(right(n));
    left(n) = right(n) = 0;
    mark_out_of_tree(n);
    if (--n->ref_count == 0) free_node(n);
}

void constant_remove(pocket* node) {
    if (node == constant_nil) {
        node->ref_count = 1;  // a lookup's answer, counted and released by someone
        return;
    }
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
    take_out(node);
    if (node->ref_count == 0) free_node(node);
}

// ---- walking ----

// Deepest path of an AVL tree of 2^64 nodes is below this; a deeper path is
// damage.
constexpr int MAX_TREE_DEPTH = 100;

// Visits the nodes in order without recursion; false when a path is too deep
// or `visit` says stop.
template <typename F>
static bool in_order(word root, F visit) {
    word stack[MAX_TREE_DEPTH];
    int sp = 0;
    word w = root;
    for (;;) {
        while (w) {
            if (sp == MAX_TREE_DEPTH) return false;
            stack[sp++] = w;
            w = left(at(w));
        }
        if (sp == 0) return true;
        w = stack[--sp];
        if (!visit(at(w))) return false;
        w = child_right(at(w));
    }
}

static bool strictly_increasing(word root) {
    pocket* prev = nullptr;
    return in_order(root, [&](pocket* n) {
        pocket* a = array_of(n);
        if (prev && constant_compare(a, prev) != 1) return false;
        prev = a;
        return true;
    });
}

void constant_table_check() {
    pocket* h = table_header();
    if (h && !strictly_increasing(pword(h, 3))) system_error(169);
}

uint64_t constant_table_bytes() {
    pocket* h = table_header();
    if (!h) return 0;
    uint64_t n = 0;
    in_order(pword(h, 3), [&](pocket*) {
        n++;
        return true;
    });
    return n * 6 * 8;
}

// ---- rebuilding ----
//
// The tree is flattened into a list linked through the right words, sorted,
// cleared of duplicates and built again balanced. None of these steps
// allocates or signals, so the table is never left half-built; every node
// keeps the one count of the link that leads to it throughout.

// The older form threads the last node's right link back to the header.
static bool threaded_form(pocket* header) {
    uint64_t limit = uint64_t(g_heap.end - g_heap.start) / 6 + 2;
    for (word w = pword(header, 3); w >= SMALL_VALUE_LIMIT && limit; w = right(at(w)), limit--)
        if (w == as_word(header)) return true;
    return false;
}

// A list head on the stack, shaped as a node so that the same link words serve.
struct list_head {
    word words[6];
    pocket* node() { return reinterpret_cast<pocket*>(words); }
};

// Threaded form: successors through the threads; each thread's count goes
// and the parent links become the list links. Returns the node count.
static uint64_t flatten_threaded(pocket* header, pocket* head) {
    uint64_t n = 0;
    pocket* tail = head;
    word x = pword(header, 3);
    pword(header, 3) = 0;
    if (x) while (left(at(x))) x = left(at(x));
    while (x && x != as_word(header)) {
        pocket* node = at(x);
        // the successor, before anything changes
        word next;
        if (node->flags & THREAD_BIT) {
            next = right(node);
            if (next >= SMALL_VALUE_LIMIT) at(next)->ref_count--;
        } else {
            next = right(node);
            if (next) while (left(at(next))) next = left(at(next));
        }
        node->flags &= ~THREAD_BIT;
        left(node) = right(node) = 0;
        right(tail) = x;
        tail = node;
        n++;
        x = next;
    }
    return n;
}

// The balanced form: right rotations turn it into a vine. Returns the count.
static uint64_t flatten_tree(pocket* header, pocket* head) {
    right(head) = pword(header, 3);
    pword(header, 3) = 0;
    uint64_t n = 0;
    pocket* tail = head;
    word rest = right(tail);
    while (rest) {
        pocket* r = at(rest);
        if (!left(r)) {
            tail = r;
            rest = right(r);
            n++;
        } else {
            word l = left(r);
            left(r) = right(at(l));
            right(at(l)) = rest;
            rest = l;
            right(tail) = l;
        }
    }
    return n;
}

static uint64_t flatten(pocket* header, pocket* head) {
    memset(head, 0, 6 * sizeof(word));
    uint64_t n = threaded_form(header) ? flatten_threaded(header, head) : flatten_tree(header, head);
    for (word w = right(head); w; w = right(at(w))) mark_out_of_tree(at(w));
    return n;
}

// Bottom-up merge sort of the list by the arrays' order (stable).
static void sort_list(pocket* head, uint64_t n) {
    for (uint64_t width = 1; width < n; width <<= 1) {
        word p = right(head);
        word* tail = &right(head);
        while (p) {
            word q = p;
            uint64_t ps = 0;
            while (ps < width && q) q = right(at(q)), ps++;
            uint64_t qs = width;
            while (ps || (qs && q)) {
                word e;
                if (!ps) e = q, q = right(at(q)), qs--;
                else if (!qs || !q) e = p, p = right(at(p)), ps--;
                else if (constant_compare(array_of(at(p)), array_of(at(q))) <= 0) e = p, p = right(at(p)), ps--;
                else e = q, q = right(at(q)), qs--;
                *tail = e;
                tail = &right(at(e));
            }
            p = q;
        }
        *tail = 0;
    }
}

// The first of each equal pair leaves the list for `dropped`; returns the count left.
static uint64_t drop_duplicates(pocket* head, uint64_t n, pocket* dropped) {
    word* link = &right(head);
    while (*link) {
        pocket* x = at(*link);
        word y = right(x);
        if (y && constant_compare(array_of(x), array_of(at(y))) == 0) {
            *link = y;
            right(x) = right(dropped);
            right(dropped) = as_word(x);
            n--;
        } else {
            link = &right(x);
        }
    }
    return n;
}

// Left rotations down the right spine (one compression pass).
static void compress(pocket* head, uint64_t count) {
    pocket* scanner = head;
    for (uint64_t i = 0; i < count; i++) {
        pocket* child = at(right(scanner));
        right(scanner) = right(child);
        scanner = at(right(scanner));
        right(child) = left(scanner);
        left(scanner) = as_word(child);
    }
}

static int set_balances(word w) {
    if (!w) return 0;
    pocket* n = at(w);
    int hl = set_balances(left(n));
    int hr = set_balances(right(n));
    set_balance(n, hr - hl);
    return 1 + (hl > hr ? hl : hr);
}

static void build_balanced(pocket* head, uint64_t n) {
    uint64_t full = 1;  // the largest 2^j - 1 not above n
    while (full * 2 + 1 <= n) full = full * 2 + 1;
    if (n == 0) full = 0;
    compress(head, n - full);
    for (uint64_t m = full / 2; m >= 1; m /= 2) compress(head, m);
    set_balances(right(head));
}

// Nodes dropped as duplicates lose the list's count; holders keep the rest.
static void release_dropped(pocket* dropped) {
    word w = right(dropped);
    right(dropped) = 0;
    while (w) {
        pocket* x = at(w);
        word next = right(x);
        right(x) = 0;
        word link = w;
        release_slot(&link);
        w = next;
    }
}

// Flatten, optionally normalise, sort, drop duplicates, build, store.
// Returns true when duplicates were dropped.
static bool reorder(pocket* header, bool normalise_arrays) {
    list_head head, dropped;
    uint64_t n = flatten(header, head.node());
    for (word w = right(head.node()); w; w = right(at(w))) {
        at(w)->flags &= ~(uint64_t(1) << 27);
        if (!normalise_arrays) continue;
        pocket* a = array_of(at(w));
        if (!a) continue;
        if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY) a->flags &= ~FLAG_NO_SQUEEZE;
        normalise(a);
    }
    sort_list(head.node(), n);
    memset(dropped.words, 0, sizeof dropped.words);
    n = drop_duplicates(head.node(), n, dropped.node());
    build_balanced(head.node(), n);
    pword(header, 3) = right(head.node());
    bool any = right(dropped.node()) != 0;
    release_dropped(dropped.node());
    return any;
}

// The registered constants' arrays as interning leaves them: low flag bits
// only (a simple array also squeezed) and nothing after the last element.
// Other records among them (the empty namespace) keep their flags: their
// upper bits are their class, not stray state.
static bool registered_normal(pocket* a) {
    if (!pocket_is_array(a)) return true;
    uint64_t high = a->flags & ~uint64_t(0xFFF) & ~FLAG_MAPPED;
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) return high == 0;
    return high == FLAG_SQUEEZED && !has_slack(a);
}

static void reintern_registered() {
    word l = root_slot(RS_CONST_LIST);
    if (l < SMALL_VALUE_LIMIT) return;
    uint64_t count = (at(l)->flags >> 4) & 0xFFF;
    for (uint64_t k = count; k-- > 0;) {
        pocket* list = at(root_slot(RS_CONST_LIST));
        word w = list->w[k];
        if (w < SMALL_VALUE_LIMIT || !is_constant_node(at(w))) continue;
        pocket* node = at(w);
        pocket* a = array_of(node);
        if (!a) continue;
        if (!registered_normal(a)) {
            // the array changes in place: it must not stay where the tree has it
            if (!out_of_tree(node)) take_out(node);
            a->flags &= 0xFFF | FLAG_MAPPED;
            normalise(a);
        }
        pocket* found = constant_intern(CONSTANT_INSERT, a);
        list = at(root_slot(RS_CONST_LIST));
        if (as_word(found) == list->w[k]) continue;
        word old = list->w[k];
        list->w[k] = as_word(add_ref(found));
        release_slot(&old);
    }
    // The shared 0, 1 and empty vectors follow the list's first four entries,
    // and only with arrays of the right value.
    constant_list_refresh_shared();
}

void constant_table_rebuild() {
    pocket* header = table_header();
    if (!header) return;
    reorder(header, true);
    constant_table_check();
    reintern_registered();
}

// Re-sorting after the class outline code: references that lists hold to
// nodes dropped as duplicates move to the node the tree keeps.
static void redirect_list_entries(pocket* q, void*) {
    if (pocket_kind_of(q) != KIND_POCKET_LIST) return;
    uint64_t n = (q->flags >> 4) & 0xFFF;
    if (n > pocket_block_words(q) - 3) n = pocket_block_words(q) - 3;
    for (uint64_t i = 0; i < n; i++) {
        word w = q->w[i];
        if (w < SMALL_VALUE_LIMIT || !is_constant_node(at(w)) || !out_of_tree(at(w))) continue;
        pocket* found = lookup(array_of(at(w)));
        if (!found) system_error(250);
        q->w[i] = as_word(add_ref(found));
        release_slot(&w);
    }
}

void constant_resort() {
    pocket* header = table_header();
    if (!header) return;
    if (!threaded_form(header) && strictly_increasing(pword(header, 3))) return;
    if (reorder(header, false)) heap_for_each_pocket(redirect_list_entries, nullptr);
}
