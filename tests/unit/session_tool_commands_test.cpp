// The session's commands that open tools, help pages and links: each number
// does its own thing when the frame's menu or a bound item sends it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "../../comms/clipboard_values.h"
#include "../../gui/gui_model.h"
#include "../../interop/net_library.h"
#include "bound.h"
#include "sysvars.h"
#include "../../platform/clipboard/clipboard.h"
#include "../../platform/globalmem/globalmem.h"
#include "../../platform/html_help/html_help.h"
#include "../../platform/shell_open/shell_open.h"
#include "../../platform/windows/winapi.h"
#include "../../session/class_selector.h"
#include "../../session/debugger_windows.h"
#include "../../session/dock.h"
#include "../../session/editor.h"
#include "../../session/editor_area.h"
#include "../../session/event_viewer.h"
#include "../../session/explorer_frame.h"
#include "../../session/langbar_window.h"
#include "../../session/link_save.h"
#include "../../session/object_properties_sheet.h"
#include "../../session/session_commands.h"
#include "../../session/session_file_dialogs.h"
#include "../../session/session_frame.h"
#include "../../session/status_window.h"
#include "../../session/toolbar_states.h"
#include "../../session/url_links.h"
#include "error.h"
#include "event.h"
#include "names.h"
#include "test_support.h"

// The core's ⎕STOP and Stop request (its header's mark names clash with the gutters').
void quad_stop_monadic();
// The dyadic form reads the line numbers from Larg and the function name from Rarg, so both
// registers must be filled before the call.
void quad_stop_dyadic();
int stop_request_apply(const char32_t* name, size_t n, const int32_t* lines, size_t count);

namespace session_tool_commands_test {

namespace {

// Filled by the function that SetUp puts in url_shell_open. Each entry is a copy of the text, so
// it survives later changes to link_buffer.
std::vector<std::u16string> urls;
// Only counts while a row has set class_selector_shown_hook; that row also puts it back to 0.
int selectors = 0;                   // class selectors shown
// Kept in order of arrival, so a row checks both the new entry and the total: the fourth
// arrangement command must leave exactly four entries.
std::vector<unsigned> arranged;      // what the editor area's client was told
std::u32string script_opened;        // the path the file dialog gave the editor

// Notes the arrangement messages and still passes every message on to DefWindowProcW, so the
// window behaves as a plain one.
LRESULT record_arrangement(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // A tile message carries its direction in wp, which goes into the high half of the entry to
    // keep the two tilings apart: WM_MDITILE (0x226) with MDITILE_HORIZONTAL (1) is kept as
    // 0x10226, with MDITILE_VERTICAL (0) as 0x226.
    if (msg == WM_MDICASCADE || msg == WM_MDITILE || msg == WM_MDIICONARRANGE)
        arranged.push_back(msg == WM_MDITILE ? msg + unsigned(wp) * 0x10000 : msg);
    return DefWindowProcW(w, msg, wp, lp);
}

HWND arrangement_recorder() {
    // The flag lasts as long as the process, so the class is registered on the first call alone,
    // while each call makes a new window.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = record_arrangement;
        wc.lpszClassName = u"ToolCommandsMdi";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, u"ToolCommandsMdi", u"", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

// The save answers remembered per extension.
std::map<std::u16string, int> remembered;
// The exact key expected in the store for a window on an .aplf file; rows compare the whole map
// with it, so a second or misspelt key fails too.
const std::u16string aplf_key = u"SaveFileOptionsExtension:.aplf";
// Three functions over the map above: read, write and forget. Reading an unknown key returns 0 and
// leaves *a untouched; a known one fills *a and returns 1. Forgetting returns how many entries
// went, so 0 for a key that was not there.
save_answer_store answer_recorder = {
    [](const char16_t* k, int* a) {
        auto i = remembered.find(k);
        return i == remembered.end() ? 0 : (*a = i->second, 1);
    },
    [](const char16_t* k, int a) { return remembered[k] = a, 1; },
    [](const char16_t* k) { return int(remembered.erase(k)); }};

// The value of a workspace variable, as numbers.
std::vector<double> value_of(const char* name) {
    // A name whose slot holds no pocket gives an empty list, which looks the same as a variable
    // holding an empty array.
    word v = sn_value(test_support::node(name));
    return is_pocket_word(v) ? test_support::values(as_pocket(v)) : std::vector<double>{};
}

std::vector<double> clipboard_numbers() {
    // The pocket read from the clipboard belongs to this function, so the numbers are copied out
    // before it is released. No value on the clipboard gives an empty list.
    pocket* p = clipboard_read_value();
    if (!p) return {};
    std::vector<double> out = test_support::values(p);
    test_support::release(p);
    return out;
}

// The current window's cursor on its line "g"; whether a line reads text.
void cursor_on_g() {
    // The whole line must read "g", so ":Field g" does not count. The loop does not stop at a
    // match: with several such lines the cursor ends on the last, and with none it stays where it
    // was. There must be a current edit window.
    edit_text* t = &editor_current()->text;
    for (long r = 0; r < edit_line_count(t); r++)
        if (edit_line_at(t, r) == U"g") t->cursor_row = r, t->cursor_column = 0;
}
// Compares whole lines, so extra blanks or trailing text make it false.
bool has_line(const std::u32string& text) {
    const edit_text* t = &editor_current()->text;
    for (long r = 0; r < edit_line_count(t); r++)
        if (edit_line_at(t, r) == text) return true;
    return false;
}

// Only the latest request is looked at; with none since the reset the answer is the empty string,
// which no row expects.
std::u16string last_help_file() {
    const auto& r = html_help_requests();
    return r.empty() ? u"" : r.back().file;
}

std::u16string clipboard_text() {
    std::u16string out;
    // Once the clipboard is open, every path below reaches CloseClipboard; a clipboard without
    // Unicode text simply leaves the result empty.
    if (!OpenClipboard(0)) return out;
    if (HGLOBAL h = GetClipboardData(CF_UNICODETEXT)) {
        // The assignment copies up to the terminating zero, and must do so before GlobalUnlock
        // gives up the pointer.
        if (auto* p = static_cast<const char16_t*>(GlobalLock(h))) out = p;
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

// The length test comes first because the subtraction is unsigned: a 5-character string against
// the 14 characters of "Help/index.htm" would otherwise wrap to a huge position and make compare
// throw.
bool ends_with(const std::u16string& s, const std::u16string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::u16string last_opened() {
    const auto& r = shell_open_requests();
    return r.empty() ? u"" : r.back();
}

// Reader for editor_objects that ignores the name asked for: every window opened through it shows
// the same two lines, "g" on row 0 and "a←1" on row 1. Rows that place the cursor count on this
// layout.
int read_function(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{1, 0, 0, 1};
    // Static, so the characters handed to put outlive the call.
    static const std::u32string lines[] = {U"g", U"a←1"};
    for (const std::u32string& l : lines) out->put(out->ctx, l.data(), l.size());
    return 0;
}

// Gives each test a new workspace, registered tool windows, and recorders in place of the hooks
// that reach outside: links, shell opens, file dialogs and save answers. What SetUp or a test
// replaces is kept in the saved_ members and put back by TearDown, so a test may change those
// hooks freely.
struct ToolCommands : ::testing::Test {
    // Taken when the fixture is constructed, hence before SetUp installs its recorder.
    int (*saved_url_open)(const char16_t*) = url_shell_open;
    editor_object_store saved_store{};
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        // Registrations and dock state live outside the fixture, so both are emptied before the
        // same names are registered again below.
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        status_window_install();
        debugger_windows_install();
        langbar_window_install();
        explorer_install();
        event_viewer_install();
        editor_area_install();
        // Ties each dock key to the function that creates its window. These creators lead to the
        // globals, such as debugger_window, that the command rows look at.
        docker_register(nullptr, u"Editor", editor_area_create, DOCK_KEY_EDITOR, 0x7E, DOCK_RIGHT);
        docker_register(nullptr, u"LanguageBar", langbar_create, DOCK_KEY_LANGUAGE_BAR, 0x104E, 0);
        docker_register(nullptr, u"Explorer", explorer_create_docked, DOCK_KEY_EXPLORER, 0x7E, 0);
        docker_register(nullptr, u"Debugger", debugger_create, DOCK_KEY_DEBUGGER, 0x40007E, DOCK_BOTTOM);
        docker_register(nullptr, u"SIstack", si_stack_create, DOCK_KEY_SISTACK, 0x7E, DOCK_LEFT);
        docker_register(nullptr, u"Threads", threads_create, DOCK_KEY_THREADS, 0x7E, DOCK_RIGHT);
        docker_register(nullptr, u"Token Pool", token_pool_create, DOCK_KEY_TOKEN_POOL, 0x7E, DOCK_RIGHT);
        docker_register(nullptr, u"Status", status_create, DOCK_KEY_STATUS, 0x40007E, 0);
        docker_register(nullptr, u"Spy", spy_create, DOCK_KEY_SPY, 0x7E, 0);
        shell_open_reset();
        // Recording stays on until TearDown; last_opened() reads the list of requests it builds.
        shell_open_record_only(true);
        urls.clear();
        url_shell_open = [](const char16_t* t) {
            urls.push_back(t);
            return 1;
        };
        // Saved before it is replaced. A test may then install a reader of its own, as the Stop
        // test does, and TearDown still returns to the store found here.
        saved_store = editor_objects;
        editor_objects = {read_function, nullptr};
        // The script file row replaces this hook and the next one, so both are saved here though
        // SetUp leaves them as they are.
        saved_show = file_dialog_show;
        saved_open_file = editor_open_file_hook;
        arranged.clear();
        script_opened.clear();
        html_help_reset();
        // Fixes the folder that the help rows expect in front of tavrel.chm, whatever the
        // environment of the test run holds.
        setenv("TAVRELHELPDIR", "/opt/help", 1);
        saved_answers = save_answers;
        save_answers = answer_recorder;
        remembered.clear();
    }
    bool (*saved_show)(file_dialog_request*, std::u16string*) = nullptr;
    save_answer_store saved_answers = save_answers;
    int (*saved_open_file)(const char32_t*, size_t) = nullptr;
    // Runs in a set order: property sheets first, then the clipboard, the hooks, the edit windows,
    // the tool windows, and last the globals that pointed to them. The loop over the sheets takes
    // number 0 each time and relies on DestroyWindow lowering the count.
    void TearDown() override {
        while (properties_open_count()) DestroyWindow(properties_sheet_at(0));
        clipboard_module_event(EVENT_NEW_WORKSPACE);
        clipboard_reset();
        // Tests that need values on the clipboard or trapped errors set this to 1; the next test
        // must start from 0 again.
        startup_finished = 0;
        file_dialog_show = saved_show;
        save_answers = saved_answers;
        editor_open_file_hook = saved_open_file;
        unsetenv("TAVRELHELPDIR");
        html_help_reset();
        // Edit windows are closed while the test's reader is still in editor_objects; the saved
        // store comes back only afterwards.
        editor_close_all();
        editor_objects = saved_store;
        url_shell_open = saved_url_open;
        class_selector_shown_hook = nullptr;
        shell_open_record_only(false);
        shell_open_reset();
        // Works on the addresses of the globals, because a handle may have become 0 or stale
        // during the test; IsWindow keeps DestroyWindow from being called on a window already
        // gone.
        for (HWND* w : {&status_window, &langbar_window, &explorer_window, &debugger_window, &si_stack_window,
                        &threads_window, &token_pool_window, &spy.window})
            if (*w && IsWindow(*w)) DestroyWindow(*w);
        platform_windows_reset();
        // The rows take a nonzero handle as proof that a tool opened, so a handle left here would
        // let a later test pass without its command doing anything.
        status_window = langbar_window = explorer_window = debugger_window = si_stack_window = threads_window =
            token_pool_window = spy.window = 0;
        // A zero first character makes the link empty for the next test.
        link_buffer[0] = 0;
        editor_frame = editor_mdi_client = 0;
        docker_unregister_all();
    }
};

}  // namespace

// Every row must do its own thing: a number left out of the command switch
// falls through to the editor's mapping and shows nothing here.
TEST_F(ToolCommands, EachCommandDoesWhatItsNumberSays) {
    // The rows run in order and build on each other, so they cannot be moved freely: 16672 opens
    // the language bar and then closes it, the property sheets count up 1, 2, 3, and the clipboard
    // rows use the window and the value of g set up for 16442.
    struct row {
        int command;
        // Used only in the failure message, to tell apart rows that share a number.
        const char* what;
        // Optional preparation; nullptr gives an empty function, and the row then starts from what
        // the previous one left.
        std::function<void()> before;
        std::function<bool()> done;
    } rows[] = {
        {16441, "explorer", nullptr, [] { return explorer_window != 0; }},
        {16446, "status window", nullptr, [] { return status_window != 0; }},
        {16458, "event viewer", nullptr, [] { return spy.window != 0; }},
        {16494, "debugger", nullptr, [] { return debugger_window != 0; }},
        {16495, "SI stack", nullptr, [] { return si_stack_window != 0; }},
        {16496, "threads", nullptr, [] { return threads_window != 0; }},
        {16497, "token pool", nullptr, [] { return token_pool_window != 0; }},
        {16672, "language bar opens", nullptr, [] { return langbar_window != 0; }},
        {16672, "language bar goes", nullptr, [] { return langbar_window == 0; }},
        {16459, "web site", nullptr, [] { return last_opened() == u"http://www.tavrel.example"; }},
        {16788, "help index", nullptr, [] { return ends_with(last_opened(), u"Help/index.htm"); }},
        {16790, "read-me", nullptr, [] { return ends_with(last_opened(), u"Help/tavrel_readme.htm"); }},
        {16692, "open link", [] { std::u16string(u"http://a.example/x").copy(link_buffer, 255); link_buffer[18] = 0; },
         [] { return !urls.empty() && urls.back() == u"http://a.example/x"; }},
        {16693, "copy link", [] { std::u16string(u"http://b.example").copy(link_buffer, 255); link_buffer[16] = 0; },
         [] { return clipboard_text() == u"http://b.example"; }},
        {16445, "close all", [] { editor_open(U"g", 1, 1, 0, true, 0); }, [] { return editor_window_count() == 0; }},
        // the object properties of the name under the edit window's cursor
        {16442, "current object's properties", [] {
             // g holds 1 2 from here until the paste row replaces it, and this edit window stays
             // current for the clipboard rows.
             test_support::name_holding("g", test_support::vec(ET_INT32, {1, 2}));
             editor_make_current(editor_open(U"g", 1, 1, 0, true, 0));
         }, [] { return properties_open_count() == 1; }},
        {16671, "properties from the menu", nullptr, [] { return properties_open_count() == 2; }},
        {17386, "properties under the cursor", nullptr, [] { return properties_open_count() == 3; }},
        // the variable under the cursor goes to the clipboard and comes back from it
        {16428, "value to the clipboard", [] {
             // Set before the clipboard handlers are installed; the command must then offer the
             // value of g, 1 2.
             startup_finished = 1;
             clipboard_values_install();
         }, [] { return clipboard_numbers() == std::vector<double>{1, 2}; }},
        {16429, "value from the clipboard", [] {
             // h is offered directly rather than by the copy command, so this row tests the paste
             // alone. The cursor is still on g, so g goes from 1 2 to 5 6 7 and changes its length
             // as well.
             test_support::name_holding("h", test_support::vec(ET_INT32, {5, 6, 7}));
             clipboard_offer_value(sn_value(test_support::node("h")));
         }, [] { return value_of("g") == std::vector<double>{5, 6, 7}; }},
        {16429, "an empty clipboard changes nothing", [] { clipboard_reset(); },
         [] { return value_of("g") == std::vector<double>{5, 6, 7}; }},
        {16428, "a name of no variable offers nothing", [] {
             // The row before emptied the clipboard, so finding no numbers afterwards shows that
             // the command itself offered nothing.
             editor_current()->text.cursor_row = 1;   // on "a", which names nothing
         }, [] { return clipboard_numbers().empty(); }},
        {16493, "editor area opens", [] { editor_close_all(); }, [] { return editor_mdi_client != 0; }},
        {16584, "cascade", [] { editor_mdi_client = arrangement_recorder(); },
         [] { return arranged == std::vector<unsigned>{WM_MDICASCADE}; }},
        {16585, "tile vertically", nullptr,
         [] { return arranged.size() == 2 && arranged[1] == WM_MDITILE + MDITILE_VERTICAL * 0x10000u; }},
        {16586, "arrange icons", nullptr, [] { return arranged.size() == 3 && arranged[2] == WM_MDIICONARRANGE; }},
        {16588, "tile horizontally", nullptr,
         [] { return arranged.size() == 4 && arranged[3] == WM_MDITILE + MDITILE_HORIZONTAL * 0x10000u; }},
        {16710, "script file opens", [] {
             // Answers the dialog at once with a fixed path; returning true stands for a file
             // having been chosen.
             file_dialog_show = [](file_dialog_request*, std::u16string* chosen) {
                 *chosen = u"/tmp/tools/Shape.aplc";
                 return true;
             };
             // The path arrives as UTF-32 with a length, so exactly n characters are taken and no
             // terminator is needed.
             editor_open_file_hook = [](const char32_t* path, size_t n) {
                 script_opened.assign(path, n);
                 return 1;
             };
         }, [] { return script_opened == U"/tmp/tools/Shape.aplc"; }},
        {16784, "help topic 0", nullptr,
         [] { return last_help_file() == u"/opt/help/tavrel.chm::/Language/Introduction/Language Elements.htm"; }},
        {16785, "help topic 1", nullptr, [] { return last_help_file() == u"/opt/help/tavrel.chm"; }},
        {16786, "help topic 2", nullptr,
         [] { return last_help_file() == u"/opt/help/tavrel.chm::/GUI/SummaryTables/GUIOverview.htm"; }},
        {16787, "help topic 3", nullptr,
         [] { return last_help_file() == u"/opt/help/tavrel.chm::/relnotes15.0/Key Features.htm"; }},
        {16789, "help topic 5", nullptr,
         [] { return last_help_file() == u"/opt/help/tavrel.chm::/MiscPages/Licences Overview.htm"; }},
        // a file's window remembers what its save does for files of its extension
        {16704, "unlinked window remembers nothing", [] { editor_make_current(editor_open(U"g", 1, 1, 0, true, 0)); },
         [] { return remembered.empty(); }},
        // the name under the cursor becomes a field, a property or a method
        {16674, "add as field", cursor_on_g, [] { return has_line(U":Field g"); }},
        {16675, "add as property", cursor_on_g, [] { return has_line(U":Property g") && has_line(U":EndProperty"); }},
        {16676, "add as method", cursor_on_g, [] { return has_line(U"∇g"); }},
        // the class selector needs a name under the cursor
        {16677, "class selector", [] {
             // The cursor is placed first, since the command looks for a name there. The count
             // then starts from 0, and the hook adds one for each selector shown.
             cursor_on_g();
             selectors = 0;
             class_selector_shown_hook = [](HWND) { selectors++; };
         }, [] { return selectors == 1; }},
        {16677, "no name, no class selector", [] {
             // Five rows past the line count there is no text and so no name; the count must stay
             // at the 1 left by the row before.
             editor_current()->text.cursor_row = edit_line_count(&editor_current()->text) + 5;
         }, [] { return selectors == 1; }},
        {16704, "fix only", [] {
             // 17 is the length of the path. The commands that follow work on this same window and
             // overwrite one entry: 512 for fix, 256 for file, and 768, their sum, for both.
             // "Always ask" then removes the entry instead of storing a value.
             editor_make_current(editor_open_file_window(U"/tmp/tools/a.aplf", 17, {U"r←a"}, 1, 1, 0, 0));
         }, [] { return remembered == std::map<std::u16string, int>{{aplf_key, 512}}; }},
        {16705, "file only", nullptr, [] { return remembered == std::map<std::u16string, int>{{aplf_key, 256}}; }},
        {16706, "fix and file", nullptr, [] { return remembered == std::map<std::u16string, int>{{aplf_key, 768}}; }},
        {16703, "always ask", nullptr, [] { return remembered.empty(); }},
    };
    for (const row& r : rows) {
        // Calling an empty std::function would throw, hence the test.
        if (r.before) r.before();
        session_command(r.command);
        // EXPECT lets the remaining rows run after a failure, though rows that build on the failed
        // one may then fail as well.
        EXPECT_TRUE(r.done()) << r.command << " " << r.what;
    }
    // a tool that is open comes forward rather than opening again
    HWND debugger = debugger_window;
    // The handle must be the same one, which shows that the window was neither closed and rebuilt
    // nor joined by a second.
    session_command(16494);
    EXPECT_EQ(debugger_window, debugger);
}

namespace {

// Puts one name on each line, so the cursor row picks the case: row 0 the function f, row 1 the
// variable v, row 2 a name with no value.
int read_stop_lines(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{1, 0, 0, 1};
    static const std::u32string lines[] = {U"f", U"v", U"nothing"};
    for (const std::u32string& l : lines) out->put(out->ctx, l.data(), l.size());
    return 0;
}

// ⎕STOP 'name' as numbers (monadic: no left argument).
std::vector<double> stops_of(const char32_t* name) {
    // An empty Larg is what makes the call monadic. Both registers are empty again on return, so
    // anything a caller kept in them is lost.
    release_register(Larg);
    test_support::put(REG_RARG, test_support::chars(name));
    result_expected = 1;
    quad_stop_monadic();
    // The numbers are copied before Rslt is released.
    std::vector<double> out = test_support::values(test_support::R());
    release_register(Rslt);
    release_register(Rarg);
    return out;
}

}  // namespace

// Stop sets the stop of the function under the cursor at the line its
// caption shows, as ⎕STOP would; on anything else it does nothing, and an
// error inside never reaches the caller, whose registers stay as they were.
TEST_F(ToolCommands, StopSetsTheStopOfTheFunctionUnderTheCursor) {
    // f has a header and two lines, so its valid stops are 0 to 2; the returned value is not
    // needed and is released at once.
    test_support::release(test_support::fix({U"r←f", U"r←1", U"r←2"}, U"f"));
    test_support::name_holding("v", test_support::vec(ET_INT32, {1, 2}));
    editor_objects = {read_stop_lines, nullptr};
    startup_finished = 1;   // errors reach their traps only once started
    editor_make_current(editor_open(U"f", 1, 1, 0, true, 0));
    // The head of the chain of temporaries. If it differs after a command, something was left on
    // the chain, for instance by the error raised on v.
    temps_node* temps = g_temps_head;
    auto cursor_on = [](long row) { editor_current()->text.cursor_row = row, editor_current()->text.cursor_column = 0; };
    struct row {
        long cursor_row;   // f, v, a name of nothing
        std::vector<double> stops_before, stops_after;
    } rows[] = {
        {0, {}, {1}},
        {1, {1}, {1}},    // a variable: DOMAIN ERROR inside, swallowed
        {2, {1}, {1}},    // an undefined name
    };
    for (const row& r : rows) {
        cursor_on(r.cursor_row);
        EXPECT_EQ(stops_of(U"f"), r.stops_before) << r.cursor_row;
        // The registers are filled only after stops_of, which empties them, so that the command
        // finds values it must preserve.
        test_support::put(REG_LARG, test_support::vec(ET_INT32, {7, 8}));
        test_support::put(REG_RARG, test_support::chars(U"kept"));
        // Equal words show that the registers still hold the same pockets; the contents of Larg
        // are compared as well, since a change made in place would not alter the word.
        word left = Larg.pocket, right = Rarg.pocket, en = error_number_word;
        session_command(16670);
        EXPECT_EQ(error_number_word, en) << r.cursor_row;   // nothing reaches ⎕EN
        EXPECT_EQ(Larg.pocket, left) << r.cursor_row;
        EXPECT_EQ(Rarg.pocket, right) << r.cursor_row;
        EXPECT_EQ(test_support::values(as_pocket(Larg.pocket)), (std::vector<double>{7, 8}));
        EXPECT_EQ(g_temps_head, temps) << r.cursor_row;
        EXPECT_EQ(stops_of(U"f"), r.stops_after) << r.cursor_row;
    }
    // the line list replaces the stops the function had
    test_support::put(REG_LARG, test_support::vec(ET_INT32, {2}));
    test_support::put(REG_RARG, test_support::chars(U"f"));
    quad_stop_dyadic();
    release_register(Larg);
    EXPECT_EQ(stops_of(U"f"), (std::vector<double>{2}));
    cursor_on(0);
    session_command(16670);
    EXPECT_EQ(stops_of(U"f"), (std::vector<double>{1}));
    // a list given, every line of it; none, the first
    EXPECT_EQ(stop_request_apply(U"f", 1, std::vector<int32_t>{0, 2, 9}.data(), 3), 1);
    EXPECT_EQ(stops_of(U"f"), (std::vector<double>{0, 2}));
    EXPECT_EQ(stop_request_apply(U"f", 1, nullptr, 0), 1);
    EXPECT_EQ(stops_of(U"f"), (std::vector<double>{1}));
    // Neither a variable nor an empty name can take a stop, and both are reported by 0 rather than
    // by an error.
    EXPECT_EQ(stop_request_apply(U"v", 1, nullptr, 0), 0);
    EXPECT_EQ(stop_request_apply(U"", 0, nullptr, 0), 0);
}

// The refactoring items follow the block the caret lies in: a class takes
// all three, a property of one all but the method, a namespace none; outside
// every block the script's kind decides. The class selector is always on.
TEST_F(ToolCommands, RefactorItemsFollowTheBlockTheCaretLiesIn) {
    HMENU menu = CreatePopupMenu();
    for (int c = 16674; c <= 16677; c++) AppendMenuW(menu, MF_STRING, unsigned(c), u"item");
    // Lists the commands that are not grayed, in rising order, so that one comparison checks all
    // four items.
    auto enabled = [menu] {
        std::vector<int> on;
        for (int c = 16674; c <= 16677; c++)
            if (!(GetMenuState(menu, unsigned(c), MF_BYCOMMAND) & MF_GRAYED)) on.push_back(c);
        return on;
    };
    // 21 is the length of the path. Counting from 0, row 3 lies in the function inside the
    // property, row 6 is the header of Draw, and row 9 is inside the nested namespace; the table
    // below uses these positions.
    int shape = editor_open_file_window(U"/tmp/tools/Shape.aplc", 21,
                                        {U":Class Shape", U":Property Area", U"∇r←get", U"r←0", U"∇", U":EndProperty",
                                         U"∇Draw", U"∇", U":Namespace Inner", U"y←2", U":EndNamespace", U":EndClass"},
                                        EK_CLASS, 1, 0, 0);
    // The empty last line gives the caret a row, 3, that is outside every block.
    int space = editor_open_file_window(U"/tmp/tools/N.apln", 17, {U":Namespace N", U"x←1", U":EndNamespace", U""},
                                        EK_NAMESPACE, 1, 0, 0);
    struct row {
        // 0 means no window; the facts then carry a null window and kind 0.
        int key;
        long cursor_row;
        std::vector<int> on;
    } rows[] = {
        {shape, 0, {16674, 16675, 16676, 16677}},
        {shape, 3, {16674, 16675, 16677}},     // in the property
        {shape, 6, {16674, 16675, 16676, 16677}},
        {shape, 9, {16677}},                   // in a namespace of the class
        {space, 1, {16677}},
        {space, 3, {16674, 16675, 16676, 16677}},   // past the namespace: the script's kind
        {0, 0, {16677}},                       // no edit window
    };
    // The same menu serves every row, so the states must be set both ways: the method item grayed
    // for row 3 of the class has to come back for row 6.
    for (const row& r : rows) {
        edit_window* w = r.key ? editor_window_by_key(r.key) : nullptr;
        if (w) w->text.cursor_row = r.cursor_row;
        menu_facts f{};
        f.kind = w ? 2 : 0;
        f.window = w;
        menu_resource_states(menu, f);
        EXPECT_EQ(enabled(), r.on) << r.key << " " << r.cursor_row;
    }
    DestroyMenu(menu);
}

// The bound-file commands bind as the kept options say: a program with the
// workspace in its payload, or nothing and the binder's word without ⎕LX.
TEST(ToolCommandsBind, EachBindCommandMakesTheBoundFile) {
    // This test does not use the fixture, so it makes its own workspace and cleans up after
    // itself.
    test_support::fresh_workspace();
    std::string folder_path = test_support::make_temp_folder("session_bind_");
    // Points into folder_path, which must therefore stay unchanged until rmdir at the end.
    char* folder = folder_path.data();
    ASSERT_FALSE(folder_path.empty());
    std::string program = std::string(folder) + "/program", target = std::string(folder) + "/app";
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // any bind reads them.
    std::ofstream(program) << "a program of some bytes";
    const char* saved_source = bind_source_program;
    // Only the pointer is stored: program has to outlive its use here, and the old pointer is put
    // back before the string goes.
    bind_source_program = program.c_str();
    pocket* record = bind_options();
    uint8_t* d = static_cast<uint8_t*>(pocket_data(record));
    // Writes the path as two-byte characters, low byte first: character i goes to BIND_TARGET + 2
    // * i, and the step at i == size writes the closing zero. High bytes are not touched, so this
    // relies on them being zero already and on an ASCII path.
    for (size_t i = 0; i <= target.size(); i++) d[BIND_TARGET + 2 * i] = i < target.size() ? uint8_t(target[i]) : 0;
    struct stat st;
    session_command(16452);
    EXPECT_NE(stat(target.c_str(), &st), 0) << "no latent expression: nothing made";
    const char16_t lx[] = u"⎕←1";
    pocket* v = pocket_alloc(ET_WCHAR16, 1, 3);
    // Copies the three characters of the expression without the terminating zero, as the length is
    // held by the pocket.
    memcpy(pocket_data(v), lx, 3 * sizeof(char16_t));
    // The assignment takes its value from Rarg, so the register is filled first and released only
    // afterwards.
    test_support::put(REG_RARG, v);
    sysvar_assign(SV_LX);
    release_slot(&Rarg.pocket);
    // All three commands write to the same target. It is removed after each pass, so a file found
    // in the next pass must have been made by that command.
    for (int command : {16452, 16455, 16457}) {
        session_command(command);
        int fd = open(target.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << command;
        bound_item_place place;
        // The search needs the size of the file, which seeking to the end returns; 1 means that a
        // workspace was found in the payload.
        EXPECT_EQ(bound_item_find(fd, uint64_t(lseek(fd, 0, SEEK_END)), BOUND_WORKSPACE, &place), 1) << command;
        close(fd);
        unlink(target.c_str());
    }
    bind_source_program = saved_source;
    bind_reset();
    unlink(program.c_str());
    // rmdir only removes an empty folder, so the program and the targets have to be gone by now.
    rmdir(folder);
}

namespace {

// Its address is passed to run_child_session; the child sends its report through it.
int net_report_fd = -1;
std::string net_log_path;

// Folder of the running test program, without a closing slash: "/build/bin/tests" gives
// "/build/bin". Empty if the link cannot be read.
std::string test_folder() {
    char self[4096];
    // readlink adds no terminating zero, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    std::string s = self;
    return s.substr(0, s.rfind('/'));
}

// The workspace action runs twice: before a bridge is loaded, then with the
// stand-in bridge; what the bridge was asked goes to the parent.
[[noreturn]] void export_and_report() {
    session_command(16460);
    // The parent removed the log beforehand, so a log that can be opened at this point means the
    // first command already asked a bridge for something.
    std::string out = std::ifstream(net_log_path).good() ? "asked before the bridge\n" : "";
    void* lib = dlopen((test_folder() + "/fakebridge/bridge150-64_unicode.so").c_str(), RTLD_NOW);
    if (!lib) out += "no library\n";
    else load_bridge_library(lib);
    session_command(16460);
    std::ifstream f(net_log_path);
    std::stringstream text;
    text << f.rdbuf();
    // Ends the child, which is why the function can promise not to return.
    test_support::end_child_session(net_report_fd, out + text.str());
}

// Feeds the child session its input, one line per call. The first call hands over the ⎕FIX; the
// second, made when the session wants more, finds the null and runs the export with Shape already
// fixed.
long export_lines(int) {
    static const char32_t* const script[] = {
        U"⎕FIX ':Class Shape' '∇r←Area' ':Access Public' 'r←1' '∇' ':EndClass'", nullptr};
    static int at = 0;
    if (!script[at]) export_and_report();
    // Not reached with the null entry, because export_and_report does not return.
    input_line_text = script[at++];
    return long(std::char_traits<char32_t>::length(input_line_text));
}

}  // namespace

// The .NET bridge's workspace action builds the workspace's classes into
// the in-memory assembly, as (2100⌶) does; with no bridge it asks nothing.
TEST(ToolCommandsNet, TheWorkspaceActionBuildsTheClassesForDotNet) {
    // The process number keeps runs at the same time from sharing a log.
    net_log_path = test_support::temp_root() + "/session_net_export_" + std::to_string(getpid()) + ".log";
    unlink(net_log_path.c_str());
    // Set before the child session starts, so that the bridge loaded there finds the path in its
    // environment.
    setenv("TAVREL_FAKE_BRIDGE_LOG", net_log_path.c_str(), 1);
    std::string got = test_support::run_child_session(&net_report_fd, export_lines, [] {
        gui_install();
        net_install();
    });
    unsetenv("TAVREL_FAKE_BRIDGE_LOG");
    unlink(net_log_path.c_str());
    EXPECT_EQ(got.find("asked before the bridge"), std::string::npos) << got;
    EXPECT_EQ(got.find("no library"), std::string::npos) << got;
    // The closing newline makes the match reach the end of the log line, so a longer type or
    // method name would not pass.
    EXPECT_NE(got.find("export_begin 56 TavrelActiveWorkspace kind 6\n"), std::string::npos) << got;
    EXPECT_NE(got.find("define_type Shape\n"), std::string::npos) << got;
    EXPECT_NE(got.find("add_method Shape.Area\n"), std::string::npos) << got;
    EXPECT_NE(got.find("create_type Shape\n"), std::string::npos) << got;
}

// Close All Windows counts the session among the windows: one edit window
// is enough to offer it, the session alone is not.
TEST_F(ToolCommands, CloseAllIsOfferedOnceAnEditWindowIsOpen) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 16445, u"C&lose All Windows");
    auto grayed = [menu] {
        // Only the kind is filled in, with no window, so the number of open edit windows has to
        // come from the editor itself.
        menu_facts f{};
        f.kind = 2;
        menu_resource_states(menu, f);
        return (GetMenuState(menu, 16445, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    EXPECT_TRUE(grayed());
    editor_open(U"g", 1, 1, 0, true, 0);
    // The item was grayed a moment ago in the same menu, so the call must actively enable it, and
    // gray it again once all windows are closed.
    EXPECT_FALSE(grayed());
    editor_close_all();
    EXPECT_TRUE(grayed());
    DestroyMenu(menu);
}

}  // namespace session_tool_commands_test
