// Find Objects on the window layer: the defaults without settings, the
// enabling of the class boxes by "as symbol reference", one row per full
// name, revalidation after an erasure, "Initial path does not exist", the
// scope question, the GUI class boxes, and the sheet as a form view with its
// pages as sections and its results as a report.
#include <gtest/gtest.h>
#include "../../session/editor.h"
#include <map>
#include <algorithm>
#include <string>
#include <vector>
#include "explorer_test_support.h"
#include "display.h"
#include "nameclass.h"
#include "window_test_support.h"
#include "../../gui/find_histories.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/explorer_drop.h"
#include "../../session/explorer_frame.h"
#include "../../gui/window_classes.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "startup.h"
#include "../../platform/settings/registry_store.h"
#include <cstdlib>
#include <unistd.h>
#include "../../platform/windows/window_extras.h"
#include "../../session/explorer_ops.h"
#include "../../session/find_objects.h"
#include "../../session/find_state.h"
#include "../../session/session_commands.h"
#include "../../session/workspace_search.h"
#include "../../platform/settings/ini_store.h"

namespace find_objects_test {

namespace {

using namespace explorer_test_support;

struct FindObjects : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        questions_reset();
        form_view_script_reset();
        search_options_set(0, 0x3F);
        find_objects_scope = 0;
        in_space(u"#");
        test_support::name_holding("a", char_vector(U"needle"));
        test_support::name_holding("ab", real_scalar(1));
        make_function({U"r←f x", U"r←x"}, U"f");
        make_space(u"sp");
        in_space(u"#.sp");
        test_support::name_holding("a", char_vector(U"hay"));
        in_space(u"#");
    }
    void TearDown() override {
        if (find_objects_window) DestroyWindow(find_objects_window);
        form_view_script_reset();
        questions_reset();
        search_options_set(0, 0x3F);
        platform_windows_reset();
        in_space(u"#");
    }
    static void click(int id) {
        HWND c = find_objects_control(id);
        ASSERT_NE(c, 0u) << id;
        SendMessageW(c, BM_CLICK, 0, 0);
    }
    static void type(int id, const char16_t* text) {
        HWND c = find_objects_control(id);
        ASSERT_NE(c, 0u) << id;
        SetWindowTextW(c, text);
    }
    static std::vector<std::u16string> full_names() {
        std::vector<std::u16string> out;
        HWND list = find_objects_list();
        if (!list) return out;
        char16_t full[1024];
        for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) {
            find_objects_list_full_name(list, i, full, 1024);
            out.push_back(full);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

using names = std::vector<std::u16string>;

TEST_F(FindObjects, StartsWithTheDefaultsAndTheSharedFindOptions) {
    search_options_set(0x1 | 0x4, 0);   // match case, regular expressions
    ASSERT_EQ(find_objects_open(), 1);
    ASSERT_NE(find_objects_window, 0u);
    for (int id : {FO_WORKSPACE, FO_SESSION, FO_ANY_DATE, 4, 8, 16, 512, FO_MATCH_CASE, FO_REGEX})
        EXPECT_TRUE(find_objects_checked(id)) << id;
    for (int id : {FO_WHOLE_WORD, FO_SYMBOL, FO_WRAP, FO_MODIFIED, FO_SIZE_RANGE, FO_GUI_FILTER})
        EXPECT_FALSE(find_objects_checked(id)) << id;
    for (int id : {FO_OWNER, FO_FROM, FO_TO, FO_MONTHS, FO_DAYS, FO_MIN_SIZE, FO_MAX_SIZE, FO_EXTRA})
        EXPECT_FALSE(IsWindowEnabled(find_objects_control(id))) << id;
    EXPECT_EQ(window_test_support::window_text(find_objects_control(FO_MIN_SIZE)), u"0");
    EXPECT_EQ(window_test_support::window_text(find_objects_control(FO_DAYS)), u"1");
    // the sheet answers its signature; a second open only focuses it
    EXPECT_EQ(SendMessageW(find_objects_window, WM_USER, 0, 0), 0x534B0096);
    HWND first = find_objects_window;
    EXPECT_EQ(find_objects_open(), 0);
    EXPECT_EQ(find_objects_window, first);
    // one box per GUI class that may be a child: a Form's, never the Root's
    EXPECT_NE(find_objects_control(FO_GUI_CLASS_BASE + GC_FORM), 0u);
    EXPECT_EQ(find_objects_control(FO_GUI_CLASS_BASE + GC_ROOT), 0u);
    EXPECT_FALSE(IsWindowEnabled(find_objects_control(FO_GUI_CLASS_BASE + GC_FORM)));
    click(FO_GUI_FILTER);
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_GUI_CLASS_BASE + GC_FORM)));
    // the session's command and the Explorer's Find open it too
    DestroyWindow(find_objects_window);
    EXPECT_EQ(find_objects_window, 0u);
    session_command(16443);
    EXPECT_NE(find_objects_window, 0u);
    DestroyWindow(find_objects_window);
    explorer_command(20, 0);
    EXPECT_NE(find_objects_window, 0u);
}

std::map<std::u16string, std::u16string> settings;
const char16_t* setting(const char16_t* name) {
    auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
}

// Saved criteria come back: the flags, the classes and the text fields; the
// class boxes are enabled by the saved "as symbol reference" bit.
TEST_F(FindObjects, RestoresTheSavedCriteria) {
    config_value_fn kept = config_value_hook;
    settings = {{u"Search\\Flags", u"4136"},   // 208, 232 and 4296
                {u"Search\\Classes", u"8"},
                {u"Search\\Named", u"foo"},
                {u"Search\\Days", u"7"}};
    config_value_hook = setting;
    find_objects_open();
    config_value_hook = kept;
    for (int id : {FO_SESSION, FO_GUI_FILTER, 8}) EXPECT_TRUE(find_objects_checked(id)) << id;
    for (int id : {FO_WORKSPACE, FO_ANY_DATE, 4, 16, 512}) EXPECT_FALSE(find_objects_checked(id)) << id;
    // the shared options win for 208; the saved bit still chose the mask
    EXPECT_FALSE(find_objects_checked(FO_SYMBOL));
    EXPECT_FALSE(IsWindowEnabled(find_objects_control(4)));
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(16)));
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_GUI_CLASS_BASE + GC_FORM)));
    EXPECT_EQ(window_test_support::window_text(find_objects_control(FO_NAMED)), u"foo");
    EXPECT_EQ(window_test_support::window_text(find_objects_control(FO_DAYS)), u"7");
    EXPECT_EQ(window_test_support::window_text(find_objects_control(FO_LOOK_IN)), u"");
}

TEST_F(FindObjects, SymbolReferenceLeavesOnlyFunctionAndOperatorClasses) {
    find_objects_open();
    click(FO_SYMBOL);
    struct row {
        int box;
        bool enabled_with_symbol;
    } rows[] = {{4, false}, {8, true}, {16, true}, {512, false}};
    for (const row& r : rows) EXPECT_EQ(IsWindowEnabled(find_objects_control(r.box)) != 0, r.enabled_with_symbol) << r.box;
    click(FO_SYMBOL);
    for (const row& r : rows) EXPECT_TRUE(IsWindowEnabled(find_objects_control(r.box))) << r.box;
    // the date choice enables its own fields only
    click(FO_MODIFIED);
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_OWNER)));
    EXPECT_FALSE(IsWindowEnabled(find_objects_control(FO_FROM)));
    click(FO_BETWEEN);
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_FROM)));
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_TO)));
    EXPECT_FALSE(IsWindowEnabled(find_objects_control(FO_DAYS)));
    click(FO_LAST_DAYS);
    EXPECT_FALSE(IsWindowEnabled(find_objects_control(FO_FROM)));
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_DAYS)));
}

TEST_F(FindObjects, ListsEachFullNameOnceAndDropsErasedNames) {
    find_objects_open();
    type(FO_NAMED, u"a");
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names(), (names{u"#.a", u"#.sp.a"}));
    EXPECT_EQ(std::u16string(find_objects_status_part(0)), u"2 object(s) found in Local Scope");
    EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_FIND_NOW)));
    EXPECT_FALSE(IsWindowEnabled(find_objects_control(FO_STOP)));
    // the same name reported again stays one row
    push_space_frame();
    set_current_space(as_word(explorer_space_at(u"#")));
    find_objects_hit(explorer_node_at(u"#.a"), nullptr);
    pop_space_frame();
    EXPECT_EQ(full_names(), (names{u"#.a", u"#.sp.a"}));
    // the columns are the object list's, read through the full name
    HWND list = find_objects_list();
    EXPECT_EQ(cell(list, 0, 2), u"Variable");
    // erased, it goes at the next refresh the Explorer posts
    symbol_expunge(explorer_node_at(u"#.sp.a"));
    EXPECT_EQ(full_names(), (names{u"#.a", u"#.sp.a"}));
    explorer_post_refresh();
    window_test_support::pump();
    EXPECT_EQ(full_names(), names{u"#.a"});
    // a wider search finds both names starting with a
    type(FO_NAMED, u"a.*");
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names(), (names{u"#.a", u"#.ab"}));
    // New Search empties the list and restores the criteria
    click(FO_NEW_SEARCH);
    EXPECT_EQ(full_names(), names{});
    EXPECT_EQ(window_test_support::window_text(find_objects_control(FO_NAMED)), u"");
}

// The shared operations reach a hit by its own location, not the root's.
TEST_F(FindObjects, DeleteActsOnTheHitsFullNames) {
    find_objects_open();
    type(FO_NAMED, u"a");
    click(FO_FIND_NOW);
    ASSERT_EQ(full_names(), (names{u"#.a", u"#.sp.a"}));
    HWND list = find_objects_list();
    for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) {
        char16_t full[1024];
        find_objects_list_full_name(list, i, full, 1024);
        LVITEMW v{};
        v.state = std::u16string(full) == u"#.sp.a" ? LVIS_SELECTED : 0;
        v.stateMask = LVIS_SELECTED;
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(i), LPARAM(&v));
    }
    EXPECT_EQ(std::u16string(find_objects_status_part(1)).find(u"bytes selected") != std::u16string::npos, true);
    questions_script({IDYES});
    SendMessageW(find_objects_window, WM_COMMAND, 12, 0);
    auto named = [](const char16_t* path) {
        pocket* n = explorer_node_at(path);
        return n && sn_class(n) != 0;
    };
    EXPECT_FALSE(named(u"#.sp.a"));
    EXPECT_TRUE(named(u"#.a"));
    EXPECT_EQ(full_names(), names{u"#.a"});
}

TEST_F(FindObjects, SortsByTheListsCommandsAndItsHeader) {
    find_objects_open();
    type(FO_NAMED, u"a");
    click(FO_FIND_NOW);
    HWND list = find_objects_list();
    auto locations = [&] {
        names out;
        for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) out.push_back(cell(list, i, 1));
        return out;
    };
    SendMessageW(find_objects_window, WM_COMMAND, SORT_LOCATION, 0);
    EXPECT_EQ(locations(), (names{u"#", u"#.sp"}));
    // the same command again flips the direction
    SendMessageW(find_objects_window, WM_COMMAND, SORT_LOCATION, 0);
    EXPECT_EQ(locations(), (names{u"#.sp", u"#"}));
    // a click on the Location title is that command once more
    NMLISTVIEW click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = unsigned(FO_LIST);
    click.hdr.code = unsigned(LVN_COLUMNCLICK);
    click.iSubItem = 1;
    SendMessageW(find_objects_window, WM_NOTIFY, WPARAM(FO_LIST), LPARAM(&click));
    EXPECT_EQ(locations(), (names{u"#", u"#.sp"}));
    // the sort chosen stays for the next sheet: the default again for the tests after this one
    SendMessageW(find_objects_window, WM_COMMAND, SORT_NAME, 0);
}

// The view mode chosen is the one the next sheet's list starts in.
TEST_F(FindObjects, TheListKeepsItsViewModeUnderSearch) {
    auto style = [] { return uint32_t(GetWindowLongPtrW(find_objects_list(), GWL_STYLE)) & LVS_TYPEMASK; };
    std::string folder_path = test_support::make_temp_folder("find_objects_view");
    char* folder = folder_path.data();
    ASSERT_FALSE(folder_path.empty());
    registry_set_folder(folder);
    registry_set_read_only(false);
    config_value_fn kept = config_value_hook;
    install_process_services();
    command_line_copy = nullptr;
    setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\FindObjectsViewTest", 1);
    settings_root_forget();
    find_objects_open();
    type(FO_NAMED, u"a");
    click(FO_FIND_NOW);
    ASSERT_NE(find_objects_list(), 0u);
    EXPECT_EQ(style(), uint32_t(LVS_REPORT));
    SendMessageW(find_objects_window, WM_COMMAND, VIEW_SMALL, 0);
    EXPECT_EQ(style(), uint32_t(LVS_SMALLICON));
    DestroyWindow(find_objects_window);
    find_objects_open();
    type(FO_NAMED, u"a");
    click(FO_FIND_NOW);
    EXPECT_EQ(style(), uint32_t(LVS_SMALLICON));
    // details again, with the columns as they were
    SendMessageW(find_objects_window, WM_COMMAND, VIEW_DETAILS, 0);
    EXPECT_EQ(style(), uint32_t(LVS_REPORT));
    EXPECT_EQ(cell(find_objects_list(), 0, 1).empty(), false);
    DestroyWindow(find_objects_window);
    unsetenv("INIFILE");
    settings_root_forget();
    registry_set_folder(nullptr);
    config_value_hook = kept;
    std::string cmd = std::string("rm -rf '") + folder + "'";
    (void)!system(cmd.c_str());
}

// A hit dragged out of the list drops its full name where the button is
// released; a drag whose input runs out drops nothing.
TEST_F(FindObjects, DraggingAHitDropsItsFullName) {
    find_objects_open();
    type(FO_NAMED, u"a");
    click(FO_FIND_NOW);
    HWND list = find_objects_list();
    ASSERT_NE(list, 0u);
    int item = -1;
    for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) {
        char16_t full[1024];
        find_objects_list_full_name(list, i, full, 1024);
        if (std::u16string(full) == u"#.sp.a") item = i;
    }
    ASSERT_GE(item, 0);
    LVITEMW v{};
    v.state = v.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, WPARAM(item), LPARAM(&v));
    ShowWindow(find_objects_window, SW_SHOW);
    RECT sheet;
    GetWindowRect(find_objects_window, &sheet);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"FindDropTarget";
    wc.hInstance = program_instance();
    RegisterClassW(&wc);
    HWND target = CreateWindowExW(0, u"FindDropTarget", u"T", WS_OVERLAPPED | WS_VISIBLE, sheet.right + 20, sheet.top,
                                  100, 100, 0, 0, program_instance(), nullptr);
    ASSERT_NE(target, 0u);
    POINT over{sheet.right + 50, sheet.top + 50};
    ASSERT_EQ(WindowFromPoint(over), target);
    static std::u16string dropped;
    dropped.clear();
    auto kept = explorer_gui_drop_hook;
    explorer_gui_drop_hook = [](HWND, const char16_t* names, POINT, uint32_t) -> intptr_t {
        for (const char16_t* s = names; *s; s += std::char_traits<char16_t>::length(s) + 1) dropped += s, dropped += u";";
        return 1;
    };
    NMLISTVIEW begin{};
    begin.hdr.hwndFrom = list;
    begin.hdr.idFrom = unsigned(FO_LIST);
    begin.hdr.code = unsigned(LVN_BEGINDRAG);
    begin.iItem = item;
    POINT start{5, 5};
    ClientToScreen(list, &start);
    for (bool release : {false, true}) {
        window_test_support::pump();
        SetCursorPos(start.x, start.y);
        SetCapture(list);
        platform_inject_mouse(WM_MOUSEMOVE, over.x, over.y, MK_LBUTTON);
        if (release) platform_inject_mouse(WM_LBUTTONUP, over.x, over.y, 0);
        SendMessageW(find_objects_window, WM_NOTIFY, WPARAM(FO_LIST), LPARAM(&begin));
        EXPECT_EQ(GetCapture(), 0u);
        EXPECT_EQ(dropped, release ? u"#.sp.a;" : u"") << release;
    }
    explorer_gui_drop_hook = kept;
    DestroyWindow(target);
}

// Kilobyte bounds of 2 GB and more stay bounds: sizes are 64-bit.
TEST_F(FindObjects, CollectsSixtyFourBitSizesAndDayBounds) {
    find_objects_open();
    search_request r{};
    ASSERT_TRUE(find_objects_collect(&r));
    EXPECT_EQ(r.max_size, 0);
    EXPECT_EQ(r.modified_from, -1);
    EXPECT_EQ(r.flags, WSS_IGNORE_CASE | WSS_SESSION_TOO);
    EXPECT_EQ(r.classes, 540u | 0x8000u);
    click(FO_SIZE_RANGE);
    type(FO_MIN_SIZE, u"2");
    type(FO_MAX_SIZE, u"3000000");
    click(FO_MODIFIED);
    click(FO_LAST_DAYS);
    type(FO_DAYS, u"3");
    ASSERT_TRUE(find_objects_collect(&r));
    EXPECT_EQ(r.min_size, 2048);
    EXPECT_EQ(r.max_size, int64_t(3000000) * 1024);
    // from three days before today's midnight to tomorrow's
    int64_t span = r.modified_before - r.modified_from;
    EXPECT_GE(span, 4 * 86400 - 3600);
    EXPECT_LE(span, 4 * 86400 + 3600);
    click(FO_BETWEEN);
    type(FO_FROM, u"");
    type(FO_TO, u"2020-01-31");
    ASSERT_TRUE(find_objects_collect(&r));
    EXPECT_EQ(r.modified_from, 0);   // no bound on that side
    EXPECT_GT(r.modified_before, 0);
}

// A text searched for joins the shared history; the GUI filter takes the
// classes ticked on the Advanced page.
TEST_F(FindObjects, TextJoinsTheHistoryAndTheGuiBoxesFilterNamespaces) {
    find_histories_clear();
    gui_table_check();
    make_space(u"frm");
    gui_link_space(explorer_space_at(u"#.frm"), gui_new_record(GC_FORM, 1, nullptr));
    find_objects_open();
    type(FO_TEXT, u"needle");
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names(), names{u"#.a"});
    ASSERT_FALSE(find_history(FIND_SEARCH).empty());
    EXPECT_EQ(find_history(FIND_SEARCH)[0].path, u"needle");
    type(FO_TEXT, u"");
    click(FO_GUI_FILTER);
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names(), names{});   // no class ticked
    click(FO_GUI_CLASS_BASE + GC_FORM);
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names(), names{u"#.frm"});
    click(FO_GUI_CLASS_BASE + GC_FORM);
    type(FO_EXTRA, u"Fo.*");
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names(), names{u"#.frm"});   // by its type name
    find_histories_clear();
}

// Stop, taken from the queue the search pumps, ends the testing of names.
TEST_F(FindObjects, StopEndsTheSearchAtOnce) {
    void (*kept)() = pump_pending_input_hook;
    pump_pending_input_hook = [] { window_test_support::pump(); };
    find_objects_open();
    PostMessageW(find_objects_window, WM_COMMAND, FO_STOP, 0);
    click(FO_FIND_NOW);
    pump_pending_input_hook = kept;
    EXPECT_EQ(full_names(), names{});
    EXPECT_EQ(std::u16string(find_objects_status_part(0)), u"0 object(s) found in Local Scope");
    click(FO_FIND_NOW);
    EXPECT_EQ(full_names().size(), 5u);   // a, ab, f, sp and sp.a
}

std::u16string properties_asked, edit_asked;
bool properties_seen(HWND, const char16_t* name) {
    properties_asked = name;
    return true;
}
bool edit_seen(const char16_t* name) {
    edit_asked = name;
    return true;
}

// Opening a hit: a namespace's properties, an editor on anything else, a
// box for a name erased since; Enter on the report of the form view is
// the double click.
TEST_F(FindObjects, OpeningAHitShowsPropertiesOrAnEditor) {
    auto* properties_before = find_objects_properties_hook;
    auto* edit_before = find_objects_edit_hook;
    find_objects_properties_hook = properties_seen;
    find_objects_edit_hook = edit_seen;
    properties_asked.clear();
    edit_asked.clear();
    find_objects_open();
    type(FO_NAMED, u"sp");
    click(FO_FIND_NOW);
    ASSERT_EQ(full_names(), names{u"#.sp"});
    HWND list = find_objects_list();
    LVITEMW on{};
    on.state = on.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&on));
    NMHDR dbl{list, uintptr_t(FO_LIST), unsigned(NM_DBLCLK)};
    SendMessageW(find_objects_window, WM_NOTIFY, WPARAM(FO_LIST), LPARAM(&dbl));
    EXPECT_EQ(properties_asked, u"#.sp");
    EXPECT_EQ(edit_asked, u"");
    // a function: an editor on its full name, by Enter in the form view
    type(FO_NAMED, u"f");
    click(FO_FIND_NOW);
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&on));
    SetFocus(list);
    form_view_key(find_objects_window, form_key{VK_RETURN, 0, false});
    EXPECT_EQ(edit_asked, u"#.f");
    // erased since the search
    symbol_expunge(explorer_node_at(u"#.f"));
    edit_asked.clear();
    questions_reset();
    SendMessageW(find_objects_window, WM_NOTIFY, WPARAM(FO_LIST), LPARAM(&dbl));
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text, u"This object does not exist");
    EXPECT_EQ(edit_asked, u"");
    find_objects_properties_hook = properties_before;
    find_objects_edit_hook = edit_before;
}

// Left to itself a hit opens in an editor under its full name, and so do the
// selected hits with Edit.
TEST_F(FindObjects, HitsOpenInEditorsByTheirFullNames) {
    find_objects_open();
    type(FO_NAMED, u"f");
    click(FO_FIND_NOW);
    ASSERT_EQ(full_names(), names{u"#.f"});
    HWND list = find_objects_list();
    LVITEMW on{};
    on.state = on.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&on));
    editor_close_all();
    NMHDR dbl{list, uintptr_t(FO_LIST), unsigned(NM_DBLCLK)};
    SendMessageW(find_objects_window, WM_NOTIFY, WPARAM(FO_LIST), LPARAM(&dbl));
    ASSERT_EQ(editor_window_count(), 1);
    EXPECT_EQ(editor_window_at(0)->name, U"#.f");
    editor_close_all();
    SendMessageW(find_objects_window, WM_COMMAND, 11, 0);   // the menu's Edit
    ASSERT_EQ(editor_window_count(), 1);
    EXPECT_EQ(editor_window_at(0)->name, U"#.f");
    editor_close_all();
}

TEST_F(FindObjects, ErrorsComeBackAsSearchErrorBoxes) {
    find_objects_open();
    struct row {
        const char16_t* look_in;
        const char16_t* named;
        const char16_t* text;
    } rows[] = {
        {u"#.nothere", u"", u"Initial path does not exist"},
        {u"", u"a\\(", u"\\( \\) imbalance"},
    };
    for (const row& r : rows) {
        questions_reset();
        type(FO_LOOK_IN, r.look_in);
        type(FO_NAMED, r.named);
        click(FO_FIND_NOW);
        ASSERT_EQ(questions_transcript().size(), 1u) << int(&r - rows);
        EXPECT_EQ(questions_transcript()[0].text, r.text);
        EXPECT_EQ(questions_transcript()[0].caption, u"Search Error");
        EXPECT_TRUE(IsWindowEnabled(find_objects_control(FO_FIND_NOW)));
    }
    // a date that cannot be read stops the search before it runs
    type(FO_LOOK_IN, u"");
    type(FO_NAMED, u"");
    click(FO_MODIFIED);
    click(FO_BETWEEN);
    type(FO_FROM, u"2024-02-30");
    questions_reset();
    click(FO_FIND_NOW);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text, u"Unknown error");
}

TEST_F(FindObjects, ChangingScopeWithResultsAsksFirst) {
    find_objects_open();
    // before any list only the flag changes
    SendMessageW(find_objects_window, WM_COMMAND, 512, 0);
    EXPECT_EQ(find_objects_scope, 1);
    EXPECT_TRUE(questions_transcript().empty());
    SendMessageW(find_objects_window, WM_COMMAND, 513, 0);
    type(FO_NAMED, u"f");
    click(FO_FIND_NOW);
    ASSERT_EQ(full_names(), names{u"#.f"});
    // the Namespaces box shares the number: a click on it is no scope command
    click(512);
    EXPECT_FALSE(find_objects_checked(512));
    EXPECT_TRUE(questions_transcript().empty());
    click(512);
    type(FO_NAMED, u"ab");
    questions_script({IDNO});
    SendMessageW(find_objects_window, WM_COMMAND, 512, 0);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].caption, u"Find Objects -- changing scope");
    EXPECT_EQ(questions_transcript()[0].text, u"Changing scope will force a new search.\nContinue?");
    EXPECT_EQ(find_objects_scope, 0);
    EXPECT_EQ(full_names(), names{u"#.f"});
    questions_script({IDYES});
    SendMessageW(find_objects_window, WM_COMMAND, 512, 0);
    EXPECT_EQ(find_objects_scope, 1);
    EXPECT_EQ(full_names(), names{u"#.ab"});
    EXPECT_EQ(std::u16string(find_objects_status_part(0)), u"1 object(s) found in Global Scope");
}

// On a terminal the sheet is a form view: every page a section, the results
// a report under the object list's column titles; Escape closes it.
TEST_F(FindObjects, RunsAsAFormViewWithItsPagesAsSections) {
    form_view_script(u"a\r\x1b");   // "a" typed into Named, Find Now, Escape
    find_objects_open();
    EXPECT_EQ(find_objects_window, 0u);
    const std::vector<std::u16string>& lines = form_view_last_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"== Find Objects ==");
    auto at = [&](const std::u16string& text) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(text) != std::u16string::npos) return int(i);
        return -1;
    };
    int objects = at(u"-- Name/Location --"), when = at(u"-- Modified --"), advanced = at(u"-- Advanced --");
    ASSERT_GE(objects, 0);
    EXPECT_LT(objects, at(u"Named: a"));
    EXPECT_LT(at(u"Named: a"), when);
    EXPECT_LT(when, at(u"(o) Any time (off)"));
    EXPECT_LT(when, advanced);
    EXPECT_LT(advanced, at(u"[x] Variables"));
    int titles = at(u"Name");
    for (const char16_t* t : {u"Location", u"Type", u"Description", u"Size", u"Modified on", u"Modified by"})
        EXPECT_NE(lines[size_t(at(u"Modified by"))].find(t), std::u16string::npos) << std::u16string(t).size();
    ASSERT_GE(titles, 0);
    int row = at(u"  a       ");
    ASSERT_GT(row, titles) << "no row for a";
    EXPECT_NE(lines[size_t(row)].find(u"Variable"), std::u16string::npos);
    EXPECT_GE(at(u"2 object(s) found in Local Scope"), 0);
    // every GUI class box stays off until the filter is ticked
    EXPECT_GT(at(u"[ ] Form (off)"), advanced);
}

}  // namespace

}  // namespace find_objects_test
