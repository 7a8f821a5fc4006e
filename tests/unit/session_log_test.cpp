// The session log and its view without a terminal: the ring of lines, the
// budget and its trimming, output into the newest line, scrolling, resizing,
// and Enter with its queue of changed lines.
#include <gtest/gtest.h>

#include <string>

#include "../../session/history.h"
#include "../../session/session_input.h"
#include "../../session/session_log.h"
#include "../../session/session_view.h"

namespace session_log_test {

namespace {

std::u32string text_of(long n) {
    size_t k;
    const char32_t* t = session_line_text(n, &k);
    return t ? std::u32string(t, k) : std::u32string();
}

void fresh(size_t budget, int rows = 10, int cols = 40) {
    session_input_finish(0);
    session_log_init(budget);
    history_init(10240);
    session.rows = rows;
    session.cols = cols;
    session.bottom_line = -rows;
    session.caret_column = 0;
    session.left_column = 0;
    session_insert_line(-1, false);
    session.current_line = 0;
    stream_shown[1] = stream_shown[2] = 1;
}

void out(const std::u32string& s) {
    for (char32_t c : s) session_output_char(uint32_t(c));
}

TEST(SessionLog, OutputFillsTheNewestLineAndStartsNewOnes) {
    fresh(81920);
    EXPECT_EQ(session.line_count, 1);
    EXPECT_EQ(session.bottom_line, 1 - session.rows);  // line 0 on the top row
    out(U"abc\r");
    EXPECT_EQ(text_of(1), U"abc");
    EXPECT_EQ(text_of(0), U"");
    EXPECT_EQ(session.caret_column, 0);
    EXPECT_EQ(session.bottom_line, 2 - session.rows);
    // backspace stops at column 0; a blank past the end only moves the caret
    out(U"\b\bx   ");
    EXPECT_EQ(text_of(0), U"x");
    EXPECT_EQ(session.caret_column, 4);
    out(U"y\b\bq\r");
    EXPECT_EQ(text_of(1), U"x  qy");
    // a line feed keeps the column
    out(U"ab\ncd\r");
    EXPECT_EQ(text_of(2), U"ab");
    EXPECT_EQ(text_of(1), U"  cd");
    // a line reaching the width wraps
    fresh(81920, 10, 8);
    out(U"0123456789\r");
    EXPECT_EQ(text_of(2), U"01234567");
    EXPECT_EQ(text_of(1), U"89");
    EXPECT_TRUE(session_log_consistent());
}

TEST(SessionLog, AFullLogDropsOldLinesButNeverChangedOrVisibleOnes) {
    fresh(81920, 5, 40);
    // lines added as output adds them, but keeping pending changes
    auto add = [](const std::u32string& s) {
        long c = 0;
        for (char32_t ch : s) c = session_log_put(c, ch);
        session_insert_line(-1, false);
    };
    for (int i = 0; i < 200; i++) add(U"line " + std::u32string(1, U'A' + i % 26));
    // change an old line near the top of what is left
    long old = session.line_count - 3;
    std::u32string kept = text_of(old);
    session.current_line = old;
    session_input_code('Z');
    session_end_line_edit();
    ASSERT_NE(modified_line_of(old), nullptr);
    for (int i = 0; i < 4000; i++) add(U"more output to fill the log");
    EXPECT_LE(session_log_used(), session_log_budget());
    EXPECT_TRUE(session_log_consistent());
    // the changed line survived, with its copy
    bool found = false;
    for (long n = 0; n < session.line_count; n++) {
        modified_line* m = modified_line_of(n);
        if (m) {
            found = true;
            EXPECT_EQ(text_of(n), U"Z" + kept);
            log_line* l = session_line(n);
            EXPECT_EQ(std::u32string(l->text, l->length), kept);
        }
    }
    EXPECT_TRUE(found);
    // the visible lines are intact
    for (long n = 1; n < session.rows; n++) EXPECT_EQ(text_of(n), U"more output to fill the log");
}

TEST(SessionLog, ALineLargerThanTheLogIsCutNotAFailure) {
    fresh(81920, 5, 1 << 20);
    session.cols = 1 << 20;
    std::u32string big(40000, U'x');  // 160,000 bytes of text
    out(big);
    size_t n;
    session_line_text(0, &n);
    EXPECT_GT(n, 1000u);
    EXPECT_LT(n, 40000u);
    EXPECT_LE(session_log_used(), session_log_budget());
    out(U"\r");
    out(U"after\r");
    EXPECT_EQ(text_of(1), U"after");
    EXPECT_TRUE(session_log_consistent());
}

TEST(SessionLog, InsertDeleteAndLookup) {
    fresh(81920);
    out(U"a\rb\rc\r");
    // lines: 0 "", 1 c, 2 b, 3 a
    EXPECT_EQ(text_of(3), U"a");
    EXPECT_EQ(session_line(4), nullptr);
    EXPECT_EQ(text_of(4), U"");
    log_line* l = session_insert_line(1, false);  // becomes line 2, between c and b
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(session_line(2), l);
    EXPECT_EQ(text_of(3), U"b");
    session_delete_line(2);
    EXPECT_EQ(text_of(2), U"b");
    EXPECT_EQ(session.line_count, 4);
    EXPECT_TRUE(session_log_consistent());
}

TEST(SessionLog, ScrollingAndResizingKeepTheViewInBounds) {
    fresh(81920, 5, 40);
    for (int i = 0; i < 20; i++) out(U"x\r");
    EXPECT_EQ(session.bottom_line, 0);
    session_vscroll(2, 0);  // the oldest line at the top
    EXPECT_EQ(session.bottom_line, session.line_count - session.rows);
    session_vscroll(0, -1);  // cannot go further
    EXPECT_EQ(session.bottom_line, session.line_count - session.rows);
    session_vscroll(2, 1);
    EXPECT_EQ(session.bottom_line, 0);
    session_scroll_to(-100);
    EXPECT_EQ(session.bottom_line, 1 - session.rows);
    session_scroll_to(0);
    // the newest line stays on the last row when the window grows but the log is longer
    session_resize(8, 40);
    EXPECT_EQ(session.bottom_line, 0);
    // a window taller than the log starts the log on the top row
    session_resize(40, 40);
    EXPECT_EQ(session.bottom_line, session.line_count - 40);
    int pw = 0;
    session_set_print_width = [](int w) { *reinterpret_cast<int*>(&session.repaint_level) = w; };
    session_auto_pw = 1;
    session_resize(40, 30);
    pw = session.repaint_level;
    EXPECT_EQ(pw, 42);
    session_auto_pw = 0;
    session_set_print_width = nullptr;
}

TEST(SessionLog, EnterRunsChangedLinesOldestFirstAndRestoresTheirText) {
    fresh(81920, 20, 40);
    out(U"      one\r      two\r      three\r      four\r");
    // lines: 0 "", 1 four, 2 three, 3 two, 4 one
    auto change = [](long n, char32_t c) {
        session.current_line = n;
        session.caret_column = long(text_of(n).size());
        session_input_code(int32_t(c));
        session_end_line_edit();
    };
    change(4, U'1');
    change(2, U'3');
    change(3, U' ');  // "two " differs but is not blank: runs
    session.current_line = 1;
    session.caret_column = 0;
    session_input_code(' ');  // a blank typed at column 0 of "four": changed
    session_line_buffer()->length = 0;  // and emptied to all blanks: not run
    edit_line* b = session_line_buffer();
    for (int i = 0; i < 3; i++) line_edit_command(b, -26, 0);
    session_end_line_edit();
    ASSERT_TRUE(session_input_code(-4));  // ER
    size_t n;
    const char32_t* t = session_input_result(&n);
    EXPECT_EQ(std::u32string(t, n), U"      one1");
    ASSERT_TRUE(session_take_input_line());
    t = session_input_result(&n);
    EXPECT_EQ(std::u32string(t, n), U"      two ");
    ASSERT_TRUE(session_take_input_line());
    t = session_input_result(&n);
    EXPECT_EQ(std::u32string(t, n), U"      three3");
    EXPECT_FALSE(session_take_input_line());
    // the log keeps the earlier texts and echoes each line run
    EXPECT_EQ(text_of(3), U"      one1");
    EXPECT_EQ(text_of(2), U"      two ");
    EXPECT_EQ(text_of(1), U"      three3");
    EXPECT_EQ(text_of(7), U"      one");
    EXPECT_EQ(text_of(6), U"      two");
    EXPECT_EQ(text_of(5), U"      three");
    EXPECT_EQ(text_of(4), U"      four");
    EXPECT_EQ(session.modified_count, 0);
    // Enter on an unchanged old line runs that line
    session.current_line = 5;
    ASSERT_TRUE(session_input_code(-4));
    t = session_input_result(&n);
    EXPECT_EQ(std::u32string(t, n), U"      three");
}

TEST(SessionLog, AQueuedLineLongerThanTheTypingLimitRunsWhole) {
    fresh(1 << 20, 20, 1 << 16);
    std::u32string big(5000, U'7');
    out(big + U"\r");
    session.current_line = 1;
    ASSERT_TRUE(session_input_code(-4));
    size_t n;
    session_input_result(&n);
    EXPECT_EQ(n, 5000u);
}

TEST(SessionLog, AnInterruptKeepsTheHalfTypedLine) {
    fresh(81920, 20, 40);
    session.caret_column = 6;
    for (char32_t c : std::u32string(U"half")) session_input_code(int32_t(c));
    session_input_interrupted();
    EXPECT_EQ(text_of(1), U"      half");
    EXPECT_EQ(text_of(0), U"");
    EXPECT_EQ(modified_line_of(1), nullptr);
    EXPECT_TRUE(session_log_consistent());
}

}  // namespace

}  // namespace session_log_test
