// The monitor counters, which a transcript can only see as counts: the row a
// line's time goes to, the times it gets, and lines that are not charged.
#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include "accessor.h"
#include <ctime>
#include <vector>
#include "dfn.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "linemarks.h"
#include "nameclass.h"
#include "names.h"
#include "si.h"
#include "test_support.h"

namespace linemarks_test {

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

// The marks of every line of a function or dfn record.
std::vector<uint32_t> line_marks_of(pocket* fn) {
    pocket* body = is_function_record(fn) ? record_body(fn) : as_pocket(pword(fn, DW_CODE));
    std::vector<uint32_t> m;
    for (unsigned i = 0; i < body_line_count(body); i++) m.push_back(body_line_marks(body, i));
    return m;
}

uint64_t monitor_rows(pocket* fn) {
    word t = pword(fn, FR_MONITOR);
    return is_pocket_word(t) ? pocket_shape(as_pocket(t))[0] : 0;
}

struct WholeFunction : ::testing::Test {
    pocket* f = nullptr;  // a 4-line function (header and 3)
    pocket* k = nullptr;  // a multi-line dfn
    void SetUp() override {
        fresh();
        f = fix({U"R←F X", U"R←X", U"R←R+1", U"R←R×2"}, U"F");
        k = fix({U"K←{", U"a←⍵", U"a+1", U"}"}, U"K");
        ASSERT_TRUE(f && is_function_record(f));
        ASSERT_TRUE(k && is_dfn_record(k));
    }
};

TEST_F(WholeFunction, AnEditorMaskSetsExactlyThatLinesThreeMarks) {
    struct step {
        unsigned line;
        uint8_t mask;
        std::vector<uint32_t> after;
    };
    const step steps[] = {
        {1, 0x40, {0, BL_STOP, 0, 0}},
        {2, 0x20 | 0x80, {0, BL_STOP, BL_TRACE | BL_MONITOR, 0}},
        {1, 0x80, {0, BL_MONITOR, BL_TRACE | BL_MONITOR, 0}},  // the old stop goes
        {3, 0xE0 | 0x1F, {0, BL_MONITOR, BL_TRACE | BL_MONITOR, BL_STOP | BL_TRACE | BL_MONITOR}},  // other bits mean nothing
        {4, 0xE0, {0, BL_MONITOR, BL_TRACE | BL_MONITOR, BL_STOP | BL_TRACE | BL_MONITOR}},  // past the end
        {2, 0, {0, BL_MONITOR, 0, BL_STOP | BL_TRACE | BL_MONITOR}},
    };
    for (const step& s : steps) {
        line_marks_by_mask(f, s.line, s.mask);
        EXPECT_EQ(line_marks_of(f), s.after) << "line " << s.line << " mask " << int(s.mask);
    }
    // a dfn notes whether any line is marked, so its quick roads stay off
    line_marks_by_mask(k, 2, 0x40);
    EXPECT_NE(pword(k, DW_FLAGS) & DF_STOPS, word(0));
    line_marks_by_mask(k, 2, 0);
    EXPECT_EQ(pword(k, DW_FLAGS) & DF_STOPS, word(0));
}

TEST_F(WholeFunction, MaskBytesForEveryLineAlsoRestartTheMonitorTable) {
    // F starts with every line monitored and a count in its table
    struct use {
        const char* name;
        std::vector<int32_t> masks;
        std::vector<uint32_t> after;
        uint64_t rows;  // monitor rows afterwards
    };
    const use uses[] = {
        {"F", {0x40, 0x80, 0x20, 0x80}, {BL_STOP, BL_MONITOR, BL_TRACE, BL_MONITOR}, 2},
        // fewer bytes than lines: the rest keep their marks
        {"F", {0x40}, {BL_STOP, BL_MONITOR, BL_MONITOR, BL_MONITOR}, 3},
        // more bytes than lines: the extra ones are ignored
        {"F", {0, 0, 0, 0, 0x40, 0x40}, {0, 0, 0, 0}, 0},
        {"K", {0, 0x40, 0}, {0, BL_STOP, 0, 0}, 0},
    };
    for (const use& u : uses) {
        SetUp();
        monitor_all(node("F"));
        static_cast<int32_t*>(pocket_data(as_pocket(pword(as_pocket(sn_value(node("F"))), FR_MONITOR))))[0] = 7;
        pocket* v = pocket_alloc(ET_INT32, 1, u.masks.size());
        std::copy(u.masks.begin(), u.masks.end(), static_cast<int32_t*>(pocket_data(v)));
        test_support::put(REG_LARG, v);
        line_marks_set_all(node(u.name));
        release_register(Larg);
        pocket* fn = as_pocket(sn_value(node(u.name)));
        EXPECT_EQ(line_marks_of(fn), u.after) << u.name << " " << u.masks.size();
        if (is_function_record(fn)) {
            EXPECT_EQ(monitor_rows(fn), u.rows) << u.masks.size();
            // stale counters do not survive into the new table
            if (u.rows) EXPECT_EQ(counters(fn, 0)[0], 0) << u.masks.size();
        } else {
            EXPECT_NE(pword(fn, DW_FLAGS) & DF_STOPS, word(0));
        }
    }
}

TEST_F(WholeFunction, MonitorAllNoneAndResetKeepTheTableInStepWithTheMarks) {
    line_marks_by_mask(f, 2, 0x40 | 0x80);
    monitor_reset(node("F"));
    f = as_pocket(sn_value(node("F")));
    EXPECT_EQ(monitor_rows(f), 1u);
    monitor_all(node("F"));
    f = as_pocket(sn_value(node("F")));
    EXPECT_EQ(line_marks_of(f), (std::vector<uint32_t>{BL_MONITOR, BL_MONITOR, BL_STOP | BL_MONITOR, BL_MONITOR}));
    EXPECT_EQ(monitor_rows(f), 4u);
    EXPECT_EQ(counters(f, 3)[0], 0);
    monitor_none(node("F"));
    f = as_pocket(sn_value(node("F")));
    EXPECT_EQ(line_marks_of(f), (std::vector<uint32_t>{0, 0, BL_STOP, 0}));  // stops stay
    EXPECT_EQ(pword(f, FR_MONITOR), word(0));
    // a dfn has no monitor marks: nothing happens to it
    monitor_all(node("K"));
    EXPECT_EQ(line_marks_of(as_pocket(sn_value(node("K")))), (std::vector<uint32_t>{0, 0, 0, 0}));
}

TEST_F(WholeFunction, ClearingAllMarksCountsEachKindAndDropsEveryTable) {
    pocket* g = fix({U"R←G X", U"R←X"}, U"G");
    ASSERT_TRUE(g);
    line_marks_by_mask(g, 1, 0x40 | 0x20);
    line_marks_by_mask(k, 1, 0x40);
    line_marks_by_mask(k, 2, 0x40);
    monitor_all(node("F"));          // 4 monitor marks, one table
    line_marks_by_mask(as_pocket(sn_value(node("F"))), 3, 0xE0);
    monitor_reset(node("F"));
    uint64_t before = 0, after = 0;
    heap_block_counts(&before, &after);
    uint64_t counts[4];
    clear_all_line_marks(counts);
    EXPECT_EQ(counts[0], 2u);  // trace: G[1], F[3]
    EXPECT_EQ(counts[1], 4u);  // stop: G[1], K[1], K[2], F[3]
    EXPECT_EQ(counts[2], 4u);
    EXPECT_EQ(counts[3], 1u);
    for (const char* n : {"F", "G", "K"})
        for (uint32_t m : line_marks_of(as_pocket(sn_value(node(n))))) EXPECT_EQ(m, 0u) << n;
    EXPECT_EQ(pword(as_pocket(sn_value(node("F"))), FR_MONITOR), word(0));
    EXPECT_EQ(pword(as_pocket(sn_value(node("K"))), DW_FLAGS) & DF_STOPS, word(0));
    uint64_t used_after = 0;
    heap_block_counts(&before, &used_after);
    EXPECT_EQ(used_after + 1, after);  // the table was freed
    // nothing left: a second pass counts nothing
    clear_all_line_marks(counts);
    for (uint64_t c : counts) EXPECT_EQ(c, 0u);
}

TEST(PerformanceCounter, TicksAtTheStatedFrequencyAndNeverGoBack) {
    double f = performance_frequency();
    ASSERT_GT(f, 0);
    double a = performance_count(), b = performance_count();
    EXPECT_GT(a, 0);
    EXPECT_GE(b, a);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    double now = (double(t.tv_sec) + double(t.tv_nsec) / 1e9) * f;
    // the count is the monotonic clock in ticks: within a second of it
    EXPECT_NEAR(performance_count(), now, f);
}

}  // namespace

}  // namespace linemarks_test
