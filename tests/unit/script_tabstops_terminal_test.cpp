// Scripts fixed from an edit window are laid out by the TabStops option
// first, driven through a pseudo-terminal.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace script_tabstops_terminal_test {

namespace {

const std::string EP = "\xef\xa0\x84";

bool window_closed(const pty_screen& screen, const void*) {
    return screen.text().find("(Class)") == std::string::npos;
}

}  // namespace

TEST(ScriptTabStops, AClassFixedFromItsWindowIsLaidOutByTabStops) {
    struct row {
        const char* tab_stops;
        const char* field;    // the field line as ⎕SRC gives it back
        const char* header;   // the method's header line
    } rows[] = {
        {"TabStops=2", "\n  :Field Public f←1\n", "\n  ∇ r←g\n"},
        {"TabStops=4", "\n    :Field Public f←1\n", "\n    ∇ r←g\n"},
    };
    for (const row& r : rows) {
        pty_session s(20, 80, {r.tab_stops}, {"Editor\\Columns\\Class=122"});
        ASSERT_TRUE(s.wait_ready());
        s.type("⎕FIX ':Class c' ':Field Public f←1' '∇r←g' 'r←f' '∇' ':EndClass'\r");
        s.type(")ED c\r");
        ASSERT_TRUE(s.wait_for(" c (Class)")) << s.screen.text();
        // a character typed and taken back: the window changed, so it fixes
        s.type("x");
        ASSERT_TRUE(s.wait_for(" c (Class) [modified]")) << s.screen.text();
        s.type("\x7f" + EP);
        ASSERT_TRUE(s.wait_until(window_closed, nullptr, 5000)) << s.screen.text();
        s.type("↑⎕SRC c\r");
        ASSERT_TRUE(s.wait_for("\n:EndClass")) << s.screen.text();
        EXPECT_NE(s.screen.text().find(r.field), std::string::npos) << r.tab_stops << "\n" << s.screen.text();
        EXPECT_NE(s.screen.text().find(r.header), std::string::npos) << r.tab_stops << "\n" << s.screen.text();
    }
}

}  // namespace script_tabstops_terminal_test
