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

// A user works the Explorer with keys: Tab moves them between the tree,
// left, and the list, right; Enter opens; F2 renames; the List menu of the
// menu row makes a namespace; Delete deletes what Space chose.
TEST(ExplorerTerminal, NamesAreOpenedRenamedMadeAndDeletedWithKeys) {
    const std::string TAB = "\t", DOWN = "\x1b[B", F2 = "\x1bOQ", F10 = "\x1b[21~", DEL = "\x1b[3~";
    pty_session s(40, 160);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'r←foo x' 'r←x' ⋄ bar←42\r");
    s.type(dock("Explorer"));
    ASSERT_TRUE(wait_caption_holds(s, "Exploring [#]")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("r←foo x")) << s.screen.text();
    EXPECT_TRUE(s.screen.contains("⊞ ⎕SE")) << s.screen.text();
    // side by side: the tree's root and the list's titles on one row
    int titles = s.screen.find_row("Description");
    ASSERT_GE(titles, 0) << s.screen.text();
    EXPECT_NE(s.screen.line(titles).find("│"), std::string::npos) << s.screen.text();
    // Tab: the list has the keys; Down chooses its first item; F2 renames it
    s.type(TAB + DOWN + F2);
    ASSERT_TRUE(s.wait_for("New name: bar")) << s.screen.text();
    s.type("baz\r");
    ASSERT_TRUE(s.wait_for("baz ")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("bar ")) << s.screen.text();
    // the tree's roots keep their expand mark through the refresh
    EXPECT_TRUE(s.wait_for("⊞ ⎕SE", 2000)) << s.screen.text();
    // the List menu makes a namespace
    s.type(F10);
    ASSERT_TRUE(s.wait_for("Tools  List")) << s.screen.text();
    s.type("l");
    ASSERT_TRUE(s.wait_for("New Namespace")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_for("New Namespace name:")) << s.screen.text();
    s.type("ns1\r");
    ASSERT_TRUE(s.wait_for("ns1 ")) << s.screen.text();
    // Enter opens the function chosen in an edit window
    const std::string UP = "\x1b[A";
    s.type(UP + UP + UP + DOWN + "\r");
    ASSERT_TRUE(s.wait_for("#.foo (Function)")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Function)"); }, nullptr,
                             5000)) << s.screen.text();
    s.type("\x0e");   // Ctrl+N (TB): back to the Explorer
    ASSERT_TRUE(wait_caption_holds(s, "Exploring [#]")) << s.screen.text();
    // Space marks the item and moves on; Space marks the next; Delete deletes both
    s.type(UP + UP + UP + DOWN + " " + " " + DEL);
    ASSERT_TRUE(s.wait_for("Are you sure you want to delete these items")) << s.screen.text();
    s.type("y");
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) {
        return !sc.contains("foo ") && !sc.contains("ns1 ") && sc.contains("baz ");
    }, nullptr, 5000)) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕NC 'foo' 'ns1' 'baz' 'bar'\r");
    ASSERT_TRUE(s.wait_for("\n0 0 2.1 0\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}


// With pop-ups switched off nobody is asked, and nobody agreed: Delete
// leaves the names where they are.
TEST(ExplorerTerminal, DeleteWithPopupsSwitchedOffKeepsTheNames) {
    const std::string TAB = "\t", DOWN = "\x1b[B", DEL = "\x1b[3~";
    pty_session s(40, 160, {}, {"TAVREL_NOPOPUPS=1"});
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'r←foo' 'r←1'\r");
    s.type(dock("Explorer"));
    ASSERT_TRUE(wait_caption_holds(s, "Exploring [#]")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("r←foo")) << s.screen.text();
    s.type(TAB + DOWN + DEL);
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕NC 'foo'\r");
    ASSERT_TRUE(s.wait_for("      ⎕NC 'foo'\n3\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A function renamed is bound to its new name: its header says so, and
// opening and leaving it brings the old name back nowhere.
TEST(ExplorerTerminal, ARenamedFunctionsHeaderNamesItsNewName) {
    const std::string TAB = "\t", DOWN = "\x1b[B", F2 = "\x1bOQ";
    pty_session s(30, 140);
    ASSERT_TRUE(s.wait_ready());
    s.type("0⍴⎕FX 'r←foo' 'r←1'\r");
    s.type(dock("Explorer"));
    ASSERT_TRUE(s.wait_for("r←foo")) << s.screen.text();
    s.type(TAB + DOWN + F2);
    ASSERT_TRUE(s.wait_for("New name: foo")) << s.screen.text();
    s.type("\x7f\x7f\x7f" "bar\r");
    ASSERT_TRUE(s.wait_for("r←bar")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("r←foo")) << s.screen.text();
    // opened and left unchanged
    s.type("\x1b[A" + DOWN + "\r");
    ASSERT_TRUE(s.wait_for("#.bar (Function)")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Function)"); }, nullptr,
                             5000)) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_for("DockSessionItem")) << s.screen.text();
    s.type("⎕NC 'foo' 'bar'\r");
    ASSERT_TRUE(s.wait_for("\n0 3.1\n")) << s.screen.text();
    s.type("⊃⎕NR'bar'\r");
    ASSERT_TRUE(s.wait_for("r←bar\n")) << s.screen.text();
    s.type(")ed bar\r");
    ASSERT_TRUE(s.wait_for("bar (Function)")) << s.screen.text();
    s.type(ESC);
    ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Function)"); }, nullptr,
                             5000)) << s.screen.text();
    s.type("⎕NC 'foo' 'bar' 'baz'\r");
    ASSERT_TRUE(s.wait_for("\n0 3.1 0\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A direct function, and a header where a name character outside ASCII
// stands just before the old name, are bound to the new name as well.
TEST(ExplorerTerminal, ARenamedDirectFunctionOrAccentedHeaderNamesItsNewName) {
    const std::string TAB = "\t", DOWN = "\x1b[B", F2 = "\x1bOQ";
    struct row {
        const char *define, *shown, *header, *nc;
    } rows[] = {
        {"foo←{⍵+1}", "{⍵+1}", "bar←{⍵+1}", "0 3.2"},
        {"0⍴⎕FX 'r←Èfoo foo y' 'r←Èfoo+y'", "r←Èfoo foo y", "r←Èfoo bar y", "0 3.1"},
    };
    for (const row& c : rows) {
        pty_session s(30, 140);
        ASSERT_TRUE(s.wait_ready());
        s.type(std::string(c.define) + "\r");
        s.type(dock("Explorer"));
        ASSERT_TRUE(s.wait_for(c.shown)) << c.define << "\n" << s.screen.text();
        s.type(TAB + DOWN + F2);
        ASSERT_TRUE(s.wait_for("New name: foo")) << c.define << "\n" << s.screen.text();
        s.type("\x7f\x7f\x7f" "bar\r");
        ASSERT_TRUE(s.wait_for("bar ")) << c.define << "\n" << s.screen.text();
        s.type(ESC);
        ASSERT_TRUE(s.wait_for("DockSessionItem")) << c.define << "\n" << s.screen.text();
        s.type("⊃⎕NR'bar'\r");
        ASSERT_TRUE(s.wait_for(std::string(c.header) + "\n")) << c.define << "\n" << s.screen.text();
        // opened and left unchanged, the old name stays gone
        s.type(")ed bar\r");
        ASSERT_TRUE(s.wait_for("bar (Function)")) << c.define << "\n" << s.screen.text();
        s.type(ESC);
        ASSERT_TRUE(s.wait_until([](const pty_screen& sc, const void*) { return !sc.contains("(Function)"); }, nullptr,
                                 5000)) << c.define << "\n" << s.screen.text();
        s.type("⎕NC 'foo' 'bar'\r");
        ASSERT_TRUE(s.wait_for(std::string("\n") + c.nc + "\n")) << c.define << "\n" << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0);
    }
}

}  // namespace explorer_terminal_test
