// Menu objects: places by Posn, the column break after a vertical Separator,
// a menu drawn whole by the program, and a popup tracked at the cursor.
#include <gtest/gtest.h>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_menu_objects_test {

using window_test_support::give;
using window_test_support::pair;

namespace {

// An object made as ⎕WC makes it: record, window, then the class's own part.
int made(int cls, int parent, const char16_t* caption = nullptr, double posn = -1) {
    // The record must hold its caption and Posn before the window and the created hook run, since
    // those build the menu entry from them. The default posn of -1 means no Posn is stored, which
    // is different from storing 0.
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    if (posn >= 0) give(n, PX_POSN, pair(posn, 0));
    gui_window_make(n);
    // Classes without a hook, or whose hook has no created step, stop at the window. The hook is
    // what puts a menu entry into its parent's menu.
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

struct GuiMenuObjects : window_test_support::gui_test {
    int form = 0, bar = 0, menu = 0;
    // Both resets come before the install, so each test starts from empty menu state. The form,
    // bar and File menu are then made in that order because each is the parent of the next.
    void SetUp() override {
        gui_test::SetUp();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        form = made(GC_FORM, 1);
        bar = made(GC_MENUBAR, form);
        menu = made(GC_MENU, bar, u"&File");
    }
    void TearDown() override { gui_windows_reset(); }
    // The handle is looked up at each call rather than kept, so it always belongs to the present
    // File menu.
    HMENU popup() { return HMENU(gui_menu_handle(menu)); }
};

TEST_F(GuiMenuObjects, MenuBarGoesOnTheFormAndEntriesStandAtTheirPlaces) {
    HWND w = HWND(gui_window_handle(form));
    ASSERT_NE(GetMenu(w), 0u);
    EXPECT_EQ(GetMenu(w), HMENU(gui_menu_handle(bar)));
    EXPECT_EQ(GetSubMenu(GetMenu(w), 0), popup());
    int a = made(GC_MENUITEM, menu, u"A");
    int b = made(GC_MENUITEM, menu, u"B");
    // A Posn counts from 1 while menu positions count from 0, so C with Posn 1 lands at position
    // 0. A and B, made earlier without a Posn, move down to 1 and 2.
    int c = made(GC_MENUITEM, menu, u"C", 1);
    EXPECT_EQ(GetMenuItemID(popup(), 0), unsigned(c));
    EXPECT_EQ(GetMenuItemID(popup(), 1), unsigned(a));
    EXPECT_EQ(GetMenuItemID(popup(), 2), unsigned(b));
    // Without A the popup holds C and B, so B moves from position 2 to 1.
    gui_drop_record(a);
    EXPECT_EQ(GetMenuItemCount(popup()), 2);
    EXPECT_EQ(GetMenuItemID(popup(), 1), unsigned(b));
    // Dropping the bar's record must also take the menu off the window, or the form would go on
    // showing a menu with no object behind it.
    gui_drop_record(bar);
    EXPECT_EQ(GetMenu(w), 0u);
}

TEST_F(GuiMenuObjects, VerticalSeparatorBreaksTheNextEntryIntoANewColumn) {
    made(GC_MENUITEM, menu, u"A");
    // The separator is built step by step instead of through made(), because its style has to be
    // in the record before the created hook reads it.
    int s = gui_new_record(GC_SEPARATOR, menu, nullptr);
    gui_other_store(s, 18, gui_text_value(u"Vert"));
    gui_class_hook_of(GC_SEPARATOR)->created(s);
    int b = made(GC_MENUITEM, menu, u"B");
    // The break is a flag on the entry after the separator, not on the separator itself, which
    // stays at position 1 between A and B. That is why dropping the separator has to change B as
    // well.
    EXPECT_TRUE(GetMenuState(popup(), unsigned(b), MF_BYCOMMAND) & MF_MENUBARBREAK);
    EXPECT_TRUE(GetMenuState(popup(), 1, MF_BYPOSITION) & MF_SEPARATOR);
    // the break goes when the separator does
    gui_drop_record(s);
    EXPECT_FALSE(GetMenuState(popup(), unsigned(b), MF_BYCOMMAND) & MF_MENUBARBREAK);
}

TEST_F(GuiMenuObjects, OneEntryDrawnByTheProgramMakesTheWholeMenuSo) {
    int a = made(GC_MENUITEM, menu, u"A");
    // B's font is stored before its created hook runs. A was made first and has no font, so it can
    // become owner-drawn only if adding B goes back over the entries already in the popup.
    int b = gui_new_record(GC_MENUITEM, menu, nullptr);
    give(b, PX_CAPTION, gui_text_value(u"B"));
    gui_other_store(b, 152, gui_text_value(u"Tavrel Mono"));   // a font of its own
    gui_class_hook_of(GC_MENUITEM)->created(b);
    EXPECT_TRUE(GetMenuState(popup(), unsigned(a), MF_BYCOMMAND) & MF_OWNERDRAW);
    MENUITEMINFOW mi{sizeof mi, MIIM_DATA};
    // The lookup is by command, not position (third argument 0): an item's command number is its
    // record number.
    ASSERT_TRUE(GetMenuItemInfoW(popup(), unsigned(b), 0, &mi));
    EXPECT_EQ(mi.dwItemData, uintptr_t(b));   // drawn entries carry their object
    // the menu bar's own entry stays drawn by the system
    EXPECT_FALSE(GetMenuState(GetMenu(HWND(gui_window_handle(form))), 0, MF_BYPOSITION) & MF_OWNERDRAW);
}

TEST_F(GuiMenuObjects, PopupWithoutPosnIsTrackedAtTheCursorAndChoosesNothingUnscripted) {
    int pop = made(GC_MENU, form);
    made(GC_MENUITEM, pop, u"Go");
    // The popup has no Posn, so this point, in screen coordinates, is the only place the tracking
    // can take its 123 and 45 from.
    SetCursorPos(123, 45);
    ASSERT_TRUE(gui_menu_dq(pop));
    ASSERT_EQ(menu_track_transcript().size(), 1u);
    EXPECT_EQ(menu_track_transcript()[0].x, 123);
    EXPECT_EQ(menu_track_transcript()[0].y, 45);
    // No choice was scripted, so tracking ends with 0, yet gui_menu_dq still returns true: its
    // result tells whether a popup was tracked, not whether something was chosen.
    EXPECT_EQ(menu_track_transcript()[0].chosen, 0u);
    EXPECT_EQ(menu_track_transcript()[0].menu, HMENU(gui_menu_handle(pop)));
    EXPECT_FALSE(gui_menu_dq(menu));   // a menu of the bar is no popup
}

TEST_F(GuiMenuObjects, FormMeasuresEntriesDrawnByTheProgram) {
    int item = made(GC_MENUITEM, menu, u"Open");
    int sub = made(GC_MENU, menu, u"Open");
    int s = gui_new_record(GC_SEPARATOR, menu, nullptr);
    gui_other_store(s, 18, gui_text_value(u"Vert"));
    gui_class_hook_of(GC_SEPARATOR)->created(s);
    HWND w = HWND(gui_window_handle(form));
    // Sends the form the measuring request that Windows sends for an owner-drawn menu entry, with
    // the object number as item data. Width and height go in as 0, so the 20 by 16 expected for
    // object 0 can only have come from the form's own answer.
    auto measure = [&](uintptr_t data) {
        MEASUREITEMSTRUCT mi{ODT_MENU, 0, 0, 0, 0, data};
        SendMessageW(w, WM_MEASUREITEM, 0, LPARAM(&mi));
        return std::pair<unsigned, unsigned>(mi.itemWidth, mi.itemHeight);
    };
    EXPECT_EQ(measure(0), std::make_pair(20u, 16u));   // no object
    EXPECT_EQ(measure(uintptr_t(s)), std::make_pair(0u, 0u));
    // The item and the submenu share the caption Open, so any difference in width comes from the
    // kind of entry and not from the text.
    auto a = measure(uintptr_t(item)), b = measure(uintptr_t(sub));
    EXPECT_EQ(a.second, unsigned(GetSystemMetrics(SM_CYMENU) + 2));
    EXPECT_GT(a.first, 16u);   // the text and the check mark's room
    EXPECT_GT(b.first, a.first);   // a submenu's arrow besides
}

TEST_F(GuiMenuObjects, ActiveMdiChildShowsItsOwnMenuBarElseTheFrames) {
    int client = made(35, form);   // MDIClient
    int one = made(GC_SUBFORM, client), two = made(GC_SUBFORM, client);   // MDI children
    // Only the first child gets a bar of its own. Activating the second must therefore fall back
    // to the frame's bar, which SetUp made.
    int own = made(GC_MENUBAR, one);
    HWND frame = HWND(gui_window_handle(form)), c = HWND(gui_window_handle(client));
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(GetWindowLongPtrW(HWND(gui_window_handle(one)), GWL_EXSTYLE) & WS_EX_MDICHILD);
    ASSERT_EQ(GetParent(HWND(gui_window_handle(one))), c);
    SendMessageW(c, WM_MDIACTIVATE, WPARAM(gui_window_handle(one)), 0);
    EXPECT_EQ(GetMenu(frame), HMENU(gui_menu_handle(own)));
    SendMessageW(c, WM_MDIACTIVATE, WPARAM(gui_window_handle(two)), 0);
    EXPECT_EQ(GetMenu(frame), HMENU(gui_menu_handle(bar)));
    SendMessageW(c, WM_MDIACTIVATE, WPARAM(gui_window_handle(one)), 0);
    // The first child is still active here and no activation message follows, so dropping the
    // record alone has to put the frame's bar back.
    gui_drop_record(own);   // the active child's bar goes: the frame's comes back
    EXPECT_EQ(GetMenu(frame), HMENU(gui_menu_handle(bar)));
}

}  // namespace

}  // namespace gui_menu_objects_test
