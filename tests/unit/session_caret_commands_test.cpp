// The session's commands on the caret without a terminal: the edit lock
// that stops ED and TC, and MV moving the selected text to the caret.
#include <gtest/gtest.h>

#include <string>

#include "../../session/history.h"
#include "../../session/key_queue.h"
#include "../../session/session_caret_commands.h"
#include "../../session/session_find.h"
#include "../../session/session_input.h"
#include "../../session/session_log.h"
#include "../../session/session_view.h"

namespace session_caret_commands_test {

namespace {

int beeps = 0;
void count_beep() { beeps++; }

std::u32string text_of(long n) {
    size_t k;
    const char32_t* t = session_line_text(n, &k);
    return t ? std::u32string(t, k) : std::u32string();
}

struct SessionCaret : ::testing::Test {
    void (*beep_was)() = nullptr;
    void SetUp() override {
        session_input_finish(0);
        session_log_init(81920);
        history_init(10240);
        session.rows = 10;
        session.cols = 40;
        session.bottom_line = -10;
        session.caret_column = 0;
        session.left_column = 0;
        session_insert_line(-1, false);
        session.current_line = 0;
        stream_shown[1] = stream_shown[2] = 1;
        beep_was = session_beep_hook;
        session_beep_hook = count_beep;
        beeps = 0;
    }
    void TearDown() override {
        session_edit_lock = 0;
        session_beep_hook = beep_was;
        session_input_finish(0);
    }
    void out(const std::u32string& s) {
        for (char32_t c : s) session_output_char(uint32_t(c));
    }
};

}  // namespace

// While the lock is positive TC neither runs the line nor opens windows, and
// ED neither opens an editor nor complains; without it ED on no name beeps.
TEST_F(SessionCaret, TheEditLockStopsEditAndTrace) {
    const std::u32string line = U"      1+1";
    session_type_into_input_line(line.data(), line.size());
    for (int lock : {1, 5}) {
        session_edit_lock = lock;
        EXPECT_FALSE(session_input_code(-44)) << lock;  // TC
        EXPECT_FALSE(session_queue_waiting()) << lock;
        EXPECT_FALSE(session_input_code(-43)) << lock;  // ED
        EXPECT_EQ(beeps, 0) << lock;
        EXPECT_EQ(text_of(0), line) << lock;
    }
    session_edit_lock = 0;
    session.caret_column = 7;  // on the "+": no name
    EXPECT_FALSE(session_input_code(-43));
    EXPECT_EQ(beeps, 1);
}

// MV and DD paste the selected text at the caret (the selection's end) and
// select what they pasted; with nothing selected they beep.
TEST_F(SessionCaret, MoveBlockPastesTheSelectionAtTheCaretAndSelectsIt) {
    for (int32_t code : {-33, -80}) {
        SetUp();
        out(U"      'hello'\rhello\r");
        // lines: 0 "", 1 "hello", 2 "      'hello'"
        session.current_line = 2;
        session.caret_column = 6;
        for (int i = 0; i < 7; i++) session_input_code(-67);  // Rc
        ASSERT_FALSE(session_selection_empty()) << code;
        EXPECT_FALSE(session_input_code(code)) << code;
        EXPECT_EQ(beeps, 0) << code;
        EXPECT_EQ(text_of(2), U"      'hello''hello'") << code;
        long row = session.line_count - 2 - 1;
        EXPECT_EQ(session_selection.start_row, row) << code;
        EXPECT_EQ(session_selection.end_row, row) << code;
        EXPECT_EQ(session_selection.start_column, 13) << code;
        EXPECT_EQ(session_selection.end_column, 20) << code;
        // Enter runs the changed copy; the log keeps the line as it was
        ASSERT_TRUE(session_input_code(-4)) << code;
        size_t n;
        const char32_t* t = session_input_result(&n);
        EXPECT_EQ(std::u32string(t, n), U"      'hello''hello'") << code;
        session_selection_clear();
        EXPECT_FALSE(session_input_code(code)) << code;
        EXPECT_EQ(beeps, 1) << code;
        TearDown();
    }
}

}  // namespace session_caret_commands_test
