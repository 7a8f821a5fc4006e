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

namespace config_terminal_test {

// The palette of a colour button shows its cells in their colours: 24-bit
// when the terminal announces it, else the nearest of the 256 colours; the
// current cell between brackets. Escape closes it choosing nothing.
TEST(ConfigTerminal, ThePaletteShowsItsColours) {
    struct { const char* colourterm; const char* red; const char* white; } cases[] = {
        {"COLORTERM=truecolor", "\x1b[0;48;2;255;0;0m  ", "\x1b[0;48;2;255;255;255m  "},
        {"COLORTERM=", "\x1b[0;48;5;196m  ", "\x1b[0;48;5;231m  "},
    };
    for (const auto& c : cases) {
        pty_session s(40, 120, {}, {c.colourterm});
        ASSERT_TRUE(s.wait_ready());
        s.type("\x1b[21~");
        ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
        s.type("s");
        ASSERT_TRUE(s.wait_for("Colour Schemes...")) << s.screen.text();
        s.type("s");
        ASSERT_TRUE(s.wait_for("== Colour Schemes ==")) << s.screen.text();
        // the Background element is chosen first: its background button takes the focus
        bool there = false;
        for (int i = 0; i < 40 && !there; i++) {
            s.type("\t");
            there = s.wait_for("> <>", 300);
        }
        ASSERT_TRUE(there) << s.screen.text();
        size_t before = s.screen.raw.size();
        s.type(" ");
        ASSERT_TRUE(s.wait_for("== Colour 2 of 16 (row 1, column 2): 255:255:255 ==")) << s.screen.text();
        ASSERT_TRUE(s.wait_for("<Other...>")) << s.screen.text();
        std::string drawn = s.screen.raw.substr(before);
        EXPECT_NE(drawn.find(c.red), std::string::npos) << c.colourterm;
        // the code's background is white at start: the white cell is current
        EXPECT_NE(drawn.find(std::string("[") + c.white + "\x1b[0;7m]"), std::string::npos) << c.colourterm;
        s.type("\x1b");
        ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("<Other...>"); },
                                 nullptr, 5000))
            << s.screen.text();
        s.type("\x1b");
        ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("== Colour Schemes =="); },
                                 nullptr, 5000))
            << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

}  // namespace config_terminal_test
