// The Event Viewer on a terminal, driven through a pseudo-terminal: docked
// by name from ⎕SE it is a view of its ten column titles; ⎕NQ's events show
// by name, a callback in a new thread with " &"; paused it records nothing;
// with a row limit it keeps the last rows.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace event_viewer_terminal_test {

namespace {

// ESC typed in the viewer brings the session's lines back, and TB typed there returns to the
// docked viewer, whose caption is then the top line again.
const std::string TB = "\xef\xa0\x82", ESC = "\x1b";
const std::string DOCK = "⎕NQ'⎕SE' 'DockSessionItem' 'Spy'\r";

// Waits until the top line begins with the caption, so " Spy" also accepts " Spy (Events Fired)".
// The predicate captures nothing and gets the caption through the pointer, which stays valid
// because the wait ends before this returns.
bool wait_caption(pty_session& s, const std::string& caption) {
    return s.wait_until(
        [](const pty_screen& sc, const void* c) { return sc.line(0).rfind(*static_cast<const std::string*>(c), 0) == 0; },
        &caption, 5000);
}

// Leaves through the session's own command and expects exit code 0. The session must have the
// keyboard by then, so the tests type ESC and wait for a session line first.
void end(pty_session& s) {
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

// The screen is 200 columns wide because all ten titles are looked for in a single line, the one
// below the caption.
TEST(EventViewerTerminal, TheSpyShowsItsTitlesAndTheEventsNqGives) {
    pty_session s(24, 200);
    ASSERT_TRUE(s.wait_ready());
    s.type(DOCK);
    ASSERT_TRUE(wait_caption(s, " Spy (Events Fired)")) << s.screen.text();
    std::string titles = s.screen.line(1);
    size_t at = 0;
    for (const char* t : {"ObjectName", "ObjectType", "EventName", "EventNumber", "Parameters", "Action", "ThreadID",
                          "NQed", "EventID", "Timestamp"}) {
        // Each search starts where the last title was found, so the titles must come in this order
        // and not merely be present.
        size_t k = titles.find(t, at);
        ASSERT_NE(k, std::string::npos) << t << " in " << titles;
        at = k;
    }
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    // The event is given by its number, 1, so the "MouseDown" waited for below can't be the echo
    // of the typed line. Likewise the handler is typed as "cb&" and looked for as "cb &".
    s.type("'F'⎕WC'Form'('Visible' 0) ⋄ ⎕NQ'F' 1 10 20 1 0\r");
    s.type("'F'⎕WS'Event' 'MouseUp' 'cb&' ⋄ ⎕NQ'F' 'MouseUp' 10 20 1 0\r");
    s.type("1+1\r");
    // A line holding nothing but 2 is the answer and not the echoed 1+1, so the lines typed before
    // it have been carried out.
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("MouseDown")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("cb &")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("#.F")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("10 20 1 0")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("1+1")) << s.screen.text();
    end(s);
}

// The setting is given when the session starts, so the viewer is paused from its first docking on,
// before the event is queued.
TEST(EventViewerTerminal, PausedItRecordsNothing) {
    pty_session s(24, 200, {}, {"Event Viewer\\paused=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("'F'⎕WC'Form'('Visible' 0)\r");
    s.type(DOCK);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕NQ'F' 'MouseDown' 10 20 1 0 ⋄ 1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    // The titles are waited for first, so that the missing row is not judged on a screen still
    // being drawn. The typed line holds "MouseDown" too and must be out of sight by then.
    ASSERT_TRUE(s.wait_for("ObjectName")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("MouseDown")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("1+1")) << s.screen.text();
    end(s);
}

TEST(EventViewerTerminal, ARowLimitKeepsTheLastRows) {
    pty_session s(24, 200, {}, {"Event Viewer\\maxentries=3"});
    ASSERT_TRUE(s.wait_ready());
    s.type("'F'⎕WC'Form'('Visible' 0)\r");
    s.type(DOCK);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    // The arguments are typed with ⍵, so "5 70 1 0" can only come from a row. Five events against
    // a limit of 3 leave those of 3, 4 and 5.
    s.type("{⎕NQ'F' 'MouseDown' ⍵ 70 1 0}¨⍳5 ⋄ 1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    s.type(TB);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    // The last row is waited for before the others are checked: once 5 is there, 2 must already
    // have been dropped.
    ASSERT_TRUE(s.wait_for("5 70 1 0")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("3 70 1 0")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("2 70 1 0")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("1+1")) << s.screen.text();
    end(s);
}

// The menu row of the viewer holds its row commands (Edit Action and
// Flash Object among them) and the columns menu, which hides a column.
TEST(EventViewerTerminal, TheMenuRowHasTheRowCommandsAndTheColumnsMenu) {
    const std::string F10 = "\x1b[21~";
    pty_session s(30, 200);
    ASSERT_TRUE(s.wait_ready());
    s.type(DOCK);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Events  Columns")) << s.screen.text();
    s.type("e");
    ASSERT_TRUE(s.wait_for("Edit Action...")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("Flash Object")) << s.screen.text();
    s.type(ESC);
    // ESC closes the Events menu but leaves the menu row active, as the next key opens Columns
    // from it. That key waits until the menu is gone, or it could still go to the open one.
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("Flash Object"); }, nullptr,
                             5000)) << s.screen.text();
    s.type("c");
    // A tick marks a column that is shown; the first and last titles stand for the full set before
    // one is hidden.
    ASSERT_TRUE(s.wait_for("✓ ObjectName")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("✓ Timestamp")) << s.screen.text();
    s.type("\r");   // the first: ObjectName goes
    // ObjectType must be there as well as ObjectName gone, since a title line not yet drawn would
    // meet the second condition alone.
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) {
        return sc.line(0).rfind(" Spy", 0) == 0 && sc.line(1).find("ObjectType") != std::string::npos &&
               sc.line(1).find("ObjectName") == std::string::npos;
    }, nullptr, 5000)) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    end(s);
}

// Docked again on another side from ⎕SE, the viewer keeps its rows.
TEST(EventViewerTerminal, DockedAgainOnAnotherSideItKeepsItsRows) {
    pty_session s(24, 200);
    ASSERT_TRUE(s.wait_ready());
    s.type("'F'⎕WC'Form'('Visible' 0)\r");
    s.type(DOCK);
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕NQ'F' 'MouseDown' 10 20 1 0 ⋄ 1+1\r");
    ASSERT_TRUE(s.wait_for("\n2\n")) << s.screen.text();
    // The MouseDown was queued before this second docking and none is queued after it, so its row
    // must come from the viewer's earlier list.
    s.type("⎕NQ'⎕SE' 'DockSessionItem' 'Spy' '' 12\r");
    ASSERT_TRUE(wait_caption(s, " Spy")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("10 20 1 0")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("MouseDown")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("1+1")) << s.screen.text();
    end(s);
}

}  // namespace event_viewer_terminal_test
