// The root table after CLEAR WS, the interned-constant list, the small-integer
// cache and the shared-constant tree.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "pocket.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "constants.h"
#include "test_support.h"

namespace root_test {

namespace {

using test_support::fresh_workspace;
using test_support::release;

pocket* const_list() { return as_pocket(root_slot(RS_CONST_LIST)); }
uint64_t list_count() { return (const_list()->flags >> 4) & 0xFFF; }
pocket* list_array(int i) { return as_pocket(pword(as_pocket(const_list()->w[i]), 5)); }
pocket* cache() { return as_pocket(g_root[RW_INT_CACHE]); }

pocket* int8_scalar(int8_t v) {
    pocket* p = pocket_alloc(ET_INT8, 0, 1);
    p->w[0] = uint8_t(v);
    return p;
}

// Checks order, balance bits and heights of the tree; returns the height.
int check_subtree(word w, pocket** previous) {
    if (!w) return 0;
    pocket* n = as_pocket(w);
    int hl = check_subtree(pword(n, 3), previous);
    pocket* a = as_pocket(pword(n, 5));
    if (*previous) {
        EXPECT_EQ(constant_compare(a, *previous), 1) << "tree out of order";
    }
    *previous = a;
    int hr = check_subtree(pword(n, 4), previous);
    int bits = int(n->flags >> CONST_BALANCE_SHIFT) & 3;
    EXPECT_EQ(bits == 3 ? -1 : bits, hr - hl) << "balance bits";
    EXPECT_LE(std::abs(hr - hl), 1);
    return 1 + std::max(hl, hr);
}

uint64_t check_tree() {
    pocket* prev = nullptr;
    check_subtree(pword(as_pocket(root_slot(RS_CONST_TREE)), 3), &prev);
    return constant_table_bytes() / 48;
}

TEST(ClearWs, RootPocketsAndConstantList) {
    fresh_workspace();
    pocket* head = as_pocket(root_slot(RS_CURRENT_TREE));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(pocket_kind_of(head), unsigned(KIND_TREE_NODE));

    pocket* names = as_pocket(root_slot(RS_SYSVAR_NAMES));
    EXPECT_EQ((names->flags >> 4) & 0xFFF, 24u);
    struct { int id; const char16_t* name; } nm[] = {{2, u"⎕IO"}, {12, u"⍞"}, {14, u"UNUSED"}, {23, u"⎕DMX"}};
    for (auto& e : nm) {
        pocket* node = as_pocket(names->w[e.id]);
        EXPECT_EQ(node->flags, 0x8800F001u | unsigned(e.id) << 4);
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(pw(node) + 7)), e.name);
    }
    EXPECT_EQ(as_pocket(root_slot(RS_SESSION_HOLDER))->w[0], 3u);
    EXPECT_EQ(as_pocket(root_slot(RS_WS_HOLDER))->w[0], 9u);

    // the interned-constant list, complete and in order
    ASSERT_EQ(list_count(), 15u);
    EXPECT_EQ(list_array(0), shared_zero());
    EXPECT_EQ(list_array(1), shared_one());
    EXPECT_EQ(list_array(2), shared_empty_numeric());
    EXPECT_EQ(list_array(3), shared_empty_char());
    EXPECT_EQ(pocket_type(shared_zero()), unsigned(ET_INT8));
    EXPECT_TRUE(shared_zero()->flags & FLAG_SQUEEZED);
    EXPECT_EQ(list_array(6)->w[1], 2u);                     // one-item vector 2
    EXPECT_EQ(list_array(7)->w[0], uint64_t(' '));          // blank
    EXPECT_EQ(pword(list_array(8), 13), 256u);              // empty namespace
    EXPECT_EQ(list_array(9)->w[0], as_word(shared_empty_char()));
    EXPECT_EQ(int8_t(list_array(11)->w[0]), -1);
    EXPECT_EQ(memcmp(pocket_data(list_array(12)), "Tavrel", 6), 0);
    EXPECT_EQ(list_array(14)->w[0], 10u);

    // the cache shares the interned scalars
    ASSERT_EQ(cache()->w[0], 256u);
    EXPECT_EQ(cache()->w[1 + 128], as_word(shared_zero()));
    EXPECT_EQ(cache()->w[1 + 129], as_word(shared_one()));
    EXPECT_EQ(cache()->w[1 + 127], as_word(list_array(11)));  // ¯1
    EXPECT_EQ(g_heap.cache_lo, -128);
    EXPECT_EQ(g_heap.cache_hi, 127);
    check_tree();
}

TEST(ConstantList, CompletesOlderListsAndKeepsTheSharedConstants) {
    fresh_workspace();
    // a list saved with 13 entries gains the alphabet and the digits
    const_list()->flags -= 2 << 4;
    constant_list_complete();
    EXPECT_EQ(list_count(), 15u);
    EXPECT_EQ(list_array(13)->w[0], 26u);

    // a list whose first entries hold other arrays does not replace the shared ones
    word zero = g_root[RW_ZERO], empty = root_slot(RS_EMPTY_CHAR);
    std::swap(const_list()->w[0], const_list()->w[4]);
    std::swap(const_list()->w[3], const_list()->w[7]);
    constant_list_refresh_shared();
    EXPECT_EQ(g_root[RW_ZERO], zero);
    EXPECT_EQ(root_slot(RS_EMPTY_CHAR), empty);
    std::swap(const_list()->w[0], const_list()->w[4]);
    std::swap(const_list()->w[3], const_list()->w[7]);

    // an equal array interned elsewhere is taken only when it has the right value
    temps_node t;
    temps_push(&t, int8_scalar(0));
    EXPECT_EQ(constant_intern(CONSTANT_INSERT, as_pocket(t.pocket)), as_pocket(const_list()->w[0]));
    release_slot(&t.pocket);
    temps_pop(&t);
}

TEST(SmallIntCache, ReloadChecksWhatAWorkspaceSupplies) {
    fresh_workspace();
    // a custom cache whose items run from -5 to 5 is kept
    small_int_cache_build(-5, 5);
    small_int_cache_reload(1);
    EXPECT_EQ(g_heap.cache_lo, -5);
    EXPECT_EQ(g_heap.cache_hi, 5);
    EXPECT_EQ(scalar_int_array(-5), as_pocket(cache()->w[1]));

    struct damage { const char* what; void (*apply)(); } cases[] = {
        {"first and last 1", [] { small_int_cache_build(1, 1); }},
        {"absent", [] { release_slot(&g_root[RW_INT_CACHE]); }},
        {"bounds wider than the vector", [] {
             small_int_cache_build(0, 2);
             release_slot(&cache()->w[3]);
             cache()->w[3] = as_word(scalar_int_array(100000));
         }},
        {"items out of sequence", [] {
             small_int_cache_build(0, 3);
             std::swap(cache()->w[2], cache()->w[3]);
         }},
        {"not integers", [] {
             small_int_cache_build(0, 1);
             release_slot(&cache()->w[1]);
             cache()->w[1] = as_word(narrow_string_array("x"));
         }},
    };
    for (auto& c : cases) {
        c.apply();
        small_int_cache_reload(1);
        EXPECT_EQ(g_heap.cache_lo, -128) << c.what;
        EXPECT_EQ(g_heap.cache_hi, 127) << c.what;
        EXPECT_EQ(cache()->w[0], 256u) << c.what;
        EXPECT_EQ(scalar_int_array(127), as_pocket(cache()->w[256])) << c.what;
    }
    // nonsense bounds asked for directly give the normal cache
    small_int_cache_build(10, -10);
    EXPECT_EQ(cache()->w[0], 256u);
}

TEST(ConstantTable, InternSharesEqualArraysAndFreesUnheldNodes) {
    fresh_workspace();
    uint64_t base_nodes = check_tree();

    // equal arrays and arrays that differ only after their last element share a node
    pocket* a = narrow_string_array("abc");
    pocket* b = narrow_string_array("abd");
    reinterpret_cast<uint8_t*>(pocket_data(b))[2] = 'c';
    reinterpret_cast<uint8_t*>(pocket_data(b))[5] = 0x5A;  // slack
    temps_node ta, tb;
    temps_push(&ta, a);
    temps_push(&tb, b);
    pocket* na = constant_intern(CONSTANT_INSERT, as_pocket(ta.pocket));
    EXPECT_EQ(constant_intern(CONSTANT_INSERT, as_pocket(tb.pocket)), na);
    EXPECT_EQ(pword(na, 5), ta.pocket);
    EXPECT_EQ(check_tree(), base_nodes + 1);

    // a lookup of something absent finds the nil node and adds nothing
    pocket* c = narrow_string_array("zzz");
    EXPECT_EQ(constant_intern(CONSTANT_LOOKUP, c), constant_nil);
    EXPECT_EQ(check_tree(), base_nodes + 1);
    release(c);

    // many constants, inserted in order and out of order, keep the tree
    // balanced; the nodes are held on the temporaries stack
    temps_node* head = g_temps_head;
    std::vector<temps_node> holds(600);
    for (int i = 0; i < 600; i++) {
        temps_push(&holds[i], nullptr);
        int v = i < 300 ? 1000 + i : 100000 + (i * 7919) % 300;  // none equal to a listed constant
        temps_node arr;
        temps_push(&arr, pocket_alloc(ET_INT32, 1, 1));
        reinterpret_cast<int32_t*>(pocket_data(as_pocket(arr.pocket)))[0] = v;
        holds[i].pocket = as_word(add_ref(constant_intern(CONSTANT_INSERT, as_pocket(arr.pocket))));
        release_slot(&arr.pocket);  // the node keeps the array
        temps_pop(&arr);
    }
    EXPECT_EQ(check_tree(), base_nodes + 601);

    // a node goes when its last holder lets go; the array goes with it
    pocket* gone = as_pocket(holds[1].pocket);
    pocket* gone_array = as_pocket(pword(gone, 5));
    for (int i = 1; i < 600; i += 2) release_slot(&holds[i].pocket);
    EXPECT_GT(gone->size_words, 0);
    EXPECT_GT(gone_array->size_words, 0);
    EXPECT_EQ(check_tree(), base_nodes + 301);
    for (int i = 0; i < 600; i += 2) release_slot(&holds[i].pocket);
    EXPECT_EQ(check_tree(), base_nodes + 1);
    g_temps_head = head;

    // the first node is held by the tree alone now; it stays
    temps_release_to_mark(&ta);
    EXPECT_EQ(check_tree(), base_nodes + 1);
}

}  // namespace

}  // namespace root_test
