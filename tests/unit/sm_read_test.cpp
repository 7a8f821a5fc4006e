// ⎕SR in the terminal session, driven through a pseudo-terminal: the form is
// shown, keys move between fields and edit them, and the result and ⎕SM say
// where the read ended, why, and what was typed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "session_pty.h"
#include "temp_root.h"

namespace sm_read_test {

namespace {

const char* const ENTER = "\r";
const char* const TAB = "\t";
const char* const RIGHT = "\x1b[C";
const char* const DOWN = "\x1b[B";
const char* const BACKSPACE = "\x7f";
const char* const F1 = "\x1bOP";
const char* const HOME = "\x1b[H";

// Starts a session with a form; the read's result goes to R.
struct form_session {
    pty_session s;
    explicit form_session(const std::string& form, const std::vector<std::string>& env = {},
                          const std::vector<std::string>& args = {})
        : s(30, 100, args, env) {
        EXPECT_TRUE(s.wait_ready());
        // the result as "R:" field row column "|" key "|" reason "|" changed flags
        s.type("Show←{'R:',(⍕3↑⍵),'|',(4⊃⍵),'|',(⍕5⊃⍵),'|',⍕6⊃⍵}\r");
        if (!form.empty()) s.type("⎕SM←" + form + "\r");
    }
    // Runs the read and waits until the form window has taken the terminal
    // and shows the text.
    void read(const std::string& call, const std::string& shown) {
        sync();
        size_t before = opened();
        s.type("R←" + call + " ⋄ 'done'\r");
        for (int i = 0; i < 100 && opened() == before; i++) s.pump(50);
        ASSERT_GT(opened(), before) << s.screen.text();
        ASSERT_TRUE(s.wait_for(shown)) << s.screen.text();
    }
    // Keys typed while a line still runs are typeahead: waits for the prompt.
    void sync() {
        std::string tag = "sync" + std::to_string(++syncs);
        s.type("'" + tag + "'\r");
        ASSERT_TRUE(s.wait_for(tag + "\n")) << s.screen.text();
    }
    // Runs a statement and waits until it has run.
    void run(const std::string& stmt) {
        std::string tag = "ran" + std::to_string(++syncs);
        s.type(stmt + " ⋄ '" + tag + "'\r");
        ASSERT_TRUE(s.wait_for(tag + "\n")) << s.screen.text();
    }
    int syncs = 0;
    size_t opened() const {
        size_t n = 0;
        for (size_t at = s.screen.raw.find("\x1b[?1049h"); at != std::string::npos; at = s.screen.raw.find("\x1b[?1049h", at + 1)) n++;
        return n;
    }
    void ask(const std::string& expr, const std::string& want) {
        s.type(expr + "\r");
        ASSERT_TRUE(s.wait_for(want)) << expr << "\n" << s.screen.text();
    }
    ~form_session() {
        s.type(")off\r");
        s.wait_exit();
    }
};

TEST(ScreenRead, TypingChangesTheFieldAndEnterEndsTheRead) {
    form_session f("2 3⍴'Name:' 1 1 'abcdef' 1 8");
    f.read("⎕SR 2", "Name:  abcdef");
    f.s.type("XYZ");
    ASSERT_TRUE(f.s.wait_for("Name:  XYZdef")) << f.s.screen.text();
    // backspace in overtype blanks the character on its left
    f.s.type(BACKSPACE);
    f.s.type(ENTER);
    f.ask("Show R", "R:2 1 3|ER|0|1\n");
    f.ask("'F:',⊃⎕SM[2;1]", "F:XY def\n");
}

// The field's width bounds the typing, not the length of its value; the
// value grows only as far as characters were typed.
TEST(ScreenRead, ACharacterFieldTakesTypingUpToItsWidth) {
    form_session f("2 5⍴'Bob' 1 1 1 10 'Al' 3 1 1 10");
    f.read("⎕SR 1 2", "Bob");
    f.s.type("Roberta");
    ASSERT_TRUE(f.s.wait_for("Roberta")) << f.s.screen.text();
    f.s.type(ENTER);
    f.ask("'F:',(⊃⎕SM[1;1]),'|',(⍕⍴⊃⎕SM[1;1]),'|',(⊃⎕SM[2;1]),'|',⍕⍴⊃⎕SM[2;1]", "F:Roberta|7|Al|2\n");
}

TEST(ScreenRead, TabMovesBetweenFieldsSkippingBehaviour64) {
    // three fields; the middle one is skipped by Tab
    form_session f("3 7⍴'aaa' 1 1 0 0 0 0 'bbb' 2 1 0 0 0 64 'ccc' 3 1 0 0 0 0");
    f.read("⎕SR 1 2 3", "ccc");
    f.s.type(TAB);
    f.s.type("Z");
    f.s.type(ENTER);
    f.ask("Show R", "R:3 1 2|ER|0|0 0 1\n");
    f.ask("'S:',∊⎕SM[;1]", "S:aaabbbZcc\n");
}

// Each line: behaviours of two fields, the keys typed, the result's
// reason and key.
TEST(ScreenRead, ReasonCodesOfLeavingAndEnteringFields) {
    struct reason_case {
        const char* b1;
        const char* b2;
        std::string keys;
        const char* want;
    };
    const reason_case cases[] = {
        {"1", "0", TAB, "R:1 1 1|HT|1|0 0"},                     // leaving a field of behaviour 1
        {"3", "0", std::string("x") + TAB, "R:1 1 2|HT|3|1 0"},  // changed, with behaviour 2
        {"3", "0", TAB, "R:1 1 1|HT|1|0 0"},                     // unchanged: no 2
        {"0", "16", TAB, "R:2 1 1|HT|16|0 0"},                   // entering a field of behaviour 16
        {"0", "8", std::string(TAB) + TAB, "R:2 1 1|HT|8|0 0"},  // wrapping past the end
        {"2", "0", std::string("q") + ENTER, "R:1 1 2|ER|2|1 0"},  // an exit key in a changed field
        {"0", "0", std::string(DOWN) + "y" + ENTER, "R:2 1 2|ER|0|0 1"},  // down to the field below
    };
    int k = 0;
    for (const reason_case& c : cases) {
        form_session f(std::string("2 7⍴'abc' 1 1 0 0 0 ") + c.b1 + " 'def' 2 1 0 0 0 " + c.b2);
        f.read("⎕SR 1 2", "def");
        f.s.type(c.keys);
        f.ask("Show R", std::string(c.want) + "\n");
        k++;
    }
}

TEST(ScreenRead, EmptyExitListEndsOnAnyKeyAndNamedKeysEnd) {
    form_session f("1 3⍴'abc' 1 1");
    f.read("('' '')⎕SR 1", "abc");
    f.s.type(RIGHT);
    f.ask("Show R", "R:1 1 1|RC|0|0\n");
    f.read("(⊂'F1' 'ER')⎕SR 1", "abc");
    f.s.type(std::string(RIGHT) + RIGHT + F1);
    f.ask("Show R", "R:1 1 3|F1|0|0\n");
}

TEST(ScreenRead, ContextResumesWhereTheReadStopped) {
    form_session f("2 3⍴'abcd' 1 1 'efgh' 2 1");
    f.read("((,⊂'ER') (2 1 3))⎕SR 1 2", "efgh");
    f.s.type("X");
    f.s.type(ENTER);
    f.ask("Show R", "R:2 1 4|ER|0|0 1\n");
    f.ask("'F:',⊃⎕SM[2;1]", "F:efXh\n");
    // a context whose key is ER moves to the next line instead of ending
    f.read("((,⊂'ER') (1 1 2 'ER'))⎕SR 1 2", "efXh");
    f.s.type(ENTER);
    f.ask("Show R", "R:1 1 2|ER|0|0 0\n");
}

TEST(ScreenRead, TimeOutEndsWithReason32AndNoKey) {
    form_session f("1 3⍴'abc' 1 1");
    f.s.type("⎕RTL←1\r");
    f.read("('' '')⎕SR 1", "abc");
    f.s.type(RIGHT);
    f.ask("Show R", "R:1 1 1|RC|0|0\n");
    f.read("⎕SR 1", "abc");
    f.s.type(RIGHT);
    ASSERT_TRUE(f.s.wait_for("done", 4000)) << f.s.screen.text();
    f.ask("Show R", "R:1 1 2||32|0\n");
}

TEST(ScreenRead, AReadResumedAfterATimeOutTypesOnInInsertMode) {
    form_session f("1 3⍴'abcd  ' 1 1");
    f.run("⎕RTL←1");
    f.read("⎕SR 1", "abcd");
    f.s.type("\x1b[2~X");  // Insert, then a character
    ASSERT_TRUE(f.s.wait_for("done", 4000)) << f.s.screen.text();
    f.ask("Show R", "R:1 1 2||32|1\n");
    f.run("⎕RTL←0");
    f.read("((,⊂'ER') R)⎕SR 1", "Xabcd");
    f.s.type(std::string("Y") + ENTER);
    f.ask("'F:',⊃⎕SM[1;1]", "F:XYabcd\n");
}

TEST(ScreenRead, NumericFieldsValidateAndStoreNumbers) {
    // a numeric field of width 6 with 2 decimals (type 52), and a character field
    form_session f("2 7⍴12.5 1 1 1 8 52 0 'abc' 2 1 0 0 0 0");
    f.read("⎕SR 1 2", "12.50");
    // blank the field, type a new number, move on: the number is stored
    f.s.type("\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~");
    f.s.type(std::string("3.25") + TAB);
    ASSERT_TRUE(f.s.wait_for("    3.25")) << f.s.screen.text();
    f.s.type(ENTER);
    f.ask("'N:',⍕⊃⎕SM[1;1]", "N:3.25\n");
    // letters are refused in a numeric field; an invalid number ends the
    // read on leaving with behaviour 4, and stays in ⎕SM as its text
    f.s.type("⎕SM[1;7]←⊂4\r");
    f.read("⎕SR 1 2", "3.25");
    f.s.type("x-" + std::string(TAB));
    f.ask("Show R", "R:1 1 2|HT|4|1 0\n");
    f.ask("'N:',(⍕≡⊃⎕SM[1;1]),'|',∊⊃⎕SM[1;1]", "N:2|-   3.25\n");
    // digits beyond ⎕PP leave the row invalid, the places beyond marked
    f.run("⎕PP←3 ⋄ ⎕SM[1;1]←⊂0");
    f.read("⎕SR 1 2", "0.00");
    f.s.type("\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~12345" + std::string(TAB));
    f.ask("Show R", "R:1 1 6|HT|4|1 0\n");
    f.ask("'M:',∊⊃⎕SM[1;1]", "M:1____\n");  // type 52 keeps ⎕PP less 2 integer digits
}

}  // namespace

namespace {

// A formats file in a folder of its own whose date picture F0 is the one
// given; both go at the end.
struct date_formats {
    std::string dir_path = test_support::make_temp_folder("smread");
    char* dir = dir_path.data();
    std::string path;
    explicit date_formats(const char* picture) {
        if (dir_path.empty()) return;
        path = std::string(dir) + "/dates.TFT";
        if (FILE* file = fopen(path.c_str(), "w")) {
            fputs("D : Sun Mon Tue Wed Thu Fri Sat\n"
                  "M : January February March April May June\n"
                  "M : July August September October November December\n", file);
            fprintf(file, "F0 =none:%s\n", picture);
            fclose(file);
        }
    }
    ~date_formats() {
        unlink(path.c_str());
        rmdir(dir);
    }
};

TEST(ScreenRead, DateFieldStoresTheDayNumberOfATwoDigitYear) {
    date_formats dates("DD/MM/YYYY");
    std::string path = dates.path;
    {
        // behaviour 65536: the first character typed blanks the rest of the field
        form_session f("1 7⍴45730 1 1 0 0 90 65536", {"APLF=" + path});
        f.read("⎕SR 1", "15/03/2025");
        f.s.type(std::string("010203") + ENTER);  // the cursor passes over the slashes
        f.ask("'D:',⍕⊃⎕SM[1;1]", "D:37652\n");
        // a date that does not read keeps Enter from ending the read
        f.read("⎕SR 1", "01/02/2003");
        f.s.type(std::string("31022003") + ENTER);
        f.s.pump(200);
        f.s.type(std::string(HOME) + "28" + ENTER);
        f.ask("'D:',⍕⊃⎕SM[1;1]", "D:37679\n");
        // moving right passes over a slash as well
        f.read("⎕SR 1", "28/02/2003");
        f.s.type(std::string(RIGHT) + RIGHT + "1" + ENTER);
        f.ask("'D:',⍕⊃⎕SM[1;1]", "D:37982\n");
    }
}

// A picture that begins with a literal blank: the cursor starts on the
// first position that takes a digit.
TEST(ScreenRead, ADatePictureBeginningWithABlankStartsOnItsFirstDigit) {
    date_formats dates(" DD/MM/YYYY");
    form_session f("1 7⍴45730 1 1 1 11 90 0", {"APLF=" + dates.path});
    f.read("⎕SR 1", "15/03/2025");
    f.s.type(std::string("01022003") + ENTER);
    f.ask("'D:',⍕⊃⎕SM[1;1]", "D:37652\n");
}

TEST(ScreenRead, FieldsArePaintedInTheirColoursFromTheirScrollOriginAndNumbersOverflow) {
    // a numeric field too narrow for 1234, a character field shown from its
    // third column, a numeric field with thousands separators
    form_session f("");
    // the first field in colour 12 on colour 9 (256⊥12 9 0): red on blue in the built-in table
    f.s.type("A←1234 1 1 1 3 5 0 788736 ¯1 1 1 ⋄ B←'abcdefgh' 2 1 1 4 0 0 0 ¯1 1 3\r");
    f.sync();
    f.s.type("⎕SM←↑A B (1234567 3 1 0 0 60 0 0 ¯1 1 1)\r");
    f.read("⎕SR 2", "cdef");
    EXPECT_TRUE(f.s.screen.contains("***")) << f.s.screen.text();
    EXPECT_TRUE(f.s.screen.contains("1,234,567")) << f.s.screen.text();
    EXPECT_NE(f.s.screen.raw.find("38;2;255;0;0;48;2;0;0;255m***"), std::string::npos);
    // moving right past the window scrolls the field; the origin goes back to ⎕SM
    f.s.type(std::string(RIGHT) + RIGHT + RIGHT + RIGHT);
    ASSERT_TRUE(f.s.wait_for("defg")) << f.s.screen.text();
    f.s.type(ENTER);
    f.ask("'O:',⍕⎕SM[2;10 11]", "O:1 4\n");
}

TEST(ScreenRead, ResizeAndInterruptEndTheReadWithoutAKey) {
    form_session f("1 3⍴'abc' 1 1");
    f.read("⎕SR 1", "abc");
    f.s.resize(20, 60);
    // keys typed before the resize has ended the read would go to the form
    ASSERT_TRUE(f.s.wait_for("done\n")) << f.s.screen.text();
    f.ask("Show R", "R:1 1 1||0|0\n");
    f.ask("'D:',⍕⎕SD", "D:20 60\n");
    f.read("⎕SR 1", "abc");
    f.s.type("\x03");
    ASSERT_TRUE(f.s.wait_for("INTERRUPT")) << f.s.screen.text();
}

}  // namespace

namespace {

size_t bells(const pty_screen& s) {
    size_t n = 0;
    for (char c : s.raw) n += c == '\a';
    return n;
}

TEST(ScreenRead, FixedDecimalEntryCollectsDigits) {
    // type 52, behaviour 8192: the number is typed from its digits
    form_session f("2 7⍴0 1 1 1 8 52 8192 'abc' 2 1 0 0 0 0");
    f.read("⎕SR 1 2", "0.00");
    f.s.type("12.5");
    ASSERT_TRUE(f.s.wait_for("   12.50")) << f.s.screen.text();
    size_t before = bells(f.s.screen);
    f.s.type("3");
    ASSERT_TRUE(f.s.wait_for("   12.53")) << f.s.screen.text();
    // a third decimal, a late minus and a letter are refused
    f.s.type("9-x");
    f.s.pump(300);
    EXPECT_EQ(bells(f.s.screen), before + 3);
    EXPECT_TRUE(f.s.screen.contains("   12.53")) << f.s.screen.text();
    // Delete drops the last digit typed
    f.s.type("\x1b[3~");
    ASSERT_TRUE(f.s.wait_for("   12.50")) << f.s.screen.text();
    f.s.type(ENTER);
    f.ask("'N:',⍕⊃⎕SM[1;1]", "N:12.5\n");
    // a new entry starts from its first character: a minus first is taken
    f.read("⎕SR 1 2", "12.50");
    f.s.type("-7");
    ASSERT_TRUE(f.s.wait_for("   -7.00")) << f.s.screen.text();
    f.s.type(ENTER);
    f.ask("'N:',⍕⊃⎕SM[1;1]", "N:¯7\n");
}

}  // namespace

namespace {

TEST(ScreenRead, FieldsOfSubFormsAreReadByTheirPaths) {
    // row 2 holds a sub-form of two fields, placed inside its field at row 3
    form_session f("");
    f.s.type("S←2 3⍴'inner' 1 1 'other' 2 3 ⋄ ⎕SM←2 7⍴'top' 1 1 0 0 0 0 S 3 5 0 0 0 0\r");
    f.read("⎕SR 1 (2 1) (2 2)", "other");
    EXPECT_EQ(f.s.screen.find_row("inner"), 2) << f.s.screen.text();
    f.s.type(std::string(TAB) + "X" + TAB + "Y" + ENTER);
    f.ask("'R:',(⍕1⊃R),'|',(⍕2↑1↓R),'|',⍕6⊃R", "R:2 2|1 2|0 1 1\n");
    f.ask("'T:',∊(⊃⎕SM[2;1])[;1]", "T:XnnerYther\n");
    // a context names the field by its path
    f.read("((,⊂'ER') ((2 2) 1 3))⎕SR 1 (2 1) (2 2)", "Yther");
    f.s.type(std::string("Z") + ENTER);
    f.ask("'V:',⊃(⊃⎕SM[2;1])[2;1]", "V:YtZer\n");
}

}  // namespace

namespace {

// With "-DS" every allocation moves the workspace's pockets: the read's
// results and the edits it writes back must not hold stale pointers.
TEST(ScreenRead, EditsAreWrittenBackWhilePocketsMove) {
    form_session f("", {}, {"-DS"});
    f.run("S←2 3⍴'inner' 1 1 'other' 2 3");
    f.run("⎕SM←3 7⍴'top' 1 1 0 0 0 0 S 3 5 0 0 0 0 (1.5 2) 6 1 0 6 52 0");
    f.read("((,⊂'ER') ((2 2) 1 2))⎕SR 1 (2 1) (2 2) 3", "other");
    f.s.type(std::string("Q") + TAB + "\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~\x1b[3~" + "7.25" + DOWN + "9" + ENTER);
    f.ask("Show R", "R:3 2 6|ER|0|0 0 1 1\n");
    f.ask("'V:',(⊃(⊃⎕SM[2;1])[2;1]),'|',⍕⊃⎕SM[3;1]", "V:oQher|7.25 2.9\n");
}

}  // namespace

namespace {

// A table file named for the terminal's stream: the session's pane and the
// form window send its bytes for the characters it defines, UTF-8 for the
// rest, and its reset goes out when the interpreter ends.
TEST(ScreenRead, AnOutputTableTranslatesThePaneAndTheForm) {
    std::string dir_path = test_support::make_temp_folder("smtot");
    char* dir = dir_path.data();
    ASSERT_FALSE(dir_path.empty());
    std::string path = std::string(dir) + "/shout.TOT";
    FILE* file = fopen(path.c_str(), "w");
    fputs("+ h and l shown in capitals\nUTF : 8\n104 : 72\n108 : 76\nRESET : 60 101 110 100 62\n", file);
    fclose(file);
    pty_session s(30, 100, {}, {"APLT1=" + path});
    ASSERT_TRUE(s.wait_ready());
    s.type("'hi',⎕UCS 955\r");
    ASSERT_TRUE(s.wait_for("\nHiλ\n")) << s.screen.text();
    s.type("⎕SM←1 3⍴'hello' 1 1\r");
    s.type("R←⎕SR 1\r");
    ASSERT_TRUE(s.wait_for("HeLLo")) << s.screen.text();
    EXPECT_NE(s.screen.raw.find("\x1b[?1049h"), std::string::npos);
    s.type("\r");
    // the workspace keeps the characters; only the terminal sees the bytes
    s.type("(⎕UCS ⊃⎕SM[1;1])≡⎕UCS 'hello'\r");
    ASSERT_TRUE(s.wait_for("\n1\n")) << s.screen.text();
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_NE(s.screen.raw.find("<end>"), std::string::npos);
    unlink(path.c_str());
    rmdir(dir);
}

}  // namespace

namespace {

// Fields 1 to 3 scroll together (column 12 is 3), field 4 alone; field 5
// lies on top of field 1. Moving down in field 1 scrolls the group, listed
// or not, and typing under field 5 changes field 1 without showing there.
TEST(ScreenRead, ScrollGroupsMoveTogetherAndCoveredCellsStayCovered) {
    form_session f("", {}, {"-DS"});  // pockets move at every allocation
    f.run("A←(3 3⍴'abcdefghi') 1 1 1 3 0 0 0 ¯1 1 1 3 0");
    f.run("B←(3 3⍴'jklmnopqr') 1 10 1 3 0 0 0 ¯1 1 1 3 0");
    f.run("C←(3 3⍴'ABCDEFGHI') 1 20 1 3 0 0 0 ¯1 1 1 3 0");
    f.run("D←(3 3⍴'stuvwxyz.') 1 30 1 3 0 0 0 ¯1 1 1 0 0");
    f.run("⎕SM←↑A B C D ('ZZ' 1 2 0 0 0 0 0 ¯1 1 1 0 0)");
    f.read("⎕SR 1 3", "aZZ      jkl       ABC       stu");
    f.s.type(DOWN);
    ASSERT_TRUE(f.s.wait_for("dZZ      mno       DEF       stu")) << f.s.screen.text();
    f.s.type("12");
    f.s.pump(200);
    ASSERT_TRUE(f.s.wait_for("1ZZ      mno")) << f.s.screen.text();
    f.s.type(ENTER);
    f.ask("Show R", "R:1 2 3|ER|0|1 0\n");
    f.ask("'V:',⍕⎕SM[;10]", "V:2 2 2 1 1\n");
    f.ask("'T:',(⊃⎕SM[1;1])[2;]", "T:12f\n");
    // the next read starts from the scrolled rows
    f.read("⎕SR 3", "1ZZ      mno       DEF       stu");
    f.s.type(ENTER);
}

}  // namespace

namespace {

// The terminal's report of button 1 at a cell (1-based column and row).
std::string click(int row, int col, bool up = false) {
    return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + (up ? "m" : "M");
}

TEST(ScreenRead, MouseClicksMoveToFieldsAndEndReads) {
    // "-DS": the nine-item result is built while pockets move
    form_session f("3 7⍴'abc' 1 1 0 0 0 0 'defgh' 2 1 0 0 0 0 'OK' 4 1 0 0 0 64", {}, {"-DS"});
    f.read("⎕SR 1 2 3", "defgh");
    EXPECT_NE(f.s.screen.raw.find("\x1b[?1006h"), std::string::npos);  // the form asks for mouse reports
    // button 1 down and up on the fourth column of field 2, then typing there
    f.s.type(click(2, 4) + click(2, 4, true) + "X" + ENTER);
    f.ask("Show R", "R:2 1 5|ER|0|0 1 0\n");
    f.ask("'F:',⊃⎕SM[2;1]", "F:defXh\n");
    // a click on a field of behaviour 64 ends the read, with where it was
    f.read("⎕SR 1 2 3", "OK");
    f.s.type(click(4, 2));
    f.ask("Show R", "R:1 1 1|D1|64|0 0 0\n");
    f.ask("'M:',(⍕⍴R),'|',⍕6↓R", "M:9|3 1 2\n");
    // with an empty exit list any mouse key ends the read; outside every
    // field the last three items are 0
    f.read("('' '')⎕SR 1 2 3", "OK");
    f.s.type(click(10, 30));
    f.ask("'N:',(4⊃R),'|',(⍕⍴R),'|',⍕6↓R", "N:D1|9|0 0 0\n");
    f.read("('' '')⎕SR 1 2 3", "OK");
    f.s.type("\x1b[<2;3;1M");  // button 3 on field 1
    f.ask("'N:',(4⊃R),'|',⍕6↓R", "N:D3|1 1 3\n");
}

}  // namespace

namespace {

// GUI events are served while ⎕SR waits: a callback runs (and may change
// ⎕SM), then the read goes on in the same field, still in insert mode; an
// event whose action is 1 ends the read with reason 131072 and no key.
TEST(ScreenRead, GuiEventsAreServedWhileTheReadWaits) {
    form_session f("2 3⍴'abc   ' 1 1 'n:0' 3 1", {}, {"-DS"});  // pockets move at every allocation
    f.ask("⎕SR 'nothing' 1", "VALUE ERROR");
    f.run("n←0");
    f.run("⎕FX 'tick m' 'n+←1' '⎕SM[2;1]←⊂''n:'',⍕n'");
    f.run("'T'⎕WC'Timer' 100 ('Event' 'Timer' 'tick')");
    f.read("⎕SR 'T' 1", "abc");
    f.s.type("\x1b[2~XY");  // Insert, then two characters
    ASSERT_TRUE(f.s.wait_for("n:3")) << f.s.screen.text();
    ASSERT_TRUE(f.s.wait_for("XYabc")) << f.s.screen.text();
    f.s.type(std::string("Z") + ENTER);
    f.ask("Show R", "R:1 1 4|ER|0|1\n");
    f.ask("'F:',⊃⎕SM[1;1]", "F:XYZabc\n");
    // without an object list the events are served as well; action 1 ends the read
    f.run("⎕EX 'T' ⋄ 'T2'⎕WC'Timer' 1500 ('Event' 'Timer' 1)");
    f.read("⎕SR 1", "XYZabc");
    f.s.type(RIGHT);
    f.s.type("Q");
    ASSERT_TRUE(f.s.wait_for("done")) << f.s.screen.text();
    f.ask("Show R", "R:1 1 3||131072|1\n");
    f.ask("'F:',⊃⎕SM[1;1]", "F:XQZabc\n");
}

// Moving to a field of a sub-form that lies below the sub-form's window
// scrolls the sub-form; its scroll origin goes back into ⎕SM.
TEST(ScreenRead, EnclosingSubFormsScrollToShowTheCursor) {
    form_session f("");
    f.run("S←3 3⍴'one' 1 1 'two' 2 1 'three' 4 1");
    f.run("⎕SM←1 13⍴S 3 5 2 10 0 0 0 ¯1 1 1 0 0");
    f.read("⎕SR (1 1) (1 2) (1 3)", "two");
    EXPECT_EQ(f.s.screen.find_row("one"), 2) << f.s.screen.text();
    f.s.type(std::string(TAB) + TAB);
    ASSERT_TRUE(f.s.wait_for("three")) << f.s.screen.text();
    EXPECT_EQ(f.s.screen.find_row("three"), 3) << f.s.screen.text();
    EXPECT_FALSE(f.s.screen.contains("two")) << f.s.screen.text();
    f.s.type(std::string("X") + ENTER);
    f.ask("'R:',(⍕1⊃R),'|',(⍕2↑1↓R),'|',⍕⎕SM[1;10 11]", "R:1 3|1 2|3 1\n");
    // a read starting in the first field scrolls the sub-form back
    f.read("⎕SR (1 1) (1 2) (1 3)", "two");
    EXPECT_FALSE(f.s.screen.contains("Xhree")) << f.s.screen.text();
    f.s.type(std::string(TAB) + TAB);
    ASSERT_TRUE(f.s.wait_for("Xhree")) << f.s.screen.text();
    f.s.type(std::string(TAB) + ENTER);
    f.ask("'O:',(⍕⎕SM[1;10 11]),'|',⊃(⊃⎕SM[1;1])[3;1]", "O:1 1|Xhree\n");
}

// A field the form window cannot show (it shrank below the field) is
// FIELD POSITION ERROR when the cursor goes there.
TEST(ScreenRead, AFieldOffTheScreenIsAFieldPositionError) {
    form_session f("2 3⍴'top' 1 1 'low' 22 1");
    f.read("⎕SR 1 2", "low");
    f.s.resize(20, 60);
    // keys typed before the resize has ended the read would go to the form
    ASSERT_TRUE(f.s.wait_for("done\n")) << f.s.screen.text();
    f.ask("Show R", "R:1 1 1||0|0 0\n");
    f.read("⎕SR 1 2", "top");
    f.s.type(TAB);
    ASSERT_TRUE(f.s.wait_for("FIELD POSITION ERROR")) << f.s.screen.text();
    f.ask("⎕EN", "54\n");
}

}  // namespace

}  // namespace sm_read_test
