// The generic walk (nested arrays, namespaces and their trees, replacement
// through the slot, errors) and object size built on it.
#include <gtest/gtest.h>
#include <csetjmp>
#include <string>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "traverse.h"
#include "test_support.h"

namespace traverse_test {

namespace {

using test_support::fresh_workspace;

// Wraps a statement in a lambda that captures locals by reference, so a call that ends in a
// signalled error becomes an expression whose value is the error code.
#define SIGNALLED(stmt) test_support::signalled_dropping_temps([&] { stmt; })

// The one reference the new pocket starts with passes to the caller, who stores it in a register
// or an item, or must drop it.
pocket* int_vector(uint64_t n, int32_t fill) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    for (uint64_t i = 0; i < n; i++) static_cast<int32_t*>(pocket_data(p))[i] = fill;
    return p;
}
// A nested vector taking over the references given.
pocket* nested(std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 1, items.size());
    word* d = static_cast<word*>(pocket_data(p));
    // An empty nested vector still fills its first slot. The walk visits that prototype like an
    // item, which is where the fifth visit in the first test comes from.
    if (items.size() == 0) d[0] = as_word(int_vector(0, 0));  // prototype
    for (pocket* q : items) *d++ = as_word(q);
    return p;
}
// The word is borrowed: no reference is added, so the result must not be released.
word item(pocket* p, uint64_t i) { return static_cast<word*>(pocket_data(p))[i]; }

using test_support::len16;
using test_support::enter;

// What the walk met, by depth and kind.
struct log_t {
    // The counters add up across walks, so a test resets them with lg = {} before each one;
    // stop_at_namespaces has to be set after that reset.
    int visits = 0, afters = 0, tree_nodes = 0, namespaces = 0;
    uint64_t deepest = 0;
    int stop_at_namespaces = 0;
} lg;
uint64_t log_before(word* slot, uint64_t depth, uint64_t mask, word) {
    lg.visits++;
    if (depth > lg.deepest) lg.deepest = depth;
    // A slot may hold a small constant instead of a pocket, so this check must come before
    // as_pocket. Such a slot still counts as a visit.
    if (!is_pocket_word(*slot)) return mask;
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) == KIND_TREE_NODE) lg.tree_nodes++;
    if (is_namespace_pocket(p)) {
        lg.namespaces++;
        if (lg.stop_at_namespaces) return 0;
    }
    return mask;
}
word log_after(word*, uint64_t, uint64_t, word context) {
    lg.afters++;
    // Adds one to the context it is handed, not to a running total: five calls starting from 41
    // still give 42, not 46.
    return context + 1;
}

TEST(Traverse, NestedArraysVisitEveryItemAndLeaveCountsAsTheyWere) {
    fresh_workspace();
    word head = si_head;
    pocket* leaf = int_vector(3, 7);
    // The extra reference on leaf is the test's own, so its count is 2 here and must still be 2
    // after the walk, while the outer array is held by the register alone.
    reg(5).pocket = as_word(nested({add_ref(leaf), nested({}), int_vector(2, 1)}));
    lg = {};
    word r = traverse_apply(log_before, log_after, &reg(5).pocket, TRAV_MASK_NESTED, 41);
    // outer, three items, and the empty item's prototype
    EXPECT_EQ(lg.visits, 5);
    EXPECT_EQ(lg.afters, 5);
    EXPECT_EQ(lg.deepest, 2u);
    EXPECT_EQ(r, 42u) << "the result of after for the start";
    EXPECT_EQ(si_head, head) << "every traversal frame is popped";
    EXPECT_EQ(leaf->ref_count, 2u);
    EXPECT_EQ(as_pocket(reg(5).pocket)->ref_count, 1u);
    leaf->ref_count--;  // the test's own hold
    heap_check_all(0);

    // A simple array alone: before once, never descended.
    reg(6).pocket = as_word(int_vector(4, 0));
    lg = {};
    traverse_apply(log_before, nullptr, &reg(6).pocket, TRAV_MASK_NESTED, 0);
    EXPECT_EQ(lg.visits, 1);

    // Depth costs frames, not machine stack.
    pocket* deep = int_vector(1, 0);
    reg(7).pocket = as_word(deep);
    // Each round wraps the array in a scalar with one item. The register's reference moves into
    // the new item, so no count changes, and after 20000 rounds the integer vector lies at depth
    // 20000 with the start at depth 0.
    for (int i = 0; i < 20000; i++) {
        pocket* n = pocket_alloc(ET_NESTED, 0, 1);
        static_cast<word*>(pocket_data(n))[0] = reg(7).pocket;
        reg(7).pocket = as_word(n);
    }
    lg = {};
    traverse_apply(log_before, nullptr, &reg(7).pocket, TRAV_MASK_NESTED, 0);
    EXPECT_EQ(lg.deepest, 20000u);
    EXPECT_EQ(si_head, head);
    heap_check_all(0);
}

// Replaces every int32 vector of length 3 by the vector held in reg 8.
word replace_after(word* slot, uint64_t depth, uint64_t, word) {
    // The tests run in this order so that the shape is read only from a simple array. Depth 0 is
    // left out, so the start itself is never replaced, and the replacement has length 5, so it
    // does not match again.
    if (depth > 0 && is_pocket_word(*slot) && pocket_kind_of(as_pocket(*slot)) == KIND_SIMPLE_ARRAY &&
        as_pocket(*slot)->w[0] == 3) {
        // Drops the reference the parent held on the old item; the next line takes one on the new
        // item, so the counts follow the slot's content.
        release_slot(slot);
        *slot = as_word(add_ref(as_pocket(reg(8).pocket)));
    }
    return 0;
}

TEST(Traverse, ReplacingTheValueInTheSlotReplacesTheParentsReference) {
    fresh_workspace();
    pocket* old_item = int_vector(3, 1);
    reg(8).pocket = as_word(int_vector(5, 9));
    // Two vectors of length 3, one directly in the outer array and one a level down. Both slots
    // end up with the register 8 vector, whose count goes from 1 to 3.
    reg(5).pocket = as_word(nested({add_ref(old_item), nested({int_vector(3, 2)})}));
    traverse_apply(nullptr, replace_after, &reg(5).pocket, TRAV_MASK_NESTED, 0);
    pocket* outer = as_pocket(reg(5).pocket);
    EXPECT_EQ(item(outer, 0), reg(8).pocket);
    EXPECT_EQ(item(as_pocket(item(outer, 1)), 0), reg(8).pocket);
    EXPECT_EQ(old_item->ref_count, 1u) << "only the test holds the replaced item";
    EXPECT_EQ(as_pocket(reg(8).pocket)->ref_count, 3u);
    // release_slot works on a slot, so the test's last reference is put in a local word to be
    // given up.
    word w = as_word(old_item);
    release_slot(&w);
    heap_check_all(0);
}

// Depth of the deepest node below n (the header's tree hangs on its left link).
int tree_height(pocket* n) {
    if (!n) return 0;
    int l = pword(n, SN_LEFT) ? tree_height(sn_left(n)) : 0;
    // A right link marked as a thread does not lead to a child, so following it would leave this
    // subtree and spoil the height.
    int r = (!sn_is_thread(n) && pword(n, SN_RIGHT)) ? tree_height(sn_right(n)) : 0;
    return 1 + std::max(l, r);
}

TEST(Traverse, NamespacesAreWalkedThroughTheirTreesWhichStayBalanced) {
    fresh_workspace();
    word head = si_head;
    // A child namespace with 300 names, given values; one of them is a nested array.
    pocket* ns = new_namespace(enter(u"child"));
    reg(5).pocket = as_word(ns);
    // While the child is the current space, enter puts the names into its tree; the pop below goes
    // back to the space that was current before.
    push_space_frame();
    set_current_space(reg(5).pocket);
    for (int i = 0; i < 300; i++) {
        // The letter n and three base-26 digits: 0 gives naaa, 27 gives nabb and 299 gives naln.
        // With a fixed width the names are distinct and come in ascending order, which would make
        // a plain binary tree one long chain.
        char16_t name[8] = {u'n', char16_t(u'a' + i / 26 / 26 % 26), char16_t(u'a' + i / 26 % 26),
                            char16_t(u'a' + i % 26), 0};
        pocket* node = enter(name);
        sn_set_class(node, NC_VARIABLE);
        sn_value(node) = as_word(i == 0 ? nested({int_vector(2, 0)}) : int_vector(1, i));
    }
    pop_space_frame();
    pocket* header = as_pocket(pword(as_pocket(reg(5).pocket), NS_TREE));
    lg = {};
    traverse_apply(log_before, nullptr, &reg(5).pocket, TRAV_MASK_OBJECT_SIZE, 0);
    EXPECT_EQ(lg.namespaces, 1);
    EXPECT_GE(lg.tree_nodes, 301) << "header and every name";
    // Namespace, header with 300 names, 300 values and the item of the nested one: 603 visits at
    // the least.
    EXPECT_GE(lg.visits, 1 + 301 + 300 + 1) << "the names' values and the nested item";
    EXPECT_EQ(si_head, head);
    header = as_pocket(pword(as_pocket(reg(5).pocket), NS_TREE));
    // A tree of 300 nodes needs at least 9 levels, since 8 levels hold 255 and 9 hold 511; the
    // limit leaves one level of slack.
    EXPECT_LE(tree_height(sn_left(header)), 10) << "rebalanced after the walk";

    // A before that answers 0 for the namespace keeps the walk out of its names.
    lg = {};
    lg.stop_at_namespaces = 1;
    traverse_apply(log_before, nullptr, &reg(5).pocket, TRAV_MASK_OBJECT_SIZE, 0);
    EXPECT_EQ(lg.visits, 1);
    EXPECT_EQ(lg.tree_nodes, 0);
    heap_check_all(0);
}

TEST(Traverse, UnknownPlaceholderOrKindIsNonceError) {
    fresh_workspace();
    word* b = getspace(6);
    b[1] = 1;
    // The kind sits in the low bits and the 11 above it, so the block passes for a placeholder and
    // only its number is unknown to the walk.
    b[2] = KIND_PLACEHOLDER | (11 << 4);
    for (int i = 3; i < 6; i++) b[i] = 0;
    reg(5).pocket = as_word(nested({reinterpret_cast<pocket*>(b)}));
    EXPECT_EQ(SIGNALLED(traverse_apply(nullptr, nullptr, &reg(5).pocket, 0x480, 0)), uint32_t(ERR_NONCE));
    // The error left the hand-built block in register 5, so the second case starts from a new
    // workspace.
    fresh_workspace();
    reg(5).pocket = as_word(int_vector(1, 0));
    EXPECT_EQ(SIGNALLED(traverse_apply(nullptr, nullptr, &reg(5).pocket, 0x8000, 0)), uint32_t(ERR_NONCE))
        << "simple arrays have no descriptor";
}

// The walk takes its subject from a fixed register. The register gets a reference of its own and
// is emptied afterwards, so the caller's value keeps its count.
uint64_t measure(word v) {
    release_register(reg(OBJECT_SIZE_REGISTER));
    reg(OBJECT_SIZE_REGISTER).pocket = is_pocket_word(v) ? as_word(add_ref(as_pocket(v))) : v;
    uint64_t s = object_size_walk(nullptr);
    release_register(reg(OBJECT_SIZE_REGISTER));
    return s;
}

TEST(ObjectSize, ArraysAtTheirNarrowestAndSharedRecordsOnce) {
    fresh_workspace();
    EXPECT_EQ(object_size_of(nullptr), 0u);
    pocket* node = enter(u"small");
    sn_set_class(node, NC_VARIABLE);
    sn_value(node) = 40;  // a small constant
    EXPECT_EQ(object_size_of(node), 0u);

    // int32 zeros and ones measure as Boolean and stay squeezed
    pocket* bits = int_vector(1000, 1);
    reg(5).pocket = as_word(bits);
    uint64_t s = measure(reg(5).pocket);
    // Fetched again through the register, because measuring may have put a narrower array in place
    // of the one made above. As Booleans, 1000 elements need 125 bytes of data against 4000 as
    // int32.
    pocket* b = as_pocket(reg(5).pocket);
    EXPECT_EQ(pocket_type(b), unsigned(ET_BOOLEAN));
    EXPECT_EQ(s, pocket_block_words(b) * 8);
    EXPECT_LT(s, 1000u);

    // a nested array: its own block plus its items
    pocket* n = nested({int_vector(2, 300), int_vector(2, 300)});
    reg(6).pocket = as_word(n);
    // Two elements of 4 or of 2 bytes fit in one 8-byte word, so the block size read before the
    // walk still holds if the items are narrowed.
    uint64_t items = pocket_block_words(as_pocket(item(n, 0))) * 2;
    EXPECT_EQ(measure(reg(6).pocket), (pocket_block_words(as_pocket(reg(6).pocket)) * 8) + items * 8);

    // a namespace held twice in one array counts once, and measures repeat
    pocket* ns = new_namespace(enter(u"space"));
    reg(7).pocket = as_word(ns);
    uint64_t alone = measure(reg(7).pocket);
    EXPECT_GT(alone, 0u);
    EXPECT_EQ(measure(reg(7).pocket), alone);
    ns = as_pocket(reg(7).pocket);
    reg(9).pocket = as_word(nested({add_ref(ns), add_ref(ns)}));
    EXPECT_EQ(measure(reg(9).pocket), alone + pocket_block_words(as_pocket(reg(9).pocket)) * 8);
    EXPECT_EQ(object_size_of(enter(u"space")), alone) << "the name's value is the namespace";
    EXPECT_EQ(root_slot(RS_OBJECT_TREE), 0u) << "the object tree is dropped after each measure";
    heap_check_all(0);
}

}  // namespace

}  // namespace traverse_test

#undef SIGNALLED
