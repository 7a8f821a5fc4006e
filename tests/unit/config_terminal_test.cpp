// The Configuration dialog and the colour schemes on a terminal, driven
// through a pseudo-terminal: the Session menu opens each as a form view,
// the sheet's pages as sections; Escape closes them and the session goes on.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace config_terminal_test {

TEST(ConfigTerminal, TheSessionMenuOpensConfigurationAndColourSchemes) {
    pty_session s(40, 120);
    ASSERT_TRUE(s.wait_ready());
    s.type("\x1b[21~");   // F10: the menu row
    ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("Configure...")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_for("== Tavrel APL-64 Configuration ==")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("-- General --")) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("== Tavrel APL-64 Config"); },
                             nullptr, 5000))
        << s.screen.text();
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("Colour Schemes...")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("== Colour Schemes ==")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Page: [Syntax]")) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("== Colour Schemes =="); },
                             nullptr, 5000))
        << s.screen.text();
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace config_terminal_test
