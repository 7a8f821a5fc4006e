// The runner of fixed dfn texts: a handler hands its call to a text, which is
// compiled once, kept in the cache and run in the handler's place, with the
// operands of the call when the text is an operator.
#include <gtest/gtest.h>
#include <cstring>
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "magicdfn.h"
#include "op.h"
#include "si.h"
#include "test_support.h"
#include "tokens.h"
#include "wrapcall.h"

namespace magicdfn_test {

using namespace test_support;

namespace {

const char DOUBLE_TEXT[] = "{⍺×⍵+⍵}";
const char REDUCE_TEXT[] = "{⍺⍺/⍵}";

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

// Stand-in handlers: one hands its call over as it stands, the other first
// makes the call a derived function of + so that ⍺⍺ is +.
void hand_over_function() { magic_run_dfn(0, DOUBLE_TEXT); }
void hand_over_operator() {
    pocket* d = token_pocket_new(TK_EACH);
    pword(d, TP_LEFT) = TK_PLUS;
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(d);
    magic_run_dfn(0, REDUCE_TEXT);
}

uint64_t cache_entries() {
    word c = root_slot(RS_DFN_CACHE);
    return is_pocket_word(c) ? pword(as_pocket(c), 4) : 0;
}

TEST(DfnTexts, CompiledOnceAndRunInTheHandlersPlace) {
    token_handler saved_dyadic = dyadic_handler_table[TK_QUERY];
    token_handler saved_monadic = monadic_handler_table[TK_QUERY];
    dyadic_handler_table[TK_QUERY] = hand_over_function;
    monadic_handler_table[TK_QUERY] = hand_over_operator;
    run_both_ways([] { fresh_workspace(); }, clear_registers, [] {
        startup_finished = 1;
        unsigned si_before = si_depth();
        for (int round = 0; round < 2; round++) {
            SCOPED_TRACE(round);
            put(REG_LARG, vec(ET_INT32, {2}));
            put(REG_RARG, vec(ET_INT32, {1, 2, 3}));
            PFUNCTION = TK_QUERY;
            op([] { EXPECT_EQ(run_now_protected(CALLER_BRIDGE), 0); });
            EXPECT_EQ(values(R()), V({4, 8, 12}));
            release_register(Rslt);
            put(REG_RARG, vec(ET_INT32, {1, 2, 3, 4}));
            PFUNCTION = TK_QUERY;
            op([] { EXPECT_EQ(run_now_protected(CALLER_BRIDGE), 0); });
            EXPECT_EQ(values(R()), V({10}));
            release_register(Rslt);
            EXPECT_EQ(si_depth(), si_before);
            // relocating drops the cache at every allocation; plainly both
            // texts stay compiled after the first round
            if (!relocating) EXPECT_EQ(cache_entries(), 2u);
            // every compiled text is marked as the primitives' own
            word c = root_slot(RS_DFN_CACHE);
            for (uint64_t i = 0; is_pocket_word(c) && i < cache_entries(); i++) {
                word f = pword(as_pocket(c), 5 + i);
                if (is_dfn_pocket(f)) EXPECT_TRUE(pword(as_pocket(f), DW_FLAGS) & DF_INTERNAL) << i;
            }
        }
        startup_finished = 0;
    });
    dyadic_handler_table[TK_QUERY] = saved_dyadic;
    monadic_handler_table[TK_QUERY] = saved_monadic;
}

TEST(DfnTexts, Utf8TextsBecomeCharacterVectors) {
    fresh_workspace();
    pocket* v = utf8_to_wchar32_vector("{⍺⍺/⍵}");
    ASSERT_EQ(pocket_type(v), unsigned(ET_WCHAR32));
    ASSERT_EQ(pocket_shape(v)[0], 6u);
    std::u32string got(static_cast<char32_t*>(pocket_data(v)), 6);
    EXPECT_EQ(got, U"{⍺⍺/⍵}");
    release(v);
}

}  // namespace

}  // namespace magicdfn_test
