// Edit windows on a terminal, driven through a pseudo-terminal: )ED and ⎕ED
// open, edit and fix functions and arrays; undo and redo; TB between the
// session and the windows; programmable keys.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace editor_terminal_test {

namespace {

// A right button pressed and released on a cell, as a terminal reports it; cells 0-based.
std::string right(int row, int col) {
    std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
    return "\x1b[<2;" + at + "M\x1b[<2;" + at + "m";
}

// Commands without default keys come as their private-use characters.
const std::string EP = "\xef\xa0\x84", QT = "\xef\xa0\x80", BK = "\xef\xa0\xa0", FD = "\xef\xa0\x9f",
                  TB = "\xef\xa0\x82", BT = "\xef\xa0\x83", LN = "\xef\xa0\xb1";
const std::string END = "\x1b[F", HOME = "\x1b[H", DOWN = "\x1b[B", UP = "\x1b[A", F5 = "\x1b[15~";

TEST(EditorTerminal, ANewFunctionOpensOnItsNameAndIsFixedOnExit) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1), "  foo");  // the marks and outline columns come first
    s.type(END + "\r" + "⎕←6×7" + EP);
    ASSERT_TRUE(s.wait_for("      )ED foo")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    // opened again, it shows its text; a header change fixes the new name
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for("⎕←6×7")) << s.screen.text();
    s.type(HOME + UP + END + "2" + EP);
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
    s.type("foo2\r");
    ASSERT_TRUE(s.wait_for("foo2\n42\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The complete key works in an edit window as at the prompt: the list is
// made from the window's line and the name accepted is typed into it.
TEST(EditorTerminal, TheCompletionListCompletesNamesInAWindow) {
    pty_session s(16, 60, {"AutoComplete\\CompleteKey1=9"});  // Tab
    ASSERT_TRUE(s.wait_ready());
    s.type("alpha←1 ⋄ alps←2 ⋄ beta←3\r");
    s.pump(200);
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\r" + "⎕←al\t");
    ASSERT_TRUE(s.wait_for("alps")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("alpha")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("beta")) << s.screen.text();
    s.type(DOWN + "\t");  // Down to alps, accept
    ASSERT_TRUE(s.wait_for("⎕←alps")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("alpha")) << "the list is gone\n" << s.screen.text();
    // without a list Down moves as always; Escape closes a list unused
    s.type("+al\t");
    ASSERT_TRUE(s.wait_for("alpha")) << s.screen.text();
    s.type("\x1b");
    s.pump(300);
    s.type("pha" + EP);
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// In a trace window the list offers the names of the traced line as well.
TEST(EditorTerminal, TheCompletionListOfATraceWindowOffersTheNamesOfItsLine) {
    const std::string RIGHT = "\x1b[C";
    pty_session s(16, 60, {"AutoComplete\\CompleteKey1=9"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'g;longname' 'longname←1' 'longname÷0'\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type("g\r");
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    s.type(HOME + RIGHT + RIGHT + "\t");
    // offered once, though it is both a visible name and a name of the line
    ASSERT_TRUE(s.wait_for("longname÷0\n    longname\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("    longname\n    longname")) << s.screen.text();
    s.type("\x1b");
    s.pump(300);
    EXPECT_FALSE(s.screen.contains("÷0\n    longname")) << s.screen.text();
}

TEST(EditorTerminal, QuadEdInsideAFunctionWaitsAndReturnsTheFixedNames) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'r←g' 'r←''∇''⎕ED''h'''\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type("z←g\r");
    ASSERT_TRUE(s.wait_for(" h (Function)")) << s.screen.text();
    s.type(END + "\r" + "⎕←'in h'" + EP);
    ASSERT_TRUE(s.wait_for("      z←g\n")) << s.screen.text();
    s.type("z,'|' ⋄ h\r");
    ASSERT_TRUE(s.wait_for("\nh|\nin h\n")) << s.screen.text();
    // QT loses the edits and gives an empty vector
    s.type("z←g ⋄ ⍴z\r");
    ASSERT_TRUE(s.wait_for("⎕←'in h'")) << s.screen.text();
    s.type("junk" + QT);
    ASSERT_TRUE(s.wait_for("      z←g ⋄ ⍴z\n0\n")) << s.screen.text();
    // at the prompt ⎕ED returns at once and the window stays open
    s.type("⍴⎕ED 'h'\r");
    ASSERT_TRUE(s.wait_for(" h (Function)")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for("      ⍴⎕ED 'h'\n0\n")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for(" h (Function)")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      ⍴⎕ED 'h'\n0\n")) << s.screen.text();
    // the ReadOnly option: shown, never changed
    s.type("⎕ED⍠'ReadOnly' 1⊢'h'\r");
    ASSERT_TRUE(s.wait_for(" h (Function) [read only]")) << s.screen.text();
    s.type("zz" + EP);
    ASSERT_TRUE(s.wait_for("      ⎕ED⍠'ReadOnly' 1⊢'h'\n")) << s.screen.text();
    s.type("⎕NR 'h'\r");
    ASSERT_TRUE(s.wait_for("\n  h   ⎕←'in h'\n")) << s.screen.text();
}

// Shift with the moves selects characters, Alt as well a block; Ctrl+Insert
// copies them, Shift+Delete cuts them, Shift+Insert pastes them where the
// cursor stands (a block into the rows below), and BK takes a paste back.
TEST(EditorTerminal, CharacterAndBlockSelectionsCopyCutAndPaste) {
    const std::string S_RIGHT = "\x1b[1;2C", A_RIGHT = "\x1b[1;4C", A_DOWN = "\x1b[1;4B", COPY = "\x1b[2;5~",
                      PASTE = "\x1b[2;2~", CUT = "\x1b[3;2~";
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\rabcdef\rghijkl");
    ASSERT_TRUE(s.wait_for("Line 2, Column 6")) << s.screen.text();
    s.type(UP + HOME + S_RIGHT + S_RIGHT + S_RIGHT + COPY + END + PASTE);
    ASSERT_TRUE(s.wait_for("abcdefabc\n")) << s.screen.text();
    s.type(HOME + A_RIGHT + A_RIGHT + A_DOWN + CUT);
    ASSERT_TRUE(s.wait_for("cdefabc\n  ijkl\n")) << s.screen.text();
    s.type(END + PASTE);
    ASSERT_TRUE(s.wait_for("cdefabcab\n  ijkl   gh\n")) << s.screen.text();
    s.type(BK);
    ASSERT_TRUE(s.wait_for("cdefabc\n  ijkl\n")) << s.screen.text();
    // a typed character replaces the selection
    s.type(HOME + S_RIGHT + S_RIGHT + "Z");
    ASSERT_TRUE(s.wait_for("Zefabc\n")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
}

// Text the terminal pastes (bracketed) goes in at the caret of an edit
// window as one undo step: its lines split the caret line, the rest of
// which follows the last; a one-line paste replaces the selection. The fix
// takes it.
TEST(EditorTerminal, ATerminalPasteGoesInAtTheCaretAndIsFixed) {
    auto paste = [](const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; };
    const std::string S_RIGHT = "\x1b[1;2C";
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(DOWN + DOWN + HOME + paste("y←0\rx←0\r"));
    ASSERT_TRUE(s.wait_for("x←0")) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("y←0"), std::string::npos) << s.screen.text();
    EXPECT_NE(s.screen.line(5).find("b←2"), std::string::npos) << s.screen.text();
    s.type(BK);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("y←0"); }, nullptr, 5000))
        << s.screen.text();
    EXPECT_FALSE(s.screen.contains("x←0")) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("b←2"), std::string::npos) << s.screen.text();
    s.type(FD);
    ASSERT_TRUE(s.wait_for("x←0")) << s.screen.text();
    // a is selected and pasted over
    s.type(UP + UP + HOME + "\x1b[C" + S_RIGHT + paste("total"));
    ASSERT_TRUE(s.wait_for("total←1")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("↑⎕NR 'f'\r");
    ASSERT_TRUE(s.wait_for("\n f\n total←1\n y←0\n x←0\n b←2\n")) << s.screen.text();
}

// The Session object ⎕SE runs Fix handlers before
// a fix, with the text, its namespace, the window's name and the name the
// text defines: 0 refuses (the window stays open with its edits), a result
// of three items fixes its third instead; AfterFix follows a fix; a Format
// handler answering 0 cancels RD.
TEST(EditorTerminal, FixAfterFixAndFormatHandlersOfTheSessionRun) {
    const std::string RD = "\xef\xa0\x99";
    pty_session s(24, 120);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'r←onfix m' '⎕←''Fix:'',(5⊃m),''|'',(6⊃m),''|'',⍕≢3⊃m' 'r←ok'\r");
    ASSERT_TRUE(s.wait_for("'r←ok'\n3\n")) << s.screen.text();
    s.type("⎕NC ⎕FX 'after m' '⎕←''After:'',5⊃m'\r");
    ASSERT_TRUE(s.wait_for("5⊃m'\n3\n")) << s.screen.text();
    s.type("⎕NC ⎕FX 'r←onformat m' 'r←fmt'\r");
    ASSERT_TRUE(s.wait_for("'r←fmt'\n3\n")) << s.screen.text();
    s.type("ok←1 ⋄ '⎕SE'⎕WS'Event'('Fix' 'onfix')('AfterFix' 'after')('Format' 'onformat')\r");
    ASSERT_TRUE(s.wait_for("      ok←1 ⋄ '⎕SE'⎕WS'Event'('Fix' 'onfix')('AfterFix' 'after')('Format' 'onformat')\n"))
        << s.screen.text();
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\r⎕←6 × 7" + EP);
    ASSERT_TRUE(s.wait_for("      )ED foo\nFix:foo|foo|2\nAfter:foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    // refused: the window stays, nothing is fixed
    s.type("ok←0 ⋄ fmt←0\r)ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(DOWN + END + "+  1" + EP);
    ASSERT_TRUE(s.wait_for("the Fix handler refused it")) << s.screen.text();
    // a Format handler's 0 leaves the text as typed
    s.type(RD);
    ASSERT_FALSE(s.wait_for("7+1", 500)) << s.screen.text();
    ASSERT_TRUE(s.wait_for("7+  1")) << s.screen.text();
    s.type(QT + "foo\r");
    ASSERT_TRUE(s.wait_for("      foo\n42\n")) << s.screen.text();
    // a text given back is fixed in place of the window's
    s.type("ok←0 0 ('foo' '⎕←''given''') ⋄ fmt←1\r)ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(DOWN + END + "  +  2" + RD);
    ASSERT_TRUE(s.wait_for("×7+2")) << s.screen.text();
    s.type(EP + "foo\r");
    ASSERT_TRUE(s.wait_for("After:foo\n      foo\ngiven\n")) << s.screen.text();
}

// RD in a script's window lays the script out: lines indented by their
// depth, functions as the function display shows them; one BK takes it back.
TEST(EditorTerminal, ReformatLaysOutAScriptAsOneUndoStep) {
    const std::string RD = "\xef\xa0\x99";
    pty_session s(16, 100, {}, {"Editor\\Columns\\Namespace=122"});  // no outline tree beside the text
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX ':Namespace ns' 'v←1' '∇r←f' 'r←v+1' '∇' ':EndNamespace'\r");
    s.type(")ED ns\r");
    ASSERT_TRUE(s.wait_for(" ns (Namespace)")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("∇r←f")) << s.screen.text();
    s.type(RD);
    ASSERT_TRUE(s.wait_for("    v←1\n")) << s.screen.text();
    for (const char* line : {"    ∇ r←f\n", "      r←v+1\n", "    ∇\n", " :EndNamespace\n"})
        EXPECT_NE(s.screen.text().find(line), std::string::npos) << line << s.screen.text();
    s.type(BK);
    ASSERT_TRUE(s.wait_for("∇r←f\n")) << s.screen.text();
    s.type(FD + EP);
    ASSERT_TRUE(s.wait_for("      )ED ns\n")) << s.screen.text();
    s.type("ns.f\r");
    ASSERT_TRUE(s.wait_for("      ns.f\n2\n")) << s.screen.text();
}

TEST(EditorTerminal, ArraysAreEditedAndAssignedNumbersOnlyShown) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("v←'ab',(⎕UCS 10),'cd' ⋄ m←2 3⍴'abcdef' ⋄ n←⍳3 ⋄ l←'one' 'two'\r");
    s.type(")ED v\r");
    ASSERT_TRUE(s.wait_for(" v (Character Vector)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1), "ab");
    EXPECT_EQ(s.screen.line(2), "cd");
    s.type(DOWN + END + "e" + EP);
    ASSERT_TRUE(s.wait_for("      )ED v\n")) << s.screen.text();
    s.type("v≡'ab',(⎕UCS 10),'cde'\r");
    ASSERT_TRUE(s.wait_for("'cde'\n1\n")) << s.screen.text();
    // a ragged row is padded
    s.type(")ED m\r");
    ASSERT_TRUE(s.wait_for(" m (Character Array)")) << s.screen.text();
    s.type(DOWN + END + "\rxyzw" + EP);
    ASSERT_TRUE(s.wait_for("      )ED m\n")) << s.screen.text();
    s.type("⍴m ⋄ m\r");
    ASSERT_TRUE(s.wait_for("3 4\nabc\ndef\nxyzw\n")) << s.screen.text();
    s.type(")ED l\r");
    ASSERT_TRUE(s.wait_for(" l (Nested Array)")) << s.screen.text();
    s.type("x" + EP);
    ASSERT_TRUE(s.wait_for("      )ED l\n")) << s.screen.text();
    s.type("l\r");
    ASSERT_TRUE(s.wait_for(" xone  two\n")) << s.screen.text();
    // a value assigned while its window is open shows in the window
    s.type(")ED l\r");
    ASSERT_TRUE(s.wait_for(" l (Nested Array)")) << s.screen.text();
    s.type(TB + "l←'new' 'lines' 'here'\r" + TB);
    ASSERT_TRUE(s.wait_for(" l (Nested Array) [modified]")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "here");
    s.type(QT);
    s.type(")ED n\r");
    ASSERT_TRUE(s.wait_for(" n (Numeric Array) [read only]")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1), "1 2 3");
    s.type("9\r" + EP);
    ASSERT_TRUE(s.wait_for("      )ED n\n")) << s.screen.text();
    s.type("n\r");
    ASSERT_TRUE(s.wait_for("      n\n1 2 3\n")) << s.screen.text();
}

TEST(EditorTerminal, UndoRedoLineNumbersAndAFailedFixKeepsTheWindow) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("f←{⍵+1}\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1), "  f←{⍵+1}");
    s.type(END + "\x1b[D" + "0");
    ASSERT_TRUE(s.wait_for("f←{⍵+10}")) << s.screen.text();
    s.type(BK);
    ASSERT_TRUE(s.wait_for("\n  f←{⍵+1}\n")) << s.screen.text();
    s.type(FD);
    ASSERT_TRUE(s.wait_for("f←{⍵+10}")) << s.screen.text();
    s.type(LN);
    ASSERT_TRUE(s.wait_for("[0]   f←{⍵+10}")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("f 1\r");
    ASSERT_TRUE(s.wait_for("\n11\n")) << s.screen.text();
    // a text that does not fix stays in its window with the line shown
    s.type(")ED bad\r");
    ASSERT_TRUE(s.wait_for(" bad (Function)")) << s.screen.text();
    s.type(END + "\r'abc" + EP);
    ASSERT_TRUE(s.wait_for("Cannot fix: error in line [1]")) << s.screen.text();
    EXPECT_NE(s.screen.find_row(" bad (Function) [modified]"), -1) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED bad\n")) << s.screen.text();
}

// A dfn over lines fixes only when the brace after its arrow closes at the
// end of its last line; text after it keeps the window, its line named.
TEST(EditorTerminal, TextAfterADfnsClosingBraceDoesNotFix) {
    const struct {
        const char* name;
        const char* text;  // typed after the name
        const char* said;  // empty: it fixes
    } cases[] = {
        {"e1", "←{\r⍵×2\r}{⍵+1}", "Cannot fix: error in line [2]"},
        {"e2", "←{\r⍵×2\r}\rjunk", "Cannot fix: error in line [3]"},
        {"e3", "←{\r⍵×2\r}  ⍝ }{", ""},
    };
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    for (const auto& c : cases) {
        s.type(std::string(")ED ") + c.name + "\r");
        ASSERT_TRUE(s.wait_for(std::string(" ") + c.name + " (Function)")) << s.screen.text();
        s.type(END + c.text + EP);
        if (*c.said) {
            ASSERT_TRUE(s.wait_for(c.said)) << s.screen.text();
            s.type(QT);
        }
        ASSERT_TRUE(s.wait_for(std::string("      )ED ") + c.name + "\n")) << s.screen.text();
    }
    s.type("(⎕NC 2 2⍴'e1e2'),e3 4\r");
    ASSERT_TRUE(s.wait_for("\n0 0 8\n")) << s.screen.text();
}

TEST(EditorTerminal, ANameThatChangedClassKeepsTheWindowAndEdOpensTheNameAtTheCursor) {
    const std::string ED = "\xef\xa0\xa8";  // U+F828
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(END + "\rhelper 1" + TB);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("f←3\r");
    s.type(TB);
    ASSERT_TRUE(s.wait_for(" f (Function) [modified]")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("Not fixed: f now names another kind of object")) << s.screen.text();
    EXPECT_NE(s.screen.find_row("helper 1"), -1);
    // ED on the name under the cursor opens it
    s.type(HOME + "\x1b[C\x1b[C" + ED);
    ASSERT_TRUE(s.wait_for(" helper (Function)")) << s.screen.text();
    EXPECT_NE(s.screen.find_row("window 2 of 2"), -1) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for(" f (Function) [modified]")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      f←3\n")) << s.screen.text();
    s.type("f\r");
    ASSERT_TRUE(s.wait_for("      f\n3\n")) << s.screen.text();
}

// F10 in an edit window shows the editor's menu row; its commands go to
// the window (Undo takes back what was typed).
TEST(EditorTerminal, F10InAnEditWindowShowsTheEditorsMenuRow) {
    const std::string F10 = "\x1b[21~", ESC = "\x1b";
    pty_session s(16, 80, {}, {"TraceStopMonitor="});
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\rzzz");
    ASSERT_TRUE(s.wait_for("zzz")) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    s.type("e");
    ASSERT_TRUE(s.wait_for("Paste")) << s.screen.text();
    // the window's own states: Undo and Redo, not the session's Back and Fwd
    EXPECT_TRUE(s.screen.contains("Undo")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Redo")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("Back")) << s.screen.text();
    s.type("\r");   // its first item: take back the typing
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("zzz") && !sc.contains("Paste"); },
                             nullptr, 5000)) << s.screen.text();
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    // the View menu shows which marks the column offers, and switches them
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    s.type("v");
    ASSERT_TRUE(s.wait_for("Monitor")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("✓ Trace")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Monitor"); }, nullptr, 5000))
        << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    s.type("v");
    ASSERT_TRUE(s.wait_for("✓ Trace")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("✓ Stop")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Monitor"); }, nullptr, 5000))
        << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED foo")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// The edit window's File menu fixes the window's text (the session's
// command of that number would save the workspace); its View menu folds
// every outline block at once.
TEST(EditorTerminal, TheEditWindowsMenusFixAndFoldTheWindow) {
    const std::string F10 = "\x1b[21~", ESC = "\x1b";
    pty_session s(20, 80, {}, {"TraceStopMonitor="});
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\r:If 1\rzzz←1\r:EndIf");
    ASSERT_TRUE(s.wait_for(" foo (Function) [modified]")) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_for("Exit and discard changes")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("[modified]") && !sc.contains("discard"); },
                             nullptr, 5000)) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    s.type("v");
    ASSERT_TRUE(s.wait_for("Collapse All Outlines")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Syntax")) << s.screen.text();
    s.type("c");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("zzz") && !sc.contains("Collapse"); },
                             nullptr, 5000)) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED foo")) << s.screen.text();
    s.type("⍴⎕NR'foo'\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("SAVED")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains(")SAVE")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A trace window's menu row greys the Edit menu's items: its text cannot change.
TEST(EditorTerminal, ATraceWindowsMenuRowGreysTheEditItems) {
    const std::string F10 = "\x1b[21~", ESC = "\x1b";
    pty_session s(16, 80, {}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'g' '÷0'\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type("g\r");
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    size_t mark = s.screen.raw.size();
    s.type("e");
    ASSERT_TRUE(s.wait_for("Paste")) << s.screen.text();
    // every item is painted in the greyed colour (bright black)
    std::string drawn = s.screen.raw.substr(mark);
    for (const char* item : {"Undo", "Cut", "Paste"}) {
        size_t at = drawn.find(item);
        ASSERT_NE(at, std::string::npos) << item;
        size_t sgr = drawn.rfind("\x1b[", at);
        ASSERT_NE(sgr, std::string::npos) << item;
        EXPECT_NE(drawn.substr(sgr, at - sgr).find("90"), std::string::npos) << item << ": " << drawn.substr(sgr, at - sgr);
    }
    s.type(ESC);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Paste"); }, nullptr, 5000))
        << s.screen.text();
}

// A stack deeper than the warning level opens its windows only when the
// user says so, asked after each error; the windows open behind the session,
// which keeps the keys, and Ctrl+N and Ctrl+P reach them.
TEST(EditorTerminal, ADeepErrorAsksBeforeOpeningEveryTraceWindow) {
    pty_session s(16, 40, {}, {"TRACE_ON_ERROR=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'r←f n' ':If n=0' 'r←÷0' ':EndIf' 'r←f n-1'\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type("f 20\r");
    // the question is longer than the row: it takes as many rows as it needs
    ASSERT_TRUE(s.wait_for("windows?  [y]Yes (n)No")) << s.screen.text();
    EXPECT_EQ(s.screen.line(12), "The current trace stack is 21 levels");
    EXPECT_EQ(s.screen.line(13), "deep.");
    EXPECT_EQ(s.screen.line(14), "Do you want to open all the trace");
    s.type("n");
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    // no error, no question
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("      1+1\n2\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("(Trace)")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("levels deep")) << s.screen.text();
    // another error on the same stack asks again
    s.type("÷0\r");
    ASSERT_TRUE(s.wait_for("windows?  [y]Yes (n)No")) << s.screen.text();
    s.type("y");
    ASSERT_TRUE(s.wait_for("      ÷0\nDOMAIN ERROR")) << s.screen.text();
    s.type("2+2\r");
    ASSERT_TRUE(s.wait_for("      2+2\n4\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("(Trace)")) << s.screen.text();
    // the oldest window is next to the session, the newest before it
    s.type("\x0e");
    ASSERT_TRUE(s.wait_for(" f[4] (Trace)")) << s.screen.text();
    s.type("\x10\x10");
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
}

// The first trace windows bring the Debugger, which makes one trace window
// serve the stack: a later deep error opens that one without asking.
TEST(EditorTerminal, OnceTheDebuggerIsOpenADeepErrorOpensOneTraceWindow) {
    pty_session s(16, 60, {}, {"TRACE_ON_ERROR=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'r←f n' ':If n=0' 'r←÷0' ':EndIf' 'r←f n-1'\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type("f 3\r");
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    s.type(")reset\r");
    ASSERT_TRUE(s.wait_for("      )reset\n")) << s.screen.text();
    s.type("f 20\r");
    ASSERT_TRUE(s.wait_for("      f 20\nDOMAIN ERROR")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("levels deep")) << s.screen.text();
    // the ring holds the newest function's window alone
    s.type("\x0e");
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    s.type("\x0e");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Trace)"); }, nullptr, 5000))
        << s.screen.text();
}

TEST(EditorTerminal, AnErrorOpensTraceWindowsThatLeaveWithTheirFrames) {
    const std::string ED = "\xef\xa0\xa8";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});  // the heap moves at every allocation
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'g' '⎕←''back in f'''\r");
    s.type("⎕NC ⎕FX 'g' 'a←1' 'a÷0'\r");
    ASSERT_TRUE(s.wait_for("\n3\n      ⎕NC ⎕FX 'g' 'a←1' 'a÷0'\n3\n")) << s.screen.text();
    s.type("f\r");
    // the newest frame's window is on top, at its pending line
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "   a÷0");
    s.type(BT);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(BT);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    s.type(TB + TB);
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    // ED makes the trace window an edit window: the fixed function goes on
    s.type(DOWN + DOWN + ED);
    ASSERT_TRUE(s.wait_for(" g (Function)")) << s.screen.text();
    s.type(END + "×2" + EP);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    s.type(")reset\r");
    ASSERT_TRUE(s.wait_for("      )reset\n")) << s.screen.text();
    // the frames are gone and their windows with them
    s.type(TB + "1+1\r");
    ASSERT_TRUE(s.wait_for("      1+1\n2\n")) << s.screen.text();
    s.type("⎕NR 'g'\r");
    ASSERT_TRUE(s.wait_for("  g   a←1   a÷0×2\n")) << s.screen.text();
}

TEST(EditorTerminal, TheWindowPastTheLastKeyIsRefused) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    // the names open from the last to the first: v1 finds every key taken
    s.type("⎕ED {'v',⍕⍵}¨⍳257\r");
    ASSERT_TRUE(s.wait_for(" v2 (Function)  window 256 of 256")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for("WINDOW LIMIT\n")) << s.screen.text();
}

TEST(EditorTerminal, StopMarksShowInTheGutterAndGoWithTheFix) {
    const std::string BP = "\xef\xa1\x90";  // U+F850
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r2 ⎕STOP 'f'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "●  b←2");
    // the stop moves from line 2 to line 3; a fix takes it along
    s.type(DOWN + DOWN + BP + DOWN + BP);
    ASSERT_TRUE(s.wait_for("●  c←3")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "   b←2");
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      ⎕STOP 'f'\n3\n")) << s.screen.text();
}

// The marks column offers the marks the setting names, a cell each: with
// none offered it is not there; the View menu's switches change it at once.
TEST(EditorTerminal, TheMarksColumnFollowsTheMarksOffered) {
    const std::string F10 = "\x1b[21~";
    pty_session s(16, 60, {}, {"TraceStopMonitor="});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2'\r1 ⎕STOP 'f'\r2 ⎕TRACE 'f'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(2), "  a←1");
    EXPECT_EQ(s.screen.line(3), "  b←2");
    s.type(F10 + "v");
    ASSERT_TRUE(s.wait_for("Monitor")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("●  a←1")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "   b←2");
    s.type(F10 + "v");
    ASSERT_TRUE(s.wait_for("Monitor")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(s.wait_for(" ●  a←1")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "○   b←2");
}

// Lines already monitored show their mark when the window opens, beside a
// stop; a fix that left the marks alone keeps the function's monitoring.
TEST(EditorTerminal, MonitorMarksShowWhenTheWindowOpens) {
    pty_session s(16, 60, {}, {"TraceStopMonitor=192"});  // stop and monitor: a cell each
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r1 3 ⎕MONITOR 'f'\r2 ⎕STOP 'f'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(2), " ◌  a←1");
    EXPECT_EQ(s.screen.line(3), "●   b←2");
    EXPECT_EQ(s.screen.line(4), " ◌  c←3");
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("(⎕MONITOR 'f')[;1]\r");
    ASSERT_TRUE(s.wait_for("      (⎕MONITOR 'f')[;1]\n1 3\n")) << s.screen.text();
}

// Every allocation moves the heap here: reading and fixing must hold no
// stale pointer into it.
TEST(EditorTerminal, ReadingAndFixingSurviveAHeapThatMovesAtEveryAllocation) {
    pty_session s(16, 60, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    s.type("v←'ab',(⎕UCS 10),'cd' ⋄ m←2 3⍴'abcdef' ⋄ n←2 2⍴⍳4 ⋄ l←'one' 'two'\r");
    s.type("⎕NC ⎕FX 'r←f x' 'r←x+1' 'r←r×2'\r1 ⎕STOP 'f'\r");
    for (const char* name : {"v", "m", "l", "f"}) {
        s.type(std::string(")ED ") + name + "\r");
        ASSERT_TRUE(s.wait_for(std::string(" ") + name + " (")) << s.screen.text();
        s.type(END + "z" + EP);
        ASSERT_TRUE(s.wait_for(std::string("      )ED ") + name + "\n")) << s.screen.text();
    }
    s.type(")ED n\r");
    ASSERT_TRUE(s.wait_for(" n (Numeric Array) [read only]")) << s.screen.text();
    s.type(QT + "v ⋄ m ⋄ l ⋄ ⎕NR 'f' ⋄ ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("abz\ncd\nabcz\ndef\n onez  two\n")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("  r←f xz   r←x+1   r←r×2\n1\n")) << s.screen.text();
}

TEST(EditorTerminal, DottedNamesAreEditedInTheirNamespace) {
    pty_session s(16, 60, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    s.type("'ns'⎕NS'' ⋄ ns.v←'abc'\r)ED ns.v\r");
    ASSERT_TRUE(s.wait_for(" ns.v (Character Vector)")) << s.screen.text();
    s.type(END + "d" + EP);
    ASSERT_TRUE(s.wait_for("      )ED ns.v\n")) << s.screen.text();
    s.type(")ED ns.g\r");
    ASSERT_TRUE(s.wait_for(" ns.g (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1), "  g");
    s.type(END + "\r⎕←v" + EP);
    ASSERT_TRUE(s.wait_for("      )ED ns.g\n")) << s.screen.text();
    s.type("ns.g\r(⎕NC 'g'),⎕NC 'v'\r");
    ASSERT_TRUE(s.wait_for("      ns.g\nabcd\n      (⎕NC 'g'),⎕NC 'v'\n0 0\n")) << s.screen.text();
    // a path through no namespace opens nothing, and says why
    s.type(")ED nosuch.x\r1+1\r");
    ASSERT_TRUE(s.wait_for("      )ED nosuch.x\nVALUE ERROR\n      1+1\n2\n")) << s.screen.text();
}

TEST(EditorTerminal, ADefinedProgrammableKeyPlaysOnItsFunctionKey) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍴('2+3',⊂'ER')⎕PFKEY 5\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
    s.type(F5);
    ASSERT_TRUE(s.wait_for("      2+3\n5\n")) << s.screen.text();
    s.type("⎕PFKEY 5\r");
    ASSERT_TRUE(s.wait_for("\n2+3 ER\n")) << s.screen.text();
}

// With the compiler-errors column in the function kind's columns, a window
// shows a bar beside each line the compiler could not take, and the note
// row gives the compiler's message while the caret is on it.
TEST(EditorTerminal, TheCompilerErrorsColumnMarksLinesTheCompilerRefuses) {
    pty_session s(16, 80, {}, {"Editor\\Columns\\Function=186"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'R←U X' 'R←Y+X' 'R←R+1'\r)ED U\r");
    ASSERT_TRUE(s.wait_for(" U (Function)")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1).find("┃"), std::string::npos) << s.screen.text();
    EXPECT_NE(s.screen.line(2).find("┃ R←Y+X"), std::string::npos) << s.screen.text();
    EXPECT_EQ(s.screen.line(3).find("┃"), std::string::npos) << s.screen.text();
    s.type(UP + UP + UP + UP + DOWN);
    ASSERT_TRUE(s.wait_for("Optimisation failed: Undefined name: Y")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED U\n")) << s.screen.text();
}

// A function fixed into a scripted namespace apart from its script says so
// in its caption; one of the script does not.
TEST(EditorTerminal, AFunctionOutsideItsNamespaceScriptIsUnscripted) {
    pty_session s(16, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX ':Namespace ns' '∇r←f' 'r←1' '∇' ':EndNamespace'\r");
    s.type("ns.⎕FX 'r←g' 'r←2'\r)ED ns.g\r");
    ASSERT_TRUE(s.wait_for(" ns.g (Function) [unscripted]")) << s.screen.text();
    s.type(QT + ")ED ns.f\r");
    ASSERT_TRUE(s.wait_for(" ns.f (Function)")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("unscripted")) << s.screen.text();
    s.type(QT);
}

// Keys belong to the session: a )CLEAR or )LOAD leaves them as they were.
// Windows open refuse a )SAVE, so no window is ever in a saved workspace.
TEST(EditorTerminal, KeysOutliveClearAndLoadAndOpenWindowsRefuseASave) {
    std::string d = test_support::temp_root() + "/tavrel_edkeys_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0777);
    std::string ws = d + "keys";
    pty_session s(16, 100);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍴('7×6',⊂'ER')⎕PFKEY 5\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
    s.type(")ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(TB + ")SAVE " + ws + "\r");
    ASSERT_TRUE(s.wait_for("Cannot perform operation with windows open.")) << s.screen.text();
    s.type(TB + QT + ")SAVE " + ws + "\r");
    ASSERT_TRUE(s.wait_for("saved")) << s.screen.text();
    s.type(")CLEAR\r");
    ASSERT_TRUE(s.wait_for("clear ws")) << s.screen.text();
    s.type(F5);
    ASSERT_TRUE(s.wait_for("      7×6\n42\n")) << s.screen.text();
    s.type(")LOAD " + ws + "\r");
    ASSERT_TRUE(s.wait_for(")LOAD " + ws + "\n" + ws + ".tws saved")) << s.screen.text();
    s.type("⎕PFKEY 5\r");
    ASSERT_TRUE(s.wait_for("\n7×6 ER\n")) << s.screen.text();
    unlink((ws + ".tws").c_str());
    rmdir(d.c_str());
}

}  // namespace

namespace {

// The tracer: Enter runs one line and stops at the next (stepping over
// calls), TC stops in the called function too, RM lets the code run on;
// the windows follow the frames. The heap moves at every allocation.
// Morvane mode keeps a window per frame (the Debugger would make one serve
// the stack).
TEST(EditorTerminal, TheTracerStepsOverAndIntoLinesAndResumes) {
    const std::string TC = "\xef\xa0\xa9", RM = "\xef\xa1\x94", BH = "\xef\xa1\x8f";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1", "MorvaneMode=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' '⎕←''one''' 'g' 'g' '⎕←''three'''\r");
    s.type("⎕NC ⎕FX 'g' '⎕←''in g'''\r");
    s.type("1 ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      1 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    // over: one line each, the call of g runs whole
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[3] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[4] (Trace)")) << s.screen.text();
    // into: g's first line stops in a window of its own, on top
    s.type(TC);
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    // a step from a window whose function is not on top only beeps
    s.type(BT + "\r");
    ASSERT_TRUE(s.wait_for(" f[4] (Trace)")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    // its last line done, g's window goes and f stops at its next line
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[5] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_for("f[1] a←1\none\nin g\nin g\nthree\n")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("(Trace)"), std::string::npos) << s.screen.text();
    s.type("⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
    // BH from the stop lets f run to its end too
    s.type("f\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(BH);
    s.type("'done',⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("one\nin g\nin g\nthree\n      'done',⍴⎕SI\ndone 0\n")) << s.screen.text();
    // a step on a line that fails leaves the error's suspension, as usual
    s.type("⎕NC ⎕FX 'h' 'a←1' 'a÷0' 'a'\r1 ⎕STOP 'h'\rh\r");
    ASSERT_TRUE(s.wait_for(" h[1] (Trace)")) << s.screen.text();
    s.type("\r\r");
    ASSERT_TRUE(s.wait_for(" h[2] (Trace)")) << s.screen.text();
    s.type(BT);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
}

// With SingleTrace one window follows the steps into a called function
// and back: the ring holds it alone.
TEST(EditorTerminal, WithSingleTraceAStepIntoAFunctionKeepsTheOneWindow) {
    const std::string TC = "\xef\xa0\xa9";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1", "SingleTrace=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'g' '⎕←''back'''\r");
    s.type("⎕NC ⎕FX 'g' '⎕←''in g''' '⎕←''still g'''\r1 ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      1 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    s.type(TC);
    auto no_trace = [](const pty_screen& sc, const void*) { return !sc.contains("(Trace)"); };
    struct step {
        std::string keys, caption;
    } steps[] = {{"", " g[1] (Trace)"}, {"\r\r", " f[3] (Trace)"}};
    for (const step& st : steps) {
        s.type(st.keys);
        ASSERT_TRUE(s.wait_for(st.caption)) << s.screen.text();
        // Ctrl+N: the session comes next, then the one window again
        s.type("\x0e");
        ASSERT_TRUE(s.wait_until(no_trace, nullptr, 5000)) << st.caption << s.screen.text();
        s.type("\x0e");
        ASSERT_TRUE(s.wait_for(st.caption)) << s.screen.text();
    }
}

// Inside a multi-line dfn the tracer steps line by line: TC from the
// calling function stops at the dfn's first line of code, Enter runs one line
// and stops at the next, HO shows that line again, BK and FD move the line it
// goes on from, and QT quits the dfn, leaving its caller suspended at the
// calling line.
TEST(EditorTerminal, TheTracerStepsThroughTheLinesOfADfn) {
    const std::string TC = "\xef\xa0\xa9", RM = "\xef\xa1\x94";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'g←{' 'a←⍵+1' '⎕←a' 'a×2' '}'\r");
    s.type("⎕NC ⎕FX 'r←f x' 'r←g x' '⎕←r'\r1 ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      1 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f 5\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(TC);
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" g[3] (Trace)")) << s.screen.text();
    // HO brings the cursor back to the frame's line
    s.type(UP + UP);
    ASSERT_TRUE(s.wait_for("Line 1, Column 0")) << s.screen.text();
    s.type("\xef\xa0\x91");
    ASSERT_TRUE(s.wait_for("Line 3, Column 0")) << s.screen.text();
    // FD stops at the last line of code; BK goes back one line, which runs again
    s.type(FD);
    s.type(BK);
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    s.type(BK + BK);
    ASSERT_TRUE(s.wait_for(" g[3] (Trace)")) << s.screen.text();  // from the first line to the last
    s.type(BK + "\r");
    ASSERT_TRUE(s.wait_for(" g[3] (Trace)")) << s.screen.text();
    // the dfn's last line gave the result: it stops at its closing line,
    // and from there its caller stops at its next line
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" g[4] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_for("f[1] r←g x\n6\n6\n12\n")) << s.screen.text();
    s.type("⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
    // QT in the dfn's window: the caller stands suspended at its call
    s.type("f 1\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(TC);
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(TB + ")SI\r");
    ASSERT_TRUE(s.wait_for("      )SI\n#.f[1]*\n")) << s.screen.text();
}

// The closing line of a multi-line dfn is a step of its own: with code on
// it, it stops before that code runs; alone, after a statement that gave no
// result, it stops before the dfn returns; the frame stands suspended there.
TEST(EditorTerminal, TheTracerStopsAtADfnsClosingLine) {
    const std::string TC = "\xef\xa0\xa9", RM = "\xef\xa1\x94";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'g←{' 'a←⍵+1' '⎕←a' 'a×2}'\r");
    s.type("⎕FX 'h←{' '⎕←⍵' 'b←⍵' '}'\r");
    s.type("⎕NC ⎕FX 'r←f x' 'r←g x' 'h r' '⎕←r'\r1 ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      1 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f 5\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    struct step {
        std::string keys, caption;
    };
    const step steps[] = {
        {TC, " g[1] (Trace)"}, {"\r", " g[2] (Trace)"},
        {"\r", " g[3] (Trace)"},  // the closing line, its code not yet run
        {"\r", " f[2] (Trace)"},  {TC, " h[1] (Trace)"}, {"\r", " h[2] (Trace)"},
        {"\r", " h[3] (Trace)"},  // the brace alone
    };
    for (const step& st : steps) {
        s.type(st.keys);
        ASSERT_TRUE(s.wait_for(st.caption)) << st.caption << "\n" << s.screen.text();
    }
    // stopped on its closing line, the dfn stands suspended on the stack
    s.type(TB + ")SI\r");
    ASSERT_TRUE(s.wait_for("      )SI\n#.h[3]*\n#.f[2]\n")) << s.screen.text();
    s.type(BT);
    ASSERT_TRUE(s.wait_for(" h[3] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[3] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_for("\n12\n")) << s.screen.text();
    s.type("⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
}

// QT and AB in a trace window quit its function: the function and what it
// called leave the stack and the caller stands suspended at its call; EP
// does so only from the newest frame's window, and BK and FD only move the
// frame on top.
TEST(EditorTerminal, QuittingATracedFunctionCutsTheStackBackToItsCaller) {
    const std::string AB = "\xef\xa1\x91";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'g' '⎕←''back in f'''\r");
    s.type("⎕NC ⎕FX 'g' 'a←1' 'a÷0'\r");
    ASSERT_TRUE(s.wait_for("\n3\n      ⎕NC ⎕FX 'g' 'a←1' 'a÷0'\n3\n")) << s.screen.text();
    s.type("f\r");
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    // from f's window, below g: EP, BK and FD change nothing
    s.type(BT);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(EP + BK + FD + TB);
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(TB + ")SI\r");
    ASSERT_TRUE(s.wait_for("      )SI\n#.f[1]*\n")) << s.screen.text();
    // BK from the first line goes to the last; Enter runs it and f ends
    s.type(TB + BK);
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("\nback in f\n")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("(Trace)"), std::string::npos) << s.screen.text();
    // AB quits too, and EP from the newest window; then nothing is left
    s.type("f\r");
    ASSERT_TRUE(s.wait_for(" g[2] (Trace)")) << s.screen.text();
    s.type(AB);
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type(EP);
    s.type("⍴⎕SI\r");
    ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
    EXPECT_EQ(s.screen.text().find("(Trace)"), std::string::npos) << s.screen.text();
}

}  // namespace

namespace {

std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream o;
    o << f.rdbuf();
    return o.str();
}

// A function fixed from a file: its window's caption names the file, and a
// fix from the window writes the file once the question on the session's
// question line is answered; a declined question leaves the file alone.
TEST(EditorTerminal, AnItemFixedFromAFileIsWrittenBackWhenItsWindowFixes) {
    std::string d = test_support::temp_root() + "/tavrel_edlink_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0777);
    std::string file = d + "tw.aplf";
    std::ofstream(file, std::ios::binary) << "r←Twice x\nr←2×x\n";
    pty_session s(16, 130, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX 'file://" + file + "'\r)ED Twice\r");
    ASSERT_TRUE(s.wait_for(" Twice in " + file + " (Function)")) << s.screen.text();
    s.type(UP + UP + UP + DOWN + END + "+1" + EP);
    ASSERT_TRUE(s.wait_for("1 Fix as code")) << s.screen.text();
    s.type("1");
    ASSERT_TRUE(s.wait_for("      )ED Twice\n")) << s.screen.text();
    s.type("Twice 4\r");
    ASSERT_TRUE(s.wait_for("      Twice 4\n10\n")) << s.screen.text();
    // written with the file's own line end, the window's lines as they stand
    // (the file's fix may indent them)
    std::string written = file_text(file);
    EXPECT_NE(written.find("r←Twice x\n"), std::string::npos) << written;
    EXPECT_EQ(written.size() - written.rfind("r←2×x+1\n"), std::string("r←2×x+1\n").size()) << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    // a cancelled question fixes and writes nothing, and the window stays;
    // the link follows the new definition: the next save writes again
    s.type(")ED Twice\r");
    ASSERT_TRUE(s.wait_for(" Twice in " + file + " (Function)")) << s.screen.text();
    s.type(UP + UP + UP + DOWN + END + "+1" + EP);
    ASSERT_TRUE(s.wait_for("1 Fix as code")) << s.screen.text();
    s.type("c");  // Cancel
    ASSERT_TRUE(s.wait_for("(Function) [modified]")) << s.screen.text();
    EXPECT_EQ(file_text(file), written);
    s.type(EP);
    ASSERT_TRUE(s.wait_for("1 Fix as code")) << s.screen.text();
    s.type("1");
    ASSERT_TRUE(s.wait_for("10\n      )ED Twice\n")) << s.screen.text();
    s.type("Twice 4\r");
    ASSERT_TRUE(s.wait_for("      Twice 4\n12\n")) << s.screen.text();
    EXPECT_NE(file_text(file).find("r←2×x+1+1\n"), std::string::npos) << file_text(file);
    // the function is still the file's
    s.type(")ED Twice\r");
    ASSERT_TRUE(s.wait_for(" Twice in " + file + " (Function)")) << s.screen.text();
    unlink(file.c_str());
    rmdir(d.c_str());
}

}  // namespace

namespace {

// )ED of a path opens the file's lines, its kind decided by them; EP asks
// what becomes of them: fixed as code, the file written with them. An
// edit-only start opens its file the same way.
TEST(EditorTerminal, AFileOpenedByItsPathIsWrittenAndFixedOnExit) {
    std::string d = test_support::temp_root() + "/tavrel_edfile_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0777);
    std::string file = d + "th.aplf";
    std::ofstream(file, std::ios::binary) << "r←Thrice x\nr←3×x\n";
    {
        pty_session s(16, 130, {"-DS"});
        ASSERT_TRUE(s.wait_ready());
        s.type(")ED file://" + file + "\r");
        ASSERT_TRUE(s.wait_for(" " + file + " (Function)")) << s.screen.text();
        EXPECT_EQ(s.screen.line(2), "  r←3×x");
        s.type(DOWN + END + "+1" + EP);
        ASSERT_TRUE(s.wait_for("1 Fix as code")) << s.screen.text();
        s.type("1");
        ASSERT_TRUE(s.wait_for("      )ED file://" + file + "\n")) << s.screen.text();
        s.type("Thrice 2\r");
        ASSERT_TRUE(s.wait_for("      Thrice 2\n9\n")) << s.screen.text();
        EXPECT_EQ(file_text(file), "r←Thrice x\nr←3×x+1\n");
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    {
        pty_session s(16, 130, {"-EDITONLY", file});
        ASSERT_TRUE(s.wait_for(" " + file + " (Function)")) << s.screen.text();
        EXPECT_EQ(s.screen.line(2), " r←3×x+1");   // no marks column in the edit-only mode
    }
    unlink(file.c_str());
    rmdir(d.c_str());
}

}  // namespace

namespace {

// A scripted namespace opens on its script and is fixed as ⎕FIX fixes it:
// its statements run, a new name in the script renames the window; a script
// with errors keeps the window and its edits. A namespace file opened by its
// path is fixed the same way once written.
TEST(EditorTerminal, NamespaceScriptsAreEditedAndFixedThroughQuadFix) {
    std::string d = test_support::temp_root() + "/tavrel_edns_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0777);
    std::string file = d + "nf.apln";
    std::ofstream(file, std::ios::binary) << ":Namespace nf\nv←1\n:EndNamespace\n";
    pty_session s(16, 100, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX ':Namespace ns' 'v←1' '∇r←f' 'r←v+1' '∇' ':EndNamespace'\r");
    s.type(")ED ns\r");
    ASSERT_TRUE(s.wait_for(" ns (Namespace)")) << s.screen.text();
    EXPECT_NE(s.screen.find_row("r←v+1"), -1) << s.screen.text();
    s.type(DOWN + END + "0" + EP);
    ASSERT_TRUE(s.wait_for("      )ED ns\n")) << s.screen.text();
    s.type("ns.f\r");
    ASSERT_TRUE(s.wait_for("      ns.f\n11\n")) << s.screen.text();
    // a script that does not fix keeps its window and its edits
    s.type(")ED ns\r");
    ASSERT_TRUE(s.wait_for(" ns (Namespace)")) << s.screen.text();
    s.type(DOWN + END + "÷0" + EP);
    ASSERT_TRUE(s.wait_for("Cannot fix: the script has errors")) << s.screen.text();
    EXPECT_NE(s.screen.find_row("v←10÷0"), -1) << s.screen.text();
    s.type(QT + "ns.v\r");
    // its error is reported on a line of its own, the prompt below it
    ASSERT_TRUE(s.wait_for("      )ED ns\nDOMAIN ERROR")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("\n      ns.v\n10\n")) << s.screen.text();
    // a class script too
    s.type("⎕FIX ':Class C' ':Field Public k←3' ':EndClass'\r)ED C\r");
    ASSERT_TRUE(s.wait_for(" C (Class)")) << s.screen.text();
    s.type(DOWN + END + "+1" + EP);
    ASSERT_TRUE(s.wait_for("      )ED C\n")) << s.screen.text();
    s.type("(⎕NEW C).k\r");
    ASSERT_TRUE(s.wait_for("      (⎕NEW C).k\n4\n")) << s.screen.text();
    // a namespace file opened by its path: written, then fixed
    s.type(")ED file://" + file + "\r");
    ASSERT_TRUE(s.wait_for(" " + file + " (Namespace)")) << s.screen.text();
    s.type(DOWN + END + "+1" + EP);
    ASSERT_TRUE(s.wait_for("1 Fix as code")) << s.screen.text();
    s.type("1");
    ASSERT_TRUE(s.wait_for("      )ED file://" + file + "\n")) << s.screen.text();
    s.type("nf.v\r");
    ASSERT_TRUE(s.wait_for("      nf.v\n2\n")) << s.screen.text();
    unlink(file.c_str());
    rmdir(d.c_str());
}

}  // namespace

namespace {

// GL asks for a line number on the question line (a number past the end
// goes to the last line, Escape goes nowhere); RD replaces a function's text
// by its canonical form as one undo step, and a text that does not fix is
// left as it was.
TEST(EditorTerminal, GoToLineAsksForTheNumberAndReformatGivesTheCanonicalText) {
    const std::string GL = "\xef\xa1\x9d", RD = "\xef\xa0\x99";  // U+F85D, U+F819
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(END + "\r:If 1\r⎕←   2   ⍝ two\r:EndIf");
    ASSERT_TRUE(s.wait_for(":EndIf")) << s.screen.text();
    struct jump {
        std::string keys, note;
    } jumps[] = {{"1\r", "Line 1, Column 0"}, {"99\r", "Line 3, Column 0"}, {"2\x1b[D\x7f" "0\r", "Line 0, Column 0"}};
    for (const jump& j : jumps) {
        s.type(GL);
        ASSERT_TRUE(s.wait_for("Line Number (0 - 3):")) << s.screen.text();
        s.type(j.keys);
        ASSERT_TRUE(s.wait_for(j.note)) << j.keys << s.screen.text();
    }
    s.type(GL);
    ASSERT_TRUE(s.wait_for("Line Number (0 - 3):")) << s.screen.text();
    s.type("2\x1b");
    ASSERT_FALSE(s.wait_for("Line 2, Column 0", 500)) << s.screen.text();
    s.type(DOWN + DOWN + RD);
    ASSERT_TRUE(s.wait_for("       ⎕←2   ⍝ two")) << s.screen.text();
    EXPECT_EQ(s.screen.line(2), " ⊟ :If 1");
    EXPECT_EQ(s.screen.line(4), "   :EndIf");
    s.type(BK);
    ASSERT_TRUE(s.wait_for("⎕←   2   ⍝ two")) << s.screen.text();
    s.type(FD);
    ASSERT_TRUE(s.wait_for("       ⎕←2   ⍝ two")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("f\r");
    ASSERT_TRUE(s.wait_for("      f\n2\n")) << s.screen.text();
    // a text that does not fix: the message, and nothing changed
    s.type(")ED g\r");
    ASSERT_TRUE(s.wait_for(" g (Function)")) << s.screen.text();
    s.type(END + "\r'abc" + RD);
    ASSERT_TRUE(s.wait_for("Can't Reformat")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("Line 1, Column 4")) << s.screen.text();
    EXPECT_EQ(s.screen.line(2), "  'abc");
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED g\n")) << s.screen.text();
}

}  // namespace

namespace {

// A result given by a line before the closing line: the step stops at the
// closing line with the value held in the frame, and the value reaches the
// caller when the dfn goes on from there; run again from an earlier line,
// the dfn gives that line's value afresh.
TEST(EditorTerminal, AStepStopsAtTheClosingLineAfterTheLineThatGaveTheResult) {
    const std::string TC = "\xef\xa0\xa9", RM = "\xef\xa1\x94";
    pty_session s(16, 60, {"-DS"}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});  // the heap moves at every allocation
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'k←{' '⍵×10' '}'\r");
    s.type("⎕NC ⎕FX 'r←f x' 'r←k x' '⎕←r+1' 'r←k r'\r1 3 ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      1 3 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f 5\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    struct step {
        std::string keys, caption;
    };
    const step steps[] = {
        {TC, " k[1] (Trace)"}, {"\r", " k[2] (Trace)"},  // the closing line, the value held
    };
    for (const step& st : steps) {
        s.type(st.keys);
        ASSERT_TRUE(s.wait_for(st.caption)) << st.caption << "\n" << s.screen.text();
    }
    s.type(TB + ")SI\r");
    ASSERT_TRUE(s.wait_for("      )SI\n#.k[2]*\n#.f[1]\n")) << s.screen.text();
    // ⍵⍵ is no name in a dfn, whatever the frame holds
    s.type("⎕NC'⍵⍵'\r");
    ASSERT_TRUE(s.wait_for("      ⎕NC'⍵⍵'\n0\n")) << s.screen.text();
    s.type(BT);
    ASSERT_TRUE(s.wait_for(" k[2] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    // r is 50: line 2 writes 51, and f stops again at line 3, into k again:
    // moved back from its closing line, the line runs again and its value
    // is the one held
    s.type(RM);
    ASSERT_TRUE(s.wait_for(" f[3] (Trace)")) << s.screen.text();
    s.type(TC + "\r");
    ASSERT_TRUE(s.wait_for(" k[2] (Trace)")) << s.screen.text();
    s.type(BK);
    ASSERT_TRUE(s.wait_for(" k[1] (Trace)")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for(" k[2] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_for("\n51\n\nf[3] r←k r\n500\n")) << s.screen.text();
}

// AB in a trace window of an edit-only start cuts the whole stack back;
// elsewhere it leaves the caller suspended.
TEST(EditorTerminal, AbortInAnEditOnlyStartLeavesNothingSuspended) {
    const std::string AB = "\xef\xa1\x91";
    std::string d = test_support::temp_root() + "/tavrel_edab_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0777);
    std::string file = d + "once.aplf";
    std::ofstream(file, std::ios::binary) << "r←Once x\nr←x\n";
    {
        pty_session s(16, 130, {"-EDITONLY", file}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
        ASSERT_TRUE(s.wait_for(" " + file + " (Function)")) << s.screen.text();
        s.type(TB + "⎕NC ⎕FX 'f' 'g'\r⎕NC ⎕FX 'g' '÷0'\r");
        ASSERT_TRUE(s.wait_for("      ⎕NC ⎕FX 'g' '÷0'\n3\n")) << s.screen.text();
        s.type("f\r");
        ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
        s.type(AB);
        s.type("⍴⎕SI\r");
        ASSERT_TRUE(s.wait_for("      ⍴⎕SI\n0\n")) << s.screen.text();
    }
    unlink(file.c_str());
    rmdir(d.c_str());
}

}  // namespace

namespace {

// A vector of lines that starts with a brace is coloured as JSON, one that
// starts with "<" as XML; RD lays JSON out as the dfn it reads as and gives
// back its first line without the assignment it was laid out with.
TEST(EditorTerminal, JsonWindowsAreNotedAndReformatted) {
    const std::string RD = "\xef\xa0\x99";
    pty_session s(16, 80);
    ASSERT_TRUE(s.wait_ready());
    // the status row tells an array's shape and depth while it is unchanged
    s.type("m←3 4⍴⍳12\r)ED m\r");
    ASSERT_TRUE(s.wait_for("Line 0, Column 0 Shape: 3x4 (Depth: 1)")) << s.screen.text();
    s.type(QT);
    s.type("x←'<a>' '</a>'\r)ED x\r");
    ASSERT_TRUE(s.wait_for(" x (Nested Array) ( coloured as XML )")) << s.screen.text();
    s.type(QT);
    s.type("j←(,'{') '\"a\": 1,' '   \"b\": [1,{\"c\":2}]' (,'}')\r)ED j\r");
    ASSERT_TRUE(s.wait_for(" j (Nested Array) ( coloured as JSON )")) << s.screen.text();
    s.type(RD);
    ASSERT_TRUE(s.wait_for(" j (Nested Array) ( coloured as JSON ) [modified]")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1), "{");
    s.type(EP + "j≡(,'{') '\"a\":1,' '\"b\":[1,{\"c\":2}]' (,'}')\r");
    ASSERT_TRUE(s.wait_for("'}')\n1\n")) << s.screen.text();
}


// The terminal reports the mouse while an edit window has the screen: a
// press and release on a slot of the marks column flips that mark, which
// the function takes with the fix; a release elsewhere flips nothing.
TEST(EditorTerminal, APressInTheMarksColumnSetsTheMarkOfItsSlot) {
    auto press = [](int row, int col, bool down) {
        return "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + (down ? "M" : "m");
    };
    pty_session s(16, 60, {}, {"TraceStopMonitor=192"});  // stop and monitor: a cell each
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.raw.find("\x1b[?1000h") != std::string::npos; },
                             nullptr, 5000));
    s.type(press(3, 0, true) + press(3, 0, false));
    ASSERT_TRUE(s.wait_for("●   b←2")) << s.screen.text();
    s.type(press(2, 1, true) + press(2, 1, false));
    ASSERT_TRUE(s.wait_for(" ◌  a←1")) << s.screen.text();
    // pressed on c's stop slot, released on b's: nothing changes
    s.type(press(4, 0, true) + press(3, 0, false) + "\x1b[B");
    ASSERT_TRUE(s.wait_for("Line 1,")) << s.screen.text();
    EXPECT_EQ(s.screen.line(4), "    c←3") << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("(⎕STOP 'f'),(⎕MONITOR 'f')[;1]\r");
    ASSERT_TRUE(s.wait_for("\n2 1\n")) << s.screen.text();
}


// A right button released on the marks column brings up the column's menu:
// its Monitor menu sets the monitor on every line, its View menu shows the
// marks the column offers, its Results the function's monitor page.
TEST(EditorTerminal, TheMarksColumnsMenuMonitorsEveryLineAndShowsTheMarksOffered) {
    pty_session s(16, 60, {}, {"TraceStopMonitor=192"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.raw.find("\x1b[?1000h") != std::string::npos; },
                             nullptr, 5000));
    s.type(right(3, 0));
    ASSERT_TRUE(s.wait_for("View  Monitor")) << s.screen.text();
    s.type("m");
    ASSERT_TRUE(s.wait_for("All Lines")) << s.screen.text();
    s.type("a");
    ASSERT_TRUE(s.wait_for(" f (Function) [modified]")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("(⎕MONITOR 'f')[;1]\r");
    ASSERT_TRUE(s.wait_for("\n0 1 2 3\n")) << s.screen.text();
    // the View menu shows the marks offered
    s.type(")ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(right(3, 0));
    ASSERT_TRUE(s.wait_for("View  Monitor")) << s.screen.text();
    s.type("v");
    ASSERT_TRUE(s.wait_for("✓ Stop")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("✓ Trace")) << s.screen.text();
    // Monitor ▸ Results: the function's properties at its monitor page
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("✓ Stop"); }, nullptr, 5000))
        << s.screen.text();
    s.type(right(3, 0));
    ASSERT_TRUE(s.wait_for("View  Monitor")) << s.screen.text();
    s.type("mr");
    ASSERT_TRUE(s.wait_for("== #.f - Properties ==")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("> <Reset>")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("-- Monitor --")) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
}

// A press and release on the outline column of a block's first line folds
// the block, and again unfolds it.
TEST(EditorTerminal, APressInTheOutlineColumnFoldsItsBlock) {
    auto click = [](int row, int col) {
        std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
        return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
    };
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' ':If 1' 'a←2' ':EndIf' 'b←3'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" ⊟ :If 1")) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("a←2"), std::string::npos) << s.screen.text();
    s.type(click(2, 1));
    ASSERT_TRUE(s.wait_for(" ⊞ :If 1")) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("b←3"), std::string::npos) << s.screen.text();
    s.type(click(2, 1));
    ASSERT_TRUE(s.wait_for(" ⊟ :If 1")) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("a←2"), std::string::npos) << s.screen.text();
}

// A dfn assigned under a dotted name, or kept as an idiom, opens under its
// name and is editable; the edited
// text fixes it in its own namespace; Escape leaves the window.
TEST(EditorTerminal, ADfnOfANamespaceOpensUnderItsNameAndIsFixedThere) {
    struct dotted {
        const char* define;
        const char* name;
        const char* shown;
        const char* run;
    } cases[] = {
        {"ns←⎕NS'' ⋄ ns.nf←{⍵+3}", "ns.nf", "nf←{⍵+3}", "ns.nf 1"},
        {"⎕SE.sfn←{⍵+3}", "⎕SE.sfn", "sfn←{⍵+3}", "⎕SE.sfn 1"},
        // kept as idioms, with no record of their own
        {"a←{⍵}", "a", "a←{⍵}", "1+a 0"},
        {"ns←⎕NS'' ⋄ ns.a←{⍵}", "ns.a", "a←{⍵}", "1+ns.a 0"},
        {"ns←⎕NS'' ⋄ ns.nn←⎕NS'' ⋄ ns.nn.q←{⍵+3}", "ns.nn.q", "q←{⍵+3}", "ns.nn.q 1"},
    };
    for (const dotted& c : cases) {
        pty_session s(16, 60);
        ASSERT_TRUE(s.wait_ready());
        s.type(std::string(c.define) + "\r");
        s.pump(200);
        s.type(std::string(")ED ") + c.name + "\r");
        ASSERT_TRUE(s.wait_for(c.shown)) << s.screen.text();
        s.type(END + "\x7f\x7f" + "4}" + "\x1b");
        ASSERT_TRUE(s.wait_for(std::string("      )ED ") + c.name + "\n")) << s.screen.text();
        s.type(std::string(c.run) + "\r");
        ASSERT_TRUE(s.wait_for("\n5\n")) << s.screen.text();
        EXPECT_FALSE(s.screen.contains("Cannot fix")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// A dfn whose text the tokeniser keeps as an idiom fixes from the editor,
// opened as one or edited down to one: Escape leaves, the name runs it.
TEST(EditorTerminal, ADfnWrittenAsAnIdiomFixesFromTheEditor) {
    struct idiom_edit {
        const char* define;
        const char* name;
        const char* shown;
        std::string keys;  // before Escape
        const char* run;
        const char* result;
    } cases[] = {
        {"a2←{⍵}", "a2", "a2←{⍵}", "", "a2 7", "\n7\n"},
        {"b←{⍵+1}", "b", "b←{⍵+1}", END + "\x7f\x7f\x7f}", "b 9", "\n9\n"},
        {"c←{⍵+1}", "c", "c←{⍵+1}", END + "\x7f\x7f\x7f\x7f⍵[⍋⍵]}", "c 3 1 2", "\n1 2 3\n"},
        {"ns←⎕NS'' ⋄ ns.e←{⍵}", "ns.e", "e←{⍵}", "", "ns.e 7", "\n7\n"},
        {"ns←⎕NS'' ⋄ ns.m←{⍵+1}", "ns.m", "m←{⍵+1}", END + "\x7f\x7f\x7f}", "ns.m 9", "\n9\n"},
    };
    for (const idiom_edit& c : cases) {
        pty_session s(16, 60);
        ASSERT_TRUE(s.wait_ready());
        s.type(std::string(c.define) + "\r");
        s.pump(200);
        s.type(std::string(")ED ") + c.name + "\r");
        ASSERT_TRUE(s.wait_for(c.shown)) << s.screen.text();
        s.type(c.keys + "\x1b");
        ASSERT_TRUE(s.wait_for(std::string("      )ED ") + c.name + "\n")) << c.name << "\n" << s.screen.text();
        s.type(std::string(c.run) + "\r");
        ASSERT_TRUE(s.wait_for(c.result)) << c.name << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("Cannot fix")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// A derived or primitive function has no text of its own: it opens read only,
// as the session shows it, and Escape leaves it as it was.
TEST(EditorTerminal, ADerivedFunctionOpensReadOnlyAsItDisplays) {
    struct derived {
        const char* define;
        const char* name;
        const char* shown;
        const char* run;
        const char* result;
        const char* absent = "∇";   // not on the screen
    } cases[] = {
        {"dd←{⍵+1}¨", "dd", " {⍵+1} ¨", "dd 1 2", "\n2 3\n"},
        {"s←+/", "s", "+/", "s 1 2 3", "\n6\n"},
        {"g←{⍵×2}∘⌽", "g", " {⍵×2} ∘⌽", "g 1 2", "\n4 2\n"},
        // a dfn bound to a namespace shows as its dfn, with no definition marks
        {"ns←⎕NS'' ⋄ ns.nf←{⍵+3} ⋄ gg←ns.nf", "gg", "{⍵+3}", "gg 1", "\n4\n"},
        // a ∇ function bound the same way shows its lines
        {"ns←⎕NS'' ⋄ ns.⎕FX 'r←tf x' 'r←x+1' ⋄ g2←ns.tf", "g2", "r←tf x", "g2 1", "\n2\n"},
        // unless its lines are locked: then only as the session shows it
        {"ns←⎕NS'' ⋄ _←ns.⎕FX 'r←lk x' 'r←x+100' ⋄ ns.⎕LOCK 'lk' ⋄ g3←ns.lk", "g3", "lk", "g3 1", "\n101\n", "x+100"},
    };
    for (const derived& c : cases) {
        pty_session s(16, 60);
        ASSERT_TRUE(s.wait_ready());
        s.type(std::string(c.define) + "\r");
        s.pump(200);
        s.type(std::string(")ED ") + c.name + "\r");
        ASSERT_TRUE(s.wait_for(std::string(" ") + c.name + " (Function) [read only]")) << s.screen.text();
        EXPECT_NE(s.screen.line(1).find(c.shown), std::string::npos) << s.screen.text();
        EXPECT_EQ(s.screen.text().find(c.absent), std::string::npos) << s.screen.text();
        s.type("x\x1b");
        ASSERT_TRUE(s.wait_for(std::string("      )ED ") + c.name + "\n")) << c.name << "\n" << s.screen.text();
        s.type(std::string(c.run) + "\r");
        ASSERT_TRUE(s.wait_for(c.result)) << c.name << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("Cannot fix")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

// A path through a namespace that does not exist opens nothing, and says so
// with the error its reading met; the session goes on.
TEST(EditorTerminal, APathThroughNoNamespaceIsAValueError) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    for (const char* line : {")ED zz.yy.q", "ns←⎕NS''", ")ED ns.zz.q", "⎕ED 'zz.q'"}) {
        s.type(std::string(line) + "\r");
        s.pump(200);
    }
    s.type("⎕←'MARK',⍕1+1\r");
    ASSERT_TRUE(s.wait_for("\nMARK2\n")) << s.screen.text();
    std::string shown = s.screen.text();
    for (const char* line : {")ED zz.yy.q", ")ED ns.zz.q", "⎕ED 'zz.q'"}) {
        size_t at = shown.find(std::string("      ") + line + "\n");
        ASSERT_NE(at, std::string::npos) << line << "\n" << shown;
        EXPECT_EQ(shown.compare(at + 7 + strlen(line), 12, "VALUE ERROR\n"), 0) << line << "\n" << shown;
    }
    EXPECT_FALSE(s.screen.contains("(Function)")) << shown;
}

// A right button released on the outline column of a block's first line
// brings up the outline menu, whose Toggle folds that block.
TEST(EditorTerminal, TheOutlineColumnsMenuFoldsTheBlockClicked) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' ':If 1' 'a←2' ':EndIf' 'b←3'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" ⊟ :If 1")) << s.screen.text();
    s.type(right(2, 1));
    ASSERT_TRUE(s.wait_for("Outline")) << s.screen.text();
    s.type("o");
    ASSERT_TRUE(s.wait_for("Toggle Outline")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(s.wait_for(" ⊞ :If 1")) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("b←3"), std::string::npos) << s.screen.text();
}

// The edit window's menus reach Go to Line and the refactoring commands;
// the outline menu folds every block from the row clicked down.
TEST(EditorTerminal, TheEditMenusGoToALineRefactorAndFoldTheBlocksBelow) {
    const std::string F10 = "\x1b[21~";
    pty_session s(20, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' ':If 1' 'a←2' ':EndIf' ':If 1' 'b←3' ':EndIf' 'c←4'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" ⊟ :If 1")) << s.screen.text();
    s.type(right(5, 1));
    ASSERT_TRUE(s.wait_for("Outline")) << s.screen.text();
    s.type("o");
    ASSERT_TRUE(s.wait_for("Collapse all Outlines below here")) << s.screen.text();
    s.type("o");
    ASSERT_TRUE(s.wait_for(" ⊞ :If 1")) << s.screen.text();
    EXPECT_EQ(s.screen.line(2), " ⊟ :If 1") << s.screen.text();
    EXPECT_EQ(s.screen.line(6), "   c←4") << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("File  Edit  View")) << s.screen.text();
    s.type("e");
    ASSERT_TRUE(s.wait_for("Go to Line")) << s.screen.text();
    s.type("g");
    ASSERT_TRUE(s.wait_for("Line Number (0 - ")) << s.screen.text();
    s.type("7\r");
    ASSERT_TRUE(s.wait_for("Line 7, Column 0")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("⎕FIX ':Class C' '∇ r←go' 'r←zz' '∇' ':EndClass'\r)ED C\r");
    ASSERT_TRUE(s.wait_for(" C (Class)")) << s.screen.text();
    s.type(DOWN + DOWN + END);
    ASSERT_TRUE(s.wait_for("Line 2, Column 4")) << s.screen.text();
    s.type(F10 + "r");
    ASSERT_TRUE(s.wait_for("Add text as Method")) << s.screen.text();
    // the name under the cursor becomes a method of the class
    s.type("m");
    ASSERT_TRUE(s.wait_for(" ⊟∇zz")) << s.screen.text();
}

// Mouse reports as a terminal sends them: a left button down or up, and the
// pointer moving with no button held; cells 0-based.
std::string left_button(int row, int col, bool down) {
    return "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + (down ? "M" : "m");
}
std::string pointer_to(int row, int col) {
    return "\x1b[<35;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M";
}
bool reports_buttons(const pty_screen& sc, const void*) { return sc.raw.find("\x1b[?1000h") != std::string::npos; }
bool reports_moves(const pty_screen& sc, const void*) { return sc.raw.find("\x1b[?1003h") != std::string::npos; }

// The cell of the screen as a character.
char32_t cell(const pty_session& s, int row, int col) { return s.screen.cells[size_t(row)][size_t(col)]; }

// A left press on a slot of the marks column shows the mark flipped at
// once; while the pointer is off the slot the slot shows the line's own
// state again; the release on the slot makes the change, a release off it
// none.
// A press belongs to the window it was made in: released over the same cell
// of another window, it marks nothing there.
TEST(EditorTerminal, APressInOneWindowReleasedInAnotherMarksNothing) {
    pty_session s(16, 60, {}, {"TraceStopMonitor=224"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2'\r⎕NC ⎕FX 'g' 'x←1' 'y←2'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
    s.type(left_button(3, 1, true));   // b's stop slot, held
    ASSERT_TRUE(s.wait_for(" ●   b←2")) << s.screen.text();
    s.type("\x0e");   // to the session, the button still down
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type(")ED g\r");
    ASSERT_TRUE(s.wait_for(" g (Function)")) << s.screen.text();
    s.type(left_button(3, 1, false));   // released on y's stop slot
    s.type(EP);
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED g\n")) << s.screen.text();
    s.type("'MARKS',(⎕STOP 'g'),⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("\nMARKS\n")) << s.screen.text();
    // nor when the window pressed in closes and the next one opened takes its number
    s.type(")ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(left_button(3, 1, true));
    ASSERT_TRUE(s.wait_for(" ●   b←2")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type(")ED g\r");
    ASSERT_TRUE(s.wait_for(" g (Function)")) << s.screen.text();
    s.type(left_button(3, 1, false) + EP);
    ASSERT_TRUE(s.wait_for("      )ED g\n")) << s.screen.text();
    s.type("'AGAIN',(⎕STOP 'g'),⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("\nAGAIN\n")) << s.screen.text();
    // nor when the next window shows a function of the same name in another namespace
    s.type("ns←⎕NS'' ⋄ _←ns.⎕FX 'f' 'a←1' 'b←2'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(left_button(3, 1, true));
    ASSERT_TRUE(s.wait_for(" ●   b←2")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type(")CS ns\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(left_button(3, 1, false) + EP);
    s.type(")CS #\r'THIRD',(ns.⎕STOP 'f'),⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("\nTHIRD\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// An edit made while the button is held moves the lines: the release then
// marks nothing, rather than the line that came to stand on the slot.
TEST(EditorTerminal, AnEditWhileAPressIsHeldMarksNothingAtTheRelease) {
    pty_session s(16, 60, {}, {"TraceStopMonitor=224"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
    s.type(left_button(3, 1, true));   // b's stop slot, held
    ASSERT_TRUE(s.wait_for(" ●   b←2")) << s.screen.text();
    s.type(DOWN + END + "\rz←0");
    ASSERT_TRUE(s.wait_for("z←0")) << s.screen.text();
    s.type(left_button(3, 1, false) + EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("'MARKS',(⎕STOP 'f'),⎕NR 'f'\r");
    ASSERT_TRUE(s.wait_for("\nMARKS")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("b←2")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("MARKS  f   a←1   z←0   b←2")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Whatever changes the text while the button is held moves the lines as much
// as any edit: undoing and editing again, redoing, or a character a line
// holds turned into a line end; so does scrolling the text under the
// pointer. The held slot stops showing the flip, and the release marks and
// folds nothing.
TEST(EditorTerminal, UndoingAndEditingWhileAPressIsHeldMarksNothingAtTheRelease) {
    const std::string CTRL_UP = "\x1b[1;5A", CTRL_DOWN = "\x1b[1;5B", RIGHT = "\x1b[C", DEL = "\x1b[3~";
    auto times = [](int n, const std::string& key) {
        std::string keys;
        while (n-- > 0) keys += key;
        return keys;
    };
    struct held_case {
        const char* why;
        const char* define;   // the function, named f
        std::string before;   // keys before the press
        int row, col;         // the pressed cell
        const char* pressed;  // shown once the press is taken
        std::string held;     // keys while the button is held
        const char* held_sign;
        std::string after;    // keys after the release
        const char* after_sign;
        const char* unseen;   // nowhere on the window after the held keys and after the release
    };
    const held_case cases[] = {
        {"undo twice and two edits", "'f' 'a←1' 'b←2' 'c←3'", DOWN + DOWN + DOWN + END + "\rd←4", 3, 1, " ●   b←2",
         CTRL_UP + CTRL_UP + UP + UP + UP + UP + UP + DOWN + END + "\rz←0", "z←0", "", nullptr, "●"},
        {"a redo of a line above the pressed one", "'f' 'a←1' 'b←2' 'c←3'", DOWN + END + "\rz←0" + CTRL_UP + CTRL_UP, 3, 1, " ●   b←2",
         CTRL_DOWN + CTRL_DOWN, "z←0", "", nullptr, "●"},
        {"a line's U+2028 made a line end (marks)", "'f' ('c←1⍝',(⎕UCS 8232),'d←2') 'b←2'", "", 3, 1, " ●   b←2",
         DOWN + HOME + RIGHT + RIGHT + RIGHT + RIGHT + RIGHT + DEL + "\r", "Line 2, Column 0", "", nullptr, "●"},
        {"a line's U+2028 made a line end (outline)",
         "'f' ('⍝x',(⎕UCS 8232),'y') 'z←0' ':If 1' ':If 2' 'b←1' ':EndIf' ':EndIf'", "", 5, 3, nullptr,
         DOWN + HOME + RIGHT + RIGHT + DEL + "\r", "Line 2, Column 0", DOWN, "Line 3,", "⊞"},
        // not an edit: the held line scrolls off the pressed row, so the slot
        // there shows its own line's state
        {"the text scrolled by keys", "(⊂'f'),{'a',(⍕⍵),'←',⍕⍵}¨⍳30", "", 3, 1, " ●   a2←2",
         times(15, DOWN),
         "Line 15,", "", nullptr, "●"},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.why);
        pty_session s(16, 60, {}, {"TraceStopMonitor=224"});   // trace, stop, monitor: cells 0 to 2, the outline 3
        ASSERT_TRUE(s.wait_ready());
        s.type(std::string("⎕NC ⎕FX ") + c.define + "\r)ED f\r");
        ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
        ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
        s.type(c.before + left_button(c.row, c.col, true));
        if (c.pressed) ASSERT_TRUE(s.wait_for(c.pressed)) << s.screen.text();
        s.type(c.held);
        ASSERT_TRUE(s.wait_for(c.held_sign)) << s.screen.text();
        EXPECT_FALSE(s.screen.contains(c.unseen)) << s.screen.text();
        s.type(left_button(c.row, c.col, false) + c.after);
        if (c.after_sign) ASSERT_TRUE(s.wait_for(c.after_sign)) << s.screen.text();
        EXPECT_FALSE(s.screen.contains(c.unseen)) << s.screen.text();
        s.type(EP);
        ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
        s.type("'MARKS',⎕STOP 'f'\r");
        ASSERT_TRUE(s.wait_for("\nMARKS\n")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

TEST(EditorTerminal, APressedMarkShowsAtOnceAndRevertsWhileThePointerIsOff) {
    pty_session s(16, 60, {}, {"TraceStopMonitor=224"});   // trace, stop, monitor: cells 0 to 2, the text from cell 5
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
    auto row_is = [&](int row, const std::string& text) {
        std::pair<int, std::string> want{row, text};
        return s.wait_until([](const pty_screen& sc, const void* c) {
            auto* w = static_cast<const std::pair<int, std::string>*>(c);
            return sc.line(w->first) == w->second;
        }, &want, 5000);
    };
    const std::string left_held_to = "\x1b[<32;2;4M";   // moved back with the button held: row 3, cell 1
    s.type(left_button(3, 1, true));   // b's stop slot
    ASSERT_TRUE(row_is(3, " ●   b←2")) << s.screen.text();
    s.type(pointer_to(3, 20));
    ASSERT_TRUE(row_is(3, "     b←2")) << s.screen.text();
    s.type(pointer_to(4, 1) + DOWN);   // the next line's slot is not the pressed one
    ASSERT_TRUE(s.wait_for("Line 1,")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), "     b←2") << s.screen.text();
    EXPECT_EQ(s.screen.line(4), "     c←3") << s.screen.text();
    s.type(left_held_to);
    ASSERT_TRUE(row_is(3, " ●   b←2")) << s.screen.text();
    s.type(left_button(3, 1, false) + pointer_to(8, 20) + DOWN);   // released on it: the mark stays
    ASSERT_TRUE(s.wait_for("Line 2,")) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), " ●   b←2") << s.screen.text();
    // the set mark is cleared the same way: it shows gone at the press
    s.type(left_button(3, 1, true));
    ASSERT_TRUE(row_is(3, "     b←2")) << s.screen.text();
    s.type(pointer_to(3, 30));
    ASSERT_TRUE(row_is(3, " ●   b←2")) << s.screen.text();
    s.type(left_button(3, 30, false));
    // pressed on c's trace slot, moved off and released there: nothing changes
    s.type(left_button(4, 0, true));
    ASSERT_TRUE(row_is(4, "○    c←3")) << s.screen.text();
    s.type(pointer_to(4, 10));
    ASSERT_TRUE(row_is(4, "     c←3")) << s.screen.text();
    s.type(left_button(4, 10, false) + pointer_to(4, 0) + DOWN);
    ASSERT_TRUE(s.wait_for("Line 3,")) << s.screen.text();
    EXPECT_EQ(s.screen.line(4), "     c←3") << s.screen.text();
    EXPECT_EQ(s.screen.line(3), " ●   b←2") << s.screen.text();
    // a's trace and monitor slots pressed and released in place
    s.type(left_button(2, 0, true) + left_button(2, 0, false) + left_button(2, 2, true) + left_button(2, 2, false));
    ASSERT_TRUE(row_is(2, "○ ◌  a←1")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("(⎕STOP 'f'),(⎕TRACE 'f'),(⎕MONITOR 'f')[;1]\r");
    ASSERT_TRUE(s.wait_for("\n2 1 1\n")) << s.screen.text();
}

// A press and moves that come in one read: the slot shows what the last of
// them gives, the pointer on the pressed cell or off it.
TEST(EditorTerminal, APressAndMovesInOneReadShowTheStateTheLastGives) {
    struct read_case {
        const char* why;
        std::string read;    // the bytes of one read; the caret then moves down a line
        const char* row3;    // b's row afterwards
    };
    const std::string held_to_b = "\x1b[<32;2;4M";   // moved with the button held: row 3, cell 1
    const read_case cases[] = {
        {"pressed, then moved off", left_button(3, 1, true) + pointer_to(3, 20), "     b←2"},
        {"pressed, moved off and back", left_button(3, 1, true) + pointer_to(3, 20) + held_to_b, " ●   b←2"},
        {"moved elsewhere, then pressed", pointer_to(6, 20) + left_button(3, 1, true), " ●   b←2"},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.why);
        pty_session s(16, 60, {}, {"TraceStopMonitor=224"});   // trace, stop, monitor: cells 0 to 2
        ASSERT_TRUE(s.wait_ready());
        s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r)ED f\r");
        ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
        ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
        s.type(c.read + DOWN);
        ASSERT_TRUE(s.wait_for("Line 1,")) << s.screen.text();
        EXPECT_EQ(s.screen.line(3), c.row3) << s.screen.text();
    }
}

// In a trace window the press shows the mark the same way, and the release
// on the slot gives it to the function at once.
TEST(EditorTerminal, APressedMarkInATraceWindowGoesToTheFunctionOnTheRelease) {
    pty_session s(16, 60, {}, {"TraceStopMonitor=64", "TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});   // stop: cell 0
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2' 'c←3'\r1 ⎕STOP 'f'\rf\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
    const std::string RM = "\xef\xa1\x94";
    auto row_is = [&](int row, const std::string& text) {
        std::pair<int, std::string> want{row, text};
        return s.wait_until([](const pty_screen& sc, const void* c) {
            auto* w = static_cast<const std::pair<int, std::string>*>(c);
            return sc.line(w->first) == w->second;
        }, &want, 5000);
    };
    // c's slot pressed, left and released off it: c takes no stop
    s.type(left_button(4, 0, true));
    ASSERT_TRUE(row_is(4, "●  c←3")) << s.screen.text();
    s.type(pointer_to(4, 20));
    ASSERT_TRUE(row_is(4, "   c←3")) << s.screen.text();
    s.type(left_button(4, 20, false));
    // b's slot pressed and released on it: the run stops there next
    s.type(left_button(3, 0, true));
    ASSERT_TRUE(row_is(3, "●  b←2")) << s.screen.text();
    s.type(left_button(3, 0, false) + RM);
    ASSERT_TRUE(s.wait_for(" f[2] (Trace)")) << s.screen.text();
    s.type(RM);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Trace)"); }, nullptr, 5000))
        << s.screen.text();
    s.type("⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("\n1 2\n")) << s.screen.text();
}

// The one-cell column right of the text marks each line too wide for the
// window; a left press there shows the whole line, wrapped over the pane
// after the gutter, until the button is released; keys typed meanwhile are lost.
TEST(EditorTerminal, ALineTooWideShowsWholeWhileItsMarkerIsPressed) {
    std::string numbers;
    for (int i = 1; i <= 60; i++) numbers += (i > 1 ? " " : "") + std::to_string(i);
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'r←f' 'r←⍳3' 'r←" + numbers + "'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_buttons, nullptr, 5000)) << s.screen.text();
    // the wide line's row ends in the mark, the others do not; the text stops short of it
    EXPECT_EQ(cell(s, 3, 59), U'▸') << s.screen.text();
    EXPECT_EQ(s.screen.line(2).find("▸"), std::string::npos) << s.screen.text();
    EXPECT_EQ(s.screen.line(1).find("▸"), std::string::npos) << s.screen.text();
    const std::string shown = s.screen.line(3);
    EXPECT_FALSE(s.screen.contains("59 60")) << s.screen.text();
    // pressed on the short line's marker cell the line shows too
    s.type(left_button(2, 59, true));
    ASSERT_TRUE(s.wait_for("[1 r←⍳3")) << s.screen.text();
    s.type(left_button(2, 59, false));
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.text().find("[1 r") == std::string::npos; },
                             nullptr, 5000)) << s.screen.text();
    s.type(left_button(3, 59, true));
    auto wrapped = [](const pty_screen& sc, const void*) { return sc.line(4).rfind("  │", 0) == 0; };
    ASSERT_TRUE(s.wait_until(wrapped, nullptr, 5000)) << s.screen.text();
    // the number in brackets over the gutter's two cells, the line after
    // them, the rest on the rows below from a cell past the gutter
    EXPECT_EQ(s.screen.line(3).rfind("[2 r←1 2 3 ", 0), 0u) << s.screen.text();
    std::u32string whole = s.screen.cells[3].substr(2);
    for (int r = 4; r < 15 && cell(s, r, 2) == U'│'; r++) whole += s.screen.cells[size_t(r)].substr(3);
    std::u32string line = U" r←";
    for (char c : numbers) line += char32_t(c);
    EXPECT_EQ(whole.substr(0, whole.find_last_not_of(U' ') + 1), line) << s.screen.text();
    s.type("x\x1b[B");
    s.type(left_button(9, 20, false));   // released elsewhere: it closes all the same
    auto closed = [](const pty_screen& sc, const void*) { return sc.line(4).rfind("  │", 0) != 0; };
    ASSERT_TRUE(s.wait_until(closed, nullptr, 5000)) << s.screen.text();
    EXPECT_EQ(s.screen.line(3), shown) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("[modified]")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Line 0,")) << s.screen.text();
}

// The outline column lights up the block whose first line the pointer is on:
// its head reversed and its extent drawn down to its last line; moving to
// another block's head moves the light, moving off the column puts it out.
TEST(EditorTerminal, TheOutlineColumnHighlightsTheBlockUnderThePointer) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' ':For i :In 1 2' ':If i' 'a←i' ':EndIf' ':EndFor' 'b←3'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
    // rows 2 to 7 show lines 1 to 6; the outline column is cell 1
    struct step {
        int row, col;
        std::u32string column;   // the outline column of rows 2 to 7 afterwards
    } steps[] = {
        {2, 1, U"⊟⊟││└ "},   // the :For block
        {3, 1, U"⊟⊟│└  "},   // the :If block: the :For's extent goes
        {4, 1, U"⊟⊟    "},   // a row that starts no block
        {2, 1, U"⊟⊟││└ "},
        {2, 10, U"⊟⊟    "},  // off the column
    };
    for (const step& st : steps) {
        s.type(pointer_to(st.row, st.col));
        bool ok = s.wait_until([](const pty_screen& sc, const void* c) {
            const std::u32string& col = *static_cast<const std::u32string*>(c);
            for (size_t r = 0; r < col.size(); r++)
                if (sc.cells[r + 2][1] != col[r]) return false;
            return true;
        }, &st.column, 5000);
        EXPECT_TRUE(ok) << st.row << "," << st.col << "\n" << s.screen.text();
    }
}

// The compiler-errors column shows the note of the line the pointer is on
// in the bottom row, wherever the caret is; off the column the row says
// where the caret is again.
TEST(EditorTerminal, TheCompilerErrorsColumnShowsTheNoteOfTheLinePointedAt) {
    pty_session s(16, 80, {}, {"Editor\\Columns\\Function=186"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'R←U X' 'R←Y+X' 'R←R+1'\r)ED U\r");
    ASSERT_TRUE(s.wait_for(" U (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_moves, nullptr, 5000)) << s.screen.text();
    s.type(UP + UP + UP + UP);
    ASSERT_TRUE(s.wait_for("Line 0,")) << s.screen.text();
    int bar = int(s.screen.line(2).find("┃"));
    ASSERT_GE(bar, 0) << s.screen.text();
    s.type(pointer_to(2, 2));   // the marks, the outline, then this column
    ASSERT_TRUE(s.wait_for("Optimisation failed: Undefined name: Y")) << s.screen.text();
    s.type(pointer_to(3, 2));   // a line that passed
    ASSERT_TRUE(s.wait_for("Line 0,")) << s.screen.text();
    s.type(pointer_to(2, 2) + pointer_to(2, 30));   // on the line, off the column
    ASSERT_TRUE(s.wait_for("Line 0,")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("Optimisation failed")) << s.screen.text();
}

// In the edit-only mode the marks and compiler-errors columns take no cell:
// with both switched on, the text follows the outline column.
TEST(EditorTerminal, TheEditOnlyModeShowsNoMarksOrCompilerErrorsColumn) {
    std::string d = test_support::temp_root() + "/tavrel_edcol_" + std::to_string(getpid()) + "/";
    mkdir(d.c_str(), 0777);
    std::string file = d + "once.aplf";
    std::ofstream(file, std::ios::binary) << "r←Once x\nr←Y+x\n";
    {
        pty_session s(16, 80, {"-EDITONLY", file}, {"Editor\\Columns\\Function=186"});
        ASSERT_TRUE(s.wait_for(" " + file + " (Function)")) << s.screen.text();
        EXPECT_EQ(s.screen.line(2), " r←Y+x") << s.screen.text();
        s.type(QT);
    }
    unlink(file.c_str());
    rmdir(d.c_str());
}

// Leaving a window whose text was not changed fixes nothing: a function
// defined anew meanwhile stays as it is and takes only the window's marks,
// and a waiting ⎕ED does not count it. FX fixes the text all the same.
TEST(EditorTerminal, AnUnchangedWindowClosesWithoutFixingItsText) {
    const std::string FX = "\xef\xa0\xb0";
    pty_session s(16, 60);   // the stop slot: cell 0
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'f' 'a←1' 'b←2'\r)ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    ASSERT_TRUE(s.wait_until(reports_buttons, nullptr, 5000)) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("'NEW',⍕⎕NC ⎕FX 'f' 'z←9' 'a←1' 'b←2'\r");
    ASSERT_TRUE(s.wait_for("\nNEW3\n")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(left_button(2, 0, true) + left_button(2, 0, false));   // a stop on line 1
    ASSERT_TRUE(s.wait_for("●")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("      )ED f\n")) << s.screen.text();
    s.type("'NOW',(⍕≢⎕NR 'f'),'/',⍕⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("\nNOW4/1\n")) << s.screen.text();
    // FX is asked for: the window's text is fixed over the new one
    s.type(")ED f\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for("NOW4/1\n")) << s.screen.text();
    s.type("'NEW',⍕⎕NC ⎕FX 'f' 'y←8'\r");
    ASSERT_TRUE(s.wait_for("'y←8'\nNEW3\n")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(FX + QT);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains(" f (Function)"); }, nullptr, 5000))
        << s.screen.text();
    s.type("'FX',⍕≢⎕NR 'f'\r");
    ASSERT_TRUE(s.wait_for("\nFX4\n")) << s.screen.text();
    // a waiting ⎕ED returns no name for a window left unchanged
    s.type("⎕NC ⎕FX 'r←g' 'r←⎕ED''f'''\r'ED',⍕⍴g\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("\nED0\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

}  // namespace editor_terminal_test
