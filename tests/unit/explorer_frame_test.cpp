// The Explorer frame on the window layer: opened as the docker at the
// current namespace with its caption, roots and categories; the status bars
// hidden and shown together; Auto Refresh; Escape during a drag; and objects
// dropped on a ⎕WC form raising its DropObjects event; the session's
// [ObjDelete] on the list's selection.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "explorer_test_support.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../session/explorer_names.h"
#include "../../gui/wndproc.h"
#include "../../session/dock.h"
#include "../../session/explorer_drop.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "../../session/layer_view.h"
#include "../../session/explorer_frame.h"
#include "../../session/session_commands.h"
#include "../../session/explorer_gui_drop.h"
#include "../../session/explorer_bars.h"
#include "../../session/explorer_list.h"
#include "../../apl/dudav/src/syscmd.h"
#include "../../session/editor.h"
#include "../../platform/dialogs/questions.h"
#include "../../apl/dudav/src/config.h"
#include "../../session/resource_menus.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../platform/windows/menu.h"

namespace explorer_frame_test {

namespace {

using namespace explorer_test_support;

struct ExplorerFrame : ::testing::Test {
    HWND w = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        object_list_settings_reset();
        explorer_auto_refresh = 1;
        // make_space and name_holding work in the current namespace, so the moves between # and
        // #.a decide where each object lands.
        in_space(u"#");
        make_space(u"a");
        in_space(u"#.a");
        test_support::name_holding("x", int_matrix(2, 3));
        in_space(u"#");
        test_support::name_holding("top", real_scalar(2.5));
    }
    void TearDown() override {
        // The window goes while the window layer still knows it; the hooks are cleared next, since
        // they would stay set for later tests.
        if (explorer_window) DestroyWindow(explorer_window);
        explorer_refresh_hook = nullptr;
        explorer_confirm_dialog_hook = nullptr;
        explorer_gui_drop_hook = nullptr;
        platform_windows_reset();
        in_space(u"#");
    }
    // Makes the Explorer by the docker's own creation function but with no parent, so it is a
    // top-level window. It returns 0 on failure, which the tests assert on, and shows the window
    // because IsWindowVisible on a child also depends on its ancestors.
    HWND open() {
        w = explorer_create_docked(0x80000020, nullptr);
        if (w) ShowWindow(w, SW_SHOW);
        return w;
    }
    // explorer_ctx.tree is the host window; the tree control the TVM messages need is held in the
    // host's record. It is looked up at each call, not kept.
    HWND tree() { return wstree_of(explorer_ctx.tree)->tree; }
};

TEST_F(ExplorerFrame, OpensAtTheCurrentNamespaceWithItsCaption) {
    struct row {
        const char16_t* space;
        const char16_t* location;
        // A category appears when the namespace has something for it: top gives # its [Vars] and a
        // is listed beside it, while #.a has x and no namespace below it.
        std::vector<std::u16string> categories;
    } rows[] = {{u"#", u"[#]", {u"[Vars]", u"a"}}, {u"#.a", u"[#.a]", {u"[Vars]"}}};
    for (const row& r : rows) {
        in_space(r.space);
        ASSERT_NE(open(), 0u);
        // The session moves back to # once the window exists, so the checks below show that the
        // Explorer keeps the namespace it was opened at.
        in_space(u"#");
        std::u16string caption = window_test_support::window_text(w);
        EXPECT_NE(caption.find(std::u16string(u"Exploring ") + r.location), std::u16string::npos) << int(&r - rows);
        EXPECT_EQ(children(tree(), TVI_ROOT), (std::vector<std::u16string>{u"#", u"\u2395SE", u"MetaData"}));
        HTREEITEM here = tree_find_path(tree(), r.space);
        EXPECT_EQ(tree_caret(tree()), here);
        EXPECT_EQ(children(tree(), here), r.categories) << int(&r - rows);
        EXPECT_EQ(std::u16string(explorer_header_part(2)), std::u16string(u"Contents of ") + r.space + u" (Global Scope)");
        DestroyWindow(w);
        // The global must be cleared on destruction, or the next row would not start from a closed
        // Explorer.
        EXPECT_EQ(explorer_window, 0u);
    }
}

TEST_F(ExplorerFrame, StatusBarsGoTogetherAndAutoRefreshRefreshesAtOnce) {
    ASSERT_NE(open(), 0u);
    HWND header = GetDlgItem(w, 402), bottom = GetDlgItem(w, 403);
    // Bit 0 of explorer_flags tells whether the status bars are shown. The test compares with this
    // starting state, so it holds whichever way the flag begins.
    bool shown = explorer_flags & 1;
    SendMessageW(w, WM_COMMAND, 28, 0);
    EXPECT_EQ(bool(IsWindowVisible(header)), !shown);
    EXPECT_EQ(bool(IsWindowVisible(bottom)), !shown);
    SendMessageW(w, WM_COMMAND, 28, 0);
    EXPECT_EQ(bool(IsWindowVisible(header)), shown);
    // Auto Refresh off: no free space shown, and a refresh request is ignored
    SendMessageW(w, WM_COMMAND, 30, 0);
    EXPECT_EQ(explorer_auto_refresh, 0);
    explorer_status_text(10, 0, 1);
    EXPECT_EQ(std::u16string(explorer_status_part(0)), u"1 object(s).");
    // The function is made behind the Explorer's back: the tree gains [Fns/Ops] only when it is
    // refreshed, which makes that category the sign of a refresh.
    in_space(u"#");
    make_function({U"r←f x", U"r←x"}, U"f");
    SendMessageW(w, 2216, 0, 0);
    // This handle is used again after the refresh, so the root item has to survive it and not be
    // made anew.
    HTREEITEM root = tree_find_path(tree(), u"#");
    EXPECT_EQ(tree_find_child(tree(), root, u"[Fns/Ops]"), 0u);
    // switched on, it refreshes at once
    SendMessageW(w, WM_COMMAND, 30, 0);
    EXPECT_EQ(explorer_auto_refresh, 1);
    EXPECT_NE(tree_find_child(tree(), root, u"[Fns/Ops]"), 0u);
    // Escape while a window holds the capture does not close
    SetCapture(w);
    SendMessageW(w, WM_COMMAND, 2, 0);
    EXPECT_NE(explorer_window, 0u);
    ReleaseCapture();
    SendMessageW(w, WM_COMMAND, 2, 0);
    EXPECT_EQ(explorer_window, 0u);
}


// "Explorer\\Flags" as the settings give it while the object lives.
struct flags_setting {
    // The hook is a plain function pointer and its lambda cannot capture, so the text is static.
    // That also keeps the returned pointer valid after the call, but two of these objects alive at
    // once would share one value.
    static inline std::u16string value;
    // The member initialiser runs before the constructor's body, so this holds the earlier hook
    // and not the one installed below.
    config_value_fn saved = config_value_hook;
    explicit flags_setting(const char16_t* v) {
        value = v;
        config_value_hook = [](const char16_t* name) -> const char16_t* {
            // Other names answer null, so the rest of the settings count as absent. The tests
            // build the object before open(), so the flags are in place when the frame is made.
            return std::u16string(name) == u"Explorer\\Flags" ? value.c_str() : nullptr;
        };
    }
    ~flags_setting() { config_value_hook = saved; }
};

// Reads one part of a status bar. The buffer starts zeroed, so a part without text gives an empty
// string.
std::u16string bar_text(HWND bar, int part) {
    char16_t t[512] = {};
    SendMessageW(bar, SB_GETTEXTW, WPARAM(part), LPARAM(t));
    return t;
}

TEST_F(ExplorerFrame, TheToolbarHoldsItsThreeGroupsWithTheirBitmapsAndCaptionsInTheRebar) {
    // 7 sets the bits for the status bars (1), the toolbar (2) and its captions (4), so the
    // buttons start with their texts.
    flags_setting flags(u"7");
    ASSERT_NE(open(), 0u);
    HWND tb = explorer_ctx.notify;
    ASSERT_NE(tb, 0u);
    EXPECT_EQ(GetWindowLongPtrW(tb, GWLP_ID), EXPLORER_TOOLBAR_ID);
    HWND rebar = GetParent(tb);
    char16_t cls[64] = {};
    GetClassNameW(rebar, cls, 64);
    EXPECT_EQ(std::u16string(cls), u"ReBarWindow32");
    // One band holds the menu and the other this toolbar.
    EXPECT_EQ(SendMessageW(rebar, RB_GETBANDCOUNT, 0, 0), 2);
    // view images come first (0..11), then the standard set's (12..)
    struct row {
        const char16_t* text;
        int command, bitmap;
        uint8_t style;
    } rows[] = {
        {u"Parent", 22, 8, BTNS_BUTTON},       {u"Copy", 14, 12 + 1, BTNS_BUTTON},
        {u"Delete", 12, 12 + 5, BTNS_BUTTON},  {u"Find", 20, 12 + 12, BTNS_CHECK},
        {u"Props", 21, 12 + 10, BTNS_BUTTON},  {nullptr, 0, 0, BTNS_SEP},
        {u"New", 23, 10, BTNS_BUTTON},         {nullptr, 0, 0, BTNS_SEP},
        {u"Large", 501, 0, BTNS_CHECKGROUP},   {u"Small", 502, 1, BTNS_CHECKGROUP},
        {u"List", 503, 2, BTNS_CHECKGROUP},    {u"Details", 504, 3, BTNS_CHECKGROUP},
        {nullptr, 0, 0, BTNS_SEP},             {u"Name", 505, 4, BTNS_CHECKGROUP},
        {u"Size", 507, 5, BTNS_CHECKGROUP},    {u"Date", 508, 6, BTNS_CHECKGROUP},
        {u"Type", 506, 7, BTNS_CHECKGROUP},
    };
    // This stops the test on a mismatch, since the loop compares button by button with the table.
    ASSERT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), LRESULT(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); i++) {
        TBBUTTON b{};
        SendMessageW(tb, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
        EXPECT_EQ(b.fsStyle, rows[i].style) << i;
        // A separator has no command or text to compare, and its null text could not be made into
        // a string.
        if (rows[i].style == BTNS_SEP) continue;
        EXPECT_EQ(b.idCommand, rows[i].command) << i;
        EXPECT_EQ(b.iBitmap, rows[i].bitmap) << i;
        EXPECT_TRUE(b.fsState & TBSTATE_ENABLED) << i;
        char16_t t[64] = {};
        // The low word is the buffer's size in characters and the high word the index of the
        // string in the toolbar's own list.
        SendMessageW(tb, TB_GETSTRINGW, MAKEWPARAM(64, unsigned(b.iString)), LPARAM(t));
        EXPECT_EQ(std::u16string(t), rows[i].text) << i;
    }
    // Toolbar Captions off: the toolbar is made again, without texts
    SendMessageW(w, WM_COMMAND, 71, 0);
    // The handle is read again because the old toolbar is gone after the command.
    tb = explorer_ctx.notify;
    TBBUTTON first{};
    SendMessageW(tb, TB_GETBUTTON, 0, LPARAM(&first));
    EXPECT_EQ(first.iString, -1);
    // Still two bands: the new toolbar takes the old one's place and does not add a third.
    EXPECT_EQ(SendMessageW(GetParent(tb), RB_GETBANDCOUNT, 0, 0), 2);
    // Toolbar off hides it and its band
    EXPECT_TRUE(IsWindowVisible(tb));
    SendMessageW(w, WM_COMMAND, 27, 0);
    EXPECT_FALSE(IsWindowVisible(tb));
    EXPECT_EQ(explorer_flags & 0x2, 0u);
}

// Asks for the tips as a tooltip control does, with a TTN_GETDISPINFOW notification to the frame.
// 18 is a command without a tip: it must answer an empty string, not a null pointer.
TEST_F(ExplorerFrame, EveryCommandOfTheToolbarHasItsTip) {
    struct row {
        unsigned command;
        const char16_t* text;
    } rows[] = {
        {22, u"List parent"}, {501, u"Large Icons"}, {502, u"Small Icons"}, {503, u"List"}, {504, u"Details"},
        {505, u"Sort by name"}, {507, u"Sort by size"}, {508, u"Sort by timestamp"}, {506, u"Sort by class"},
        {509, u"Sort by type"}, {14, u"Copy to new namespace"}, {12, u"Delete"}, {20, u"Find object in workspace"},
        {21, u"Properties"}, {23, u"Create New Namespace"}, {18, u""},
    };
    ASSERT_NE(open(), 0u);
    for (const row& r : rows) {
        NMTTDISPINFOW d{};
        d.hdr.code = TTN_GETDISPINFOW;
        d.hdr.idFrom = r.command;
        SendMessageW(w, WM_NOTIFY, 0, LPARAM(&d));
        ASSERT_NE(d.lpszText, nullptr);
        EXPECT_EQ(std::u16string(d.lpszText), r.text) << r.command;
    }
    // a request naming a window takes the window's identifier
    HWND button = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 1, 1, w, 20, 0, nullptr);
    NMTTDISPINFOW d{};
    d.hdr.code = TTN_GETDISPINFOW;
    d.hdr.idFrom = uintptr_t(button);
    // With this flag idFrom is a window handle, not a command. The child was made with identifier
    // 20, so the answer must be the tip of command 20.
    d.uFlags = TTF_IDISHWND;
    SendMessageW(w, WM_NOTIFY, 0, LPARAM(&d));
    EXPECT_EQ(std::u16string(d.lpszText), u"Find object in workspace");
}

TEST_F(ExplorerFrame, TheMenuBarHoldsEveryCommandWithItsText) {
    // The menu is loaded on its own, without an Explorer window, so the test destroys it itself.
    HMENU bar = explorer_menu_load();
    std::u16string all;
    // Writes the menu as text, indented one space for each level: a submenu is its caption
    // followed by its items, and a command is caption=identifier. Close, one level down, becomes
    // \" &Close=15\". It is a std::function because the lambda calls itself.
    std::function<void(HMENU, int)> walk = [&](HMENU m, int depth) {
        for (int i = 0, n = GetMenuItemCount(m); i < n; i++) {
            char16_t t[80] = {};
            GetMenuStringW(m, unsigned(i), t, 80, MF_BYPOSITION);
            HMENU sub = GetSubMenu(m, i);
            unsigned id = GetMenuItemID(m, i);
            // Submenus are told apart first, because GetMenuItemID has no command to give for
            // them. Separators have no text and are left out, so the positions in this text are
            // not the menu's positions.
            if (sub) {
                all += std::u16string(size_t(depth), u' ') + t + u"\n";
                walk(sub, depth + 1);
            } else if (t[0]) {
                all += std::u16string(size_t(depth), u' ') + std::u16string(t) + u"=";
                for (char c : std::to_string(id)) all += char16_t(c);
                all += u"\n";
            }
        }
    };
    walk(bar, 0);
    DestroyMenu(bar);
    EXPECT_EQ(all,
              u"&File\n Prin&t...=36\n Print set&up...=37\n &Delete=12\n &Rename\tF2=18\n &Properties\tAlt Enter=21\n"
              u" &Close=15\n"
              u"&Edit\n &Edit\tEnter=11\n &Copy\tCtrl C=14\n &Move=13\n &Select\n  Select Functions=38\n"
              u"  Select Variables=39\n  Select &None=40\n  Select &All\tCtrl A=31\n  &Invert Selection=32\n"
              u"&Options\n &Toolbar=27\n Toolbar &Captions=71\n Status &Bars=28\n &Expand All=29\n"
              u" &Refresh Now\tF5=10\n &Auto Refresh=30\n"
              u"&View\n Columns\n  (none)=800\n Lar&ge Icons=501\n S&mall Icons=502\n &List Icons=503\n &Details=504\n"
              u" S&cope\n  &Local=513\n  &Global=512\n Arrange &Icons\n  by &Name=505\n  by &Type=509\n"
              u"  by Si&ze=507\n  by &Date=508\n Lin&e up Icons=9\n &Auto Arrange=19\n"
              u"&Tools\n &Find...\tF3=20\n &Go to...\tCtrl G=26\n &Go to Session Space=25\n &Set Session space=33\n");
}

TEST_F(ExplorerFrame, OpeningTheMenuMarksTheOptionsAndDisablesWhatNeedsASelection) {
    flags_setting flags(u"1");
    ASSERT_NE(open(), 0u);
    // Changed after the window is open: the check marks have to follow the values at the time the
    // menu opens.
    explorer_auto_refresh = 0;
    HMENU bar = explorer_menu_load();
    HMENU options = GetSubMenu(bar, 2), view = GetSubMenu(bar, 3), file = GetSubMenu(bar, 0);
    // The last argument is the popup's position in the bar, 2 for Options. Flags of 1 mean status
    // bars on, toolbar and captions off, so 28 is the one item ticked here.
    SendMessageW(w, WM_INITMENUPOPUP, WPARAM(options), 2);
    EXPECT_EQ(GetMenuState(options, 27, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(GetMenuState(options, 28, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(options, 71, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(options, 30, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // the workspace tree's item enables nothing of the list's: these stay off
    SendMessageW(w, WM_INITMENUPOPUP, WPARAM(file), 0);
    for (unsigned c : {36u, 12u, 18u, 21u}) EXPECT_NE(GetMenuState(file, c, MF_BYCOMMAND) & MF_GRAYED, 0u) << c;
    // Close needs no selection, so it stays enabled while its neighbours are grey.
    EXPECT_EQ(GetMenuState(file, 15, MF_BYCOMMAND) & MF_GRAYED, 0u);
    SendMessageW(w, WM_INITMENUPOPUP, WPARAM(view), 3);
    // Positions count separators too. For a submenu the state's high byte is its item count, so
    // the MF_GRAYED bit is masked out before it is compared.
    for (int i : {0, 7, 9}) EXPECT_NE(GetMenuState(view, unsigned(i), MF_BYPOSITION) & MF_GRAYED, 0u) << i;
    DestroyMenu(bar);
}

TEST_F(ExplorerFrame, BarsFrameTheTwoPanesAcrossOneSplitter) {
    flags_setting flags(u"3");
    ASSERT_NE(open(), 0u);
    HWND header = GetDlgItem(w, 402), bottom = GetDlgItem(w, 403);
    char16_t cls[64] = {};
    GetClassNameW(bottom, cls, 64);
    EXPECT_EQ(std::u16string(cls), u"msctls_statusbar32");
    int edges[3] = {};
    EXPECT_EQ(SendMessageW(bottom, SB_GETPARTS, 3, LPARAM(edges)), 2);
    // The first part ends at 250 and the second, with -1, runs to the bar's right edge.
    EXPECT_EQ(edges[0], 250);
    EXPECT_EQ(edges[1], -1);
    EXPECT_NE(GetWindowLongPtrW(bottom, GWL_STYLE) & SBARS_SIZEGRIP, 0);   // a top-level Explorer
    // the header's parts end at the tree's right edge
    RECT tree_rect;
    GetWindowRect(explorer_ctx.tree, &tree_rect);
    // The tree's edge is in screen coordinates and the bar's parts are in client ones, so it is
    // converted before they are compared.
    POINT right{tree_rect.right, tree_rect.top};
    ScreenToClient(w, &right);
    EXPECT_EQ(SendMessageW(header, SB_GETPARTS, 3, LPARAM(edges)), 3);
    EXPECT_EQ(edges[0], right.x);
    EXPECT_EQ(edges[1], right.x + 2);
    EXPECT_EQ(bar_text(header, 0), u"Workspace Tree");
    EXPECT_EQ(bar_text(header, 2), u"Contents of # (Global Scope)");
    // the panes start under the bands and the header bar, end above the bottom bar
    RECT header_rect, bottom_rect, content_rect;
    GetWindowRect(header, &header_rect);
    GetWindowRect(bottom, &bottom_rect);
    GetWindowRect(explorer_ctx.container, &content_rect);
    EXPECT_EQ(tree_rect.top, header_rect.bottom);
    EXPECT_EQ(tree_rect.bottom, bottom_rect.top);
    // The gap of 3 between the panes is the splitter's width.
    EXPECT_EQ(content_rect.left, tree_rect.right + 3);
    EXPECT_EQ(SendMessageW(w, SPM_NODE_COUNT, 0, 0), 3);
    // without the bars the panes take their room
    SendMessageW(w, WM_COMMAND, 28, 0);
    GetWindowRect(explorer_ctx.tree, &tree_rect);
    // header_rect still holds where the header was while shown. The tree now starts above its
    // lower edge but stays below the bands, so the test asks for less and not for an exact top.
    EXPECT_LT(tree_rect.top, header_rect.bottom);
    RECT client;
    GetClientRect(w, &client);
    POINT bottom_left{tree_rect.left, tree_rect.bottom};
    ScreenToClient(w, &bottom_left);
    EXPECT_EQ(bottom_left.y, client.bottom);
    // the bottom bar's texts are the status figures
    SendMessageW(w, WM_COMMAND, 28, 0);
    // The arguments are bytes used, bytes selected and the number of objects. Auto Refresh is on
    // here; with it off the first part shows the count alone, as the earlier test checks.
    explorer_status_text(10, 4, 2);
    EXPECT_EQ(bar_text(bottom, 1), u"10 bytes used (4 bytes selected)");
}

TEST_F(ExplorerFrame, TheMenuBandsCommandsAndPopupsReachTheExplorer) {
    flags_setting flags(u"1");
    ASSERT_NE(open(), 0u);
    HWND rebar = GetParent(explorer_ctx.notify);
    HWND band = 0;
    for (HWND c = GetWindow(rebar, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (c != explorer_ctx.notify) band = c;
    ASSERT_NE(band, 0u);
    EXPECT_EQ(SendMessageW(band, TB_BUTTONCOUNT, 0, 0), 5);   // File Edit Options View Tools
    // Sent to the band and not to the frame: the flag changes only if the command is passed on to
    // the Explorer.
    SendMessageW(band, WM_COMMAND, 28, 0);
    EXPECT_EQ(explorer_flags & 0x1, 0u);
    HMENU bar = explorer_menu_load();
    HMENU options = GetSubMenu(bar, 2);
    // The band passes the popup message on as well. The marks show the state just made: the status
    // bars were switched off by 28, and Auto Refresh is on from SetUp.
    SendMessageW(band, WM_INITMENUPOPUP, WPARAM(options), 2);
    EXPECT_EQ(GetMenuState(options, 28, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(GetMenuState(options, 30, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyMenu(bar);
}

TEST_F(ExplorerFrame, PopupMenusComeByNameAndAnswerTheirChoice) {
    // This local window hides the fixture's w; the popups need an owner, not an Explorer.
    HWND w = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    menu_track_script({14});
    EXPECT_EQ(popup_menu_choose(w, u"WSlistDrag", 5, 6), 14u);
    // With no choice scripted the menu is dismissed, and the answer is 0.
    menu_track_script({});
    EXPECT_EQ(popup_menu_choose(w, u"WSlistDrag", 5, 6), 0u);
    // An unknown name gives -1 from show_popup_menu, while popup_menu_choose turns it into 0, the
    // same answer as a dismissed menu.
    EXPECT_EQ(show_popup_menu(w, u"NoSuchMenu", 0, 0), -1);
    EXPECT_EQ(popup_menu_choose(w, u"NoSuchMenu", 0, 0), 0u);
    ASSERT_FALSE(menu_track_transcript().empty());
    // The last record still has x 5 from the known menu, so the unknown names, asked for at 0,
    // tracked nothing.
    EXPECT_EQ(menu_track_transcript().back().x, 5);
    EXPECT_EQ(menu_track_transcript().back().owner, w);
    DestroyWindow(w);
}

TEST_F(ExplorerFrame, TheListsContextMenuOpensByTheSelectedItemFromTheKeyboard) {
    ASSERT_NE(open(), 0u);
    HWND list = object_list_of(&explorer_ctx);
    ASSERT_NE(list, 0u);
    select_items(list, {u"top"});
    int i = int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    ASSERT_GE(i, 0);
    RECT r{};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r));
    // Opened from the keyboard, the menu has no pointer position to use, so it goes 10 pixels in
    // from the selected item's corner, in screen coordinates.
    POINT at{r.left + 10, r.top + 10};
    ClientToScreen(list, &at);
    menu_track_script({0});
    // A position of -1 is how WM_CONTEXTMENU says that the keyboard asked. The message goes to the
    // list's parent, which also becomes the menu's owner.
    SendMessageW(GetParent(list), WM_CONTEXTMENU, WPARAM(list), -1);
    ASSERT_FALSE(menu_track_transcript().empty());
    const menu_track_record& t = menu_track_transcript().back();
    EXPECT_EQ(t.x, at.x);
    EXPECT_EQ(t.y, at.y);
    EXPECT_EQ(t.owner, GetParent(list));
    // a mouse click opens it where the pointer is
    menu_track_script({0});
    SendMessageW(GetParent(list), WM_CONTEXTMENU, WPARAM(list), MAKELPARAM(40, 50));
    EXPECT_EQ(menu_track_transcript().back().x, 40);
    EXPECT_EQ(menu_track_transcript().back().y, 50);
}

TEST_F(ExplorerFrame, GoToCommandsSelectANamespaceAndEditOpensTheSelection) {
    ASSERT_NE(open(), 0u);
    HWND list = object_list_of(&explorer_ctx);
    ASSERT_NE(list, 0u);
    // Clears the questions left by earlier tests, since the transcript is searched below.
    questions_reset();
    int started = startup_finished;
    startup_finished = 1;   // an error in an operation takes the dispatcher's path
    // 26: a namespace typed relative to the list's path
    questions_script_text({u"a"});
    SendMessageW(GetParent(list), WM_COMMAND, 26, 0);
    EXPECT_EQ(tree_caret(tree()), tree_find_path(tree(), u"#.a"));
    // not a namespace: said so, the tree stays
    list = object_list_of(&explorer_ctx);
    // #.a.x exists but is a variable, so the path is found and still refused.
    questions_script_text({u"#.a.x"});
    questions_script({IDOK});
    SendMessageW(GetParent(list), WM_COMMAND, 26, 0);
    EXPECT_EQ(tree_caret(tree()), tree_find_path(tree(), u"#.a"));
    bool told = false;
    // The whole transcript is searched, as the message need not be the last thing recorded.
    for (const question_record& q : questions_transcript())
        told |= q.kind == "message" && q.caption == u"Get Namespace" &&
                q.text == u"The object #.a.x either does not exist or is not a namespace";
    EXPECT_TRUE(told);

    // 33: the list's namespace becomes the session's; 25 goes back to it
    list = object_list_of(&explorer_ctx);
    SendMessageW(GetParent(list), WM_COMMAND, 33, 0);
    char16_t now[256];
    current_space_name(now, 256, 0);
    EXPECT_EQ(std::u16string(now), u"#.a");
    // Moves the session away while the tree stays on #.a, so that command 25 has somewhere to go.
    in_space(u"#");
    // 25: the session's namespace
    SendMessageW(GetParent(list), WM_COMMAND, 25, 0);
    EXPECT_EQ(tree_caret(tree()), tree_find_path(tree(), u"#"));
    // 11: every selected object opens in an editor
    list = object_list_of(&explorer_ctx);
    select_items(list, {u"top"});
    // Closed beforehand, so the count of 1 below comes from this command.
    editor_close_all();
    SendMessageW(GetParent(list), WM_COMMAND, 11, 0);
    EXPECT_EQ(editor_window_count(), 1);
    // The count is checked again because EXPECT_EQ does not stop the test, and the index needs an
    // editor to be there.
    if (editor_window_count()) EXPECT_EQ(editor_window_at(0)->name, U"#.top");
    editor_close_all();
    startup_finished = started;
}

// Answers the docker's question which function makes the window for a key; null means that the key
// is not its own.
docker_create_fn explorer_creator(uint32_t key) { return key == 0x80000020 ? explorer_create_docked : nullptr; }

// Docks the Explorer as the session does, by name. The order matters: the docker is set up, then
// the creator registered and the session's pane attached to the frame, so that the request finds
// both a way to make the window and something to dock against.
TEST_F(ExplorerFrame, DockedByNameItShowsTheTreeAndTheList) {
    splitter_install();
    dock_init();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ExplorerDockFrame";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"ExplorerDockFrame", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
    HWND pane = CreateWindowExW(0, u"ExplorerDockFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0, nullptr);
    session_frame = frame;
    dock_register_startup(explorer_creator);
    ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
    HWND e = dock_window_by_name(u"Explorer", u"", DOCK_LEFT, 300, 0);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(e, explorer_window);
    EXPECT_NE(window_test_support::window_text(e).find(u"Exploring [#]"), std::u16string::npos)
        << std::string(window_test_support::window_text(e).begin(), window_test_support::window_text(e).end());
    // The rows are joined into one text, so the test checks what is visible and not where. Scalar
    // double is the description of top, which holds 2.5.
    std::vector<layer_view_row> rows = layer_view_rows(e);
    std::u32string all;
    for (const layer_view_row& r : rows) all += r.text + U"\n";
    for (const char32_t* t : {U"Name", U"Description", U"a", U"top", U"Scalar double", U"⎕SE"})
        EXPECT_NE(all.find(t), std::u32string::npos) << std::string(all.begin(), all.end());
    // floated and docked again, it is the same window with its status bar's grip as it should be
    HWND grip = GetDlgItem(e, 403);
    // Docked, the Explorer is a child and its bottom bar has no size grip, unlike the top-level
    // one in the bars test.
    EXPECT_EQ(GetWindowLongPtrW(grip, GWL_STYLE) & SBARS_SIZEGRIP, 0);
    // Docking on the other side must move the window and not make a second one, so the handle and
    // explorer_window are both compared.
    HWND again = dock_window_by_name(u"Explorer", u"", DOCK_RIGHT, 300, 0);
    EXPECT_EQ(again, e);
    EXPECT_TRUE(IsWindow(e));
    EXPECT_EQ(explorer_window, e);
    // The fixture's TearDown knows nothing of the docker, so its records, the registered creator
    // and the session frame are cleared here.
    dock_exit();
    session_frame = 0;
    docker_unregister_all();
    dock_state_clear();
}

// One event as it was posted, unpacked into plain values that the test can compare.
struct raised {
    int n, event;
    std::vector<std::u16string> rows;
    std::vector<double> point;
    double shift;
};
std::vector<raised> posted;
// Takes the place of gui_post_event. The extra word is a nested array of three items: a character
// matrix with one name to a row, the point and the shift state. They are copied out during the
// call, so nothing refers to the array later.
int record(int n, int event, word extra) {
    raised r{n, event, {}, {}, -1};
    word* items = gui_items(extra);
    pocket* m = as_pocket(items[0]);
    uint64_t rows = pocket_shape(m)[0], cols = pocket_shape(m)[1];
    for (uint64_t i = 0; i < rows; i++) {
        std::u16string row;
        // The matrix is stored row by row in 16-bit characters. With two names padded to 10
        // columns, the second row starts at element 10.
        for (uint64_t k = 0; k < cols; k++) row += char16_t(static_cast<uint16_t*>(pocket_data(m))[i * cols + k]);
        r.rows.push_back(row);
    }
    r.point = test_support::values(as_pocket(items[1]));
    r.shift = test_support::values(as_pocket(items[2])).at(0);
    posted.push_back(r);
    return 1;
}

TEST_F(ExplorerFrame, ObjectsDroppedOnAFormRaiseItsDropObjectsEvent) {
    explorer_on_form ex;
    ex.open();
    wstree_select_path(ex.host, u"#.a");
    in_space(u"#.a");
    test_support::name_holding("longer", real_scalar(2));
    in_space(u"#");
    // longer was made after the list was filled, so the list is filled again before both names are
    // selected.
    object_list_fill(ex.list(), u"#.a", MASK_ALL, 3);
    select_items(ex.list(), {u"x", u"longer"});
    gui_table_check();
    HWND form = window_test_support::tied_form(u"ExplorerDropForm");
    ASSERT_NE(form, 0u);
    // The drop lands on a child of the form, so the sender has to find the form from the window
    // under the pointer.
    HWND inner = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, form, 7, 0, nullptr);
    explorer_gui_drop_install();
    explorer_drop_objects_post = record;
    posted.clear();
    POINT p{20, 30};
    ClientToScreen(form, &p);
    EXPECT_EQ(explorer_drop_send(inner, ex.list(), DRAG_KEY_COPY, p, 1), 1);
    // Put back before the assertions, because a failing ASSERT leaves the test and would keep the
    // recorder installed.
    explorer_drop_objects_post = gui_post_event;
    gui_wndproc_forget_all();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].n, 2);
    EXPECT_EQ(posted[0].event, 455);
    // The names come in the list's order, not in the order they were selected, and the shorter is
    // padded with blanks: #.a.x has 5 characters and gets 5 more to match #.a.longer.
    EXPECT_EQ(posted[0].rows, (std::vector<std::u16string>{u"#.a.longer", u"#.a.x     "}));
    // The point is row first, then column, relative to the form: the client point x 20, y 30
    // arrives as 30, 20. Measured from the inner window at 10, 10 it would have been 20, 10.
    EXPECT_EQ(posted[0].point, (std::vector<double>{30, 20}));
    EXPECT_EQ(posted[0].shift, 2);
}

}  // namespace

}  // namespace explorer_frame_test

namespace explorer_frame_test {

TEST_F(ExplorerFrame, TheSessionsObjectDeleteDeletesTheListsSelectionOnlyWithAnExplorer) {
    questions_reset();
    // Sent before open(), so there is no list to act on; an empty transcript shows that not even
    // the confirmation was asked.
    session_command(16402);   // no Explorer: nothing is asked or deleted
    EXPECT_TRUE(questions_transcript().empty());
    ASSERT_NE(open(), 0u);
    wstree_select_path(explorer_ctx.tree, u"#.a");
    HWND list = object_list_of(&explorer_ctx);
    ASSERT_NE(list, 0u);
    select_items(list, {u"x"});
    int started = startup_finished;
    startup_finished = 1;
    // Yes to the confirmation, which must be the first question recorded.
    questions_script({IDYES});
    session_command(16402);
    startup_finished = started;
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().front().text, u"Are you sure you want to delete these items");
    pocket* x = explorer_node_at(u"#.a.x");
    // The name may be gone from the workspace or still be there without a class; either counts as
    // deleted.
    EXPECT_FALSE(x && sn_class(x));
    // top lies outside the list's namespace and was not selected, so it must still be there.
    EXPECT_NE(explorer_node_at(u"#.top"), nullptr);
}

}  // namespace explorer_frame_test
