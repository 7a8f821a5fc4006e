// A function of a namespace or class script edited on its own, driven
// through a pseudo-terminal: its new text goes into the script, so that the
// script's lines (⎕SRC, the script's window, its linked file) hold it and a
// later fix of the whole script keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "session_pty.h"
#include "temp_root.h"

namespace script_member_edit_terminal_test {

namespace {

const std::string EP = "\xef\xa0\x84";  // U+F804, a command without a default key
const std::string END = "\x1b[F", DOWN = "\x1b[B";
const char* const QUESTION = "Only save file to disk";

bool gone(const pty_screen& sc, const void* text) { return !sc.contains(static_cast<const char*>(text)); }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The script's lines as ⎕FIX takes them from the session.
std::string fix_expression(const std::string& script) {
    std::string e = "⎕FIX";
    size_t at = 0;
    while (at < script.size()) {
        size_t nl = script.find('\n', at);
        e += " '" + script.substr(at, nl - at) + "'";
        at = nl + 1;
    }
    return e + "\r";
}

struct script_case {
    const char* what;
    std::string name, kind, script;
    std::string member_edit;  // keys in the window of N.F: its last line grows "+1"
    std::string after;        // the script's lines after that edit
};

class ScriptMemberEdit : public ::testing::Test {
protected:
    test_support::temp_folder d{"tavrel_scriptmember_"};
    const script_case cases[2] = {
        {"namespace", "N", "Namespace", ":Namespace N\nv←1\n∇r←F x\nr←x\n∇\n:EndNamespace\n", DOWN + END + "+1",
         ":Namespace N\nv←1\n∇r←F x\n r←x+1\n∇\n:EndNamespace\n"},
        {"class", "C", "Class", ":Class C\n:Field Public Shared v←1\n∇r←F x\n:Access Public Shared\nr←x\n∇\n:EndClass\n",
         DOWN + DOWN + END + "+1", ":Class C\n:Field Public Shared v←1\n∇r←F x\n :Access Public Shared\n r←x+1\n∇\n:EndClass\n"},
    };

    // Opens the window on name, waits for its caption, types the keys and
    // leaves it with EP (answering "fix as code" when it is linked).
    void edit(pty_session& s, const std::string& name, const std::string& caption, const std::string& keys,
              bool linked, const std::string& what) {
        s.type(")ED " + name + "\r");
        ASSERT_TRUE(s.wait_for(caption)) << what << "\n" << s.screen.text();
        s.type(keys + EP);
        if (linked) {
            ASSERT_TRUE(s.wait_for(QUESTION)) << what << "\n" << s.screen.text();
            s.type("1");
        }
        ASSERT_TRUE(s.wait_until(gone, caption.c_str(), 5000)) << what << "\n" << s.screen.text();
    }
};

// N.F fixed in its own window, then the script fixed in its window (its
// first variable changed): F keeps its new text; or N.F fixed, then ⎕SRC:
// the script shows it. With and without a link to a file, which holds the
// script's lines as ⎕SRC gives them.
TEST_F(ScriptMemberEdit, TheScriptKeepsTheFunctionsNewText) {
    ASSERT_FALSE(d.path.empty());
    for (const script_case& c : cases)
        for (bool linked : {false, true})
            for (bool whole : {true, false}) {
                std::string what = std::string(c.what) + (linked ? ", linked" : "") + (whole ? ", then fixed" : ", then ⎕SRC");
                std::string file = d.path + "/" + c.name + ".apln";
                std::ofstream(file, std::ios::binary) << c.script;
                std::string in = linked ? " in " + file : "";
                pty_session s(20, 130);
                ASSERT_TRUE(s.wait_ready()) << what;
                s.type(linked ? "⎕FIX 'file://" + file + "'\r" : fix_expression(c.script));
                edit(s, c.name + ".F", " " + c.name + ".F" + in + " (Function)", c.member_edit, linked, what);
                if (HasFatalFailure()) return;
                std::string expected = c.after;
                if (whole) {
                    edit(s, c.name, " " + c.name + in + " (" + c.kind + ")", DOWN + END + "0", linked, what);
                    if (HasFatalFailure()) return;
                    expected.replace(expected.find("v←1"), std::string("v←1").size(), "v←10");
                    s.type("'=',(⍕" + c.name + ".v),(⍕" + c.name + ".F 3),'='\r");
                    EXPECT_TRUE(s.wait_for("\n=104=\n")) << what << "\n" << s.screen.text();
                } else {
                    s.type("'=',(⍕" + c.name + ".F 3),'='\r");
                    EXPECT_TRUE(s.wait_for("\n=4=\n")) << what << "\n" << s.screen.text();
                }
                // the script's lines, one row each between bars, without the
                // blanks a fix of the whole script lays them out with
                s.type("↑'|',¨((⎕SRC " + c.name + ")~¨' '),¨'|'\r");
                std::string rows;
                for (size_t at = 0, nl; (nl = expected.find('\n', at)) != std::string::npos; at = nl + 1) {
                    std::string line = expected.substr(at, nl - at);
                    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
                    rows += "\n|" + line + "|";
                }
                EXPECT_TRUE(s.wait_for(rows + "\n")) << what << "\n" << s.screen.text();
                if (linked) EXPECT_EQ(read_file(file), expected) << what;
                else EXPECT_EQ(read_file(file), c.script) << what;
                s.type(")off\r");
                EXPECT_EQ(s.wait_exit(), 0) << what;
            }
}

// In a linked script, an edit that adds lines to one function moves the
// lines of a function after it that was edited before: its next edit is
// written over its own lines in the file.
TEST_F(ScriptMemberEdit, AnEditMovesTheFunctionsAfterIt) {
    ASSERT_FALSE(d.path.empty());
    std::string file = d.path + "/N.apln", in = " in " + file + " (Function)";
    std::ofstream(file, std::ios::binary) << ":Namespace N\n∇r←F x\nr←x\n∇\n∇r←H x\nr←x×2\n∇\n:EndNamespace\n";
    pty_session s(20, 130);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX 'file://" + file + "'\r");
    struct {
        const char* name;
        std::string keys;
    } edits[] = {{"N.H", DOWN + END + "+1"}, {"N.F", DOWN + END + "\rr←r+1"}, {"N.H", DOWN + END + "0"}};
    for (const auto& e : edits) {
        edit(s, e.name, std::string(" ") + e.name + in, e.keys, true, e.name);
        if (HasFatalFailure()) return;
    }
    s.type("'=',(⍕N.F 3),(⍕N.H 3),'='\r");
    EXPECT_TRUE(s.wait_for("\n=436=\n")) << s.screen.text();
    EXPECT_EQ(read_file(file), ":Namespace N\n∇r←F x\n r←x\nr←r+1\n∇\n∇r←H x\n r←x×2+10\n∇\n:EndNamespace\n");
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A function of a linked script renamed in its header: its lines in the
// script and the file are the new name's, which is linked; the old function
// stays in the workspace apart from the script.
TEST_F(ScriptMemberEdit, ARenamedFunctionTakesItsLinesAlong) {
    ASSERT_FALSE(d.path.empty());
    std::string file = d.path + "/N.apln", after = ":Namespace N\nv←1\n∇r←G x\n r←x+1\n∇\n:EndNamespace\n";
    std::ofstream(file, std::ios::binary) << cases[0].script;
    pty_session s(20, 130);
    ASSERT_TRUE(s.wait_ready());
    s.type("⎕FIX 'file://" + file + "'\r");
    edit(s, "N.F", " N.F in " + file + " (Function)", END + "\x7f\x7f\x7fG x" + DOWN + END + "+1", true, "N.F");
    if (HasFatalFailure()) return;
    s.type("'=',(⍕N.F 3),(⍕N.G 3),'='\r");
    EXPECT_TRUE(s.wait_for("\n=34=\n")) << s.screen.text();
    s.type("↑'|',¨(⎕SRC N),¨'|'\r");
    EXPECT_TRUE(s.wait_for("\n|:Namespace N|\n|v←1|\n|∇r←G x|\n| r←x+1|\n|∇|\n|:EndNamespace|\n")) << s.screen.text();
    EXPECT_EQ(read_file(file), after);
    s.type(")ED N.G\r");
    EXPECT_TRUE(s.wait_for(" N.G in " + file + " (Function)")) << s.screen.text();
    s.type(EP + ")ED N.F\r");
    EXPECT_TRUE(s.wait_for(" N.F (Function) [unscripted]")) << s.screen.text();
    s.type(EP + ")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace

}  // namespace script_member_edit_terminal_test
