// Auxiliary processors driven from C++: the class words a function table may
// give, and a call stopped by a pending interrupt, which must send nothing
// (else the processor would read the next call out of step).
#include <gtest/gtest.h>
#include "ap.h"
#include "error.h"
#include "names.h"
#include "text.h"
#include "test_support.h"
#include "util.h"

namespace ap_test {

using namespace test_support;

namespace {

TEST(AuxProcessorTable, ClassWordsATableMayGive) {
    struct { uint64_t cls; bool valid; const char* what; } cases[] = {
        {0x24, true, "monadic with a result"},
        {0x2C, true, "dyadic with a result"},
        {0x3C, true, "ambivalent with a result"},
        {0x04, true, "monadic without a result"},
        {0x01, false, "bit 0"},
        {0x26, false, "bit 1"},
        {0x28, false, "a left argument without a right one"},
        {0x34, false, "bit 4 without bit 3"},
        {0x44, false, "bit 6 without bit 5"},
        {0x80, false, "128 or more"},
        {uint64_t(1) << 40, false, "a word beyond 32 bits"},
    };
    for (auto& c : cases) EXPECT_EQ(ap_class_word_valid(c.cls), c.valid) << c.what;
}

struct AuxProcessorCall : ::testing::Test {
    void SetUp() override {
        fresh_workspace();
        empty_current_space();
    }
    void TearDown() override {
        ap_release_all();
        registers_reset();
    }
    // Calls the function object with the argument; the error number or 0.
    static uint32_t call(word f, pocket* argument) {
        PFUNCTION = as_word(add_ref(as_pocket(f)));
        put(REG_RARG, argument);
        return signalled([] { external_call_dispatch(); });
    }
};

TEST_F(AuxProcessorCall, APendingInterruptStopsTheCallBeforeAnythingIsSent) {
    put(REG_LARG, chars(U"" TAVREL_TEST_AP));
    put(REG_RARG, chars(U""));
    ASSERT_EQ(signalled([] { quad_cmd_dyadic(); }), 0u);
    EXPECT_EQ(ap_running_count(), 1);
    word echo = sn_value(node("Echo"));
    ASSERT_TRUE(is_external_function(echo));

    interrupt_requested = 1;
    EXPECT_EQ(call(echo, chars(U"lost")), uint32_t(ERR_INTERRUPT));
    EXPECT_EQ(interrupt_requested, 0);
    release_slot(&PFUNCTION);
    release_register(Rarg);

    // the next call is answered in step
    ASSERT_EQ(call(echo, chars(U"answered")), 0u);
    ASSERT_TRUE(is_pocket_word(Rslt.pocket));
    EXPECT_EQ(count(R()), 8u);
    EXPECT_EQ(char_array_item_code(R(), 0), uint32_t('a'));

    // once the processor is gone the function no longer exists
    ap_release_all();
    EXPECT_EQ(call(echo, int_scalar(1)), uint32_t(ERR_VALUE));
}

}  // namespace

}  // namespace ap_test
