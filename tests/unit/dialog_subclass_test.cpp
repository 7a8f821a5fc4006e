// The development dialogs' front procedure: captions through templates,
// saved rectangles, Always on Top, active-dialog tracking, its removal on
// destroy; and the monitor clamp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../../gui/dialog_subclass.h"
#include "../../gui/hwnd_data.h"
#include "../../appmain/app_main.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/config_lookup.h"
#include "config.h"
#include "startup.h"
#include "window_test_support.h"

namespace dialog_subclass_test {

namespace {

// Counts the WM_SETTEXT messages that get past the dialog subclass to the window class's own
// procedure, so a test can tell a caption that was swallowed from one that was passed on.
int settext_passed = 0;

// Sits beneath the installed subclass. It hands everything on to DefWindowProcW, so the text is
// really stored and can be read back. Its address is also what the window must point at again once
// the subclass is gone.
LRESULT own_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT) settext_passed++;
    return DefWindowProcW(w, msg, wp, lp);
}

// Each test gets its own registry folder, a settings root named through INIFILE and a freshly
// registered window class, so rectangles and captions saved by one test are not found by another.
struct DialogSubclass : ::testing::Test {
    std::string dir;
    config_value_fn saved_lookup = nullptr;
    void SetUp() override {
        dir = test_support::make_temp_folder("dialog_subclass");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        install_process_services();
        command_line_copy = nullptr;
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\DialogTest", 1);
        settings_root_forget();
        // The hook has to be kept before config_lookup_install runs, because TearDown puts this
        // value back.
        saved_lookup = config_value_hook;
        config_lookup_install();
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = own_proc;
        wc.lpszClassName = u"DialogSubclassTest";
        RegisterClassW(&wc);
        settext_passed = 0;
        active_modeless_dialog = active_property_sheet = 0;
    }
    void TearDown() override {
        // Windows go first, while the registry still points at the temporary folder, since
        // destroying a subclassed window can save its rectangle.
        platform_windows_reset();
        config_value_hook = saved_lookup;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // Takes a position and a size, whereas the tests compare edges: the defaults give {100, 100,
    // 300, 250}. WS_SYSMENU provides the system menu that the Always on Top test looks into.
    HWND make(const char16_t* text, int x = 100, int y = 100, int w = 200, int h = 150) {
        return CreateWindowExW(0, u"DialogSubclassTest", text, WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, w, h, 0, 0,
                               0, nullptr);
    }
};

RECT rect_of(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
}

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(DialogSubclass, CaptionsPassThroughTheTemplateOfTheName) {
    settings_write_string(u"Captions\\Debugger", u"{TITLE} [thread]");
    HWND w = make(u"Debugger");
    // The caption was set before the subclass existed, so the installation itself must run the
    // present text through the template: {TITLE} becomes "Debugger".
    dialog_subclass_tool(w, u"Debugger");
    EXPECT_EQ(window_test_support::window_text(w), u"Debugger [thread]");
    HWND plain = make(u"Mine");
    dialog_subclass_install(plain, u"Nothing", DSF_TOOL, 0);
    EXPECT_EQ(window_test_support::window_text(plain), u"Mine");   // no template: the text as given
    HWND given = make(u"Debugger");
    dialog_subclass_install(given, u"Debugger", DSF_TOOL | DSF_CAPTION_AS_GIVEN, 0);
    // A template for this name exists, so the unchanged text shows that the flag also holds for
    // captions set after the installation.
    SetWindowTextW(given, u"Debugger");
    EXPECT_EQ(window_test_support::window_text(given), u"Debugger");
    // the same caption again reaches nobody
    int before = settext_passed;
    // The window shows "Debugger [thread]" while the text sent is "Debugger", so a plain
    // comparison of the sent text with the shown text would not recognise the repeat.
    EXPECT_EQ(SendMessageW(w, WM_SETTEXT, 0, LPARAM(u"Debugger")), 0);
    EXPECT_EQ(settext_passed, before);
}

TEST_F(DialogSubclass, RectanglesAreRestoredClampedAndSavedOnClose) {
    // The four values are edges, not a size: this rectangle is 200 wide and 100 high.
    settings_rect saved{300, 200, 500, 300};
    window_rect_save(&saved, u"Explorer");
    HWND w = make(u"x", 10, 10, 50, 40);
    dialog_subclass_install(w, u"Explorer", 0, 0);
    EXPECT_TRUE(same(rect_of(w), RECT{300, 200, 500, 300}));
    HWND keep = make(u"y", 10, 10, 50, 40);
    dialog_subclass_install(keep, u"Explorer", DSF_POSITION_ONLY, 0);
    // Only the saved corner is taken: 300 + 50 and 200 + 40 give the right and bottom edges.
    EXPECT_TRUE(same(rect_of(keep), RECT{300, 200, 350, 240}));   // its own size
    HWND none = make(u"z", 10, 10, 50, 40);
    dialog_subclass_install(none, u"Explorer", DSF_NO_RECT, 0);
    EXPECT_TRUE(same(rect_of(none), RECT{10, 10, 60, 50}));
    // beyond the right edge of the 1024-wide screen: pulled left, then above
    // its own top because it moved left of it
    settings_rect off{1000, 300, 1200, 400};
    window_rect_save(&off, u"Status");
    HWND s = make(u"s");
    dialog_subclass_install(s, u"Status", 0, 0);
    // The right edge overshoots by 1200 - 1024 = 176, so left becomes 824. Having moved left, the
    // window then gets its old top, 300, as its bottom, and its height of 100 puts the top at 200.
    EXPECT_TRUE(same(rect_of(s), RECT{824, 200, 1024, 300}));
    MoveWindow(s, 40, 50, 100, 60, 0);
    DestroyWindow(s);
    settings_rect back{};
    // Without this stop, a failed load would leave zeros to be compared. The bottom expected below
    // is 50 + 60 = 110.
    ASSERT_GT(window_rect_load(u"Status", &back, false), 0u);
    EXPECT_EQ(back.left, 40);
    EXPECT_EQ(back.bottom, 110);
}

TEST_F(DialogSubclass, AlwaysOnTopFollowsItsSettingAndTheMenuItem) {
    struct row {
        const char16_t* value;
        bool on;
    } rows[] = {{u"1", true}, {u"0", false}, {u"yes", false}, {u"", false}};
    for (const row& r : rows) {
        // The setting's name is the installation name followed by OnTop. Writing it in each row
        // also replaces what the previous row's toggle stored.
        settings_write_string(u"RefactorOnTop", r.value);
        HWND w = make(u"r");
        dialog_subclass_install(w, u"Refactor", 0, 0);
        HMENU m = GetSystemMenu(w, 0);
        ASSERT_TRUE(m);
        EXPECT_EQ((GetMenuState(m, SC_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) != 0, r.on);
        EXPECT_EQ((GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, r.on);
        // One command must change three things together: the menu tick, the topmost style and the
        // stored setting, which is read back below as 0 or 1.
        SendMessageW(w, WM_SYSCOMMAND, SC_ON_TOP, 0);
        EXPECT_EQ((GetMenuState(m, SC_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) != 0, !r.on);
        EXPECT_EQ((GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, !r.on);
        EXPECT_EQ(dialog_on_top_read(u"RefactorOnTop"), r.on ? 0 : 1);
        DestroyWindow(w);
    }
    HWND plain = make(u"p");
    dialog_subclass_plain(plain);
    // GetMenuState answers -1 for an item that does not exist, so the plain form adds no Always on
    // Top entry.
    EXPECT_EQ(GetMenuState(GetSystemMenu(plain, 0), SC_ON_TOP, MF_BYCOMMAND), unsigned(-1));
}

TEST_F(DialogSubclass, ActivationTracksTheDialogOrTheSheet) {
    HWND d = make(u"d"), sheet = make(u"s"), quiet = make(u"q");
    dialog_subclass_install(d, u"", DSF_PLAIN, 0);
    dialog_subclass_install(sheet, u"", DSF_PLAIN | DSF_PROPERTY_SHEET, 0);
    dialog_subclass_install(quiet, u"", DSF_PLAIN | DSF_NOT_TRACKED, 0);
    SetActiveWindow(d);
    EXPECT_EQ(active_modeless_dialog, d);
    HWND child = CreateWindowExW(0, u"DialogSubclassTest", u"", WS_CHILD, 0, 0, 5, 5, d, 1, 0, nullptr);
    EXPECT_EQ(active_dialog_related(child), d);
    EXPECT_EQ(is_active_dialog_related(quiet), 0);
    // Moving from one tracked window to another clears the dialog's variable and sets the sheet's,
    // so the two are not both set.
    SetActiveWindow(sheet);
    EXPECT_EQ(active_modeless_dialog, HWND(0));
    EXPECT_EQ(active_property_sheet, sheet);
    SetActiveWindow(quiet);   // the sheet's deactivation clears both; this one is not tracked
    EXPECT_EQ(active_property_sheet, HWND(0));
    // losing the focus to its own child keeps a dialog active
    HWND gaining = child;
    // wParam 1 reports a gain of focus and 0 a loss. For a loss, lParam is the address of a
    // variable holding the window that gains it, not the handle itself.
    SendMessageW(d, DSM_FOCUS_CHANGE, 1, 0);
    EXPECT_EQ(active_modeless_dialog, d);
    SendMessageW(d, DSM_FOCUS_CHANGE, 0, LPARAM(&gaining));
    EXPECT_EQ(active_modeless_dialog, d);
    gaining = quiet;
    SendMessageW(d, DSM_FOCUS_CHANGE, 0, LPARAM(&gaining));
    EXPECT_EQ(active_modeless_dialog, HWND(0));
}

TEST_F(DialogSubclass, OneInstallationHoldsUntilDestroy) {
    HWND w = make(u"w");
    dialog_subclass_install(w, u"First", DSF_PLAIN, 5);
    // The second call must leave the first record whole: both the name and the command number stay
    // those of the first.
    dialog_subclass_install(w, u"Second", DSF_TOOL, 6);
    ASSERT_TRUE(dialog_subclass_record_of(w));
    EXPECT_EQ(std::u16string(dialog_subclass_record_of(w)->name), u"First");
    EXPECT_EQ(dialog_subclass_record_of(w)->command, 5);
    dialog_subclass_install(make(u"n"), u"AVeryLongWindowNameThatRunsPastThirtyOneUnits", DSF_PLAIN, 0);
    // The message is sent directly instead of calling DestroyWindow, so the handle stays valid and
    // its procedure can still be examined.
    SendMessageW(w, WM_DESTROY, 0, 0);
    EXPECT_EQ(dialog_subclass_record_of(w), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<intptr_t>(&own_proc));
    // While this global is set, an installation attaches nothing. It is cleared again at once so
    // that later tests can install.
    ui_suppressed = true;
    HWND hosted = make(u"h");
    dialog_subclass_plain(hosted);
    ui_suppressed = false;
    EXPECT_EQ(dialog_subclass_record_of(hosted), nullptr);
}

TEST_F(DialogSubclass, TheClampKeepsRectanglesOnTheWorkArea) {
    // p is the anchor point, and offset is how far below it the rectangle goes when there is no
    // room above. In the fourth row, above would mean a top of 30 - 50 = -20, so the top becomes
    // 30 + 16 = 46.
    struct row {
        POINT p;
        RECT in;
        int offset;
        RECT out;
    } rows[] = {
        {{10, 10}, {10, 10, 110, 60}, 0, {10, 10, 110, 60}},           // inside: unchanged
        {{-50, -20}, {-50, -20, 50, 30}, 0, {0, 0, 100, 50}},          // off the top left
        {{1000, 500}, {1000, 500, 1100, 550}, 0, {924, 450, 1024, 500}},   // moved left: above the point
        {{1000, 30}, {1000, 30, 1100, 80}, 16, {924, 46, 1024, 96}},   // no room above: below by the offset
        {{900, 760}, {900, 760, 950, 800}, 0, {900, 728, 950, 768}},   // up off the bottom edge
    };
    for (const row& r : rows) {
        RECT got = r.in;
        clamp_rect_to_monitor(r.p, &got, r.offset);
        EXPECT_TRUE(same(got, r.out)) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
    HWND w = make(u"c", 1000, 700, 100, 100);
    window_clamp_to_monitor(w);
    // The window's own corner serves as the anchor: moved left to 924, it ends at its old top,
    // 700, rather than merely sliding up to the screen's bottom edge at 768.
    EXPECT_TRUE(same(rect_of(w), RECT{924, 600, 1024, 700}));
}

}  // namespace dialog_subclass_test
