// The session's own keys on a terminal, driven through a pseudo-terminal:
// recalling input with Ctrl+Up and Ctrl+Down while Up and Down walk the log,
// Ctrl+T tracing a line, opening the trace windows or entering an answer to
// quote-quad input, ESC O outside the keypad's application mode, a bracketed
// paste of several lines, the .NET bridge's failure to load told once, and
// F1 with no word at the caret opening the last error's help address.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace session_keys_terminal_test {

namespace {

const std::string UP = "\x1b[A", DOWN = "\x1b[B", CTRL_UP = "\x1b[1;5A", CTRL_DOWN = "\x1b[1;5B";
const std::string CTRL_T = "\x14", RM = "\xef\xa1\x94";  // RM comes as its private-use character
const std::string PASTE = "\x1b[200~", PASTED = "\x1b[201~", CTRL_SPACE(1, '\0');

// Ctrl+Up and Ctrl+Down step through the lines run before, bringing back the
// text typed first; Up and Down still move through the log.
TEST(SessionKeysTerminal, CtrlUpAndDownRecallInputWhileUpAndDownWalkTheLog) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("10+1\r");
    ASSERT_TRUE(s.wait_for("\n11\n")) << s.screen.text();
    s.type("20+2\r");
    ASSERT_TRUE(s.wait_for("\n22\n")) << s.screen.text();
    s.type("abc" + CTRL_UP);
    ASSERT_TRUE(s.wait_for("22\n      20+2\n")) << s.screen.text();
    s.type(CTRL_UP);
    ASSERT_TRUE(s.wait_for("22\n      10+1\n")) << s.screen.text();
    s.type(CTRL_DOWN + CTRL_DOWN);
    ASSERT_TRUE(s.wait_for("22\n      abc\n")) << s.screen.text();
    // a recalled line runs as typed
    s.type(CTRL_UP + CTRL_UP + "\r");
    ASSERT_TRUE(s.wait_for("22\n      10+1\n11\n")) << s.screen.text();
    // Up twice is the line two rows up in the log (20+2 would be recalled)
    s.type(UP + UP + "\r");
    ASSERT_TRUE(s.wait_for("      10+1\n11\n      10+1\n11\n")) << s.screen.text();
    s.type(UP + UP + UP + UP + DOWN + DOWN + "\r");
    ASSERT_TRUE(s.wait_for("      10+1\n11\n      10+1\n11\n      10+1\n11\n")) << s.screen.text();
}

// Ctrl+T on a line runs it stopping at the first line of the function it
// calls, from the input line or from an older line of the log; on the empty
// input line it opens trace windows on the suspended functions.
TEST(SessionKeysTerminal, CtrlTTracesALineOrOpensTheTraceWindowsOfTheStack) {
    pty_session s(16, 60, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'r←avg x' 'r←+/x' 'r←r÷≢x'\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type("avg 1 2 3" + CTRL_T);
    ASSERT_TRUE(s.wait_for(" avg[1] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" avg[2] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_for("      avg 1 2 3\n2\n")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("(Trace)"), std::string::npos) << s.screen.text();
    // a line without a call runs as with Enter
    s.type("⍴⎕SI" + CTRL_T);
    ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
    // an error leaves bad suspended, without a window: Ctrl+T on the empty line opens it
    s.type("⎕NC ⎕FX 'r←bad x' 'r←x÷0'\rbad 1\r");
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("\nbad[1] r←x÷0\n")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("(Trace)"), std::string::npos) << s.screen.text();
    s.type(CTRL_T);
    ASSERT_TRUE(s.wait_for(" bad[1] (Trace)")) << s.screen.text();
    // back in the session, Ctrl+T on the older line avg 1 2 3 traces it again
    s.type("\x0e");
    ASSERT_TRUE(s.wait_for("\nbad[1] r←x÷0\n")) << s.screen.text();
    int row = s.screen.find_row("      avg 1 2 3");
    int input = s.screen.find_row("bad[1] r←x÷0") + 2;
    ASSERT_GE(row, 0);
    for (int r = input; r > row; r--) s.type(UP);
    s.type(CTRL_T);
    ASSERT_TRUE(s.wait_for(" avg[1] (Trace)")) << s.screen.text();
}

// A dfn of one line traced from the session stops on its line 0, where its
// code is: Enter runs that code and the line gets the dfn's result.
TEST(SessionKeysTerminal, CtrlTOnAOneLineDfnGivesItsResult) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("inc←{⍵+1}\r");
    const struct {
        std::string line, shows;
    } cases[] = {
        {"10×inc 1", "      10×inc 1\n20\n"},
        {"inc 41", "      inc 41\n42\n"},
        {"x←inc 6", "      x←inc 6\n"},
    };
    for (const auto& c : cases) {
        s.type(c.line + CTRL_T);
        ASSERT_TRUE(s.wait_for(" inc[0] (Trace)")) << c.line << "\n" << s.screen.text();
        s.type("\r");
        ASSERT_TRUE(s.wait_for(c.shows)) << c.line << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("VALUE ERROR")) << c.line << "\n" << s.screen.text();
    }
    // nothing stays suspended
    s.type("x,⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("\n7 0\n")) << s.screen.text();
}

// A one-line dfn of several statements, and one typed over several lines
// (joined with diamonds), stop on their line 0 as well; Enter runs the line.
TEST(SessionKeysTerminal, CtrlTStopsInAOneLineDfnOfSeveralStatements) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("h2←{a←⍵ ⋄ a+1}\r");
    s.type("g2←{⍵=0:0 ⋄ ÷⍵}\r");
    // each line typed is offered again with what the dfn has so far
    s.type("k←{\r");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.col == 9; }, nullptr, 5000))
        << s.screen.text();
    s.type("b←⍵×2\r");
    ASSERT_TRUE(s.wait_for("k←{b←⍵×2 ⋄")) << s.screen.text();
    s.type("b+1}\r");
    s.type("⎕CR 'k'\r");
    ASSERT_TRUE(s.wait_for("\nk←{b←⍵×2 ⋄ b+1}\n")) << s.screen.text();
    const struct {
        std::string line, window, shows;
    } cases[] = {
        {"10×h2 1", " h2[0] (Trace)", "      10×h2 1\n20\n"},
        {"g2 4", " g2[0] (Trace)", "      g2 4\n0.25\n"},
        {"k 5", " k[0] (Trace)", "      k 5\n11\n"},
    };
    for (const auto& c : cases) {
        s.type(c.line + CTRL_T);
        ASSERT_TRUE(s.wait_for(c.window)) << c.line << "\n" << s.screen.text();
        s.type("\r");
        ASSERT_TRUE(s.wait_for(c.shows)) << c.line << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("ERROR")) << c.line << "\n" << s.screen.text();
    }
    s.type("⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("\n0\n")) << s.screen.text();
}

// An answer to ⍞ or ⎕ is no line of the session: Ctrl+T enters it as Enter does.
TEST(SessionKeysTerminal, CtrlTEntersAnAnswerToQuoteQuadOrQuad) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍞←'say:' ⋄ r←⍞\r");
    ASSERT_TRUE(s.wait_for("\nsay:\n")) << s.screen.text();
    s.type("hello" + CTRL_T + "'[',r,']'\r");
    ASSERT_TRUE(s.wait_for("\nsay:hello\n      '[',r,']'\n[hello]\n")) << s.screen.text();
    s.type("r←⎕\r");
    ASSERT_TRUE(s.wait_for("\n⎕:\n")) << s.screen.text();
    s.type("1+2" + CTRL_T + "r×2\r");
    ASSERT_TRUE(s.wait_for("\n⎕:\n      1+2\n      r×2\n6\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("(Trace)")) << s.screen.text();
}

// The session puts the terminal's cursor keys and keypad in their normal
// mode, in which ESC O is no key's sequence but F1 to F4: Escape, O and a
// key typed at once are Alt+Shift+O (⍥) and the key.
TEST(SessionKeysTerminal, EscapeOAndAKeyTypedAtOnceAreAltShiftOAndTheKey) {
    pty_session s(10, 40);
    ASSERT_TRUE(s.wait_ready());
    EXPECT_NE(s.screen.raw.find("\x1b[?1l\x1b>"), std::string::npos);
    s.type("'\x1bOx'\r");
    ASSERT_TRUE(s.wait_for("      '⍥x'\n⍥x\n")) << s.screen.text();
}

// Pasted lines run one after the other from the line the paste began on,
// with no blank line left above them.
TEST(SessionKeysTerminal, ABracketedPasteRunsItsLinesWithoutABlankLineAbove) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(PASTE + "a←1\nb←2\n⎕←c←3" + PASTED);
    ASSERT_TRUE(s.wait_for("      ⎕←c←3\n")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("      1+1\n2\n      a←1\n      b←2\n      ⎕←c←3\n3\n")) << s.screen.text();
    // text typed before the paste starts its first line
    s.type("x" + PASTE + "←4\ny←5" + PASTED + "\r");
    s.type("x+y\r");
    ASSERT_TRUE(s.wait_for("\n3\n      x←4\n      y←5\n      x+y\n9\n")) << s.screen.text();
}

// Completion does not load the bridge while ⎕USING is empty; the first
// failure to load it, once ⎕USING asks for it, is told in a message box, and
// only once.
TEST(SessionKeysTerminal, TheBridgesFailureToLoadIsToldOnceAndNotByCompletion) {
    pty_session s(12, 100, {}, {"LD_LIBRARY_PATH=/nonexistent"});
    ASSERT_TRUE(s.wait_ready());
    s.type("alpha←1\ral" + CTRL_SPACE);
    ASSERT_TRUE(s.wait_for("\n        alpha")) << s.screen.text();
    s.type("\r\r");
    ASSERT_TRUE(s.wait_for("      alpha\n1\n")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("Could not load"), std::string::npos) << s.screen.text();
    s.type("⎕USING←'System'\r");
    ASSERT_TRUE(s.wait_for("Could not load bridge interface library")) << s.screen.text();
    s.type("\r");
    // the line is in the Status window too, which ShowStatusOnError brings up
    auto status_up = [](const pty_screen& sc, const void*) { return sc.line(0).rfind(" Status", 0) == 0; };
    ASSERT_TRUE(s.wait_until(status_up, nullptr, 5000)) << s.screen.text();
    s.type("\x1b");
    auto gone = [](const pty_screen& sc, const void*) { return !sc.contains("Could not load"); };
    ASSERT_TRUE(s.wait_until(gone, nullptr, 5000)) << s.screen.text();
    s.type("⎕USING←'System.IO' ⋄ 'next'\r");
    ASSERT_TRUE(s.wait_for("\nnext\n")) << s.screen.text();
    s.type("Sys" + CTRL_SPACE);
    ASSERT_TRUE(s.wait_for("SysColorChange")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("Could not load"), std::string::npos) << s.screen.text();
}

// The box's text, cause and all, wraps over rows of a narrow terminal.
TEST(SessionKeysTerminal, TheBridgesFailureIsToldWholeOnANarrowTerminal) {
    pty_session s(14, 80, {}, {"LD_LIBRARY_PATH=/nonexistent"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕USING←'System'\r");
    ASSERT_TRUE(s.wait_for("[o]OK")) << s.screen.text();
    std::string shown;
    for (char c : s.screen.text()) shown += c == '\n' ? ' ' : c;
    while (shown.find("  ") != std::string::npos) shown.replace(shown.find("  "), 2, " ");
    EXPECT_NE(shown.find("(Error 0x00000002: \"No such file or directory\")"), std::string::npos) << s.screen.text();
    s.type("\r");
    // the line is in the Status window too, which ShowStatusOnError brings up
    auto status_up = [](const pty_screen& sc, const void*) { return sc.line(0).rfind(" Status", 0) == 0; };
    ASSERT_TRUE(s.wait_until(status_up, nullptr, 5000)) << s.screen.text();
    s.type("\x1b");
    auto gone = [](const pty_screen& sc, const void*) { return !sc.contains("Could not load"); };
    ASSERT_TRUE(s.wait_until(gone, nullptr, 5000)) << s.screen.text();
}

// F1 on a line with no word at the caret opens the help address of the last
// error through the desktop's opener, here a stand-in on the path that writes
// down what it was given; before any error there is no address to open.
TEST(SessionKeysTerminal, F1WithNoWordOpensTheLastErrorsHelpAddress) {
    std::string dir = test_support::make_temp_folder("dmxhelp");
    std::string opened = dir + "/opened";
    {
        std::ofstream opener(dir + "/xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << opened << "\"\n";
    }
    ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0755), 0);
    const char* path = getenv("PATH");
    {
        pty_session s(16, 80, {}, {"PATH=" + dir + ":" + (path ? path : "/usr/bin:/bin")});
        ASSERT_TRUE(s.wait_ready());
        const std::string F1 = "\x1b[11~";
        s.type(F1 + "2+2\r");
        ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
        s.type("1÷0\r");
        ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
        s.type("⎕DMX.HelpURL ⋄ 'shown'\r");
        ASSERT_TRUE(s.wait_for("\nshown\n")) << s.screen.text();
        std::string text = s.screen.text();
        size_t from = text.rfind("\nhttps://") + 1;
        std::string address = text.substr(from, text.find('\n', from) - from);
        s.type(F1);
        std::string got;
        for (int i = 0; i < 100 && got.empty(); i++) {
            s.pump(50);
            std::ifstream in(opened);
            std::getline(in, got);
        }
        EXPECT_EQ(got, address);
        std::ifstream in(opened);
        std::string line, all;
        while (std::getline(in, line)) all += line + "\n";
        EXPECT_EQ(all, address + "\n") << "the F1 before the error opened nothing";
    }
    test_support::remove_temp_folder(dir);
}

}  // namespace

}  // namespace session_keys_terminal_test
