// The character terminal's set-up: sizes with their bounds, the capability
// slots, and the cursor state that keeps anything from being sent twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../apl/dudav/src/screenstate.h"

namespace screenstate_test {

namespace {

// Names of the capability functions in the order they ran, each followed by a blank; cap_none
// leaves no trace.
std::string calls;
void cap_ve(int, int) { calls += "ve "; }
void cap_vs(int, int) { calls += "vs "; }
void cap_ks(int, int) { calls += "ks "; }
void cap_ti(int, int) { calls += "ti "; }
void cap_te(int, int) { calls += "te "; }
void cap_none(int, int) {}
// Row order matters: a count of 2 passes just ce and cl and so leaves out cm, while 8 passes the
// whole table.
const termcap_row full_table[] = {
    {"ce", 'E', cap_none}, {"cl", 'L', cap_none}, {"cm", 'C', cap_none}, {"ks", 'K', cap_ks},
    {"ti", 'I', cap_ti},   {"ve", 'V', cap_ve},   {"vs", 'S', cap_vs},   {"te", 'T', cap_te},
};
int in_use() { return 1; }
int not_in_use() { return 0; }
std::string written;
void put(uint32_t ch) { written += char(ch); }

// The tables, hooks and size variables are process-wide, so the destructor clears them and resets
// the state again; otherwise one test's sizes would reach the next. TERM stays set.
struct fixture {
    fixture(const termcap_row* t, int n, int (*use)()) {
        screen_state_reset();
        session_termcap_table = t;
        session_termcap_count = n;
        session_window_in_use_hook = use;
        screen_output_char_hook = put;
        calls.clear();
        written.clear();
    }
    ~fixture() {
        session_termcap_table = nullptr;
        session_termcap_count = 0;
        session_window_in_use_hook = nullptr;
        screen_output_char_hook = nullptr;
        unsetenv("sm_rows");
        unsetenv("sm_cols");
        unsetenv("session_rows");
        screen_state_reset();
    }
};

TEST(ScreenState, SetUpReadsSizesWithinBoundsAndStartsTheTerminal) {
    fixture f(full_table, 8, in_use);
    setenv("TERM", "xterm", 1);
    // Sizes out of bounds give the default, not the nearest bound: 1024 rows become 25, 31 columns
    // become 79 and 0 session rows become 16.
    setenv("sm_rows", "1024", 1);
    setenv("sm_cols", "31", 1);
    setenv("session_rows", "0", 1);
    EXPECT_EQ(screen_init(), 1);
    EXPECT_EQ(term_state.screen_rows, 25);
    EXPECT_EQ(term_state.screen_cols, 79);
    EXPECT_EQ(term_state.session_rows, 16);
    EXPECT_EQ(term_state.last_tab_stop, 72);
    EXPECT_EQ(calls, "ks ti ve ");
    EXPECT_EQ(screen_init(), 1);  // once set up, at once
    EXPECT_EQ(calls, "ks ti ve ");
    screen_end();
    EXPECT_EQ(calls, "ks ti ve te ");
}

TEST(ScreenState, RefusalsAndTheirRetries) {
    setenv("TERM", "xterm", 1);
    {
        fixture f(full_table, 2, in_use);  // no cursor motion
        EXPECT_EQ(screen_init(), -1);
        EXPECT_EQ(term_state.init_state, 0);
    }
    {
        fixture f(full_table, 8, not_in_use);
        EXPECT_EQ(screen_init(), -1);
        // A missing capability leaves this at 0; a window not in use leaves -1, and the next call
        // is refused too.
        EXPECT_EQ(term_state.init_state, -1);
        EXPECT_EQ(screen_init(), -1);
    }
}

TEST(ScreenState, CursorStateSendsNothingTwice) {
    fixture f(full_table, 8, in_use);
    setenv("TERM", "xterm", 1);
    ASSERT_EQ(screen_init(), 1);
    EXPECT_EQ(screen_set_cursor(3, 4), 1);
    EXPECT_EQ(screen_set_cursor(3, 4), 0);
    calls.clear();
    // The result is the mode before the call: 1 after set-up, then 2. The second call asks for the
    // mode already in force, so vs is logged once.
    EXPECT_EQ(screen_set_cursor_mode(2), 1);
    EXPECT_EQ(screen_set_cursor_mode(2), 2);
    EXPECT_EQ(calls, "vs ");
    // no way to hide the cursor: it is parked on the last row
    EXPECT_EQ(screen_set_cursor_mode(0), 2);
    EXPECT_EQ(term_state.terminal_row, term_state.session_last_row);
    EXPECT_EQ(term_state.terminal_col, 0);
    screen_set_cursor(0, 5);
    // Moving from column 5 to 5 writes nothing; from 5 to 8 it writes 8 - 5 = 3 blanks, and the
    // recorded column follows.
    screen_move_right(5, 5);
    EXPECT_EQ(written, "");
    EXPECT_EQ(term_state.terminal_col, 5);
    screen_move_right(5, 8);
    EXPECT_EQ(written, "   ");
    EXPECT_EQ(term_state.terminal_col, 8);
}

}  // namespace

}  // namespace screenstate_test
