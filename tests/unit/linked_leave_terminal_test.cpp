// Leaving and fixing windows on items fixed from a file, driven through a
// pseudo-terminal: what a waiting ⎕ED counts, when the save question is
// asked, a function renamed in its header, a write that fails and the
// plain question of an edit-only start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "session_pty.h"
#include "temp_root.h"

namespace linked_leave_terminal_test {

namespace {

// Commands without default keys come as their private-use characters.
const std::string EP = "\xef\xa0\x84",   // U+F804
                  S1 = "\xef\xa2\x8d",   // U+F88D
                  S2 = "\xef\xa2\x8e",   // U+F88E
                  FX = "\xef\xa0\xb0",   // U+F830
                  QT = "\xef\xa0\x80";   // U+F800
const std::string END = "\x1b[F", DOWN = "\x1b[B", BS = "\x7f";
const char* const QUESTION = "Only save file to disk";
const std::string ORIGINAL = "r←Un x\nr←x\n";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct step {
    std::string wait;  // shown before the keys are typed ("-" first: gone)
    std::string keys;
};

struct row {
    const char* what;
    std::vector<std::string> args;
    std::string setup;         // typed at the session: the window opens
    std::vector<step> steps;   // the last one's wait is for the window to go
    const char* check;         // typed at the session afterwards
    const char* shown;
    std::string file;          // what the file holds afterwards
};

void run(const row& r, const std::string& fn) {
    std::ofstream(fn, std::ios::binary) << ORIGINAL;
    pty_session s(16, 130, r.args);
    ASSERT_TRUE(s.wait_ready()) << r.what;
    s.type(r.setup);
    for (const step& st : r.steps) {
        if (st.wait[0] == '-')
            ASSERT_TRUE(s.wait_until(gone, st.wait.c_str() + 1, 5000)) << r.what << ": " << st.wait << "\n"
                                                                        << s.screen.text();
        else ASSERT_TRUE(s.wait_for(st.wait)) << r.what << ": " << st.wait << "\n" << s.screen.text();
        s.type(st.keys);
    }
    s.type(r.check);
    EXPECT_TRUE(s.wait_for(r.shown)) << r.what << "\n" << s.screen.text();
    EXPECT_EQ(read_file(fn), r.file) << r.what;
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0) << r.what;
}

class LinkedLeave : public ::testing::Test {
protected:
    test_support::temp_folder d{"tavrel_linkleave_"};
    std::string fn = d.path + "/un.aplf";
    std::string caption = " Un in " + fn + " (Function)";
    std::string open = "⎕FIX 'file://" + fn + "'\r)ED Un\r";
    std::string waiting = "⎕FIX 'file://" + fn + "'\r⎕FX 'r←g' 'r←⎕ED''Un'''\r'ED:',g,'.'\r";
    std::string edit = DOWN + END + "+1";
    std::string changed = " r←Un x\n r←x+1\n";
};

// A waiting ⎕ED counts a window only when its text was fixed: not when the
// file alone was written or the changes were discarded; saving as text
// counts the variable made.
TEST_F(LinkedLeave, AWaitingEditCountsOnlyWhatWasFixed) {
    ASSERT_FALSE(d.path.empty());
    const row rows[] = {
        {"EP, fix as code", {}, waiting, {{caption, edit}, {"r←x+1", EP}, {QUESTION, "1"}, {"-" + caption, ""}}, "",
         "\nED:Un.\n", changed},
        {"EP, only the file", {}, waiting, {{caption, edit}, {"r←x+1", EP}, {QUESTION, "3"}, {"-" + caption, ""}}, "",
         "\nED:.\n", changed},
        {"EP, discarded", {}, waiting, {{caption, edit}, {"r←x+1", EP}, {QUESTION, "4"}, {"-" + caption, ""}}, "",
         "\nED:.\n", ORIGINAL},
        {"S1, only the file", {}, waiting, {{caption, edit}, {"r←x+1", S1}, {QUESTION, "3"}, {"-" + caption, ""}}, "",
         "\nED:.\n", changed},
        {"S1, discarded", {}, waiting, {{caption, edit}, {"r←x+1", S1}, {QUESTION, "4"}, {"-" + caption, ""}}, "",
         "\nED:.\n", ORIGINAL},
        {"EP, saved as text", {}, waiting,
         {{caption, edit}, {"r←x+1", EP}, {QUESTION, "2"}, {"will not update the file", "o"},
          {"Name of variable to save as", "tv\r"}, {"-" + caption, ""}},
         "", "\nED:tv.\n", changed},
    };
    for (const row& r : rows) run(r, fn);
}

// The question is asked once for each edit: a fix in place that fixed or
// wrote leaves nothing to ask about, and FX on an untouched window asks
// nothing and writes nothing. A function that names itself anew in its
// header is written to the file the question was about.
TEST_F(LinkedLeave, TheSaveQuestionIsAskedOnceForEachEdit) {
    ASSERT_FALSE(d.path.empty());
    const std::string header = END + BS + BS + BS + BS + "U2n x";
    const row rows[] = {
        {"S2 fix as code, then EP", {}, open,
         {{caption, edit}, {"r←x+1", S2}, {QUESTION, "1"}, {std::string("-") + QUESTION, EP}, {"-" + caption, ""}},
         "'=',(⊃⌽⎕NR'Un'),'='\r", "\n= r←x+1=\n", changed},
        {"S2 only the file, then EP", {}, open,
         {{caption, edit}, {"r←x+1", S2}, {QUESTION, "3"}, {std::string("-") + QUESTION, EP}, {"-" + caption, ""}},
         "'=',(⊃⌽⎕NR'Un'),'='\r", "\n= r←x=\n", changed},
        {"FX untouched, then EP", {}, open, {{caption, FX + EP}, {"-" + caption, ""}}, "'=',(⊃⌽⎕NR'Un'),'='\r",
         "\n= r←x=\n", ORIGINAL},
        {"renamed, fix as code", {}, open, {{caption, header}, {"r←U2n x", EP}, {QUESTION, "1"}, {"-" + caption, ""}},
         "⎕NC'U2n'\r", "\n3\n", " r←U2n x\n r←x\n"},
        {"renamed, only the file", {}, open,
         {{caption, header}, {"r←U2n x", EP}, {QUESTION, "3"}, {"-" + caption, ""}}, "⎕NC'U2n'\r", "\n0\n",
         " r←U2n x\n r←x\n"},
    };
    for (const row& r : rows) run(r, fn);
}

// A function renamed in its header takes the link along: edited again
// under its new name it is asked about and written, and the old name is
// linked no more.
TEST_F(LinkedLeave, ARenamedFunctionTakesTheLinkAlong) {
    ASSERT_FALSE(d.path.empty());
    const std::string header = END + BS + BS + BS + BS + "U2n x", renamed = " U2n in " + fn + " (Function)";
    const row r = {"renamed, then edited again", {}, open,
                   {{caption, header}, {"r←U2n x", EP}, {QUESTION, "1"}, {"-" + caption, ")ED U2n\r"},
                    {renamed, edit}, {"r←x+1", EP}, {QUESTION, "1"}, {"-" + renamed, ")ED Un\r"},
                    {" Un (Function)", EP}, {"- Un (Function)", ""}},
                   "'=',(⊃⌽⎕NR'U2n'),'='\r", "\n= r←x+1=\n", " r←U2n x\n r←x+1\n"};
    run(r, fn);
}

// Keys typed in the same burst as an answer go on to the window.
TEST_F(LinkedLeave, KeysTypedWithTheAnswerGoOnToTheWindow) {
    ASSERT_FALSE(d.path.empty());
    const row r = {"answer and a key", {}, open,
                   {{caption, edit}, {"r←x+1", S2}, {QUESTION, "39"}, {"r←x+19", EP}, {QUESTION, "3"},
                    {"-" + caption, ""}},
                   "'=',(⊃⌽⎕NR'Un'),'='\r", "\n= r←x=\n", " r←Un x\n r←x+19\n"};
    run(r, fn);
}

// An edit-only start asks a plain question: Yes writes the file and leaves
// the workspace alone, No leaves both; neither is asked twice.
TEST_F(LinkedLeave, AnEditOnlyStartsPlainQuestion) {
    ASSERT_FALSE(d.path.empty());
    const std::string only = d.path + "/eo.aplf";
    std::ofstream(only, std::ios::binary) << "r←Eo x\nr←x\n";
    const std::vector<std::string> args = {"-EDITONLY", only};
    const std::string first = " " + only + " (Function)";
    const row rows[] = {
        {"Yes", args, "", {{first, EP}, {"-" + first, open}, {caption, edit}, {"r←x+1", EP}, {"Save changes to", "1"},
                           {"-" + caption, ""}},
         "'=',(⊃⌽⎕NR'Un'),'='\r", "\n= r←x=\n", changed},
        {"No", args, "", {{first, EP}, {"-" + first, open}, {caption, edit}, {"r←x+1", EP}, {"Save changes to", "2"},
                          {"-" + caption, ""}},
         "'=',(⊃⌽⎕NR'Un'),'='\r", "\n= r←x=\n", ORIGINAL},
    };
    for (const row& r : rows) run(r, fn);
}

// A script fixed from a file is linked in the editor, as a whole and by
// its functions: the question is asked and the file written.
TEST_F(LinkedLeave, AScriptFixedFromAFileIsLinked) {
    ASSERT_FALSE(d.path.empty());
    const std::string sn = d.path + "/n.apln", script = ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n:EndNamespace\n";
    const std::string fix = "⎕FIX 'file://" + sn + "'\r";
    struct {
        const char* what;
        std::string item, caption, edit;
        const char* check;
        const char* shown;
        std::string file;
    } rows[] = {
        {"the namespace", "N", " N in " + sn + " (Namespace)", DOWN + END + "0", "N.v\r", "\n10\n",
         ":Namespace N\nv←10\n∇r←F x\nr←x\n∇\n:EndNamespace\n"},
        {"a function of it", "N.F", " N.F in " + sn + " (Function)", DOWN + END + "+1", "N.F 3\r", "\n4\n",
         ":Namespace N\nv←1\n∇r←F x\n r←x+1\n∇\n:EndNamespace\n"},
    };
    for (const auto& r : rows) {
        std::ofstream(sn, std::ios::binary) << script;
        pty_session s(16, 130);
        ASSERT_TRUE(s.wait_ready()) << r.what;
        s.type(fix + ")ED " + r.item + "\r");
        ASSERT_TRUE(s.wait_for(r.caption)) << r.what << "\n" << s.screen.text();
        s.type(r.edit + EP);
        ASSERT_TRUE(s.wait_for(QUESTION)) << r.what << "\n" << s.screen.text();
        s.type("1");
        ASSERT_TRUE(s.wait_until(gone, r.caption.c_str(), 5000)) << r.what << "\n" << s.screen.text();
        s.type(r.check);
        EXPECT_TRUE(s.wait_for(r.shown)) << r.what << "\n" << s.screen.text();
        EXPECT_EQ(read_file(sn), r.file) << r.what;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << r.what;
    }
}

// A write the file would refuse cancels "Fix as code": the error is shown,
// the workspace keeps its definition and the window its edits, and leaving
// it again once the file may be written asks again, fixes and writes.
TEST_F(LinkedLeave, AWriteTheFileRefusesCancelsTheFix) {
    ASSERT_FALSE(d.path.empty());
    struct item {
        std::string file, text, open, caption, edit, edited;
        std::string check, before, after;  // typed at the session; shown before and after the fix
        std::string changed;               // the file once written
    };
    const std::string sn = d.path + "/sn.apln";
    const item function{fn, ORIGINAL, open, caption, edit, "r←x+1", "'=',(⊃⌽⎕NR'Un'),'='\r", "\n= r←x=\n",
                        "\n= r←x+1=\n", changed};
    const item script{sn, ":Namespace Sn\nv←1\n:EndNamespace\n", "⎕FIX 'file://" + sn + "'\r)ED Sn\r",
                      " Sn in " + sn + " (Namespace)", DOWN + END + "2", "v←12", "'=',(⍕Sn.v),'='\r", "\n=1=\n",
                      "\n=12=\n", ":Namespace Sn\nv←12\n:EndNamespace\n"};
    struct refusal {
        const char* what;
        const item* it;
        bool folder_in_place;  // else the file's folder is gone
        bool asks_overwrite;   // the file is no longer as it was read
    };
    const refusal cases[] = {
        {"a folder where the function's file was", &function, true, true},
        {"the function's folder gone", &function, false, false},
        {"a folder where the script's file was", &script, true, true},
    };
    for (const refusal& c : cases) {
        const item& it = *c.it;
        std::filesystem::create_directories(d.path);
        std::ofstream(it.file, std::ios::binary) << it.text;
        pty_session s(16, 130);
        ASSERT_TRUE(s.wait_ready()) << c.what;
        s.type(it.open);
        ASSERT_TRUE(s.wait_for(it.caption)) << c.what << "\n" << s.screen.text();
        s.type(it.edit);
        ASSERT_TRUE(s.wait_for(it.edited)) << c.what << "\n" << s.screen.text();
        if (c.folder_in_place) {
            std::filesystem::remove(it.file);
            std::filesystem::create_directory(it.file);
        } else {
            std::filesystem::remove_all(d.path);
        }
        s.type(EP);
        ASSERT_TRUE(s.wait_for("1 Fix as code")) << c.what << "\n" << s.screen.text();
        s.type("1");
        if (c.asks_overwrite) {
            ASSERT_TRUE(s.wait_for("Do you want to overwrite it?")) << c.what << "\n" << s.screen.text();
            s.type("y");
        }
        ASSERT_TRUE(s.wait_for("[o]OK")) << c.what << "\n" << s.screen.text();
        s.type("o");
        ASSERT_TRUE(s.wait_for("Not fixed: its file cannot be written")) << c.what << "\n" << s.screen.text();
        EXPECT_TRUE(s.screen.contains((it.caption + " [modified]").c_str())) << c.what << "\n" << s.screen.text();
        // the workspace kept the definition the file had
        s.type(QT);
        ASSERT_TRUE(s.wait_until(gone, it.caption.c_str(), 5000)) << c.what << "\n" << s.screen.text();
        s.type(it.check);
        ASSERT_TRUE(s.wait_for(it.before)) << c.what << "\n" << s.screen.text();
        if (c.folder_in_place) std::filesystem::remove(it.file);
        else std::filesystem::create_directories(d.path);
        s.type(it.open.substr(it.open.find(")ED")));
        ASSERT_TRUE(s.wait_for(it.caption)) << c.what << "\n" << s.screen.text();
        s.type(it.edit + EP);
        ASSERT_TRUE(s.wait_for("1 Fix as code")) << c.what << "\n" << s.screen.text();
        s.type("1");
        ASSERT_TRUE(s.wait_until(gone, it.caption.c_str(), 5000)) << c.what << "\n" << s.screen.text();
        s.type(it.check);
        EXPECT_TRUE(s.wait_for(it.after)) << c.what << "\n" << s.screen.text();
        EXPECT_EQ(read_file(it.file), it.changed) << c.what;
        s.type(")off\r");
        EXPECT_EQ(s.wait_exit(), 0) << c.what;
    }
}

}  // namespace

}  // namespace linked_leave_terminal_test
