// Symbol trees: the right-threaded search trees that hold a namespace's names,
// with search, insertion, vine flattening, rebalancing, removal, release and
// the line name table of the tokeniser.
#include <cstdlib>
#include <algorithm>
#include "isolate.h"
#include "names.h"
#include "heap.h"
#include "error.h"
#include "exec.h"
#include "namecache.h"
#include "treestamp.h"

// The node the latest symbol_lookup ended at, before links were followed, so it can be the link
// itself while the caller receives the name it designates. It is null after a miss that inserted
// nothing.
pocket* last_found_node = nullptr;
// Goes up when a node or header is created, a node is removed or a whole tree is dropped.
// Relinking by a rebalance alone leaves it as it was.
uint64_t g_tree_stamp = 1;
// Goes up only through note_leaving, so creating a node does not touch it.
uint64_t g_shared_tree_stamp = 1;

// A node leaving the tree its owner word names (or that tree going): only
// the trees of live instances and of dead namespaces leave the shared stamp
// as it was.
static void note_leaving(word owner) {
    // With no owner word nothing shows that the tree belonged to an instance, so the shared stamp
    // moves. The same caution applies below to an owner that is no namespace reference.
    if (!is_pocket_word(owner)) {
        g_shared_tree_stamp++;
        return;
    }
    pocket* r = as_pocket(owner);
    word t = pword(r, REF_TARGET);
    // a dead namespace's reference, cut as it died
    if ((r->flags & 0xFFFF) == (NS_REF_FLAGS & ~uint64_t(0xFF0)) && !is_pocket_word(t)) return;
    if (!is_namespace_ref(r)) {
        g_shared_tree_stamp++;
        return;
    }
    if (!is_pocket_word(t)) return;
    pocket* ns = as_pocket(t);
    if ((ns->flags & 0xFFFF) != NS_RECORD_FLAGS || !(ns_flags(ns) & NSF_INSTANCE)) g_shared_tree_stamp++;
}
// Total block words of the header and the nodes left in the tree that symtree_to_vine flattened
// last.
uint64_t symtree_words = 0;

// Indexed by name class, so the positions matter: 9 gives Namespace and 15 gives Session. Classes
// without a text of their own, such as the link class 13, hold an empty string.
const char16_t* const name_class_table[16] = {
    u"Undefined", u"Label", u"Variable", u"Function", u"Operator", u"", u"", u"Method",
    u"Property", u"Namespace", u"", u"", u"", u"", u"", u"Session",
};

// ---- small link helpers ----
// Every link holds one count on its target; these keep the counts exact
// while the shape changes. A count may touch 0 for a moment, so they never
// release anything.
static inline void link_drop(word w) {
    if (w) as_pocket(w)->ref_count--;
}
// Points a link field at another node, or at none when to is null, and moves the count with it.
// The thread flag is not touched: a caller that turns a child link into a thread, or back, must
// set or clear SN_THREAD itself.
static inline void relink(pocket* n, int field, pocket* to) {
    word old = pword(n, field);
    if (old == as_word(to)) return;
    if (to) to->ref_count++;
    pword(n, field) = as_word(to);
    link_drop(old);
}
static inline pocket* tree_header() { return as_pocket(root_slot(RS_CURRENT_TREE)); }

// ---- comparison ----
// Sought text (counted, any character width) against a node's zero-terminated
// 16-bit name; the end of a text sorts before any character.
template <typename T>
static int compare_name(const void* text, const char16_t* name, uint64_t n) {
    const T* t = static_cast<const T*>(text);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = uint32_t(t[i]);
        uint32_t m = name[i];
        // The end of the name is tested before the characters, so a longer text stops at the
        // terminator instead of reading past it. "ABC" against "AB" gives 1 here at i = 2; "AB"
        // against "ABC" runs the loop out and gives -1 below.
        if (m == 0) return 1;
        if (c != m) return c < m ? -1 : 1;
    }
    return name[n] == 0 ? 0 : -1;
}
using compare_fn = int (*)(const void*, const char16_t*, uint64_t);
static compare_fn compare_for(unsigned type) {
    switch (type) {
    case ET_WCHAR16: return compare_name<uint16_t>;
    case ET_WCHAR32: return compare_name<uint32_t>;
    default: return compare_name<uint8_t>;   // char8 and wchar8
    }
}
static int compare_nodes(pocket* a, pocket* b) {
    const char16_t* x = sn_name(a);
    const char16_t* y = sn_name(b);
    while (*x && *x == *y) x++, y++;
    return int(uint16_t(*x)) - int(uint16_t(*y));
}

// Follows class-13 links to the name they designate.
pocket* follow_links(pocket* node) {
    // A link's value is either a node or a record whose word 5 holds one. With any other value the
    // walk stops and the link node itself is the answer. A null node passes straight through,
    // which symbol_lookup needs after a miss without insertion.
    while (node && sn_class(node) == NC_LINK) {
        word v = sn_value(node);
        if (!is_pocket_word(v)) break;
        pocket* t = as_pocket(v);
        unsigned k = pocket_kind_of(t);
        if (k == KIND_TREE_NODE) node = t;
        else if (k == KIND_INTERP_RECORD && is_pocket_word(pword(t, 5))) node = as_pocket(pword(t, 5));
        else break;
    }
    return node;
}

// Whether a text lies inside a pocket, and so moves with it.
static bool text_inside(const void* text, pocket* p) {
    const char* t = static_cast<const char*>(text);
    const char* b = reinterpret_cast<const char*>(p);
    return t >= b && t < b + pocket_block_words(p) * sizeof(word);
}

// ---- search ----
pocket* symbol_lookup(const void* text, uint64_t length, unsigned type, on_miss_fn on_miss, word context) {
    compare_fn cmp = compare_for(type);
    pocket* found;
restart:
    {
        pocket* node = tree_header();
        int descents = 0;
        for (;;) {
            int c = cmp(text, sn_name(node), length);
            if (c == 0) { found = node; break; }
            if (c < 0) {
                if (!pword(node, SN_LEFT)) { found = on_miss(node, -1, context, text, length, type); break; }
                node = sn_left(node);
            } else {
                // A thread leads to the successor, not to a child. Following it here would climb
                // back up the tree, so a thread on the right counts as an empty place.
                if (sn_is_thread(node)) { found = on_miss(node, 1, context, text, length, type); break; }
                node = sn_right(node);
            }
            if (++descents >= SYMTREE_MAX_DESCENT) {
                // The flattening may purge unused nodes; a context node stays
                // because the extra count makes it used.
                if (is_pocket_word(context)) as_pocket(context)->ref_count++;
                // Too deep a path is repaired during the search. The rebalance changes links and
                // may free nodes, so neither node nor the descent count means anything afterwards,
                // and the search starts again from the header.
                symtree_rebalance(tree_header());
                if (is_pocket_word(context)) as_pocket(context)->ref_count--;
                goto restart;
            }
        }
    }
    last_found_node = found;
    return follow_links(found);
}

// The miss routine of pure searches: nothing is inserted and the lookup gives null.
pocket* lookup_no_insert(pocket*, int, word, const void*, uint64_t, unsigned) { return nullptr; }

// The miss routine that inserts. It allocates a node for the text, gives it the current space's
// reference as owner and hangs it at the side of parent that the search found empty. The
// allocation can move blocks, so parent, context and text are fetched again after it.
pocket* new_symbol_node(pocket* parent, int direction, word context, const void* text, uint64_t length,
                        unsigned type) {
    // A name must fit 16-bit characters; the counted narrowing copy would
    // refuse it, and refusing it before the allocation leaves nothing behind.
    if (type == ET_WCHAR32) {
        const uint32_t* t = static_cast<const uint32_t*>(text);
        for (uint64_t i = 0; i < length; i++)
            if (t[i] > 0xFFFF) signal_error(ERR_DOMAIN, 0, 0, "char_macros", 214);
    }
    if (length == 7) [[unlikely]] note_isolate_name(text, type);
    // Parent and context are held where the compactor rewrites them; the text
    // moves with its context when it lies inside it (a text elsewhere stays put).
    temps_node hold_parent, hold_context;
    temps_push(&hold_parent, parent);
    parent->ref_count++;
    bool has_context = is_pocket_word(context) && text_inside(text, as_pocket(context));
    intptr_t text_offset = static_cast<const char*>(text) - reinterpret_cast<const char*>(context);
    if (has_context) {
        temps_push(&hold_context, as_pocket(context));
        as_pocket(context)->ref_count++;
    }
    // The fixed part already has room for four 16-bit units of name, terminator included. A length
    // of 3 adds 0 words, while a length of 4 adds 1, because its 10 bytes with the terminator need
    // a second word.
    uint64_t words = SN_FIXED_WORDS + (2 * length) / 8;
    word* b = getspace(words);
    if (has_context) {
        pocket* c = as_pocket(hold_context.pocket);
        c->ref_count--;
        text = reinterpret_cast<const char*>(c) + text_offset;
        temps_pop(&hold_context);
    }
    parent = as_pocket(hold_parent.pocket);
    parent->ref_count--;
    temps_pop(&hold_parent);

    pocket* node = reinterpret_cast<pocket*>(b);
    g_tree_stamp++;
    // This one count stands for the link the parent gets below, not for the caller.
    node->ref_count = 1;
    node->flags = KIND_TREE_NODE | SN_THREAD | SN_WIDE | SN_HAS_OWNER;
    b[SN_LEFT] = 0;
    b[SN_RIGHT] = 0;
    b[SN_VALUE] = 0;
    b[SN_OWNER] = 0;
    char16_t* name = sn_name(node);
    switch (type) {
    case ET_WCHAR16: {
        const uint16_t* t = static_cast<const uint16_t*>(text);
        for (uint64_t i = 0; i < length; i++) name[i] = t[i];
        break;
    }
    case ET_WCHAR32: {
        const uint32_t* t = static_cast<const uint32_t*>(text);
        for (uint64_t i = 0; i < length; i++) name[i] = char16_t(t[i]);
        break;
    }
    default: {
        const uint8_t* t = static_cast<const uint8_t*>(text);
        for (uint64_t i = 0; i < length; i++) name[i] = t[i];
        break;
    }
    }
    name[length] = 0;
    pocket* space = current_space();
    if (space && is_pocket_word(pword(space, NS_OWN_REF))) {
        b[SN_OWNER] = pword(space, NS_OWN_REF);
        as_pocket(b[SN_OWNER])->ref_count++;
    }
    // As a left child the node comes just before its parent, so its right link is a new thread to
    // the parent, with a new count. As a right child it comes just after, so it takes over the
    // parent's thread and the parent's right link becomes a real child link. Either way SN_THREAD,
    // set above, is right for the new node.
    if (direction < 0) {
        b[SN_RIGHT] = as_word(parent);
        parent->ref_count++;
        pword(parent, SN_LEFT) = as_word(node);
    } else {
        b[SN_RIGHT] = pword(parent, SN_RIGHT);   // the thread moves with its count
        parent->flags &= ~SN_THREAD;
        pword(parent, SN_RIGHT) = as_word(node);
    }
    return node;
}

// Searches another tree by making its header the current one for the length of the call; nothing
// is inserted. Unless any_member is set, a name without SN_ATTR30 counts as not found. The bit is
// read from the node that links lead to.
pocket* symbol_lookup_in_tree(pocket* header, const void* text, uint64_t length, unsigned type,
                              bool any_member) {
    word saved = root_slot(RS_CURRENT_TREE);
    root_slot(RS_CURRENT_TREE) = as_word(header);
    pocket* n = symbol_lookup(text, length, type, lookup_no_insert, 0);
    root_slot(RS_CURRENT_TREE) = saved;
    if (n && !any_member && !(n->flags & SN_ATTR30)) return nullptr;
    return n;
}

// Looks up a node's name in another tree. Nodes without SN_WIDE hold 8-bit names, so both the
// terminator scan and the element type follow that flag.
pocket* lookup_node_name_in_tree(pocket* header, pocket* node) {
    bool wide = node->flags & SN_WIDE;
    const char16_t* t = sn_name(node);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(t);
    uint64_t len = 0;
    while (wide ? t[len] : b[len]) len++;
    return symbol_lookup_in_tree(header, t, len, wide ? ET_WCHAR16 : ET_WCHAR8, true);
}

pocket* lookup_name_array(on_miss_fn on_miss, pocket* array) {
    if (!array || pocket_kind_of(array) != KIND_SIMPLE_ARRAY) return nullptr;
    unsigned type = pocket_type(array);
    if (type != ET_CHAR8 && type != ET_WCHAR8 && type != ET_WCHAR16 && type != ET_WCHAR32) return nullptr;
    unsigned rank = pocket_rank(array);
    // All elements are taken in storage order as one name, whatever the rank: a scalar gives 1
    // character, a 2 by 3 matrix gives 6.
    uint64_t count = 1;
    for (unsigned i = 0; i < rank; i++) count *= array->w[i];
    // The array goes along as context, so an inserting on_miss can find the text again if its
    // allocation moves the array.
    return symbol_lookup(pocket_data(array), count, type, on_miss, as_word(array));
}

pocket* lookup_trimmed_name(const char16_t* text, uint64_t length) {
    while (length && text[0] == u' ') text++, length--;
    while (length && text[length - 1] == u' ') length--;
    if (!length) return nullptr;
    // Names with a quad are not searched in the tree. The hook turns the text after the quad into
    // an index into the list of system variable nodes, and an index outside the list's length (12
    // bits of its flags) gives null.
    if (text[0] == u'⎕') {
        if (!system_variable_id_hook) return nullptr;
        int id = system_variable_id_hook(text + 1, ET_WCHAR16, length - 1);
        word list = root_slot(RS_SYSVAR_NAMES);
        if (id < 0 || !is_pocket_word(list)) return nullptr;
        pocket* l = as_pocket(list);
        if (uint64_t(id) >= ((l->flags >> 4) & 0xFFF)) return nullptr;
        return as_pocket(l->w[id]);
    }
    return symbol_lookup(text, length, ET_WCHAR16, lookup_no_insert, 0);
}

static uint64_t name_length(const char16_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

pocket* lookup_node_name(on_miss_fn on_miss, pocket* node) {
    const char16_t* name = sn_name(node);
    return symbol_lookup(name, name_length(name), ET_WCHAR16, on_miss, as_word(node));
}

// Finds or creates a zero-terminated name in the current tree. The context is the pocket the text
// may lie in. The result has links followed, so the attributes are set on the designated name, not
// on the link.
pocket* intern_name_text(bool wide, const void* text, pocket* context, unsigned bit30, unsigned bit28,
                         bool copy_attributes, const char16_t* translate) {
    pocket* n;
    if (wide) {
        const char16_t* t = static_cast<const char16_t*>(text);
        n = symbol_lookup(t, name_length(t), ET_WCHAR16, new_symbol_node, as_word(context));
    } else {
        // 8-bit names are translated to 16 bits into a scratch vector first.
        const uint8_t* t = static_cast<const uint8_t*>(text);
        uint64_t len = 0;
        while (t[len]) len++;
        if (context && !text_inside(t, context)) context = nullptr;
        intptr_t off = context ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(context) : 0;
        temps_node hold;
        if (context) { temps_push(&hold, context); context->ref_count++; }
        // This allocation can move the context and an 8-bit text inside it, hence the offset taken
        // before and the new address computed after.
        pocket* v = pocket_alloc(ET_WCHAR16, 1, len);
        if (context) {
            context = as_pocket(hold.pocket);
            context->ref_count--;
            temps_pop(&hold);
            t = reinterpret_cast<const uint8_t*>(context) + off;
        }
        uint16_t* d = static_cast<uint16_t*>(pocket_data(v));
        for (uint64_t i = 0; i < len; i++) d[i] = translate ? uint16_t(translate[t[i]]) : t[i];
        temps_node hv;
        temps_push(&hv, v);
        // The scratch vector is now the text's home and so the context. Insertion may move it, so
        // it is released through hv.pocket and not through v.
        n = symbol_lookup(pocket_data(as_pocket(hv.pocket)), len, ET_WCHAR16, new_symbol_node, hv.pocket);
        temps_pop(&hv);
        word w = hv.pocket;
        release_word(w);
    }
    if (n && copy_attributes && sn_class(n) != NC_UNDEFINED) {
        // Both bits are replaced, not merged: a zero argument clears its bit on a name that had
        // it.
        n->flags &= ~(SN_ATTR30 | SN_ATTR28);
        if (bit30) n->flags |= SN_ATTR30;
        if (bit28) n->flags |= SN_ATTR28;
    }
    return n;
}

pocket* intern_node_name(pocket* node) {
    bool wide = (node->flags & SN_WIDE) != 0;
    return intern_name_text(wide, sn_name(node), node, (node->flags & SN_ATTR30) != 0,
                            (node->flags & SN_ATTR28) != 0, true, nullptr);
}

// ---- tree shape ----
pocket* new_tree_header() {
    // The header's name U+FFFF sorts after ordinary names, so the whole tree hangs from its left
    // link and the search needs no case for an empty tree. Its right link stays 0, and the last
    // node's thread leads back to it.
    word* b = getspace(SN_FIXED_WORDS);
    pocket* h = reinterpret_cast<pocket*>(b);
    g_tree_stamp++;
    h->ref_count = 1;
    h->flags = KIND_TREE_NODE | SN_WIDE | SN_HAS_OWNER;
    b[SN_LEFT] = b[SN_RIGHT] = b[SN_VALUE] = b[SN_OWNER] = 0;
    b[7] = 0xFFFF;   // the name U+FFFF, terminated
    return h;
}

static pocket* leftmost(pocket* n) {
    while (pword(n, SN_LEFT)) n = sn_left(n);
    return n;
}
static pocket* rightmost(pocket* n) {
    while (!sn_is_thread(n)) n = sn_right(n);
    return n;
}
// In-order successor, the header after the last node.
static pocket* successor_or_header(pocket* n) {
    if (sn_is_header(n)) return pword(n, SN_LEFT) ? leftmost(sn_left(n)) : n;
    if (sn_is_thread(n)) return sn_right(n);
    return leftmost(sn_right(n));
}

pocket* symtree_next(pocket* node) {
    if (!node) node = tree_header();
    if (!node) return nullptr;
    pocket* s = successor_or_header(node);
    return sn_is_header(s) ? nullptr : s;
}

pocket* symtree_next_in(pocket* header, pocket* node) {
    pocket* s = successor_or_header(node ? node : header);
    return sn_is_header(s) ? nullptr : s;
}

// Counts the nodes after the given one, which is not counted itself. Null or the header of the
// current tree therefore counts all its names.
uint64_t symtree_node_count(pocket* node) {
    uint64_t n = 0;
    for (pocket* p = symtree_next(node); p; p = symtree_next(p)) n++;
    return n;
}

// True when nothing but the tree's own links holds the node and it carries neither class nor
// value, so it can go without anyone noticing.
static bool node_unused(pocket* n) {
    return sn_class(n) == NC_UNDEFINED && pword(n, SN_VALUE) == 0 && n->ref_count <= sn_own_links(n);
}

// Flattens the tree, without recursion or allocation, into a chain of left links from the last
// name down to the first, each right link being a thread to the successor. A root B with children
// A and C becomes header, C, B, A. Returns the number of nodes kept. It follows links and compares
// no names, so it also works on a tree whose order is wrong.
uint64_t symtree_to_vine(pocket* header) {
    uint64_t words = pocket_block_words(header), count = 0;
    bool unused = false;
    if (pword(header, SN_LEFT)) {
        pocket* x = leftmost(sn_left(header));
        while (x != header) {
            // The successor is taken first, because the lines below overwrite the links that lead
            // to it.
            pocket* s = successor_or_header(x);
            if (!sn_is_thread(x)) {
                relink(x, SN_RIGHT, s);
                x->flags |= SN_THREAD;
            }
            relink(s, SN_LEFT, x);
            count++;
            words += pocket_block_words(x);
            if (node_unused(x)) unused = true;
            x = s;
        }
    }
    if (unused) {
        pocket* x = pword(header, SN_LEFT) ? leftmost(sn_left(header)) : header;
        while (x != header) {
            // Each right link is a thread by now, so it gives the successor directly. It is read
            // before the node may be freed.
            pocket* s = sn_right(x);
            if (node_unused(x)) {
                words -= pocket_block_words(x);
                count--;
                symtree_remove_node(x);
            }
            x = s;
        }
    }
    symtree_words = words;
    return count;
}

// Flattens the tree, then folds the vine by rotations until it is balanced. With names 1 to 7 the
// first pass does 3 rotations, leaving 6, 4, 2, 1 on the left spine with 7, 5 and 3 as right
// children. The next pass has n = 3 and does one, making 4 the root over 2 and 6; n is then 1 and
// the loop ends.
void symtree_rebalance(pocket* header) {
    uint64_t n = symtree_to_vine(header);
    while (n > 1) {
        uint64_t m = n / 2;
        pocket* cur = header;
        for (uint64_t i = 0; i < m; i++) {
            pocket* x = sn_left(cur);
            pocket* y = sn_left(x);
            relink(cur, SN_LEFT, y);
            // The names between y and x are y's right subtree, which becomes x's left one. When
            // y's right link is a thread there are none, and it already points to x, so the next
            // relink changes nothing and only the flag must go.
            relink(x, SN_LEFT, sn_is_thread(y) ? nullptr : sn_right(y));
            relink(y, SN_RIGHT, x);
            y->flags &= ~SN_THREAD;
            cur = y;
        }
        n = n - m - 1;
    }
}

// Restores the order of a tree whose names no longer stand in sequence: flattens it, sorts the
// nodes by name, strings them up as a vine again and rebalances. The nodes stay where they are in
// memory, so outside references to them remain good.
void symtree_sort_names(word* header_cell) {
    pocket* header = as_pocket(*header_cell);
    uint64_t n = symtree_to_vine(header);
    if (n < 2) return;
    // The sort neither allocates in the heap nor signals, so a plain block
    // serves as its work area. Each node keeps the counts its outside holders
    // give; the links of the new shape are added afresh.
    struct entry { pocket* node; uint64_t outside; };
    entry* v = static_cast<entry*>(malloc(sizeof(entry) * (n + 1)));
    if (!v) system_error(1);
    uint64_t k = 0;
    for (pocket* p = header;; p = sn_left(p)) {
        v[k].node = p;
        // Must be read while the old links stand, since the tree's share of a count depends on
        // them.
        v[k].outside = p->ref_count - sn_own_links(p);
        k++;
        if (!pword(p, SN_LEFT)) break;
    }
    // Entry 0 is the header and stays in front. The rest are sorted descending, because each left
    // link of the vine leads to the next smaller name.
    std::sort(v + 1, v + k, [](const entry& a, const entry& b) { return compare_nodes(a.node, b.node) > 0; });
    for (uint64_t i = 0; i < k; i++) {
        pocket* p = v[i].node;
        pword(p, SN_LEFT) = i + 1 < k ? as_word(v[i + 1].node) : 0;
        if (i > 0) {
            pword(p, SN_RIGHT) = as_word(v[i - 1].node);
            p->flags |= SN_THREAD;
        }
        // Computed after this node's left link is written, because a node with a left neighbour
        // also carries the count of that neighbour's thread.
        p->ref_count = v[i].outside + sn_own_links(p);
    }
    free(v);
    symtree_rebalance(header);
}

// Takes one node, not the header, out of the tree and frees it. The value is not released here:
// the callers in this document come with it already empty. Below, p and s are the predecessor and
// successor inside x's subtrees, and u is the node the subtree's last thread leads to. Most links
// change hands together with their count, which is why relink is not used.
void symtree_remove_node(pocket* x) {
    pocket* l = pword(x, SN_LEFT) ? sn_left(x) : nullptr;
    pocket* r = sn_is_thread(x) ? nullptr : sn_right(x);
    pocket* p = l ? rightmost(l) : nullptr;
    pocket* s = r ? leftmost(r) : nullptr;
    pocket* u = r ? sn_right(rightmost(r)) : sn_right(x);
    // Find the link that points to x: u's left link, or a right link on the
    // way down from u's left child.
    pocket* holder = u;
    int field = SN_LEFT;
    if (pword(u, SN_LEFT) != as_word(x)) {
        holder = sn_left(u);
        while (pword(holder, SN_RIGHT) != as_word(x)) holder = sn_right(holder);
        field = SN_RIGHT;
    }
    // The right subtree takes x's place and the left one hangs under its first node. For B with
    // children A and C, the holder now points to C, C's left link to A, and A's thread to C
    // instead of B.
    if (l && r) {
        pword(s, SN_LEFT) = as_word(l);
        pword(p, SN_RIGHT) = as_word(s);
        s->ref_count++;
        pword(holder, field) = as_word(r);
    } else if (l) {
        pword(p, SN_RIGHT) = as_word(u);   // u: +1 here, -1 for x's own thread
        pword(holder, field) = as_word(l);
    } else if (r) {
        pword(holder, field) = as_word(r);
    } else if (field == SN_RIGHT) {
        pword(holder, SN_RIGHT) = as_word(u);
        holder->flags |= SN_THREAD;
    } else {
        // A left leaf leaves nothing behind, so u loses the count that x's thread held on it.
        pword(u, SN_LEFT) = 0;
        u->ref_count--;
    }
    word owner = (x->flags & SN_HAS_OWNER) ? pword(x, SN_OWNER) : 0;
    note_leaving(owner);
    if (owner) pword(x, SN_OWNER) = 0;
    name_cache_forget(x);
    g_tree_stamp++;
    heap_free_block(pw(x));
    // Released last: the release may free the owner in turn, and by now the node is gone from
    // tree, name cache and heap.
    if (owner) release_word(owner);
}

// Drops a whole tree when its header goes: nodes still held from outside stay
// alive detached and undefined.
static void drop_tree(pocket* header) {
    name_cache_flush();
    g_tree_stamp++;
    note_leaving((header->flags & SN_HAS_OWNER) ? pword(header, SN_OWNER) : 0);
    // The extra count keeps the nodes in place while values are released in the next loop. Without
    // it, releasing a value that refers to a name of this tree could free a node the walk still
    // needs.
    for (pocket* p = symtree_next(header); p; p = symtree_next(p)) p->ref_count++;
    for (pocket* p = symtree_next(header); p; p = symtree_next(p)) {
        sn_set_class(p, NC_UNDEFINED);
        release_slot(&sn_value(p));
    }
    pocket* p = symtree_next(header);
    while (p) {
        // Taken before p is freed. The walk goes upward in name order, so the links it follows
        // lead to nodes not yet dealt with.
        pocket* next = symtree_next(p);
        if (p->flags & SN_HAS_OWNER) release_slot(&pword(p, SN_OWNER));
        // The guard count from above plus what the tree's links held. A node with a left child and
        // a count of 4 gives up 3 and lives on with its one outside holder.
        uint64_t take = 1 + sn_own_links(p);
        if (p->ref_count <= take) {
            heap_free_block(pw(p));
        } else {
            p->ref_count -= take;
            pword(p, SN_LEFT) = pword(p, SN_RIGHT) = 0;
            p->flags &= ~SN_THREAD;
        }
        p = next;
    }
    release_slot(&sn_value(header));
    if (header->flags & SN_HAS_OWNER) release_slot(&pword(header, SN_OWNER));
    heap_free_block(pw(header));
}

// Called when a count on a node was given up; decides whether the node can leave. A header takes
// its whole tree along, a node without a value is removed, and a defined name stays in its tree
// though nothing outside refers to it.
void symbol_node_release(pocket* node) {
    uint64_t c = node->ref_count;
    // The tree holds at most two counts on a node, its parent's link and its predecessor's thread,
    // so more than 2 settles the matter without looking at the links.
    if (c != 0 && (c > 2 || c > sn_own_links(node))) return;
    if (sn_is_header(node)) {
        drop_tree(node);
        return;
    }
    if (pword(node, SN_VALUE) == 0) {
        symtree_remove_node(node);
        return;
    }
    // A link is dropped along with its last outside holder, unless its owner space has
    // NSF_LINK_KEEPERS set. Its value goes first, because removal does not release it.
    if (sn_class(node) == NC_LINK) {
        pocket* owner = sn_owner_ref(node);
        pocket* space = owner && is_pocket_word(pword(owner, REF_TARGET)) ? as_pocket(pword(owner, REF_TARGET)) : nullptr;
        if (!space || !(ns_flags(space) & NSF_LINK_KEEPERS)) {
            sn_set_class(node, NC_UNDEFINED);
            release_slot(&sn_value(node));
            symtree_remove_node(node);
        }
    }
}

// ---- line name table ----
static pocket* line_table() {
    return is_pocket_word(name_table_register) ? as_pocket(name_table_register) : nullptr;
}
static uint64_t line_table_length(pocket* t) { return (t->flags >> 4) & 0xFFF; }

// The node's index in the table of the line. A node without a marker gets the table's length, the
// index it would have if appended next; without a table that is 0.
uint64_t line_name_index(pocket* node) {
    word v = pword(node, SN_VALUE);
    if (is_line_name_marker(v)) return pword(as_pocket(v), 4);
    pocket* t = line_table();
    return t ? line_table_length(t) : 0;
}

// Marks the node appended last to the table, which must exist and not be empty. The marker takes
// the place of the node's value, keeping the old value in word 3 and the index in word 4: with 3
// entries the index is 2.
void push_line_name_marker() {
    word* m = getspace(5);
    // The table is read after the allocation, which may have moved it.
    pocket* t = line_table();
    uint64_t n = line_table_length(t);
    pocket* node = as_pocket(t->w[n - 1]);
    pocket* marker = reinterpret_cast<pocket*>(m);
    marker->ref_count = 1;
    marker->flags = LINE_NAME_MARKER_FLAGS;
    m[3] = pword(node, SN_VALUE);
    m[4] = n - 1;
    pword(node, SN_VALUE) = as_word(marker);
}

// Puts back the values the markers replaced. The old value returns with its count, so the marker's
// block is freed directly and its contents are not released. A node already restored is skipped,
// so a second call does nothing.
void release_name_temporaries() {
    pocket* t = line_table();
    if (!t) return;
    uint64_t n = line_table_length(t);
    for (uint64_t i = 0; i < n; i++) {
        word e = t->w[i];
        if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) continue;
        pocket* node = as_pocket(e);
        word v = pword(node, SN_VALUE);
        if (!is_line_name_marker(v)) continue;
        pword(node, SN_VALUE) = pword(as_pocket(v), 3);
        heap_free_block(reinterpret_cast<word*>(v));
    }
}

void trim_line_name_table() {
    pocket* t = line_table();
    if (!t) return;
    // Three words stand ahead of the entries, so a table of 5 names needs 8 words and the spare
    // room behind them is given back.
    uint64_t need = 3 + line_table_length(t);
    if (pocket_block_words(t) > need) pocket_truncate_words(pw(t), need);
    release_name_temporaries();
}

void discard_line_name_table() {
    if (!line_table()) return;
    // The markers must go before the table, which is the list of the nodes that carry them.
    release_name_temporaries();
    release_slot(&name_table_register);
}
