// The hand-over of scalar functions, match and grade on .NET objects, against
// a stand-in bridge that treats character arrays as objects.
#include <gtest/gtest.h>
#include "refarith.h"
#include "root.h"
#include "test_support.h"

namespace refarith_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;
using test_support::vec;

// What the last dyadic call handed to the bridge, with a running count so that a test can also
// prove that no call took place. The pair is stored as bare words without taking references, so
// they serve for comparing identity.
struct seen_call {
    word pair_items[2];
    void* x;
    void* y;
    unsigned code;
    int calls;
};
seen_call seen;
int answer_kind;   // 0 the scalar 42, 1 the scalar 1, 2 the scalar 0, 3 no result, 4 status 16
int bridge_token;

// Returns the pocket's own address as the object, which lets a test compare seen.x directly with
// the register's pocket. Any other value gives null, meaning not an object.
void* fake_object(word value) {
    pocket* p = as_pocket(value);
    return pocket_is_array(p) && pocket_type(p) == ET_CHAR8 ? p : nullptr;
}
// The arguments are ignored; the address merely has to be non-null to stand for a domain that was
// found.
void* fake_domain(void* const*, uint64_t) { return &bridge_token; }
// Records the call, then answers as answer_kind says. Kind 3 reports success but leaves *result
// untouched, which is different from kind 4, where the status itself reports the failure.
uint32_t fake_dyadic(void*, word* pair, void* x, void* y, word* result, unsigned code) {
    word* items = static_cast<word*>(pocket_data(as_pocket(*pair)));
    seen = seen_call{{items[0], items[1]}, x, y, code, seen.calls + 1};
    switch (answer_kind) {
    case 0: *result = as_word(scalar_int_array(42)); return 0;
    case 1: *result = as_word(scalar_int_array(1)); return 0;
    case 2: *result = as_word(scalar_int_array(0)); return 0;
    case 3: return 0;
    default: return 16;
    }
}
// Replaces the argument in its slot, releasing the old value first. The answer is the function
// code, so the result proves which code arrived.
uint32_t fake_monadic(void*, word* slot, void*, unsigned code) {
    release_slot(slot);
    *slot = as_word(scalar_int_array(int32_t(code)));
    return 0;
}

class NetObjects : public ::testing::Test {
protected:
    net_bridge_hooks saved;
    void SetUp() override {
        fresh_workspace();
        // The hooks are global, so the earlier set is kept here and put back in TearDown, even
        // after a test has cleared one of them.
        saved = net_bridge;
        net_bridge = net_bridge_hooks{fake_object, fake_domain, fake_dyadic, fake_monadic, nullptr, nullptr};
        seen = seen_call{};
        answer_kind = 0;
    }
    void TearDown() override { net_bridge = saved; }
    // Frees what the register held and hands it the new pocket, which the caller must not release
    // again.
    static void set(reg_slot& r, pocket* p) {
        release_register(r);
        r.pocket = as_word(p);
    }
    static pocket* object() { return vec(ET_CHAR8, {'o', 'b'}); }
    // Reads the first item as int32, so it is meant for results the fakes built with
    // scalar_int_array.
    static int32_t int_result() { return *static_cast<int32_t*>(pocket_data(as_pocket(Rslt.pocket))); }
};

TEST_F(NetObjects, PlainValuesAreLeftToTheCaller) {
    for (unsigned code : {2u, 10u}) {
        set(Larg, scalar_int_array(3));
        set(Rarg, scalar_int_array(7));
        word l = Larg.pocket, r = Rarg.pocket;
        // Starts at a value the function is not expected to return, so the 0 below must come from
        // the call. Zero means the operation was not taken over.
        int done = -1;
        EXPECT_EQ(signalled([&] { done = net_dyadic_scalar(code); }), 0u);
        EXPECT_EQ(done, 0);
        EXPECT_EQ(Larg.pocket, l) << code;   // the residue's exchange is undone
        EXPECT_EQ(Rarg.pocket, r) << code;
        EXPECT_EQ(seen.calls, 0);
    }
}

TEST_F(NetObjects, ArgumentsReachTheBridgeInItsOrder) {
    // obj+1: (obj, 1) with only x an object; 3|obj: the dividend first.
    set(Larg, object());
    set(Rarg, scalar_int_array(1));
    // The head of the temporaries list is noted so that the check after the call can show that the
    // hand-over left nothing on it.
    temps_node* mark = g_temps_head;
    EXPECT_EQ(signalled([] { net_dyadic_scalar(2); }), 0u);
    EXPECT_EQ(seen.pair_items[0], Larg.pocket);
    EXPECT_EQ(seen.x, as_pocket(Larg.pocket));
    EXPECT_EQ(seen.y, nullptr);
    EXPECT_EQ(int_result(), 42);
    EXPECT_EQ(g_temps_head, mark);

    set(Larg, scalar_int_array(3));
    set(Rarg, object());
    word obj = Rarg.pocket, three = Larg.pocket;
    EXPECT_EQ(signalled([] { net_dyadic_scalar(10); }), 0u);
    // For code 10 the pair is exchanged: the right argument, the object, comes first and the 3
    // second.
    EXPECT_EQ(seen.pair_items[0], obj);
    EXPECT_EQ(seen.pair_items[1], three);
    EXPECT_EQ(seen.code, 10u);
}

TEST_F(NetObjects, MaximumAndMinimumPickAnArgumentByTheAnswer) {
    // An answer of 1 selects the left argument and 0 the right. Two separate pockets with equal
    // content are used, so comparing the words shows which one was returned, not just an equal
    // copy.
    for (int kind : {1, 2}) {
        answer_kind = kind;
        set(Larg, object());
        set(Rarg, object());
        EXPECT_EQ(signalled([] { net_dyadic_scalar(6); }), 0u);
        EXPECT_EQ(Rslt.pocket, kind == 1 ? Larg.pocket : Rarg.pocket);
    }
}

TEST_F(NetObjects, MissingAnswersAndBridgeStatusAreErrors) {
    // Success without a result becomes error 11, while a non-zero bridge status is signalled
    // unchanged, here 16.
    struct row { int kind; uint32_t error; } rows[] = {{3, 11}, {4, 16}};
    for (const row& r : rows) {
        answer_kind = r.kind;
        set(Larg, object());
        set(Rarg, scalar_int_array(1));
        EXPECT_EQ(signalled([] { net_dyadic_scalar(2); }), r.error);
    }
    // No bridge at all: nothing answers, so no function for the operation.
    net_bridge.domain_for = nullptr;
    // The registers still hold the object and the 1 from the last row. The answer is set back to a
    // good one, so the error can only be due to the absent domain_for.
    answer_kind = 0;
    EXPECT_EQ(signalled([] { net_dyadic_scalar(2); }), 11u);
}

TEST_F(NetObjects, MonadicUseAndEquality) {
    set(Rarg, scalar_int_array(5));
    // Unlike the dyadic case, which returns 0 for plain values, the monadic call signals error 11
    // when its argument is not an object.
    EXPECT_EQ(signalled([] { net_monadic_scalar(3); }), 11u);
    set(Rarg, object());
    EXPECT_EQ(signalled([] { net_monadic_scalar(3); }), 0u);
    EXPECT_EQ(int_result(), 3);

    set(Larg, scalar_int_array(1));
    set(Rarg, scalar_int_array(1));
    int equal = -1;
    EXPECT_EQ(signalled([&] { equal = net_objects_equal(&Larg.pocket, &Rarg.pocket); }), 0u);
    // Two plain scalars of equal value still give 0 without reaching the bridge, so 0 here does
    // not prove that the values differ.
    EXPECT_EQ(equal, 0);
    EXPECT_EQ(seen.calls, 0);
    answer_kind = 1;
    set(Larg, object());
    set(Rarg, object());
    EXPECT_EQ(signalled([&] { equal = net_objects_equal(&Larg.pocket, &Rarg.pocket); }), 0u);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(seen.code, 21u);
}

TEST_F(NetObjects, GradeNeedsAVectorOfObjects) {
    set(Rarg, pocket_alloc_matrix(ET_INT32, 2, 2));
    // The matrix holds plain integers too, yet it signals 4 and not 11: the rank is judged before
    // the items are.
    EXPECT_EQ(signalled([] { net_grade(0); }), 4u);
    set(Rarg, vec(ET_INT32, {1, 2}));
    EXPECT_EQ(signalled([] { net_grade(0); }), 11u);
}

}  // namespace

}  // namespace refarith_test
