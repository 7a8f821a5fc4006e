// The call side's internals that transcripts cannot reach directly: the
// condition of control structures, localisation frames and their restore
// (also when half filled), the swap for workspace commands, and the name
// class of values.
#include <gtest/gtest.h>
#include <cstring>
#include "fncall.h"
#include "test_support.h"

namespace fncall_test {

namespace {

using test_support::fails;
using test_support::vec;

using test_support::node;
using test_support::int_scalar;

// The element is read as a 32-bit integer without conversion, so the pocket must really hold that
// type, as the results of int_scalar are expected to.
int32_t int_value(word v) { return *static_cast<int32_t*>(pocket_data(as_pocket(v))); }

// The name takes over the caller's reference to the value; the caller must not release it
// afterwards.
void set_variable(pocket* n, pocket* value) {
    release_word(sn_value(n));
    sn_value(n) = as_word(value);
    sn_set_class(n, NC_VARIABLE);
}

// A localisation frame has five words, the last being the entry count, and then three words for
// each name: n = 2 takes 11 words. The entries are zeroed because a zero entry means "not filled
// yet", and a restore may run before all are set.
pocket* push_locals(uint64_t n) {
    pocket* f = push_frame_by_class(5 + 3 * n, FC_LOCALS, 0);
    memset(pw(f) + 5, 0, sizeof(word) * 3 * n);
    pword(f, 4) = n;
    return f;
}

struct ControlCondition : ::testing::Test {
    void SetUp() override { test_support::fresh_workspace(); }
};

TEST_F(ControlCondition, OneBooleanOfAnyRankDecides) {
    // Rank and element type do not matter as long as there is exactly one element and it is 0 or
    // 1. The shared scalars get an extra reference because the condition is consumed.
    struct row {
        const char* what;
        pocket* (*make)();
        int expected;
    } rows[] = {
        {"shared 1", [] { return add_ref(shared_one()); }, 1},
        {"shared 0", [] { return add_ref(shared_zero()); }, 0},
        {"one-element Boolean vector", [] { return vec(ET_BOOLEAN, {1}); }, 1},
        {"1 1 matrix of 0", [] {
             pocket* p = pocket_alloc(ET_INT8, 2, 1);
             // The matrix was allocated by rank and element count, so its two shape words are
             // filled in by hand.
             p->w[0] = p->w[1] = 1;
             *static_cast<int8_t*>(pocket_data(p)) = 0;
             return p;
         }, 0},
        {"integer 1", [] { return int_scalar(1); }, 1},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        Rarg.pocket = as_word(r.make());
        EXPECT_EQ(ctl_condition(), r.expected);
        EXPECT_FALSE(is_pocket_word(Rarg.pocket));  // the condition is consumed
    }
}

// The error number depends on the fault: none at all is SYNTAX, a wrong count LENGTH, a wrong
// value or type DOMAIN. The message stays the same for all of them.
TEST_F(ControlCondition, AnythingElseIsRefusedWithTheBooleanMessage) {
    struct row {
        const char* what;
        pocket* (*make)();
        uint32_t en;
    } rows[] = {
        {"no value", [] { return static_cast<pocket*>(nullptr); }, ERR_SYNTAX},
        {"two elements", [] { return vec(ET_INT8, {0, 1}); }, ERR_LENGTH},
        {"empty", [] { return vec(ET_INT8, {}); }, ERR_LENGTH},
        {"2", [] { return int_scalar(2); }, ERR_DOMAIN},
        {"a character", [] { return vec(ET_WCHAR8, {'a'}); }, ERR_DOMAIN},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        pocket* v = r.make();
        Rarg.pocket = v ? as_word(v) : 0;
        auto f = fails([] { ctl_condition(); });
        EXPECT_EQ(f.en, r.en);
        EXPECT_EQ(f.message, 89);  // "Boolean singleton value required"
        // Drops whatever the refused call left in the register, so that the next row can overwrite
        // it.
        release_register(Rarg);
    }
}

struct Localisation : ::testing::Test {
    void SetUp() override { test_support::fresh_workspace(); }
};

TEST_F(Localisation, PopPutsBackTheOuterValueAndClassEvenForANameLocalisedTwice) {
    pocket* x = node("X");
    set_variable(x, int_scalar(1));
    pocket* y = node("Y");  // no value outside
    push_locals(3);
    // X takes entries 0 and 2. Entry 0 keeps the outer 1 and entry 2 keeps the 2 set by entry 0,
    // so the pop has to undo the newest entry first; in filling order X would end as 2.
    rebind_local_name(0, x, as_word(int_scalar(2)), NC_VARIABLE);
    rebind_local_name(1, y, 0, NC_UNDEFINED);
    rebind_local_name(2, x, as_word(int_scalar(3)), NC_LABEL);
    EXPECT_EQ(int_value(sn_value(x)), 3);
    EXPECT_EQ(sn_class(x), unsigned(NC_LABEL));
    EXPECT_TRUE(x->flags & SN_LOCALISED);
    release_localisation_frame();
    EXPECT_EQ(int_value(sn_value(x)), 1);
    EXPECT_EQ(sn_class(x), unsigned(NC_VARIABLE));
    EXPECT_FALSE(x->flags & SN_LOCALISED);
    y = node("Y");  // the pop may have dropped the valueless node: look again
    EXPECT_EQ(sn_value(y), word(0));
    EXPECT_EQ(sn_class(y), unsigned(NC_UNDEFINED));
    EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST_F(Localisation, AHalfFilledFrameRestoresOnlyTheNamesItChanged) {
    // an error during a call's set-up leaves later entries empty: the cut-back
    // must not touch any other name
    pocket* a = node("A");
    pocket* b = node("B");
    set_variable(a, int_scalar(10));
    set_variable(b, int_scalar(20));
    // There is room for two names but only entry 0 is filled. B never enters the frame, so it must
    // keep 20 while A goes from 11 back to 10.
    push_locals(2);
    rebind_local_name(0, a, as_word(int_scalar(11)), NC_VARIABLE);
    si_cut_back(nullptr);
    EXPECT_EQ(int_value(sn_value(a)), 10);
    EXPECT_EQ(int_value(sn_value(b)), 20);
    EXPECT_EQ(sn_class(b), unsigned(NC_VARIABLE));
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST_F(Localisation, SwapShowsGlobalValuesAndUndoesExactlyAtThreeLevels) {
    pocket* x = node("X");
    set_variable(x, int_scalar(0));
    // Each round hides the value of the round before, so the three frames keep 0, 1 and 2 while X
    // itself shows 3.
    for (int level = 1; level <= 3; level++) {
        push_locals(1);
        rebind_local_name(0, x, as_word(int_scalar(level)), NC_VARIABLE);
    }
    si_swap_localised_values(0);
    EXPECT_EQ(int_value(sn_value(x)), 0);
    // each frame now holds the value its own level saw
    int level = 3;
    // Word 6 is the value word of the first entry, just after the five header words and the node.
    // From the top frame down the values are 3, 2, 1.
    for (pocket* f = si_top(); frame_class_of(f) == FC_LOCALS; f = frame_link(f))
        EXPECT_EQ(int_value(pword(f, 6)), level--);
    si_swap_localised_values(1);
    EXPECT_EQ(int_value(sn_value(x)), 3);
    // The pops give 2, 1 and 0, which shows that the second swap put every saved value back into
    // its own frame.
    for (int k = 3; k >= 1; k--) {
        release_localisation_frame();
        EXPECT_EQ(int_value(sn_value(x)), k - 1);
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(NameClass, ByKindOfValue) {
    test_support::fresh_workspace();
    pocket* array = vec(ET_INT8, {1});
    pocket* nested = pocket_alloc(ET_NESTED, 0, 1);
    // The nested array owns its items, so the shared scalar goes in with a reference of its own,
    // which the release of the array can give back.
    static_cast<word*>(pocket_data(nested))[0] = as_word(add_ref(shared_one()));
    EXPECT_EQ(value_name_class(0), unsigned(NC_UNDEFINED));
    // A bare token such as + is no pocket, yet it counts as a function; a zero word has no class
    // at all.
    EXPECT_EQ(value_name_class(TK_PLUS), unsigned(NC_FUNCTION));
    EXPECT_EQ(value_name_class(as_word(array)), unsigned(NC_VARIABLE));
    EXPECT_EQ(value_name_class(as_word(nested)), unsigned(NC_VARIABLE));
    EXPECT_EQ(argument_name_class(0), unsigned(NC_UNDEFINED));
    EXPECT_EQ(argument_name_class(as_word(array)), unsigned(NC_VARIABLE));
    test_support::release(array);
    test_support::release(nested);
}

}  // namespace

}  // namespace fncall_test
