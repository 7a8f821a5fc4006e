// The session's menu commands reached from GUI events on a terminal: Clear
// asks first and clears from a safe point; ⎕RTL limits ⎕ input as it limits
// ⍞, never the session's own prompt.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace session_commands_test {

namespace {

TEST(SessionCommands, ClearFromAnEventAsksAndClearsTheWorkspaceOnYes) {
    pty_session s(16, 90);
    ASSERT_TRUE(s.wait_ready());
    s.type("x←42 ⋄ 'F'⎕WC'Form' ('Event' 'Close' '[WSClear]')\r");
    s.type("⎕NQ 'F' 'Close' ⋄ ⎕DQ 'F' ⋄ 'no','t reached'\r");
    ASSERT_TRUE(s.wait_for("Clear current workspace ?")) << s.screen.text();
    s.type("y");
    ASSERT_TRUE(s.wait_for("clear ws")) << s.screen.text();
    s.type("(⎕NC 'x'),⎕NC 'F'\r");
    ASSERT_TRUE(s.wait_for("\n0 0\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("not reached")) << s.screen.text();
    // declined, nothing changes and the session goes on
    s.type("y←7 ⋄ 'G'⎕WC'Form' ('Event' 'Close' '[WSClear]') ⋄ 1 ⎕NQ 'G' 'Close'\r");
    ASSERT_TRUE(s.wait_for("Clear current workspace ?")) << s.screen.text();
    s.type("n");
    s.pump(300);
    s.type("y+1\r");
    ASSERT_TRUE(s.wait_for("\n8\n")) << s.screen.text();
}

TEST(SessionCommands, RtlLimitsQuadInputButNotTheSessionPrompt) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕RTL←1 ⋄ x←⎕\r");
    ASSERT_TRUE(s.wait_for("TIMEOUT", 4000)) << s.screen.text();
    // the session's own line waits as long as it takes
    s.pump(1500);
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type("⎕RTL←0 ⋄ x←⎕\r");
    s.pump(1500);
    s.type("3×4\r");
    s.type("x\r");
    ASSERT_TRUE(s.wait_for("\n12\n")) << s.screen.text();
}

}  // namespace

}  // namespace session_commands_test
