// The recent workspaces through the program on a terminal: a saved workspace
// is listed in the File menu, choosing it by its number loads it, and the
// list outlives the session.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "session_pty.h"
#include "temp_root.h"

namespace recent_ws_terminal_test {

namespace {

const std::string F10 = "\x1b[21~";

// "name saved" twice (the save and the load), then the prompt below them
bool saved_line_twice(const pty_screen& screen, const void* name) {
    std::string want = std::string(static_cast<const char*>(name)) + " saved";
    int last = -1, seen = 0;
    for (int r = 0; r < screen.rows; r++)
        if (screen.line(r).find(want) != std::string::npos) last = r, seen++;
    return seen >= 2 && screen.row > last && screen.col == 6;
}

}  // namespace

TEST(RecentWsTerminal, ASavedWorkspaceIsLoadedFromTheFileMenu) {
    std::string dir = test_support::make_temp_folder("recent_ws_terminal");
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir, "INIFILE=HKEY_CURRENT_USER\\Software\\RecentWsTerminal"};
    std::string ws = dir + "/one";
    {
        pty_session s(40, 100, {}, env);
        ASSERT_TRUE(s.wait_ready());
        s.type("x←42\r");
        s.type(")SAVE " + ws + "\r");
        ASSERT_TRUE(s.wait_for("one.tws saved")) << s.screen.text();
        s.type(")CLEAR\r");
        ASSERT_TRUE(s.wait_for("clear ws")) << s.screen.text();
        s.type(F10);
        ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
        s.type("f");
        ASSERT_TRUE(s.wait_for("1 " + ws + ".tws")) << s.screen.text();
        s.type("1");
        ASSERT_TRUE(s.wait_until(saved_line_twice, "one.tws", 5000)) << s.screen.text();
        s.type("x+1\r");
        ASSERT_TRUE(s.wait_for("\n43\n")) << s.screen.text();
        s.type(")OFF\r");
        s.wait_exit();
    }
    // the next session shows it too
    pty_session s(40, 100, {}, env);
    ASSERT_TRUE(s.wait_ready());
    s.type(F10);
    ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_for("1 " + ws + ".tws")) << s.screen.text();
    s.type("\x1b\x1b");
    s.pump(200);
    s.type(")OFF\r");
    s.wait_exit();
    (void)test_support::remove_temp_folder(dir);
}

}  // namespace recent_ws_terminal_test
