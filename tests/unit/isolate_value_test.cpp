// An isolate met by a caller that cannot wait for it (a value needed at
// once, a store that cannot start a task): refused rather than asked nested.
#include <gtest/gtest.h>
#include "accessor.h"
#include "error.h"
#include "heap.h"
#include "isolate.h"
#include "names.h"
#include "nspath.h"
#include "evaluator.h"
#include "test_support.h"

namespace isolate_value_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;

class IsolateValue : public ::testing::Test {
protected:
    void SetUp() override { fresh_workspace(); }
};

TEST_F(IsolateValue, ACallerThatCannotWaitIsRefusedOnlyWhenItDemandsTheValue) {
    // the value an assignment read (held) and no function object: nothing
    // may be asked of an isolate here
    word* b = getspace(7);
    b[1] = 1;
    b[2] = KIND_PLACEHOLDER | word(PH_ISOLATE) << 4;
    for (int i = 3; i < 7; i++) b[i] = 0;
    b[3] = as_word(int_scalar_from_i64(5));
    const struct { int demand; uint32_t error; } cases[] = {{1, ERR_NONCE}, {0, 0}};
    for (const auto& c : cases) {
        temps_node h;
        temps_push(&h, add_ref(reinterpret_cast<pocket*>(b)));
        EXPECT_EQ(signalled([&] { resolve_value_pocket(&h.pocket, 0, c.demand); }), c.error) << c.demand;
        // the slot keeps the placeholder and its count either way
        EXPECT_EQ(h.pocket, word(b)) << c.demand;
        EXPECT_EQ(reinterpret_cast<pocket*>(b)->ref_count, 2u) << c.demand;
        temps_pop(&h);
        release_slot(&h.pocket);
    }
    word w = word(b);
    release_slot(&w);
}

TEST_F(IsolateValue, AStoreWhoseCallerCannotWaitIsRefusedAfterTheValueCheck) {
    pocket* node = lookup_name_text(u"x", 1, ET_WCHAR16, 1);
    ASSERT_NE(node, nullptr);
    // a function is the assignment's error whatever the caller; a value is
    // refused where no task can start, and the caller's flag is used up
    const struct { bool function; uint32_t error; } cases[] = {{true, ERR_SYNTAX}, {false, ERR_NONCE}};
    for (const auto& c : cases) {
        release_slot(&Rarg.pocket);
        Rarg.pocket = as_word(int_scalar_from_i64(7));
        isolate_store_may_wait = 0;
        EXPECT_EQ(signalled([&] { isolate_invoke(node, c.function); }), c.error) << c.function;
        EXPECT_EQ(isolate_store_waiting, 0) << c.function;
        EXPECT_EQ(g_temps_head, nullptr) << c.function;
    }
    release_slot(&Rarg.pocket);
}

}  // namespace

}  // namespace isolate_value_test
