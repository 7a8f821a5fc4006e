// Leaving edit windows on a terminal, driven through a pseudo-terminal: fix
// and exit whatever the text, and undo all as an edit.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "session_pty.h"

namespace editor_leave_terminal_test {

namespace {

// Commands without default keys come as their private-use characters.
const std::string EP = "\xef\xa0\x84", QT = "\xef\xa0\x80", TB = "\xef\xa0\x82",
                  S1 = "\xef\xa2\x8d",   // U+F88D
                  UA = "\xef\xa1\x9a";   // U+F85A
const std::string END = "\x1b[F", DOWN = "\x1b[B";

bool gone(const pty_screen& sc, const void* text) {
    return !sc.contains(static_cast<const char*>(text));
}

// S1 fixes the window's text as it stands, changed or not, and closes the
// window; a waiting ⎕ED counts the name. A text that does not fix stays.
TEST(EditorLeaveTerminal, FixAndExitFixesTheTextChangedOrNotAndCloses) {
    struct row {
        const char* what;
        const char* setup;     // typed at the session, the window opening
        const char* caption;
        std::vector<std::pair<std::string, std::string>> before;  // keys typed before S1, each with what it shows
        const char* check;     // typed at the session afterwards
        const char* shown;     // what it shows
    };
    const row rows[] = {
        {"a changed script", "⎕FIX ':Namespace N' 'x←1' ':EndNamespace'\r)ED N\r", " N (Namespace)",
         {{DOWN + END + "7", "x←17"}}, "'X',⍕N.x\r", "\nX17\n"},
        // the session redefines f while its window is open: S1 still fixes the window's text
        {"an unchanged function defined anew", "⎕FX 'f' 'a←1'\r)ED f\r", " f (Function)",
         {{TB + "'NEW',⍕⎕NC ⎕FX 'f' 'z←9' 'a←1'\r", "\nNEW3\n"}, {TB, " f (Function)"}}, "'F',⍕≢⎕NR 'f'\r",
         "\nF2\n"},
        {"an unchanged function under a waiting ⎕ED", "⎕FX 'f' 'a←1'\r⎕FX 'r←g' 'r←⎕ED''f'''\r'ED',⍕⍴g\r",
         " f (Function)", {}, "", "\nED1\n"},
    };
    for (const row& r : rows) {
        pty_session s(16, 60);
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type(r.setup);
        ASSERT_TRUE(s.wait_for(r.caption)) << r.what << "\n" << s.screen.text();
        for (const auto& [keys, shown] : r.before) {
            s.type(keys);
            ASSERT_TRUE(s.wait_for(shown)) << r.what << "\n" << s.screen.text();
        }
        s.type(S1);
        ASSERT_TRUE(s.wait_until(gone, r.caption, 5000)) << r.what << "\n" << s.screen.text();
        s.type(r.check);
        EXPECT_TRUE(s.wait_for(r.shown)) << r.what << "\n" << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type(")ED bad\r");
    ASSERT_TRUE(s.wait_for(" bad (Function)")) << s.screen.text();
    s.type(END + "\r'abc" + S1);
    ASSERT_TRUE(s.wait_for("Cannot fix: error in line [1]")) << s.screen.text();
    EXPECT_NE(s.screen.find_row(" bad (Function) [modified]"), -1) << s.screen.text();
    s.type(QT + "⎕NC 'bad'\r");
    EXPECT_TRUE(s.wait_for("\n0\n")) << s.screen.text();
}

// Undo all brings the object's text back and counts as an edit: EP fixes
// it and a waiting ⎕ED counts the name.
TEST(EditorLeaveTerminal, UndoAllCountsAsAnEditForTheFix) {
    pty_session s(16, 60);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FX 'f' 'a←1'\r⎕FX 'r←g' 'r←⎕ED''f'''\r'ED',⍕⍴g\r");
    ASSERT_TRUE(s.wait_for(" f (Function)")) << s.screen.text();
    s.type(DOWN + END + "9");
    ASSERT_TRUE(s.wait_for("a←19")) << s.screen.text();
    s.type(UA);
    ASSERT_TRUE(s.wait_until(gone, "a←19", 5000)) << s.screen.text();
    EXPECT_TRUE(s.screen.contains(" f (Function) [modified]")) << s.screen.text();
    s.type(EP);
    ASSERT_TRUE(s.wait_for("\nED1\n")) << s.screen.text();
    s.type("'[',(⊃⌽⎕NR 'f'),']'\r");
    EXPECT_TRUE(s.wait_for("a←1]\n")) << s.screen.text();
}

}  // namespace

}  // namespace editor_leave_terminal_test
