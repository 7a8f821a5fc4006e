// Members of a script or of a file of several functions, edited in their own
// windows while the file and the workspace's lines of it differ, driven
// through a pseudo-terminal: each write lands on the member's own lines in
// the file, or is refused with a note; dfns, renames and ∇ lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session_pty.h"
#include "temp_root.h"

namespace script_member_file_terminal_test {

namespace {

const std::string EP = "\xef\xa0\x84";  // U+F804, a command without a default key
const std::string END = "\x1b[F", DOWN = "\x1b[B", BS = "\x7f", S_DOWN = "\x1b[1;2B", DEL = "\x1b[3~";
const std::string QUESTION = "Only save file to disk", OVERWRITE = "Do you want to overwrite it?";
const std::string NS = ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n∇r←G x\nr←x×2\n∇\n:EndNamespace\n";
const std::string SHORT = ":Namespace N\nv←1\n:EndNamespace\n";
const std::string NOT_WRITTEN = "Fixed, but its file was not written";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct step {
    std::string wait;  // shown before the keys are typed ("-" first: gone)
    std::string keys;
    const char* rewrite = nullptr;  // another program's text for the file first
    bool remove = false;            // or the file deleted first
};

struct row {
    const char* what;
    std::string file;          // the file's text before
    std::string setup;         // typed at the session ({} is the file's path)
    std::vector<step> steps;
    std::string check;         // typed at the session afterwards
    std::string shown;
    std::string after;         // the file's text afterwards
};

std::string with_path(std::string s, const std::string& path) {
    for (size_t at; (at = s.find("{}")) != std::string::npos;) s.replace(at, 2, path);
    return s;
}

// Opens the member's window, types the edit and leaves it with EP, then
// answers the save question; another program may change the file first.
std::vector<step> leave(const std::string& name, const std::string& keys, const std::string& answer,
                        const char* rewrite = nullptr, bool remove = false) {
    return {{"      ", ")ED " + name + "\r", rewrite, remove}, {" " + name + " in {}", keys + EP}, {QUESTION, answer}};
}

// The window has gone.
std::vector<step> closes(const std::string& name) { return {{"- " + name + " in {}", ""}}; }

const std::vector<step> YES = {{OVERWRITE, "y"}};

std::vector<step> operator+(std::vector<step> a, const std::vector<step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void run(const row& r, const std::string& path) {
    std::ofstream(path, std::ios::binary) << r.file;
    // every pocket moves at each allocation: a pointer held across one shows
    pty_session s(20, 140, {"-DS"});
    ASSERT_TRUE(s.wait_ready()) << r.what;
    s.type(with_path(r.setup, path) + "'=ready='\r");
    ASSERT_TRUE(s.wait_for("\n=ready=\n")) << r.what << "\n" << s.screen.text();
    for (const step& st : r.steps) {
        std::string wait = with_path(st.wait, path);
        if (wait[0] == '-')
            ASSERT_TRUE(s.wait_until(gone, wait.c_str() + 1, 5000)) << r.what << ": " << wait << "\n" << s.screen.text();
        else ASSERT_TRUE(s.wait_for(wait)) << r.what << ": " << wait << "\n" << s.screen.text();
        if (st.rewrite) std::ofstream(path, std::ios::binary) << st.rewrite;
        if (st.remove) std::filesystem::remove(path);
        s.type(st.keys);
    }
    s.type(r.check);
    EXPECT_TRUE(s.wait_for(r.shown)) << r.what << "\n" << s.screen.text();
    EXPECT_EQ(read_file(path), r.after) << r.what;
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0) << r.what;
}

class ScriptMemberFile : public ::testing::Test {
protected:
    test_support::temp_folder d{"tavrel_memberfile_"};
    std::string path = d.path + "/n.apln";
    std::string fix = "⎕FIX 'file://{}'\r";
    std::string g_grows = DOWN + END + "+100";
    // a kept window is left without its changes
    std::vector<step> discard = {{NOT_WRITTEN, EP}, {QUESTION, "4"}, {"-" + QUESTION, ""}};
    std::string values = "'=',(⍕N.F 1),'/',(⍕N.G 1),'='\r";
};

// After the file alone took a member's new lines (Only save file, Save as
// text), after another program changed it, or once it was deleted, the next
// member written goes over its own lines and nothing else; a member no
// longer in the file is not written (the workspace keeps the fix).
TEST_F(ScriptMemberFile, AMemberIsWrittenOverItsOwnLinesInTheFile) {
    ASSERT_FALSE(d.path.empty());
    const std::string f_grows = DOWN + END + "+1\rr←r+2";
    const std::string f_file = ":Namespace N\nv←1\n∇r←F x\n r←x+1\nr←r+2\n∇\n";
    const std::string g_new = "∇r←G x\n r←x×2+100\n∇\n:EndNamespace\n";
    const row rows[] = {
        {"only the file, then fixed", NS, fix, leave("N.F", f_grows, "3") + closes("N.F") + leave("N.G", g_grows, "1") + closes("N.G"), values,
         "\n=1/102=\n", f_file + g_new},
        {"saved as text, then fixed", NS, fix,
         leave("N.F", f_grows, "2") + std::vector<step>{{"will not update the file", "o"},
                                                        {"Name of variable to save as", "T\r"}} +
             closes("N.F") + leave("N.G", g_grows, "1") + closes("N.G"),
         values, "\n=1/102=\n", f_file + g_new},
        {"a line added by another program", NS, fix,
         leave("N.G", g_grows, "1", "⍝ another's\n:Namespace N\nv←1\n∇r←F x\nr←x\n∇\n∇r←G x\nr←x×2\n∇\n:EndNamespace\n") +
             YES + closes("N.G"),
         values, "\n=1/102=\n", "⍝ another's\n:Namespace N\nv←1\n∇r←F x\nr←x\n∇\n" + g_new},
        {"deleted: the script is written whole", NS, fix,
         leave("N.G", g_grows, "1", nullptr, true) + closes("N.G") + leave("N.F", DOWN + END + "+1", "1") +
             closes("N.F"),
         values, "\n=2/102=\n",
         ":Namespace N\nv←1\n∇r←F x\n r←x+1\n∇\n" + g_new},
        {"shortened by another program", NS, fix, leave("N.G", g_grows, "1", SHORT.c_str()) + YES + discard,
         values, "\n=1/102=\n", SHORT},
        {"its lines deleted in the script's window, only the file", NS, fix,
         std::vector<step>{{"      ", ")ED N\r"},
                           {" N in {}", DOWN + DOWN + S_DOWN + S_DOWN + S_DOWN + S_DOWN + S_DOWN + S_DOWN + DEL + EP},
                           {QUESTION, "3"}, {"- N in {}", ""}} +
             leave("N.G", g_grows, "1") + discard,
         values, "\n=1/102=\n", SHORT},
        {"a dfn calling itself on a line that opens with ∇",
         ":Namespace N\nFact←{\n⍵≤1:1\n∇ ⍵-1\n}\n:Namespace M\n∇r←G x\nr←1\n∇\n:EndNamespace\n∇r←G x\nr←2\n∇\n:EndNamespace\n",
         fix, leave("N.M.G", DOWN + END + "+10", "1") + closes("N.M.G"), "'=',(⍕N.M.G 1),'/',(⍕N.G 1),'='\r", "\n=11/2=\n",
         ":Namespace N\nFact←{\n⍵≤1:1\n∇ ⍵-1\n}\n:Namespace M\n∇r←G x\n r←1+10\n∇\n:EndNamespace\n∇r←G x\nr←2\n∇\n:EndNamespace\n"},
        {"two functions of one file, the first grows", "∇r←A x\nr←x\n∇\n∇r←B x\nr←x×2\n∇\n", "2 ⎕FIX 'file://{}'\r",
         leave("A", DOWN + END + "+1\rr←r+1", "1") + closes("A") + leave("B", DOWN + END + "+1", "1") + closes("B"), "'=',(⍕A 1),'/',(⍕B 1),'='\r",
         "\n=3/3=\n", "∇r←A x\n r←x+1\nr←r+1\n∇\n∇r←B x\n r←x×2+1\n∇\n"},
    };
    for (const row& r : rows) {
        run(r, path);
        if (HasFatalFailure()) return;
    }
}

// A namespace inside a script, fixed in its own window, is written over its
// own block in the file (found by its path, wherever it now lies) and goes
// into the script's lines: a later fix of the script keeps it.
TEST_F(ScriptMemberFile, ANestedNamespaceIsWrittenOverItsOwnBlock) {
    ASSERT_FALSE(d.path.empty());
    const std::string head = ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n:Namespace M\n";
    const std::string tail = "∇r←G x\nr←x×2\n∇\n:EndNamespace\n∇r←H x\nr←x×3\n∇\n:EndNamespace\n";
    const std::string script = head + "w←2\n" + tail, edited = head + "w←20\n" + tail, other = "⍝ another's\n" + script;
    const std::string w_edit = DOWN + END + "0", v_edit = DOWN + END + "0";
    const std::string check = "'=',(⍕N.M.w),'/',(⍕N.v),'/',(⍕N.F 1),(⍕N.H 1),(⍕N.M.G 1),'/',(⍕+/∨/¨'w←20'∘⍷¨⎕SRC N),'='\r";
    const row rows[] = {
        {"fixed, then the script fixed", script, fix,
         leave("N.M", w_edit, "1") + closes("N.M") + leave("N", v_edit, "1") + closes("N"), check,
         "\n=20/10/132/1=\n", ":Namespace N\nv←10\n∇r←F x\nr←x\n∇\n:Namespace M\nw←20\n" + tail},
        {"not linked", script, "⎕FIX ':Namespace N' 'v←1' '∇r←F x' 'r←x' '∇' ':Namespace M' 'w←2' '∇r←G x' 'r←x×2' '∇' ':EndNamespace' '∇r←H x' 'r←x×3' '∇' ':EndNamespace'\r",
         {{"      ", ")ED N.M\r"}, {" N.M (Namespace)", w_edit + EP}, {"-N.M (Namespace)", ")ED N\r"},
          {" N (Namespace)", v_edit + EP}, {"-N (Namespace)", ""}},
         check, "\n=20/10/132/1=\n", script},
        {"only the file", script, fix, leave("N.M", w_edit, "3") + closes("N.M"), check, "\n=2/1/132/0=\n", edited},
        // the session stays in the script's namespace as it is fixed anew
        {"named from inside its parent", script, fix + "⎕CS'N'\r", leave("M", w_edit, "1") + closes("M"),
         "'=',(⍕M.w),'/',(⍕v),'/',(⍕F 1),(⍕H 1),(⍕M.G 1),'/',(⍕+/∨/¨'w←20'∘⍷¨⎕SRC ⎕THIS),'/',(⍕⎕THIS),'='\r",
         "\n=20/1/132/1/#.N=\n", edited},
        {"a line added by another program", script, fix,
         leave("N.M", w_edit, "1", other.c_str()) + YES + closes("N.M"), check,
         "\n=20/1/132/1=\n", "⍝ another's\n" + edited},
    };
    for (const row& r : rows) {
        run(r, path);
        if (HasFatalFailure()) return;
    }
}

// A dfn of a script fixed in its own window goes into the script's lines
// (and its file) as a function does: a later fix of the script keeps it.
TEST_F(ScriptMemberFile, ADfnOfAScriptIsStoredInTheScript) {
    ASSERT_FALSE(d.path.empty());
    const std::string script = ":Namespace N\nv←1\nD←{⍵+1}\n∇r←F x\nr←x\n∇\n:EndNamespace\n";
    const std::string dfn_edit = END + BS + "+5}", v_edit = DOWN + END + "0";
    const std::string nested = ":Namespace N\nv←1\nD←{\n⍺←0\n⍺+⍵+1\n}\n:Namespace M\nE←{⍵×2}\nw←3\n:EndNamespace\n∇r←F x\nr←x\n∇\n:EndNamespace\n";
    const std::string check = "'=',(⍕N.D 1),'/',(⍕N.v),'/',(⍕≢⎕SRC N),'/',(⍕+/∨/¨'⍵+1+5'∘⍷¨⎕SRC N),'='\r";
    const row rows[] = {
        {"linked", script, fix, leave("N.D", dfn_edit, "1") + closes("N.D") + leave("N", v_edit, "1") + closes("N"), check,
         "\n=7/10/7/1=\n", ":Namespace N\nv←10\nD←{⍵+1+5}\n∇r←F x\nr←x\n∇\n:EndNamespace\n"},
        {"linked, a multi-line dfn beside a namespace", nested, fix,
         leave("N.D", DOWN + DOWN + END + "+100", "1") + closes("N.D") + leave("N.M.E", END + BS + "+1}", "1") +
             closes("N.M.E") + leave("N", v_edit, "1") + closes("N"),
         "'=',(⍕N.D 1),'/',(⍕N.M.E 1),'/',(⍕N.v),'='\r", "\n=102/3/10=\n",
         ":Namespace N\nv←10\nD←{\n⍺←0\n⍺+⍵+1+100\n}\n:Namespace M\nE←{⍵×2+1}\nw←3\n:EndNamespace\n∇r←F x\nr←x\n∇\n:EndNamespace\n"},
        {"not linked", script, "⎕FIX ':Namespace N' 'v←1' 'D←{⍵+1}' '∇r←F x' 'r←x' '∇' ':EndNamespace'\r",
         {{"      ", ")ED N.D\r"}, {" N.D (Function)", dfn_edit + EP}, {"-N.D (Function)", ")ED N\r"},
          {" N (Namespace)", v_edit + EP}, {"-N (Namespace)", ""}},
         check, "\n=7/10/7/1=\n", script},
    };
    for (const row& r : rows) {
        run(r, path);
        if (HasFatalFailure()) return;
    }
}

// A member's text the script could not take back is refused at the fix,
// and neither the script nor its file changes: a header that renames it onto
// another member of the script, a line that opens with ∇.
TEST_F(ScriptMemberFile, TextTheScriptCannotTakeIsRefused) {
    ASSERT_FALSE(d.path.empty());
    const std::string check = "'=',(⍕N.F 1),'/',(⍕N.G 1),'/',(⍕≢⎕SRC N),'='\r";
    const row rows[] = {
        {"renamed onto G", NS, fix,
         leave("N.F", END + BS + BS + BS + "G x" + DOWN + END + "+1", "1") +
             std::vector<step>{{"Not fixed: the script already defines G", EP}, {QUESTION, "4"}, {"-" + QUESTION, ""}},
         check, "\n=1/2/9=\n", NS},
        {"a ∇ line", NS, fix,
         leave("N.F", DOWN + END + "\r∇", "1") +
             std::vector<step>{{"Cannot fix: error in line [2]", EP}, {QUESTION, "4"}, {"-" + QUESTION, ""}},
         check, "\n=1/2/9=\n", NS},
    };
    for (const row& r : rows) {
        run(r, path);
        if (HasFatalFailure()) return;
    }
}

// A method of a class renamed in its header is the class's method by its new
// name at once, in the class and its instances, as after a fix of the class;
// the class stays linked to its file.
TEST_F(ScriptMemberFile, ARenamedClassMethodIsCalledByItsNewName) {
    ASSERT_FALSE(d.path.empty());
    const std::string cls = ":Class C\n∇r←F x\n:Access Public\nr←x\n∇\n∇r←G x\n:Access Public\nr←x×3\n∇\n:EndClass\n";
    const row r = {"G renamed H", cls, "⎕FIX 'file://{}'\r",
                   leave("C.G", END + BS + BS + BS + "H x", "1") + closes("C.G") +
                       leave("C.F", DOWN + DOWN + END + "+1", "1") + closes("C.F"),
                   "i←⎕NEW C ⋄ '=',(⍕i.F 1),'/',(⍕i.H 2),'/',(⍕(⊂,'G')∊C.⎕NL ¯3),'='\r", "\n=2/6/0=\n",
                   ":Class C\n∇r←F x\n :Access Public\n r←x+1\n∇\n∇r←H x\n :Access Public\n r←x×3\n∇\n:EndClass\n"};
    run(r, d.path + "/c.aplc");
}

}  // namespace

}  // namespace script_member_file_terminal_test
