// The screen manager in the terminal session, driven through a
// pseudo-terminal: ⎕SD gives the form screen's size there, and ⎕SR checks
// its arguments before it reads (the read itself: sm_read_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace screen_session_test {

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
    // the terminal allows the read: an empty ⎕SM has no field to read
    s.type("⎕SR 1\r");
    ASSERT_TRUE(s.wait_for("INDEX ERROR")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Each line gives the error number ⎕SR's arguments earn.
TEST(ScreenSession, QuadSrChecksItsArguments) {
    struct arg_case {
        const char* call;
        const char* en;
    };
    const arg_case cases[] = {
        {"⎕SR 'obj'", "11"},                      // no field identifier
        {"⎕SR 2 1⍴1", "4"},                       // field list of rank 2
        {"⎕SR 4", "3"},                           // no such row
        {"⎕SR ⊂⍬", "5"},                          // empty identifier
        {"⎕SR ⊂1 1", "5"},                        // a path through a field that is no sub-form
        {"⎕SR ⊂3 2", "3"},                        // no such row of the sub-form
        {"(2 2⍴'ab')⎕SR 1", "4"},                 // left argument of rank 2
        {"('ab' '' 'c')⎕SR 1", "5"},              // three items
        {"(⊂'ER' 'NOSUCHKEY')⎕SR 1", "61"},       // a key name that gives no code
        {"(⊂1 2)⎕SR 1", "11"},                    // exit keys neither characters nor names
        {"('ER' (1 1))⎕SR 1", "5"},               // a context of length 2
        {"('ER' (1 1 1 'ER' 0 (1 1)))⎕SR 1", "5"},  // changed flags of the wrong length
        {"('ER' (1 1 1 'ER' 0 2))⎕SR 1", "11"},     // changed flags not 0 or 1
        {"⎕SR 2", "16"},                          // every listed field is skipped
    };
    pty_session s(40, 100);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕SM←3 7⍴'a' 1 1 0 0 0 0 'b' 2 1 0 0 0 64 (1 3⍴'c' 1 1) 3 1 0 0 0 0\r");
    int k = 0;
    for (const arg_case& c : cases) {
        std::string tag = "case" + std::to_string(++k) + ":";
        // one line a case: the error number is taken where the error is trapped
        std::string quoted;
        for (char ch : std::string(c.call)) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        s.type("{0::'" + tag + "',⍕⎕EN ⋄ ⍎⍵}'" + quoted + "'\r");
        // generous: a loaded machine can starve the session for seconds
        ASSERT_TRUE(s.wait_for(tag + c.en + "\n", 20000)) << c.call << "\n" << s.screen.text();
    }
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

}  // namespace screen_session_test
