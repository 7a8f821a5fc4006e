// Print jobs on the stand-in printer: a list with a namespace in it prints
// the namespace's kind line and goes on, one job at a time with commands
// refused meanwhile, a cancelled dialog prints nothing, the cursor on no
// name, the Explorer's and Find Objects' print commands, and an error
// ending a job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../apl/dudav/src/error.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/spooler/spooler.h"
#include "../../session/config_dialog.h"
#include "../../session/config_lookup.h"
#include "../../session/editor.h"
#include "../../session/history.h"
#include "../../session/session_input.h"
#include "../../session/session_find.h"
#include "../../session/session_fonts.h"
#include "../../session/session_log.h"
#include "../../session/session_view.h"
#include "../../session/print_job.h"
#include "../../session/print_layout.h"
#include "../../session/session_commands.h"
#include "../../session/find_objects.h"
#include "explorer_test_support.h"
#include "test_support.h"

namespace print_job_test {

namespace {

using namespace explorer_test_support;

bool accept = true;
std::vector<int> inner;  // what print calls made inside a job answered
int runner_mode = -1;
bool runner(HWND, const std::u16string&, const std::vector<config_page_entry>& pages, int) {
    runner_mode = int(pages.size());
    inner.push_back(print_window(0, 12));
    session_command(16437);
    return accept;
}

// A sheet that records what it was opened with and, while it is up, sends
// command 36 to a window (a second print, refused).
struct sheet_call {
    std::u16string caption;
    size_t pages;
};
std::vector<sheet_call> sheets;
HWND print_during = 0;
HMENU menu_during = 0;   // a menu of 36 and 37, enabled as the object list enables it while the sheet is up
explorer_context* menu_context = nullptr;
bool recording_runner(HWND, const std::u16string& caption, const std::vector<config_page_entry>& pages, int) {
    sheets.push_back({caption, pages.size()});
    if (print_during) SendMessageW(print_during, WM_COMMAND, 36, 0);
    if (menu_during) object_list_menu_init(menu_during, menu_context);
    return true;
}

// A read that fails as the workspace may: the error given, after a line.
uint32_t failing_error = 0;
int failing_read(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info*) {
    out->put(out->ctx, U"r←f x", 5);
    signal_error(failing_error, 0, 0, "print_job_test", __LINE__);
}

std::vector<std::u16string> messages() {
    std::vector<std::u16string> out;
    for (const question_record& q : questions_transcript())
        if (q.kind == "message") out.push_back(q.text);
    return out;
}

// The printed lines' texts, run by run, in order.
std::vector<std::u16string> printed_lines() {
    std::vector<std::u16string> out;
    int page = -1, line = -1;
    for (const print_run& r : print_last_result().runs) {
        if (r.page != page || r.line != line) out.emplace_back();
        page = r.page, line = r.line;
        out.back() += r.text;
    }
    return out;
}

struct PrintJob : ::testing::Test {
    std::string dir;
    void SetUp() override {
        test_support::fresh_workspace();
        dir = test_support::make_temp_folder("print_job");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\PrintJobTest", 1);
        setenv("TAVREL_PRINTERS", "Stand-in,LPT1", 1);
        settings_root_forget();
        config_lookup_install();
        spooler_reset();
        questions_reset();
        config_sheet_runner = runner;
        startup_finished = 1;  // a read's error is trapped on the dispatcher's path
        accept = true;
        inner.clear();
        in_space(u"#");
        test_support::fix({U"r←f x", U"r←x+1 ⍝ one more"}, U"f");
        test_support::name_holding("v", char_vector(U"abc"));
        make_space(u"ns");
        in_space(u"#");
    }
    void TearDown() override {
        config_sheet_runner = nullptr;
        startup_finished = 0;
        unsetenv("INIFILE");
        unsetenv("TAVREL_PRINTERS");
        settings_root_forget();
        registry_set_folder(nullptr);
        spooler_reset();
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
};

}  // namespace

// The namespace gets its kind line and the variable after it still prints;
// the job is refused a second start and session commands while it runs.
TEST_F(PrintJob, ListGoesOnPastANamespaceAndRefusesWhatComesMeanwhile) {
    settings_write_int(u"Printing\\LineNumsFns", 1);
    int pages = print_object_list(0, u"#.f\0#.ns\0#.v\0");
    EXPECT_EQ(runner_mode, 4);
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(spooler_jobs().size(), 1u);
    EXPECT_EQ(spooler_jobs()[0].name, u" r←f x");  // a function's first line names it
    EXPECT_EQ(spooler_jobs()[0].pages.size(), 1u);
    std::vector<std::u16string> lines = printed_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], u"[0]    r←f x");  // the editor holds its lines after a blank
    EXPECT_EQ(lines[1], u"[1]    r←x+1 ⍝ one more");
    EXPECT_EQ(lines[2], u"  (Namespace)  ");
    EXPECT_EQ(lines[3], u"abc");
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0], -1);
    std::vector<std::u16string> m = messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], u"Tavrel APL is already printing");
    EXPECT_EQ(m[1], u"Cannot run command while printing");
    EXPECT_FALSE(printing_active());
}

// A cancelled dialog prints nothing and says nothing of it.
TEST_F(PrintJob, CancelledDialogPrintsNothing) {
    accept = false;
    EXPECT_EQ(print_object_list(0, u"#.f\0"), -1);
    EXPECT_TRUE(spooler_jobs().empty());
    EXPECT_EQ(messages().size(), 2u);  // only the two refusals made inside it
    EXPECT_FALSE(printing_active());
}

// An edit window's selection alone, numbered as in the window: a line
// selection prints its whole lines, a character selection its columns.
TEST_F(PrintJob, EditWindowSelection) {
    settings_write_int(u"Printing\\LineNumsFns", 1);
    settings_write_int(u"Printing\\PrintSelText", 1);
    int key = editor_open(U"f", 1, 0, 0, true, 0);
    ASSERT_GT(key, 0);
    edit_window* w = editor_window_by_key(key);
    ASSERT_TRUE(w);
    w->text.anchor = 1, w->text.selection_height = 1;
    EXPECT_EQ(print_window(key, 11), 1);
    std::vector<std::u16string> lines = printed_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"[1]    r←x+1 ⍝ one more");
    w->text.selection_height = 0;
    w->text.char_selection = true;
    w->text.select_row = 0, w->text.select_column = 3;
    w->text.cursor_row = 1, w->text.cursor_column = 4;
    EXPECT_EQ(print_window(key, 11), 1);
    lines = printed_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"[0]   f x");
    EXPECT_EQ(lines[1], u"[1]    r←x");
    editor_close(w);
}

// The session prints its log oldest line first, under the "Session Log"
// name, in the session's plain colour.
TEST_F(PrintJob, SessionLog) {
    session_input_finish(0);
    session_log_init(81920);
    history_init(10240);
    stream_shown[1] = stream_shown[2] = 1;
    session_insert_line(-1, false);
    for (const char32_t* l : {U"      1+1", U"2"}) {
        for (const char32_t* c = l; *c; c++) session_output_char(uint32_t(*c));
        session_output_char(13);
    }
    settings_write_int(u"Printing\\InColour", 1);
    EXPECT_EQ(print_window(0, 12), 1);
    ASSERT_EQ(spooler_jobs().size(), 1u);
    EXPECT_EQ(spooler_jobs()[0].name, u"Session Log");
    std::vector<std::u16string> lines = printed_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"      1+1");
    EXPECT_EQ(lines[1], u"2");
    for (const print_run& r : print_last_result().runs) EXPECT_EQ(r.index, 250);
    session_log_release();
}

// The Explorer's list and Find Objects print their selected objects with
// command 36 (refused while a job runs) and open Print Setup with 37.
TEST_F(PrintJob, ExplorerAndFindObjectsPrintTheirSelection) {
    config_sheet_runner = recording_runner;
    sheets.clear();
    explorer_on_form ex;
    ex.open();
    wstree_select_path(ex.host, u"#");
    HWND list = ex.list();
    ASSERT_NE(list, 0u);
    select_items(list, {u"f", u"v"});
    HWND holder = GetParent(list);   // the object list's own window takes its commands
    print_during = holder;
    SendMessageW(holder, WM_COMMAND, 36, 0);
    ASSERT_EQ(spooler_jobs().size(), 1u);
    EXPECT_EQ(spooler_jobs()[0].name, u" r←f x");
    std::vector<std::u16string> lines = printed_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), u"abc");
    EXPECT_EQ(messages(), std::vector<std::u16string>{u"Cannot print when running code or printing."});
    print_during = 0;
    // Print and Print Setup wait while the sheet is up
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 36, u"Print");
    AppendMenuW(menu, MF_STRING, 37, u"Print setup");
    ex.context.bytes_selected = 1;
    object_list_menu_init(menu, &ex.context);
    for (unsigned c : {36u, 37u}) EXPECT_EQ(GetMenuState(menu, c, MF_BYCOMMAND) & MF_GRAYED, 0u) << c;
    menu_during = menu, menu_context = &ex.context;
    SendMessageW(holder, WM_COMMAND, 37, 0);
    menu_during = 0;
    for (unsigned c : {36u, 37u}) EXPECT_NE(GetMenuState(menu, c, MF_BYCOMMAND) & MF_GRAYED, 0u) << c;
    DestroyMenu(menu);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].caption, config_caption(13));
    EXPECT_EQ(sheets[1].pages, config_page_set(13).size());
    EXPECT_EQ(spooler_jobs().size(), 1u);

    questions_reset();
    find_objects_open();
    ASSERT_NE(find_objects_window, 0u);
    SetWindowTextW(find_objects_control(FO_NAMED), u"v");
    SendMessageW(find_objects_control(FO_FIND_NOW), BM_CLICK, 0, 0);
    HWND hits = find_objects_list();
    ASSERT_NE(hits, 0u);
    ASSERT_EQ(SendMessageW(hits, LVM_GETITEMCOUNT, 0, 0), 1);
    LVITEMW on{};
    on.state = on.stateMask = LVIS_SELECTED;
    SendMessageW(hits, LVM_SETITEMSTATE, 0, LPARAM(&on));
    print_during = find_objects_window;
    SendMessageW(find_objects_window, WM_COMMAND, 36, 0);
    ASSERT_EQ(spooler_jobs().size(), 2u);
    EXPECT_EQ(printed_lines(), std::vector<std::u16string>{u"abc"});
    EXPECT_EQ(messages(), std::vector<std::u16string>{u"Cannot print when running code or printing."});
    print_during = 0;
    SendMessageW(find_objects_window, WM_COMMAND, 37, 0);
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[3].caption, config_caption(13));
    EXPECT_FALSE(printing_active());
    DestroyWindow(find_objects_window);
    platform_windows_reset();
}

// An error while a job gathers its objects ends the job with its message,
// WS FULL's own or the unexpected one; nothing is printed, the job is over
// and the next one prints.
TEST_F(PrintJob, AnErrorEndsTheJobWithItsMessage) {
    auto kept = editor_objects.read;
    const struct {
        uint32_t error;
        const char16_t* message;
    } rows[] = {
        {ERR_WS_FULL, u"There is not enough free workspace to complete this operation.\r\n"
                      u"Please free some workspace and retry"},
        {ERR_DOMAIN, u"An unexpected error occurred during this operation."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error);
        questions_reset();
        spooler_reset();
        failing_error = r.error;
        editor_objects.read = failing_read;
        EXPECT_EQ(print_object_list(0, u"#.v\0#.f\0"), -1);
        editor_objects.read = kept;
        EXPECT_FALSE(printing_active());
        EXPECT_TRUE(spooler_jobs().empty());
        std::vector<std::u16string> m = messages();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back(), r.message);
        EXPECT_EQ(print_object_list(0, u"#.f\0"), 1);
        EXPECT_EQ(spooler_jobs().size(), 1u);
    }
}

TEST_F(PrintJob, CursorOnNoName) {
    EXPECT_EQ(print_object_at_cursor(0), -1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], u"Cursor does not select an object");
    EXPECT_TRUE(spooler_jobs().empty());
}

}  // namespace print_job_test

namespace print_job_test {

namespace {

// A log of four lines, oldest first.
void four_line_log() {
    session_input_finish(0);
    session_log_init(81920);
    history_init(10240);
    stream_shown[1] = stream_shown[2] = 1;
    session_insert_line(-1, false);
    for (const char32_t* l : {U"      1+1", U"2", U"      'abc'", U"abc"}) {
        for (const char32_t* c = l; *c; c++) session_output_char(uint32_t(*c));
        session_output_char(13);
    }
}

// What the progress dialog showed when the job let input through.
HWND progress_seen = 0;
HFONT progress_font = 0;
std::u16string progress_text;
LRESULT watcher_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER + 1 && (progress_seen = print_progress_window())) {
        HWND t = GetDlgItem(progress_seen, 1);
        progress_font = HFONT(SendMessageW(t, WM_GETFONT, 0, 0));
        char16_t b[256] = {};
        GetWindowTextW(t, b, 256);
        progress_text = b;
    }
    return DefWindowProcW(w, msg, wp, lp);
}
HWND watcher = 0;
bool posting_runner(HWND, const std::u16string&, const std::vector<config_page_entry>&, int) {
    PostMessageW(watcher, WM_USER + 1, 0, 0);
    return true;
}

}  // namespace

// The session's selection alone: the columns of a character selection from
// its start on the first row to its end on the last, or those of a block
// on every row, whichever way it was made.
TEST_F(PrintJob, SessionSelection) {
    four_line_log();
    settings_write_int(u"Printing\\PrintSelText", 1);
    struct {
        session_selection_record sel;
        std::vector<std::u16string> want;
        int rows;  // lines the selection takes on the page
    } cases[] = {
        {{6, 0, 1, 1, 0}, {u"1+1", u"2"}, 2},
        {{1, 2, 6, 0, 0}, {u"1+1", u"2", u" "}, 3},
        {{9, 2, 6, 0, 1}, {u"1+1", u"'ab"}, 3},  // the short row prints empty
        {{0, 3, 3, 3, 0}, {u"abc"}, 1},
    };
    for (const auto& c : cases) {
        session_selection = c.sel;
        EXPECT_EQ(print_window(0, 12), 1);
        EXPECT_EQ(printed_lines(), c.want) << c.sel.start_row << " " << c.sel.start_column;
        const std::vector<print_run>& runs = print_last_result().runs;
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().line - runs.front().line + 1, c.rows);
    }
    // without a selection the whole log prints
    session_selection_clear();
    EXPECT_EQ(print_window(0, 12), 1);
    std::vector<std::u16string> all = printed_lines();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[0], u"      1+1");
    EXPECT_EQ(all[3], u"abc");
    session_log_release();
}

// The progress dialog names the object in the session's APL font, with the
// page and the total from the measuring pass.
TEST_F(PrintJob, ProgressInTheAplFont) {
    if (!session_font_set[0]) session_fonts_init(false);
    ASSERT_TRUE(session_font_set[0]);
    WNDCLASSW wc{};
    wc.lpfnWndProc = watcher_proc;
    wc.lpszClassName = u"PrintJobWatcher";
    RegisterClassW(&wc);
    watcher = CreateWindowExW(0, u"PrintJobWatcher", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_TRUE(watcher);
    config_sheet_runner = posting_runner;
    progress_seen = 0;
    EXPECT_EQ(print_object_list(0, u"#.f\0"), 1);
    EXPECT_TRUE(progress_seen);
    EXPECT_EQ(progress_font, session_font_set[0]);
    EXPECT_EQ(progress_text, u"Printing  r←f x\nPage 1 of 1\n");
    EXPECT_FALSE(print_progress_window()) << "gone with the job";
    DestroyWindow(watcher);
}

}  // namespace print_job_test
