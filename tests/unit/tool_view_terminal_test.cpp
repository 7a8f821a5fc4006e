// Tool windows on a terminal, driven through a pseudo-terminal: docked by
// name from ⎕SE they come up as views (caption on the top row, controls as
// rows); TB and BT walk them with the session; Escape goes back. ⎕NQ queues
// the request for ⎕SE, which runs it as the session waits at the prompt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "../../platform/registry/registry.h"
#include "../../session/langbar_reset.h"
#include "session_pty.h"
#include "temp_root.h"

namespace tool_view_terminal_test {

namespace {

const std::string TB = "\xef\xa0\x82", BT = "\xef\xa0\x83", ESC = "\x1b";

std::string dock(const std::string& name) { return "⎕NQ'⎕SE' 'DockSessionItem' '" + name + "'\r"; }

// Waits until the top row starts with the text (a view's caption).
bool wait_caption(pty_session& s, const std::string& caption) {
    return s.wait_until(
        [](const pty_screen& sc, const void* c) { return sc.line(0).rfind(*static_cast<const std::string*>(c), 0) == 0; },
        &caption, 5000);
}

void end(pty_session& s) {
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

TEST(ToolViewTerminal, TheSIstackListsTheSuspendedLinesAndRefusesATallStack) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'g' '1' '÷0'\r");
    s.type("g\r");
    ASSERT_TRUE(s.wait_for("g[2] ÷0")) << s.screen.text();
    s.type(dock("SIstack"));
    ASSERT_TRUE(wait_caption(s, " SIstack (Tid:0)")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("g[2]*")) << s.screen.text();
    EXPECT_EQ(s.screen.line(1).find("g[2]*"), 2u) << s.screen.text();  // after "#."
    // Escape gives the screen back; the stack grows past what is listed
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("0⍴⎕FX 'r n' '→(n>0)/3' '÷0' 'r n-1'\r");
    s.type("r 300\r");
    ASSERT_TRUE(s.wait_for("r[2] ÷0")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " SIstack")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Stack too large to list")) << s.screen.text();
    EXPECT_EQ(s.screen.line(2), "");
    // the stack cut back below the limit is listed again at the next prompt
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("r 300")) << s.screen.text();
    s.type(")reset\r");
    ASSERT_TRUE(s.wait_for(")reset")) << s.screen.text();
    s.type("g\r");
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " SIstack")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("g[2]*")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for(")reset")) << s.screen.text();
    end(s);
}

// A form's event queued before it stays queued for ⎕DQ: the form is still there.
TEST(ToolViewTerminal, ThreadsShowsItsColumnTitlesAndAnIdleThread) {
    pty_session s(24, 100);
    ASSERT_TRUE(s.wait_ready());
    s.type("f←⎕NEW'Form'(⊂'Visible' 0) ⋄ ⎕NQ f 'Close' ⋄ " + dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("(no stack)")) << s.screen.text();
    std::string titles = s.screen.line(1);
    size_t at = 0;
    for (const char* t : {"Tid", "Location", "State", "Flags", "Treq"}) {
        size_t k = titles.find(t, at);
        ASSERT_NE(k, std::string::npos) << t << " in " << titles;
        at = k;
    }
    EXPECT_EQ(s.screen.line(2).rfind("Tid:0 ", 0), 0u) << s.screen.text();
    // Down selects the first row, which shows in reverse video
    s.type("\x1b[B");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.raw.find("\x1b[0;7mTid:0") != std::string::npos; },
                             nullptr, 5000)) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕NC'f'\r");
    ASSERT_TRUE(s.wait_for("\n9\n")) << s.screen.text();
    end(s);
}

// Every thread shows where it stands: a waiting thread its pendent line, a
// thread in ⎕TGET the tokens it asked for, the session's suspended function
// with its mark before the name.
TEST(ToolViewTerminal, ThreadsShowEveryThreadsLineAndRequestedTokens) {
    pty_session s(24, 120);
    ASSERT_TRUE(s.wait_ready());
    s.type("z←⎕FX'g y' '⎕DL 5' ⋄ z←⎕FX'h y' 'z←⎕TGET 5 7' ⋄ z←⎕FX'k' '1' '÷0' ⋄ z←⎕FX'd←{' '⎕DL 5' '}'\r");
    s.type("a←g&0 ⋄ b←g&0 ⋄ c←h&0 ⋄ e←d&0 ⋄ k\r");
    ASSERT_TRUE(s.wait_for("k[2] ÷0")) << s.screen.text();
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Tid:3")) << s.screen.text();
    auto row = [&](const std::string& tid) { return s.screen.line(s.screen.find_row(tid + " ")); };
    EXPECT_NE(row("Tid:0").find("*k[2]  ÷0"), std::string::npos) << s.screen.text();
    for (const char* t : {"Tid:1", "Tid:2"}) {
        EXPECT_NE(row(t).find(" g[1]  ⎕DL 5"), std::string::npos) << s.screen.text();
        EXPECT_EQ(row(t).find("(no stack)"), std::string::npos) << s.screen.text();
    }
    std::string waiting = row("Tid:3");
    EXPECT_NE(waiting.find(" h[1]  z←⎕TGET 5"), std::string::npos) << s.screen.text();
    EXPECT_EQ(waiting.substr(waiting.size() - 3), "5,7") << s.screen.text();
    // a column takes its longest text: the state and the line are whole
    EXPECT_NE(waiting.find(" h[1]  z←⎕TGET 5 7 ⎕TGET (Ready to continue) "), std::string::npos) << s.screen.text();
    // a running dfn's line: the thread, the dfn and the line it runs
    EXPECT_NE(row("Tid:4").find("4: d[1]  ⎕DL 5"), std::string::npos) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕TKILL a b c e\r");
    end(s);
}

// A thread that brings up the Threads view it opened before has its own row:
// shown again, the view is brought up to date.
TEST(ToolViewTerminal, ThreadsShownAgainFromAThreadListsThatThread) {
    pty_session s(24, 100);
    ASSERT_TRUE(s.wait_ready());
    s.type("z←⎕FX 't3 x' '2 ⎕NQ''⎕SE'' ''DockSessionItem'' ''Threads''' 'G←⍞'\r");
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Tid:0 ")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("x←t3&0\r");
    ASSERT_TRUE(s.wait_for("Tid:1 ")) << s.screen.text();
    EXPECT_EQ(s.screen.line(0).rfind(" Threads", 0), 0u) << s.screen.text();
    EXPECT_NE(s.screen.line(s.screen.find_row("Tid:1 ")).find("t3[1]"), std::string::npos) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("x←t3&0")) << s.screen.text();
    s.type("zzz\r");
    s.type("G\r");
    ASSERT_TRUE(s.wait_for("\nzzz\n")) << s.screen.text();
    // back at the prompt with thread 1 gone, its row goes too
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.find_row("Tid:1 ") < 0; }, nullptr, 5000))
        << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("\nzzz\n")) << s.screen.text();
    end(s);
}

// Switch to (the Threads menu) asks about a deep stack as an error does,
// and opens the thread's trace windows when the user agrees.
TEST(ToolViewTerminal, SwitchingToAThreadOpensItsTraceWindowsAfterAsking) {
    const std::string DOWN = "\x1b[B", F10 = "\x1b[21~";
    pty_session s(24, 100, {}, {"TRACE_ON_ERROR=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("z←⎕FX 'r←f n' ':If n=0' 'r←÷0' ':EndIf' 'r←f n-1'\r");
    s.type("x←f&20\r");
    ASSERT_TRUE(s.wait_for("21 levels deep")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_for("f[2] r←÷0")) << s.screen.text();
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Tid:1 ")) << s.screen.text();
    s.type(DOWN + DOWN);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.raw.find("\x1b[0;7mTid:1") != std::string::npos; },
                             nullptr, 5000)) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Threads")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(s.wait_for("Switch to")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("21 levels deep")) << s.screen.text();
    s.type("y");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("levels deep"); }, nullptr, 5000))
        << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("\x0e");   // Ctrl+N: the ring now holds the trace windows
    ASSERT_TRUE(s.wait_for("(Trace)")) << s.screen.text();
}

// ShowStatusOnError decides whether a status line that opens the Status
// window brings it up at the prompt; switched off, F12 still shows it.
TEST(ToolViewTerminal, ShowStatusOnErrorBringsTheStatusViewUpOrLeavesItToF12) {
    const std::string F12 = "\x1b[24~";
    const std::string make = "'F'⎕WC'Form' ⋄ 'F.B'⎕WC'Button' ⋄ 'F.B.G'⎕WC'Form'\r";
    {
        pty_session s(24, 80);
        ASSERT_TRUE(s.wait_ready());
        s.type(make);
        ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
        ASSERT_TRUE(s.wait_for("A Button cannot own a Form")) << s.screen.text();
        s.type(ESC);
        ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
        end(s);
    }
    std::string ini = test_support::temp_root() + "/tavrel_status_switch_" + std::to_string(getpid()) + ".ini";
    std::ofstream(ini) << "ShowStatusOnError=0\n";
    {
        pty_session s(24, 80, {}, {"INIFILE=" + ini});
        ASSERT_TRUE(s.wait_ready());
        s.type(make);
        ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
        s.type("1+1\r");
        ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
        EXPECT_NE(s.screen.line(0).rfind(" Status", 0), 0u) << s.screen.text();
        s.type(F12);
        ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
        // the window keeps the lines written while it stands: the one
        // written before F12 made it is not there, the next one is
        EXPECT_FALSE(s.screen.contains("A Button cannot own a Form")) << s.screen.text();
        s.type(ESC);
        ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
        s.type("'F.B.H'⎕WC'Form'\r");
        ASSERT_TRUE(s.wait_for("'F.B.H'")) << s.screen.text();
        s.type("3+3\r");
        ASSERT_TRUE(s.wait_for("\n6\n")) << s.screen.text();
        s.type(F12);
        ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
        ASSERT_TRUE(s.wait_for("A Button cannot own a Form")) << s.screen.text();
        s.type(ESC);
        ASSERT_TRUE(s.wait_for("\n6\n")) << s.screen.text();
        end(s);
    }
    unlink(ini.c_str());
}

// Switched to from another thread's prompt, the thread takes the session at
// once: the question comes with no further line, and the next line is its.
TEST(ToolViewTerminal, SwitchingToAThreadFromAnotherTakesTheSessionAtOnce) {
    const std::string DOWN = "\x1b[B", F10 = "\x1b[21~";
    pty_session s(24, 100, {}, {"TRACE_ON_ERROR=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("z←⎕FX 'r←f n' ':If n=0' 'r←÷0' ':EndIf' 'r←f n-1'\r");
    s.type("x←f&20\r");
    ASSERT_TRUE(s.wait_for("21 levels deep")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_for("f[2] r←÷0")) << s.screen.text();
    s.type(")TID 0\r");
    ASSERT_TRUE(s.wait_for("was 1")) << s.screen.text();
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Tid:1 ")) << s.screen.text();
    s.type(DOWN + DOWN);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.raw.find("\x1b[0;7mTid:1") != std::string::npos; },
                             nullptr, 5000)) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Threads")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(s.wait_for("Switch to")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("21 levels deep")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("levels deep"); }, nullptr, 5000))
        << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕TID,42\r");
    ASSERT_TRUE(s.wait_for("\n1 42\n")) << s.screen.text();
    end(s);
}

// The pool's view follows the pool at each prompt; TB and BT walk the ring
// of the session and both views.
TEST(ToolViewTerminal, TheTokenPoolShowsItsTokensJoinedByCommas) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type(dock("Token Pool"));
    ASSERT_TRUE(wait_caption(s, " Token Pool")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Not Available")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕TPUT 3 1 4\r");
    ASSERT_TRUE(s.wait_for("⎕TPUT 3 1 4")) << s.screen.text();
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    s.type(BT);  // Token Pool, the view before
    ASSERT_TRUE(wait_caption(s, " Token Pool")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("3,1,4")) << s.screen.text();
    s.type(BT);  // the session
    ASSERT_TRUE(s.wait_for("⎕TPUT 3 1 4")) << s.screen.text();
    s.type(BT);  // round to the last view
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(s.wait_for("⎕TPUT 3 1 4")) << s.screen.text();
    end(s);
}

// The reason of a refusal is read in the Status view: F12 brings it up, and
// so does the Session menu; its own menu clears it and switches
// ShowStatusOnError.
TEST(ToolViewTerminal, F12AndTheSessionMenuShowTheStatusViewWithItsOwnMenu) {
    const std::string F10 = "\x1b[21~", F12 = "\x1b[24~";
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("'F'⎕WC'Form' ⋄ 'F.B'⎕WC'Button' ⋄ 'F.B.G'⎕WC'Form'\r");
    // the line opened the window: ShowStatusOnError brings it up at the prompt
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    s.type(F12);
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("A Button cannot own a Form")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    // the Session menu has it too, and the switch, checked
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Session")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("Status")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Show Status on Error")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    // the view's menu: Clear asks first
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Docker  Status")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("Clear Selection")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Select All")) << s.screen.text();
    s.type("c");
    ASSERT_TRUE(s.wait_for("Clear Current Contents?")) << s.screen.text();
    s.type("y");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("cannot own"); }, nullptr,
                             5000))
        << s.screen.text();
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    // the switch shows its state and flips
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Docker  Status")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_for("✓ Show Status on Error")) << s.screen.text();
    s.type("e");
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Docker  Status")) << s.screen.text();
    s.type("s");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) {
        return sc.contains("  Show Status on Error") && !sc.contains("✓");
    }, nullptr, 5000)) << s.screen.text();
    s.type(ESC);   // the pop-up closes, then the row
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Select All"); }, nullptr,
                             5000)) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    end(s);
}

// A monadic ⎕NQ of ⎕SE from a thread that holds the session runs as the
// session waits on that thread, as 2 ⎕NQ does at once.
TEST(ToolViewTerminal, AQueuedDockFromAThreadHoldingTheSessionRuns) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    // monadic: t runs in a thread of its own, which holds the session at ⍞
    s.type("z←⎕FX 'r←t y' '⎕NQ''⎕SE'' ''DockSessionItem'' ''Threads''' 'r←⍞'\r");
    s.type("x←t&0\r");
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("Tid:1 ")) << s.screen.text();
    EXPECT_NE(s.screen.line(s.screen.find_row("Tid:1 ")).find("t[2]"), std::string::npos) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("x←t&0")) << s.screen.text();
    s.type("answer\r");   // the thread's ⍞ is answered; it ends
    s.type("⎕TNUMS\r");
    ASSERT_TRUE(s.wait_for("      ⎕TNUMS\n0\n")) << s.screen.text();
    end(s);
}

// A session object's callback with no result, queued while a thread reads
// ⍞, leaves the read alone: from another thread it waits for thread 0 and
// runs there; in thread 0 it runs during the read, which still takes the line.
TEST(ToolViewTerminal, AQueuedSessionCallbackWithoutAResultLeavesAQuoteQuadReadAlone) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("z←⎕FX 'cb a' 'L,←⎕TID'\r");
    s.type("L←⍬ ⋄ '⎕SE.T'⎕WC'Timer' ('Interval' 100000)('Event' 'Timer' 'cb')\r");
    s.type("z←⎕FX 'w x' '⎕NQ ''⎕SE.T'' ''Timer''' 'G←⍞' 'G,←''|'',⍕L'\r");
    s.type("x←w&0\r");
    s.type("zz\r");
    s.type("G ⋄ L\r");
    ASSERT_TRUE(s.wait_for("\nzz|\n0\n")) << s.screen.text();
    s.type("z←⎕FX 'v' '⎕NQ ''⎕SE.T'' ''Timer''' 'H←⍞'\r");
    s.type("v\r");
    s.type("yy\r");
    s.type("H ⋄ L\r");
    ASSERT_TRUE(s.wait_for("\nyy\n0 0\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("VALUE ERROR")) << s.screen.text();
    end(s);
}

// A refusal of the GUI opens the Status window, which ShowStatusOnError
// brings up at the prompt; left, it is in the ring, and docked by name it
// keeps its text.
TEST(ToolViewTerminal, TheStatusWindowKeepsAGuiRefusalWrittenBeforeItWasDocked) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕NEW ⊂'Button'\r");
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("A Root cannot own a Button")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DOMAIN ERROR")) << s.screen.text();
    s.type("1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("A Root cannot own a Button")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("A Root cannot own a Button")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("1+1")) << s.screen.text();
    s.type(dock("Status"));
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("A Root cannot own a Button")) << s.screen.text();
    // docked, it is still the one Status view of the ring
    s.type(TB);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " Status")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    end(s);
}

// F10 on a view opens its docker menu on the menu row; Close there closes
// the window, which leaves the ring.
TEST(ToolViewTerminal, TheDockerMenuIsReachedFromTheMenuRowOfAView) {
    const std::string F10 = "\x1b[21~";
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return sc.line(0).find("Docker") != std::string::npos; },
                             nullptr, 5000)) << s.screen.text();
    EXPECT_NE(s.screen.line(0).find("Threads"), std::string::npos) << "its own pop-up beside it";
    s.type("\r");
    ASSERT_TRUE(s.wait_for("UnDock")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Dockable")) << s.screen.text();
    s.type("c");
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    // the ring is the session alone again: TB stays there and the line runs
    s.type(TB + "1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    end(s);
}

// The language bar, while it exists, is a row above the session's pane.
TEST(ToolViewTerminal, TheLanguageBarIsARowAboveTheSession) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("'first line'\r");
    ASSERT_TRUE(s.wait_for("\nfirst line\n")) << s.screen.text();
    int before = s.screen.find_row("      'first line'");
    ASSERT_GE(before, 0);
    s.type(dock("LanguageBar"));
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void* b) {
        return sc.find_row("      'first line'") == *static_cast<const int*>(b) + 1; }, &before, 5000))
        << s.screen.text();
    // typing still lands on the prompt's row, below the bar
    s.type("2+2\r");
    ASSERT_TRUE(s.wait_for("\n4\n")) << s.screen.text();
    s.type("2 ⎕NQ'⎕SE' 'CloseSessionItem' 'LanguageBar'\r");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void* b) {
        return sc.find_row("      'first line'") == *static_cast<const int*>(b); }, &before, 5000))
        << s.screen.text();
    end(s);
}

namespace {

void put_item(const std::u16string& key, const char16_t* text) {
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    size_t n = std::char_traits<char16_t>::length(text);
    RegSetValueExW(k, u"av char", 0, REG_SZ, reinterpret_cast<const uint8_t*>(text), DWORD((n + 1) * 2));
    RegCloseKey(k);
}

// A settings folder whose machine file installs ⍴ and ⍳ on the bar while the
// user's own bar holds ↑ alone (or nothing, without a machine file).
std::string bar_settings(bool installed) {
    std::string dir = test_support::make_temp_folder("tavrel_langbar");
    std::string folder = dir + "/tavrel";
    registry_set_folder(folder.c_str());
    std::u16string elements = std::u16string(SETTINGS_ROOT) + u"\\LanguageBar\\Elements";
    if (installed) {
        put_item(elements + u"\\002:rho", u"⍴");
        put_item(elements + u"\\004:iota", u"⍳");
        std::ofstream(folder + "/HKEY_LOCAL_MACHINE.reg") << registry_canonical_text(HKEY_CURRENT_USER);
        RegDeleteTreeW(HKEY_CURRENT_USER, elements.c_str());
    }
    put_item(elements + u"\\002:take", u"↑");
    registry_set_folder(nullptr);
    return dir;
}

bool bar_row_is(pty_session& s, const std::string& row) {
    return s.wait_until([](const pty_screen& sc, const void* r) { return sc.line(0) == *static_cast<const std::string*>(r); },
                        &row, 5000);
}

}  // namespace

// F10 on the session brings the bar's pop-up at the end of the menu row:
// Revert asks on the question row, then the bar shows the installed symbols;
// without installed ones the session is told and the bar stays.
TEST(ToolViewTerminal, TheLanguageBarRevertsFromTheMenuRow) {
    const std::string F10 = "\x1b[21~", LEFT = "\x1b[D";
    for (bool installed : {true, false}) {
        std::string dir = bar_settings(installed);
        {
            pty_session s(24, 80, {}, {"XDG_CONFIG_HOME=" + dir, "INIFILE=HKEY_CURRENT_USER\\SOFTWARE\\Tavrel\\Tavrel APL-64 15.0 Unicode"});
            ASSERT_TRUE(s.wait_ready());
            s.type(dock("LanguageBar"));
            ASSERT_TRUE(bar_row_is(s, "↑")) << s.screen.text();
            // the caret under the bar's first element chooses it
            s.type(std::string("\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D") + F10 + LEFT + LEFT + "\x1b[B");
            ASSERT_TRUE(s.wait_for("Revert to Defaults")) << s.screen.text();
            EXPECT_NE(s.screen.line(0).find("Language Bar"), std::string::npos) << s.screen.text();
            s.type("r");
            ASSERT_TRUE(s.wait_for("Are you sure you want to revert the Language Bar items")) << s.screen.text();
            s.type("y");
            if (installed) {
                ASSERT_TRUE(bar_row_is(s, "⍴⍳")) << s.screen.text();
            } else {
                ASSERT_TRUE(s.wait_for("There was an error copying the language bar settings")) << s.screen.text();
                EXPECT_EQ(s.screen.line(0), "↑");
            }
            s.type("1+1\r");
            ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
            end(s);
        }
        (void)test_support::remove_temp_folder(dir);
    }
}

// The Threads view's own menu marks the selected thread uninterruptible and
// shows the mark checked.
TEST(ToolViewTerminal, TheThreadsMenuMarksTheSelectedThreadUninterruptible) {
    const std::string F10 = "\x1b[21~", RIGHT = "\x1b[C", DOWN = "\x1b[B";
    pty_session s(24, 100);
    ASSERT_TRUE(s.wait_ready());
    s.type(dock("Threads"));
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("(no stack)")) << s.screen.text();
    s.type(DOWN + F10 + RIGHT + DOWN);
    ASSERT_TRUE(s.wait_for("  Uninterruptible")) << s.screen.text();
    s.type("u");
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    s.type(F10 + RIGHT + DOWN);
    ASSERT_TRUE(s.wait_for("\u2713 Uninterruptible")) << s.screen.text();
    // Escape closes the menu, leaves the row, then the view
    s.type(ESC);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Pause All"); }, nullptr, 5000))
        << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(wait_caption(s, " Threads")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    end(s);
}

}  // namespace tool_view_terminal_test
