// The tokeniser timing, the timing switch, ⎕LC of the first levels, and the
// test of whether saved code still fits its name table.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "execute.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "silevels.h"
#include "test_support.h"
#include "tokens.h"

namespace execute_test {

namespace {

using test_support::chars;
using test_support::put;
using test_support::vec;

using test_support::no_output;

// Tests start here with the globals they read in a known state: the timing switch at 0, no
// one-shot error hook, error reports suppressed and output sent to no_output.
void fresh() {
    release_slot(&name_table_register);
    test_support::fresh_workspace();
    token_register = 0;
    error_services = {};
    one_shot_error_hook = nullptr;
    suppress_error_report = 1;
    session_is_interactive = 0;
    output_callback = no_output;
    execute_timing_switch = 0;
}

// Drops the references a test leaves in the registers, the name table and token_register. Tests
// that use it call it before heap_check_guarded(), so that check sees the heap with these slots
// emptied.
void clear() {
    registers_release_all();
    release_slot(&name_table_register);
    release_slot(&token_register);
}

// The line's own stream and name list, as the tokeniser leaves them.
void tokenise(const std::u32string& text) {
    // tokenise_line() has no parameters: it reads the text from the right argument register and
    // leaves its results in token_register and name_table_register. The old name list goes first
    // so the new line starts its own. Callers move or release token_register themselves before
    // tokenising again.
    put(REG_RARG, chars(text));
    release_slot(&name_table_register);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(tokenise_line(), SCAN_OK);
    release_register(Rarg);
}

TEST(TimeTokenising, OneInt32TickCountPerSampleAndTheRunningLineKeepsItsNames) {
    test_support::run_both_ways(fresh, clear, [] {
        tokenise(U"x←y+1");
        // The temps node takes over the token pocket's reference, so token_register is zeroed to
        // leave a single owner while time_tokenising() runs.
        temps_node line;   // where the compactor sees it
        temps_push(&line, as_pocket(token_register));
        token_register = 0;
        uint64_t names_before = name_list_count(as_pocket(name_table_register));
        // The first item is the number of samples and sets the length of the result: 3 here gives
        // shape 3, and 0 further down gives shape 0.
        put(REG_LARG, vec(ET_INT8, {3, 2}));
        put(REG_RARG, chars(U"a←b+1 ⋄ c←'text' ⍝ note"));
        test_support::op([] { time_tokenising(); });
        pocket* r = test_support::R();
        EXPECT_EQ(pocket_type(r), unsigned(ET_INT32));
        EXPECT_EQ(test_support::shape(r), std::vector<uint64_t>{3});
        // Only the sign is checked, because the size of a tick count depends on the machine.
        for (double t : test_support::values(r)) EXPECT_GE(t, 0);
        ASSERT_TRUE(is_pocket_word(name_table_register));
        // The timed text brings names of its own, a, b and c. The running line's list must come
        // back with the same count and still fit the line's code.
        EXPECT_EQ(name_list_count(as_pocket(name_table_register)), names_before);
        EXPECT_TRUE(code_matches_names(line.pocket, name_table_register));
        EXPECT_EQ(token_register, word(0));
        // no samples: an empty int32 vector after the warm-up
        put(REG_LARG, vec(ET_INT16, {0, 4}));
        test_support::op([] { time_tokenising(); });
        EXPECT_EQ(pocket_type(test_support::R()), unsigned(ET_INT32));
        EXPECT_EQ(test_support::shape(test_support::R()), std::vector<uint64_t>{0});
        temps_pop(&line);
        release_slot(&line.pocket);
    });
}

// The type of the left argument counts as well as its values: Boolean 1 1 is refused here, while
// int8 1 1 is accepted through I-beam 9401. The 1 by 2 matrix has the right number of items and
// still fails on rank. The open quote has a valid left argument, so its error comes from the
// tokenising.
TEST(TimeTokenising, ArgumentAndTokeniserErrorsCarryTheirLines) {
    struct row {
        const char* what;
        // A function rather than a pocket, so that the argument is allocated after fresh() has set
        // up the workspace for its row.
        pocket* (*left)();
        const char32_t* text;
        uint32_t en, line;
        int32_t message;
    } rows[] = {
        {"no left argument", [] { return static_cast<pocket*>(nullptr); }, U"a", ERR_DOMAIN, 1541, 23},
        {"a matrix", [] { pocket* p = pocket_alloc_matrix(ET_INT8, 1, 2); memset(pocket_data(p), 1, 2); return p; },
         U"a", ERR_RANK, 1542, 0},
        {"three items", [] { return vec(ET_INT8, {1, 2, 3}); }, U"a", ERR_LENGTH, 1543, 0},
        {"Boolean items", [] { return vec(ET_BOOLEAN, {1, 1}); }, U"a", ERR_DOMAIN, 1546, 0},
        {"float items", [] { return vec(ET_FLOAT64, {2, 3.5}); }, U"a", ERR_DOMAIN, 1546, 0},
        {"characters", [] { return chars(U"ab"); }, U"a", ERR_DOMAIN, 1546, 0},
        {"a negative count", [] { return vec(ET_INT32, {2, -3}); }, U"a", ERR_DOMAIN, 1551, 0},
        {"801 samples", [] { return vec(ET_INT16, {801, 1}); }, U"a", ERR_LIMIT, 1552, 0},
        {"an open quote", [] { return vec(ET_INT8, {2, 2}); }, U"'a", ERR_DOMAIN, 1571, 0},
    };
    for (const row& r : rows) {
        fresh();
        pocket* l = r.left();
        // For a null left argument the register stays empty, which is the case the first row
        // tests.
        if (l) put(REG_LARG, l);
        put(REG_RARG, chars(r.text));
        test_support::failure f = test_support::fails([] { time_tokenising(); });
        EXPECT_EQ(f.en, r.en) << r.what;
        EXPECT_EQ(f.line, r.line) << r.what;
        EXPECT_EQ(f.message, r.message) << r.what;
        EXPECT_STREQ(f.source, "execute") << r.what;
        clear();
        // Checked inside the loop so that a damaged heap is reported against the row that caused
        // it.
        EXPECT_EQ(heap_check_guarded(), 0) << r.what;
    }
}

// Runs I-beam n through the dispatcher with the start-up complete; the error
// number, 0 when it returned.
uint32_t ibeam(int32_t n, pocket* left, pocket* right) {
    // ibeam_dispatch() has no parameters either: the number travels as an integer scalar in
    // PFUNCTION and the arguments in their registers.
    PFUNCTION = as_word(scalar_int_array(n));
    if (left) put(REG_LARG, left);
    put(REG_RARG, right);
    return test_support::fails([] { ibeam_dispatch(); }).en;
}

TEST(TimingSwitch, OnlyTheSharedZeroAndOneSetIt) {
    fresh();
    // The register takes over a reference, so the shared scalar gets an extra one first.
    EXPECT_EQ(ibeam(9400, nullptr, add_ref(shared_one())), 0u);
    EXPECT_EQ(execute_timing_switch, 1u);
    EXPECT_FALSE(is_pocket_word(Rslt.pocket)) << "no result";
    EXPECT_EQ(ibeam(9400, nullptr, vec(ET_INT8, {0})), uint32_t(ERR_DOMAIN)) << "a vector";
    // Rank 0 and value 0, just like the shared zero, but a different pocket. The refusal shows
    // that identity decides, not value.
    pocket* zero = pocket_alloc(ET_INT16, 0, 1);
    *static_cast<int16_t*>(pocket_data(zero)) = 0;
    EXPECT_EQ(ibeam(9400, nullptr, zero), uint32_t(ERR_DOMAIN)) << "a 0 built apart";
    // Both refused calls must leave the switch as it was.
    EXPECT_EQ(execute_timing_switch, 1u);
    EXPECT_EQ(ibeam(9400, nullptr, add_ref(shared_zero())), 0u);
    EXPECT_EQ(execute_timing_switch, 0u);
    // the tokeniser timing is reached through the extended numbers
    EXPECT_EQ(ibeam(9401, vec(ET_INT8, {1, 1}), chars(U"a")), 0u);
    EXPECT_EQ(test_support::shape(test_support::R()), std::vector<uint64_t>{1});
    clear();
    EXPECT_EQ(heap_check_guarded(), 0);
}

// A float is accepted when it is whole: 2.0 passes and 1.5 is a domain error. Asking for 3 levels
// when there are none gives an empty vector, not an error.
TEST(LcOfLevels, ZeroGivesAnEmptyVectorAndANegativeCountIsRefused) {
    fresh();
    struct row {
        pocket* (*arg)();
        uint32_t en;
    } rows[] = {
        {[] { return scalar_int_array(0); }, 0},
        {[] { return scalar_int_array(3); }, 0},   // no levels in a clear workspace
        {[] { return float_scalar(2.0); }, 0},
        {[] { return scalar_int_array(-1); }, ERR_DOMAIN},
        {[] { return float_scalar(1.5); }, ERR_DOMAIN},
        {[] { return chars(U"a"); }, ERR_DOMAIN},
        {[] { return vec(ET_INT8, {1, 2}); }, ERR_DOMAIN},
    };
    for (const row& r : rows) {
        put(REG_RARG, r.arg());
        test_support::failure f = test_support::fails([] { lc_of_levels(); });
        EXPECT_EQ(f.en, r.en);
        if (f.en) {
            EXPECT_EQ(f.line, 68u);
            EXPECT_STREQ(f.source, "siwalk");
        } else {
            // Any numeric element type will do for the empty result; the test does not fix which.
            EXPECT_TRUE(element_type_table[pocket_type(test_support::R())].class_bits & ETC_NUMERIC);
            EXPECT_EQ(test_support::shape(test_support::R()), std::vector<uint64_t>{0});
        }
        clear();
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(CodeMatchesNames, ALineFitsItsOwnListAndNoOther) {
    fresh();
    tokenise(U"a←b+1 2 3 ⋄ c←'text' ⍝ note");
    word line = token_register, names = name_table_register;
    // The locals now own both pockets. Without the zeroing, the next tokenise() would release the
    // name list that is still being compared.
    token_register = name_table_register = 0;
    EXPECT_TRUE(code_matches_names(line, names));
    EXPECT_TRUE(code_matches_names(0, names)) << "no code";
    // a list of another line: too short, or its entries of the other sort
    tokenise(U"x");
    word other = name_table_register;
    name_table_register = 0;
    release_slot(&token_register);
    EXPECT_FALSE(code_matches_names(line, other));
    EXPECT_FALSE(code_matches_names(line, 0));
    // This text opens with constants where the first line opens with a name.
    tokenise(U"1 2 3+'p' 'q' ⋄ y z w←4");
    word swapped = name_table_register;
    name_table_register = 0;
    release_slot(&token_register);
    EXPECT_FALSE(code_matches_names(line, swapped));
    // what is no code at all matches nothing
    word nested = as_word(test_support::nest({chars(U"a")}));
    EXPECT_FALSE(code_matches_names(nested, names));
    for (word* w : {&line, &names, &other, &swapped, &nested}) release_slot(w);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(CodeMatchesNames, AFunctionBodyFitsItsRecordsList) {
    fresh();
    put(REG_RARG, test_support::lines({U"r←F x;t", U"t←x+1 ⍝ one", U"lab: r←t×2 'a'"}));
    // With a result expected, quad_fx() leaves one in Rslt, which is released along with the
    // argument before the function is looked up.
    result_expected = 1;
    quad_fx();
    release_register(Rslt);
    release_register(Rarg);
    pocket* node = lookup_trimmed_name(u"F", 1);
    ASSERT_NE(node, nullptr);
    pocket* fn = as_pocket(sn_value(node));
    ASSERT_TRUE(is_function_record(fn));
    // Both words are borrowed from the function record, so the test releases only the list it made
    // itself.
    word body = pword(fn, FR_BODY), list = pword(fn, FR_NAME_LIST);
    EXPECT_TRUE(code_matches_names(body, list));
    tokenise(U"x");
    word other = name_table_register;
    name_table_register = 0;
    release_slot(&token_register);
    EXPECT_FALSE(code_matches_names(body, other));
    release_slot(&other);
}

TEST(SiCodeStale, SavedLinesThatNoLongerFitMakeTheStateIndicatorStale) {
    fresh();
    EXPECT_FALSE(si_code_stale()) << "a clear workspace";
    // the running line with its own list, then with another
    tokenise(U"a←b");
    // The running line is what code_register holds, and si_code_stale() compares it with the list
    // in name_table_register.
    code_register.pocket = token_register;
    token_register = 0;
    EXPECT_FALSE(si_code_stale());
    // The line's own list is set aside while another is made. Only the name list of the second
    // text is wanted, so its tokens are released at once.
    word own = name_table_register;
    name_table_register = 0;
    tokenise(U"1");
    release_slot(&token_register);
    word other = name_table_register;
    name_table_register = own;
    // an execute level saves the running line: it fits, and stops fitting
    // when its saved list is another line's
    push_context_frame(CK_EXECUTE);
    EXPECT_FALSE(si_code_stale());
    // A reference to the frame's own slot, so the swap exchanges the lists in place without
    // touching reference counts. The second swap must come before pop_frame(), so that the frame
    // gives back the list it saved and other still holds the one released at the end.
    word& saved = pword(si_top(), CF_NAME_TABLE);
    std::swap(saved, other);
    EXPECT_TRUE(si_code_stale());
    std::swap(saved, other);
    pop_frame();
    // a context frame of kind 2 on the state indicator
    push_context_frame(2);
    // The running line and its list fit again by now, so it is the kind of frame that makes the
    // answer true.
    EXPECT_TRUE(si_code_stale());
    pop_frame();
    release_slot(&other);
    clear();
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace

}  // namespace execute_test
