// The session's file commands from the menu row on a terminal: each asks on
// the question row with its proposal, runs its system command with the path
// chosen, and does nothing when cancelled or when the path cannot be typed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace session_file_commands_terminal_test {

namespace {

const std::string F10 = "\x1b[21~", ESC = "\x1b";

bool exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
}

// File menu, then the item's mnemonic; the question row shows the caption's file prompt
void ask(pty_session& s, char item, const std::string& caption) {
    s.type(F10);
    ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_for("Drop...")) << s.screen.text();
    s.type(std::string(1, item));
    ASSERT_TRUE(s.wait_for("File name: ")) << caption << "\n" << s.screen.text();
    EXPECT_NE(s.screen.raw.rfind(caption), std::string::npos) << caption;
}

bool gone(const pty_screen& screen, const void* text) { return !screen.contains(static_cast<const char*>(text)); }

// The dialog's check box asked after the name; Enter leaves it as it stands
void keep_box(pty_session& s, const char* question) {
    ASSERT_TRUE(s.wait_for(question)) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_until(gone, question, 5000)) << s.screen.text();
}

// A line run after the command shows it has finished.
void settle(pty_session& s, const std::string& mark) {
    s.type("'" + mark + "'\r");
    ASSERT_TRUE(s.wait_for("\n" + mark + "\n")) << s.screen.text();
}

}  // namespace

TEST(SessionFileCommands, MenuCommandsAskForTheirFileAndRunWithIt) {
    const std::string dir = test_support::make_temp_folder("session_file_cmds"), ws = dir + "/w1", file = ws + ".tws";
    ASSERT_FALSE(dir.empty());
    pty_session s(30, 240);  // wide: the temporary folder's path may be long
    ASSERT_TRUE(s.wait_ready());
    s.type("x←42 ⋄ ⎕LX←'''latent'''\r");
    settle(s, "set");

    // Save As: the clear workspace's name is proposed; typing replaces it
    ask(s, 'a', "Save Workspace");
    EXPECT_TRUE(s.screen.contains("CLEAR WS.tws")) << s.screen.text();
    s.type(ws + "\r");
    keep_box(s, "Clear trace, stop and monitor marks?");
    // each command shows as typed, with the quoted path, and its output follows
    const std::string q = "\"" + ws + "\"";
    ASSERT_TRUE(s.wait_for("\n      )WSID " + q + "\nwas CLEAR WS\n      )SAVE " + q + "\n" + file + " saved"))
        << s.screen.text();
    EXPECT_TRUE(exists(file));
    s.type("⎕WSID\r");
    ASSERT_TRUE(s.wait_for("\n" + ws + "\n")) << s.screen.text();

    // Escape cancels: nothing runs, and the workspace is not saved again
    ask(s, 'a', "Save Workspace");
    ASSERT_TRUE(s.wait_for("File name: " + file)) << s.screen.text();
    s.type(ESC);
    // a key typed at once after Escape would be read with it as Alt+key
    ASSERT_TRUE(s.wait_until(gone, "File name: ", 5000)) << s.screen.text();
    settle(s, "cancelled");
    EXPECT_EQ(count(s.screen.text(), " saved "), 1u) << s.screen.text();

    // a path holding a double quote would split the command: refused, nothing saved
    ask(s, 'a', "Save Workspace");
    s.type(dir + "/a\"b\r");
    keep_box(s, "Clear trace, stop and monitor marks?");
    ASSERT_TRUE(s.wait_for("double quote")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_until(gone, "double quote", 5000)) << s.screen.text();
    settle(s, "refused");
    EXPECT_FALSE(exists(dir + "/a\"b.tws"));
    EXPECT_FALSE(exists(dir + "/b.tws"));
    s.type("⎕WSID\r");
    ASSERT_TRUE(s.wait_for("\n" + ws + "\n")) << s.screen.text();

    // Load brings the saved workspace back and runs its latent expression
    s.type(")clear\r");
    ASSERT_TRUE(s.wait_for("clear ws")) << s.screen.text();
    ask(s, 'l', "Load Workspace");
    s.type(file + "\r");
    keep_box(s, "after loading?");
    ASSERT_TRUE(s.wait_for("      )LOAD \"" + file + "\"\n" + file + " saved")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("\nlatent\n")) << s.screen.text();
    s.type("x\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    // No to the box: XLoad, which leaves it unrun
    ask(s, 'l', "Load Workspace");
    s.type(file + "\r");
    ASSERT_TRUE(s.wait_for("after loading?")) << s.screen.text();
    s.type("n");
    ASSERT_TRUE(s.wait_for("      )XLOAD \"" + file + "\"\n" + file + " saved")) << s.screen.text();
    settle(s, "xloaded");
    std::string screen = s.screen.text();
    size_t at = screen.find("\n", screen.find(")XLOAD \"" + file + "\"\n" + file + " saved") + 7 + 2 * file.size());
    EXPECT_EQ(screen.compare(at, 17, "\n      'xloaded'\n"), 0) << screen;

    // Copy adds its objects to the workspace there is
    s.type(")clear\r");
    s.type("y←7\r");
    settle(s, "cleared");
    ask(s, 'o', "Copy Workspace");
    s.type(file + "\r");
    keep_box(s, "Protect names already defined?");
    ASSERT_TRUE(s.wait_until(gone, "File name: ", 5000)) << s.screen.text();
    s.type("x+y\r");
    ASSERT_TRUE(s.wait_for("\n49\n")) << s.screen.text();

    // Drop removes the file
    ask(s, 'd', "Drop Workspace");
    s.type(file + "\r");
    for (int i = 0; i < 100 && exists(file); i++) s.pump(100);
    EXPECT_FALSE(exists(file));
    // )DROP comes back to the prompt it left: the next line has it again
    settle(s, "dropped");
    EXPECT_TRUE(s.screen.contains("\n      'dropped'\n")) << s.screen.text();

    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace session_file_commands_terminal_test
