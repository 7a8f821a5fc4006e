// A MenuBar in a ToolControl shows as a row of buttons: their texts and
// states from the menu, Alt and F10 in and out of the row, Left and Right,
// mnemonics that open a popup below their button, and commands chosen there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/bar_objects.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_menu_toolbar_test {

using window_test_support::give;
using window_test_support::pump;
using window_test_support::window;

namespace {

// Only the object and event number of a raised event are kept, which is enough to tell which item
// was selected.
struct raised {
    int object, event;
};
std::vector<raised> events;
// Stands in for gui_raise_event during a test, so events are noted here instead of going to the
// program's own handler.
int record(const gui_raised_event& e) {
    events.push_back({e.object, e.event});
    return 0;
}

// The caption is stored before the created hook runs, so a menu entry already has its text when
// the row of buttons is built from it.
int made(int cls, int parent, const char16_t* caption = nullptr) {
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    gui_window_make(n);
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

// A button holds only the index of its text in the toolbar's string list, so reading it takes two
// messages: one for the button, one for the string. The first word of the second message is the
// buffer's length, 64 characters including the ending null.
std::u16string text_of(HWND tb, int i) {
    TBBUTTON b{};
    SendMessageW(tb, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
    char16_t text[64] = {0};
    SendMessageW(tb, TB_GETSTRINGW, MAKEWPARAM(64, unsigned(b.iString)), LPARAM(text));
    return text;
}

struct GuiMenuToolbar : window_test_support::gui_test {
    int (*saved_raise)(const gui_raised_event&) = nullptr;
    int form = 0, tc = 0, bar = 0, file = 0, open = 0, edit = 0, empty = 0, help = 0;
    HWND tb = 0;
    void SetUp() override {
        gui_test::SetUp();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        bar_objects_install();
        // gui_raise_event is a global pointer. It is saved here and put back in TearDown, or later
        // suites would go on raising into this recorder.
        saved_raise = gui_raise_event;
        gui_raise_event = record;
        events.clear();
        form = made(GC_FORM, 1, u"F");
        tc = made(BC_TOOLCONTROL, form);
        bar = made(GC_MENUBAR, tc);
        // The bar's entries give the button indexes used throughout: File 0, Edit 1, the empty
        // menu 2 and Help 3. File and Edit have entries in their popups, the third has none, and
        // Help is a plain item.
        file = made(GC_MENU, bar, u"&File");
        open = made(GC_MENUITEM, file, u"&Open");
        edit = made(GC_MENU, bar, u"&Edit");
        made(GC_MENUITEM, edit, u"Cu&t");
        empty = made(GC_MENU, bar, u"");
        help = made(GC_MENUITEM, bar, u"&Help");
        tb = window(tc);
    }
    void TearDown() override {
        gui_raise_event = saved_raise;
        gui_windows_reset();
    }
    // Gives the button's lower left corner in screen coordinates, the units in which the tracked
    // popup's place is recorded.
    POINT button_bottom_left(int i) {
        RECT r{};
        SendMessageW(tb, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        POINT p{r.left, r.bottom};
        ClientToScreen(tb, &p);
        return p;
    }
};

TEST_F(GuiMenuToolbar, ButtonsFollowTheMenuItsTextsAndSubmenus) {
    ASSERT_TRUE(is_menu_toolbar(tb));
    ASSERT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(text_of(tb, 0), u"&File");
    EXPECT_EQ(text_of(tb, 1), u"&Edit");
    EXPECT_EQ(text_of(tb, 2), u" ");   // an empty text still has its button
    EXPECT_EQ(text_of(tb, 3), u"&Help");
    TBBUTTON b{};
    // A button's command is its object number and its data is the popup it opens. Help has no
    // popup, so its data is 0, while File carries its menu handle.
    SendMessageW(tb, TB_GETBUTTON, 3, LPARAM(&b));
    EXPECT_EQ(b.idCommand, help);
    EXPECT_EQ(b.dwData, 0u);
    SendMessageW(tb, TB_GETBUTTON, 0, LPARAM(&b));
    EXPECT_EQ(HMENU(b.dwData), HMENU(gui_menu_handle(file)));
    // the bar fits its buttons (which count as having images) and its divider
    RECT r;
    GetClientRect(tb, &r);
    RECT item;
    SendMessageW(tb, TB_GETITEMRECT, 0, LPARAM(&item));
    // The 2 pixels beyond the button's height are the divider's.
    EXPECT_EQ(r.bottom - r.top, item.bottom - item.top + 2);
}

TEST_F(GuiMenuToolbar, AltEntersTheRowArrowsStepOverButtonsWithoutPopupsAndAltAgainLeaves) {
    SetFocus(window(form));
    // A mask of 0 changes no flags and the message returns the ones in force, so this reads the
    // state without disturbing it. DT_HIDEPREFIX is what keeps the mnemonic underlines from being
    // drawn.
    auto prefixes_hidden = [&] { return (SendMessageW(tb, TB_SETDRAWTEXTFLAGS, 0, 0) & DT_HIDEPREFIX) != 0; };
    EXPECT_TRUE(prefixes_hidden());
    ASSERT_TRUE(menu_toolbar_activate(tb, 0));
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), 0);
    EXPECT_EQ(GetFocus(), tb);
    EXPECT_FALSE(prefixes_hidden());
    SendMessageW(tb, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), 1);
    // From Edit at 1, Right skips 2 and 3 and wraps to File at 0. Left from 0 then passes the same
    // two the other way and comes back to 1.
    SendMessageW(tb, WM_KEYDOWN, VK_RIGHT, 0);   // past the empty menu and the plain item
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), 0);
    SendMessageW(tb, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), 1);
    // A second activation also returns true, but here it leaves the row: no button is hot, focus
    // returns to the form that had it, and the underlines are hidden again.
    ASSERT_TRUE(menu_toolbar_activate(tb, 0));
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), -1);
    EXPECT_EQ(GetFocus(), window(form));
    EXPECT_TRUE(prefixes_hidden());
    // a menu whose every entry is disabled has nothing to enter
    HMENU m = HMENU(gui_menu_handle(bar));
    // The entries are greyed in the menu itself, so the toolbar has to be rebuilt before its
    // buttons show the new states.
    for (int i = 0; i < 4; i++) EnableMenuItem(m, unsigned(i), MF_BYPOSITION | MF_GRAYED);
    menu_toolbar_rebuild(tb);
    EXPECT_FALSE(menu_toolbar_activate(tb, 0));
    EXPECT_EQ(SendMessageW(tb, TB_GETHOTITEM, 0, 0), -1);
}

TEST_F(GuiMenuToolbar, MnemonicOpensThePopupBelowItsButtonAndTheChosenItemIsSelected) {
    // A scripted 0 closes the popup with nothing chosen, so this half tests only which popup opens
    // and where.
    menu_track_script({0u});
    // The character e matches the mnemonic in &Edit, button 1. The transcript is read only after
    // pump() has run whatever the message left in the queue.
    SendMessageW(window(form), WM_SYSCOMMAND, SC_KEYMENU, u'e');
    pump();
    ASSERT_EQ(menu_track_transcript().size(), 1u);
    const menu_track_record& t = menu_track_transcript()[0];
    EXPECT_EQ(t.menu, HMENU(gui_menu_handle(edit)));
    POINT p = button_bottom_left(1);
    EXPECT_EQ(t.x, p.x);
    EXPECT_EQ(t.y, p.y);
    // a click on File chooses Open from its popup
    menu_track_script({unsigned(open)});
    RECT r{};
    SendMessageW(tb, TB_GETITEMRECT, 0, LPARAM(&r));
    // The click aims at the middle of button 0. Injected mouse input takes screen coordinates,
    // hence the conversion from the toolbar's client area.
    POINT c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tb, &c);
    platform_inject_mouse(WM_LBUTTONDOWN, c.x, c.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, c.x, c.y, 0);
    pump();
    ASSERT_EQ(menu_track_transcript().size(), 2u);
    EXPECT_EQ(menu_track_transcript()[1].menu, HMENU(gui_menu_handle(file)));
    bool selected = false;
    // Other events may be in the list too, so the search asks only that a select event for Open is
    // among them, at any place.
    for (const raised& e : events) selected |= e.object == open && e.event == BE_SELECT;
    EXPECT_TRUE(selected);
}

TEST_F(GuiMenuToolbar, TheToolControlsOwnButtonsComeBackWhenItsMenuBarGoes) {
    // X belongs to the ToolControl itself, not to the menu. While the menu shows, its command has
    // no index (-1); once the bar is dropped it is the only button, at index 0.
    int x = made(BC_TOOLBUTTON, tc, u"X");
    menu_toolbar_rebuild(tb);   // the menu shows instead of the buttons
    EXPECT_EQ(SendMessageW(tb, TB_COMMANDTOINDEX, WPARAM(x), 0), -1);
    gui_drop_record(bar);
    EXPECT_FALSE(is_menu_toolbar(tb));
    ASSERT_EQ(SendMessageW(tb, TB_BUTTONCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageW(tb, TB_COMMANDTOINDEX, WPARAM(x), 0), 0);
}

TEST_F(GuiMenuToolbar, AWindowsOwnMenuBecomesItsMenuToolbarOnce) {
    // This menu is built from plain Windows calls with no objects behind it, so the toolbar has to
    // take everything from the HMENU.
    HMENU m = CreateMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 7, u"&Go");
    AppendMenuW(m, MF_POPUP, uintptr_t(sub), u"&Run");
    AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
    HWND owner = window(form);
    HWND first = menu_toolbar_create(uintptr_t(m), owner);
    ASSERT_NE(first, HWND(0));
    // A second call for the same owner replaces the toolbar instead of adding another, so the
    // first handle must not be used afterwards.
    HWND second = menu_toolbar_create(uintptr_t(m), owner);
    EXPECT_FALSE(IsWindow(first));   // the one it had goes
    ASSERT_TRUE(is_menu_toolbar(second));
    EXPECT_EQ(GetWindowLongPtrW(second, GWLP_ID), -2);
    ASSERT_EQ(SendMessageW(second, TB_BUTTONCOUNT, 0, 0), 2);
    EXPECT_EQ(text_of(second, 0), u"&Run");
    EXPECT_EQ(text_of(second, 1), u"sep");
    TBBUTTON b{};
    SendMessageW(second, TB_GETBUTTON, 1, LPARAM(&b));
    EXPECT_TRUE(b.fsStyle & BTNS_SEP);
    // Starting at -1 and stepping by 1 searches from before the first button, so Run at index 0 is
    // found.
    EXPECT_EQ(menu_toolbar_next_popup(second, -1, 1), 0);
    // Destroying m also destroys sub, which was attached to it as a popup, so sub needs no call of
    // its own.
    DestroyMenu(m);
}

}  // namespace

}  // namespace gui_menu_toolbar_test
