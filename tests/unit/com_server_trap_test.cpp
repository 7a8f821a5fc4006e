// The trap around the steps of an incoming call: the step sees empty
// registers, the caller gets its own back whether the step finished or
// failed, and a failure cuts back the frames and temporaries it left.
#include <gtest/gtest.h>

#include "../../com/server_setup.h"
#include "../../com/server_trap.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "test_support.h"

namespace com_server_trap_test {

namespace {

struct seen {
    bool empty = false;
    bool fail = false;
    bool nested_failed = false;
};

void step(void* context) {
    auto* s = static_cast<seen*>(context);
    s->empty = Larg.pocket == 0 && Rarg.pocket == 0 && Rslt.pocket == 0;
    // what the step leaves in the registers is its own
    test_support::put(REG_RARG, int_scalar_from_i64(99));
    test_support::put(REG_RSLT, int_scalar_from_i64(98));
    if (!s->fail) return;
    push_space_frame();
    temps_node held;
    temps_push(&held, int_scalar_from_i64(7));
    signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__);
}

void failing(void*) { signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__); }

void outer_step(void* context) {
    auto* s = static_cast<seen*>(context);
    test_support::put(REG_LARG, int_scalar_from_i64(5));
    uint32_t error = 0;
    s->nested_failed = !server_trapped_call(failing, nullptr, &error) && error == ERR_DOMAIN;
    // the inner failure gave this step its register back
    s->empty = is_pocket_word(Larg.pocket) && test_support::values(as_pocket(Larg.pocket)) == test_support::V({5});
}

struct ServerTrap : ::testing::Test {
    uint64_t saved_maxws = 0;
    void SetUp() override {
        // the sizes below are shares of the usual workspace, whatever an
        // earlier test let it grow to
        saved_maxws = g_maxws;
        g_maxws = test_support::default_workspace_bytes;
        test_support::fresh_workspace();
        test_support::put(REG_LARG, int_scalar_from_i64(1));
        test_support::put(REG_RARG, int_scalar_from_i64(2));
        test_support::put(REG_RSLT, int_scalar_from_i64(3));
    }
    void TearDown() override { g_maxws = saved_maxws; }
    void expect_callers_registers() {
        ASSERT_TRUE(is_pocket_word(Larg.pocket) && is_pocket_word(Rarg.pocket) && is_pocket_word(Rslt.pocket));
        EXPECT_EQ(test_support::values(as_pocket(Larg.pocket)), test_support::V({1}));
        EXPECT_EQ(test_support::values(as_pocket(Rarg.pocket)), test_support::V({2}));
        EXPECT_EQ(test_support::values(as_pocket(Rslt.pocket)), test_support::V({3}));
    }
};

TEST_F(ServerTrap, AFinishedStepLeavesTheCallersRegistersAsTheyWere) {
    seen s;
    uint32_t error = 77;
    int64_t depth = si_frame_count;
    temps_node* head = g_temps_head;
    EXPECT_EQ(test_support::dispatched([&] { EXPECT_EQ(server_trapped_call(step, &s, &error), 1); }), 0);
    EXPECT_TRUE(s.empty);
    EXPECT_EQ(error, 77u);   // untouched
    EXPECT_EQ(si_frame_count, depth);
    EXPECT_EQ(g_temps_head, head);
    expect_callers_registers();
}

TEST_F(ServerTrap, AFailedStepIsCutBackAndReportsItsError) {
    seen s;
    s.fail = true;
    uint32_t error = 0;
    int64_t depth = si_frame_count;
    temps_node* head = g_temps_head;
    // the error goes no further than the trap
    EXPECT_EQ(test_support::dispatched([&] { EXPECT_EQ(server_trapped_call(step, &s, &error), 0); }), 0);
    EXPECT_EQ(error, uint32_t(ERR_DOMAIN));
    EXPECT_EQ(si_frame_count, depth);
    EXPECT_EQ(g_temps_head, head);
    expect_callers_registers();
}

// Registers the caller left empty are set aside as nothing: what a step,
// finished or failed, leaves in them is let go and they are empty again.
void fills_empty(void* context) {
    auto* kept = static_cast<pocket**>(context);
    test_support::put(REG_RARG, add_ref(kept[0]));
    test_support::put(REG_RSLT, add_ref(kept[1]));
    if (kept[2]) signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__);
}

TEST_F(ServerTrap, WhatAStepLeavesInAnEmptyRegisterIsLetGo) {
    for (bool fail : {false, true}) {
        release_register(Rarg);
        release_register(Rslt);
        temps_node a, b;
        temps_push(&a, int_scalar_from_i64(123456));
        temps_push(&b, int_scalar_from_i64(654321));
        pocket* kept[3] = {as_pocket(a.pocket), as_pocket(b.pocket), fail ? as_pocket(a.pocket) : nullptr};
        uint32_t error = 0;
        EXPECT_EQ(test_support::dispatched([&] { EXPECT_EQ(server_trapped_call(fills_empty, kept, &error), !fail); }),
                  0);
        EXPECT_EQ(Rarg.pocket, 0u) << fail;
        EXPECT_EQ(Rslt.pocket, 0u) << fail;
        EXPECT_EQ(as_pocket(a.pocket)->ref_count, 1u) << fail;
        EXPECT_EQ(as_pocket(b.pocket)->ref_count, 1u) << fail;
        ASSERT_TRUE(is_pocket_word(Larg.pocket));
        EXPECT_EQ(test_support::values(as_pocket(Larg.pocket)), test_support::V({1}));
        temps_pop(&b);
        temps_pop(&a);
        release_slot(&b.pocket);
        release_slot(&a.pocket);
    }
}

// A step that moves into another namespace and then fails (as when its
// result cannot be made a VARIANT) leaves its caller where it was.
void fails_elsewhere(void*) {
    push_space_frame();
    pocket* ns = new_namespace(nullptr);
    set_current_space(as_word(ns));
    word w = as_word(ns);
    release_slot(&w);
    signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__);
}

TEST_F(ServerTrap, AFailedStepThatMovedIntoANamespaceLeavesTheCallerInItsOwn) {
    word before = root_slot(RS_CURRENT_SPACE);
    uint32_t error = 0;
    EXPECT_EQ(test_support::dispatched([&] { EXPECT_EQ(server_trapped_call(fails_elsewhere, nullptr, &error), 0); }),
              0);
    EXPECT_EQ(error, uint32_t(ERR_DOMAIN));
    EXPECT_EQ(root_slot(RS_CURRENT_SPACE), before);
    expect_callers_registers();
}

TEST_F(ServerTrap, ANestedFailureReturnsToTheInnerTrapOnly) {
    seen s;
    uint32_t error = 0;
    EXPECT_EQ(test_support::dispatched([&] { EXPECT_EQ(server_trapped_call(outer_step, &s, &error), 1); }), 0);
    EXPECT_TRUE(s.nested_failed);
    EXPECT_TRUE(s.empty);
    expect_callers_registers();
}

// Room for an instance's copy: a namespace the workspace can copy gets a
// free block of twice its size and more where the copy allocates first; one
// it cannot copy is refused without an error reaching the caller.
TEST_F(ServerTrap, RoomForACopyIsTakenWhereThereIsSomeAndRefusedQuietlyElse) {
    test_support::empty_current_space();
    temps_node small;
    temps_push(&small, add_ref(as_pocket(root_slot(RS_CURRENT_SPACE))));
    test_support::name_holding("v", test_support::vec(ET_FLOAT64, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(test_support::dispatched([&] { EXPECT_TRUE(server_reserve_space(as_pocket(small.pocket))); }), 0);
    EXPECT_GE(int64_t(*g_heap.rover), 2048) << "the block is free and the rover stands on it";
    // a namespace holding more than half of what the workspace may grow to
    test_support::empty_current_space();
    temps_node big;
    temps_push(&big, add_ref(as_pocket(root_slot(RS_CURRENT_SPACE))));
    uint64_t count = g_maxws / 8 / 2 + 1024;
    pocket* data = pocket_alloc(ET_FLOAT64, 1, count);
    // fractions: no narrower type holds them
    for (uint64_t i = 0; i < count; i++) static_cast<double*>(pocket_data(data))[i] = double(i) + 0.5;
    test_support::name_holding("w", data);
    EXPECT_EQ(test_support::dispatched([&] { EXPECT_FALSE(server_reserve_space(as_pocket(big.pocket))); }), 0);
    expect_callers_registers();
    // an empty slot is no namespace
    EXPECT_FALSE(server_reserve_space(nullptr));
    temps_pop(&big);
    release_slot(&big.pocket);
    temps_pop(&small);
    release_slot(&small.pocket);
}

}  // namespace

}  // namespace com_server_trap_test
