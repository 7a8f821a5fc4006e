// One edit window for one object, driven through a pseudo-terminal: opening
// it again under another name (a path from #, a reference to a script's
// namespace) brings forward the window that shows it, edits and all.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace editor_one_window_terminal_test {

namespace {

const std::string TB = "\xef\xa0\x82", QT = "\xef\xa0\x80";  // U+F802, U+F800
const std::string END = "\x1b[F", DOWN = "\x1b[B";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

}  // namespace

TEST(EditorOneWindow, AnotherNameForAnOpenObjectBringsItsWindowForward) {
    test_support::temp_folder d("tavrel_onewin_");
    ASSERT_FALSE(d.path.empty());
    const std::string file = d.path + "/n.apln";
    std::ofstream(file, std::ios::binary) << ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n:EndNamespace\n";
    struct row {
        const char* what;
        std::string setup;    // typed at the session first
        std::string first;    // the name the window opens on
        std::string caption;  // its caption
        std::string other;    // another name for the same object
    };
    const row rows[] = {
        {"a linked script from #", "⎕FIX 'file://" + file + "'\r", "N", " N in " + file + " (Namespace)", "#.N"},
        {"a linked script through a reference", "⎕FIX 'file://" + file + "'\rM←N\r", "N",
         " N in " + file + " (Namespace)", "M"},
        {"a script through a reference to it", "⎕FIX ':Namespace S' 'w←1' ':EndNamespace'\rR←S\r", "S", " S (Namespace)",
         "R"},
        {"a function from #", "⎕FX 'r←g' 'r←1'\r", "g", " g (Function)", "#.g"},
    };
    for (const row& r : rows) {
        pty_session s(20, 130, {"-DS"});  // every pocket moves at each allocation
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type(r.setup + ")ED " + r.first + "\r");
        ASSERT_TRUE(s.wait_for(r.caption)) << r.what << "\n" << s.screen.text();
        s.type(DOWN + END + "⍝ kept");
        ASSERT_TRUE(s.wait_for("⍝ kept")) << r.what << "\n" << s.screen.text();
        s.type(TB);
        ASSERT_TRUE(s.wait_until(gone, r.caption.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        s.type(")ED " + r.other + "\r");
        // the first window, with its edit, and no second one
        ASSERT_TRUE(s.wait_for(r.caption + " [modified]")) << r.what << "\n" << s.screen.text();
        EXPECT_TRUE(s.screen.contains("⍝ kept")) << r.what << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("window 2 of 2")) << r.what << "\n" << s.screen.text();
        s.type(QT);
        ASSERT_TRUE(s.wait_until(gone, r.caption.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
}

}  // namespace editor_one_window_terminal_test
