// Closing the session frame from its system menu on a terminal: the exit
// form with its boxes, and the log file written or not as its box says.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace exit_terminal_test {

namespace {

const std::string F10 = "\x1b[21~", LEFT = "\x1b[D", UP = "\x1b[A", SHIFT_TAB = "\x1b[Z";

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

void close_frame(pty_session& s) {
    s.type(F10);
    ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
    s.type(LEFT + UP);
    ASSERT_TRUE(s.wait_for("Alt+F4")) << s.screen.text();
    s.type("\r");
}

}  // namespace

TEST(ExitTerminal, TheExitFormDecidesWhetherTheLogIsWritten) {
    std::string dir_path = test_support::make_temp_folder("exit_terminal");
    char* dir = dir_path.data();
    ASSERT_FALSE(dir_path.empty());
    std::string base = std::string(dir) + "/log", file = base + ".tlf";
    struct row {
        std::string keys;   // on the exit form, focus on Yes
        std::vector<std::string> env;
        bool written;
    } rows[] = {
        {"\r", {}, true},                            // Yes, the log box ticked as it starts
        {SHIFT_TAB + " \t\r", {}, false},            // the log box cleared, then Yes
        {"\r", {"SaveLogOnExit=0"}, false},          // starts cleared
        {"", {"TAVREL_NOPOPUPS=1"}, false},          // suppressed: quit without saving
    };
    for (const row& r : rows) {
        unlink(file.c_str());
        std::vector<std::string> env = r.env;
        env.push_back("LOG_FILE=" + base);
        pty_session s(16, 80, {}, env);
        ASSERT_TRUE(s.wait_ready());
        s.type("'a line'\r");
        ASSERT_TRUE(s.wait_for("\na line\n")) << s.screen.text();
        close_frame(s);
        if (!r.keys.empty()) {
            ASSERT_TRUE(s.wait_for("Quit Tavrel APL. Are you sure?")) << s.screen.text();
            EXPECT_TRUE(s.screen.contains("Save Session &Log") || s.screen.contains("Save Session Log"))
                << s.screen.text();
            s.type(r.keys);
        }
        EXPECT_EQ(s.wait_exit(), 0) << r.keys << "\n" << s.screen.text();
        EXPECT_EQ(exists(file), r.written) << int(&r - rows);
    }
    unlink(file.c_str());
    rmdir(dir);
}

TEST(ExitTerminal, NoKeepsTheSession) {
    pty_session s(16, 80);
    ASSERT_TRUE(s.wait_ready());
    close_frame(s);
    ASSERT_TRUE(s.wait_for("Quit Tavrel APL. Are you sure?")) << s.screen.text();
    s.type("\t\r");   // No
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace exit_terminal_test
