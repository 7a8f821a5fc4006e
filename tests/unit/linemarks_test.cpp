// The monitor counters, which a transcript can only see as counts: the row a
// line's time goes to, the times it gets, and lines that are not charged.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include "accessor.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "linemarks.h"
#include "nameclass.h"
#include "names.h"
#include "si.h"
#include "test_support.h"

namespace {

using test_support::fix;
using test_support::node;

void fresh() {
    release_slot(&name_table_register);
    test_support::fresh_workspace();
    token_register = 0;
}

struct Monitor : ::testing::Test {
    void SetUp() override { fresh(); }
};

const int32_t* counters(pocket* fn, unsigned row) {
    return static_cast<const int32_t*>(pocket_data(as_pocket(pword(fn, FR_MONITOR)))) + 4 * row;
}

TEST_F(Monitor, AMarkedLineEndChargesItsOwnRowOnceWithTheTimeSinceItsStart) {
    pocket* f = fix({U"R←F X", U"R←X", U"R←R+1", U"R←R×2", U"R←R-1"}, U"F");
    ASSERT_TRUE(f);
    test_support::put(REG_LARG, test_support::vec(ET_INT32, {1, 3}));
    result_expected = 0;
    line_marks_apply(MARK_MONITOR, node("F"));
    temps_node held;
    temps_push(&held, add_ref(node("F")));
    monitor_table_reset(&held, 2);
    temps_pop(&held);
    release_word(held.pocket);
    f = as_pocket(sn_value(node("F")));
    ASSERT_TRUE(is_pocket_word(pword(f, FR_MONITOR)));

    push_context_frame(CK_PENDENT);
    pocket* frame = si_top();
    pword(frame, CF_FUNCTION) = as_word(add_ref(f));
    monitor_line_start(frame, false);
    // the line began a second ago by the wall clock
    pword(frame, CF_MONITOR + 3) -= 1000;
    monitor_line_end(frame, 3);
    EXPECT_EQ(counters(f, 0)[0], 0);
    EXPECT_EQ(counters(f, 1)[0], 1);
    EXPECT_GE(counters(f, 1)[1], 0);
    EXPECT_GE(counters(f, 1)[2], 1000);
    EXPECT_LT(counters(f, 1)[2], 60000);
    EXPECT_EQ(counters(f, 1)[3], 0);

    // the start is spent: ending again charges nothing
    monitor_line_end(frame, 3);
    EXPECT_EQ(counters(f, 1)[0], 1);
    // an unmarked line is never charged, even with a start left set
    monitor_line_start(frame, false);
    monitor_line_end(frame, 2);
    EXPECT_EQ(counters(f, 0)[0], 0);
    EXPECT_EQ(counters(f, 1)[0], 1);
    EXPECT_EQ(pword(frame, CF_MONITOR + 1), word(0));
    // the whole call keeps its own start, apart from the line's
    monitor_line_start(frame, false);
    monitor_line_start(frame, true);
    monitor_line_end(frame, 1);
    EXPECT_EQ(counters(f, 0)[0], 1);
    EXPECT_NE(pword(frame, CF_MONITOR), word(0));
}

// The compactor moves the cursor of the accessor bound to a register. One
// left bound to an accessor in a finished frame would have the next move of
// the argument write into whatever the stack holds there by then; a read
// that fails leaves the arguments in their registers while the error is
// reported, so the same holds then.
TEST(ArgumentRead, LeavesNoRegisterBoundToAnAccessorOfItsOwnFrame) {
    struct use {
        const char* what;
        void (*call)();
        double left, right;   // right: 0 for the name F, -1 for a character vector
        uint32_t error;
    };
    const use uses[] = {
        {"⎕STOP", quad_stop_dyadic, 1, 0, 0},
        {"⎕TRACE", quad_trace_dyadic, 1, 0, 0},
        {"⎕LOCK", quad_lock_dyadic, 1, 0, 0},
        {"⎕NL", quad_nl_monadic, 0, 3, 0},
        {"⎕STOP of 1.5", quad_stop_dyadic, 1.5, 0, ERR_DOMAIN},
        {"⎕LOCK of 1.5", quad_lock_dyadic, 1.5, 0, ERR_DOMAIN},
        {"⎕NL of characters", quad_nl_monadic, 0, -1, ERR_DOMAIN},
    };
    const word standard[] = {0, word(&left_accessor), word(&right_accessor), word(&result_accessor)};
    for (const use& u : uses) {
        fresh();
        ASSERT_TRUE(fix({U"R←F X", U"R←X", U"R←R+1"}, U"F")) << u.what;
        test_support::put(REG_LARG, test_support::vec(ET_FLOAT64, {u.left}));
        test_support::put(REG_RARG, u.right > 0    ? test_support::vec(ET_INT32, {u.right})
                                    : u.right == 0 ? test_support::chars(U"F")
                                                   : test_support::chars(U"ab"));
        result_expected = 1;
        static void (*call)();
        call = u.call;
        EXPECT_EQ(test_support::signalled_dropping_temps([] { call(); }), u.error) << u.what;
        for (int r : {REG_LARG, REG_RARG})
            EXPECT_NE(std::find(std::begin(standard), std::end(standard), reg(r).accessor), std::end(standard))
                << u.what << " register " << r;
        release_register(Larg);
        release_register(Rarg);
        release_register(Rslt);
    }
}

}  // namespace
