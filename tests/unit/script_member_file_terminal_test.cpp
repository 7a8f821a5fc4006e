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
    s.type(with_path(r.check, path));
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
        {"the script fixed from inside it", script, fix + "⎕CS'N.M'\r", leave("#.N", v_edit, "1") + closes("#.N"),
         "'=',(⍕⎕THIS),'/',(⍕w),'/',(⍕⎕THIS≡#.N.M),'='\r", "\n=#.N.M/2/1=\n",
         ":Namespace N\nv←10\n∇r←F x\nr←x\n∇\n:Namespace M\nw←2\n" + tail},
        {"a line added by another program", script, fix,
         leave("N.M", w_edit, "1", other.c_str()) + YES + closes("N.M"), check,
         "\n=20/1/132/1=\n", "⍝ another's\n" + edited},
        // the name is the keyword line's, not a comment's above it
        {"a comment above its first line", script, fix, leave("N.M", "⍝ c\r" + w_edit, "1") + closes("N.M"),
         check, "\n=20/1/132/1=\n", head.substr(0, head.size() - 13) + "⍝ c\n:Namespace M\nw←20\n" + tail},
        {"deleted: the script is written whole", script, fix, leave("N.M", w_edit, "1", nullptr, true) + closes("N.M"),
         check, "\n=20/1/132/1=\n", edited},
    };
    for (const row& r : rows) {
        run(r, path);
        if (HasFatalFailure()) return;
    }
}

// Lines added above a nested namespace's keyword line in its window are the
// namespace's own: each later save writes them over the same lines in the
// file, so the file stays the script's lines however often it is saved.
TEST_F(ScriptMemberFile, LinesAboveANestedNamespaceAreItsOwnAtEachSave) {
    ASSERT_FALSE(d.path.empty());
    const std::string head = ":Namespace N\nv←1\n", q = ":Namespace Q\nz←3\n:EndNamespace\n";
    const std::string tail = "∇r←H x\nr←x×3\n∇\n:EndNamespace\n";
    const std::string script = head + ":Namespace M\nw←2\n:EndNamespace\n" + q + tail;
    const std::string about = head + "⍝ about M\n:Namespace M\nw←2\n:EndNamespace\n" + q + tail;
    const std::string check = "'=',(⍕N.M.w),'/',(⍕N.Q.z),'/',(⍕N.H 1),'/',(⍕(⊃⎕NGET'{}' 1)≡⎕SRC N),'='\r";
    // the first save puts a line above (or inside) and edits w; each later one edits w again
    auto saves = [&](const std::string& name, const std::string& first, const std::string& later, int times) {
        std::vector<step> s = leave(name, first, "1") + closes(name);
        for (int i = 1; i < times; i++) s = s + leave(name, later, "1") + closes(name);
        return s;
    };
    const std::string above = "⍝ c\r" + DOWN + END + "0", third = DOWN + DOWN + END + "1";
    const row rows[] = {
        {"a comment above, saved three times", script, fix, saves("N.M", above, third, 3), check,
         "\n=2011/3/3/1=\n", head + "⍝ c\n:Namespace M\nw←2011\n:EndNamespace\n" + q + tail},
        {"a blank line above, saved twice", script, fix, saves("N.M", "\r" + DOWN + END + "0", third, 2), check,
         "\n=201/3/3/1=\n", head + "\n:Namespace M\nw←201\n:EndNamespace\n" + q + tail},
        {"a comment inside, saved twice", script, fix, saves("N.M", DOWN + "⍝ in\r" + END + "0", third, 2), check,
         "\n=201/3/3/1=\n", head + ":Namespace M\n⍝ in\nw←201\n:EndNamespace\n" + q + tail},
        {"a comment above, taken away at the next save", script, fix,
         saves("N.M", above, S_DOWN + DEL + DOWN + END + "1", 2), check, "\n=201/3/3/1=\n",
         head + ":Namespace M\nw←201\n:EndNamespace\n" + q + tail},
        // a comment the file held above it before the fix is its parent's
        {"a comment above one the file held", about, fix, saves("N.M", above, third, 2), check, "\n=201/3/3/1=\n",
         head + "⍝ about M\n⍝ c\n:Namespace M\nw←201\n:EndNamespace\n" + q + tail},
        {"two nested namespaces, each saved twice", script, fix,
         saves("N.M", above, "", 1) + saves("N.Q", "⍝ d\r" + DOWN + END + "0", "", 1) + saves("N.M", third, "", 1) +
             saves("N.Q", third, "", 1) + saves("N.H", DOWN + END + "+1", "", 1),
         check, "\n=201/301/4/1=\n",
         head + "⍝ c\n:Namespace M\nw←201\n:EndNamespace\n⍝ d\n:Namespace Q\nz←301\n:EndNamespace\n"
                "∇r←H x\n r←x×3+1\n∇\n:EndNamespace\n"},
    };
    for (const row& r : rows) {
        run(r, path);
        if (HasFatalFailure()) return;
    }
}

// A namespace inside a script fixed in its own window is fixed alone, in its
// parent: the rest of the workspace stays as it was (values set since, a
// function made apart from the script, references to the outer namespace),
// and the script's lines take the new block, so that the members after it,
// and its own, are found and written over their lines later.
TEST_F(ScriptMemberFile, ANestedNamespaceIsFixedAlone) {
    ASSERT_FALSE(d.path.empty());
    const std::string script = ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n:Namespace M\nw←2\n∇r←G x\nr←x×2\n∇\n:EndNamespace\n"
                               ":Namespace Q\nz←3\n:EndNamespace\n∇r←H x\nr←x×3\n∇\n:EndNamespace\n";
    const std::string lines = "⎕FIX ':Namespace N' 'v←1' '∇r←F x' 'r←x' '∇' ':Namespace M' 'w←2' '∇r←G x' 'r←x×2' '∇' "
                              "':EndNamespace' ':Namespace Q' 'z←3' ':EndNamespace' '∇r←H x' 'r←x×3' '∇' ':EndNamespace'\r";
    const std::string deep = ":Namespace N\nv←1\n:Namespace M\nw←2\n:Namespace K\nu←5\n∇r←G x\nr←x+u\n∇\n:EndNamespace\n"
                             "∇r←E x\nr←x×w\n∇\n:EndNamespace\n∇r←H x\nr←x×3\n∇\n:EndNamespace\n";
    const std::string in_class = ":Namespace N\nv←1\n:Class C\n:Namespace CN\ncw←6\n:EndNamespace\n:EndClass\n"
                                 ":Namespace Q\nz←3\n:EndNamespace\n:EndNamespace\n";
    const std::string in_class_lines = "⎕FIX ':Namespace N' 'v←1' ':Class C' ':Namespace CN' 'cw←6' ':EndNamespace' "
                                       "':EndClass' ':Namespace Q' 'z←3' ':EndNamespace' ':EndNamespace'\r";
    const std::string in_class_check =
        "'=',(⍕N.v),'/',(⍕N.Q.z),'/',(⍕R≡N),'/',(⍕N.K 1),'/',(⍕N.C.CN.cw),'/',(⍕≢¨⎕SRC¨N N.C N.Q),'='\r";
    const std::string state = "N.v←99 ⋄ N.Q.z←30 ⋄ R←N ⋄ z←N.⎕FX 'r←K x' 'r←x+5'\r";
    const std::string long_name = "C" + std::string(299, 'x');
    auto long_class = [&](const std::string& cw) {
        return ":Namespace N\nv←1\n:Class " + long_name + "\n:Namespace CN\ncw←" + cw +
               "\n:EndNamespace\n:EndClass\n:Namespace Q\nz←3\n:EndNamespace\n:EndNamespace\n";
    };
    const std::string m_edit = DOWN + END + "0\ru←5", grows = DOWN + END + "+1";
    const std::string check = "'=',(⍕N.v),'/',(⍕N.Q.z),'/',(⍕R≡N),'/',(⍕N.K 1),'/',(⍕N.M.w+N.M.u),'/',(⍕N.H 1),"
                              "(⍕N.M.G 1),'/',(⍕≢⎕SRC N),'/',(⍕≢⎕SRC N.M),'='\r";
    auto edit = [](const std::string& name, const std::string& keys) {
        return std::vector<step>{{"      ", ")ED " + name + "\r"}, {" " + name + " (", keys + EP}, {"-" + name + " (", ""}};
    };
    const row rows[] = {
        {"linked", script, fix + state,
         leave("N.M", m_edit, "1") + closes("N.M") + leave("N.H", grows, "1") + closes("N.H") +
             leave("N.M.G", grows, "1") + closes("N.M.G"),
         check, "\n=99/30/1/6/25/43/19/7=\n",
         ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n:Namespace M\nw←20\nu←5\n∇r←G x\n r←x×2+1\n∇\n:EndNamespace\n"
         ":Namespace Q\nz←3\n:EndNamespace\n∇r←H x\n r←x×3+1\n∇\n:EndNamespace\n"},
        {"not linked", script, lines + state, edit("N.M", m_edit) + edit("N.H", grows) + edit("N.M.G", grows), check,
         "\n=99/30/1/6/25/43/19/7=\n", script},
        // the namespaces around it take the longer lines too
        {"three deep", deep, fix + "N.v←99\r",
         leave("N.M.K", DOWN + END + "0\rt←1", "1") + closes("N.M.K") + leave("N.M.E", grows, "1") + closes("N.M.E") +
             leave("N.M.K.G", grows, "1") + closes("N.M.K.G"),
         "'=',(⍕N.v,N.M.K.u,(N.M.K.G 1),(N.M.E 1)),'/',(⍕≢¨⎕SRC¨N N.M N.M.K),'='\r", "\n=99 50 52 3/19 13 7=\n",
         ":Namespace N\nv←1\n:Namespace M\nw←2\n:Namespace K\nu←50\nt←1\n∇r←G x\n r←x+u+1\n∇\n:EndNamespace\n"
         "∇r←E x\n r←x×w+1\n∇\n:EndNamespace\n∇r←H x\nr←x×3\n∇\n:EndNamespace\n"},
        // the class around it is fixed alone, in the outer namespace
        {"in a class", in_class, fix + state,
         leave("N.C.CN", DOWN + END + "0", "1") + closes("N.C.CN") + leave("N.Q", DOWN + END + "1", "1") +
             closes("N.Q"),
         in_class_check, "\n=99/31/1/6/60/11 5 3=\n",
         ":Namespace N\nv←1\n:Class C\n:Namespace CN\ncw←60\n:EndNamespace\n:EndClass\n:Namespace Q\nz←31\n"
         ":EndNamespace\n:EndNamespace\n"},
        {"in a class, not linked", in_class, in_class_lines + state, edit("N.C.CN", DOWN + END + "0") + edit("N.Q", DOWN + END + "1"),
         in_class_check, "\n=99/31/1/6/60/11 5 3=\n", in_class},
        // a name longer than any caption: the window is known by its lines
        {"in a class of a long name", long_class("6"), fix + "L←'" + long_name + "'\r",
         {{"      ", ")ED N." + long_name + ".CN\r"}, {":Namespace CN", DOWN + END + "0" + EP}, {QUESTION, "1"},
          {"-:Namespace CN", ""}},
         "'=',(⍕N.⍎L,'.CN.cw'),'/',(⍕N.Q.z),'/',(⍕(⊃⎕NGET'{}' 1)≡⎕SRC N),'='\r", "\n=60/3/1=\n", long_class("60")},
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
    const std::string NESTED = ":Namespace N\nv←1\n:Namespace M\nw←2\n:EndNamespace\n:Namespace Q\nz←3\n:EndNamespace\n"
                               "∇r←F x\nr←x\n∇\n:EndNamespace\n";
    // the window is left without its changes; the script's window still names the file
    auto refused = [](const std::string& note) {
        return std::vector<step>{{"Not fixed: " + note, EP}, {QUESTION, "4"}, {"-" + QUESTION, ")ED N\r"},
                                 {" N in {}", EP}, {"- N in {}", ""}};
    };
    const std::string nested_check = "'=',(⍕N.M.w),'/',(⍕≢N.⎕NL 9),'/',(⍕≢⎕SRC N),'='\r";
    const row rows[] = {
        {"renamed onto G", NS, fix,
         leave("N.F", END + BS + BS + BS + "G x" + DOWN + END + "+1", "1") +
             std::vector<step>{{"Not fixed: the script already defines G", EP}, {QUESTION, "4"}, {"-" + QUESTION, ""}},
         check, "\n=1/2/9=\n", NS},
        {"a ∇ line", NS, fix,
         leave("N.F", DOWN + END + "\r∇", "1") +
             std::vector<step>{{"Cannot fix: error in line [2]", EP}, {QUESTION, "4"}, {"-" + QUESTION, ""}},
         check, "\n=1/2/9=\n", NS},
        // a namespace inside the script keeps its name; the script its file
        {"a namespace renamed onto its sibling", NESTED, fix,
         leave("N.M", END + BS + "Q", "1") + refused("the script already defines Q"), nested_check,
         "\n=2/2/12=\n", NESTED},
        {"a namespace renamed", NESTED, fix,
         leave("N.M", END + BS + "M2", "1") + refused("a namespace inside a script keeps its name, not M2"),
         nested_check, "\n=2/2/12=\n", NESTED},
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

// A script's window saved after a member's window wrote the file (both open
// at once) finds the file changed since it opened: it asks before the whole
// script overwrites the member's new lines.
TEST_F(ScriptMemberFile, AScriptsWindowAsksBeforeOverwritingAMembersWrite) {
    ASSERT_FALSE(d.path.empty());
    const std::string TB = "\xef\xa0\x82";  // U+F802
    const row r = {"N open while N.G is written", NS, fix,
                   std::vector<step>{{"      ", ")ED N\r"}, {" N in {}", DOWN + END + "0" + TB}, {"- N in {}", ")ED N.G\r"},
                                     {" N.G in {}", g_grows + EP}, {QUESTION, "1"}, {"- N.G in {}", ""},
                                     {" N in {}", EP}, {"The file has changed since you opened it", "1"}} +
                       YES + closes("N"),
                   values, "\n=1/2=\n", ":Namespace N\nv←10\n∇r←F x\nr←x\n∇\n∇r←G x\nr←x×2\n∇\n:EndNamespace\n"};
    run(r, path);
}

}  // namespace

}  // namespace script_member_file_terminal_test
