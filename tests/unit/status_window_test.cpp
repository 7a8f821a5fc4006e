// The Status window on the window layer: opened by a write while
// ShowStatusOnError asks for it, lines in their channels' colours, the
// clearing question, the line count without a window, and the text kept
// when the window moves between floating and docked.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/windows/controls.h"
#include "../../session/colour_sets.h"
#include "../../session/dock.h"
#include "../../session/session_frame.h"
#include "../../session/status_window.h"
#include "../../apl/dudav/src/config.h"
#include "../../apl/dudav/src/options.h"
#include "../../apl/dudav/src/startup.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/toolbar_states.h"
#include "status.h"
#include <cstdlib>
#include "test_support.h"
#include "window_test_support.h"

namespace status_window_test {

namespace {

// The current set's Status entries as blue 100, 101 and 102; the window's
// background (of entry 100) as 0x030201.
void set_status_colours(colour_set* s) {
    // Index 2 is the blue byte, which a COLORREF holds in bits 16 to 23. Entry 100 is 0x64 and so
    // reads back as 0x640000, entry 101 as 0x650000 and entry 102 as 0x660000.
    for (int i = 100; i <= 102; i++) s->fg[i][0] = s->fg[i][1] = 0, s->fg[i][2] = uint8_t(i);
    s->bg[100][0] = 1, s->bg[100][1] = 2, s->bg[100][2] = 3;
}

// Stands in for the user: it keeps the last question put and holds the answer to give, so a test
// sets answer first and inspects caption and text afterwards.
struct asked {
    std::u16string caption, text;
    int answer;
} question;

int asker(const char16_t* caption, const char16_t* text, const std::vector<int>&, int) {
    question.caption = caption;
    question.text = text;
    return question.answer;
}

std::u16string shown() { return window_test_support::window_text(status_edit_handle()); }

struct StatusWindow : ::testing::Test {
    int saved_show = 0;
    // A whole copy of the current set. The tests overwrite that set in place, so TearDown has to
    // copy every entry back.
    colour_set saved_colours{};
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        status_window_install();
        // The docking test asks for the window by DOCK_KEY_STATUS, so the key and its creating
        // function are registered afresh here after the earlier registrations are dropped.
        docker_register(nullptr, u"Status", status_create, DOCK_KEY_STATUS, 0x40007E, 0);
        // The copy has to come before set_status_colours, or TearDown would restore the test's
        // colours.
        saved_colours = *colour_set_of(SET_CURRENT);
        set_status_colours(colour_set_of(SET_CURRENT));
        saved_show = show_status_on_error;
        question = asked{u"", u"", 0};
        questions_set_asker(asker);
    }
    void TearDown() override {
        show_status_on_error = saved_show;
        *colour_set_of(SET_CURRENT) = saved_colours;
        questions_set_asker(nullptr);
        platform_windows_reset();
        // The handle is a global that outlives the reset of the windows. Left set, it would make
        // the next test believe a Status window is open.
        status_window = 0;
        docker_unregister_all();
        dock_state_clear();
    }
};

TEST_F(StatusWindow, NothingWithoutAWindowUnlessAWriteMayOpenIt) {
    show_status_on_error = 0;
    // A count of -1 means there is no window, which differs from the count of an open one.
    EXPECT_EQ(status_line_count(), -1);
    status_window_append(u"lost\r\n", STATUS_ERROR);
    EXPECT_EQ(status_window, 0u);
    status_clear(false, true);   // no window: nothing to do
    show_status_on_error = 1;
    status_window_append(u"GUI refused\r\n", STATUS_ERROR);
    ASSERT_NE(status_window, 0u);
    EXPECT_EQ(window_test_support::window_text(status_window), u"Status");
    EXPECT_NE(GetDlgItem(status_window, 2), 0u);   // floating: a Close button
    EXPECT_EQ(shown(), u"GUI refused\r\n");
    // The line end after the text starts a second, empty line, so one written line counts as two.
    EXPECT_EQ(status_line_count(), 2);
    // shown without taking the focus
    EXPECT_NE(GetFocus(), status_edit_handle());
}

// The setting decides from the start; the toggle flips it, marks its
// command and keeps the setting for the next run.
TEST_F(StatusWindow, ShowStatusOnErrorFollowsItsSettingAndTheToggleKeepsIt) {
    // Static, because a lambda without captures can use it and still convert to the plain function
    // pointer of the hook. The pointer returned by c_str holds only until stored is next assigned,
    // so the options are loaded again after each change.
    static std::u16string stored;
    config_value_fn kept = config_value_hook;
    config_value_hook = [](const char16_t* name) -> const char16_t* {
        return std::u16string(name) == u"ShowStatusOnError" ? stored.c_str() : nullptr;
    };
    for (const char16_t* text : {u"0", u"1", u""}) {
        stored = text;
        load_interpreter_options();
        EXPECT_EQ(show_status_on_error, *text == u'0' ? 0 : 1) << int(*text);
        EXPECT_EQ(command_check_state(16447), show_status_on_error) << int(*text);
    }
    stored = u"0";
    load_interpreter_options();
    status_window_append(u"lost\r\n", STATUS_ERROR);
    EXPECT_EQ(status_window, 0u);

    std::string folder_path = test_support::make_temp_folder("status_toggle");
    ASSERT_FALSE(folder_path.empty());
    const char* folder = folder_path.c_str();
    // Registry writes made by the toggle go to the temporary folder, which is removed at the end
    // of the test.
    registry_set_folder(folder);
    registry_set_read_only(false);
    install_process_services();
    command_line_copy = nullptr;
    setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\StatusToggleTest", 1);
    // The root is worked out from INIFILE, so it is forgotten after the variable is set, and again
    // after it is unset, to keep a stale root from being used.
    settings_root_forget();
    // Starts at -1, which neither toggle reports, so a hook that was not called can't pass for a
    // mark of 0 or 1.
    static int marked = -1;
    auto hook = status_on_error_check_hook;
    status_on_error_check_hook = [](int checked) { marked = checked; };
    toggle_show_status_on_error();
    EXPECT_EQ(show_status_on_error, 1);
    EXPECT_EQ(marked, 1);
    HKEY root = 0;
    const char16_t* base = registry_form_base(&root);
    const char16_t* written = registry_read_string(u"ShowStatusOnError", nullptr, 0, root, base);
    // A missing value is turned into a question mark, because building a string from a null
    // pointer is undefined; the comparison then fails with readable text.
    EXPECT_EQ(std::u16string(written ? written : u"?"), u"1");
    toggle_show_status_on_error();
    EXPECT_EQ(marked, 0);
    // Read again rather than reused, since the earlier result tells nothing about what the second
    // toggle stored.
    written = registry_read_string(u"ShowStatusOnError", nullptr, 0, root, base);
    EXPECT_EQ(std::u16string(written ? written : u"?"), u"0");
    status_on_error_check_hook = hook;
    unsetenv("INIFILE");
    settings_root_forget();
    registry_set_folder(nullptr);
    // The hook goes back before the options are loaded. In the other order they would be loaded
    // from this test's stored text and leak into later tests.
    config_value_hook = kept;
    load_interpreter_options();
    (void)test_support::remove_temp_folder(folder_path);
}

TEST_F(StatusWindow, LinesTakeTheirChannelsColours) {
    show_status_on_error = 1;
    // One line is written for each row, in order. A channel with both the information and the
    // error bits takes the information colour, the fourth channel shares the warning colour, and
    // the not-remote bit alone falls back to the system's text colour.
    struct row {
        uint32_t channel;
        COLORREF colour;
    } rows[] = {
        {STATUS_INFO, 0x640000}, {STATUS_INFO | STATUS_ERROR, 0x640000}, {STATUS_ERROR, 0x650000},
        {STATUS_WARNING, 0x660000}, {STATUS_FOURTH, 0x660000}, {STATUS_NOT_REMOTE, GetSysColor(COLOR_WINDOWTEXT)},
    };
    for (const row& r : rows) status_window_append(u"ab\r\n", r.channel);
    HWND edit = status_edit_handle();
    ASSERT_NE(edit, 0u);
    // EM_SETBKGNDCOLOR returns the colour it replaces, so sending it is the way to read the
    // background. It also turns the background black, which doesn't disturb the text colours
    // checked below.
    EXPECT_EQ(COLORREF(SendMessageW(edit, EM_SETBKGNDCOLOR, 0, 0)), COLORREF(0x030201)) << "the set's background";
    int line = 0;
    for (const row& r : rows) {
        // EM_LINEINDEX gives the position of a line's first character. Adding 2 selects just the
        // letters ab and leaves out the line end, so the format read is that of one row's text.
        int at = int(SendMessageW(edit, EM_LINEINDEX, WPARAM(line++), 0));
        SendMessageW(edit, EM_SETSEL, WPARAM(at), LPARAM(at + 2));
        CHARFORMAT2W f{};
        // The control tells the versions of this structure apart by cbSize, so it must be filled
        // in before the message is sent.
        f.cbSize = sizeof f;
        SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
        EXPECT_EQ(f.crTextColor, r.colour) << r.channel;
    }
}

TEST_F(StatusWindow, ClearingAsksFirst) {
    show_status_on_error = 1;
    status_window_append(u"one\r\n", STATUS_INFO);
    // With No as the answer the text must survive. The two calls below differ only in their second
    // argument, which chooses between the question about the contents and the one about the
    // selection.
    question.answer = IDNO;
    status_clear(true, true);
    EXPECT_EQ(question.caption, u"Tavrel APL Status");
    EXPECT_EQ(question.text, u"Clear Current Contents?");
    EXPECT_EQ(shown(), u"one\r\n");
    status_clear(true, false);
    EXPECT_EQ(question.text, u"Clear Current Selection?");
    question.answer = IDYES;
    // Command 3 reaches the clearing code through the window itself, and with Yes as the answer
    // the text goes.
    SendMessageW(status_window, WM_COMMAND, 3, 0);
    EXPECT_EQ(shown(), u"");
}

TEST_F(StatusWindow, TheTextSurvivesDockingAndFloating) {
    // A plain visible popup serves as the frame. It needs a dock record of its own before
    // docker_show can place anything in it.
    HWND frame = CreateWindowExW(0, u"BUTTON", u"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, 0, 0, 0, nullptr);
    ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, 0, 0, 0));
    show_status_on_error = 1;
    status_window_append(u"written before\r\n", STATUS_ERROR);
    // Kept because docking builds a new window: the handle changes, status_window must follow it,
    // and the text has to be carried across.
    HWND floating = status_window;
    HWND docked = docker_show(frame, DOCK_KEY_STATUS, nullptr);
    ASSERT_NE(docked, 0u);
    EXPECT_NE(docked, floating);
    EXPECT_EQ(status_window, docked);
    EXPECT_EQ(GetParent(docked), frame);
    EXPECT_EQ(GetDlgItem(docked, 2), 0u);   // docked: no Close button
    EXPECT_EQ(shown(), u"written before\r\n");
    RECT c, e;
    GetClientRect(docked, &c);
    GetClientRect(status_edit_handle(), &e);
    EXPECT_EQ(e.right, c.right);   // the text fills a docked window
    // A zero frame asks for the floating form, so the text is carried a second time, now the other
    // way.
    ASSERT_NE(docker_show(0, DOCK_KEY_STATUS, nullptr), 0u);
    EXPECT_EQ(shown(), u"written before\r\n");
    // Command 2 matches the identifier of the Close button looked for above. After it both the
    // handle and the line count report no window.
    SendMessageW(status_window, WM_COMMAND, 2, 0);   // Close
    EXPECT_EQ(status_window, 0u);
    EXPECT_EQ(status_line_count(), -1);
}

}  // namespace
}  // namespace status_window_test
