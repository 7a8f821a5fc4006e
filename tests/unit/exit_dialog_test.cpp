// The exit question: its boxes from the settings, its answer bits, what the
// session does with them; and the SM object's container fitting its
// character screen to whole cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "../../gui/dialog_subclass.h"
#include "../../gui/sm_object.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/windows/controls.h"
#include "../../session/config_lookup.h"
#include "../../session/exit_dialog.h"
#include "../../session/session_commands.h"
#include "../../session/session_logfile.h"
#include "config.h"
#include "sessfile.h"
#include "test_support.h"
#include "window_test_support.h"

namespace exit_dialog_test {

namespace {

// Each test gets an empty window layer, settings read from the environment and a plain top-level
// frame to own the question. TearDown puts the shared hooks, scripts and posted exits back,
// because they are global and would otherwise reach the next test.
struct ExitDialog : ::testing::Test {
    config_value_fn saved_lookup = nullptr;
    HWND frame = 0;
    void SetUp() override {
        // Taken before config_lookup_install changes the hook, so TearDown can restore what was
        // there.
        saved_lookup = config_value_hook;
        config_lookup_install();   // the settings come from the environment here
        platform_windows_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ExitOwner";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"ExitOwner", u"Tavrel APL session", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0,
                                nullptr);
    }
    void TearDown() override {
        for (const char* v : {"SaveSessionOnExit", "SaveContinueOnExit", "SaveLogOnExit", "TAVREL_NOPOPUPS"})
            unsetenv(v);
        config_value_hook = saved_lookup;
        form_view_script_reset();
        form_view_set_reader(nullptr);   // a later test's questions have nobody to answer them
        platform_windows_reset();
        session_posted_clear();   // the exits posted here are not a later session's
    }
};

}  // namespace

TEST_F(ExitDialog, AnswersAreTheQuitBitAndTheBoxesTicked) {
    struct row {
        const char* session;
        const char* cont;
        const char* log;
        std::u16string keys;
        // 0x1000 is the quit bit, and the ticked boxes add 0x2000 for the session, 0x4000 for
        // continue and 0x8000 for the log. Yes with the session and log boxes ticked gives 0x1000
        // + 0x2000 + 0x8000 = 0xB000; staying gives 0 whatever is ticked.
        uint32_t answer;
    } rows[] = {
        {nullptr, nullptr, nullptr, u"\r", 0x9000},      // the log box starts ticked
        {nullptr, nullptr, "0", u"\r", 0x1000},          // cleared by its setting
        {"1", "1", "", u"\r", 0xF000},                   // empty counts as absent: ticked
        {nullptr, nullptr, nullptr, u"\b\b\b \r", 0xB000},   // back to the session box, tick it, Yes
        {nullptr, nullptr, nullptr, u"\t\r", 0},         // Enter on No
        {nullptr, nullptr, nullptr, u"\x1b", 0},         // Escape closes: stay
    };
    for (const row& r : rows) {
        // A null removes the variable, so a row does not inherit the setting of the row before it.
        auto set = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
        set("SaveSessionOnExit", r.session);
        set("SaveContinueOnExit", r.cont);
        set("SaveLogOnExit", r.log);
        form_view_script(r.keys);
        EXPECT_EQ(exit_question(frame), r.answer) << int(&r - rows);
        form_view_script_reset();
    }
    // These lines are from the last row's question, the one closed with Escape.
    const auto& lines = form_view_last_lines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], u"== Tavrel APL session ==");   // the owner's caption
    EXPECT_EQ(lines[1], u"  Quit Tavrel APL. Are you sure?");
}

TEST_F(ExitDialog, TheDialogIsSubclassedAsExitTavrel) {
    // The reader is a plain function pointer, so its lambda cannot capture; what it sees goes
    // through statics, cleared here because they outlive a run of the test.
    static uint32_t flags_seen;
    static std::u16string name_seen;
    flags_seen = 0;
    form_view_set_reader([](HWND d, form_key* k) -> int {
        if (const dialog_subclass_record* r = dialog_subclass_record_of(d)) {
            flags_seen = r->flags;
            name_seen = r->name;
        }
        *k = {VK_ESCAPE, 0, false};
        return 1;
    });
    EXPECT_EQ(exit_question(frame), 0u);
    EXPECT_EQ(flags_seen, 557u);
    EXPECT_EQ(name_seen, u"ExitTavrel");
}

TEST_F(ExitDialog, ClosingTheSessionKeepsOrDropsTheLog) {
    setenv("TAVREL_NOPOPUPS", "1", 1);
    session_do_not_save = 0;
    EXPECT_EQ(exit_question(frame), EXIT_QUIT);   // suppressed: quit, save nothing
    int posted = session_posted_count();
    // The suppressed answer is EXIT_QUIT without the log bit, so closing posts one exit and sets
    // session_do_not_save.
    EXPECT_TRUE(session_exit_on_close(frame));
    EXPECT_EQ(session_do_not_save, 1);
    EXPECT_EQ(session_posted_count(), posted + 1);
    unsetenv("TAVREL_NOPOPUPS");
    session_do_not_save = 0;
    form_view_script(u"\r");   // Yes with the log box ticked
    EXPECT_TRUE(session_exit_on_close(frame));
    EXPECT_EQ(session_do_not_save, 0);
    form_view_script(u"\t\r");   // No
    EXPECT_FALSE(session_exit_on_close(frame));
    // Two accepted closes posted two exits; the refused one added nothing.
    EXPECT_EQ(session_posted_count(), posted + 2);
}

TEST_F(ExitDialog, TheSessionIsSavedBeforeLeavingAndAFailedSaveStays) {
    test_support::fresh_workspace();
    test_support::in_temp_folder temp;
    auto precondition = session_file.precondition;
    // The check is lifted so that the file name alone decides whether the save works; session_file
    // is shared, so it is put back at the end.
    session_file.precondition = nullptr;
    std::u32string before = session_current_session_file();
    setenv("SaveSessionOnExit", "1", 1);
    int posted = session_posted_count();
    session_set_current_session_file(U"");   // nowhere to save to
    form_view_script(u"\r");
    // The save fails on the empty name, so the close is refused and no exit is posted, although
    // the user answered Yes.
    EXPECT_FALSE(session_exit_on_close(frame));
    EXPECT_EQ(session_posted_count(), posted);
    std::string path = std::string(temp.folder) + "/mine.tse";
    session_set_current_session_file(std::u32string(path.begin(), path.end()).c_str());
    form_view_script(u"\r");
    EXPECT_TRUE(session_exit_on_close(frame));
    EXPECT_EQ(session_posted_count(), posted + 1);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    session_set_current_session_file(before.c_str());
    session_file.precondition = precondition;
}

TEST(SmObject, TheScreenIsFittedToWholeCellsAndCentred) {
    struct row {
        int w, h, cw, ch;
        // The margin is half the remainder of the division: 805 = 100 * 8 + 5 gives left 2 and
        // right 2 + 800. In the last row the remainders are 5 and 10, so the single cell starts at
        // 2, 5 and reaches past the window.
        RECT r;
    } rows[] = {
        {805, 100, 8, 16, {2, 2, 802, 98}},
        {800, 96, 8, 16, {0, 0, 800, 96}},
        {5, 10, 8, 16, {2, 5, 10, 21}},   // less than a cell: still one cell
    };
    for (const row& r : rows) {
        RECT got = sm_child_rect(r.w, r.h, r.cw, r.ch);
        EXPECT_EQ(got.left, r.r.left);
        EXPECT_EQ(got.top, r.r.top);
        EXPECT_EQ(got.right, r.r.right);
        EXPECT_EQ(got.bottom, r.r.bottom);
    }
    platform_windows_reset();
    HWND parent = CreateWindowExW(0, sm_object_window_class(), u"", WS_POPUP, 0, 0, 805, 100, 0, 0, 0, nullptr);
    ASSERT_TRUE(parent);
    ASSERT_TRUE(sm_screen_window);
    // The message carries no size, so the expected 800 must come from the window's own.
    SendMessageW(parent, WM_SIZE, 0, 0);
    RECT c;
    GetWindowRect(sm_screen_window, &c);
    RECT p;
    GetWindowRect(parent, &p);
    EXPECT_EQ(c.left - p.left, 2);
    EXPECT_EQ(c.right - c.left, 800);
    DestroyWindow(parent);
    EXPECT_EQ(sm_screen_window, HWND(0));
    platform_windows_reset();
}

}  // namespace exit_dialog_test
