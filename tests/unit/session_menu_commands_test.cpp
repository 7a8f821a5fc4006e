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
#include "../../apl/dudav/src/error.h"
#include "../../apl/dudav/src/status.h"
#include "../../apl/dudav/src/util.h"
#include "../../session/session_commands.h"
#include "../../session/session_file_dialogs.h"
#include "../../session/session_log.h"
#include "../../session/session_logfile.h"
#include "../../session/status_field.h"

namespace session_menu_commands_test {

namespace {

std::u16string answer;
int marks_cleared = 0, option = 0;

bool gone(const pty_screen& screen, const void* text) { return !screen.contains(static_cast<const char*>(text)); }

// The dialog's check box asked after the name; Enter leaves it as it stands
void keep_box(pty_session& s, const char* question) {
    ASSERT_TRUE(s.wait_for(question)) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_until(gone, question, 5000)) << s.screen.text();
}

// the save's line and the load's, then the prompt below them
bool loaded_twice(const pty_screen& screen, const void*) {
    int last = -1, seen = 0;
    for (int r = 0; r < screen.rows; r++)
        if (screen.line(r).find("one.tws saved") != std::string::npos) last = r, seen++;
    return seen >= 2 && screen.row > last && screen.col == 6;
}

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
        // a save posts "Saving log file", which would keep the hover hints off for the tests after
        session_status_text(nullptr);
        questions_reset();   // the questions asked and any answers left unused
    }
};

}  // namespace

TEST_F(MenuCommands, SwitchesFlipAndTheWeakInterruptIsTaken) {
    uint32_t traps = trap_flags;
    toggle_show_status_on_error();
    toggle_show_status_on_error();
    int status = show_status_on_error;
    struct { int command; uint32_t traps; int status; } rows[] = {
        {16653, traps ^ 1, status}, {16707, traps ^ 3, status}, {16447, traps ^ 3, !status},
        {16653, traps ^ 2, !status}, {16707, traps, !status}, {16447, traps, status},
    };
    for (auto& r : rows) {
        session_command(r.command);
        EXPECT_EQ(trap_flags, r.traps) << r.command;
        EXPECT_EQ(show_status_on_error != 0, r.status != 0) << r.command;
    }
    static int weak = 0;
    interrupt_action_fn saved = weak_interrupt_action;
    weak_interrupt_action = [] { weak++; };
    session_command(16427);
    weak_interrupt_action = saved;
    EXPECT_EQ(weak, 1);
    EXPECT_EQ(session_posted_count(), 0);
}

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
    std::string dir = test_support::make_temp_folder("menu_commands");
    pty_session s(20, 110);
    ASSERT_TRUE(s.wait_ready());
    s.type("x←42 ⋄ 'F'⎕WC'Form' ⋄ 'F.S'⎕WC'Button'('Event' 'Select' '[WSSaveAs]') ⋄ 1 ⎕NQ'F.S' 'Select'\r");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    // typing replaces the proposal; an open names an existing file
    s.type(dir + "/one\r");
    keep_box(s, "Clear trace, stop and monitor marks?");
    ASSERT_TRUE(s.wait_for("one.tws saved")) << s.screen.text();
    struct stat st;
    EXPECT_EQ(stat((dir + "/one.tws").c_str(), &st), 0);
    s.type("⎕WSID\r");
    ASSERT_TRUE(s.wait_for("\n" + dir + "/one\n")) << s.screen.text();
    // Escape posts nothing
    s.type("1 ⎕NQ'F.S' 'Select'\r");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    s.type("\x1b");
    s.pump(400);
    s.type("⎕EX'x' ⋄ 'F.C'⎕WC'Button'('Event' 'Select' '[WSCopy]') ⋄ 1 ⎕NQ'F.C' 'Select'\r");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    s.type(dir + "/one.tws\r");
    keep_box(s, "Protect names already defined?");
    s.pump(300);
    s.type("x+1\r");
    ASSERT_TRUE(s.wait_for("\n43\n")) << s.screen.text();
    // Load from the session's menu row: the saved workspace comes back
    s.type("x←0\r");
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_for("Load...")) << s.screen.text();
    s.type("l");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    s.type(dir + "/one.tws\r");
    keep_box(s, "after loading?");
    ASSERT_TRUE(s.wait_until(loaded_twice, nullptr, 5000)) << s.screen.text();
    s.type("x+2\r");
    ASSERT_TRUE(s.wait_for("\n44\n")) << s.screen.text();
    s.type("'F'⎕WC'Form' ⋄ 'F.D'⎕WC'Button'('Event' 'Select' '[WSDrop]') ⋄ 1 ⎕NQ'F.D' 'Select'\r");
    ASSERT_TRUE(s.wait_for("File name:")) << s.screen.text();
    s.type(dir + "/one.tws\r");
    for (int i = 0; i < 50 && stat((dir + "/one.tws").c_str(), &st) == 0; i++) s.pump(100);
    EXPECT_NE(stat((dir + "/one.tws").c_str(), &st), 0);
    s.type(")OFF\r");
    s.wait_exit();
    rmdir(dir.c_str());
}

}  // namespace session_menu_commands_test

namespace session_menu_commands_test {

namespace {

std::string folder() {
    static std::string f;
    // made again when a test that ran before took it away with its files
    struct stat st;
    if (f.empty() || stat(f.c_str(), &st) != 0) {
        f = test_support::make_temp_folder("menu_commands_test");
    }
    return f;
}
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The log's lines, newest first, as text.
std::string log_lines() {
    std::string out;
    for (long i = 0; i < session.line_count; i++) {
        size_t n = 0;
        const char32_t* t = session_line_text(i, &n);
        for (size_t k = 0; k < n; k++) out += char(t[k]);
        out += '|';
    }
    return out;
}

void log_of(std::initializer_list<const char32_t*> newest_first) {
    session_log_init(1 << 20);
    for (const char32_t* t : newest_first) {
        log_line* l = session_insert_line(session.line_count ? session.line_count - 1 : -1, false);
        session_line_set_text(l, t, std::char_traits<char32_t>::length(t));
    }
}

}  // namespace

// Save and Save As write the log to the current log file or a chosen one;
// Open replaces the log with a file's lines below a new first line of the
// run, and New, after a Yes, leaves that line alone; both wait for the prompt.
TEST_F(MenuCommands, LogCommandsSaveOpenAndStartTheLog) {
    std::string first = folder() + "/first.tlf", second = folder() + "/second";
    log_of({U"      2+2", U"4"});
    ASSERT_TRUE(session_set_current_log_file(u16(first).c_str()));
    session_command(16486);
    struct stat st;
    EXPECT_EQ(stat(first.c_str(), &st), 0);
    answer = u16(second);
    session_command(16487);
    EXPECT_EQ(std::string(session_current_log_file()), second + ".tlf") << "the extension rule";
    EXPECT_EQ(stat((second + ".tlf").c_str(), &st), 0);

    log_of({U"other"});
    answer = u16(first);
    session_command(16485);
    ASSERT_EQ(session_posted_count(), 1);
    EXPECT_EQ(log_lines(), "other|") << "nothing before the prompt";
    session_run_posted_commands();
    EXPECT_EQ(log_lines(), "|      2+2|4|");
    EXPECT_TRUE(session_line(0)->flags & LINE_RUN_START);
    EXPECT_EQ(std::string(session_current_log_file()), first);

    questions_script({IDNO, IDYES});
    session_command(16484);
    EXPECT_EQ(session_posted_count(), 0);
    session_command(16484);
    ASSERT_EQ(session_posted_count(), 1);
    EXPECT_EQ(questions_transcript()[0].text, u"Do you want to discard your current Log?");
    session_run_posted_commands();
    EXPECT_EQ(log_lines(), "|");
    EXPECT_TRUE(session_line(0)->flags & LINE_RUN_START);
    session_log_init(1 << 20);
}

// Save Session As saves and names the current session file, which Save uses;
// a file in the way that is no session file is overwritten only on Yes; Load
// reports a file it cannot load.
TEST_F(MenuCommands, SessionFileCommandsSaveLoadAndAskBeforeOverwriting) {
    std::string tse = folder() + "/mine.tse", other = folder() + "/notes.tse";
    answer = u16(tse);
    session_command(16399);
    struct stat st;
    ASSERT_EQ(stat(tse.c_str(), &st), 0);
    std::u32string current = session_current_session_file();
    EXPECT_EQ(std::string(current.begin(), current.end()), tse);
    unlink(tse.c_str());
    session_command(16398);
    EXPECT_EQ(stat(tse.c_str(), &st), 0) << "saved again under its name";

    FILE* f = fopen(other.c_str(), "w");
    fputs("keep me", f);
    fclose(f);
    questions_reset();
    questions_script({IDNO});
    answer = u16(other);
    session_command(16399);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_NE(questions_transcript()[0].text.find(u"is not a session file"), std::u16string::npos);
    EXPECT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 7) << "left as it was";

    answer = u16(tse);
    session_command(16397);
    ASSERT_EQ(session_posted_count(), 1);
    session_run_posted_commands();
    questions_reset();
    answer = u16(other);
    session_command(16397);
    session_run_posted_commands();
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text.rfind(u"Could not load: \r\n\r\n\"" + u16(other) + u"\".\r\n\r\n", 0), 0u)
        << std::string(questions_transcript()[0].text.begin(), questions_transcript()[0].text.end());
    (void)!system(("rm -rf '" + folder() + "'").c_str());
}

}  // namespace session_menu_commands_test
