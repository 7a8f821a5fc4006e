// The session on a terminal, driven from outside through a pseudo-terminal:
// lines typed and edited run, earlier lines run again, recall, Ctrl+C,
// deleting log lines, resizing, the log file and the routing of results.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace session_terminal_test {

namespace {

const std::string UP = "\x1b[A", DOWN = "\x1b[B", LEFT = "\x1b[D", RIGHT = "\x1b[C";
const std::string BK = "\xef\xa0\xa0", FD = "\xef\xa0\x9f";  // U+F820 and U+F81F

std::string temp_name(const char* stem) {
    return (test_support::temp_root() + "/tavrel_session_") + stem + "_" + std::to_string(getpid());
}

bool file_exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

TEST(SessionTerminal, TypedAndEditedLinesRunAndResultsShowInThePane) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    // the pane is painted: the screen is cleared first, the caret at the prompt
    EXPECT_NE(s.screen.raw.find("\x1b[2J"), std::string::npos);
    s.type("12+3" + LEFT + LEFT + LEFT + "\x7f" + "\r");  // caret after 1, Backspace: 2+3
    ASSERT_TRUE(s.wait_for("      2+3")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("\n5\n")) << s.screen.text();
    s.type("'abc',⍳3\r");
    ASSERT_TRUE(s.wait_for("abc 1 2 3")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(SessionTerminal, OldLinesRunAgainChangedOnesOldestFirstAndKeepTheirText) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("10+1\r");
    ASSERT_TRUE(s.wait_for("\n11\n")) << s.screen.text();
    s.type("20+2\r");
    ASSERT_TRUE(s.wait_for("\n22\n")) << s.screen.text();
    // Enter on the unchanged old line runs it
    s.type(UP + UP + UP + UP + "\r");
    ASSERT_TRUE(s.wait_for("11\n      20+2\n22\n      10+1\n11\n")) << s.screen.text();
    // change both old lines (10+1 → 10+5, 20+2 → 20+7), Enter elsewhere
    int r1 = s.screen.find_row("10+1");
    ASSERT_GE(r1, 0);
    s.type(UP + UP + UP + UP + UP + UP + "\x1b[F" + "\x7f" "5" + DOWN + DOWN + "\x1b[F" + "\x7f" "7" + DOWN + DOWN + DOWN + "\r");
    ASSERT_TRUE(s.wait_for("      10+5\n15\n      20+7\n27\n")) << s.screen.text();
    // the changed lines show their earlier text again
    EXPECT_EQ(s.screen.line(r1), "      10+1");
    EXPECT_NE(s.screen.find_row("      20+2"), -1);
}

TEST(SessionTerminal, BackwardAndForwardRecallAndALineRunTwiceIsStoredOnce) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type("2+2\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
    s.type("2+2\r");
    ASSERT_TRUE(s.wait_for("\n4\n      2+2\n4\n")) << s.screen.text();
    // the typed text comes back after stepping back and forward
    s.type("abc" + BK + BK);
    ASSERT_TRUE(s.wait_for("4\n      1+1\n")) << s.screen.text();  // one step over the single 2+2
    s.type(FD + FD);
    ASSERT_TRUE(s.wait_for("4\n      abc\n")) << s.screen.text();
    s.type(BK + "\r");
    ASSERT_TRUE(s.wait_for("      2+2\n4\n      2+2\n4\n      2+2\n4\n")) << s.screen.text();
}

TEST(SessionTerminal, CtrlCStopsALoopAndKeepsAHalfTypedLine) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("{⍵:∇⍵ ⋄ 0}1\r");
    s.pump(400);
    s.type("\x03");
    ASSERT_TRUE(s.wait_for("INTERRUPT")) << s.screen.text();
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type("half typed");
    ASSERT_TRUE(s.wait_for("      half typed")) << s.screen.text();
    s.type("\x03");
    s.pump(300);
    s.type("3+3\r");
    ASSERT_TRUE(s.wait_for("      half typed\n      3+3\n6\n")) << s.screen.text();
}

// The line discipline discards the pane's output not yet read when it takes
// Ctrl+C: the pane is painted whole after it, what was discarded with the rest.
TEST(SessionTerminal, OutputDiscardedWithCtrlCIsPaintedAgain) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("1+41\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    int prompt_row = s.screen.find_row("42") + 1;
    s.type("lost");
    // its echo waits unread, and goes as the line discipline would drop it
    struct pollfd p = {s.master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(tcflush(s.master, TCIFLUSH), 0);
    s.type("\x03");
    // the half-typed line stays, and the caret goes to a new prompt below it
    struct at {
        int row, col;
    } next{prompt_row + 1, 6};
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void* c) {
        const at* w = static_cast<const at*>(c);
        return sc.row == w->row && sc.col == w->col;
    }, &next, 5000)) << s.screen.text();
    EXPECT_EQ(s.screen.line(prompt_row), "      lost") << s.screen.text();
}

TEST(SessionTerminal, OutputBeforeALongComputationIsShownAtOnce) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕←'first' ⋄ ⎕←'second' ⋄ ⎕DL 3\r");
    // shown while the delay still runs, not when the prompt comes back
    ASSERT_TRUE(s.wait_for("\nfirst\nsecond\n", 1500)) << s.screen.text();
}

// Output just before work that neither outputs nor waits is painted while
// the work runs: at its next line or dfn round.
TEST(SessionTerminal, OutputBeforeWorkThatNeverEndsIsShownWhileItRuns) {
    const char* works[] = {
        "spin",             // a loop of lines in a traditional function
        "{⍵:∇⍵ ⋄ 0}1",      // a dfn calling itself for ever
        "≢{⍵}⍣{0}⊢0",       // an operator that never stops
    };
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'spin' ':While 1' ':EndWhile' ⋄ 'fixed'\r");
    ASSERT_TRUE(s.wait_for("\nfixed\n")) << s.screen.text();
    int n = 0;
    for (const char* w : works) {
        std::string mark = "mark" + std::to_string(++n);
        s.type("⎕←'" + mark + "a' ⋄ ⎕←'" + mark + "b' ⋄ " + w + "\r");
        ASSERT_TRUE(s.wait_for("\n" + mark + "a\n" + mark + "b\n", 5000)) << w << "\n" << s.screen.text();
        s.type("\x03");
        ASSERT_TRUE(s.wait_for("INTERRUPT", 10000)) << w << "\n" << s.screen.text();
        s.type("1+" + std::to_string(n) + "\r");
        ASSERT_TRUE(s.wait_for("\n" + std::to_string(n + 1) + "\n")) << w << "\n" << s.screen.text();
    }
}

// While another thread keeps running, a line's result shows without waiting
// for the next key.
TEST(SessionTerminal, AResultShowsWhileAnotherThreadRuns) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'spin x' ':While 1' ':EndWhile' ⋄ 'fixed'\r");
    ASSERT_TRUE(s.wait_for("\nfixed\n")) << s.screen.text();
    s.type("{}spin&0 ⋄ 'started'\r");
    ASSERT_TRUE(s.wait_for("\nstarted\n")) << s.screen.text();
    s.type("6×7\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    s.type("7×8\r");  // typed alone, once the line before is done
    ASSERT_TRUE(s.wait_for("\n56\n")) << s.screen.text();
    s.type("⎕TKILL ⎕TNUMS~0\r");
    s.type("⍴⎕TNUMS\r");
    ASSERT_TRUE(s.wait_for("\n1\n")) << s.screen.text();
}

TEST(SessionTerminal, ALineLongerThanTheHistoryCopyRunsWhole) {
    pty_session s(20, 60);
    ASSERT_TRUE(s.wait_ready());
    std::string ones;
    for (int i = 0; i < 1101; i++) ones += "1 ";
    // typed key by key, then pasted in brackets: 2205 characters each time
    s.type("x←" + ones + "1\r");
    s.type("⍴x\r");
    ASSERT_TRUE(s.wait_for("\n1102\n", 10000)) << s.screen.text();
    s.type("\x1b[200~y←" + ones + "2\x1b[201~\r");
    s.type("(⍴y),¯1↑y\r");
    ASSERT_TRUE(s.wait_for("\n1102 2\n", 10000)) << s.screen.text();
}

// A line far past what the input budget would hold beside other changed
// lines runs whole: typed in one burst without brackets, and pasted.
TEST(SessionTerminal, ALineLongerThanTheInputBudgetRunsWhole) {
    pty_session s(30, 100);
    ASSERT_TRUE(s.wait_ready());
    for (size_t n : {2537u, 3000u}) {
        std::string xs(n, 'x');
        s.type("⍴'" + xs + "'\r");
        ASSERT_TRUE(s.wait_for("\n" + std::to_string(n) + "\n", 10000)) << s.screen.text();
        s.type("\x1b[200~⍴'" + xs + "y'\x1b[201~\r");
        ASSERT_TRUE(s.wait_for("\n" + std::to_string(n + 1) + "\n", 10000)) << s.screen.text();
    }
    s.type("⎕←'MARK',⍕2+2\r");
    ASSERT_TRUE(s.wait_for("\nMARK4\n", 10000)) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("Input Limit")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("ERROR")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

TEST(SessionTerminal, UserCharacterKeysTypeAplCharacters) {
    std::string ini = temp_name("ini") + ".ini";
    {
        std::ofstream f(ini);
        // Alt+I types ⍳ (0x2373), Alt+Shift+R types ⍴ (9076) given in decimal
        f << "[KeyboardShortcuts\\chars]\n0x2373=0x0449\n9076=1362\n";
    }
    pty_session s(10, 40, {}, {"INIFILE=" + ini});
    ASSERT_TRUE(s.wait_ready());
    s.type("2 3\x1bR\x1bi5\r");
    ASSERT_TRUE(s.wait_for("      2 3⍴⍳5\n1 2 3\n4 5 1\n")) << s.screen.text();
    unlink(ini.c_str());
}

TEST(SessionTerminal, QuoteQuadInputIsWhatFollowsThePrompt) {
    pty_session s(12, 40);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍞←'Name: ' ⋄ x←⍞\r");
    ASSERT_TRUE(s.wait_for("\nName:"));
    s.type("Bob\r");
    ASSERT_TRUE(s.wait_for("Name: Bob\n"));
    s.type("⍴x\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
}

TEST(SessionTerminal, TypedAndRunLinesAreColouredOutputIsNot) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("'txt' ⍝ note");
    ASSERT_TRUE(s.wait_for("'txt' ⍝ note"));
    s.pump(100);
    // the string in yellow, the comment in green while it is typed
    EXPECT_NE(s.screen.raw.find("\x1b[0;33m'txt'"), std::string::npos);
    EXPECT_NE(s.screen.raw.find("\x1b[0;32m⍝"), std::string::npos);
    s.type("\r");
    ASSERT_TRUE(s.wait_for("\ntxt\n"));
    // the result is output: plain
    size_t at = s.screen.raw.rfind("txt");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(s.screen.raw.substr(0, at).rfind("\x1b[0m"), std::string::npos);
    EXPECT_GT(s.screen.raw.substr(0, at).rfind("\x1b[0m"), s.screen.raw.substr(0, at).rfind("\x1b[0;3"));
}

TEST(SessionTerminal, PageKeysScrollTheLogAndTypingComesBackToTheInputLine) {
    pty_session s(8, 40);
    ASSERT_TRUE(s.wait_ready());
    s.type("⍪⍳30\r");
    ASSERT_TRUE(s.wait_for("\n30\n")) << s.screen.text();
    EXPECT_EQ(s.screen.find_row("      ⍪⍳30"), -1);  // scrolled out of the window
    s.type("\x1b[5~\x1b[5~\x1b[5~\x1b[5~");
    ASSERT_TRUE(s.wait_for("      ⍪⍳30\n 1\n")) << s.screen.text();
    // Ctrl+End goes back to the input line
    s.type("\x1b[1;5F");
    ASSERT_TRUE(s.wait_for("\n30\n")) << s.screen.text();
    s.type("'back'\r");
    ASSERT_TRUE(s.wait_for("\nback\n")) << s.screen.text();
}

TEST(SessionTerminal, CtrlDeleteDeletesALogLine) {
    pty_session s(20, 60, {}, {"CONFIRM_SESSION_DELETE=0"});
    ASSERT_TRUE(s.wait_ready());
    s.type("'first'\r");
    ASSERT_TRUE(s.wait_for("\nfirst\n")) << s.screen.text();
    s.type("'second'\r");
    ASSERT_TRUE(s.wait_for("\nsecond\n")) << s.screen.text();
    s.type(UP + UP + UP + "\x1b[3;5~");  // the line "first"
    auto gone = [](const pty_screen& sc, const void*) {
        for (int r = 0; r < sc.rows; r++)
            if (sc.line(r) == "first") return false;
        return true;
    };
    ASSERT_TRUE(s.wait_until(gone, nullptr, 3000)) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("      'first'\n      'second'\nsecond\n")) << s.screen.text();
}

TEST(SessionTerminal, CtrlDeleteAsksFirstByDefault) {
    pty_session s(10, 120);
    ASSERT_TRUE(s.wait_ready());
    s.type("'first'\r");
    ASSERT_TRUE(s.wait_for("\nfirst\n"));
    s.type(UP + "\x1b[3;5~");
    ASSERT_TRUE(s.wait_for("Are you sure you want to do this?")) << s.screen.text();
    s.type("n");  // No: nothing changes
    s.pump(300);
    EXPECT_TRUE(s.screen.contains("      'first'\nfirst\n")) << s.screen.text();
    s.type("\x1b[3;5~");
    ASSERT_TRUE(s.wait_for("Are you sure you want to do this?")) << s.screen.text();
    s.type("y");
    auto gone = [](const pty_screen& sc, const void*) {
        for (int r = 0; r < sc.rows; r++)
            if (sc.line(r) == "first") return false;
        return true;
    };
    ASSERT_TRUE(s.wait_until(gone, nullptr, 3000)) << s.screen.text();
}

TEST(SessionTerminal, AResizeRepaintsAndSetsThePrintWidthWithAutoPw) {
    pty_session s(15, 60, {}, {"auto_pw=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕PW\r");
    ASSERT_TRUE(s.wait_for("\n76\n")) << s.screen.text();
    s.resize(15, 30);
    kill(s.pid, SIGWINCH);
    s.pump(300);
    s.type("⎕PW\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    s.resize(15, 100);
    kill(s.pid, SIGWINCH);
    s.pump(300);
    s.type("⎕PW\r");
    ASSERT_TRUE(s.wait_for("\n100\n")) << s.screen.text();
}

TEST(SessionTerminal, WaitingForInputTakesNoProcessorTime) {
    pty_session s(10, 40);
    ASSERT_TRUE(s.wait_ready());
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    auto cpu = [&] {
        std::ifstream f("/proc/" + std::to_string(s.pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t p = all.rfind(')');
        std::string rest = all.substr(p + 2);
        long v[20] = {};
        sscanf(rest.c_str(), "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &v[0], &v[1]);
        return v[0] + v[1];
    };
    long before = cpu();
    s.pump(1000);
    EXPECT_LE(cpu() - before, 2);  // clock ticks
}

TEST(SessionTerminal, ResultsGoToARedirectedStandardOutput) {
    std::string out = temp_name("stdout");
    {
        pty_session s(10, 40, {}, {}, out.c_str());
        ASSERT_TRUE(s.wait_ready());
        s.type("6×7\r");
        s.pump(500);
        s.type("'ab'\r1÷0\r");
        // the prompt stays with the session: the caret stands after it
        ASSERT_TRUE(s.wait_for("      1÷0\n")) << s.screen.text();
        ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.row == 3 && sc.col == 6; }, nullptr, 5000))
            << s.screen.row << "," << s.screen.col;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
        EXPECT_FALSE(s.screen.contains("42"));
    }
    std::ifstream f(out);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // results and errors, lines ending in line feeds, no prompts
    EXPECT_EQ(all, "42\nab\nDOMAIN ERROR: Divide by zero\n      1÷0\n       ∧\n");
    unlink(out.c_str());
}

TEST(SessionTerminal, ConsoleModeStaysWithTheSwitch) {
    pty_session s(10, 40, {"-C"});
    s.type("2+2\n");
    ASSERT_TRUE(s.wait_for("4")) << s.screen.text();
    EXPECT_EQ(s.screen.raw.find("\x1b[2J"), std::string::npos);
    s.type(")off\n");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Console mode on a terminal reads keys as the session does: Up and Left
// do nothing there, Backspace rubs out, Enter ends the line.
TEST(SessionTerminal, ConsoleModeOnATerminalDecodesItsKeys) {
    pty_session s(10, 40, {"-C"});
    s.type("1+1\n");
    // the prompt shows once the keys are read raw
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.contains("\n2\n") && sc.col == 6; },
                             nullptr, 5000))
        << s.screen.text();
    s.type("2+2\x1b[A\x1b[D\x7f" "3\r");
    ASSERT_TRUE(s.wait_for("\n5\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("ERROR")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A console read from a keyboard cannot offer a refused line again: a dfn
// line with its quote left open is left out and the dfn stays open, its
// next lines its statements; an opening line with its quote left open skips
// the lines up to its brace, and says so. A system command runs in both.
TEST(SessionTerminal, ConsoleModeOnATerminalKeepsADfnOpenWithoutALineItCannotRead) {
    pty_session s(40, 70, {"-C"});
    s.type("f←{\r");
    s.type("'abc\r");
    ASSERT_TRUE(s.wait_for("open quote error\n      'abc\nThat line is left out; the dfn is still open:\n      f←{\n"))
        << s.screen.text();
    s.type("n←42\r");
    s.type(")fns\r");
    ASSERT_TRUE(s.wait_for("\n      )fns\n")) << s.screen.text();
    s.type("⍵+n\r");
    s.type("}⋄'after'\r");
    ASSERT_TRUE(s.wait_for("\nafter\n")) << s.screen.text();
    s.type("(⎕NC 'n'),f 1\r");
    ASSERT_TRUE(s.wait_for("\n0 43\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("SYNTAX ERROR")) << s.screen.text();
    s.type("g←{s←'abc\r");
    ASSERT_TRUE(s.wait_for("      g←{s←'abc\nThe lines up to this dfn's closing brace are skipped\n")) << s.screen.text();
    s.type("m←7\r");
    s.type("}\r");
    s.type("(⎕NC 'm'),1+1\r");
    ASSERT_TRUE(s.wait_for("\n0 2\n")) << s.screen.text();
    s.type("h←{s←'abc\r");
    s.type("m←7\r");
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0) << s.screen.text();
}

// Ctrl+D on an empty line of a console session at a terminal ends its input
// with EOF INTERRUPT: reported at the prompt, taken by a trap in a function
// reading ⍞; either way the session ends at its next read, with exit code 2.
TEST(SessionTerminal, ConsoleModeOnATerminalEndsItsInputWithEOFInterrupt) {
    struct { const char* line; const char* shown; } cases[] = {
        {"", "\nEOF INTERRUPT\n"},
        {"f\r", "\ncaught1005\n"},
    };
    for (const auto& c : cases) {
        pty_session s(10, 80, {"-C"});
        s.type("1+1\n");
        ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.contains("\n2\n") && sc.col == 6; },
                                 nullptr, 5000))
            << s.screen.text();
        s.type("⎕←⎕FX 'r←f;⎕TRAP' '⎕TRAP←1005 ''C'' ''→end''' 'r←⍞' 'end:r←''caught'',⍕⎕EN'\r");
        ASSERT_TRUE(s.wait_for("\nf\n")) << s.screen.text();
        s.type(std::string(c.line) + "\x04");
        ASSERT_TRUE(s.wait_for(c.shown)) << s.screen.text();
        EXPECT_EQ(s.wait_exit(), 2) << s.screen.text();
    }
}

// In a dfn inside a dfn, the one named as still open is the inner one;
// once it closes, the outer one is.
TEST(SessionTerminal, ConsoleModeOnATerminalNamesTheInnermostOpenDfn) {
    pty_session s(40, 70, {"-C"});
    s.type("n←{\r");
    s.type("a←{\r");
    s.type("'x\r");
    ASSERT_TRUE(s.wait_for("      'x\nThat line is left out; the dfn is still open:\n      a←{\n")) << s.screen.text();
    s.type("⍵+2\r");
    s.type("}\r");
    s.type("'y\r");
    ASSERT_TRUE(s.wait_for("      'y\nThat line is left out; the dfn is still open:\n      n←{\n")) << s.screen.text();
    s.type("a ⍵\r");
    s.type("}\r");
    s.type("n 1\r");
    ASSERT_TRUE(s.wait_for("\n3\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0) << s.screen.text();
}

TEST(SessionTerminal, TheLogIsKeptBetweenRunsAndADamagedFileIsReplaced) {
    std::string base = temp_name("log");
    std::string file = base + ".tlf";
    unlink(file.c_str());
    {
        pty_session s(10, 40, {}, {"LOG_FILE=" + base});
        ASSERT_TRUE(s.wait_ready());
        s.type("'kept line'\r");
        ASSERT_TRUE(s.wait_for("\nkept line\n")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    ASSERT_TRUE(file_exists(file));
    {
        pty_session s(10, 40, {}, {"LOG_FILE=" + base});
        ASSERT_TRUE(s.wait_ready());
        s.pump(300);
        // the loaded lines sit above the first line of this run
        s.type(UP + UP);
        ASSERT_TRUE(s.wait_for("kept line")) << s.screen.text();
        s.type(DOWN + DOWN + ")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    // a damaged file: never a crash, and a good file replaces it
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        const unsigned char bad[] = {0xAA, 0x07, 2, 0, 164, 0, 0, 0, 5, 0, 0, 0, 9, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        f.write(reinterpret_cast<const char*>(bad), sizeof bad);
    }
    {
        pty_session s(10, 60, {}, {"LOG_FILE=" + base, "TAVREL_NOPOPUPS=1"});
        ASSERT_TRUE(s.wait_ready());
        s.pump(300);
        s.type("'fresh'\r");
        ASSERT_TRUE(s.wait_for("\nfresh\n")) << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    std::ifstream f(file, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_GE(all.size(), 12u);
    EXPECT_EQ((unsigned char)all[4], 164);
    unlink(file.c_str());
    // LOG_FILE_INUSE=0 writes no log, and the null device makes no file
    {
        pty_session s(10, 40, {}, {"LOG_FILE=" + base, "LOG_FILE_INUSE=0"});
        ASSERT_TRUE(s.wait_ready());
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_FALSE(file_exists(file));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    {
        pty_session s(10, 40, {}, {"LOG_FILE=NUL"});
        ASSERT_TRUE(s.wait_ready());
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
    EXPECT_FALSE(file_exists(std::string(cwd) + "/NUL.tlf"));
    EXPECT_FALSE(file_exists(std::string(cwd) + "/nul.tlf"));
}

// The log kept through a crash: a system error, a fault in the interpreter,
// an abort, the terminal hanging up and a kill each leave the log file
// holding the lines of the run.
TEST(SessionTerminal, TheLogIsKeptThroughACrash) {
    std::string base = temp_name("crashlog");
    std::string file = base + ".tlf";
    // the log's lines are kept as 32-bit characters
    auto holds = [&](const std::string& ascii) {
        std::ifstream f(file, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::string wide;
        for (char c : ascii) wide += std::string(1, c) + std::string(3, '\0');
        return all.find(wide) != std::string::npos;
    };
    const struct {
        const char* name;
        int signal;  // 0: the system error I-beam
    } crashes[] = {{"syserror", 0}, {"segv", SIGSEGV}, {"abort", SIGABRT}, {"hangup", SIGHUP}, {"term", SIGTERM}};
    for (const auto& c : crashes) {
        unlink(file.c_str());
        pty_session s(10, 50, {}, {"LOG_FILE=" + base});
        ASSERT_TRUE(s.wait_ready());
        std::string line = std::string("'before the ") + c.name + "'";
        s.type(line + "\r");
        ASSERT_TRUE(s.wait_for(std::string("\nbefore the ") + c.name + "\n")) << s.screen.text();
        if (c.signal == 0) s.type("1300⌶5\r");
        // as a fault would, on the interpreter's own thread
        else syscall(SYS_tgkill, s.pid, s.pid, c.signal);
        s.wait_exit();
        EXPECT_EQ(s.pid, -1) << c.name;
        EXPECT_TRUE(holds(line)) << c.name;
    }
    unlink(file.c_str());
}

// A message box taller than the pane shows its start and a row that says
// which rows show; Up, Down and the page keys scroll it, Enter answers.
// A thread whose delay ends while the prompt waits for keys runs on at once,
// its delays as long as asked.
TEST(SessionTerminal, AThreadInADelayRunsOnWhileThePromptWaitsForKeys) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'g x' 'T←⍬' ':For i :In ⍳3' 'T,←⎕DL 0.2' ':EndFor' '⎕←⌽''enod'''\r");
    s.type("z←g&0\r");
    ASSERT_TRUE(s.wait_for("done\n")) << s.screen.text();
    s.type("(⍴T),∧/T<0.5\r");
    ASSERT_TRUE(s.wait_for("\n3 1\n")) << s.screen.text();
}

// A half-typed line stays whole while a thread waits out its delay: the
// thread runs once the line is entered.
TEST(SessionTerminal, AHalfTypedLineIsKeptWhileAThreadsDelayEnds) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'h x' '⎕DL 0.3' '⎕←''late'''\r");
    s.type("z←h&0\r");
    s.type("20+");
    ASSERT_TRUE(s.wait_for("      20+")) << s.screen.text();
    s.pump(800);
    s.type("5\r");
    ASSERT_TRUE(s.wait_for("\n25\n")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("late")) << s.screen.text();
}

// A thread's output while the prompt waits goes above the input line, which
// comes back under it with its prompt and whatever was typed, caret and all.
TEST(SessionTerminal, AThreadsOutputAtThePromptGoesAboveTheInputLine) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'h x' '⎕DL 0.3' '⎕←⌽x'\r");
    s.type("z←h&'kcit'\r");
    auto below_output = [](const pty_screen& sc, const void* word) {
        int r = sc.find_row(static_cast<const char*>(word));
        return r >= 0 && sc.line(r) == static_cast<const char*>(word) && sc.row == r + 1 && sc.col == 6;
    };
    ASSERT_TRUE(s.wait_until(below_output, "tick", 5000)) << s.screen.text();
    s.type("2+2\r");
    ASSERT_TRUE(s.wait_for("\ntick\n      2+2\n4\n")) << s.screen.text();
    // half-typed: the output shows at once, the line stays as typed
    s.type("z←h&'etal'\r");
    s.type("20+" + LEFT);
    ASSERT_TRUE(s.wait_for("      20+")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("\nlate\n      20+\n")) << s.screen.text();
    s.type("1" + RIGHT + "5\r");
    ASSERT_TRUE(s.wait_for("\n      201+5\n206\n")) << s.screen.text();
}

// A thread that stops while a line is half-typed takes the session: the
// typed text comes back at its prompt, caret and all, and is entered there;
// the prompt the session returns to afterwards is empty.
TEST(SessionTerminal, AThreadThatStopsWhileALineIsHalfTypedGetsTheLineAtItsPrompt) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'e x' '⎕DL 0.3' '÷0'\r");
    s.type("z←e&0\r");
    s.type("7×");
    ASSERT_TRUE(s.wait_for("      7×")) << s.screen.text();
    auto typed_at_prompt = [](const pty_screen& sc, const void*) {
        int r = sc.find_row("DOMAIN ERROR");
        return r >= 0 && sc.row > r && sc.line(sc.row) == "      7×" && sc.col == 8;
    };
    ASSERT_TRUE(s.wait_until(typed_at_prompt, nullptr, 5000)) << s.screen.text();
    s.type("5\r");
    ASSERT_TRUE(s.wait_for("\n      7×5\n35\n")) << s.screen.text();
    s.type("→\r");
    auto prompt_after_branch = [](const pty_screen& sc, const void*) {
        int r = sc.find_row("      →");
        return r >= 0 && sc.row == r + 1 && sc.col == 6;
    };
    ASSERT_TRUE(s.wait_until(prompt_after_branch, nullptr, 5000)) << s.screen.text();
    s.type("'back'\r");
    ASSERT_TRUE(s.wait_for("\n35\n      →\n      'back'\nback\n")) << s.screen.text();
}

TEST(SessionTerminal, AMessageBoxTallerThanThePaneShowsItsStartAndScrolls) {
    const std::string PGDN = "\x1b[6~", PGUP = "\x1b[5~";
    pty_session s(24, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("t←∊(⍕¨⍳40),¨⊂⎕UCS 13 10 ⋄ 'M'⎕WC'MsgBox' 'Cap' t ⋄ ⎕DQ'M'\r");
    ASSERT_TRUE(s.wait_for("-- 1-23 of 40, Up/Down --")) << s.screen.text();
    EXPECT_EQ(s.screen.line(0), "1");
    EXPECT_EQ(s.screen.line(22), "23");
    s.type(DOWN);
    ASSERT_TRUE(s.wait_for("-- 2-24 of 40, Up/Down --")) << s.screen.text();
    EXPECT_EQ(s.screen.line(0), "2");
    s.type(PGDN);
    ASSERT_TRUE(s.wait_for("-- 18-40 of 40, Up/Down --")) << s.screen.text();
    EXPECT_EQ(s.screen.line(0), "18");
    EXPECT_EQ(s.screen.line(22), "40");
    s.type(PGUP + UP);
    ASSERT_TRUE(s.wait_for("-- 1-23 of 40, Up/Down --")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Up/Down"); }, nullptr, 5000))
        << s.screen.text();
    s.type("2+2\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
}

}  // namespace

}  // namespace session_terminal_test
