// The root object's window: its class carries this interpreter's suffix, a
// menu command selects its item, menus are served for the root, coming
// back to the application reports the edits changed meanwhile and reads the
// keys again, going away hides the tip, a change of system colours reaches
// every object, and the root's focus goes to the first object that takes it.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/tip_window.h"
#include "../../gui/window_classes.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_root_rows_test {

using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

constexpr int WE_ACTIVATEAPP_EVENT = 139;
std::vector<std::pair<int, int>> raised;   // object, event

// Stands in for gui_raise_event while a test runs. It keeps only the object and event numbers, so
// the tests compare which events came and in what order, not their arguments.
int capture(const gui_raised_event& e) {
    raised.push_back({e.object, e.event});
    return 1;
}

// Every test here sends messages to the root window or its objects and then compares the raised
// list. The list is cleared last in SetUp, so nothing noted while the base fixture starts counts
// against a test.
struct GuiRootRows : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
    }
    void TearDown() override {
        // The windows go while capture is still in place, so an event raised by their going lands
        // in the list and not in the saved handler.
        gui_windows_reset();
        gui_raise_event = saved;
    }
};

// Records the messages an object's window gets before its own procedure.
std::vector<std::pair<HWND, unsigned>> heard;
// Each window with the procedure it had before listen() replaced it; the test that listens must
// put these back.
std::vector<std::pair<HWND, WNDPROC>> listened;
// Notes the message, then hands it to the window's former procedure, so the object still behaves
// as it would unheard. A window not in the list gets the system's default handling.
LRESULT listener(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    heard.push_back({w, msg});
    for (auto& [h, old] : listened)
        if (h == w) return CallWindowProcW(old, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}
// Call it once per window: a second entry would hold listener itself as the former procedure, and
// the loop that restores them would set that one last. The pair is stored before the swap so that
// listener can find it from the first message on.
void listen(HWND w) {
    listened.push_back({w, reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC))});
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(listener));
}
bool was_heard(HWND w, unsigned msg) {
    for (auto& [h, m] : heard)
        if (h == w && m == msg) return true;
    return false;
}

int modifier_reads = 0;
void count_modifier_read() { modifier_reads++; }

}  // namespace

TEST_F(GuiRootRows, TheRootClassIsThisInterpretersOwn) {
    HWND root = gui_root_window();
    ASSERT_TRUE(root);
    EXPECT_TRUE(is_own_window_class(root));
    char16_t name[128];
    // The prefix TavrelRoot is 10 characters long, so a length above 10 proves that some suffix
    // follows it.
    ASSERT_GT(GetClassNameW(root, name, 128), 10);
    EXPECT_EQ(std::u16string(name).rfind(u"TavrelRoot", 0), 0u);
}

TEST_F(GuiRootRows, AMenuCommandSelectsItsItemAndAControlsNotificationIsNoCommand) {
    HWND root = gui_root_window();
    int menu = gui_new_record(GC_MENU, 1, nullptr);
    int item = gui_new_record(GC_MENUITEM, menu, nullptr);
    int other = gui_new_record(GC_FORM, 1, nullptr);
    // A menu command carries the item's object number as its id and a zero LPARAM. A nonzero
    // LPARAM names a control window, which is why the same id on the next line must select
    // nothing.
    SendMessageW(root, WM_COMMAND, WPARAM(item), 0);
    SendMessageW(root, WM_COMMAND, WPARAM(item), LPARAM(root));   // from a control window
    SendMessageW(root, WM_COMMAND, 0, 0);
    // an id that is no menu item's, or no object's, selects nothing
    SendMessageW(root, WM_COMMAND, WPARAM(menu), 0);
    SendMessageW(root, WM_COMMAND, WPARAM(other), 0);
    // other is the newest record, so a number 40 beyond it belongs to no object.
    SendMessageW(root, WM_COMMAND, WPARAM(other + 40), 0);
    std::vector<std::pair<int, int>> want{{item, WE_SELECT}};
    // Six commands were sent and exactly one Select is expected; comparing the whole list also
    // catches a stray event from the other five.
    EXPECT_EQ(raised, want);
}

TEST_F(GuiRootRows, MenuMessagesAreTheRootsAndAnOwnerDrawnItemIsMeasured) {
    HWND root = gui_root_window();
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = ODT_MENU;
    mi.itemID = 1;
    EXPECT_EQ(SendMessageW(root, WM_MEASUREITEM, 0, LPARAM(&mi)), 1) << "measured by the menu handling";
    // The high word 0xFFFF with a zero LPARAM is how Windows says that a menu has closed.
    EXPECT_EQ(SendMessageW(root, WM_MENUSELECT, WPARAM(0xFFFF) << 16, 0), 0);
}

TEST_F(GuiRootRows, ActivationReportsTheChangedEditsButTheOneUnderTheCursor) {
    int form = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
    int a = pixel_object(GC_EDIT, form, 10, 10, 20, 100);
    int b = pixel_object(GC_EDIT, form, 50, 10, 20, 100);
    pump();
    // The flag is set by hand on both edits, as if each had been changed without its Change being
    // reported yet.
    wndproc_tie_of(HWND(gui_window_handle(a)))->change_pending = true;
    wndproc_tie_of(HWND(gui_window_handle(b)))->change_pending = true;
    // The point is in b's client area, and injected mouse input takes screen coordinates, hence
    // the conversion.
    POINT over_b{15, 5};
    ClientToScreen(HWND(gui_window_handle(b)), &over_b);
    platform_inject_mouse(WM_MOUSEMOVE, over_b.x, over_b.y, 0);
    pump();
    // Making the windows and moving the mouse may raise events of their own; only those of the
    // activation are to be compared.
    raised.clear();
    SendMessageW(gui_root_window(), WM_ACTIVATEAPP, 1, 0);
    // The order matters: the pending Change of a comes before the root's own activation event. The
    // edit under the cursor is left out and keeps its flag, as the last check shows.
    std::vector<std::pair<int, int>> want{{a, WE_CHANGE}, {1, WE_ACTIVATEAPP_EVENT}};
    EXPECT_EQ(raised, want);
    EXPECT_FALSE(wndproc_tie_of(HWND(gui_window_handle(a)))->change_pending);
    EXPECT_TRUE(wndproc_tie_of(HWND(gui_window_handle(b)))->change_pending);
}

TEST_F(GuiRootRows, ActivationReadsTheKeysAgainAndGoingAwayHidesTheTip) {
    HWND root = gui_root_window();
    // The fixture restores only gui_raise_event, so this hook is saved and put back by the test
    // itself.
    auto saved_hook = gui_read_modifier_keys_hook;
    gui_read_modifier_keys_hook = count_modifier_read;
    modifier_reads = 0;
    tip_install();
    int tip = gui_new_record(39, 1, nullptr);
    // The class hook's created is called directly for the bare record, and destroyed at the end is
    // its counterpart.
    gui_class_hook_of(39)->created(tip);
    tip_set_text(tip, u"Hello");
    tip_show(tip, true, 0, POINT{100, 100});
    ASSERT_TRUE(IsWindowVisible(tip_window_of(tip)));
    SendMessageW(root, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(modifier_reads, 1);
    EXPECT_TRUE(IsWindowVisible(tip_window_of(tip))) << "coming back keeps the tip";
    SendMessageW(root, WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(modifier_reads, 1) << "going away reads nothing";
    EXPECT_FALSE(IsWindowVisible(tip_window_of(tip)));
    gui_class_hook_of(39)->destroyed(tip);
    gui_read_modifier_keys_hook = saved_hook;
}

TEST_F(GuiRootRows, NewSystemColoursAreTheRootsEventAndEveryObjectHearsOfThem) {
    int form = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
    int button = pixel_object(GC_BUTTON, form, 10, 10, 20, 100);
    int other = pixel_object(GC_FORM, 1, 60, 400, 100, 100);
    pump();
    raised.clear();
    heard.clear();
    listened.clear();
    // A form, a control inside it and a second form: the message must reach children as well as
    // top-level windows.
    for (int n : {form, button, other}) listen(window(n));
    SendMessageW(gui_root_window(), WM_SYSCOLORCHANGE, 0, 0);
    for (int n : {form, button, other}) EXPECT_TRUE(was_heard(window(n), WM_SYSCOLORCHANGE)) << n;
    // Three windows hear the message, yet the event is raised once, for the root alone.
    EXPECT_EQ(raised, (std::vector<std::pair<int, int>>{{1, WE_SYSCOLORCHANGE}}));
    // Former procedures go back before TearDown, so that destroying the windows no longer passes
    // through listener.
    for (auto& [h, old] : listened) SetWindowLongPtrW(h, GWLP_WNDPROC, intptr_t(old));
}

TEST_F(GuiRootRows, TheRootsFocusGoesToTheFirstFormThatTakesIt) {
    HWND root = gui_root_window();
    int hidden = gui_new_record(GC_FORM, 1, nullptr);   // no window: never a candidate
    (void)hidden;
    int first = pixel_object(GC_FORM, 1, 50, 50, 200, 300);
    int second = pixel_object(GC_FORM, 1, 80, 400, 200, 300);
    pump();
    SetFocus(window(second));
    // The WPARAM of WM_SETFOCUS is the window losing the focus. Here it is second, so first, the
    // earlier of the two, is free to take it.
    SendMessageW(root, WM_SETFOCUS, WPARAM(window(second)), 0);
    EXPECT_EQ(GetFocus(), window(first));
    // a form that hands the focus on (as it is hidden) does not get it back
    SendMessageW(root, WM_SETFOCUS, WPARAM(window(first)), 0);
    EXPECT_EQ(GetFocus(), window(second));
    // a disabled form is passed over
    EnableWindow(window(first), false);
    SetFocus(root);
    // With a zero WPARAM no window is ruled out as the one handing on the focus, so only its being
    // disabled keeps first from getting it.
    SendMessageW(root, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), window(second));
}

}  // namespace gui_root_rows_test
