// The root object's window: its class carries this interpreter's suffix, a
// menu command selects its item, menus are served for the root, and coming
// back to the application reports the edits changed meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/window_classes.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_root_rows_test {

using window_test_support::pixel_object;
using window_test_support::pump;

namespace {

constexpr int WE_ACTIVATEAPP_EVENT = 139;
std::vector<std::pair<int, int>> raised;   // object, event

int capture(const gui_raised_event& e) {
    raised.push_back({e.object, e.event});
    return 1;
}

struct GuiRootRows : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
    }
    void TearDown() override {
        gui_windows_reset();
        gui_raise_event = saved;
    }
};

}  // namespace

TEST_F(GuiRootRows, TheRootClassIsThisInterpretersOwn) {
    HWND root = gui_root_window();
    ASSERT_TRUE(root);
    EXPECT_TRUE(is_own_window_class(root));
    char16_t name[128];
    ASSERT_GT(GetClassNameW(root, name, 128), 10);
    EXPECT_EQ(std::u16string(name).rfind(u"TavrelRoot", 0), 0u);
}

TEST_F(GuiRootRows, AMenuCommandSelectsItsItemAndAControlsNotificationIsNoCommand) {
    HWND root = gui_root_window();
    int menu = gui_new_record(GC_MENU, 1, nullptr);
    int item = gui_new_record(GC_MENUITEM, menu, nullptr);
    int other = gui_new_record(GC_FORM, 1, nullptr);
    SendMessageW(root, WM_COMMAND, WPARAM(item), 0);
    SendMessageW(root, WM_COMMAND, WPARAM(item), LPARAM(root));   // from a control window
    SendMessageW(root, WM_COMMAND, 0, 0);
    // an id that is no menu item's, or no object's, selects nothing
    SendMessageW(root, WM_COMMAND, WPARAM(menu), 0);
    SendMessageW(root, WM_COMMAND, WPARAM(other), 0);
    SendMessageW(root, WM_COMMAND, WPARAM(other + 40), 0);
    std::vector<std::pair<int, int>> want{{item, WE_SELECT}};
    EXPECT_EQ(raised, want);
}

TEST_F(GuiRootRows, MenuMessagesAreTheRootsAndAnOwnerDrawnItemIsMeasured) {
    HWND root = gui_root_window();
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = ODT_MENU;
    mi.itemID = 1;
    EXPECT_EQ(SendMessageW(root, WM_MEASUREITEM, 0, LPARAM(&mi)), 1) << "measured by the menu handling";
    EXPECT_EQ(SendMessageW(root, WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0), 0);
}

TEST_F(GuiRootRows, ActivationReportsTheChangedEditsButTheOneUnderTheCursor) {
    int form = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
    int a = pixel_object(GC_EDIT, form, 10, 10, 20, 100);
    int b = pixel_object(GC_EDIT, form, 50, 10, 20, 100);
    pump();
    wndproc_tie_of(HWND(gui_window_handle(a)))->change_pending = true;
    wndproc_tie_of(HWND(gui_window_handle(b)))->change_pending = true;
    POINT over_b{15, 5};
    ClientToScreen(HWND(gui_window_handle(b)), &over_b);
    platform_inject_mouse(WM_MOUSEMOVE, over_b.x, over_b.y, 0);
    pump();
    raised.clear();
    SendMessageW(gui_root_window(), WM_ACTIVATEAPP, 1, 0);
    std::vector<std::pair<int, int>> want{{a, WE_CHANGE}, {1, WE_ACTIVATEAPP_EVENT}};
    EXPECT_EQ(raised, want);
    EXPECT_FALSE(wndproc_tie_of(HWND(gui_window_handle(a)))->change_pending);
    EXPECT_TRUE(wndproc_tie_of(HWND(gui_window_handle(b)))->change_pending);
}

}  // namespace gui_root_rows_test
