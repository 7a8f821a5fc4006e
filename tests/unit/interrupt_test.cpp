// The weak interrupt from the console's Ctrl-C to the checks that take it.
#include <gtest/gtest.h>
#include "error.h"
#include "heap.h"
#include "root.h"
#include "startup.h"
#include "util.h"
#include "test_support.h"

namespace interrupt_test {

using namespace test_support;

namespace {

// Puts the pending flag back to rest whatever a test left in it.
struct flag_reset {
    ~flag_reset() {
        *weak_interrupt_pending_flag = 0;
        interrupt_requested = 0;
        interrupts_allowed = 1;
    }
};

TEST(WeakInterrupt, TakenOnlyWhereAllowedAndNamedByWhatAskedForIt) {
    flag_reset rest;
    struct {
        int allowed, requested;
        uint32_t signalled;  // 0: the check returns
        int pending_after;
    } cases[] = {
        {0, 1, 0, 1},                           // held off: it waits for the next check
        {1, 1, uint32_t(ERR_INTERRUPT), 0},     // a console Ctrl-C is INTERRUPT
        {1, 0, 1002, 0},                        // the flag alone is the weak interrupt
    };
    for (auto& c : cases) {
        *weak_interrupt_pending_flag = 1;
        interrupts_allowed = c.allowed;
        interrupt_requested = c.requested;
        uint32_t got = signalled([] { take_weak_interrupt("t", 1); });
        EXPECT_EQ(got, c.signalled) << c.allowed << c.requested;
        EXPECT_EQ(*weak_interrupt_pending_flag, c.pending_after) << c.allowed << c.requested;
        if (got) EXPECT_EQ(interrupts_allowed, 0) << "held off until the top level allows them again";
    }
}

TEST(WeakInterrupt, ConsoleActionAsksEveryCheckAndTheResetForgetsIt) {
    flag_reset rest;
    fresh_workspace();
    weak_interrupt_raise();
    EXPECT_TRUE(weak_interrupt_waiting());
    EXPECT_EQ(interrupt_requested, 1);
    reset_interrupt_state();
    EXPECT_FALSE(weak_interrupt_waiting()) << "a Ctrl-C at the prompt must not reach the next line";
    EXPECT_EQ(interrupt_requested, 0);
}

// The compactor holds the flag off while the heap moves; a Ctrl-C that comes
// meanwhile (here through a hook the compactor calls) must not be lost.
int seen_during_compaction = -1;
bool arrives_during_compaction = false;
int compaction_hook() {
    seen_during_compaction = *weak_interrupt_pending_flag;
    if (arrives_during_compaction) *weak_interrupt_pending_flag = 1;
    return 0;
}
TEST(WeakInterrupt, ArrivalWhileTheHeapCompactsStaysPending) {
    flag_reset rest;
    fresh_workspace();
    auto saved_hook = trim_gui_tables_hook;
    trim_gui_tables_hook = compaction_hook;
    for (bool arrives : {true, false}) {
        // the second round: the one already pending is held off and back after
        arrives_during_compaction = arrives;
        compact(0, -1);
        EXPECT_EQ(seen_during_compaction, 0) << arrives;
        EXPECT_TRUE(weak_interrupt_waiting()) << arrives;
    }
    trim_gui_tables_hook = saved_hook;
}

}  // namespace

}  // namespace interrupt_test
