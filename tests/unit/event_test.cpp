// Interpreter events: every hook runs in table order (events 1 and 6 in
// reverse), an error in one hook leaves the others running, and the first
// error is signalled again afterwards.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "error.h"
#include "event.h"
#include "test_support.h"

namespace event_test {

using namespace test_support;

namespace {

std::vector<int> order;
uint32_t fail_at[EVENT_HOOK_COUNT];   // error to signal at a position, 0 none

template <int P> void probe(uint32_t code) {
    order.push_back(P);
    if (fail_at[P]) signal_error(fail_at[P], 0, 0, "test", 1);
    (void)code;
}

template <int... P> void install_probes(std::integer_sequence<int, P...>) {
    ((event_hook_table[P] = probe<P>), ...);
}

struct probes {
    event_hook_fn saved[EVENT_HOOK_COUNT];
    probes() {
        for (unsigned i = 0; i < EVENT_HOOK_COUNT; i++) saved[i] = event_hook_table[i];
        install_probes(std::make_integer_sequence<int, EVENT_HOOK_COUNT>{});
        order.clear();
        for (auto& f : fail_at) f = 0;
    }
    ~probes() {
        for (unsigned i = 0; i < EVENT_HOOK_COUNT; i++) event_hook_table[i] = saved[i];
    }
};

void no_op_hook(uint32_t) {}

}  // namespace

TEST(EventHooks, TableOrderAndReverseForEndingAndDiscard) {
    fresh_workspace();
    probes p;
    error_hook_fn before = one_shot_error_hook = no_op_hook;
    run_event_hooks(EVENT_NEW_WORKSPACE);
    ASSERT_EQ(order.size(), size_t(EVENT_HOOK_COUNT));
    EXPECT_EQ(order.front(), int(EH_BRIDGE));
    EXPECT_EQ(order.back(), int(EH_REMOTE_PROTOCOL));
    EXPECT_EQ(one_shot_error_hook, before);   // left as it was
    for (uint32_t code : {uint32_t(EVENT_ENDING), uint32_t(EVENT_DISCARD_WORKSPACE)}) {
        order.clear();
        run_event_hooks(code);
        ASSERT_EQ(order.size(), size_t(EVENT_HOOK_COUNT));
        EXPECT_EQ(order.front(), int(EH_REMOTE_PROTOCOL));
        EXPECT_EQ(order.back(), int(EH_BRIDGE));
    }
    one_shot_error_hook = nullptr;
}

TEST(EventHooks, FailingHooksDoNotStopTheOthersAndTheFirstErrorComesBack) {
    struct { uint32_t code; uint32_t first; } rows[] = {
        {EVENT_NEW_WORKSPACE, ERR_DOMAIN},        // position 3 fails first in table order
        {EVENT_DISCARD_WORKSPACE, ERR_LENGTH},    // position 20 fails first in reverse
    };
    for (auto& r : rows) {
        fresh_workspace();
        probes p;
        fail_at[3] = ERR_DOMAIN;
        fail_at[20] = ERR_LENGTH;
        last_signalled_error = 0;
        int code = dispatched([&] { run_event_hooks(r.code); });
        EXPECT_NE(code, 0);
        EXPECT_EQ(order.size(), size_t(EVENT_HOOK_COUNT)) << r.code;
        EXPECT_EQ(last_signalled_error, r.first) << r.code;
        EXPECT_EQ(one_shot_error_hook, nullptr);
    }
}

TEST(EventHooks, AnEventRaisedInsideAHookRunsWholeAndTheOuterPassGoesOn) {
    fresh_workspace();
    probes p;
    static std::vector<int>* seen = &order;
    event_hook_table[EH_WINDOW_MANAGER] = [](uint32_t code) {
        seen->push_back(100 + int(code));
        if (code == EVENT_NEW_WORKSPACE) run_event_hooks(EVENT_DEFERRED_NOTICE);
    };
    run_event_hooks(EVENT_NEW_WORKSPACE);
    // 6 hooks before the window manager, its own mark, 22 probes plus its own
    // mark for the nested event, then the 16 hooks after it
    ASSERT_EQ(order.size(), size_t(6 + 1 + EVENT_HOOK_COUNT + 16));
    EXPECT_EQ(order[6], 107);
    EXPECT_EQ(order[7], int(EH_BRIDGE));
    EXPECT_EQ(order[7 + 6], 113);
    EXPECT_EQ(order.back(), int(EH_REMOTE_PROTOCOL));
}

namespace {
std::vector<char> chain_calls;
event_hook_fn before_a = nullptr, before_b = nullptr;
void chain_a(uint32_t code) {
    chain_calls.push_back('a');
    if (before_a) before_a(code);
}
void chain_b(uint32_t code) {
    chain_calls.push_back('b');
    if (before_b) before_b(code);
}
}  // namespace

// Two modules sharing a position, each started twice in turn (as a process
// that installs its services again does): every routine still runs once.
TEST(EventHooks, ChainingAgainLeavesEachRoutineOnceInTheChain) {
    event_hook_fn saved = event_hook_table[EH_PARALLEL];
    event_hook_table[EH_PARALLEL] = nullptr;
    event_hook_chain(EH_PARALLEL, chain_a, &before_a);
    event_hook_chain(EH_PARALLEL, chain_b, &before_b);
    event_hook_chain(EH_PARALLEL, chain_a, &before_a);
    event_hook_chain(EH_PARALLEL, chain_b, &before_b);
    chain_calls.clear();
    event_hook_table[EH_PARALLEL](0);
    EXPECT_EQ(std::string(chain_calls.begin(), chain_calls.end()), "ba");
    event_hook_table[EH_PARALLEL] = saved;
}

}  // namespace event_test
