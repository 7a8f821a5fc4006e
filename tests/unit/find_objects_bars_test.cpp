// Find Objects' bars: the toolbar row by row with its pressed buttons, the
// menu bar in the rebar's band and its commands, the context menu, the menu
// states, and the "WSSearch" rectangle saved and brought back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "explorer_test_support.h"
#include "../../session/explorer_bars.h"
#include "window_test_support.h"
#include "../../gui/coords.h"
#include "../../appmain/app_main.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../session/config_lookup.h"
#include "../../session/find_objects.h"
#include "../../gui/dialog_subclass.h"
#include "../../session/find_state.h"
#include "../../session/resource_menus.h"
#include "config.h"
#include "startup.h"

namespace find_objects_bars_test {

namespace {

using namespace explorer_test_support;

// Each test gets its own registry folder and its own INIFILE key, so a rectangle or view mode
// saved by one sheet can't reach another test. The find options, the scope and the settings hook
// are globals that outlive a sheet, so SetUp resets them or keeps the old value for TearDown.
struct FindObjectsBars : ::testing::Test {
    std::string dir;
    config_value_fn saved_lookup = nullptr;
    void SetUp() override {
        dir = test_support::make_temp_folder("find_bars");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        install_process_services();
        command_line_copy = nullptr;
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\FindBarsTest", 1);
        settings_root_forget();
        // Kept before config_lookup_install runs, so that TearDown puts back the hook that was
        // there before.
        saved_lookup = config_value_hook;
        config_lookup_install();
        test_support::fresh_workspace();
        platform_windows_reset();
        questions_reset();
        form_view_script_reset();
        // The first argument sets option bits and the second clears them: 0 and 0x3F clear the six
        // low bits.
        search_options_set(0, 0x3F);
        find_objects_scope = 0;
        in_space(u"#");
        // Two names in #, so a search without criteria has hits to list and select.
        test_support::name_holding("a", char_vector(U"needle"));
        test_support::name_holding("ab", real_scalar(1));
    }
    void TearDown() override {
        // The sheet saves its rectangle as it is destroyed, so this comes first, while the
        // settings still lead to the test's own folder. A test may have closed the sheet already,
        // hence the check.
        if (find_objects_window) DestroyWindow(find_objects_window);
        form_view_script_reset();
        questions_reset();
        platform_windows_reset();
        config_value_hook = saved_lookup;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // find_objects_open answers 0 when a sheet is already open, so a sheet left over from earlier
    // fails here. The check is an EXPECT because a function that returns a value can't use ASSERT.
    static HWND open() {
        EXPECT_EQ(find_objects_open(), 1);
        return find_objects_window;
    }
    // Sent, not posted: the results list is there when this returns. Before the first search the
    // sheet has no list.
    static void search() { SendMessageW(find_objects_window, WM_COMMAND, FO_FIND_NOW, 0); }
};

// The number travels in the pointer argument, as Win32 resource ids do. The caller destroys the
// menu.
HMENU menu_of(unsigned id) { return named_menu_load(reinterpret_cast<const char16_t*>(uintptr_t(id))); }

// Every command of a menu and its submenus, in order.
void commands(HMENU m, std::vector<unsigned>* out) {
    for (int i = 0, n = GetMenuItemCount(m); i < n; i++) {
        if (HMENU sub = GetSubMenu(m, i)) {
            commands(sub, out);
            continue;
        }
        unsigned id = GetMenuItemID(m, i);
        // GetMenuItemID gives 0 for a separator and -1 for an item without an id of its own;
        // neither is a command.
        if (id && id != unsigned(-1)) out->push_back(id);
    }
}

// Win32 answers -1, all bits set, for a command the menu lacks. A false result therefore also
// shows that the command is there.
bool grayed(HMENU m, unsigned id) { return GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED; }
bool marked(HMENU m, unsigned id) { return GetMenuState(m, id, MF_BYCOMMAND) & MF_CHECKED; }

TEST_F(FindObjectsBars, TheToolbarHoldsTheListsCommandsWithCaptionsInBandTwo) {
    HWND sheet = open();
    ASSERT_NE(sheet, 0u);
    HWND tb = find_objects_toolbar();
    ASSERT_NE(tb, 0u);
    EXPECT_TRUE(IsWindowVisible(tb));
    HWND rebar = GetParent(tb);
    char16_t cls[64] = {};
    GetClassNameW(rebar, cls, 64);
    ASSERT_EQ(std::u16string(cls), u"ReBarWindow32");
    EXPECT_EQ(GetParent(rebar), sheet);
    ASSERT_EQ(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0), 2);
    struct band {
        unsigned id;
        HWND child;
        unsigned min_height;
    } bands[] = {{1, find_objects_menu_band(), 22}, {2, tb, unsigned(dpi_scale_int(38))}};
    for (int i = 0; i < 2; i++) {
        REBARBANDINFOW b{};
        // The control tells the structure's version by its size and refuses one it doesn't know.
        b.cbSize = REBARBANDINFOW_V6_SIZE;
        b.fMask = RBBIM_ID | RBBIM_CHILD | RBBIM_CHILDSIZE;
        ASSERT_TRUE(SendMessageW(rebar, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b))) << i;
        EXPECT_EQ(b.wID, bands[i].id) << i;
        EXPECT_EQ(b.hwndChild, bands[i].child) << i;
        EXPECT_EQ(b.cyMinChild, bands[i].min_height) << i;
    }
    // view images first (0..11), then the standard set's (12..)
    struct row {
        // Standard images follow the 12 view images, so Delete, number 5 of its set, is 12 + 5 =
        // 17 and Props is 12 + 10 = 22. In a check group one pressed button releases the others;
        // the separator parts the view group from the sort group, so one button of each can be
        // down at the same time.
        const char16_t* text;
        int command, bitmap;
        uint8_t style;
    } rows[] = {
        {u"Delete", 12, 12 + 5, BTNS_BUTTON},  {u"Props", 21, 12 + 10, BTNS_BUTTON},
        {nullptr, 0, 0, BTNS_SEP},
        {u"Large", 501, 0, BTNS_CHECKGROUP},   {u"Small", 502, 1, BTNS_CHECKGROUP},
        {u"List", 503, 2, BTNS_CHECKGROUP},    {u"Details", 504, 3, BTNS_CHECKGROUP},
        {nullptr, 0, 0, BTNS_SEP},
        {u"Name", 505, 4, BTNS_CHECKGROUP},    {u"Size", 507, 5, BTNS_CHECKGROUP},
        {u"Date", 508, 6, BTNS_CHECKGROUP},    {u"Type", 506, 7, BTNS_CHECKGROUP},
    };
    // An ASSERT, because the loop below asks for a button at each index of the table.
    ASSERT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), LRESULT(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); i++) {
        TBBUTTON b{};
        SendMessageW(tb, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
        EXPECT_EQ(b.fsStyle, rows[i].style) << i;
        // A separator's row has a null text, which must not reach the string constructor below.
        if (rows[i].style == BTNS_SEP) continue;
        EXPECT_EQ(b.idCommand, rows[i].command) << i;
        EXPECT_EQ(b.iBitmap, rows[i].bitmap) << i;
        char16_t t[64] = {};
        // The low word is the buffer's length and the high word the index in the toolbar's string
        // list; iString holds that index here, not a pointer.
        SendMessageW(tb, TB_GETSTRINGW, MAKEWPARAM(64, unsigned(b.iString)), LPARAM(t));
        EXPECT_EQ(std::u16string(t), rows[i].text) << i;
    }
    // the view mode and the sort command start pressed; the tabs sit below the bars
    auto pressed = [&](int c) { return SendMessageW(tb, TB_ISBUTTONCHECKED, WPARAM(c), 0) != 0; };
    EXPECT_TRUE(pressed(504));
    EXPECT_TRUE(pressed(505));
    RECT bars, tabs;
    GetWindowRect(rebar, &bars);
    GetWindowRect(find_objects_control(FO_TABS), &tabs);
    EXPECT_GE(tabs.top, bars.bottom);
    // a view command and a sort command move the pressed buttons
    search();
    SendMessageW(sheet, WM_COMMAND, 502, 0);
    SendMessageW(sheet, WM_COMMAND, 507, 0);
    EXPECT_TRUE(pressed(502));
    EXPECT_FALSE(pressed(504));
    EXPECT_TRUE(pressed(507));
    EXPECT_FALSE(pressed(505));
    // Back to Details first, so that the click on Small below has something to change.
    SendMessageW(sheet, WM_COMMAND, 504, 0);
    SendMessageW(sheet, WM_COMMAND, 505, 0);
    EXPECT_TRUE(pressed(504) && pressed(505));
    // a click on "Small" reaches the sheet through the rebar and changes the list
    RECT cell{};
    // TB_GETRECT takes the command, not the button's position. The cell is in the toolbar's client
    // coordinates, as the mouse messages need.
    ASSERT_TRUE(SendMessageW(tb, TB_GETRECT, 502, LPARAM(&cell)));
    LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(tb, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The button acts on the release, so the press alone would send no command.
    SendMessageW(tb, WM_LBUTTONUP, 0, at);
    // The mask leaves only the view mode bits of the list's style.
    EXPECT_EQ(GetWindowLongPtrW(find_objects_list(), GWL_STYLE) & LVS_TYPEMASK, LVS_SMALLICON);
    SendMessageW(sheet, WM_COMMAND, 504, 0);
    // the tooltips are the Explorer's command texts
    NMTTDISPINFOW tip{};
    // The notification a tooltip would send when it needs its text, built by hand so that no
    // hovering is needed; idFrom carries the command.
    tip.hdr.hwndFrom = tb;
    tip.hdr.idFrom = 12;
    tip.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(sheet, WM_NOTIFY, 0, LPARAM(&tip));
    ASSERT_NE(tip.lpszText, nullptr);
    EXPECT_EQ(std::u16string(tip.lpszText), explorer_command_text(12));
}

// The lists are compared in menu order, so a command added, dropped or moved fails the test.
TEST_F(FindObjectsBars, TheMenusHoldTheSheetsCommandsAndTheBandReachesTheSheet) {
    struct menu {
        unsigned id;
        std::vector<unsigned> commands;
    } menus[] = {
        {FIND_OBJECTS_MENU_ID, {36, 37, 1, 11, 14, 13, 12, 21, 31, 32, 501, 502, 503, 504, 800, 513, 512, 505, 506,
                                507, 508}},
        {FIND_OBJECTS_POPUP_ID, {11, 21, 14, 13, 12, 31, 32}},
    };
    for (const menu& m : menus) {
        HMENU h = menu_of(m.id);
        ASSERT_NE(h, 0u) << m.id;
        std::vector<unsigned> got;
        commands(h, &got);
        EXPECT_EQ(got, m.commands) << m.id;
        DestroyMenu(h);
    }
    HWND sheet = open();
    HWND band = find_objects_menu_band();
    ASSERT_NE(band, 0u);
    EXPECT_EQ(SendMessageW(band, TB_BUTTONCOUNT, 0, 0), 3);   // File Edit View
    EXPECT_EQ(GetMenu(sheet), 0u);                           // the band holds the menu
    // a command chosen on the band is the sheet's: Close
    SendMessageW(band, WM_COMMAND, 1, 0);
    // The sheet clears this global as it closes, so TearDown finds nothing to destroy.
    EXPECT_EQ(find_objects_window, 0u);
}

// Without a rebar the menu is the sheet's own bar, and the next sheet finds it again.
TEST_F(FindObjectsBars, OldCommonControlsKeepTheMenuAsTheMenuBar) {
    // The version holds for the whole process and is put back at the end. The checks between are
    // EXPECTs, which carry on after a failure, so that the last line is still reached.
    int major = 0, minor = 0;
    common_controls_version(&major, &minor);
    platform_set_common_controls_version(4, 70);
    HWND sheet = open();
    HMENU bar = GetMenu(sheet);
    EXPECT_NE(bar, 0u);
    EXPECT_EQ(find_objects_menu_band(), 0u);
    EXPECT_EQ(GetMenuItemCount(bar), 3);
    DestroyWindow(sheet);
    sheet = open();
    // Win32 destroys a menu along with the window that holds it. The same handle with its three
    // items shows that the menu outlived the first sheet.
    EXPECT_EQ(GetMenu(sheet), bar);
    EXPECT_EQ(GetMenuItemCount(GetMenu(sheet)), 3);
    DestroyWindow(sheet);
    platform_set_common_controls_version(major, minor);
}

TEST_F(FindObjectsBars, MenuStatesFollowTheSelectionScopeSortAndView) {
    HWND sheet = open();
    HMENU bar = menu_of(FIND_OBJECTS_MENU_ID);
    HMENU file = GetSubMenu(bar, 0), edit = GetSubMenu(bar, 1), view = GetSubMenu(bar, 2);
    // The states are worked out when a popup is about to open, so this must run again after each
    // change of selection, sort or view before the marks are read. It goes to the band, which
    // passes it on to the sheet.
    auto init = [&](HMENU m) { SendMessageW(find_objects_menu_band(), WM_INITMENUPOPUP, WPARAM(m), 0); };
    // no list yet: nothing selected
    init(edit);
    init(file);
    for (unsigned c : {12u, 11u, 21u}) EXPECT_TRUE(grayed(edit, c)) << c;
    EXPECT_TRUE(grayed(file, 36));
    EXPECT_FALSE(grayed(file, 37));
    search();
    ASSERT_GT(SendMessageW(find_objects_list(), LVM_GETITEMCOUNT, 0, 0), 0);
    SendMessageW(sheet, WM_COMMAND, 31, 0);   // Select All
    init(edit);
    init(file);
    for (unsigned c : {12u, 11u, 21u}) EXPECT_FALSE(grayed(edit, c)) << c;
    EXPECT_FALSE(grayed(file, 36));
    // radio marks: local scope, the sort command, the view mode
    init(view);
    // Each radio group gives one command that must be marked and one that must not: scope, sort,
    // then view.
    struct mark {
        unsigned command;
        bool on;
    } marks[] = {{513, true}, {512, false}, {505, true}, {507, false}, {504, true}, {501, false}};
    for (const mark& m : marks) EXPECT_EQ(marked(view, m.command), m.on) << m.command;
    SendMessageW(sheet, WM_COMMAND, 508, 0);
    SendMessageW(sheet, WM_COMMAND, 501, 0);
    init(view);
    EXPECT_TRUE(marked(view, 508) && marked(view, 501));
    EXPECT_FALSE(marked(view, 505) || marked(view, 504));
    // the list's context menu comes only with a selection
    HWND list = find_objects_list();
    // The transcript may already hold records, so the test counts from here.
    size_t before = menu_track_transcript().size();
    SendMessageW(sheet, WM_CONTEXTMENU, WPARAM(list), MAKELPARAM(40, 50));
    ASSERT_EQ(menu_track_transcript().size(), before + 1);
    const menu_track_record& shown = menu_track_transcript().back();
    EXPECT_EQ(shown.owner, sheet);
    EXPECT_EQ(shown.x, 40);
    EXPECT_EQ(shown.y, 50);
    // Select All chose every row, so inverting leaves an empty selection.
    SendMessageW(sheet, WM_COMMAND, 32, 0);   // Invert Selection: none left
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    SendMessageW(sheet, WM_CONTEXTMENU, WPARAM(list), MAKELPARAM(40, 50));
    EXPECT_EQ(menu_track_transcript().size(), before + 1);
    init(edit);
    EXPECT_TRUE(grayed(edit, 12));
    // The chosen sort stays for the next sheet, and the toolbar test expects Name and Details
    // pressed at the start.
    SendMessageW(sheet, WM_COMMAND, 505, 0);
    SendMessageW(sheet, WM_COMMAND, 504, 0);
    DestroyMenu(bar);
}

TEST_F(FindObjectsBars, TheSheetsRectangleIsSavedAndComesBackAtTheFirstFramePaint) {
    HWND sheet = open();
    RECT first;
    GetWindowRect(sheet, &first);
    int height = first.bottom - first.top;
    // The arguments are width and height, while the saved rectangle holds edges: 120 + 600 gives
    // the right edge 720 checked below.
    MoveWindow(sheet, 120, 80, 600, height, 1);
    DestroyWindow(sheet);
    settings_rect back{};
    ASSERT_GT(window_rect_load(u"WSSearch", &back, false), 0u);
    EXPECT_EQ(back.left, 120);
    EXPECT_EQ(back.top, 80);
    EXPECT_EQ(back.right, 720);
    // a taller saved rectangle gives its left, top and right edges, not its height
    settings_rect tall{150, 90, 700, 90 + height + 300};
    // Saved while no sheet is open, since a closing sheet would write its own rectangle over this
    // one.
    window_rect_save(&tall, u"WSSearch");
    sheet = open();
    // A wParam of 1 asks for the whole frame to be painted. Opening alone doesn't place the sheet;
    // this message does.
    SendMessageW(sheet, WM_NCPAINT, 1, 0);
    RECT now;
    GetWindowRect(sheet, &now);
    EXPECT_EQ(now.left, 150);
    EXPECT_EQ(now.top, 90);
    EXPECT_EQ(now.right, 700);
    EXPECT_EQ(now.bottom - now.top, height);
    // only the first paint moves it
    MoveWindow(sheet, 10, 10, 550, height, 1);
    SendMessageW(sheet, WM_NCPAINT, 1, 0);
    GetWindowRect(sheet, &now);
    // Had the second paint applied the saved rectangle again, left would be 150.
    EXPECT_EQ(now.left, 10);
}

// The sheet is subclassed as "WSSearch": activated, it is the active
// property sheet, not the active modeless dialog.
TEST_F(FindObjectsBars, TheSheetIsTrackedAsTheActivePropertySheet) {
    HWND sheet = open();
    dialog_subclass_record* d = dialog_subclass_record_of(sheet);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::u16string(d->name), u"WSSearch");
    EXPECT_EQ(d->flags, 136u);
    // The same number the session runs as its command to open Find Objects.
    EXPECT_EQ(d->command, 16443);
    SendMessageW(sheet, WM_ACTIVATE, 1, 0);
    EXPECT_EQ(active_property_sheet, sheet);
    EXPECT_NE(active_modeless_dialog, sheet);
    // A wParam of 0 is deactivation, which must clear the global so that it doesn't go on naming
    // an inactive sheet.
    SendMessageW(sheet, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(active_property_sheet, 0u);
}

}  // namespace

}  // namespace find_objects_bars_test
