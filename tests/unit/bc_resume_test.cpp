// A compiled line waiting on a call goes on only in code of the current
// version: a waiting form of another version stops the line with its error,
// and its record goes without its code being read.
#include <gtest/gtest.h>
#include "bytecode.h"
#include "heap.h"
#include "op.h"
#include "si.h"
#include "test_support.h"

namespace bc_resume_test {

namespace {

using test_support::fails;
using test_support::failure;

// A waiting line's record as a call leaves it: its form, one slot, the word
// it goes on from.
pocket* waiting_line(int32_t version) {
    pocket* form = pocket_alloc(ET_INT32, 1, 8);
    int32_t* w = static_cast<int32_t*>(pocket_data(form));
    for (int i = 0; i < 8; i++) w[i] = -1;  // words no run may read
    w[0] = version;
    temps_node hold;
    temps_push(&hold, form);
    pocket* f = operator_frame_push(BC_CALL_FRAME_KIND, 2, 1);
    of_plain(f, 0) = 5;
    of_ref(f, 1) = as_word(int_scalar_from_i64(7));
    of_ref(f, 2) = hold.pocket;
    hold.pocket = 0;
    temps_pop(&hold);
    return f;
}

TEST(BcResume, AFormOfAnotherVersionStopsTheLineAndItsRecordGoes) {
    for (int32_t version : {BC_VERSION - 1, BC_VERSION + 1, 0}) {
        test_support::fresh_workspace();
        pocket* below = si_top();
        waiting_line(version);
        failure f = fails([] { bc_call_form(); });
        EXPECT_EQ(f.en, 99u) << version;
        EXPECT_EQ(f.message, 470) << version;
        EXPECT_EQ(f.line, 417u) << version;
        EXPECT_STREQ(f.source, "optimise_execbc") << version;
        EXPECT_EQ(si_top(), below) << version;
        // the form and the slot's value went with the record: nothing is
        // left counted without a holder
        release_register(Rslt);
        EXPECT_EQ(heap_check_guarded(), 0) << version;
    }
}

TEST(BcResume, AFormOfThisVersionGoesOn) {
    test_support::fresh_workspace();
    pocket* f = waiting_line(BC_VERSION);
    pocket* form = as_pocket(of_ref(f, 2));
    EXPECT_EQ(bc_call_form(), form);
    temps_node slot, kept;
    temps_push(&kept, nullptr);
    temps_push(&slot, nullptr);
    EXPECT_EQ(bc_call_take_back(&kept, &slot, 1), 5u);
    EXPECT_EQ(as_pocket(kept.pocket), form);
    temps_pop(&slot);
    temps_pop(&kept);
    release_slot(&slot.pocket);
    release_slot(&kept.pocket);
}

}  // namespace

}  // namespace bc_resume_test
