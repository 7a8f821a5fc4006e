// The call side's pieces with no caller a transcript can reach, or whose
// details a transcript cannot see: the localisation template and the call's
// localisation from it, the stoppable lines, the level searches, the ⎕
// input level and the trace-window search.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "frameview.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "test_support.h"

namespace fncall_more_test {

namespace {

using test_support::fix;
using test_support::resumed_with;
using test_support::chars;
using test_support::lines;
using test_support::vec;

using test_support::node;
using test_support::int_scalar;

// Index 0 is read without a check, so the word must be a pocket with at least one element; a zero
// word does not qualify.
double number(word v) { return test_support::values(as_pocket(v))[0]; }

// The name table is released before the workspace is made fresh, so nodes of an earlier test are
// not found again. Tests put a counted reference into PFUNCTION by hand, and TearDown gives it
// back even when an assertion ends the test early.
struct CallSide : ::testing::Test {
    void SetUp() override {
        release_slot(&name_table_register);
        test_support::fresh_workspace();
        token_register = 0;
    }
    void TearDown() override { release_slot(&PFUNCTION); }
};

// The six entries come in the order L, ⎕IO, here, R, A, B: declared locals first, then labels, the
// result and the arguments. An entry is three words: the name's node, its value and its type, so
// the types read 0, 15, 1, 7, 2, 3.
TEST_F(CallSide, TemplateHoldsLocalsLabelsResultAndArgumentsInCallOrder) {
    pocket* f = fix({U"R←A F B;L;⎕IO", U"L←1", U"here:R←A+B"}, U"F");
    ASSERT_TRUE(f && is_function_record(f));
    pocket* t = function_template(f);
    ASSERT_TRUE(t);
    EXPECT_EQ(frame_tag(t), frame_tag_of(FC_LOCALS, 0));
    EXPECT_EQ(pword(t, 3), word(0));  // never linked
    ASSERT_EQ(frame_count(t), 6u);
    const uint64_t types[] = {0, 15, 1, 7, 2, 3};
    for (uint64_t k = 0; k < 6; k++) EXPECT_EQ(local_entry(t, k)[2], types[k]) << k;
    EXPECT_EQ(local_entry(t, 2)[1] != 0 ? number(local_entry(t, 2)[1]) : -1, 2);
    EXPECT_EQ(as_pocket(local_entry(t, 0)[0]), node("L"));
    EXPECT_EQ(as_pocket(local_entry(t, 4)[0]), node("A"));
    // -1 means one plain name rather than a list of one. The classes are the entry types above: 3
    // is the right argument B, 7 the result R.
    EXPECT_EQ(count_class_members(f, 3), -1);
    EXPECT_EQ(count_class_members(f, 7), -1);
}

// A parenthesised list gives its length, so (X Y Z) counts 3 and (R S) counts 2. A header with
// neither argument nor result gives 0, which callers can tell from the -1 of a single plain name.
TEST_F(CallSide, ClassMembersCountNameListsSingleNamesAndNone) {
    pocket* lists = fix({U"(R S)←F (X Y Z)", U"R←X+Y", U"S←Z"}, U"F");
    pocket* none = fix({U"G", U"1"}, U"G");
    ASSERT_TRUE(lists && none);
    EXPECT_EQ(count_class_members(lists, 3), 3);
    EXPECT_EQ(count_class_members(lists, 7), 2);
    EXPECT_EQ(count_class_members(none, 3), 0);
    EXPECT_EQ(count_class_members(none, 7), 0);
}

TEST_F(CallSide, CallFromTemplateHidesOuterValuesUntilTheFrameIsPopped) {
    pocket* f = fix({U"R←A F B;L", U"L←1", U"here:R←A+B"}, U"F");
    ASSERT_TRUE(f);
    pocket* l = node("L");
    // L needs an outer value before the call, or there would be nothing to hide and put back. The
    // slot owns its value, so the old one is released before the new one is written.
    release_word(sn_value(l));
    sn_value(l) = as_word(int_scalar(7));
    sn_set_class(l, NC_VARIABLE);
    test_support::put(REG_LARG, int_scalar(1));
    test_support::put(REG_RARG, int_scalar(2));
    PFUNCTION = as_word(add_ref(f));
    localise_from_template();
    // The arguments are moved, not copied: the registers end empty and A and B hold the values 1
    // and 2.
    EXPECT_EQ(Larg.pocket, word(0));
    EXPECT_EQ(Rarg.pocket, word(0));
    EXPECT_EQ(number(sn_value(node("A"))), 1);
    EXPECT_EQ(number(sn_value(node("B"))), 2);
    // The declared local L starts with neither value nor class although the outer L is 7. The
    // label differs: it is ready before any line has run, with its line number 2 as value.
    EXPECT_EQ(sn_value(node("L")), word(0));
    EXPECT_EQ(sn_class(node("L")), unsigned(NC_UNDEFINED));
    EXPECT_EQ(sn_class(node("here")), unsigned(NC_LABEL));
    EXPECT_EQ(number(sn_value(node("here"))), 2);
    EXPECT_TRUE(node("A")->flags & SN_LOCALISED);
    release_localisation_frame();
    // One pop undoes the whole call: L gets back both 7 and its variable class, while the names
    // without an outer value become empty again and lose the localised flag.
    EXPECT_EQ(number(sn_value(node("L"))), 7);
    EXPECT_EQ(sn_class(node("L")), unsigned(NC_VARIABLE));
    EXPECT_EQ(sn_value(node("A")), word(0));
    EXPECT_EQ(sn_value(node("here")), word(0));
    EXPECT_FALSE(node("A")->flags & SN_LOCALISED);
    EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
}

// The header wants exactly three items in a vector. Rank is judged before length: the 1 by 3
// matrix has three elements and still gives RANK ERROR, while the two-item vector gives LENGTH
// ERROR.
TEST_F(CallSide, NameListArgumentIsCheckedBeforeAnyNameChanges) {
    pocket* f = fix({U"R←F (X Y Z)", U"R←X"}, U"F");
    ASSERT_TRUE(f);
    uint64_t matrix_shape[2] = {1, 3};
    struct row {
        const char* what;
        pocket* (*make)(uint64_t*);
        uint32_t error;
    } rows[] = {
        {"scalar", [](uint64_t*) { return int_scalar(5); }, ERR_RANK},
        {"matrix", [](uint64_t* s) { return pocket_alloc_shaped(ET_INT8, 2, s); }, ERR_RANK},
        {"two items", [](uint64_t*) { return vec(ET_INT8, {1, 2}); }, ERR_LENGTH},
        {"three items", [](uint64_t*) { return vec(ET_INT8, {4, 5, 6}); }, 0},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        pocket* v = r.make(matrix_shape);
        // The row's allocation sets the shape but writes no elements, so the three one-byte items
        // are filled here.
        if (pocket_rank(v) == 2) memset(pocket_data(v), 0, 3);
        test_support::put(REG_RARG, v);
        // The slot may still hold the reference from the row before; overwriting it without a
        // release would lose that count.
        release_slot(&PFUNCTION);
        PFUNCTION = as_word(add_ref(f));
        uint32_t e = test_support::signalled_dropping_temps([] { localise_from_template(); });
        EXPECT_EQ(e, r.error);
        if (e) {
            // A refused argument must leave no localisation frame behind and X untouched, so there
            // is nothing to pop before the next row.
            EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
            EXPECT_EQ(sn_value(node("X")), word(0));
            continue;
        }
        // The vector 4 5 6 is spread over the list by position: X gets 4, Y gets 5 and Z gets 6.
        EXPECT_EQ(number(sn_value(node("X"))), 4);
        EXPECT_EQ(number(sn_value(node("Z"))), 6);
        release_localisation_frame();
        EXPECT_EQ(sn_value(node("Y")), word(0));
    }
}

TEST_F(CallSide, StoppableLinesSkipEmptyAndCommentLinesUnlessMarked) {
    pocket* f = fix({U"R←F X", U"R←X", U"⍝ note", U"", U"R←R+1", U"", U"R←R"}, U"F");
    ASSERT_TRUE(f);
    test_support::put(REG_RARG, add_ref(f));
    stoppable_lines();
    EXPECT_EQ(pocket_type(test_support::R()), unsigned(ET_INT16));
    EXPECT_EQ(test_support::values(test_support::R()), test_support::V({0, 1, 4, 6}));
    body_line_table(record_body(f))[3] |= BL_STOP;
    body_line_table(record_body(f))[2] |= BL_TRACE;
    test_support::put(REG_RARG, add_ref(f));
    stoppable_lines();
    EXPECT_EQ(test_support::values(test_support::R()), test_support::V({0, 1, 2, 3, 4, 6}));
    pocket* header_only = fix({U"H"}, U"H");
    test_support::put(REG_RARG, add_ref(header_only));
    stoppable_lines();
    EXPECT_EQ(test_support::values(test_support::R()), test_support::V({0}));
    test_support::put(REG_RARG, int_scalar(1));
    EXPECT_EQ(test_support::signalled([] { stoppable_lines(); }), uint32_t(ERR_DOMAIN));
}

// Evaluation and execute frames are passed over, so the suspension below them still counts. A
// pendent function on top ends the search: the answer is then false although a suspended function
// lies further down.
TEST_F(CallSide, NearestLevelSuspendedLooksOnlyAtTheNearestFunction) {
    EXPECT_FALSE(nearest_level_suspended());
    push_context_frame(CK_SUSPENDED);
    EXPECT_TRUE(nearest_level_suspended());
    push_eval_frame(0);
    push_context_frame(CK_EXECUTE);
    EXPECT_TRUE(nearest_level_suspended());
    push_context_frame(CK_PENDENT);
    EXPECT_FALSE(nearest_level_suspended());
}

TEST_F(CallSide, WindowFrameFindsTheFrameWithTheKey) {
    pocket* f = fix({U"R←F X", U"R←X"}, U"F");
    push_context_frame(CK_SUSPENDED);
    // Each frame holds a counted reference of its own to the function, hence one add_ref for each
    // frame pushed.
    pword(si_top(), CF_FUNCTION) = as_word(add_ref(f));
    pocket* lower = si_top();
    frame_set_tracer_key(lower, 7);
    push_context_frame(CK_PENDENT);
    pword(si_top(), CF_FUNCTION) = as_word(add_ref(f));
    frame_set_tracer_key(si_top(), 9);
    EXPECT_EQ(window_frame(7), lower);
    EXPECT_EQ(window_frame(9), si_top());
    // Neither a key that no frame was given nor key 0 matches a frame.
    EXPECT_EQ(window_frame(8), nullptr);
    EXPECT_EQ(window_frame(0), nullptr);
}

TEST_F(CallSide, InputLevelOpensAboveASuspensionAndClosesWithTheValue) {
    pocket* f = fix({U"R←F X", U"R←X"}, U"F");
    push_context_frame(CK_SUSPENDED);
    pword(si_top(), CF_FUNCTION) = as_word(add_ref(f));
    pocket* suspended = si_top();
    line_state[LS_RESULT_MODE] = 2;
    // Opening the level does not return normally: control goes back to the session so that a line
    // can be typed. From the top the stack is then the immediate context, an evaluation frame and
    // the suspended function.
    EXPECT_EQ(test_support::dispatched([] { quad_input(0); }), int(STATE_BACK_TO_SESSION));
    ASSERT_EQ(frame_tag(si_top()), frame_tag_of(FC_CONTEXT, CK_IMMEDIATE));
    EXPECT_EQ(frame_class_of(frame_link(si_top())), unsigned(FC_EVAL));
    EXPECT_EQ(frame_link(frame_link(si_top())), suspended);
    EXPECT_EQ(line_state[LS_RESULT_MODE_COPY], 2);

    // the level ends with a value: it is handed on
    test_support::put(REG_RSLT, int_scalar(3));
    line_state[LS_RESULT_MODE] = 2;
    EXPECT_EQ(resumed_with([] { quad_input(1); }), int(EXEC_VALUE));
    EXPECT_EQ(si_top(), suspended);
    EXPECT_EQ(number(Rslt.pocket), 3);
    release_register(Rslt);

    // wanted and missing: VALUE ERROR once the frames are gone
    EXPECT_EQ(test_support::dispatched([] { quad_input(0); }), int(STATE_BACK_TO_SESSION));
    // The result register was released above, so this time the level ends with nothing to hand on.
    // The error must still remove both frames that the opening pushed.
    line_state[LS_RESULT_MODE] = 2;
    EXPECT_EQ(test_support::signalled_dropping_temps([] { quad_input(1); }), uint32_t(ERR_VALUE));
    EXPECT_EQ(si_top(), suspended);
}

// ⎕ read inside parentheses: the asking expression's frame and evaluator
// cells must be there again when the input's value comes back.
TEST_F(CallSide, InputLevelKeepsTheAskingExpressionAndRefusesAFunction) {
    // Both rounds open the level in the same way and differ only in how the input ends: with a
    // value, or with a function, which is refused.
    for (bool function_input : {false, true}) {
        SCOPED_TRACE(function_input ? "function input" : "value input");
        push_eval_frame(1);
        pocket* paren = si_top();
        test_support::put(REG_LARG, int_scalar(7));
        larg_is_item = 1;
        strand_context = 1;
        EXPECT_EQ(test_support::dispatched([] { quad_input(0); }), int(STATE_BACK_TO_SESSION));
        ASSERT_EQ(frame_tag(si_top()), frame_tag_of(FC_CONTEXT, CK_IMMEDIATE));
        EXPECT_EQ(frame_link(frame_link(si_top())), paren);
        // The asking expression's left argument has left the register, so the input line cannot
        // see or overwrite it.
        EXPECT_FALSE(is_pocket_word(Larg.pocket));

        // the input line runs with cells of its own
        evaluator_reset_flags();
        test_support::put(REG_RSLT, int_scalar(3));
        if (function_input) {
            // This flag marks the input as a function, so closing gives SYNTAX ERROR even though
            // the result register holds a value.
            function_statement = 1;
            EXPECT_EQ(test_support::signalled_dropping_temps([] { quad_input(1); }), uint32_t(ERR_SYNTAX));
            EXPECT_EQ(si_top(), paren);
        } else {
            EXPECT_EQ(resumed_with([] { quad_input(1); }), int(EXEC_VALUE));
            EXPECT_EQ(si_top(), paren);
            EXPECT_EQ(number(Rslt.pocket), 3);
            // The 7 and both flags were set before the level opened and cleared for the input
            // line, so they can only have come back from what was saved. The value 3 arrives as an
            // item of that expression.
            EXPECT_EQ(number(Larg.pocket), 7);
            EXPECT_EQ(larg_is_item, 1);
            EXPECT_EQ(strand_context, 1);
            EXPECT_EQ(value_is_item, 1);
        }
        // Cells, registers and the parenthesis frame are cleared by hand, so the second round
        // starts from the same state as the first.
        function_statement = 0;
        release_register(Rslt);
        release_register(Larg);
        si_discard_frame();
        evaluator_reset_flags();
    }
}

TEST_F(CallSide, SwapSessionFlagHandsBackTheOldValue) {
    // The second swap checks that 5 was stored and at the same time puts the original flag back.
    uint32_t first = swap_session_flag(5);
    EXPECT_EQ(swap_session_flag(first), 5u);
}

}  // namespace

namespace {

// Leaving a :With records the object then current in the function's frame,
// which a resumption after an error restores.
TEST_F(CallSide, LeavingWithNotesTheCurrentObjectInTheFunctionFrame) {
    push_context_frame(CK_PENDENT);
    pocket* f = si_top();
    ASSERT_TRUE(f->flags & CONTEXT_FULL_FORM);
    pocket* object = int_scalar(5);
    // The count goes from 1 to 2 here, and to 3 when the frame takes its own reference.
    store_counted(&root_slot(RS_PENDING_INSTANCE), as_word(object));
    note_function_instance();
    EXPECT_EQ(pword(f, CF_CURRENT_OBJECT), as_word(object));
    EXPECT_EQ(object->ref_count, 3u);  // ours, the root slot's, the frame's
    // With no current object, noting must clear the frame's word rather than keep the old one.
    // Both references go, and the count falls from 3 to the test's own 1.
    store_counted(&root_slot(RS_PENDING_INSTANCE), 0);
    note_function_instance();
    EXPECT_EQ(pword(f, CF_CURRENT_OBJECT), word(0));
    EXPECT_EQ(object->ref_count, 1u);
    test_support::release(object);
}

}  // namespace

namespace {

// The value kept by the innermost structure record of a function frame, as
// the thread services read a :Hold's token list.
TEST_F(CallSide, FrameValueIsTheInnermostStructureRecordsValue) {
    push_context_frame(CK_PENDENT);
    pocket* f = si_top();
    // Without a structure record the register is left empty, and no error is raised.
    ctl_frame_value(f);
    EXPECT_EQ(Rarg.pocket, word(0));
    word outer = as_word(int_scalar(1)), inner = as_word(int_scalar(2));
    ctl_push_record(1, 38, &outer);
    ctl_push_record(2, 38, &inner);
    ctl_frame_value(f);
    EXPECT_EQ(number(Rarg.pocket), 2);
    EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 2u);  // the record's and Rarg's
    // Popping the inner record makes the outer one innermost. The search then starts at the
    // temporary frame instead of the function frame and must still find the value 1.
    pop_frame_restore_space();
    push_frame_by_class(MISC_HEADER_WORDS + 1, FC_STATEMENTS, 0);  // a temporary frame above it
    ctl_frame_value(si_top());
    EXPECT_EQ(number(Rarg.pocket), 1);
    release_register(Rarg);
}

}  // namespace

}  // namespace fncall_more_test
