// The execution machine refuses state codes it cannot serve: a code nobody
// sends, or one whose serving subsystem is absent, ends the process as a
// system error instead of resuming a line from whatever the registers hold.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "error.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "test_support.h"
#include "util.h"

namespace exec_test {

namespace {

using test_support::fresh_workspace;

// The system-error report leaves its dump in the current folder: the child
// runs in a folder of its own.
[[noreturn]] void enter(const char* dir, int code) {
    if (chdir(dir) != 0) _exit(9);
    fresh_workspace();
    startup_finished = 1;
    immediate_execute(0, code);
}

TEST(ExecutionMachine, CodesItCannotServeAreSystemErrors) {
    // 12 and 200 are sent by nobody; 243 (clear workspace) and 61 (the
    // assignment continuation) need services that no subsystem installed here.
    std::string dir_path = test_support::make_temp_folder("exec_test");
    char* dir = dir_path.data();
    ASSERT_FALSE(dir_path.empty());
    for (int code : {12, 200, 300, 243, 61}) {
        exec_services = {};
        std::string detail = "Syserror: 44 code: " + std::to_string(code);
        EXPECT_EXIT(enter(dir, code), ::testing::ExitedWithCode(3), detail) << code;
    }
    std::string clean = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(clean.c_str()), 0);
}

// ⎕DM of an error with no failing code: the message, then two empty texts.
TEST(DiagnosticMessage, WithoutCodeTheLineAndCaretAreEmpty) {
    fresh_workspace();
    pocket* dm = build_diagnostic_message(nullptr, ERR_DOMAIN, nullptr);
    ASSERT_EQ(pocket_type(dm), unsigned(ET_NESTED));
    ASSERT_EQ(pocket_shape(dm)[0], 3u);
    word* items = static_cast<word*>(pocket_data(dm));
    pocket* message = as_pocket(items[0]);
    std::u32string text(static_cast<char32_t*>(pocket_data(message)), pocket_shape(message)[0]);
    EXPECT_EQ(text, U"DOMAIN ERROR");
    for (int i = 1; i < 3; i++) {
        pocket* item = as_pocket(items[i]);
        EXPECT_EQ(pocket_rank(item), 1u);
        EXPECT_EQ(pocket_shape(item)[0], 0u);
        EXPECT_EQ(pocket_type(item), unsigned(ET_WCHAR32));
    }
    word slot = as_word(dm);
    _relpref(&slot);
}

std::u32string prompt_out;
void capture_prompt(uint32_t ch) { prompt_out += char32_t(ch); }
long one_line(int) {
    static const char32_t line[] = U"2+3";
    input_line_text = line;
    return 3;
}

// At a console with prompts, ⎕ input prints its ⎕: line before the indent.
TEST(SessionReader, QuadInputPromptLineComesBeforeTheIndent) {
    fresh_workspace();
    output_callback_fn saved_out = output_callback;
    line_input_callback_fn saved_in = line_input_callback;
    uint8_t saved_quiet = quiet_mode;
    output_callback = capture_prompt;
    line_input_callback = one_line;
    quiet_mode = 1;
    for (int quad : {1, 0}) {
        prompt_out.clear();
        EXPECT_EQ(session_next_line(quad, 0), 0);
        EXPECT_EQ(prompt_out, quad ? U"⎕:\n      " : U"      ") << quad;
        release_slot(&g_root[RW_TOKEN_VECTOR]);
        discard_line_name_table();
    }
    quiet_mode = saved_quiet;
    output_callback = saved_out;
    line_input_callback = saved_in;
}

// When the Ctrl-C comes, against the reader taking its line.
enum class ctrl_c { none, before_take, after_take };
ctrl_c ctrl_c_at = ctrl_c::none;
bool reader_drops = false;
long line_with_ctrl_c(int) {
    if (ctrl_c_at == ctrl_c::before_take) *weak_interrupt_pending_flag = 1;
    if (reader_drops) drop_prompt_interrupts();
    if (ctrl_c_at == ctrl_c::after_take) *weak_interrupt_pending_flag = 1;
    return one_line(0);
}

// A Ctrl-C at the prompt interrupts nothing; one after the reader took the
// line (the client already told it is going) stops that line.
TEST(SessionReader, CtrlCAfterTheLineIsTakenIsKept) {
    fresh_workspace();
    output_callback_fn saved_out = output_callback;
    line_input_callback_fn saved_in = line_input_callback;
    uint8_t saved_quiet = quiet_mode;
    output_callback = capture_prompt;
    line_input_callback = line_with_ctrl_c;
    quiet_mode = 1;
    struct row { ctrl_c at; bool drops; bool kept; };
    for (row r : {row{ctrl_c::before_take, true, false}, row{ctrl_c::after_take, true, true},
                  row{ctrl_c::before_take, false, false}, row{ctrl_c::none, true, false}}) {
        reset_interrupt_state();
        ctrl_c_at = r.at;
        reader_drops = r.drops;
        // a kept one stops the line at its first allocation
        uint32_t err = test_support::signalled_dropping_temps([] { session_next_line(0, 0); });
        EXPECT_EQ(err, r.kept ? uint32_t(ERR_INTERRUPT) : 0u) << int(r.at) << r.drops;
        // the mark is for one line only
        EXPECT_FALSE(prompt_interrupts_dropped());
        release_slot(&g_root[RW_TOKEN_VECTOR]);
        discard_line_name_table();
    }
    reset_interrupt_state();
    quiet_mode = saved_quiet;
    output_callback = saved_out;
    line_input_callback = saved_in;
}

}  // namespace

}  // namespace exec_test
