// The session's Find on a terminal: I-beam 4454 sets and reads the texts, NX
// and PV find them in the log (wrapping), RT and RA replace in changed
// copies that run like any changed line.
#include <gtest/gtest.h>
#include <string>
#include "session_pty.h"

namespace session_find_test {

namespace {

const std::string UP = "\x1b[A";
const std::string NX = "\xef\xa0\xa4", PV = "\xef\xa0\xa5", RT = "\xef\xa0\xa6", RA = "\xef\xa0\xa7";

TEST(SessionFind, TheIbeamSetsTheTextsThatNextFindsAndReplaceChanges) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("'cab'\r");
    ASSERT_TRUE(s.wait_for("\ncab\n")) << s.screen.text();
    s.type("⍴¨('ab' 'QQ')(4454⌶)1\r");
    ASSERT_TRUE(s.wait_for("\n 0  0\n")) << s.screen.text();
    s.type("⊃4454⌶0\r");
    ASSERT_TRUE(s.wait_for("\nab\n")) << s.screen.text();
    s.type("⊃⌽4454⌶0\r");
    ASSERT_TRUE(s.wait_for("\nQQ\n")) << s.screen.text();
    // from the input line NX wraps to the oldest match: the typed 'cab'
    s.type(NX + RT);
    ASSERT_TRUE(s.wait_for("      'cQQ'\n")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("\ncQQ\n")) << s.screen.text();
    // the changed line ran; its own text is back in the log
    EXPECT_NE(s.screen.find_row("      'cab'"), -1) << s.screen.text();
}

TEST(SessionFind, ARefusedLeftArgumentStoresNeitherText) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("x←('srch' 'repl')(4454⌶)1\r");
    s.pump(200);
    // a bad first item with a good second: the replace text is not stored either
    s.type("(5 'new')(4454⌶)1\r");
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    s.type("('new' 5)(4454⌶)1\r");
    s.pump(200);
    s.type("⊃,/'[',¨(4454⌶0),¨']'\r");
    ASSERT_TRUE(s.wait_for("\n[srch][repl]\n")) << s.screen.text();
}

TEST(SessionFind, PreviousFindsTheNearestOlderLine) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("'one'\r");
    ASSERT_TRUE(s.wait_for("\none\n")) << s.screen.text();
    s.type("'two'\r");
    ASSERT_TRUE(s.wait_for("\ntwo\n")) << s.screen.text();
    s.type("x←(⌽'no')(4454⌶)1\r");
    s.pump(200);
    // PV from the input line: the output line "one" is the nearest older match
    s.type(PV + "X");
    ASSERT_TRUE(s.wait_for("\nXone\n")) << s.screen.text();
}

TEST(SessionFind, ReplaceAllChangesEveryLineAsChangedCopies) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("'ab','-','ab'\r");
    ASSERT_TRUE(s.wait_for("\nab-ab\n")) << s.screen.text();
    s.type("x←('ab' 'xyz')(4454⌶)1\r");
    s.pump(200);
    s.type(RA);
    ASSERT_TRUE(s.wait_for("      'xyz','-','xyz'\nxyz-xyz\n")) << s.screen.text();
    EXPECT_NE(s.screen.find_row("      x←('xyz' 'xyz')(4454⌶)1"), -1) << s.screen.text();
}

}  // namespace

namespace {

TEST(SessionInput, QuoteQuadUnderRtlEndsWithTimeout) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕RTL←1 ⋄ x←⍞\r");
    ASSERT_TRUE(s.wait_for("TIMEOUT", 4000)) << s.screen.text();
    // without a limit ⍞ waits for its answer
    s.type("⎕RTL←0 ⋄ x←⍞\r");
    s.pump(1500);
    s.type("late\r");
    s.type("x\r");
    ASSERT_TRUE(s.wait_for("\nlate\n")) << s.screen.text();
}

}  // namespace

namespace {

TEST(SessionInput, TooManyChangedLinesAskTheInputLimitQuestion) {
    pty_session s(20, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("150 2⍴'ab'\r");
    ASSERT_TRUE(s.wait_for("ab\nab\n")) << s.screen.text();
    s.type("x←('ab' 'xy')(4454⌶)1\r");
    s.pump(200);
    s.type(RA);
    ASSERT_TRUE(s.wait_for("Input Limit: There are too many modified lines")) << s.screen.text();
    s.type("y");  // undo every change
    s.pump(300);
    EXPECT_FALSE(s.screen.contains("xy\n")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("ab\nab\n")) << s.screen.text();
}

// A paste cut short by the limit says how much of it was left out and
// which setting gives more room, whichever way the question is answered.
TEST(SessionInput, APasteCutShortByTheInputLimitSaysWhatWasLeftOut) {
    for (const char* answer : {"n", "y"}) {
        pty_session s(24, 90);
        ASSERT_TRUE(s.wait_ready());
        std::string paste;
        for (int i = 1; i <= 200; i++) paste += "v" + std::to_string(i) + "←" + std::to_string(i) + "\r";
        s.type("\x1b[200~" + paste + "\x1b[201~");
        ASSERT_TRUE(s.wait_for("Input Limit: There are too many modified lines")) << s.screen.text();
        s.type(answer);
        bool undone = *answer == 'y';
        ASSERT_TRUE(s.wait_for(undone ? "every change was undone" : "were not.")) << s.screen.text();
        EXPECT_TRUE(s.screen.contains("INPUT_SIZE=10240")) << s.screen.text();
        // the line refused is lost with the ones after it
        std::string shown = s.screen.text();
        size_t at = shown.find("stopped at its line ");
        ASSERT_NE(at, std::string::npos) << shown;
        long refused = std::stol(shown.substr(at + 20));
        EXPECT_TRUE(s.screen.contains(std::to_string(refused) + " of 200")) << shown;
        if (!undone)
            EXPECT_TRUE(s.screen.contains("its first " + std::to_string(refused - 1) + " lines were pasted, the other " +
                                          std::to_string(201 - refused)))
                << shown;
        s.type("\r");
        s.pump(300);
        s.type("\x03");
        s.pump(300);
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << s.screen.text();
    }
}

// After a paste cut short whose first lines were kept, the caret stands on a
// fresh input line below them: Enter there runs them, and the rest is typed.
TEST(SessionInput, APasteCutShortLeavesTheCaretOnAFreshLineBelowTheLinesKept) {
    pty_session s(24, 90);
    ASSERT_TRUE(s.wait_ready());
    // the comments would swallow a brace typed at the end of a kept line
    std::string paste = "big←{\r";
    for (int i = 1; i <= 200; i++) paste += "a" + std::to_string(i) + "←⍵+" + std::to_string(i) + " ⍝ pad\r";
    paste += "}\r";
    s.type("\x1b[200~" + paste + "\x1b[201~");
    ASSERT_TRUE(s.wait_for("Input Limit: There are too many modified lines")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_for("were not.")) << s.screen.text();
    s.type("\r");
    auto on_fresh_line = [](const pty_screen& sc, const void*) {
        return !sc.contains("INPUT_SIZE") && sc.row > 0 && sc.line(sc.row).empty() && sc.col == 6 &&
               sc.line(sc.row - 1).find("⍝ pad") != std::string::npos;
    };
    ASSERT_TRUE(s.wait_until(on_fresh_line, nullptr, 5000)) << s.screen.row << "," << s.screen.col << "\n"
                                                            << s.screen.text();
    s.type("\r}\r⎕←'NC',⍕⎕NC'big'\r");
    ASSERT_TRUE(s.wait_for("\nNC3\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0) << s.screen.text();
}

// Keys typed past the one the input budget refused are not answers to the
// Input Limit question: it waits for the user's own key.
TEST(SessionInput, KeysTypedAfterARefusalDoNotAnswerTheInputLimitQuestion) {
    pty_session s(20, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("'abc'\r");
    ASSERT_TRUE(s.wait_for("\nabc\n")) << s.screen.text();
    s.type(std::string("\x1b[A\x1b[A") + "1,");   // a log line changed
    s.pump(200);
    s.type("\x1b[B\x1b[B" + std::string(3000, 'x') + "\r");
    ASSERT_TRUE(s.wait_for("Input Limit: There are too many modified lines", 10000)) << s.screen.text();
    size_t mark = s.screen.raw.size();
    s.pump(500);
    EXPECT_EQ(s.screen.raw.find('\a', mark), std::string::npos) << "no bell for the keys dropped";
    EXPECT_TRUE(s.screen.contains("Input Limit")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Input Limit"); }, nullptr, 5000))
        << s.screen.text();
    s.type("⎕←'MARK',⍕2+2\r");
    ASSERT_TRUE(s.wait_for("\nMARK4\n", 10000)) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("VALUE ERROR")) << s.screen.text();
}

}  // namespace

namespace {

TEST(SessionPaste, ABracketedPasteOfSeveralLinesWaitsAsChangedLinesThenRuns) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    EXPECT_NE(s.screen.raw.find("\x1b[?2004h"), std::string::npos) << "pastes are asked for bracketed";
    s.type("\x1b[200~a←1\rb←2\n'x',⍕a+b\x1b[201~");
    // the further lines stand at the prompt's indent, as input
    ASSERT_TRUE(s.wait_for("      a←1\n      b←2\n      'x',⍕a+b\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("x3")) << "nothing runs before Enter";
    s.type("\r");
    ASSERT_TRUE(s.wait_for("\nx3\n")) << s.screen.text();
    // a paste into the middle of a typed line: its tail follows the last pasted line
    s.type("1+2" + std::string("\x1b[D") + "\x1b[200~0\r3+\x1b[201~");
    ASSERT_TRUE(s.wait_for("      1+0\n      3+2\n")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("      1+0\n1\n      3+2\n5\n")) << s.screen.text();
}

}  // namespace

namespace {

TEST(SessionSelect, ShiftMovesSelectAndCutDeletesInAChangedCopy) {
    pty_session s(16, 70);
    ASSERT_TRUE(s.wait_ready());
    s.type("'abcdef'\r");
    ASSERT_TRUE(s.wait_for("\nabcdef\n")) << s.screen.text();
    int row = s.screen.find_row("'abcdef'") + 1;
    s.type(UP);
    s.pump(100);
    size_t before = s.screen.raw.size();
    s.type("\x1b[1;2D\x1b[1;2D");  // Shift+Left twice from the end of the line
    s.pump(200);
    EXPECT_NE(s.screen.raw.find("\x1b[", before), std::string::npos);
    EXPECT_NE(s.screen.raw.substr(before).find("7m"), std::string::npos) << "the selection shows in reverse video";
    s.type("\x1b[3;2~");  // Shift+Delete: cut the selection
    auto cut = [](const pty_screen& sc, const void* r) { return sc.line(*static_cast<const int*>(r)) == "abcd"; };
    ASSERT_TRUE(s.wait_until(cut, &row, 3000)) << s.screen.text();
}

}  // namespace

namespace {

TEST(SessionCompletion, TheCompleteKeyOpensTheListAndAcceptsTheChosenName) {
    pty_session s(16, 70, {"AutoComplete\\CompleteKey1=9"});  // Tab
    ASSERT_TRUE(s.wait_ready());
    s.type("alpha←1 ⋄ alps←2 ⋄ beta←3\r");
    s.pump(200);
    s.type("x←al\t");
    ASSERT_TRUE(s.wait_for("      x←al\n          alpha")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("\n          alps")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("beta ")) << s.screen.text();
    s.type("\x1b[B\t");  // Down to alps, accept
    ASSERT_TRUE(s.wait_for("      x←alps\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("alpha\n")) << "the list is gone" << s.screen.text();
    s.type("\r10×x\r");
    ASSERT_TRUE(s.wait_for("\n20\n")) << s.screen.text();
    // the choice is remembered: the list opens on alps; Escape closes it
    s.type("al\t");
    s.pump(200);
    s.type("\x1b");
    s.pump(300);
    s.type("\t");
    s.pump(300);
    s.type("\r");  // Enter accepts the chosen name
    s.pump(300);
    s.type("\r");
    ASSERT_TRUE(s.wait_for("      alps\n2\n")) << s.screen.text();
}

}  // namespace

}  // namespace session_find_test
