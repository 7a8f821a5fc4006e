// The shared-constant table beyond plain interning: equal values of different
// widths, forwarding pockets, rebuilding after a load (also from the older
// threaded form), re-sorting, and the shared constants a rebuild must keep.
#include <gtest/gtest.h>
#include <cstring>
#include "pocket.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "constants.h"
#include "test_support.h"

namespace constants_test {

namespace {

using test_support::fresh_workspace;

pocket* header() { return as_pocket(root_slot(RS_CONST_TREE)); }
pocket* const_list() { return as_pocket(root_slot(RS_CONST_LIST)); }
pocket* array_of(pocket* node) { return as_pocket(pword(node, 5)); }

pocket* int32_vector(std::initializer_list<int32_t> v) {
    pocket* p = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : v) *d++ = x;
    return p;
}

// Node count, checking strict order on the way (0 for a disordered tree).
uint64_t nodes_in_order(word w, pocket** prev) {
    if (!w) return 0;
    pocket* n = as_pocket(w);
    uint64_t l = nodes_in_order(pword(n, 3), prev);
    if (*prev && constant_compare(array_of(n), *prev) != 1) return 1u << 30;
    *prev = array_of(n);
    return l + 1 + nodes_in_order(pword(n, 4), prev);
}
uint64_t table_nodes() {
    pocket* prev = nullptr;
    return nodes_in_order(pword(header(), 3), &prev);
}

// Interns a value and keeps the node on a temporaries node (counted).
pocket* intern_held(temps_node* t, pocket* value) {
    temps_node v;
    temps_push(&v, value);
    pocket* node = constant_intern(CONSTANT_INSERT, as_pocket(v.pocket));
    temps_push(t, add_ref(node));
    release_slot(&v.pocket);
    // v sits above t on the stack: unlink it
    t->link = v.link;
    return node;
}

void shared_constants_are_the_clear_ones() {
    pocket* zero = shared_zero();
    pocket* one = shared_one();
    EXPECT_EQ(pocket_rank(zero), 0u);
    EXPECT_EQ(pocket_type(zero), ET_INT8);
    EXPECT_EQ(static_cast<int8_t*>(pocket_data(zero))[0], 0);
    EXPECT_EQ(pocket_rank(one), 0u);
    EXPECT_EQ(static_cast<int8_t*>(pocket_data(one))[0], 1);
    EXPECT_EQ(pocket_rank(shared_empty_numeric()), 1u);
    EXPECT_EQ(shared_empty_numeric()->w[0], 0u);
    EXPECT_EQ(pocket_type(shared_empty_char()), ET_WCHAR8);
    EXPECT_EQ(shared_empty_char()->w[0], 0u);
}

TEST(SharedConstants, EqualValuesInternAliveWhateverTheirWidthOrForwarding) {
    fresh_workspace();
    temps_node a, b;
    pocket* bits = pocket_alloc(ET_BOOLEAN, 1, 4);
    static_cast<uint8_t*>(pocket_data(bits))[0] = 0x6F;  // 0 1 1 0, then slack
    pocket* na = intern_held(&a, bits);
    pocket* nb = intern_held(&b, int32_vector({0, 1, 1, 0}));
    EXPECT_EQ(na, nb);
    EXPECT_EQ(pocket_type(array_of(na)), ET_BOOLEAN);

    // a forwarding pocket compares as the array it forwards to; an empty one
    // is smaller than any array
    word* f = getspace(4);
    f[1] = 1;
    f[2] = KIND_PLACEHOLDER;
    f[3] = as_word(add_ref(array_of(na)));
    pocket* fwd = reinterpret_cast<pocket*>(f);
    EXPECT_EQ(constant_compare(fwd, array_of(na)), 0);
    EXPECT_EQ(constant_compare(array_of(na), fwd), 0);
    EXPECT_EQ(constant_intern(CONSTANT_LOOKUP, fwd), na);
    release_slot(&f[3]);
    EXPECT_EQ(constant_compare(fwd, array_of(na)), -1);
    EXPECT_EQ(constant_compare(array_of(na), fwd), 1);
    heap_free_block(f);

    // a lookup that finds nothing adds nothing
    uint64_t before = table_nodes();
    pocket* other = int32_vector({7, 8});
    EXPECT_EQ(constant_intern(CONSTANT_LOOKUP, other), constant_nil);
    EXPECT_EQ(table_nodes(), before);
    word w = as_word(other);
    release_slot(&w);
    temps_release_to_mark(&a);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// After a load the words of the arrays may differ from those the tree was
// ordered by: the rebuild sorts again, keeps one node of each value (the
// others stay valid for their holders) and interns the registered constants
// again, never replacing the shared 0, 1 and empty vectors by other arrays.
TEST(SharedConstants, RebuildRestoresOrderDropsDuplicatesAndKeepsSharedConstants) {
    fresh_workspace();
    pocket* zero = shared_zero();
    pocket* one = shared_one();
    temps_node held[40];
    pocket* nodes[40];
    for (int i = 0; i < 40; i++) nodes[i] = intern_held(&held[i], int32_vector({1000 + i, 5000}));
    uint64_t before = table_nodes();

    // as a load might leave them: values changed in place (node 3 now equals
    // node 30), a wider type, slack bits and stray flags
    static_cast<int16_t*>(pocket_data(array_of(nodes[3])))[0] = 1030;
    pocket* wide = array_of(nodes[10]);
    wide->flags = (wide->flags & ~uint64_t(0xF00 | FLAG_SQUEEZED)) | FLAG_NO_SQUEEZE | uint64_t(ET_INT32) << 8;
    static_cast<int32_t*>(pocket_data(wide))[0] = 1010;
    static_cast<int32_t*>(pocket_data(wide))[1] = 5000;
    static_cast<int16_t*>(pocket_data(array_of(nodes[20])))[3] = 0x7777;  // slack
    for (int i = 0; i < 40; i += 7) {
        int16_t* d = static_cast<int16_t*>(pocket_data(array_of(nodes[i])));
        if (i != 0) d[0] = int16_t(3000 - i);  // reversed order
    }
    // a damaged list: the entry of the shared 0 now names the vector ,0
    pocket* list = const_list();
    std::swap(list->w[0], list->w[4]);

    constant_table_rebuild();
    EXPECT_EQ(table_nodes(), before - 1);
    constant_table_check();
    // the dropped duplicate serves its holder still
    pocket* kept = constant_intern(CONSTANT_LOOKUP, array_of(nodes[30]));
    pocket* gone = kept == nodes[30] ? nodes[3] : nodes[30];
    EXPECT_LT(gone->size_words, 0);
    EXPECT_EQ(static_cast<int16_t*>(pocket_data(array_of(gone)))[0], 1030);
    EXPECT_EQ(pocket_type(wide), ET_INT16);
    EXPECT_EQ(static_cast<int16_t*>(pocket_data(array_of(nodes[20])))[3], 0);

    // the shared constants stayed as CLEAR WS made them
    EXPECT_EQ(shared_zero(), zero);
    EXPECT_EQ(shared_one(), one);
    shared_constants_are_the_clear_ones();
    // every registered constant is a node of the tree
    list = const_list();
    EXPECT_EQ((list->flags >> 4) & 0xFFF, 15u);
    for (int k = 0; k < 15; k++)
        EXPECT_EQ(constant_intern(CONSTANT_LOOKUP, array_of(as_pocket(list->w[k]))), as_pocket(list->w[k])) << k;

    temps_release_to_mark(&held[0]);
    EXPECT_GT(gone->size_words, 0);  // freed with its last holder
    EXPECT_EQ(heap_check_guarded(), 0);
}

// Older workspaces keep the table as a right-threaded tree whose last node
// threads back to the header; the rebuild converts it, counts included.
TEST(SharedConstants, RebuildConvertsTheThreadedForm) {
    fresh_workspace();
    // a fresh header; the old tree's nodes stay with the constant list
    release_slot(&root_slot(RS_CONST_TREE));
    word* h = getspace(6);
    memset(h + 1, 0, 5 * sizeof(word));
    h[1] = 1;
    h[2] = CONST_HEADER_FLAGS;
    root_slot(RS_CONST_TREE) = as_word(reinterpret_cast<pocket*>(h));

    auto node = [](int32_t v) {
        temps_node t;
        temps_push(&t, int32_vector({v, 9}));
        word* n = getspace(6);
        n[1] = 0;
        n[2] = CONST_NODE_FLAGS;
        n[3] = n[4] = 0;
        n[5] = t.pocket;
        temps_pop(&t);
        return reinterpret_cast<pocket*>(n);
    };
    // B (root) with left child A, whose right link threads to B, and right
    // child C, which threads to the header; C holds the same value as B
    temps_node ha, hb, hc;
    temps_push(&ha, node(1));
    temps_push(&hb, node(2));
    temps_push(&hc, node(2));
    pocket* A = as_pocket(ha.pocket);
    pocket* B = as_pocket(hb.pocket);
    pocket* C = as_pocket(hc.pocket);
    pocket* H = header();
    pword(H, 3) = as_word(B);
    B->ref_count += 1;
    pword(B, 3) = as_word(A);
    A->ref_count += 1;
    pword(A, 4) = as_word(B);
    A->flags |= 0x800;
    B->ref_count += 1;
    pword(B, 4) = as_word(C);
    C->ref_count += 1;
    pword(C, 4) = as_word(H);
    C->flags |= 0x800;
    H->ref_count += 1;
    // the holders' counts
    A->ref_count++, B->ref_count++, C->ref_count++;

    constant_table_rebuild();
    EXPECT_EQ(H->ref_count, 1u);
    EXPECT_FALSE((A->flags | B->flags | C->flags) & 0x800);
    // two values of ours plus the fifteen registered constants, interned again
    EXPECT_EQ(table_nodes(), 17u);
    EXPECT_EQ(constant_intern(CONSTANT_LOOKUP, array_of(A)), A);
    pocket* kept = constant_intern(CONSTANT_LOOKUP, array_of(B));
    EXPECT_TRUE(kept == B || kept == C);
    shared_constants_are_the_clear_ones();
    // node counts are the tree's link plus the holder
    EXPECT_EQ(A->ref_count, 2u);
    EXPECT_EQ(kept->ref_count, 2u);
    EXPECT_EQ((kept == B ? C : B)->ref_count, 1u);
    temps_release_to_mark(&ha);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// Re-sorting a table put out of order: pocket lists that name a node dropped
// as a duplicate name the kept node afterwards; an ordered table is left as
// it is.
TEST(SharedConstants, ResortMovesListReferencesToTheKeptNode) {
    fresh_workspace();
    word root_before = pword(header(), 3);
    constant_resort();
    EXPECT_EQ(pword(header(), 3), root_before);

    temps_node held[3];
    pocket* n0 = intern_held(&held[0], int32_vector({300, 1}));
    pocket* n1 = intern_held(&held[1], int32_vector({301, 1}));
    intern_held(&held[2], int32_vector({302, 1}));
    // a token-list-like pocket naming n0 and n1, holding them counted
    temps_node lt;
    word* l = getspace(5);
    l[1] = 1;
    l[2] = KIND_POCKET_LIST | 2 << 4;
    l[3] = as_word(add_ref(n0));
    l[4] = as_word(add_ref(n1));
    temps_push(&lt, reinterpret_cast<pocket*>(l));
    // only the list holds them now
    release_slot(&held[0].pocket);
    release_slot(&held[1].pocket);
    uint64_t before = table_nodes();

    static_cast<int16_t*>(pocket_data(array_of(n0)))[0] = 302;  // equal to the third, and out of order
    constant_resort();
    EXPECT_EQ(table_nodes(), before - 1);
    pocket* lp = as_pocket(lt.pocket);
    pocket* first = as_pocket(lp->w[0]);
    EXPECT_EQ(constant_intern(CONSTANT_LOOKUP, array_of(first)), first);
    EXPECT_EQ(static_cast<int16_t*>(pocket_data(array_of(first)))[0], 302);
    EXPECT_EQ(as_pocket(lp->w[1]), n1);
    temps_release_to_mark(&held[0]);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// When the header goes, nodes with holders survive out of the tree and go
// with their last holder.
TEST(SharedConstants, ReleasingTheHeaderLeavesHeldNodesValid) {
    fresh_workspace();
    temps_node t;
    pocket* n = intern_held(&t, int32_vector({77, 78}));
    release_slot(&root_slot(RS_CONST_TREE));
    EXPECT_LT(n->size_words, 0);
    EXPECT_EQ(n->ref_count, 1u);
    EXPECT_EQ(static_cast<int8_t*>(pocket_data(array_of(n)))[1], 78);
    pocket* a = array_of(n);
    temps_release_to_mark(&t);
    EXPECT_GT(n->size_words, 0);
    EXPECT_GT(a->size_words, 0);
    fresh_workspace();
}

}  // namespace

}  // namespace constants_test
