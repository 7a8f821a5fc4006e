// The session's ED, EP and OF at a pseudo-terminal: the editor on the name
// at the caret, the next window from the session, a file opened from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace session_caret_commands_terminal_test {

namespace {

const std::string LEFT = "\x1b[D", F2 = "\x1bOQ", F4 = "\x1bOS";

bool no_edit_window(const pty_screen& sc, const void*) { return !sc.contains("(Function)"); }
bool no_box(const pty_screen& sc, const void*) { return !sc.contains("has changed"); }

}  // namespace

TEST(SessionCaretTerminal, EditOpensTheNameAtTheCaretExitGoesOnAndOpenFileOpensAFile) {
    std::string dir = test_support::temp_root();
    std::string ini = dir + "/caret_keys_" + std::to_string(getpid()) + ".ini";
    std::string file = dir + "/sq_" + std::to_string(getpid()) + ".aplf";
    {
        std::ofstream f(ini);
        // F2 (virtual key 113) is ED, F4 (115) is OF
        f << "[KeyboardShortcuts\\keys]\nED=113\nOF=115\n";
        std::ofstream g(file);
        g << "r←sq x\nr←x×x\n";
    }
    {
        pty_session s(20, 90, {"INIFILE=" + ini});
        ASSERT_TRUE(s.wait_ready());
        s.type("foo←{⍵+1}\r");
        // the caret inside the name, on its last letter and just past it
        for (const std::string& back : {LEFT + LEFT + LEFT + LEFT, LEFT + LEFT + LEFT}) {
            s.type("1+foo 2" + back + F2);
            ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
            EXPECT_TRUE(s.screen.contains(" foo←{⍵+1}")) << s.screen.text();
            s.type("\x11");  // QT: the window goes, nothing changed
            ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
            s.type("\x11");  // and the line typed goes too
        }
        // EP in the session: the keys go to the edit window still open
        s.type(")ED foo\r");
        ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
        s.type("\x0e");  // TB: back to the session
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("\x1b");
        ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        // OF: the file chosen opens in an edit window of its own
        s.type(F4);
        ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
        s.type("\x15" + file + "\r");  // the dialog proposes the folder: typed over
        ASSERT_TRUE(s.wait_for(file + " (Function)")) << s.screen.text();
        EXPECT_TRUE(s.screen.contains(" r←x×x")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("2+2\r");
        ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    unlink(ini.c_str());
    unlink(file.c_str());
}

// ED opens what )ED opens for the name at the caret: a new function for a
// name not yet defined, a name under ⎕SE, the line in a "[n]" after the
// name; on the empty line, the suspended function at its stopped line.
TEST(SessionCaretTerminal, EditOpensNewNamesSessionNamesLinesAndTheSuspendedFunction) {
    std::string dir = test_support::temp_root();
    std::string ini = dir + "/caret_keys_ed_" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream f(ini);
        f << "[KeyboardShortcuts\\keys]\nED=113\n";
    }
    {
        pty_session s(24, 90, {"INIFILE=" + ini});
        ASSERT_TRUE(s.wait_ready());
        s.type("⎕FX 'r←t x' 'a←1' 'b←2' 'r←÷x' 'c←4'\r");
        s.type("⎕SE.sfn←{⍵+2}\r");
        s.type("t 0\r");
        ASSERT_TRUE(s.wait_for("t[3]")) << s.screen.text();
        s.type(F2);
        ASSERT_TRUE(s.wait_for(" t (Function)")) << s.screen.text();
        EXPECT_TRUE(s.wait_for("Line 3, Column 0")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("t[3]" + LEFT + LEFT + LEFT + LEFT + F2);
        ASSERT_TRUE(s.wait_for(" t (Function)")) << s.screen.text();
        EXPECT_TRUE(s.wait_for("Line 3, Column 0")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("\x11");
        s.type("newthing 3" + LEFT + LEFT + LEFT + LEFT + F2);
        ASSERT_TRUE(s.wait_for(" newthing (Function)")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("\x11");
        s.type("⎕SE.sfn 1" + LEFT + LEFT + LEFT + F2);
        ASSERT_TRUE(s.wait_for("⎕SE.sfn (Function)")) << s.screen.text();
        EXPECT_TRUE(s.wait_for(" sfn←{⍵+2}")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("\x11");
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    unlink(ini.c_str());
}

// A suspended dfn opens from the empty line as a defined function does; once
// the name holds another dfn, it is refused.
TEST(SessionCaretTerminal, EditOnTheEmptyLineOpensASuspendedDfnAtItsLine) {
    std::string dir = test_support::temp_root();
    std::string ini = dir + "/caret_keys_dfn_" + std::to_string(getpid()) + ".ini";
    {
        std::ofstream f(ini);
        f << "[KeyboardShortcuts\\keys]\nED=113\n";
    }
    {
        pty_session s(24, 90, {"INIFILE=" + ini});
        ASSERT_TRUE(s.wait_ready());
        s.type("⎕FX 'd←{' 'a←1' '÷⍵' '}'\r");
        s.type("d 0\r");
        ASSERT_TRUE(s.wait_for("d[2]")) << s.screen.text();
        s.type(F2);
        ASSERT_TRUE(s.wait_for(" d (Function)")) << s.screen.text();
        EXPECT_TRUE(s.wait_for("Line 2, Column 0")) << s.screen.text();
        EXPECT_FALSE(s.screen.contains("has changed")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until(no_edit_window, nullptr, 5000)) << s.screen.text();
        s.type("d←{⍵}\r");
        s.type(F2);
        ASSERT_TRUE(s.wait_for("The value of the name has changed")) << s.screen.text();
        EXPECT_FALSE(s.screen.contains(" d (Function)")) << s.screen.text();
        s.type("\r");
        ASSERT_TRUE(s.wait_until(no_box, nullptr, 5000)) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << s.screen.text();
    }
    unlink(ini.c_str());
}

}  // namespace session_caret_commands_terminal_test
