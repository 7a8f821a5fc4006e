// The Explorer on a terminal, driven through a pseudo-terminal: docked by
// name from ⎕SE it opens at the current namespace, its caption holds the
// location, the tree shows # and ⎕SE with the categories the namespace
// needs, and the list shows its column titles and the objects' descriptions.
#include <gtest/gtest.h>

#include <string>

#include "session_pty.h"

namespace explorer_terminal_test {

namespace {

const std::string ESC = "\x1b";

std::string dock(const std::string& name) { return "2 ⎕NQ'⎕SE' 'DockSessionItem' '" + name + "'\r"; }

bool wait_caption_holds(pty_session& s, const std::string& text) {
    return s.wait_until(
        [](const pty_screen& sc, const void* c) {
            return sc.line(0).find(*static_cast<const std::string*>(c)) != std::string::npos;
        },
        &text, 5000);
}

}  // namespace

TEST(ExplorerTerminal, OpensAtTheCurrentNamespaceWithItsTreeListAndDescriptions) {
    pty_session s(40, 140);
    ASSERT_TRUE(s.wait_ready());
    s.type("'a'⎕NS'' ⋄ a.m←2 3⍴⍳6 ⋄ a.s←2.5 ⋄ a.c←'hello' ⋄ 0⍴a.⎕FX 'r←f x;y' 'r←x'\r");
    s.type(dock("Explorer"));
    ASSERT_TRUE(wait_caption_holds(s, "Exploring [#]")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("⎕SE")) << s.screen.text();
    // # holds only a namespace: no category under it
    EXPECT_FALSE(s.screen.contains("[Vars]")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("[Fns/Ops]")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    // opened again after ⎕CS into a, it opens there
    s.type("2 ⎕NQ'⎕SE' 'CloseSessionItem' 'Explorer' ⋄ ⎕CS'a'\r");
    s.type(dock("Explorer"));
    ASSERT_TRUE(wait_caption_holds(s, "Exploring [#.a]")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("[Fns/Ops]")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("[Vars]")) << s.screen.text();
    for (const char* t : {"Name", "Location", "Type", "Description", "Size", "Modified on", "Modified by",
                          "2x3 int", "Scalar double", "5 char", "r←f x"})
        EXPECT_TRUE(s.screen.contains(t)) << t << "\n" << s.screen.text();
    EXPECT_FALSE(s.screen.contains("r←f x;y")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace explorer_terminal_test
