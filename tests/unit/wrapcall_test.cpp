// C code running an APL function through a return frame and regaining
// control when it has returned, with the machine's resume points restored.
#include <gtest/gtest.h>
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "op.h"
#include "si.h"
#include "test_support.h"
#include "tokens.h"
#include "wrapcall.h"

namespace wrapcall_test {

using namespace test_support;

namespace {

// Frames move with the heap: compare depths, not addresses.
unsigned si_depth() {
    unsigned n = 0;
    for (pocket* f = si_top(); f; f = frame_link(f)) n++;
    return n;
}

void clear_registers() {
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
}

TEST(RunFromC, PrimitiveAndDefinedFunctionsReturnToTheirCaller) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        fast_jmp_buf resume_before;
        memcpy(resume_before, executor_resume, sizeof resume_before);
        unsigned si_before = si_depth();
        // a primitive, dyadic, for the native-call callback
        put(REG_LARG, vec(ET_INT32, {1, 2, 3}));
        put(REG_RARG, vec(ET_INT32, {10, 20, 30}));
        PFUNCTION = TK_PLUS;
        op([] { EXPECT_EQ(run_now_protected(CALLER_NATIVE_CALLBACK), 0); });
        EXPECT_EQ(values(R()), V({11, 22, 33}));
        EXPECT_EQ(si_depth(), si_before);
        EXPECT_EQ(memcmp(resume_before, executor_resume, sizeof resume_before), 0);
        release_register(Rslt);

        // a defined function leaves through the machine and comes back; the
        // temporaries stack holds it where the compactor sees it
        temps_node held;
        temps_push(&held, fix({U"R←F X", U"R←X×2", U"R←R+1"}, U"F"));
        ASSERT_TRUE(is_pocket_word(held.pocket));
        for (unsigned caller : {CALLER_OLE_EVENT, CALLER_GUI_EVENT, CALLER_BRIDGE, CALLER_NATIVE_CALLBACK}) {
            SCOPED_TRACE(caller);
            put(REG_RARG, vec(ET_INT32, {4, 5}));
            PFUNCTION = counted_word(held.pocket);
            op([&] { EXPECT_EQ(run_now_protected(caller), 0); });
            EXPECT_EQ(values(R()), V({9, 11}));
            EXPECT_EQ(si_depth(), si_before);
            EXPECT_EQ(g_temps_head, &held);
            release_register(Rslt);
        }
        temps_pop(&held);
        release_slot(&held.pocket);
    });
}

TEST(RunFromC, AnUntrappedErrorGivesControlBackWithTheStateIndicatorAsItWas) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        fast_jmp_buf resume_before;
        memcpy(resume_before, executor_resume, sizeof resume_before);
        unsigned si_before = si_depth();
        temps_node held;
        temps_push(&held, fix({U"R←F X", U"R←X÷0"}, U"F"));
        ASSERT_TRUE(is_pocket_word(held.pocket));
        // a primitive failing at once, then a defined function failing inside
        // its body (which would otherwise stay suspended), for every caller;
        // the errors take the whole dispatcher path
        startup_finished = 1;
        for (unsigned caller : {CALLER_OLE_EVENT, CALLER_GUI_EVENT, CALLER_BRIDGE, CALLER_NATIVE_CALLBACK}) {
            SCOPED_TRACE(caller);
            put(REG_LARG, vec(ET_INT32, {1, 2}));
            put(REG_RARG, vec(ET_INT32, {0, 1}));
            PFUNCTION = TK_DIVIDE;
            op([] { EXPECT_EQ(run_now_protected(CALLER_NATIVE_CALLBACK), int(ERR_DOMAIN)); });
            EXPECT_EQ(si_depth(), si_before);
            put(REG_RARG, vec(ET_INT32, {4, 5}));
            PFUNCTION = counted_word(held.pocket);
            op([&] { EXPECT_EQ(run_now_protected(caller), int(ERR_DOMAIN)); });
            EXPECT_EQ(si_depth(), si_before);
            EXPECT_EQ(g_temps_head, &held);
            EXPECT_EQ(memcmp(resume_before, executor_resume, sizeof resume_before), 0);
            clear_registers();
            // and the next call runs as usual
            put(REG_RARG, vec(ET_INT32, {4, 5}));
            PFUNCTION = TK_MINUS;
            op([] { EXPECT_EQ(run_now_protected(CALLER_BRIDGE), 0); });
            EXPECT_EQ(values(R()), V({-4, -5}));
            release_register(Rslt);
        }
        startup_finished = 0;
        EXPECT_EQ(top_level_abort_hook, initial_process_state().top_level_abort_hook);
        temps_pop(&held);
        release_slot(&held.pocket);
    });
}

// What the caller was handling stays its own: its error hook is not taken by
// the called code's error, and its error context comes back unchanged.
int caller_hook_calls = 0;
void caller_hook(uint32_t) { caller_hook_calls++; }

TEST(RunFromC, TheCallersErrorHookAndContextWaitAsideDuringTheCall) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        startup_finished = 1;
        // the heap may move: the value is told by its contents
        root_slot(RS_ERROR_CONTEXT) = as_word(vec(ET_INT32, {7}));
        caller_hook_calls = 0;
        one_shot_error_hook = caller_hook;
        for (bool fails : {true, false}) {
            SCOPED_TRACE(fails);
            put(REG_LARG, vec(ET_INT32, {1, 2}));
            put(REG_RARG, vec(ET_INT32, {fails ? 0.0 : 1.0, 1.0}));
            PFUNCTION = TK_DIVIDE;
            op([&] { EXPECT_EQ(run_now_protected(CALLER_GUI_EVENT), fails ? int(ERR_DOMAIN) : 0); });
            EXPECT_EQ(caller_hook_calls, 0);
            EXPECT_EQ(one_shot_error_hook, &caller_hook);
            ASSERT_TRUE(is_pocket_word(root_slot(RS_ERROR_CONTEXT)));
            EXPECT_EQ(values(as_pocket(root_slot(RS_ERROR_CONTEXT))), V({7}));
            clear_registers();
        }
        one_shot_error_hook = nullptr;
        startup_finished = 0;
        release_slot(&root_slot(RS_ERROR_CONTEXT));
    });
}

// The COM message filter is off while the called code runs and is back
// after it, also when the code fails.
uintptr_t filter_state = 0;
int filter_calls = 0;
uintptr_t filter_seen_first = 1;
uintptr_t record_filter(uintptr_t state) {
    if (filter_calls++ == 0) filter_seen_first = state;
    uintptr_t before = filter_state;
    filter_state = state;
    return before;
}

TEST(RunFromC, TheMessageFilterIsOffWhileTheCalledCodeRuns) {
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        startup_finished = 1;
        message_filter_set_hook = record_filter;
        for (bool fails : {true, false}) {
            SCOPED_TRACE(fails);
            filter_state = 0x70, filter_calls = 0, filter_seen_first = 1;
            put(REG_LARG, vec(ET_INT32, {1, 2}));
            put(REG_RARG, vec(ET_INT32, {fails ? 0.0 : 1.0, 1.0}));
            PFUNCTION = TK_DIVIDE;
            op([&] { EXPECT_EQ(run_now_protected(CALLER_OLE_EVENT), fails ? int(ERR_DOMAIN) : 0); });
            EXPECT_EQ(filter_calls, 2);
            EXPECT_EQ(filter_seen_first, 0u);
            EXPECT_EQ(filter_state, 0x70u);
            clear_registers();
        }
        message_filter_set_hook = nullptr;
        startup_finished = 0;
    });
}

}  // namespace

}  // namespace wrapcall_test
