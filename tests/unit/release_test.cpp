// Release by reference count: the per-kind rules, the iterative release of
// nested contents, the temporaries stack and the registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ucontext.h>
#include "pocket.h"
#include "root.h"
#include "heap.h"
#include "error.h"
#include "accessor.h"
#include "names.h"
#include <vector>
#include "test_support.h"

namespace release_test {

namespace {

using test_support::fresh_workspace;
using test_support::release;

using test_support::is_free;

TEST(Release, SimpleArrayFreesInPlaceAndLowersTheHint) {
    fresh_workspace();
    pocket* a = pocket_alloc(ET_INT32, 1, 10);
    pocket* b = pocket_alloc(ET_INT32, 1, 10);
    add_ref(b);
    release(b);
    EXPECT_FALSE(is_free(b));
    EXPECT_EQ(b->ref_count, 1u);

    g_heap.lowest_free = g_heap.end;  // as after a compaction
    release(a);
    EXPECT_TRUE(is_free(a));
    EXPECT_EQ(g_heap.lowest_free, pw(a));
    release(b);
    EXPECT_TRUE(is_free(b));
    EXPECT_EQ(g_heap.lowest_free, pw(a));  // b lies above the hint
}

TEST(Release, NestedItemsLoseOneCountEach) {
    fresh_workspace();
    pocket* v = pocket_alloc(ET_NESTED, 1, 3);
    pocket* x = narrow_string_array("one");
    pocket* y = narrow_string_array("two");
    v->w[1] = as_word(x);
    v->w[2] = as_word(add_ref(y));
    v->w[3] = 7;  // small values are not references
    release(v);
    EXPECT_TRUE(is_free(v));
    EXPECT_TRUE(is_free(x));
    EXPECT_FALSE(is_free(y));
    EXPECT_EQ(y->ref_count, 1u);
}

TEST(Release, DeepNestingNeedsNoRecursion) {
    fresh_workspace();
    // released on a small stack: a recursive release would overflow it
    constexpr int depth = 100000;
    heap_extend(depth * 5, 0);  // room for the chain without compacting
    uint64_t used = heap_usage_bytes();
    temps_node t;
    temps_push(&t, narrow_string_array("leaf"));
    for (int i = 0; i < depth; i++) {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = t.pocket;
        t.pocket = as_word(box);
    }
    pocket* outer = as_pocket(t.pocket);
    temps_pop(&t);
    EXPECT_GT(heap_usage_bytes(), used + depth * 32);

    static pocket* target;
    target = outer;
    static char stack[64 * 1024] __attribute__((aligned(16)));
    static ucontext_t main_ctx, small_ctx;
    getcontext(&small_ctx);
    small_ctx.uc_stack.ss_sp = stack;
    small_ctx.uc_stack.ss_size = sizeof stack;
    small_ctx.uc_link = &main_ctx;
    makecontext(&small_ctx, +[] { release(target); }, 0);
    swapcontext(&main_ctx, &small_ctx);

    EXPECT_TRUE(is_free(outer));
    EXPECT_EQ(heap_usage_bytes(), used);
}

// Records the counts it is shown at; keeps the pocket while it is counted,
// as an owner holding the last reference does.
std::vector<uint64_t> finaliser_saw;
int recording_finaliser(pocket* p) {
    finaliser_saw.push_back(p->ref_count);
    return p->ref_count != 0;
}

pocket* record_of_kind(uint64_t flags, uint64_t count) {
    pocket* p = reinterpret_cast<pocket*>(getspace(5));
    p->ref_count = count;
    p->flags = flags;
    memset(p->w, 0, 2 * sizeof(word));
    return p;
}

TEST(Release, FloorsAndFinalisersByKind) {
    fresh_workspace();
    // A lowered count above the floor keeps the pocket; at the floor the
    // finaliser is asked. A data-binding placeholder (subtype 26, floor 1)
    // with count 2 is shown to its owner at 1, which keeps it, and at 0.
    kind_rule saved = placeholder_release_rule[26];
    placeholder_release_rule[26].finaliser = recording_finaliser;
    finaliser_saw.clear();
    pocket* ph = record_of_kind(KIND_PLACEHOLDER | 26 << 4, 2);
    release(ph);
    EXPECT_FALSE(is_free(ph));
    EXPECT_EQ(ph->ref_count, 1u);
    release(ph);
    EXPECT_TRUE(is_free(ph));
    EXPECT_EQ(finaliser_saw, (std::vector<uint64_t>{1, 0}));
    placeholder_release_rule[26] = saved;

    // floor-1 records whose owners are not there yet survive their
    // second-last release and go with the last (an owner another test
    // installed would be shown these made-up records)
    kind_rule rules_before[30];
    std::copy(placeholder_release_rule, placeholder_release_rule + 30, rules_before);
    auto while_counted = [](pocket* p) { return p->ref_count != 0 ? 1 : 0; };
    for (int k : {2, 26, 27}) placeholder_release_rule[k] = {1, while_counted};
    placeholder_release_rule[5] = {0, nullptr};
    for (uint64_t flags : {uint64_t(KIND_SMALL_REF), uint64_t(KIND_PLACEHOLDER | 2 << 4),
                           uint64_t(KIND_PLACEHOLDER | 26 << 4), uint64_t(KIND_PLACEHOLDER | 27 << 4),
                           uint64_t(KIND_PLACEHOLDER | 5 << 4)}) {
        pocket* r = record_of_kind(flags, 2);
        release(r);
        EXPECT_FALSE(is_free(r)) << std::hex << flags;
        EXPECT_EQ(r->ref_count, 1u) << std::hex << flags;
        release(r);
        EXPECT_TRUE(is_free(r)) << std::hex << flags;
    }
    std::copy(rules_before, rules_before + 30, placeholder_release_rule);

    // an interpreter record of another class stays while counted and goes at 0
    pocket* rec = reinterpret_cast<pocket*>(getspace(6));
    rec->ref_count = 2;
    rec->flags = KIND_INTERP_RECORD | 0x77 << 4 | 5 << 12;
    memset(rec->w, 0, 3 * sizeof(word));
    pword(rec, 4) = 1;                  // one payload cell
    pword(rec, 5) = as_word(narrow_string_array("cell"));
    pocket* cell = as_pocket(pword(rec, 5));
    release(rec);
    EXPECT_FALSE(is_free(rec));
    EXPECT_EQ(rec->ref_count, 1u);
    release(rec);
    EXPECT_TRUE(is_free(rec));
    EXPECT_TRUE(is_free(cell));
}

TEST(Release, SymbolNodeAtFloorTwoIsShownToItsTree) {
    fresh_workspace();
    pocket* ns = new_namespace(nullptr);
    set_current_space(as_word(ns));
    release(ns);  // the current-space slot keeps it
    auto enter = [](const char* name) {
        return symbol_lookup(name, strlen(name), ET_CHAR8, new_symbol_node, 0);
    };
    // "m" gets a left subtree: its inner count is 2 (parent link and the
    // thread from "a"), so its last outside reference leaves it at the floor
    pocket* m = add_ref(enter("m"));
    pocket* a = add_ref(enter("a"));
    ASSERT_EQ(sn_own_links(m), 2u);
    ASSERT_EQ(m->ref_count, 3u);
    release(m);
    EXPECT_TRUE(is_free(m));
    EXPECT_EQ(symbol_lookup("m", 1, ET_CHAR8, lookup_no_insert, 0), nullptr);
    EXPECT_EQ(symbol_lookup("a", 1, ET_CHAR8, lookup_no_insert, 0), a);
    release(a);
    EXPECT_TRUE(is_free(a));
}

TEST(Temporaries, ReleaseToMarkAndToTheBase) {
    fresh_workspace();
    temps_node base_node, a, b, c;
    temps_push(&base_node, narrow_string_array("base"));
    temps_node* saved_base = g_temps_base_mark;
    g_temps_base_mark = &base_node;  // nodes below a saved state stay

    temps_push(&a, narrow_string_array("a"));
    temps_push(&b, narrow_string_array("b"));
    temps_push(&c, narrow_string_array("c"));
    pocket* pa = as_pocket(a.pocket);
    pocket* pc = as_pocket(c.pocket);

    EXPECT_EQ(temps_release_to_mark(&b), &a);  // the given node goes too
    EXPECT_TRUE(is_free(pc));
    EXPECT_EQ(b.pocket, 0u);
    EXPECT_EQ(temps_release_to_mark(nullptr), &base_node);
    EXPECT_TRUE(is_free(pa));
    EXPECT_NE(base_node.pocket, 0u);

    g_temps_base_mark = saved_base;
    EXPECT_EQ(temps_release_to_mark(nullptr), saved_base);
}

TEST(Registers, ResetParkAndHolders) {
    fresh_workspace();
    registers_reset();  // empty registers: nothing to do
    for (int i = 2; i <= 11; i++) EXPECT_EQ(reg(i).pocket, 0u);

    pocket* x = narrow_string_array("x");
    Rarg.pocket = as_word(x);
    static accessor plain, items;
    plain.target_type = ET_WCHAR8;
    items.target_type = ET_NESTED;  // a register walking nested items holds the current one
    items.value.item = as_word(x);
    Rarg.accessor = reinterpret_cast<word>(&plain);
    reg(7).accessor = reinterpret_cast<word>(&items);
    EXPECT_EQ(held_count(x), 2u);
    reg(7).accessor = 0;
    x->ref_count = 0;
    EXPECT_EQ(release_if_unheld(x), 0);  // a register holds it
    x->ref_count = 1;
    release_slot(&Rarg.pocket);  // clears the accessor word first
    EXPECT_EQ(Rarg.accessor, 0u);
    EXPECT_TRUE(is_free(x));
    pocket* y = narrow_string_array("y");
    y->ref_count = 0;
    EXPECT_EQ(release_if_unheld(y), 1);
    EXPECT_TRUE(is_free(y));

    // parked registers stay counted on the temporaries stack
    temps_node nodes[2];
    temps_node* head = g_temps_head;
    Larg.pocket = as_word(narrow_string_array("L"));
    Rarg.pocket = as_word(narrow_string_array("R"));
    word l = Larg.pocket, r = Rarg.pocket;
    registers_park(nodes, REG_LARG, 2);
    EXPECT_EQ(Larg.pocket, 0u);
    EXPECT_EQ(g_temps_head, &nodes[1]);
    Rarg.pocket = as_word(narrow_string_array("scratch"));
    pocket* scratch = as_pocket(Rarg.pocket);
    registers_unpark(nodes, REG_LARG, 2);
    EXPECT_EQ(Larg.pocket, l);
    EXPECT_EQ(Rarg.pocket, r);
    EXPECT_TRUE(is_free(scratch));
    EXPECT_EQ(g_temps_head, head);

    Rslt.pocket = as_word(narrow_string_array("result"));
    word res = Rslt.pocket;
    result_to_right_arg();
    EXPECT_EQ(Rarg.pocket, res);
    EXPECT_EQ(Rslt.pocket, 0u);
    EXPECT_TRUE(is_free(as_pocket(r)));

    held_value = as_word(narrow_string_array("held"));
    PFUNCTION = 42;  // a token code, not a pocket
    root_slot(RS_HOLDER28) = as_word(narrow_string_array("28"));
    pocket* held = as_pocket(held_value);
    registers_reset();
    EXPECT_EQ(Larg.pocket, 0u);
    EXPECT_EQ(Rarg.pocket, 0u);
    EXPECT_EQ(PFUNCTION, 0u);
    EXPECT_EQ(root_slot(RS_HOLDER28), 0u);
    EXPECT_TRUE(is_free(held));
}

}  // namespace

}  // namespace release_test
