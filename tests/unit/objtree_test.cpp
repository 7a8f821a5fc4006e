// The object tree of root slot 25: back distances, recorded and attached
// values, the walk over its nodes, its four balanced trees under many
// objects and a moving heap, and clearing it.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <vector>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "objtree.h"
#include "root.h"
#include "traverse.h"
#include "test_support.h"

namespace objtree_test {

namespace {

using test_support::fresh_workspace;
using test_support::sys_hook;
using test_support::sys_jb;

pocket* int_vector(uint64_t n, int32_t fill) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    for (uint64_t i = 0; i < n; i++) static_cast<int32_t*>(pocket_data(p))[i] = fill;
    return p;
}
int32_t first_of(word w) { return static_cast<int32_t*>(pocket_data(as_pocket(w)))[0]; }

// Holds the objects of a test in a nested vector in register 5, so that the
// compactor keeps their addresses current.
pocket* hold_all(uint64_t n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    word* d = static_cast<word*>(pocket_data(v));
    for (uint64_t i = 0; i < n; i++) d[i] = as_word(int_vector(1, int32_t(i)));
    reg(5).pocket = as_word(v);
    return v;
}
word held(uint64_t i) { return static_cast<word*>(pocket_data(as_pocket(reg(5).pocket)))[i]; }

// Interns held object i through register 6 and returns the distance.
int64_t intern_held(uint64_t i, object_tree_convert convert = nullptr) {
    release_slot(&reg(6).pocket);
    reg(6).pocket = as_word(add_ref(as_pocket(held(i))));
    return object_tree_intern(convert, &reg(6).pocket);
}

// Records ten times the object's first element, as a new vector.
void times_ten(word* slot) {
    int32_t v = first_of(*slot) * 10;
    pocket* p = int_vector(1, v);
    release_slot(slot);
    *slot = as_word(p);
}

// Height of one tree below a link; checks order, balances and keys on the way.
int height(word link, unsigned tree, word lo, word hi, bool* ok) {
    if (!link) return 0;
    pocket* n = as_pocket(link);
    word k = ot_key(n, tree);
    if (k < lo || k > hi) *ok = false;
    int l = height(ot_left(n, tree), tree, lo, k == 0 ? 0 : k - 1, ok);
    int r = height(ot_right(n, tree), tree, k, hi, ok);
    if (int64_t(ot_balance(n, tree)) != r - l || std::abs(r - l) > 1) *ok = false;
    return 1 + std::max(l, r);
}

TEST(ObjectTree, BackDistancesRecordedValuesAndAttachedObjects) {
    fresh_workspace();
    hold_all(4);
    EXPECT_EQ(object_tree_count(), 0u);
    // the same object three times, then after two others
    EXPECT_EQ(intern_held(0), -1);
    EXPECT_EQ(intern_held(0), 0);
    EXPECT_EQ(intern_held(0), 0);
    EXPECT_EQ(reg(6).pocket, held(0)) << "an object recorded as itself comes back";
    EXPECT_EQ(intern_held(1), -1);
    EXPECT_EQ(intern_held(2), -1);
    EXPECT_EQ(intern_held(0), 2);
    EXPECT_EQ(intern_held(1), 1);
    // distance lookups over A, B, C
    struct { uint64_t distance; int32_t first; } at[] = {{2, 0}, {1, 1}, {0, 2}};
    for (auto c : at) EXPECT_EQ(first_of(object_tree_object_at(c.distance)), c.first) << c.distance;
    EXPECT_EQ(object_tree_object_at(3), 0u);
    EXPECT_EQ(object_tree_node_at(~uint64_t(0)), nullptr) << "the root is never a node found";
    EXPECT_TRUE(object_tree_maps_to_itself(held(1)));

    // a converted object: its value comes back in the slot, an attached one wins
    EXPECT_EQ(intern_held(3, times_ten), -1);
    word value = reg(6).pocket;
    EXPECT_EQ(first_of(value), 30);
    EXPECT_FALSE(object_tree_maps_to_itself(value));
    EXPECT_TRUE(object_tree_contains(value));
    EXPECT_EQ(intern_held(3, times_ten), 0);
    EXPECT_EQ(reg(6).pocket, value);
    object_tree_find(held(2), value);
    EXPECT_EQ(intern_held(3), 0);
    EXPECT_EQ(reg(6).pocket, held(2)) << "the attached object replaces the value";
    EXPECT_TRUE(object_tree_contains(held(2)));
    object_tree_find(held(1), as_word(as_pocket(reg(5).pocket)));  // no node has that value
    EXPECT_FALSE(object_tree_contains(reg(5).pocket));

    // attaching twice is an internal failure
    int code = setjmp(sys_jb);
    if (!code) {
        system_error_hook = sys_hook;
        object_tree_find(held(1), value);
        system_error_hook = nullptr;
    }
    EXPECT_EQ(code, 427);

    release_slot(&reg(6).pocket);
    object_tree_clear();
    EXPECT_EQ(root_slot(RS_OBJECT_TREE), 0u);
    for (uint64_t i = 0; i < 4; i++) EXPECT_EQ(as_pocket(held(i))->ref_count, 1u) << "every reference given back";
    heap_check_all(0);
}

TEST(ObjectTree, TheWalkMeetsTheRootFirstThenNewestToOldest) {
    fresh_workspace();
    std::vector<word> met;
    auto log = [](pocket* n, void* d) { static_cast<std::vector<word>*>(d)->push_back(ot_key(n, OT_ORDINAL)); };
    object_tree_for_each(log, &met);
    EXPECT_TRUE(met.empty()) << "no tree: nothing is called";
    hold_all(5);
    for (uint64_t i = 0; i < 5; i++) intern_held(i);
    object_tree_for_each(log, &met);
    EXPECT_EQ(met, (std::vector<word>{5, 4, 3, 2, 1, 0})) << "the root's ordinal key is the count";
    release_slot(&reg(6).pocket);
    object_tree_clear();
    heap_check_all(0);
}

// Many objects, met in increasing and in mixed address order, with the heap
// moving under the tree: every tree stays ordered and within the AVL bound,
// and every object is found again at its distance.
TEST(ObjectTree, ManyObjectsStayBalancedAndFoundAcrossCompaction) {
    for (bool mixed : {false, true}) {
        fresh_workspace();
        const uint64_t n = 20000;
        hold_all(n);
        for (uint64_t k = 0; k < n; k++) {
            uint64_t i = mixed ? (k * 7919) % n : k;
            ASSERT_EQ(intern_held(i), -1) << i;
            if (k == n / 2) {
                release_slot(&reg(6).pocket);
                compact(0, 0);
            }
        }
        release_slot(&reg(6).pocket);
        compact(0, 0);
        pocket* root = object_tree_root();
        EXPECT_EQ(object_tree_count(), n);
        double bound = 1.4405 * std::log2(double(n) + 2) - 0.3277;
        struct { unsigned tree; word start; } trees[] = {
            {OT_SOURCE, ot_right(root, OT_SOURCE)},
            {OT_VALUE, ot_right(root, OT_VALUE)},
            {OT_ORDINAL, ot_left(root, OT_ORDINAL)},
        };
        for (auto t : trees) {
            bool ok = true;
            int h = height(t.start, t.tree, 0, ~word(0), &ok);
            EXPECT_TRUE(ok) << "tree at word " << t.tree << (mixed ? " (mixed)" : "");
            EXPECT_LE(h, bound) << "tree at word " << t.tree;
            EXPECT_GE(h, int(std::log2(double(n))));
        }
        for (uint64_t k = 0; k < n; k += 997) {
            uint64_t i = mixed ? (k * 7919) % n : k;
            EXPECT_EQ(object_tree_object_at(n - 1 - k), held(i));
            EXPECT_EQ(intern_held(i), int64_t(n - 1 - k));
        }
        release_slot(&reg(6).pocket);
        object_tree_clear();
        heap_check_all(0);
    }
}

// Object size meets each of many shared namespaces once.
TEST(ObjectTree, ObjectSizeCountsManySharedRecordsOnce) {
    fresh_workspace();
    const uint64_t n = 3000;
    pocket* v = pocket_alloc(ET_NESTED, 1, 2 * n);
    reg(5).pocket = as_word(v);
    for (uint64_t i = 0; i < n; i++) {
        pocket* ns = new_namespace(nullptr);
        word* d = static_cast<word*>(pocket_data(as_pocket(reg(5).pocket)));
        d[i] = as_word(ns);
        d[n + i] = as_word(add_ref(ns));
    }
    auto measure = [](word w) {
        release_register(reg(OBJECT_SIZE_REGISTER));
        reg(OBJECT_SIZE_REGISTER).pocket = as_word(add_ref(as_pocket(w)));
        uint64_t s = object_size_walk(nullptr);
        release_register(reg(OBJECT_SIZE_REGISTER));
        return s;
    };
    uint64_t one = measure(static_cast<word*>(pocket_data(as_pocket(reg(5).pocket)))[0]);
    uint64_t size = measure(reg(5).pocket);
    EXPECT_EQ(size, pocket_block_words(as_pocket(reg(5).pocket)) * 8 + n * one) << "each namespace once";
    EXPECT_EQ(root_slot(RS_OBJECT_TREE), 0u);
    heap_check_all(0);
}

}  // namespace

}  // namespace objtree_test
