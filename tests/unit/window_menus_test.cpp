// Menus of the window layer: items, flags, radio marks, the menu bar's height,
// scripted popups and the menu messages of injected choices and Alt keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"

namespace window_menus_test {

namespace {

// One logged message. For WM_MEASUREITEM and WM_DRAWITEM the fields hold values taken from the
// structure, since the pointer in lp is good only while the message is handled.
struct seen {
    unsigned msg;
    WPARAM wp;
    LPARAM lp;
};
std::vector<seen> log;
// What frame_proc answers to WM_MENUCHAR: the action in the high word and an item's position in
// the low word.
LRESULT menuchar_answer = 0;

// Logs the menu messages and hands the others to the default procedure.
LRESULT frame_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_INITMENU: case WM_INITMENUPOPUP: case WM_MENUSELECT: case WM_COMMAND: case WM_SYSCOMMAND:
        case WM_ENTERMENULOOP: case WM_EXITMENULOOP:
            log.push_back({m, wp, lp});
            // Answered here and not passed on, so a system command such as SC_MINIMIZE is recorded
            // without being carried out.
            return 0;
        case WM_MENUCHAR:
            log.push_back({m, wp, lp});
            return menuchar_answer;
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            log.push_back({m, mi->itemID, LPARAM(mi->itemData)});
            // An owner-drawn item has no size of its own; the menu takes this 50 × 18 for it.
            mi->itemWidth = 50, mi->itemHeight = 18;
            return 1;
        }
        case WM_DRAWITEM: {
            auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            log.push_back({m, di->itemID, LPARAM(di->rcItem.bottom)});
            return 1;
        }
        default: return DefWindowProcW(w, m, wp, lp);
    }
}

// Commands chosen from a menu are posted, not sent, so the log lacks them until this has emptied
// the queue.
void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

std::vector<unsigned> messages() {
    std::vector<unsigned> v;
    for (auto& s : log) v.push_back(s.msg);
    return v;
}

// The caption of the item at a position, its & included; the buffer holds 63 characters and the
// closing zero.
std::u16string text(HMENU m, unsigned pos) {
    char16_t b[64];
    GetMenuStringW(m, pos, b, 64, MF_BYPOSITION);
    return b;
}

struct MenusTest : ::testing::Test {
    HWND form = 0;
    void SetUp() override {
        platform_windows_reset();
        platform_reset_facts();
        menus_reset();
        // Both the log and the answer are shared by all the tests, so each starts from empty ones.
        log.clear();
        menuchar_answer = 0;
        WNDCLASSW wc{};
        wc.lpfnWndProc = frame_proc;
        wc.lpszClassName = u"MenuFrame";
        // Registering a name twice fails, so this also relies on the reset above having dropped
        // the class of the test before.
        ASSERT_NE(RegisterClassW(&wc), 0);
        form = CreateWindowExW(0, u"MenuFrame", u"F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0,
                               nullptr);
        ASSERT_NE(form, 0u);
    }
};

TEST_F(MenusTest, ItemsByPositionAndCommandKeepTheirFlags) {
    HMENU pop = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(pop, MF_STRING, 11, u"&Open"));
    ASSERT_TRUE(AppendMenuW(pop, MF_STRING | MF_GRAYED, 13, u"Close"));
    // Position 1 puts Save between Open and Close, and the separator then goes before command 13:
    // Open, Save, separator, Close.
    ASSERT_TRUE(InsertMenuW(pop, 1, MF_BYPOSITION | MF_STRING | MF_CHECKED, 12, u"Save"));
    ASSERT_TRUE(InsertMenuW(pop, 13, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));   // before Close
    ASSERT_EQ(GetMenuItemCount(pop), 4);
    EXPECT_EQ(text(pop, 0), u"&Open");
    EXPECT_EQ(text(pop, 1), u"Save");
    // A separator added with id 0 reports 0, unlike a popup item, which reports -1.
    EXPECT_EQ(GetMenuItemID(pop, 2), 0u);
    EXPECT_EQ(GetMenuState(pop, 2, MF_BYPOSITION), unsigned(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(pop, 13, MF_BYCOMMAND), unsigned(MF_GRAYED));
    // CheckMenuItem and EnableMenuItem answer the state before the change, or -1 when the command
    // is not found.
    EXPECT_EQ(CheckMenuItem(pop, 12, MF_UNCHECKED), unsigned(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(pop, 99, MF_CHECKED), unsigned(-1));
    EXPECT_EQ(EnableMenuItem(pop, 13, MF_ENABLED), int(MF_GRAYED));
    // a popup inside a bar: found by command through it, counted in the high byte
    HMENU bar = CreateMenu();
    ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, uintptr_t(pop), u"&File"));
    EXPECT_EQ(GetSubMenu(bar, 0), pop);
    EXPECT_EQ(GetMenuItemID(bar, 0), unsigned(-1));
    // For a popup item the high byte carries the number of items in its submenu, here 4, and the
    // low byte the flags.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), unsigned(MF_POPUP | 4 << 8));
    // The search by command starts at the bar and goes down into pop, where it turns Save into
    // item 21. For an owner-drawn item the last argument is data to keep, not text, so 77 is never
    // read as a pointer.
    ASSERT_TRUE(ModifyMenuW(bar, 12, MF_BYCOMMAND | MF_OWNERDRAW, 21, reinterpret_cast<const char16_t*>(77)));
    MENUITEMINFOW mi{sizeof mi, MIIM_ID | MIIM_DATA | MIIM_FTYPE};
    // The third argument asks by position, so this reads the second item of pop.
    ASSERT_TRUE(GetMenuItemInfoW(pop, 1, 1, &mi));
    EXPECT_EQ(mi.wID, 21u);
    EXPECT_EQ(mi.dwItemData, 77u);
    EXPECT_TRUE(mi.fType & MF_OWNERDRAW);
    // RemoveMenu keeps the popup, DeleteMenu destroys it
    ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(pop));
    // The popup is hung in the bar again so that DeleteMenu has something to destroy.
    ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, uintptr_t(pop), u"&File"));
    ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(pop));
    // The handle died with DeleteMenu, and a destroyed menu is refused as a submenu.
    EXPECT_FALSE(InsertMenuW(bar, 0, MF_POPUP | MF_BYPOSITION, uintptr_t(pop), u"gone"));
    DestroyMenu(bar);
}

TEST_F(MenusTest, RadioItemIsMarkedWithinItsRange) {
    HMENU pop = CreatePopupMenu();
    // Item 1 starts checked, so the test can see the radio mark being taken from it when item 2
    // gets it.
    for (unsigned id = 1; id <= 4; id++) AppendMenuW(pop, MF_STRING | (id == 1 ? MF_CHECKED : 0), id, u"x");
    ASSERT_TRUE(CheckMenuRadioItem(pop, 1, 3, 2, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(pop, 1, 0) & MF_CHECKED, 0u);
    // The chosen item gets the radio type together with the check, so both bits show in its state.
    EXPECT_EQ(GetMenuState(pop, 2, 0), unsigned(MF_CHECKED | MFT_RADIOCHECK));
    EXPECT_FALSE(CheckMenuRadioItem(pop, 1, 3, 4, MF_BYCOMMAND));   // outside the range
    DestroyMenu(pop);
}

TEST_F(MenusTest, MenuBarTakesItsHeightFromTheClientArea) {
    RECT before, after, win1, win2;
    GetClientRect(form, &before);
    GetWindowRect(form, &win1);
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 5, u"&Go");
    ASSERT_TRUE(SetMenu(form, bar));
    EXPECT_EQ(GetMenu(form), bar);
    GetClientRect(form, &after);
    GetWindowRect(form, &win2);
    // The bar is cut out of the client area: the client loses SM_CYMENU in height while the outer
    // window keeps its size.
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(win2.bottom - win2.top, win1.bottom - win1.top);
    // Taking the bar off does not destroy it, so the refusal for the child below is due to the
    // child and not to a dead menu.
    ASSERT_TRUE(SetMenu(form, 0));
    GetClientRect(form, &after);
    EXPECT_EQ(after.bottom, before.bottom);
    // a child window takes no menu bar
    HWND child = CreateWindowExW(0, u"MenuFrame", u"", WS_CHILD, 0, 0, 10, 10, form, 0, 0, nullptr);
    EXPECT_FALSE(SetMenu(child, bar));
}

TEST_F(MenusTest, TrackedPopupAnswersTheScriptAndIsDismissedWithout) {
    HMENU pop = CreatePopupMenu();
    AppendMenuW(pop, MF_STRING, 7, u"Seven");
    AppendMenuW(pop, MF_STRING | MF_GRAYED, 8, u"Eight");
    // With no script the popup closes at once, as if the user had clicked elsewhere, and that
    // counts as 0.
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RIGHTBUTTON | TPM_RETURNCMD, 5, 6, 0, form, nullptr), 0);
    // Each tracking call uses up one answer: 7 for the next, the grayed 8 for the one after, and 7
    // for the last.
    menu_track_script({7, 8, 7});
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 5, 6, 0, form, nullptr), 7);
    EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 5, 6, 0, form, nullptr), 0);   // a grayed item is no choice
    log.clear();
    // Without TPM_RETURNCMD the result tells only success; the choice arrives as a posted
    // WM_COMMAND, hence the pump before the log is read.
    EXPECT_EQ(TrackPopupMenuEx(pop, TPM_RIGHTBUTTON, 1, 2, form, nullptr), 1);
    pump();
    std::vector<unsigned> want{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUSELECT, WM_EXITMENULOOP,
                               WM_COMMAND};
    EXPECT_EQ(messages(), want);
    EXPECT_EQ(log[1].wp, WPARAM(pop));
    // The second WM_MENUSELECT, with flags 0xFFFF and no item, is how a menu says it has closed.
    EXPECT_EQ(log[3].wp, MAKEWPARAM(0, 0xFFFF));
    EXPECT_EQ(log.back().wp & 0xFFFF, 7u);
    // The dismissed call is recorded too: four calls, the last at x = 1.
    ASSERT_EQ(menu_track_transcript().size(), 4u);
    EXPECT_EQ(menu_track_transcript()[3].x, 1);
    DestroyMenu(pop);
}

TEST_F(MenusTest, InjectedChoiceOpensEachPopupAndPostsTheCommand) {
    HMENU bar = CreateMenu(), file = CreatePopupMenu(), more = CreatePopupMenu();
    AppendMenuW(more, MF_STRING, 31, u"Deep");
    // The 99 is item data again; it must come back in WM_MEASUREITEM.
    AppendMenuW(more, MF_STRING | MF_OWNERDRAW, 32, reinterpret_cast<const char16_t*>(99));
    AppendMenuW(file, MF_STRING, 30, u"Top");
    AppendMenuW(file, MF_POPUP, uintptr_t(more), u"&More");
    AppendMenuW(bar, MF_POPUP, uintptr_t(file), u"&File");
    SetMenu(form, bar);
    ASSERT_TRUE(platform_inject_menu_command(form, 31));
    pump();
    // Each level sends a select and then an init before the next opens. Measuring and drawing
    // concern item 32, which is shown because its popup opens, although 31 is the one chosen.
    std::vector<unsigned> want{WM_INITMENU,     WM_MENUSELECT,   WM_INITMENUPOPUP, WM_MENUSELECT,
                               WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM,      WM_MENUSELECT,
                               WM_MENUSELECT,   WM_COMMAND};
    EXPECT_EQ(messages(), want);
    EXPECT_EQ(log[2].wp, WPARAM(file));
    // The low word is the position of the popup's item in its parent: File is 0 in the bar, More
    // is 1 in File.
    EXPECT_EQ(log[2].lp & 0xFFFF, 0);
    EXPECT_EQ(log[4].wp, WPARAM(more));
    EXPECT_EQ(log[4].lp & 0xFFFF, 1);
    EXPECT_EQ(log[5].wp, 32u);
    EXPECT_EQ(log[5].lp, 99);
    EXPECT_EQ(log.back().wp, 31u);
    // a grayed item is selected but not chosen; an unknown command is refused
    EnableMenuItem(bar, 31, MF_GRAYED);
    log.clear();
    ASSERT_TRUE(platform_inject_menu_command(form, 31));
    pump();
    EXPECT_NE(messages().back(), WM_COMMAND);
    EXPECT_FALSE(platform_inject_menu_command(form, 404));
}

TEST_F(MenusTest, SystemMenuChoiceIsASystemCommand) {
    HMENU sys = GetSystemMenu(form, 0);
    ASSERT_NE(sys, 0u);
    EXPECT_EQ(GetSystemMenu(form, 0), sys);
    EXPECT_EQ(GetMenuItemID(sys, 6), unsigned(SC_CLOSE));
    // The last argument sends the choice through the system menu instead of the menu bar.
    ASSERT_TRUE(platform_inject_menu_command(form, SC_MINIMIZE, true));
    pump();
    // Guards log[1] and log.back(), which would read past an empty log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1].msg, WM_INITMENUPOPUP);
    EXPECT_EQ(log[1].lp >> 16, 1);   // the system menu
    EXPECT_EQ(log.back().msg, WM_SYSCOMMAND);
    EXPECT_EQ(log.back().wp, WPARAM(SC_MINIMIZE));
    // A nonzero second argument reverts to the standard menu: the answer is 0 and the window's own
    // copy is destroyed, so sys is dead.
    EXPECT_EQ(GetSystemMenu(form, 1), 0u);
    EXPECT_FALSE(IsMenu(sys));
}

TEST_F(MenusTest, AltKeyOpensByMnemonicElseAsksWithMenuChar) {
    HMENU bar = CreateMenu(), file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, 40, u"x");
    AppendMenuW(bar, MF_POPUP, uintptr_t(file), u"&File");
    AppendMenuW(bar, MF_STRING, 41, u"&Help");
    SetMenu(form, bar);
    // The f matches the F marked in &File whatever its case. The low word of the answer is 0,
    // File's position in the bar.
    EXPECT_EQ(platform_inject_menu_char(form, u'f'), LRESULT(MNC_EXECUTE) << 16);
    EXPECT_EQ(log[2].msg, WM_INITMENUPOPUP);
    EXPECT_EQ(log[2].wp, WPARAM(file));
    log.clear();
    // no mnemonic: the window is asked; closing gives nothing, executing chooses
    EXPECT_EQ(platform_inject_menu_char(form, u'z'), 0);
    EXPECT_EQ(log[1].msg, WM_MENUCHAR);
    EXPECT_EQ(log[1].wp & 0xFFFF, u'z');
    EXPECT_EQ(log[1].lp, LPARAM(bar));
    log.clear();
    // Execute in the high word and 1 in the low word choose the second item of the bar, Help,
    // whose command is 41.
    menuchar_answer = LRESULT(MNC_EXECUTE) << 16 | 1;
    platform_inject_menu_char(form, u'q');
    pump();
    EXPECT_EQ(log.back().msg, WM_COMMAND);
    EXPECT_EQ(log.back().wp, 41u);
}

}  // namespace

}  // namespace window_menus_test
