// Close All Windows on a terminal, driven through a pseudo-terminal: it is
// on the edit window's menu row, and each changed window is asked about (or
// fixed) as leaving it alone would, so no text is lost unasked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_pty.h"

namespace close_all_terminal_test {

namespace {

const std::string QT = "\xef\xa0\x80", TB = "\xef\xa0\x82";
const std::string END = "\x1b[F", DOWN = "\x1b[B", F10 = "\x1b[21~";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

// h (unchanged), f and g (changed) are open, in that order; Close All
// Windows is chosen from g's menu row.
TEST(CloseAllTerminal, EachChangedWindowIsAskedAboutOrFixed) {
    struct asked {
        const char* name;
        const char* key;
    };
    struct row {
        const char* what;
        std::vector<std::string> env;
        const char* g_typed;                 // typed at the end of g's line
        std::vector<asked> answers;          // the questions, in order, and their answers
        std::vector<const char*> left;       // the windows left open: what each shows before QT closes it
        const char* defined;                 // the last lines of f, g and h afterwards (⎕NR's indent)
    };
    const row rows[] = {
        {"both saved", {}, "2", {{"f", "y"}, {"g", "y"}}, {}, "[ a←12| b←12| c←1]"},
        {"one discarded", {}, "2", {{"f", "n"}, {"g", "y"}}, {}, "[ a←1| b←12| c←1]"},
        // the unchanged h went before the question; f and g stay with their text
        {"cancel stops it all", {}, "2", {{"f", "c"}}, {"a←12", "b←12"}, "[ a←1| b←1| c←1]"},
        {"not asked: each is fixed", {"confirm_closeall=0"}, "2", {}, {}, "[ a←12| b←12| c←1]"},
        {"a fix that fails keeps its window", {"confirm_closeall=0"}, "'", {}, {"Cannot fix: error in line [1]"},
         "[ a←12| b←1| c←1]"},
    };
    for (const row& r : rows) {
        pty_session s(20, 70, {}, r.env);
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type("⎕FX¨('f' 'a←1')('g' 'b←1')('h' 'c←1')\r");
        s.type("z←⎕ED 'h'\r");
        ASSERT_TRUE(s.wait_for(" h (Function)")) << r.what << "\n" << s.screen.text();
        s.type(TB + "z←⎕ED 'f'\r");
        ASSERT_TRUE(s.wait_for(" f (Function)")) << r.what << "\n" << s.screen.text();
        s.type(DOWN + END + "2");
        ASSERT_TRUE(s.wait_for("a←12")) << r.what << "\n" << s.screen.text();
        s.type(TB + "z←⎕ED 'g'\r");
        ASSERT_TRUE(s.wait_for(" g (Function)")) << r.what << "\n" << s.screen.text();
        s.type(DOWN + END + r.g_typed);
        ASSERT_TRUE(s.wait_for(std::string("b←1") + r.g_typed)) << r.what << "\n" << s.screen.text();
        s.type(F10 + "w");
        ASSERT_TRUE(s.wait_for("Close All Windows")) << r.what << "\n" << s.screen.text();
        s.type("l");
        for (const asked& a : r.answers) {
            std::string q = std::string("The object \"") + a.name + "\" has changed.";
            ASSERT_TRUE(s.wait_for(q)) << r.what << "\n" << s.screen.text();
            s.type(a.key);
            ASSERT_TRUE(s.wait_until(gone, q.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        }
        for (const char* shown : r.left) {
            ASSERT_TRUE(s.wait_for(shown)) << r.what << "\n" << s.screen.text();
            s.type(QT);
        }
        s.type("'[',(⊃⌽⎕NR'f'),'|',(⊃⌽⎕NR'g'),'|',(⊃⌽⎕NR'h'),']'\r");
        EXPECT_TRUE(s.wait_for(std::string("\n") + r.defined + "\n")) << r.what << "\n" << s.screen.text();
        EXPECT_EQ(s.screen.raw.find("has changed") != std::string::npos, !r.answers.empty()) << r.what;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
}

}  // namespace

}  // namespace close_all_terminal_test
