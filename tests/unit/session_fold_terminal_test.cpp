// Lines wider than the terminal, driven through a pseudo-terminal: a line
// written while the pane is narrow stays one line of the log, folded on the
// screen only, so that it reflows when the pane widens or narrows and comes
// back whole from the log file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "session_pty.h"

namespace session_fold_terminal_test {

namespace {

const std::string UP = "\x1b[A", DOWN = "\x1b[B";

std::string times(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

void resize(pty_session& s, int rows, int cols) {
    s.resize(rows, cols);
    kill(s.pid, SIGWINCH);
}

TEST(SessionFoldTerminal, AWideLineIsFoldedOnTheScreenAndReflowsAtEveryWidth) {
    std::string base = "/tmp/tavrel_fold_log_" + std::to_string(getpid());
    unlink((base + ".tlf").c_str());
    const std::string letters = times("abcdefghij", 6), digits = times("0123456789", 7);
    {
        pty_session s(12, 50, {}, {"LOG_FILE=" + base});
        ASSERT_TRUE(s.wait_ready());
        s.type("60⍴'abcdefghij'\r");
        ASSERT_TRUE(s.wait_for("\n" + letters.substr(0, 50) + "\nabcdefghij\n")) << s.screen.text();
        // wider: the same line on one row
        resize(s, 12, 80);
        ASSERT_TRUE(s.wait_for("\n" + letters + "\n")) << s.screen.text();
        // written wide, then narrowed: folded, not cut at the edge
        s.type("70⍴'0123456789'\r");
        ASSERT_TRUE(s.wait_for("\n" + digits + "\n")) << s.screen.text();
        resize(s, 12, 30);
        ASSERT_TRUE(s.wait_for("\n" + digits.substr(0, 30) + "\n" + digits.substr(30, 30) + "\n0123456789\n"))
            << s.screen.text();
        EXPECT_TRUE(s.screen.contains("\n" + letters.substr(0, 30) + "\n" + letters.substr(30, 30) + "\n"))
            << s.screen.text();
        // the caret walks the log by lines, not rows: four Ups from the input
        // line are on the line that wrote the letters, which Enter runs again
        s.type(UP + UP + UP + UP + "\r");
        ASSERT_TRUE(s.wait_for("      60⍴'abcdefghij'\n" + letters.substr(0, 30) + "\n" + letters.substr(30, 30) +
                               "\n\n"))
            << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    // the log file has the line whole: shown wide, it is one row
    {
        pty_session s(12, 80, {}, {"LOG_FILE=" + base});
        ASSERT_TRUE(s.wait_ready());
        s.type("'ready'\r");
        ASSERT_TRUE(s.wait_for("\nready\n")) << s.screen.text();
        std::string ups;
        for (int i = 0; i < 12; i++) ups += UP;
        s.type(ups);
        ASSERT_TRUE(s.wait_for("\n" + letters + "\n")) << s.screen.text();
        s.type(times(DOWN, 12) + ")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    unlink((base + ".tlf").c_str());
}

}  // namespace

}  // namespace session_fold_terminal_test
