// Leaving edit windows on a terminal, driven through a pseudo-terminal: fix
// and exit whatever the text, undo all as an edit, and windows on files
// whose text did not change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "session_pty.h"
#include "temp_root.h"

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

// A window whose file's text did not change is left without the question
// of the save and without writing the file, whichever road opened it.
TEST(EditorLeaveTerminal, AnUnchangedFileIsNeitherAskedAboutNorWritten) {
    test_support::temp_folder d("tavrel_edleave_");
    ASSERT_FALSE(d.path.empty());
    struct row {
        const char* what;
        std::string file;
        std::string open;      // typed at the session
        std::string caption;
    };
    const std::string fn = d.path + "/un.aplf", ns = d.path + "/us.apln";
    const row rows[] = {
        {"a file opened by its path", fn, ")ED file://" + fn + "\r", " " + fn + " (Function)"},
        {"an item fixed from a file", fn, "⎕FIX 'file://" + fn + "'\r)ED Un\r", " Un in " + fn + " (Function)"},
        {"a namespace file opened by its path", ns, ")ED file://" + ns + "\r", " " + ns + " (Namespace)"},
    };
    const time_t long_ago = 946684800;  // a time no write can give the file
    for (const row& r : rows) {
        std::ofstream(fn, std::ios::binary) << "r←Un x\nr←x\n";
        std::ofstream(ns, std::ios::binary) << ":Namespace us\nv←1\n:EndNamespace\n";
        utimbuf t{long_ago, long_ago};
        ASSERT_EQ(utime(r.file.c_str(), &t), 0) << r.what;
        pty_session s(16, 130);
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type(r.open);
        ASSERT_TRUE(s.wait_for(r.caption)) << r.what << "\n" << s.screen.text();
        s.type(EP);
        ASSERT_TRUE(s.wait_until(gone, r.caption.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        // were a question up, the 1 would answer it
        s.type("1+1\r");
        ASSERT_TRUE(s.wait_for("\n2\n")) << r.what << "\n" << s.screen.text();
        EXPECT_EQ(s.screen.raw.find("Fix as code"), std::string::npos) << r.what << "\n" << s.screen.text();
        struct stat st {};
        ASSERT_EQ(stat(r.file.c_str(), &st), 0) << r.what;
        EXPECT_EQ(st.st_mtime, long_ago) << r.what;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
}

// An item fixed from a file is asked about before it is fixed, and the
// answer decides both the workspace and the file.
TEST(EditorLeaveTerminal, TheSaveAnswerForAnItemFromAFileComesBeforeItsFix) {
    test_support::temp_folder d("tavrel_edleave_");
    ASSERT_FALSE(d.path.empty());
    struct row {
        const char* what;
        std::string answer;
        const char* defined;   // the item's last line in the workspace afterwards
        bool written;          // whether the file holds the change afterwards
    };
    const row rows[] = {
        {"fix as code", "1", "= r←x+1=", true},
        {"only save file to disk", "3", "= r←x=", true},
        {"discard changes", "4", "= r←x=", false},
        {"cancel, then discard", "\x1b", "= r←x=", false},
    };
    const std::string fn = d.path + "/un.aplf", caption = " Un in " + fn + " (Function)";
    for (const row& r : rows) {
        std::ofstream(fn, std::ios::binary) << "r←Un x\nr←x\n";
        pty_session s(16, 130);
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type("⎕FIX 'file://" + fn + "'\r)ED Un\r");
        ASSERT_TRUE(s.wait_for(caption)) << r.what << "\n" << s.screen.text();
        s.type(DOWN + END + "+1");
        ASSERT_TRUE(s.wait_for("r←x+1")) << r.what << "\n" << s.screen.text();
        s.type(EP);
        ASSERT_TRUE(s.wait_for("Only save file to disk")) << r.what << "\n" << s.screen.text();
        s.type(r.answer);
        if (r.answer == "\x1b") {
            // nothing fixed and the window stays with its text; then leave it
            ASSERT_TRUE(s.wait_until(gone, "Only save file to disk", 5000)) << r.what << "\n" << s.screen.text();
            EXPECT_TRUE(s.screen.contains(caption.c_str())) << r.what << "\n" << s.screen.text();
            EXPECT_TRUE(s.screen.contains("r←x+1")) << r.what << "\n" << s.screen.text();
            s.type(EP);
            ASSERT_TRUE(s.wait_for("Only save file to disk")) << r.what << "\n" << s.screen.text();
            s.type("4");
        }
        ASSERT_TRUE(s.wait_until(gone, caption.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        s.type("'=',(⊃⌽⎕NR 'Un'),'='\r");
        EXPECT_TRUE(s.wait_for(std::string("\n") + r.defined + "\n")) << r.what << "\n" << s.screen.text();
        std::ifstream in(fn, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("x+1") != std::string::npos, r.written) << r.what << "\n" << text;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
}

}  // namespace

}  // namespace editor_leave_terminal_test
