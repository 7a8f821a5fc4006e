// The session's file commands: the dialog's path made absolute and posted
// with its command, cancelling posts nothing, paths a system command cannot
// carry whole are refused, and Save As keeps the marks when cancelled. On a
// terminal: Save As, Copy and Drop bound to a Button's Select ask on the
// question row and run.
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "test_support.h"
#include "session_pty.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/session_commands.h"
#include "../../session/session_file_dialogs.h"

namespace session_menu_commands_test {

namespace {

std::u16string answer;
int marks_cleared = 0, option = 0;

bool fake_show(file_dialog_request*, std::u16string* chosen) {
    save_dialog_option = option;   // the Save dialog's box
    *chosen = answer;
    return !answer.empty();
}
void count_clear(uint64_t counts[4]) {
    marks_cleared++;
    for (int i = 0; i < 4; i++) counts[i] = 0;
}

std::u16string cwd16() {
    char b[1024];
    std::string s = getcwd(b, sizeof b) ? b : "";
    return std::u16string(s.begin(), s.end());
}

struct MenuCommands : ::testing::Test {
    bool (*saved_show)(file_dialog_request*, std::u16string*) = file_dialog_show;
    void (*saved_clear)(uint64_t*) = session_clear_marks;
    void SetUp() override {
        test_support::fresh_workspace();
        file_dialog_show = fake_show;
        session_clear_marks = count_clear;
        session_posted_clear();
        questions_reset();
        marks_cleared = option = 0;
    }
    void TearDown() override {
        file_dialog_show = saved_show;
        session_clear_marks = saved_clear;
        session_posted_clear();
    }
};

}  // namespace

TEST_F(MenuCommands, FileCommandsPostTheirAbsolutePath) {
    struct { int command; const char16_t* chosen; int posted; std::u16string path; } rows[] = {
        {16386, u"/w/a b", 16386, u"/w/a b"},
        {16400, u"/w/x", 16400, u"/w/x"},
        {16389, u"rel/one", 16389, cwd16() + u"/rel/one"},
        {16390, u"/w/gone", 16390, u"/w/gone"},
        {16386, u"", 0, u""},   // cancelled: nothing
    };
    for (auto& r : rows) {
        session_posted_clear();
        answer = r.chosen;
        session_command(r.command);
        if (!r.posted) {
            EXPECT_EQ(session_posted_count(), 0);
            continue;
        }
        ASSERT_EQ(session_posted_count(), 1) << r.command;
        EXPECT_EQ(session_posted_number(0), r.posted);
        EXPECT_EQ(std::u16string(session_posted_path(0)), r.path);
    }
    EXPECT_TRUE(questions_transcript().empty());
}

TEST_F(MenuCommands, PathsACommandCannotCarryAreRefused) {
    struct { std::u16string chosen; const char16_t* message; } rows[] = {
        {u"/w/a\"b", u"The filename holds a double quote, which a system command cannot take"},
        {u"/" + std::u16string(259, u'n'), u"The filename is too long"},
        // made absolute it no longer fits: refused, never cut
        {std::u16string(259 - cwd16().size(), u'r'), u"The filename is too long"},
    };
    for (int command : {16386, 16388}) {
        for (auto& r : rows) {
            session_posted_clear();
            questions_reset();
            answer = r.chosen;
            option = 1;
            session_command(command);
            EXPECT_EQ(session_posted_count(), 0);
            ASSERT_EQ(questions_transcript().size(), 1u);
            EXPECT_EQ(questions_transcript()[0].text, r.message);
        }
    }
    EXPECT_EQ(marks_cleared, 0);
}

TEST_F(MenuCommands, SaveAsSetsTheIdThenSavesAndKeepsMarksWhenCancelled) {
    answer.clear();
    option = 1;
    session_command(16388);
    EXPECT_EQ(marks_cleared, 0);
    EXPECT_EQ(session_posted_count(), 0);
    answer = u"/w/new";
    option = 0;
    session_command(16388);
    EXPECT_EQ(marks_cleared, 0);
    ASSERT_EQ(session_posted_count(), 2);
    EXPECT_EQ(session_posted_number(0), -16388);   // )WSID first, on its own
    EXPECT_EQ(session_posted_number(1), 16388);
    EXPECT_EQ(std::u16string(session_posted_path(0)), u"/w/new");
    EXPECT_EQ(std::u16string(session_posted_path(1)), u"/w/new");
    session_posted_clear();
    option = 1;
    session_command(16388);
    EXPECT_EQ(marks_cleared, 1);
}

TEST(MenuCommandsTerminal, SaveAsCopyAndDropAskOnTheQuestionRow) {
    char t[] = "/tmp/menu_commandsXXXXXX";
    std::string dir = mkdtemp(t);
    pty_session s(20, 110);
    ASSERT_TRUE(s.wait_ready());
    s.type("x←42 ⋄ 'F'⎕WC'Form' ⋄ 'F.S'⎕WC'Button'('Event' 'Select' '[WSSaveAs]') ⋄ 1 ⎕NQ'F.S' 'Select'\r");
    ASSERT_TRUE(s.wait_for("Save as:")) << s.screen.text();
    // the proposal stands selected: typing replaces it
    s.type(dir + "/one\r");
    ASSERT_TRUE(s.wait_for("one.tws saved")) << s.screen.text();
    struct stat st;
    EXPECT_EQ(stat((dir + "/one.tws").c_str(), &st), 0);
    s.type("⎕WSID\r");
    ASSERT_TRUE(s.wait_for("\n" + dir + "/one\n")) << s.screen.text();
    // a double quote would split the command: nothing is saved
    s.type("1 ⎕NQ'F.S' 'Select'\r");
    ASSERT_TRUE(s.wait_for("Save as:")) << s.screen.text();
    s.type(dir + "/two\"x\r");
    ASSERT_TRUE(s.wait_for("double quote")) << s.screen.text();
    s.type("\r");
    s.pump(300);
    EXPECT_NE(stat((dir + "/two\"x.tws").c_str(), &st), 0);
    EXPECT_NE(stat((dir + "/two.tws").c_str(), &st), 0);
    // Escape posts nothing
    s.type("1 ⎕NQ'F.S' 'Select'\r");
    ASSERT_TRUE(s.wait_for("Save as:")) << s.screen.text();
    s.type("\x1b");
    s.pump(400);
    s.type("⎕EX'x' ⋄ 'F.C'⎕WC'Button'('Event' 'Select' '[WSCopy]') ⋄ 1 ⎕NQ'F.C' 'Select'\r");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    s.type(dir + "/one\r");
    s.pump(300);
    s.type("x+1\r");
    ASSERT_TRUE(s.wait_for("\n43\n")) << s.screen.text();
    s.type("'F.D'⎕WC'Button'('Event' 'Select' '[WSDrop]') ⋄ 1 ⎕NQ'F.D' 'Select'\r");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    s.type(dir + "/one\r");
    for (int i = 0; i < 50 && stat((dir + "/one.tws").c_str(), &st) == 0; i++) s.pump(100);
    EXPECT_NE(stat((dir + "/one.tws").c_str(), &st), 0);
    s.type(")OFF\r");
    s.wait_exit();
    rmdir(dir.c_str());
}

}  // namespace session_menu_commands_test
