// The object tree of root slot 25: nodes in the workspace heap, four
// height-balanced trees over them (source, value, ordinal, attached object)
// and a list of all nodes, so that a walk meets each shared object once.
#include "objtree.h"
#include <initializer_list>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "root.h"

namespace {

constexpr int E_ATTACHED_TWICE = 427, E_BALANCE = 423;

pocket* tree_root_or_null() {
    word r = root_slot(RS_OBJECT_TREE);
    return is_pocket_word(r) ? as_pocket(r) : nullptr;
}

inline word counted(word w) {
    if (is_pocket_word(w)) add_ref(as_pocket(w));
    return w;
}

inline void drop_cell(word* cell) {
    word w = *cell;
    *cell = 0;
    release_word(w);
}

// The root's keys are sentinels: real keys go right of 0 and left of the count.
inline word* first_link(pocket* root, word key, unsigned tree) {
    return key < ot_key(root, tree) ? &ot_left(root, tree) : &ot_right(root, tree);
}

}  // namespace

pocket* object_tree_node_new() {
    word* b = getspace(OT_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | OT_FLAGS;
    for (unsigned i = 3; i < OT_WORDS; i++) b[i] = 0;
    return reinterpret_cast<pocket*>(b);
}

pocket* object_tree_root() {
    if (pocket* r = tree_root_or_null()) return r;
    pocket* r = object_tree_node_new();
    root_slot(RS_OBJECT_TREE) = as_word(r);
    return r;
}

uint64_t object_tree_count() {
    pocket* r = tree_root_or_null();
    return r ? ot_key(r, OT_ORDINAL) : 0;
}

pocket* tree_find_at(pocket* start, word key, unsigned tree) {
    word at = *first_link(start, key, tree);
    while (at) {
        pocket* n = as_pocket(at);
        word k = ot_key(n, tree);
        if (k == key) return n;
        at = key < k ? ot_left(n, tree) : ot_right(n, tree);
    }
    return nullptr;
}

pocket* tree_find_ordinal(pocket* start, uint64_t ordinal) { return tree_find_at(start, ordinal, OT_ORDINAL); }

void avl_rotate(word* link, unsigned tree) {
    pocket* n = as_pocket(*link);
    int64_t side = int64_t(ot_balance(n, tree)) < 0 ? -1 : 1;  // the heavy side
    word& n_out = side < 0 ? ot_left(n, tree) : ot_right(n, tree);
    pocket* c = as_pocket(n_out);
    int64_t cb = int64_t(ot_balance(c, tree));
    if (cb == side) {
        // single rotation: the links trade places, so no count changes
        word& c_in = side < 0 ? ot_right(c, tree) : ot_left(c, tree);
        n_out = c_in;
        c_in = as_word(n);
        *link = as_word(c);
        ot_balance(n, tree) = 0;
        ot_balance(c, tree) = 0;
        return;
    }
    if (cb != -side) system_error(E_BALANCE);
    word& c_in = side < 0 ? ot_right(c, tree) : ot_left(c, tree);
    pocket* g = as_pocket(c_in);
    word& g_toward = side < 0 ? ot_left(g, tree) : ot_right(g, tree);
    word& g_away = side < 0 ? ot_right(g, tree) : ot_left(g, tree);
    int64_t gb = int64_t(ot_balance(g, tree));
    n_out = g_away;
    c_in = g_toward;
    g_away = as_word(n);
    g_toward = as_word(c);
    *link = as_word(g);
    ot_balance(n, tree) = 0;
    ot_balance(c, tree) = 0;
    if (gb == side) ot_balance(n, tree) = word(-gb);
    else if (gb != 0) ot_balance(c, tree) = word(-gb);
    ot_balance(g, tree) = 0;
}

// True while the subtree under *link has grown by one level.
bool avl_insert(word* link, pocket* node, unsigned tree) {
    if (!*link) {
        *link = as_word(add_ref(node));
        return true;
    }
    pocket* n = as_pocket(*link);
    bool left = ot_key(node, tree) < ot_key(n, tree);
    if (!avl_insert(left ? &ot_left(n, tree) : &ot_right(n, tree), node, tree)) return false;
    int64_t b = int64_t(ot_balance(n, tree)) + (left ? -1 : 1);
    ot_balance(n, tree) = word(b);
    if (b == 0) return false;
    if (b == 1 || b == -1) return true;
    avl_rotate(link, tree);
    return false;
}

void tree_insert_at(pocket* root, pocket* node, unsigned tree) {
    avl_insert(first_link(root, ot_key(node, tree), tree), node, tree);
}

word object_tree_node_object(pocket* node) {
    word a = ot_key(node, OT_ATTACHED);
    return a ? a : ot_key(node, OT_VALUE);
}

int64_t object_tree_intern(object_tree_convert convert, word* slot) {
    temps_node held;
    temps_push(&held, nullptr);
    pocket* root = object_tree_root();
    int64_t result = -1;
    if (pocket* found = tree_find_at(root, *slot, OT_SOURCE)) {
        held.pocket = as_word(add_ref(found));
        word now = counted(object_tree_node_object(found));
        drop_cell(slot);
        *slot = now;
        result = int64_t(ot_key(root, OT_ORDINAL) - ot_key(found, OT_ORDINAL) - 1);
    } else {
        held.pocket = as_word(object_tree_node_new());
        ot_key(as_pocket(held.pocket), OT_SOURCE) = counted(*slot);
        if (convert) convert(slot);
        // allocation above may have moved the heap: read everything afresh
        pocket* node = as_pocket(held.pocket);
        root = as_pocket(root_slot(RS_OBJECT_TREE));
        ot_key(node, OT_VALUE) = counted(*slot);
        ot_key(node, OT_ORDINAL) = ot_key(root, OT_ORDINAL)++;
        pword(node, OT_NEXT) = pword(root, OT_NEXT);  // the root's link passes on
        pword(root, OT_NEXT) = as_word(add_ref(node));
        tree_insert_at(root, node, OT_SOURCE);
        tree_insert_at(root, node, OT_VALUE);
        tree_insert_at(root, node, OT_ORDINAL);
    }
    temps_pop(&held);
    release_word(held.pocket);
    return result;
}

int64_t object_tree_intern(pocket* object) {
    temps_node t;
    temps_push(&t, add_ref(object));
    int64_t r = object_tree_intern(nullptr, &t.pocket);
    temps_pop(&t);
    release_word(t.pocket);
    return r;
}

void object_tree_find(word object, word value) {
    pocket* root = tree_root_or_null();
    if (!root) return;
    pocket* node = tree_find_at(root, value, OT_VALUE);
    if (!node) return;
    if (ot_key(node, OT_ATTACHED)) system_error(E_ATTACHED_TWICE);
    ot_key(node, OT_ATTACHED) = counted(object);
    tree_insert_at(root, node, OT_ATTACHED);
}

void object_tree_for_each(void (*fn)(pocket* node, void* data), void* data) {
    if (!tree_root_or_null()) return;
    temps_node at;
    temps_push(&at, nullptr);
    for (word w = root_slot(RS_OBJECT_TREE); is_pocket_word(w);) {
        at.pocket = as_word(add_ref(as_pocket(w)));
        fn(as_pocket(at.pocket), data);
        pocket* n = as_pocket(at.pocket);  // it may have moved
        n->ref_count--;                     // the list still holds it
        at.pocket = 0;
        w = pword(n, OT_NEXT);
    }
    temps_pop(&at);
}

void object_tree_node_release(pocket* node, void*) {
    drop_cell(&ot_key(node, OT_SOURCE));
    drop_cell(&ot_key(node, OT_VALUE));
    drop_cell(&ot_key(node, OT_ATTACHED));
    for (unsigned tree : {OT_SOURCE, OT_VALUE, OT_ORDINAL, OT_ATTACHED}) {
        drop_cell(&ot_left(node, tree));
        drop_cell(&ot_right(node, tree));
    }
}

void object_tree_clear() {
    // the trees may link nodes both ways: cut them first, then the list
    // goes with the root
    object_tree_for_each(object_tree_node_release, nullptr);
    release_slot(&root_slot(RS_OBJECT_TREE));
}

pocket* object_tree_node_at(uint64_t distance) {
    pocket* root = tree_root_or_null();
    if (!root) return nullptr;
    return tree_find_ordinal(root, ot_key(root, OT_ORDINAL) - distance - 1);
}

word object_tree_object_at(uint64_t distance) {
    pocket* n = object_tree_node_at(distance);
    return n ? object_tree_node_object(n) : 0;
}

pocket* object_tree_node_of(word source) {
    pocket* root = tree_root_or_null();
    return root ? tree_find_at(root, source, OT_SOURCE) : nullptr;
}

bool object_tree_contains(word object) {
    pocket* root = tree_root_or_null();
    if (!root) return false;
    return tree_find_at(root, object, OT_ATTACHED) || tree_find_at(root, object, OT_VALUE);
}

bool object_tree_maps_to_itself(word value) {
    pocket* root = tree_root_or_null();
    pocket* n = root ? tree_find_at(root, value, OT_VALUE) : nullptr;
    return n && ot_key(n, OT_SOURCE) == value;
}
