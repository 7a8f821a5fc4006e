// A file opened in an editor by its path, driven through a pseudo-terminal:
// the path becomes a file-backed variable of the workspace, listed with its
// file, kept by )SAVE and )LOAD, and its link follows what the window wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace file_window_variable_terminal_test {

namespace {

const std::string EP = "\xef\xa0\x84";  // U+F804, a command without a default key
const std::string END = "\x1b[F", DOWN = "\x1b[B";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file opened in an edit window by its path and the window left as it is.
::testing::AssertionResult open_and_leave(pty_session& s, const std::string& file, const std::string& caption) {
    s.type(")ED file://" + file + "\r");
    if (!s.wait_for(caption)) return ::testing::AssertionFailure() << "no window\n" << s.screen.text();
    s.type(EP);
    if (!s.wait_until(gone, caption.c_str(), 5000)) return ::testing::AssertionFailure() << "not left\n" << s.screen.text();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FileWindowVariable, AFileOpenedByItsPathBecomesAFileBackedVariable) {
    test_support::temp_folder d("tavrel_filevar_");
    ASSERT_FALSE(d.path.empty());
    const std::string file = d.path + "/notes.txt", ws = d.path + "/fv";
    std::ofstream(file, std::ios::binary) << "one\ntwo\n";
    // every pocket moves at each allocation: a pointer held across one shows
    pty_session s(16, 150, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    const std::string caption = " " + file + " (";
    ASSERT_TRUE(open_and_leave(s, file, caption));
    // the name is the path; it is a variable linked to the file
    s.type("'=',(⍕≢5177⌶⍬),(⍕3⊃⊃5177⌶⍬),(⍕(4⊃⊃5177⌶⍬)≡'" + file + "'),(⍕(⊂'" + file + "')∊↓⎕NL 2),'='\r");
    ASSERT_TRUE(s.wait_for("\n=1211=\n")) << s.screen.text();
    // written from its window: the file takes the lines, the variable's link
    // what was written, so a )LOAD finds the file unchanged
    s.type(")ED file://" + file + "\r");
    ASSERT_TRUE(s.wait_for(caption)) << s.screen.text();
    s.type(DOWN + END + "\rthree" + EP);
    ASSERT_TRUE(s.wait_for("Only save file to disk")) << s.screen.text();
    s.type("2");
    ASSERT_TRUE(s.wait_until(gone, caption.c_str(), 5000)) << s.screen.text();
    EXPECT_EQ(read_file(file), "one\ntwo\nthree\n");
    s.type(")SAVE " + ws + "\r)LOAD " + ws + "\r'=',(⍕≢5177⌶⍬),'='\r");
    // a workspace that holds a name that is a path loads
    ASSERT_TRUE(s.wait_for(")LOAD " + ws + "\n" + ws + ".tws saved")) << s.screen.text();
    ASSERT_TRUE(s.wait_for("\n=1=\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("has changed since")) << s.screen.text();
    // another program's change is noticed through the same link
    std::ofstream(file, std::ios::binary) << "four\n";
    s.type(")LOAD " + ws + "\r");
    ASSERT_TRUE(s.wait_for(file + " has changed since read into the workspace")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Copied by )COPY or ⎕CY, the variable is the copy's own: a workspace saved
// after the copy loads, and the copy still reads the file.
TEST(FileWindowVariable, ACopiedFileBackedVariableIsSavedAsTheCopysOwn) {
    test_support::temp_folder d("tavrel_filevar_");
    ASSERT_FALSE(d.path.empty());
    const std::string file = d.path + "/copied.txt", ws = d.path + "/src", again = d.path + "/again";
    std::ofstream(file, std::ios::binary) << "one\n";
    pty_session s(16, 150, {"-DS"});
    ASSERT_TRUE(s.wait_ready());
    const std::string caption = " " + file + " (";
    ASSERT_TRUE(open_and_leave(s, file, caption));
    s.type(")SAVE " + ws + "\r)CLEAR\r)COPY " + ws + "\r'ns'⎕NS'' ⋄ ns.⎕CY'" + ws + "'\r");
    s.type(")WSID " + again + "\r)SAVE\r)LOAD " + again + "\r");
    ASSERT_TRUE(s.wait_for(again + ".tws saved")) << s.screen.text();
    s.type("'=',(⍕≢5177⌶⍬),'='\r");
    ASSERT_TRUE(s.wait_for("\n=2=\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("is not a ws")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace file_window_variable_terminal_test
