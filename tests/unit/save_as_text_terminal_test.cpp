// "Save as text in the workspace" on a terminal, driven through a
// pseudo-terminal: the warning guards the choice, the text becomes a
// variable under the name given, and the variable keeps no link to the file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "session_pty.h"
#include "temp_root.h"

namespace save_as_text_terminal_test {

namespace {

const std::string EP = "\xef\xa0\x84", QT = "\xef\xa0\x80";
const std::string END = "\x1b[F", DOWN = "\x1b[B";
const char* const WARNING = "Saving as text will not update the file on subsequent edits of the variable";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SaveAsTextTerminal, TheTextBecomesAVariableWithoutALink) {
    test_support::temp_folder d("tavrel_savetext_");
    ASSERT_FALSE(d.path.empty());
    const std::string fn = d.path + "/un.aplf", tx = d.path + "/notes.txt";
    struct row {
        const char* what;
        std::string open;                                  // typed at the session
        std::vector<std::pair<std::string, std::string>> steps;  // what is waited for, then the keys typed
        const char* check;                                 // typed at the session afterwards
        const char* shown;
        std::string file;                                  // what the file holds afterwards
    };
    const std::string item = "⎕FIX 'file://" + fn + "'\r)ED Un\r";
    const std::string edit = DOWN + END + "+1";
    const row rows[] = {
        // the function stays as it was; a later edit of the variable is not written
        {"an item fixed from a file", item,
         {{" Un in ", edit}, {"r←x+1", EP}, {"Only save file to disk", "2"}, {WARNING, "o"},
          {"Name of variable to save as", "tv\r"}, {"      )ED Un\n", ")ED tv\r"}, {" tv (", DOWN + END + "9" + EP}},
         "(⍴tv),(⊃⌽⎕NR'Un'),'|',¯2↑tv\r", "\n15  r←x|19\n", " r←Un x\n r←x+1\n"},
        // a name the interpreter takes beyond the ASCII letters is usable at the session
        {"a name of circled letters", item,
         {{" Un in ", edit}, {"r←x+1", EP}, {"Only save file to disk", "2"}, {WARNING, "o"},
          {"Name of variable to save as", "ⒶⒷ∆\r"}},
         "(⎕NC'ⒶⒷ∆'),⍴ⒶⒷ∆\r", "\n2 14\n", " r←Un x\n r←x+1\n"},
        // Cancel on the warning asks again
        {"the warning cancelled", item,
         {{" Un in ", edit}, {"r←x+1", EP}, {"Only save file to disk", "2"}, {WARNING, "c"},
          {"Only save file to disk", "4"}},
         "⎕NC'tv'\r", "\n0\n", "r←Un x\nr←x\n"},
        // an invalid name, or a name that is no variable: the window stays, the file is written
        {"an invalid name given", item,
         {{" Un in ", edit}, {"r←x+1", EP}, {"Only save file to disk", "2"}, {WARNING, "o"},
          {"Name of variable to save as", "1abc\r"}, {"Not saved in the workspace: 1abc is not a valid variable name", QT}},
         "⎕NC'tv'\r", "\n0\n", " r←Un x\n r←x+1\n"},
        {"no name given", item,
         {{" Un in ", edit}, {"r←x+1", EP}, {"Only save file to disk", "2"}, {WARNING, "o"},
          {"Name of variable to save as", "\r"}, {"Not saved in the workspace: no variable name was given", QT}},
         "⎕NC'tv'\r", "\n0\n", " r←Un x\n r←x+1\n"},
        {"a name holding a function", item,
         {{" Un in ", edit}, {"r←x+1", EP}, {"Only save file to disk", "2"}, {WARNING, "o"},
          {"Name of variable to save as", "Un\r"}, {"Not saved in the workspace: Un is not a variable", QT}},
         "⊃⌽⎕NR'Un'\r", "\n r←x\n", " r←Un x\n r←x+1\n"},
        // a text file's window offers no fix: saving as text is the first choice, and the default
        {"a text file's window", ")ED file://" + tx + "\r",
         {{"notes.txt", DOWN + END + "!"}, {"two!", EP}, {"[1] (2) (3)", "1"}, {WARNING, "o"},
          {"Name of variable to save as", "tv\r"}},
         "tv≡'one',(⎕UCS 10),'two!'\r", "\n1\n", "one\ntwo!\n"},
    };
    for (const row& r : rows) {
        std::ofstream(fn, std::ios::binary) << "r←Un x\nr←x\n";
        std::ofstream(tx, std::ios::binary) << "one\ntwo\n";
        pty_session s(16, 130);
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type(r.open);
        for (const auto& [shown, keys] : r.steps) {
            ASSERT_TRUE(s.wait_for(shown)) << r.what << ": " << shown << "\n" << s.screen.text();
            s.type(keys);
        }
        // the window is gone before the session is typed at
        const std::string& last = r.steps.back().first;
        ASSERT_TRUE(s.wait_until(gone, last.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        s.type(r.check);
        EXPECT_TRUE(s.wait_for(r.shown)) << r.what << "\n" << s.screen.text();
        EXPECT_EQ(read_file(r.what == std::string("a text file's window") ? tx : fn), r.file) << r.what;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
}

}  // namespace

}  // namespace save_as_text_terminal_test
