// The session log and its view without a terminal: the ring of lines, the
// budget and its trimming, output into the newest line, scrolling, resizing,
// and Enter with its queue of changed lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // a line wider than the window stays one line: the pane folds it
    fresh(81920, 10, 8);
    out(U"0123456789\r");
    EXPECT_EQ(text_of(1), U"0123456789");
    EXPECT_EQ(session.line_count, 2);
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

// The log keeps the newest part of a line it cannot hold whole: the line
// goes on in a new one, and the older one gives up its beginning.
TEST(SessionLog, ALineLargerThanTheLogKeepsItsEndNotAFailure) {
    for (int cols : {1 << 20, 80}) {
        fresh(81920, 5, cols);
        std::u32string big;  // 160,000 bytes of text
        for (int i = 0; i < 40000; i++) big += char32_t(U'a' + i % 7 + (i % 1009 == 0 ? 10 : 0));
        out(big);
        size_t n;
        session_line_text(0, &n);
        EXPECT_GT(n, 0u);
        EXPECT_LT(n, 40000u);
        EXPECT_LE(session_log_used(), session_log_budget());
        std::u32string kept;
        for (long k = session.line_count; k-- > 0;) kept += text_of(k);
        EXPECT_GT(kept.size(), 15000u) << cols;
        EXPECT_EQ(big.compare(big.size() - kept.size(), kept.size(), kept), 0) << cols;
        out(U"\r");
        out(U"after\r");
        EXPECT_EQ(text_of(1), U"after");
        EXPECT_TRUE(session_log_consistent());
    }
}

// The log as output leaves it: every line's text, the caret and the cost.
std::u32string log_state() {
    std::u32string s;
    for (long n = session.line_count; n-- > 0;) s += text_of(n) + U"|";
    std::string n = " caret " + std::to_string(session.caret_column) + " used " + std::to_string(session_log_used()) +
                    " lines " + std::to_string(session.line_count) + " bottom " + std::to_string(session.bottom_line);
    s += std::u32string(n.begin(), n.end());
    return s;
}

// Runs as the terminal session sends them: the fast part together, the rest
// a character at a time, in pieces of at most 256.
void out_runs(const std::u32string& s) {
    std::vector<uint32_t> u(s.begin(), s.end());
    for (size_t at = 0; at < u.size(); at += 256) {
        size_t n = std::min<size_t>(256, u.size() - at);
        for (size_t i = 0; i < n;) {
            i += session_output_run(u.data() + at + i, n - i);
            if (i < n) session_output_char(u[at + i++]);
        }
    }
}

TEST(SessionLog, OutputInRunsLeavesTheLogAsCharacterOutputDoes) {
    // folded lines of numbers, blanks past the end, control characters,
    // lines wider than the pane and text too large for the line's room
    std::u32string numbers;
    for (int i = 1; i <= 4000; i++) {
        numbers += std::u32string(i % 97 == 0 ? 6 : 0, U' ');
        for (char c : std::to_string(i)) numbers += char32_t(c);
        numbers += i % 13 == 0 ? U'\r' : U' ';
    }
    const std::u32string texts[] = {
        numbers,
        U"abc   def      \rx\by  z\nqq\x85rr" + std::u32string(300, U'w') + U"   \r" + std::u32string(90, U' ') + U"v",
        std::u32string(2000, U'x') + U"\r" + std::u32string(5, U' ') + U"\b\bend\r",
    };
    const size_t budgets[] = {81920, 2000, 1200};
    for (const std::u32string& t : texts)
        for (size_t b : budgets) {
            fresh(b, 10, 40);
            out(t);
            std::u32string by_char = log_state();
            fresh(b, 10, 40);
            out_runs(t);
            EXPECT_EQ(log_state(), by_char) << "budget " << b;
            // a log smaller than the pane's lines keeps them anyway
            if (b >= 2000) EXPECT_LE(session_log_used(), session_log_budget());
            EXPECT_TRUE(session_log_consistent());
        }
}

TEST(SessionLog, ARunStopsWhereTheLogOrTheLineHasNoRoom) {
    struct {
        const char32_t* run;
        size_t room_bytes;  // the log's room after "a" is written
        size_t taken;
        const char32_t* text;
    } cases[] = {
        {U"bcdefghij", 16, 5, U"abcdef"},   // texts cost 8 bytes a pair of characters
        {U"bcdefghij", 15, 3, U"abcd"},
        {U"bcdef  g", 16, 7, U"abcdef"},    // blanks past the room only move the column
        {U"  b", 0, 2, U"a"},
        {U"b", 0, 1, U"ab"},                // the pair "ab" costs what "a" did
        {U"bcdefghijklmnopqrstuvwxyz0123456789ABCDEFG", 4096, 39, U"abcdefghijklmnopqrstuvwxyz0123456789ABCD"},
    };
    for (const auto& c : cases) {
        fresh(81920, 10, 80);
        out(U"a");  // the line's first character makes its text (room for 80)
        log_line* l = session_newest_line;
        ASSERT_TRUE(l && l->text && l->capacity == 80);
        l->capacity = 40;
        session_log_budget_bytes = session_log_used_bytes + c.room_bytes;
        std::u32string run(c.run);
        std::vector<uint32_t> u(run.begin(), run.end());
        EXPECT_EQ(session_log_append_run(1, u.data(), u.size()), c.taken) << int(c.room_bytes);
        EXPECT_EQ(std::u32string(l->text, l->length), std::u32string(c.text));
        EXPECT_LE(session_log_used_bytes, session_log_budget_bytes);
    }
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
