// The screen manager in the terminal session, driven through a
// pseudo-terminal: ⎕SD gives the form screen's size there, and ⎕SR no longer
// refuses the terminal.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace {

TEST(ScreenSession, QuadSdGivesTheConfiguredFormScreenSize) {
    pty_session s(20, 70, {}, {"sm_rows=30", "sm_cols=100"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕SD\r");
    ASSERT_TRUE(s.wait_for("\n30 100\n")) << s.screen.text();
    // positions are checked against that size
    s.type("⎕SM←1 3⍴'x' 31 1\r");
    ASSERT_TRUE(s.wait_for("FIELD POSITION ERROR")) << s.screen.text();
    s.type("⎕SM←1 3⍴'x' 30 100 ⋄ ⍴⎕SM\r");
    ASSERT_TRUE(s.wait_for("\n1 3\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(ScreenSession, QuadSdDefaultsTo25By79) {
    pty_session s(20, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕SD\r");
    ASSERT_TRUE(s.wait_for("\n25 79\n")) << s.screen.text();
    // reading a form needs the full-screen read, which the terminal allows
    s.type("⎕SR 1\r");
    ASSERT_TRUE(s.wait_for("INDEX ERROR")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace
