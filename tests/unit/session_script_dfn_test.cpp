// A script of dfns written over several lines gives the same functions and
// results run as a script file, through a pipe and typed at the terminal.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session_pty.h"
#include "temp_root.h"

namespace session_script_dfn_test {

namespace {

// Guards, a nested dfn, an operator, comments and blank lines inside, braces
// in quotes and in comments, a dfn called on the line that closes it.
const std::vector<std::string> SCRIPT = {
    "fact←{   ⍝ factorial: a { in a comment",
    "    ⍵≤1: 1",
    "    ⍵×∇ ⍵-1",
    "}",
    "outer←{",
    "    inner←{",
    "        '{'≡⍵: 'open'   ⍝ a } in a comment",
    "        '}'≡⍵: 'close'",
    "",
    "⍝ a line of comment only",
    "        'other'",
    "    }",
    "    inner¨ ⍵",
    "}",
    "twice←{",
    "    ⍺⍺ ⍺⍺ ⍵",
    "}",
    "⎕CR 'fact'",
    "⎕CR 'outer'",
    "⎕CR 'twice'",
    "(fact 5) (outer '{}x') ((1∘+) twice 5)",
    "{",
    "  ⍺←10",
    "  ⍺+⍵",
    "}3",
};

const std::vector<std::string> SHOWN = {
    "fact←{⍵≤1:1 ⋄ ⍵×∇ ⍵-1}",
    "outer←{inner←{'{'≡⍵:'open' ⋄ '}'≡⍵:'close' ⋄ 'other'} ⋄ inner¨⍵}",
    "twice←{⍺⍺ ⍺⍺ ⍵}",
    "120   open  close  other   7",
    "13",
};

struct folder : test_support::temp_folder {
    folder() : temp_folder("script_dfn_") {}
};

// The lines entered so far (rows at the input indent above the caret) are
// more than *ctx.
bool input_rows_above_caret(const pty_screen& sc, const void* ctx) {
    size_t n = 0;
    for (int r = 0; r < sc.row && r < sc.rows; r++)
        if (sc.line(r).compare(0, 6, "      ") == 0) n++;
    return n > *static_cast<const size_t*>(ctx);
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace

TEST(ScriptDfnLines, AScriptFileAPipeAndTheTerminalAgree) {
    folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/s.apls";
    {
        std::ofstream f(file);
        for (const auto& l : SCRIPT) f << l << "\n";
    }
    std::string expected;
    for (const auto& l : SHOWN) expected += l + "\n";
    EXPECT_EQ(run(std::string(TAVREL_PROGRAM) + " -script " + file + " </dev/null"), expected);
    EXPECT_EQ(run("cat " + file + " | " + TAVREL_PROGRAM + " -q"), expected);

    pty_session s(60, 120);
    ASSERT_TRUE(s.wait_ready());
    // a line at a time: the terminal keeps only so many keys typed ahead
    for (size_t i = 0; i < SCRIPT.size(); i++) {
        s.type(SCRIPT[i] + "\r");
        ASSERT_TRUE(s.wait_until(input_rows_above_caret, &i, 5000)) << SCRIPT[i] << "\n" << s.screen.text();
    }
    ASSERT_TRUE(s.wait_for("\n" + SHOWN.back() + "\n")) << s.screen.text();
    for (const auto& l : SHOWN) EXPECT_TRUE(s.screen.contains("\n" + l + "\n")) << l << "\n" << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// Piped without -q the session prompts for each line it runs, but a dfn's
// lines are read on without a prompt of their own until it closes.
TEST(ScriptDfnLines, APipedDfnPromptsOnceForAllItsLines) {
    const std::string P = "      ";
    const struct {
        std::string input, shown;
    } cases[] = {
        {"f←{\n⍵×2\n}\nf 3\n", P + P + "6\n" + P},
        // blank and comment lines, a nested dfn over lines
        {"g←{\n  h←{\n    ⍵+1\n  }\n\n  ⍝ c\n  h ⍵\n}\ng 1\n", P + P + "2\n" + P},
        // a dfn called on the line that closes it, then a line of its own
        {"{\n⍵+1\n}2\n1+1\n", P + "3\n" + P + "2\n" + P},
    };
    folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/in.txt";
    for (const auto& c : cases) {
        {
            std::ofstream f(file);
            f << c.input;
        }
        EXPECT_EQ(run("cat " + file + " | " + TAVREL_PROGRAM), c.shown) << c.input;
    }
}

// A dfn of many lines is joined in time that grows with its lines; one with
// more names and constants than a line may hold is reported as a whole and
// none of its lines runs alone.
TEST(ScriptDfnLines, ALongDfnIsJoinedOnceAndOneTooLongIsDiscardedWhole) {
    folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/s.apls";
    struct long_case {
        int lines;
        std::string shown;
    };
    const long_case cases[] = {
        {1500, "1500\n"},
        {5000, "too many names\n      f←{\nVALUE ERROR\n      f 1\n      ∧\n"},
    };
    for (const long_case& c : cases) {
        {
            std::ofstream f(file);
            f << "f←{\n";
            for (int i = 0; i < c.lines; i++) f << "  a" << i << "←⍵+" << i << "  ⍝ a comment\n";
            f << "  a" << c.lines - 1 << "\n}\nf 1\n";
        }
        // re-reading the joined text at every line took seconds at 5000 lines
        std::string out = run("timeout 5 " + std::string(TAVREL_PROGRAM) + " -script " + file + " </dev/null");
        EXPECT_EQ(out, c.shown) << c.lines;
    }
}

// A system command typed inside an open dfn joins it at the terminal; a
// script and a pipe take it as the same statement, and run no command.
TEST(ScriptDfnLines, ASystemCommandInsideADfnIsAStatementEverywhere) {
    const std::vector<std::string> lines = {"k←{", ")WSID", "⍵+1", "}", "⎕CR 'k'"};
    const std::string shown = "k←{)WSID ⋄ ⍵+1}\n";
    folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/s.apls";
    {
        std::ofstream f(file);
        for (const auto& l : lines) f << l << "\n";
    }
    EXPECT_EQ(run(std::string(TAVREL_PROGRAM) + " -script " + file + " </dev/null"), shown);
    EXPECT_EQ(run("cat " + file + " | " + TAVREL_PROGRAM + " -q"), shown);

    pty_session s(20, 80);
    ASSERT_TRUE(s.wait_ready());
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        s.type(lines[i] + "\r");
        ASSERT_TRUE(s.wait_until(input_rows_above_caret, &i, 5000)) << lines[i] << "\n" << s.screen.text();
    }
    s.type(lines.back() + "\r");
    ASSERT_TRUE(s.wait_for("\n" + shown)) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("CLEAR WS")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

// A dfn pasted at the terminal with a line the tokeniser refuses is refused
// as a script refuses it: reported with its opening line, none of its pasted
// lines run alone, and the lines typed after the paste run as usual.
TEST(ScriptDfnLines, APastedDfnWithABrokenLineRunsNoneOfItsLines) {
    const std::string PASTE = "\x1b[200~", PASTED = "\x1b[201~";
    const struct {
        std::vector<std::string> lines;
        std::string shows;
    } cases[] = {
        {{"f←{", "⍵+1", "'abc", "100+⍳3", "}"}, "open quote error\n      f←{\n"},
        {{"g←{'abc", "100+⍳3", "⍵", "}"}, "open quote error\n      g←{'abc\n"},
        // the paste ends inside the dfn: what is typed next is not skipped
        {{"h←{", "'abc", "100+⍳3", "{⍵"}, "SYNTAX ERROR: The input ended inside a dfn\n      h←{\n"},
    };
    pty_session s(40, 100);
    ASSERT_TRUE(s.wait_ready());
    int n = 0;
    for (const auto& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.lines.size(); i++) text += (i ? "\n" : "") + c.lines[i];
        s.type(PASTE + text + PASTED + "\r");
        ASSERT_TRUE(s.wait_for(c.shows)) << c.lines[0] << "\n" << s.screen.text();
        std::string done = "done" + std::to_string(++n);
        s.type("'" + done + "'\r");
        ASSERT_TRUE(s.wait_for("\n" + done + "\n")) << c.lines[0] << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("101 102 103")) << c.lines[0] << "\n" << s.screen.text();
        EXPECT_FALSE(s.screen.contains("VALUE ERROR")) << c.lines[0] << "\n" << s.screen.text();
    }
    s.type("⎕NC 3 1⍴'fgh'\r");
    ASSERT_TRUE(s.wait_for("\n0 0 0\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace session_script_dfn_test
