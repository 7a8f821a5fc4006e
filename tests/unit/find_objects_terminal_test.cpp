// Find Objects on a terminal, driven through a pseudo-terminal: the
// session's Find Objects command (Session menu) opens the sheet as a form
// view with its pages as sections; a search lists the hits under the object
// list's column titles, reached with Shift+Tab, ⎕SE's among them; Escape
// closes the sheet.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace find_objects_terminal_test {

TEST(FindObjectsTerminal, TheSessionCommandOpensTheSheetAndListsTheHits) {
    pty_session s(40, 120);
    ASSERT_TRUE(s.wait_ready());
    s.type("ab←1 ⋄ 'sp'⎕NS'' ⋄ sp.ab←'xy' ⋄ abc←3 ⋄ ⎕SE.ab←5\r");
    s.type("\x1b[21~");   // F10: the menu row
    ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("Find Objects...")) << s.screen.text();
    s.type("o");
    ASSERT_TRUE(s.wait_for("== Find Objects ==")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("-- Name/Location --")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("> Named:")) << s.screen.text();
    s.type("ab\r");
    // Shift+Tab from the first field wraps round to the results
    s.type("\x1b[Z");
    ASSERT_TRUE(s.wait_for("Modified on")) << s.screen.text();
    for (const char* t : {"Name", "Location", "Type", "Description", "Size", "Modified by", "#.sp", "⎕SE ",
                          "Variable"})
        EXPECT_TRUE(s.screen.contains(t)) << t << "\n" << s.screen.text();
    // ⎕SE is searched from # while its box is ticked
    EXPECT_TRUE(s.screen.contains("3 object(s) found in Local Scope")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("abc")) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("== Find Objects =="); },
                             nullptr, 5000))
        << s.screen.text();
    s.type("⎕NC'ab'\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace find_objects_terminal_test
