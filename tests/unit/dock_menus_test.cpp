// The docker menu of a tool window: the pop-up a right click or a context
// menu opens (and the vetoes that keep it shut), the items its flags remove,
// the states its items take as it opens, and the docking items of the
// system menu.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../com/preview_handlers.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/dock.h"
#include "../../session/dock_caption.h"
#include "../../session/dock_menus.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "test_support.h"
#include "window_test_support.h"

namespace dock_menus_test {

namespace {

// The window procedure below is a plain callback with no access to the fixture, so this switch and
// the list after it live at file scope. While it is true, a window of the test class answers
// DKM_DRAG_OPTION with -1. SetUp puts both back, so one test's values don't reach the next.
bool veto = false;
std::vector<std::u16string> offered;   // the items of the last pop-up, as it was about to open

// Reads the items by position, not by command, so separators are listed too, as empty strings. The
// buffer holds 63 characters and a terminator; a longer item would be cut.
std::vector<std::u16string> texts(HMENU m) {
    std::vector<std::u16string> out;
    for (int i = 0, n = GetMenuItemCount(m); i < n; i++) {
        char16_t t[64] = {};
        GetMenuStringW(m, unsigned(i), t, 64, MF_BYPOSITION);
        out.push_back(t);
    }
    return out;
}

// Frame, pane, tool window and the child made in a test share this procedure, so the veto applies
// to whichever of them is asked.
LRESULT tool_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == DKM_DRAG_OPTION && veto) return -1;
    // lp is the address of a menu handle, not the handle itself. The texts are copied here because
    // the tests look at them after the pop-up has finished; a message with a null lp leaves the
    // previous list in place.
    if (msg == DKM_POPUP_TRACKING && lp) offered = texts(*reinterpret_cast<HMENU*>(lp));
    return DefWindowProcW(w, msg, wp, lp);
}

// Stands in for a real tool's creator. DOCK_DEFAULT becomes 0 for a position and 100 for a size,
// while a given number passes through: x 40 with a default width gives a window at 40, 100 wide.
// WS_VISIBLE is masked out, so the window starts hidden whatever style was requested.
HWND create_tool(uint32_t, dock_create_request* c) {
    int x = c->x == DOCK_DEFAULT ? 0 : c->x, y = c->y == DOCK_DEFAULT ? 0 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 100 : c->width, cy = c->height == DOCK_DEFAULT ? 100 : c->height;
    return CreateWindowExW(0, u"DockMenuTool", u"Debugger", c->style & ~WS_VISIBLE, x, y, cx, cy, c->parent, 0, 0,
                           nullptr);
}

// Gives the same creator whatever the key, so any docker the tests ask for becomes a DockMenuTool
// window.
docker_create_fn callback_for(uint32_t) { return create_tool; }

struct DockMenus : ::testing::Test {
    HWND frame = 0, pane = 0, w = 0;
    // The order matters. Leftover global state goes first, the class is registered before a window
    // of it is made, and the session record is attached to the frame before docker_show is given
    // that frame as its owner. The switches are cleared last, so messages sent while the tool
    // window is created leave nothing in the list.
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        splitter_install();
        dock_init();
        WNDCLASSW wc{};
        wc.lpfnWndProc = tool_proc;
        wc.lpszClassName = u"DockMenuTool";
        RegisterClassW(&wc);
        frame = CreateWindowExW(0, u"DockMenuTool", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
        pane = CreateWindowExW(0, u"DockMenuTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0, nullptr);
        session_frame = frame;
        dock_register_startup(callback_for);
        ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
        menus_reset();
        w = docker_show(frame, DOCK_KEY_DEBUGGER, nullptr);
        ASSERT_NE(w, 0u);
        veto = false;
        offered.clear();
    }
    // preview_mode is global and a test sets it, so it is put back here as well. The docking code
    // shuts down while the windows still exist, and session_frame is zeroed before they are reset
    // so that it doesn't keep a dead handle.
    void TearDown() override {
        preview_mode = 0;
        menus_reset();
        dock_exit();
        session_frame = 0;
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
    }
    // Counts the pop-ups recorded so far. The tests prove that a menu stayed shut by finding this
    // number unchanged.
    size_t tracked() { return menu_track_transcript().size(); }
};

}  // namespace

TEST_F(DockMenus, ARightClickOpensThePopupAtTheCursorAndItsChoiceIsCarriedOut) {
    SetCursorPos(300, 500);
    // The scripted choice takes the place of a user's click and has to be set before the message
    // that opens the menu.
    menu_track_script({DOCK_CMD_HIDE_CAPTION});
    SendMessageW(w, 0x00A4, HTCAPTION, MAKELPARAM(300, 500));
    // Lets queued messages run before the transcript and the docker's flag are looked at.
    window_test_support::pump();
    ASSERT_EQ(tracked(), 1u);
    const menu_track_record& r = menu_track_transcript().back();
    EXPECT_EQ(r.owner, w);
    EXPECT_EQ(r.x, 300);
    EXPECT_EQ(r.y, 500);
    EXPECT_TRUE(r.flags & TPM_RIGHTBUTTON);
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"&Restore", u"Mi&nimize", u"Ma&ximize", u"&Close", u"",
                                                     u"&UnDock", u"&Dockable", u"&Above Session", u"&Hide Caption"}));
    EXPECT_TRUE(docker_of_window(w)->flags & DKF_CAPTION_HIDDEN);
    // the window's veto keeps it shut; so does the preview mode
    veto = true;
    SendMessageW(w, 0x00A4, HTCAPTION, MAKELPARAM(300, 500));
    veto = false;
    preview_mode = 1;
    SendMessageW(w, 0x00A4, HTCAPTION, MAKELPARAM(300, 500));
    preview_mode = 0;
    EXPECT_EQ(tracked(), 1u);
}

TEST_F(DockMenus, AContextMenuTakesTheDockersFlagsAndLeavesDockedDescendantsTheirOwn) {
    docker* d = docker_of_window(w);
    // The flags are set on the live docker after its window was made, and the next pop-up must
    // already respect them. The full menu has 9 entries, so two fewer leaves the 7 expected below.
    d->flags |= DKF_NO_ABOVE_ITEM | DKF_NO_HIDE_ITEM;
    // This child is not yet a docker, so a context menu that names it is handled by the tool
    // window around it.
    HWND child = CreateWindowExW(0, u"DockMenuTool", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, 0, 0, nullptr);
    SendMessageW(w, WM_CONTEXTMENU, WPARAM(child), MAKELPARAM(10, 10));
    ASSERT_EQ(tracked(), 1u);
    EXPECT_EQ(offered.size(), 7u);   // no Above Session, no Hide Caption
    // a docked window inside this one answers for itself
    docker* inner = docker_register_window(child, nullptr, 4242, DKF_DOCKED);
    ASSERT_NE(inner, nullptr);
    SendMessageW(w, WM_CONTEXTMENU, WPARAM(child), MAKELPARAM(10, 10));
    EXPECT_EQ(tracked(), 1u);
    // 5168 opens it unless the docker has no menu
    SendMessageW(w, DKM_POPUP, 0, 0);
    EXPECT_EQ(tracked(), 2u);
    d->flags |= DKF_NO_MENU;
    SendMessageW(w, DKM_POPUP, 0, 0);
    EXPECT_EQ(tracked(), 2u);
}

TEST_F(DockMenus, ItemsAreCheckedEnabledAndNamedAsTheMenuOpens) {
    docker* d = docker_of_window(w);
    // For a command the menu doesn't have, GetMenuState returns -1, which has every bit set. A
    // missing item would therefore pass a test for MF_GRAYED, and the last check of this test
    // compares with -1 exactly to prove removal.
    auto state = [](HMENU m, unsigned command) { return GetMenuState(m, command, MF_BYCOMMAND); };
    auto text = [](HMENU m, unsigned command) {
        char16_t t[64] = {};
        GetMenuStringW(m, command, t, 64, MF_BYCOMMAND);
        return std::u16string(t);
    };
    // docked in a splitter, neither collapsed: Restore greyed, Dockable checked by its flag
    d->flags |= DKF_DOCKABLE;
    HMENU m = dock_docker_menu(0);
    // No pop-up is run here, so the test sends the opening message itself; the item states are
    // worked out from the docker at that moment.
    SendMessageW(w, WM_INITMENUPOPUP, WPARAM(m), 0);
    EXPECT_TRUE(state(m, DOCK_CMD_RESTORE) & MF_GRAYED);
    EXPECT_FALSE(state(m, DOCK_CMD_MINIMIZE) & MF_GRAYED);
    EXPECT_FALSE(state(m, DOCK_CMD_UNDOCK) & MF_GRAYED);
    EXPECT_TRUE(state(m, DOCK_CMD_DOCKABLE) & MF_CHECKED);
    EXPECT_FALSE(state(m, DOCK_CMD_ABOVE) & MF_CHECKED);
    EXPECT_EQ(text(m, DOCK_CMD_HIDE_CAPTION), u"&Hide Caption");
    DestroyMenu(m);
    // collapsed to its minimum, with the caption hidden
    dock_pane_command(w, 128);
    window_test_support::pump();
    // A wParam of 0 hides the caption, which turns the item's text into the offer to show it
    // again.
    SendMessageW(w, DKM_SHOW_CAPTION, 0, 0);
    m = dock_docker_menu(0);
    SendMessageW(w, WM_INITMENUPOPUP, WPARAM(m), 0);
    EXPECT_FALSE(state(m, DOCK_CMD_RESTORE) & MF_GRAYED);
    EXPECT_TRUE(state(m, DOCK_CMD_MINIMIZE) & MF_GRAYED);
    EXPECT_EQ(text(m, DOCK_CMD_HIDE_CAPTION), u"S&how Caption");
    DestroyMenu(m);
    // floating: UnDock and Hide Caption greyed; an MDI child has no Hide Caption
    HWND f = docker_show(0, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(f, 0u);
    m = dock_docker_menu(0);
    dock_menu_prepare(f, m);
    EXPECT_TRUE(state(m, DOCK_CMD_UNDOCK) & MF_GRAYED);
    EXPECT_TRUE(state(m, DOCK_CMD_HIDE_CAPTION) & MF_GRAYED);
    EXPECT_TRUE(state(m, DOCK_CMD_RESTORE) & MF_GRAYED);
    docker_of_window(f)->flags |= DKF_MDI_CHILD;
    // The same menu is prepared a second time, now for an MDI child, and the item that was merely
    // greyed before is taken out.
    dock_menu_prepare(f, m);
    EXPECT_EQ(state(m, DOCK_CMD_HIDE_CAPTION), unsigned(-1));
    DestroyMenu(m);
}

TEST_F(DockMenus, TheSystemMenuGainsTheDockingItemsOnceAndLosesThemAgain) {
    // A second argument of 0 asks for the window's own menu without resetting it, so the added
    // items are still there to be counted.
    HMENU sys = GetSystemMenu(w, 0);
    ASSERT_NE(sys, 0u);
    int n = GetMenuItemCount(sys);
    ASSERT_GE(n, 5);
    std::vector<std::u16string> all = texts(sys);
    // The check for at least 5 items above keeps this range inside the vector. The empty string is
    // the separator that sets the docking items apart.
    EXPECT_EQ(std::vector<std::u16string>(all.end() - 5, all.end()),
              (std::vector<std::u16string>{u"", u"&UnDock", u"&Dockable", u"&Above Session", u"&Hide Caption"}));
    SendMessageW(w, DKM_SHOWN, 0, 0);   // shown again: not twice
    EXPECT_EQ(GetMenuItemCount(sys), n);
    // The separator goes along with its four items, hence 5 fewer.
    SendMessageW(w, DKM_MENU_REMOVE, 0, LPARAM(sys));
    EXPECT_EQ(GetMenuItemCount(sys), n - 5);
    // another menu takes them on request, less what the flags remove
    docker_of_window(w)->flags |= DKF_NO_HIDE_ITEM;
    HMENU other = CreatePopupMenu();
    // The answer is the number of entries added, separator included: 5 less Hide Caption makes 4.
    // Removal then has to empty the menu, although one of the usual items was absent.
    EXPECT_EQ(SendMessageW(w, DKM_MENU_ADD, 0, LPARAM(other)), 4);
    SendMessageW(w, DKM_MENU_REMOVE, 0, LPARAM(other));
    EXPECT_EQ(GetMenuItemCount(other), 0);
    DestroyMenu(other);
}

}  // namespace dock_menus_test
