// What a newcomer types at the terminal session, driven through a
// pseudo-terminal: pasted lines, a dfn typed over several lines, wide
// characters, the default keys and the glyphs typed with Alt.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace {

const std::string LEFT = "\x1b[D", END = "\x1b[F", HOME = "\x1b[H", UP = "\x1b[A";
const std::string PASTE = "\x1b[200~", PASTED = "\x1b[201~";

std::string lines(const std::vector<std::string>& l) {
    std::string s;
    for (size_t i = 0; i < l.size(); i++) s += (i ? "\n" : "") + l[i];
    return s;
}

// Pastes of one to fifty lines, dfns among them, run line after line once
// Enter is pressed; a dfn left open goes on with the lines pasted after it.
TEST(SessionTyping, PastesOfOneToFiftyLinesRunWithDfnsAcrossTheirLines) {
    pty_session s(20, 70);
    ASSERT_TRUE(s.wait_ready());
    std::vector<std::string> fifty = {"t←0"};
    for (int i = 0; i < 46; i++) fifty.push_back("t←t+1");
    fifty.insert(fifty.end(), {"k←{", "⍵×t", "}"});
    ASSERT_EQ(fifty.size(), 50u);
    const struct {
        std::string text, then, shows;
    } pastes[] = {
        {"1+1", "", "\n2\n"},
        {lines({"f←{", "}"}), "⎕NC'f'", "\n3\n"},
        {lines({"f←{", "⍵+1", "}"}), "f 2", "\n3\n"},
        {lines({"g←{ ⍝ twice, plus one", "a←⍵", "b←a×2", "b+1", "}"}), "⎕CR'g'", "\ng←{a←⍵ ⋄ b←a×2 ⋄ b+1}\n"},
        {lines(fifty), "k 2", "\n92\n"},
        // a line offered again for correction waits until the others ran
        {lines({"'abc", "10+1"}), "", "open quote error\n"},
    };
    for (const auto& p : pastes) {
        s.type(PASTE + p.text + PASTED);
        s.type("\r");
        if (!p.then.empty()) s.type(p.then + "\r");
        ASSERT_TRUE(s.wait_for(p.shows)) << p.text << "\n" << s.screen.text();
    }
    ASSERT_TRUE(s.wait_for("\n11\n      'abc\n")) << s.screen.text();
    s.type("'\r");
    ASSERT_TRUE(s.wait_for("\nabc\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Each line typed after one that leaves a dfn open is its next statement;
// a comment cannot stay inside the joined line, and an edited line runs
// as it stands.
TEST(SessionTyping, ADfnTypedOverSeveralLinesIsTheFunctionTyped) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    for (const char* l : {"g←{ ⍝ plus one", "a←⍵", "a+1", "}"}) s.type(std::string(l) + "\r");
    s.type("⎕CR'g'\r");
    ASSERT_TRUE(s.wait_for("\ng←{a←⍵ ⋄ a+1}\n")) << s.screen.text();
    s.type("g 3\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
    // the diamond offered is the user's to remove: the line then runs as typed
    s.type("h←{⍵\r");
    ASSERT_TRUE(s.wait_for("      h←{⍵ ⋄\n")) << s.screen.text();
    s.type(std::string("\x7f\x7f\x7f") + "×2}\r" + "h 4\r");
    ASSERT_TRUE(s.wait_for("\n8\n")) << s.screen.text();
}

// Double-width characters take two cells: the caret stands on the cell of
// the character and nothing stale stays after a deletion.
TEST(SessionTyping, WideCharactersKeepTheCaretAndTheCellsRight) {
    pty_session s(10, 40);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍴'日本語'");
    ASSERT_TRUE(s.wait_for("      ⍴'日本語'")) << s.screen.text();
    s.type(LEFT + LEFT);
    // before 語: the prompt, ⍴ and the quote take 8 cells, 日 and 本 four more
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.col == 12; }, nullptr, 5000))
        << s.screen.col;
    s.type("\x7f");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.col == 10; }, nullptr, 5000))
        << s.screen.col;
    EXPECT_EQ(s.screen.line(0), "      ⍴'日語'");
    s.type("\r");
    ASSERT_TRUE(s.wait_for("      ⍴'日語'\n2\n")) << s.screen.text();
    // the log scrolls wide characters up with their line
    for (int i = 0; i < 6; i++) s.type("'語',⍕" + std::to_string(i) + "\r");
    ASSERT_TRUE(s.wait_for("語5\n")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("      '語',⍕4\n語4\n      '語',⍕5\n語5\n")) << s.screen.text();
}

// Escape leaves an edit window fixing it, Ctrl+Q leaves it losing the
// changes; Ctrl+N and Ctrl+P switch windows, Ctrl+T steps into a call.
TEST(SessionTyping, TheDefaultKeysLeaveSwitchAndTrace) {
    pty_session s(16, 60, {}, {"TRACE_ON_ERROR=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(END + "\r" + "⎕←42" + "\x1b");
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for("⎕←42")) << s.screen.text();
    s.type(END + "0" + "\x11");
    ASSERT_TRUE(s.wait_for("      foo\n42\n      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("      )ED foo\n      foo\n42\n")) << s.screen.text();
    // tracing: into g with Ctrl+T, back to f's window with Ctrl+P, on with Ctrl+N
    s.type("⎕NC ⎕FX 'f' 'g' '⎕←''f done'''\r");
    s.type("⎕NC ⎕FX 'g' '⎕←''in g'''\r");
    s.type("1 ⎕STOP 'f'\r");
    ASSERT_TRUE(s.wait_for("      1 ⎕STOP 'f'\n")) << s.screen.text();
    s.type("f\r");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type("\x14");
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
    s.type("\x10");
    ASSERT_TRUE(s.wait_for(" f[1] (Trace)")) << s.screen.text();
    s.type("\x0e");
    ASSERT_TRUE(s.wait_for(" g[1] (Trace)")) << s.screen.text();
}

// Without a settings file Alt types the usual APL layout (an Escape followed
// at once by a key is Alt with it); AltCharKeys=0 turns it off.
TEST(SessionTyping, AltTypesTheAplGlyphsByDefault) {
    pty_session s(10, 40);
    ASSERT_TRUE(s.wait_ready());
    s.type("2 3\x1br\x1bi5\r");
    ASSERT_TRUE(s.wait_for("      2 3⍴⍳5\n1 2 3\n4 5 1\n")) << s.screen.text();
    // Alt+[ begins like a key's sequence: alone it is Alt with [
    s.type("x\x1b[");
    ASSERT_TRUE(s.wait_for("      x←")) << s.screen.text();
    s.type("3\rx\x1b-\x1b:\x1b\"2 2\r");
    ASSERT_TRUE(s.wait_for("      x×≡≢2 2\n0\n")) << s.screen.text();
    pty_session off(10, 40, {"AltCharKeys=0"});
    ASSERT_TRUE(off.wait_ready());
    off.type("\x1bi5\r");
    ASSERT_TRUE(off.wait_for("      5\n5\n")) << off.screen.text();
}

// Ctrl+Space opens the completion list at the prompt.
TEST(SessionTyping, CtrlSpaceCompletesANameByDefault) {
    pty_session s(10, 40);
    ASSERT_TRUE(s.wait_ready());
    s.type("alpha←1 ⋄ alps←2\r");
    s.type("al");
    ASSERT_TRUE(s.wait_for("      al\n")) << s.screen.text();
    s.type(std::string(1, '\0'));
    ASSERT_TRUE(s.wait_for("      al\n        alpha\n        alps\n")) << s.screen.text();
    s.type("\r");  // Enter takes the name chosen
    ASSERT_TRUE(s.wait_for("\n      alpha\n")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("      alpha\n1\n")) << s.screen.text();
}

}  // namespace

namespace {

const std::string NX = "\xef\xa0\xa4", RT = "\xef\xa0\xa6", RA = "\xef\xa0\xa7", BK = "\xef\xa0\xa0";

// The Find texts (set here through 4454⌶) work in an edit window: NX finds
// the next match from the cursor, RT replaces the one there, RA every one
// as one step that one BK undoes.
TEST(EditorFind, NextReplaceAndReplaceAllInAnEditWindow) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'foo' '⎕←''ab ab''' '⎕←''xab'''\r");
    s.type("⍴¨('ab' (,'Q'))(4454⌶)1\r");
    ASSERT_TRUE(s.wait_for("\n 0  0\n")) << s.screen.text();
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(NX + RT + "\x1b");
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\nQ ab\nxab\n")) << s.screen.text();
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(RA);
    ASSERT_TRUE(s.wait_for("⎕←'xQ'")) << s.screen.text();
    s.type(BK);
    ASSERT_TRUE(s.wait_for("⎕←'xab'")) << s.screen.text();
    s.type(RA + "\x1b");
    ASSERT_TRUE(s.wait_for("      )ED foo\n      foo\nQ ab\nxab\n      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\nQ Q\nxQ\n")) << s.screen.text();
}

}  // namespace

// 911⌶ types its text into the next input line, which the user may change
// or run.
TEST(SessionTyping, TextHandedToTheSessionInputIsTypedIntoTheInputLine) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("911⌶'2+3'\r");
    ASSERT_TRUE(s.wait_for("\n0\n2+3")) << s.screen.text();
    s.type("×4\r");
    ASSERT_TRUE(s.wait_for("\n14\n")) << s.screen.text();
}
