// The generators against known sequences, the generator-selecting I-beam, the
// integer display table and the list of system-function names.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <string>
#include "config.h"
#include "dmx.h"
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "pocket.h"
#include "random.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "test_support.h"

namespace random_test {

namespace {

jmp_buf leave_point;
void leave_for_test(unsigned code) { longjmp(leave_point, int(code) + 1); }
using test_support::no_output;

void fresh_workspace() {
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    startup_finished = 0;
    clear_ws_heap();
    si_frame_count = 1;
    registers_reset();
    memset(line_state, 0, sizeof line_state);
    name_table_register = 0;
    next_token_register = 0;
    running_flag = 0;
    error_services = {};
    one_shot_error_hook = nullptr;
    top_level_entry_flags = 0;
    suppress_error_report = 1;
    session_is_interactive = 0;
    leave_interpreter_hook = leave_for_test;
    output_callback = no_output;
    result_wanted = 1;
}

// Runs I-beam n on the right argument; the error number, 0 when it returned.
uint32_t ibeam(int32_t n, pocket* right) {
    PFUNCTION = as_word(scalar_int_array(n));
    Larg.pocket = 0;
    Rarg.pocket = as_word(right);
    startup_finished = 1;
    last_signalled_error = 0;
    uint32_t e = 0;
    if (setjmp(top_level_recovery_point) == 0) ibeam_dispatch();
    else e = last_signalled_error;
    startup_finished = 0;
    return e;
}

int32_t int_of(pocket* r) {
    switch (pocket_type(r)) {
    case ET_INT8: return *static_cast<int8_t*>(pocket_data(r));
    case ET_INT16: return *static_cast<int16_t*>(pocket_data(r));
    case ET_INT32: return *static_cast<int32_t*>(pocket_data(r));
    default: ADD_FAILURE() << "type " << pocket_type(r); return -1;
    }
}

TEST(Random, TwisterAndLehmerSequences) {
    // the published 64-bit twister: seed 5489, twisting before the first draw
    mt_seed(5489);
    mt_index = MT_WORDS;
    EXPECT_EQ(mt_next(), 14514284786278117030ull);
    EXPECT_EQ(mt_next(), 4620546740167642908ull);
    // never seeded: the first draw seeds with 5489 and twists
    mt_index = MT_WORDS + 1;
    EXPECT_EQ(mt_next(), 14514284786278117030ull);
    // after a seed the initialised words are tempered first
    mt_seed(5489);
    uint64_t w0 = 5489;
    w0 ^= (w0 >> 29) & 0x5555555555555555ull;
    w0 ^= (w0 << 17) & 0x71D67FFFEDA60000ull;
    w0 ^= (w0 << 37) & 0xFFF7EEE000000000ull;
    w0 ^= w0 >> 43;
    EXPECT_EQ(mt_next(), w0);

    rng_generator = 0;
    lehmer_state = 16807;
    roll_origin = 0;
    EXPECT_EQ(rand_below(2147483647), 282475249);
    EXPECT_EQ(lehmer_state, 282475249);
    roll_origin = 1;
    rng_generator = 1;
    mt_seed(42);
    for (int i = 0; i < 1000; i++) {
        int64_t v = rand_roll_io(7);
        ASSERT_TRUE(v >= 1 && v <= 7);
        double f = rand_fraction();
        ASSERT_TRUE(f > 0 && f < 1);
    }
    rng_generator = 2;
    for (int i = 0; i < 100; i++) ASSERT_LT(rand_roll_io(3), 4);
}

TEST(Random, GeneratorSelection) {
    fresh_workspace();
    // a clear workspace uses the twister
    ASSERT_EQ(ibeam(16807, scalar_int_array(0)), 0u);
    EXPECT_EQ(int_of(as_pocket(Rslt.pocket)), 1);
    ASSERT_EQ(ibeam(16807, scalar_int_array(2)), 0u);
    EXPECT_EQ(int_of(as_pocket(Rslt.pocket)), 0);
    EXPECT_EQ(rl_get_state(0), 2);
    struct row { pocket* arg; uint32_t error; } rows[] = {
        {scalar_int_array(3), ERR_DOMAIN},
        {scalar_int_array(-1), ERR_DOMAIN},
        {pocket_alloc(ET_INT32, 1, 2), ERR_LENGTH},
        {narrow_string_array("a"), ERR_DOMAIN},
    };
    for (const row& r : rows) {
        EXPECT_EQ(ibeam(16807, r.arg), r.error);
        EXPECT_EQ(rl_get_state(0), 2) << "a refused selection changes nothing";
    }
}

TEST(Random, TwisterStateSurvivesSwitching) {
    fresh_workspace();
    rl_load_state();
    uint64_t first = mt_next();
    mt_seed(16807);
    EXPECT_EQ(first, mt_next()) << "the clear ⎕RL is the twister seeded with 16807";
    ASSERT_EQ(ibeam(16807, scalar_int_array(0)), 0u);
    ASSERT_EQ(ibeam(16807, scalar_int_array(1)), 0u);
    rl_load_state();
    mt_seed(16807);
    uint64_t again = mt_next();
    rl_load_state();
    EXPECT_EQ(mt_next(), again);
}

TEST(Random, DisplayTableAndNames) {
    fresh_workspace();
    ASSERT_EQ(ibeam(25600, add_ref(shared_one())), 0u);
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_type(r), unsigned(ET_WCHAR8));
    EXPECT_EQ(pocket_shape(r)[0], 128u);
    EXPECT_EQ(std::string(static_cast<char*>(pocket_data(r)), 5), "    0");
    ASSERT_EQ(ibeam(25600, scalar_int_array(0)), 0u);
    r = as_pocket(Rslt.pocket);
    EXPECT_EQ(pocket_shape(r)[0], 256u);
    EXPECT_EQ(std::string(static_cast<char*>(pocket_data(r)), 5), " \xAF" "128");
    // row r shows r-128 in five characters
    EXPECT_EQ(std::string(static_cast<char*>(pocket_data(r)) + 127 * 5, 5), "   \xAF" "1");
    EXPECT_EQ(std::string(static_cast<char*>(pocket_data(r)) + 255 * 5, 5), "  127");

    quad_name_list();
    r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_kind_of(r), unsigned(KIND_NESTED_ARRAY));
    uint64_t n = pocket_shape(r)[0];
    EXPECT_EQ(n, 107u);
    std::u16string all;
    for (uint64_t i = 0; i < n; i++) {
        pocket* s = as_pocket(static_cast<word*>(pocket_data(r))[i]);
        ASSERT_EQ(pocket_type(s), unsigned(ET_WCHAR16));
        all += std::u16string(static_cast<char16_t*>(pocket_data(s)), pocket_shape(s)[0]) + u" ";
    }
    EXPECT_EQ(all.rfind(u"⎕ARBIN ⎕ARBOUT ", 0), 0u);
    EXPECT_NE(all.find(u"⎕WD "), std::u16string::npos);
    for (const char16_t* absent : {u"⎕CATCH ", u"⎕HOLD ", u"⎕MM "}) EXPECT_EQ(all.find(absent), std::u16string::npos);
}

}  // namespace

}  // namespace random_test
