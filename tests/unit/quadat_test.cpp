// ⎕AT and I-beam 1159 on what a session cannot set up by itself: the lock
// states of a defined function and a record fixed without a stamp.
#include <gtest/gtest.h>
#include "quadat.h"
#include "test_support.h"

namespace quadat_test {

namespace {

using namespace test_support;

constexpr uint64_t LOCK_BITS[4] = {0, FR_LOCKED | FR_MAY_SUSPEND, FR_LOCKED | FR_MAY_SHOW, FR_LOCKED};

void fresh() {
    fresh_workspace();
    pocket* d = fix({U"r←g b", U"r←b"}, U"g");
    ASSERT_NE(d, nullptr);
    release(d);
}

pocket* g_record() { return as_pocket(sn_value(node("g"))); }

// ⎕AT (or left ⎕AT) of the name g.
pocket* attributes(int left = 0) {
    put(REG_RARG, chars(U"g"));
    if (left) {
        put(REG_LARG, int_scalar(left));
        quad_at_dyadic();
    } else {
        quad_at_monadic();
    }
    return R();
}

std::vector<double> item_values(int i) { return values(item(attributes(), uint64_t(i))); }

TEST(QuadAt, LockStatesOfADefinedFunction) {
    for (int lock = 0; lock < 4; lock++) {
        SCOPED_TRACE(lock);
        fresh();
        g_record()->flags |= LOCK_BITS[lock];
        EXPECT_EQ(values(attributes(3)), V({double(lock & 1), double(lock >> 1), 0, 0}));
        EXPECT_EQ(item_values(2), V({double(lock)}));
        // a source locked against display hides when and by whom it was fixed
        bool hidden = lock & 1;
        std::vector<double> when = item_values(1);
        ASSERT_EQ(when.size(), 7u);
        EXPECT_EQ(when[0] == 0, hidden);
        EXPECT_EQ(count(item(attributes(), 3)) == 0, hidden);
        EXPECT_EQ(values(attributes(2))[0] == 0, hidden);
        EXPECT_EQ(item_values(0), V({1, 1, 0})) << "valences show through any lock";
        release_register(Rslt);
    }
}

TEST(QuadAt, StampsOfADisplayLockedFunctionStayUnset) {
    fresh();
    g_record()->flags |= FR_LOCKED | FR_MAY_SUSPEND;
    uint64_t before = pword(g_record(), FR_FIX_TIME);
    put(REG_LARG, nest({pocket_alloc(ET_INT8, 1, 0), vec(ET_INT16, {2018, 2, 3, 4, 5, 6, 0}),
                        pocket_alloc(ET_INT8, 1, 0), chars(U"bob")}));
    put(REG_RARG, chars(U"g"));
    result_expected = 1;
    statement_end_reached = 0;
    set_fix_stamps();
    EXPECT_EQ(values(R()), V({0}));
    EXPECT_EQ(pword(g_record(), FR_FIX_TIME), before);
    release_register(Rslt);
}

TEST(QuadAt, RecordWithoutAStampReportsNone) {
    fresh();
    g_record()->flags &= ~FR_HAS_STAMP;
    EXPECT_EQ(item_values(1), V({0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(count(item(attributes(), 3)), 0u);
    release_register(Rslt);
}

}  // namespace

}  // namespace quadat_test
