// Script windows and captions on a terminal, driven through a
// pseudo-terminal: a class shows its outline tree beside the text and has
// its methods checked by the compiler; the terminal's title follows ⎕WSID.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace editor_outline_terminal_test {

namespace {

const std::string QT = "\xef\xa0\x80", DOWN = "\x1b[B";

// The last title the program set.
std::string last_title(const pty_screen& s) {
    size_t at = s.raw.rfind("\x1b]2;");
    if (at == std::string::npos) return "";
    size_t end = s.raw.find('\x07', at);
    return end == std::string::npos ? "" : s.raw.substr(at + 4, end - at - 4);
}

bool title_is(const pty_screen& s, const void* want) {
    return last_title(s) == *static_cast<const std::string*>(want);
}

TEST(EditorOutlineTerminal, TheTitleFollowsTheWorkspaceNameAndTheNamespace) {
    pty_session s(16, 80);
    ASSERT_TRUE(s.wait_ready());
    std::string want = "CLEAR WS - Tavrel APL-64";
    ASSERT_TRUE(s.wait_until(title_is, &want, 5000)) << last_title(s.screen);
    s.type("⎕WSID←'mine'\r");
    want = "mine - Tavrel APL-64";
    ASSERT_TRUE(s.wait_until(title_is, &want, 5000)) << last_title(s.screen);
    s.type("'ns'⎕NS'' ⋄ ⎕CS'ns'\r");
    want = "mine (ns)- Tavrel APL-64";
    ASSERT_TRUE(s.wait_until(title_is, &want, 5000)) << last_title(s.screen);
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
    // the terminal's own title is saved before the first is set and comes back at the end
    size_t saved = s.screen.raw.find("\x1b[22;0t"), restored = s.screen.raw.rfind("\x1b[23;0t");
    ASSERT_NE(saved, std::string::npos);
    EXPECT_LT(saved, s.screen.raw.find("\x1b]2;"));
    ASSERT_NE(restored, std::string::npos);
    EXPECT_GT(restored, s.screen.raw.rfind("\x1b]2;"));
}

TEST(EditorOutlineTerminal, TheCaptionTemplateComesFromTheSettings) {
    pty_session s(16, 80, {}, {"Captions\\SESSION={PRODUCT}: {wsid}"});
    ASSERT_TRUE(s.wait_ready());
    s.type(")WSID other\r");
    std::string want = "Tavrel APL-64: other";
    ASSERT_TRUE(s.wait_until(title_is, &want, 5000)) << last_title(s.screen);
}

// A class opens with its members listed on the right, the method under the
// caret marked; each method was checked as the window opened, and a line
// the compiler refused carries the bar.
TEST(EditorOutlineTerminal, AClassShowsItsTreeAndTheCompilersBars) {
    pty_session s(16, 100, {}, {"Editor\\Columns\\Class=506"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX ':Class C' '∇ r←f x' ':Access Public' 'r←Y+x' '∇' '∇ r←g' 'r←1' '∇' ':EndClass'\r");
    s.type(")ED C\r");
    ASSERT_TRUE(s.wait_for(" C (Class)")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("│⊟ C")) << s.screen.text();
    EXPECT_NE(s.screen.line(2).find("│  ⊟ [Methods]"), std::string::npos) << s.screen.text();
    EXPECT_NE(s.screen.line(3).find("│    f"), std::string::npos) << s.screen.text();
    EXPECT_NE(s.screen.line(4).find("│    g"), std::string::npos) << s.screen.text();
    // the bar on the line with the undefined name only
    int bad = s.screen.find_row("r←Y+x");
    ASSERT_GT(bad, 0) << s.screen.text();
    EXPECT_NE(s.screen.line(bad).find("┃"), std::string::npos) << s.screen.text();
    for (int r = 1; r < 10; r++)
        if (r != bad) EXPECT_EQ(s.screen.line(r).find("┃"), std::string::npos) << r << "\n" << s.screen.text();
    s.type(DOWN + DOWN + DOWN);
    ASSERT_TRUE(s.wait_for("Optimisation failed: Undefined name: Y")) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED C\n")) << s.screen.text();
}

// The caption names the member that holds the caret, with the namespace the
// script lives in; between members it names the script.
TEST(EditorOutlineTerminal, TheCaptionNamesTheMemberAtTheCaret) {
    pty_session s(16, 100);
    ASSERT_TRUE(s.wait_ready());
    s.type("'ns'⎕NS'' ⋄ ns.⎕FIX ':Class C' '∇ r←f x' 'r←x' '∇' '∇ r←g' 'r←1' '∇' ':EndClass'\r)ED ns.C\r");
    ASSERT_TRUE(s.wait_for(" ns.C (Class)")) << s.screen.text();
    const struct {
        int downs;
        const char* caption;
    } steps[] = {{1, " ns.C.f (Class)"}, {2, " ns.C.f (Class)"}, {1, " ns.C.g (Class)"}, {3, " ns.C (Class)"}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.downs; i++) s.type(DOWN);
        ASSERT_TRUE(s.wait_for(step.caption)) << s.screen.text();
        EXPECT_EQ(s.screen.line(0).rfind(step.caption, 0), 0u) << s.screen.line(0);
    }
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED ns.C\n")) << s.screen.text();
}

// A tree longer than the window scrolls with the caret: the last method's
// row comes into view and the first rows leave it.
TEST(EditorOutlineTerminal, TheTreeScrollsWithTheCaret) {
    pty_session s(10, 100, {}, {"Editor\\Columns\\Class=506"});
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX (⊂':Class C'),(⊃,/{('∇ m',⍕⍵)'∇'}¨⍳12),⊂':EndClass'\r)ED C\r");
    ASSERT_TRUE(s.wait_for("│⊟ C")) << s.screen.text();
    // the methods sorted by name: m9 is the last row
    EXPECT_EQ(s.screen.find_row("│    m9"), -1) << s.screen.text();
    std::string downs;
    for (int i = 0; i < 17; i++) downs += DOWN;
    s.type(downs);
    ASSERT_TRUE(s.wait_for("│    m9")) << s.screen.text();
    EXPECT_EQ(s.screen.find_row("│⊟ C"), -1) << s.screen.text();
    s.type(QT);
    ASSERT_TRUE(s.wait_for("      )ED C\n")) << s.screen.text();
}

}  // namespace

}  // namespace editor_outline_terminal_test
