// PR on a name at the session's prompt, on a terminal: the Object
// Properties sheet comes up as a form view with its pages as sections, and
// Escape closes it.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace object_properties_terminal_test {

namespace {

const std::string PR = "\xef\xa1\x96", ESC = "\x1b", QT = "\xef\xa0\x80", END = "\x1b[F", LEFT = "\x1b[D";

bool form_gone(const pty_screen& sc, const void*) { return !sc.contains("#.v - Properties"); }

}  // namespace

TEST(ObjectPropertiesTerminal, PROnAVariableShowsItsSheetWithItsPagesAsSections) {
    pty_session s(30, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("v←1 2 3\r");
    s.type("v" + PR);
    ASSERT_TRUE(s.wait_for("== #.v - Properties ==")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("-- General --")) << s.screen.text();
    EXPECT_TRUE(s.wait_for("Name: v")) << s.screen.text();
    EXPECT_TRUE(s.wait_for("-- Value --")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until(form_gone, nullptr, 5000)) << s.screen.text();
    // the line typed is still there to be entered
    s.type("\r");
    ASSERT_TRUE(s.wait_for("\n1 2 3")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Pop-ups switched off keep the modal forms away (the Configuration dialog
// answers at once), not the sheet the user asked for.
TEST(ObjectPropertiesTerminal, PopUpsSwitchedOffStillShowTheSheetAskedFor) {
    pty_session s(30, 80, {}, {"TAVREL_NOPOPUPS=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("v←1 2 3\r");
    s.type("v" + PR);
    ASSERT_TRUE(s.wait_for("== #.v - Properties ==")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until(form_gone, nullptr, 5000)) << s.screen.text();
    s.type("\x1b[21~");   // F10: the menu row
    ASSERT_TRUE(s.wait_for("Session")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("Configure...")) << s.screen.text();
    s.type("f");
    s.type("\r1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    EXPECT_EQ(s.screen.raw.find("Tavrel APL-64 Configuration =="), std::string::npos) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// In an edit window PR opens the sheet of the name under the cursor.
TEST(ObjectPropertiesTerminal, PRInAnEditWindowShowsTheNameUnderTheCursor) {
    pty_session s(30, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("v←1 2 3\r");
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\r" + "⎕←v" + LEFT + PR);
    ASSERT_TRUE(s.wait_for("== #.v - Properties ==")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until(form_gone, nullptr, 5000)) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED foo")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace object_properties_terminal_test
