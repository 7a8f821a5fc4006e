// What a newcomer types at the terminal session, driven through a
// pseudo-terminal: pasted lines, a dfn typed over several lines, wide
// characters, the default keys and the glyphs typed with Alt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace session_typing_test {

namespace {

const std::string LEFT = "\x1b[D", END = "\x1b[F", HOME = "\x1b[H", UP = "\x1b[A", DOWN = "\x1b[B";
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

// A terminal without bracketed paste sends a long line in one burst: it is
// read whole and runs as one line, as many bytes as it has.
TEST(SessionTyping, ALongUnbracketedBurstRunsAsOneLine) {
    pty_session s(20, 70);
    ASSERT_TRUE(s.wait_ready());
    for (size_t length : {size_t(100), size_t(200), size_t(600), size_t(2000)}) {
        std::string word(length, 'a');
        s.type("⍴'" + word + "'\r");
        ASSERT_TRUE(s.wait_for("\n" + std::to_string(length) + "\n")) << length << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("error")) << length << "\n" << s.screen.text();
    }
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
// the character, nothing stale stays after a deletion, and a long line
// scrolls by cells.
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
    // a line wider than the pane scrolls so that the caret's character shows
    // whole; Ctrl+Q gives the line back as it was (empty)
    std::string wide = "'";
    for (int i = 0; i < 30; i++) wide += "語";
    s.type(wide + "'");
    ASSERT_TRUE(s.wait_until(
        [](const pty_screen& sc, const void*) {
            std::string l = sc.line(sc.row);
            return l.size() >= 4 && l.substr(l.size() - 4) == "語'" &&
                   sc.col == int(sc.cells[size_t(sc.row)].rfind(U'\'')) + 1;
        },
        nullptr, 5000))
        << s.screen.text() << s.screen.col;
    s.type(HOME);
    ASSERT_TRUE(s.wait_until(
        [](const pty_screen& sc, const void*) { return sc.line(sc.row).rfind("'語語", 0) == 0 && sc.col == 0; },
        nullptr, 5000))
        << s.screen.text() << s.screen.col;
    s.type("\x11");
    ASSERT_TRUE(s.wait_until(
        [](const pty_screen& sc, const void*) { return sc.line(sc.row).empty() && sc.col == 6; }, nullptr, 5000))
        << s.screen.text() << s.screen.col;
}

// The column of the cell a character stands in on a row, or −1.
int cell_of(const pty_screen& sc, int row, char32_t ch) {
    const std::u32string& l = sc.cells[size_t(row)];
    size_t at = l.find(ch);
    return at == std::u32string::npos ? -1 : int(at);
}

bool caret_at(const pty_screen& sc, const void* where) {
    const int* rc = static_cast<const int*>(where);
    return sc.row == rc[0] && sc.col == rc[1];
}

// In edit and trace windows a wide character takes two cells: the caret
// stands on its character's cell, a deletion leaves no stale half, and a
// line wider than the window scrolls so that the caret's character shows.
TEST(SessionTyping, WideCharactersInEditAndTraceWindows) {
    pty_session s(12, 30, {}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1"});
    ASSERT_TRUE(s.wait_ready());
    std::string wide_line = "⎕←''";
    for (int i = 0; i < 20; i++) wide_line += "語";
    wide_line += "''";
    s.type("⎕NC ⎕FX 'foo' '⎕←''日本語''' '" + wide_line + "'\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    int row = s.screen.find_row("⎕←'日本語'");
    ASSERT_GT(row, 0) << s.screen.text();
    int base = cell_of(s.screen, row, U'⎕');
    // ⎕←' take three cells, each of 日本語 two, the quote one
    int end[2] = {row, base + 10}, before_last[2] = {row, base + 7}, after_first[2] = {row, base + 5};
    s.type(DOWN + END);
    ASSERT_TRUE(s.wait_until(caret_at, end, 5000)) << s.screen.row << " " << s.screen.col;
    s.type(LEFT + LEFT);
    ASSERT_TRUE(s.wait_until(caret_at, before_last, 5000)) << s.screen.row << " " << s.screen.col;
    s.type("\x7f");
    ASSERT_TRUE(s.wait_until(caret_at, after_first, 5000)) << s.screen.row << " " << s.screen.col;
    EXPECT_EQ(s.screen.line(row).substr(s.screen.line(row).find("⎕")), "⎕←'日語'");
    // the line of twenty wide characters: its end shows with the caret after
    // it, left of the line-marker column's mark of a line too wide to show whole
    s.type(DOWN + END);
    ASSERT_TRUE(s.wait_until(
        [](const pty_screen& sc, const void* r) {
            int rr = *static_cast<const int*>(r) + 1;
            std::string l = sc.line(rr);
            const std::string mark = "▸";
            if (l.size() < mark.size() || l.substr(l.size() - mark.size()) != mark) return false;
            l = l.substr(0, l.find_last_not_of(' ', l.size() - mark.size() - 1) + 1);
            return sc.row == rr && l.size() >= 4 && l.substr(l.size() - 4) == "語'";
        },
        &row, 5000))
        << s.screen.text();
    int quote = int(s.screen.cells[size_t(row + 1)].rfind(U'\''));
    EXPECT_EQ(s.screen.col, quote + 1) << s.screen.text();
    EXPECT_LT(s.screen.col, 30);
    // back at its start the line shows from its first character again
    s.type(HOME);
    ASSERT_TRUE(s.wait_until(
        [](const pty_screen& sc, const void* r) {
            return sc.line(*static_cast<const int*>(r) + 1).find("⎕←'語語") != std::string::npos;
        },
        &row, 5000))
        << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\n日語\n")) << s.screen.text();
    // a trace window paints the same way
    s.type("1 ⎕STOP 'foo'\r");
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for(" foo[1] (Trace)")) << s.screen.text();
    row = s.screen.find_row("⎕←'日語'");
    ASSERT_GT(row, 0) << s.screen.text();
    EXPECT_EQ(cell_of(s.screen, row, U'\''), cell_of(s.screen, row, U'⎕') + 2);
    EXPECT_EQ(cell_of(s.screen, row, U'語'), cell_of(s.screen, row, U'日') + 2);
}

// Escape leaves an edit window fixing it, Ctrl+Q leaves it losing the
// changes; Ctrl+N and Ctrl+P switch windows, Ctrl+T steps into a call
// (Morvane mode keeps a trace window per frame).
TEST(SessionTyping, TheDefaultKeysLeaveSwitchAndTrace) {
    pty_session s(16, 60, {}, {"TRACE_ON_ERROR=1", "Focus_trace_on_error=1", "MorvaneMode=1"});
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

// What the README tells a newcomer, as written: TRACE_ON_ERROR, Ctrl+N and
// Ctrl+P with the session among the windows, a completion key, keys and
// character keys of one's own, a log file named on the command line, and
// ⎕OFF's exit codes.
TEST(SessionTyping, TheReadmesKeysAndSettingsWorkAsWritten) {
    {
        pty_session s(14, 60, {}, {"TRACE_ON_ERROR=1"});
        ASSERT_TRUE(s.wait_ready());
        s.type("⎕NC ⎕FX 'r' '÷0'\r");
        s.type("r\r");
        // the session keeps the keys; Ctrl+N goes to the trace window behind it
        ASSERT_TRUE(s.wait_for("      r\nDOMAIN ERROR")) << s.screen.text();
        s.type("\x0e");
        ASSERT_TRUE(s.wait_for(" r[1] (Trace)")) << s.screen.text();
        s.type("\x1b");  // EP quits the traced function
        ASSERT_TRUE(s.wait_for("      r\nDOMAIN ERROR")) << s.screen.text();
        s.type(")ED foo\r");
        ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
        // the session is one of the windows: Ctrl+N goes there, the window stays open
        s.type("\x0e");
        ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
        s.type("\x10");
        ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
        s.type("\x11");
        ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Function)"); }, nullptr,
                                 5000))
            << s.screen.text();
        s.type("2+2\r7 ⎕OFF\r");
        EXPECT_EQ(s.wait_exit(), 7);
    }
    std::string ini = test_support::temp_root() + "/tavrel_readme_keys_" + std::to_string(getpid()) + ".ini";
    std::string log = test_support::temp_root() + "/tavrel_readme_log_" + std::to_string(getpid()) + ".log";
    {
        std::ofstream f(ini);
        // F5 (virtual key 116) completes; F2 (113) is EP; Alt+I types ⍳ and
        // nothing else of the Alt layout is left
        f << "[AutoComplete]\nCompleteKey1=116\n[KeyboardShortcuts\\keys]\nEP=113\n"
             "[KeyboardShortcuts\\chars]\n0x2373=0x0449\n";
    }
    unlink(log.c_str());
    {
        pty_session s(14, 60, {"INIFILE=" + ini, "LOG_FILE=" + log});
        ASSERT_TRUE(s.wait_ready());
        s.type("alpha←1 ⋄ alps←2\r");
        s.type("al\x1b[15~");
        ASSERT_TRUE(s.wait_for("      al\n        alpha\n        alps\n")) << s.screen.text();
        // an Enter typed ahead runs the line with the name chosen by the first
        s.type("\r\r");
        ASSERT_TRUE(s.wait_for("      alpha\n1\n")) << s.screen.text();
        s.type("\x1bi3\x1br\r");
        ASSERT_TRUE(s.wait_for("      ⍳3\n1 2 3\n")) << s.screen.text();
        s.type(")ED foo\r");
        ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
        s.type(END + "\r⎕←'foo ran'" + "\x1bOQ");
        ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
        s.type("÷0\rfoo\r");
        ASSERT_TRUE(s.wait_for("\nfoo ran\n")) << s.screen.text();
        // errors before do not change the exit code of ⎕OFF
        s.type("⎕OFF\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    std::ifstream kept(log, std::ios::binary);
    EXPECT_TRUE(kept.good()) << log;
    unlink(log.c_str());
    unlink(ini.c_str());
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

const std::string NX = "\xef\xa0\xa4", PV = "\xef\xa0\xa5", RT = "\xef\xa0\xa6", RA = "\xef\xa0\xa7", BK = "\xef\xa0\xa0";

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

// SC asks for the text to find on the bottom row and selects the next
// match; NX and PV move on from it; RP asks for both texts, keeping the one found before, and moves
// on to the next match, which RT then replaces. Escape at a question
// leaves the texts as they were.
TEST(EditorFind, SearchAndReplaceAskForTheirTexts) {
    const std::string SC = "\xef\xa0\xa2", RP = "\xef\xa0\xa3";
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NC ⎕FX 'foo' '⎕←''ab ab''' '⎕←''xab'''\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type(")ED foo\r");
    ASSERT_TRUE(s.wait_for(" foo (Function)")) << s.screen.text();
    s.type(SC);
    ASSERT_TRUE(s.wait_for("Find what:")) << s.screen.text();
    s.type("ab\r");
    // the first match is selected: the caret on its first character (the
    // window shows the lines with their leading blank)
    ASSERT_TRUE(s.wait_for("Line 1, Column 4")) << s.screen.text();
    // NX and PV go on from the match selected
    s.type(NX);
    ASSERT_TRUE(s.wait_for("Line 1, Column 7")) << s.screen.text();
    s.type(PV);
    ASSERT_TRUE(s.wait_for("Line 1, Column 4")) << s.screen.text();
    s.type(RP);
    ASSERT_TRUE(s.wait_for("Find what: ab")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("Replace with:")) << s.screen.text();
    s.type("Q\r");
    ASSERT_TRUE(s.wait_for("Line 1, Column 7")) << s.screen.text();
    s.type(RT);
    ASSERT_TRUE(s.wait_for("⎕←'ab Q'")) << s.screen.text();
    // a cancelled search changes nothing: NX still finds "ab"
    s.type(SC);
    ASSERT_TRUE(s.wait_for("Find what: ab")) << s.screen.text();
    s.type(std::string("\x7f\x7f") + "zz\x1b");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Find what:"); }, nullptr, 5000))
        << s.screen.text();
    s.type(NX);
    ASSERT_TRUE(s.wait_for("Line 2, Column 5")) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_for("      )ED foo\n")) << s.screen.text();
    s.type("foo\r");
    ASSERT_TRUE(s.wait_for("\nab Q\nxab\n")) << s.screen.text();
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

}  // namespace session_typing_test
