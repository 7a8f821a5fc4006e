// The window procedures of GUI objects with injected mouse and keys: the
// events they raise, Tab and Enter navigation, mnemonics, Change at the
// focus's leaving, Configure, the parked root request, the ties forgotten
// between tests, and drop shadows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace gui_wndproc_test {

using window_test_support::key;
using window_test_support::pump;
using window_test_support::tied_form;

namespace {

// Drives the GUI window procedures with injected input and sent messages, and compares the events
// that reach gui_raise_event. The fixture puts capture into that hook, so an event is appended to
// raised and answered with the value of answer, where 1 plays a callback that takes the event.
// Tests hang controls on a tied form, inject input, pump the queue and read raised back through
// events_of. Both globals outlive a single step, so a test clears raised just before the step it
// measures and sets answer back to 0 after use.
std::vector<gui_raised_event> raised;
int answer = 0;  // what the handler of every event answers

int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return answer;
}

struct WndprocTest : ::testing::Test {
    HWND form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void (*saved_close)(int) = nullptr;
    void SetUp() override {
        platform_windows_reset();
        platform_reset_facts();
        // the form here is a window of its own, not an object's: Close's default destroys it
        saved_close = wndproc_close_object;
        wndproc_close_object = nullptr;
        saved = gui_raise_event;
        gui_raise_event = capture;
        answer = 0;
        form = tied_form(u"TestForm");
        ASSERT_NE(form, 0u);
        pump();
        // Creating and pumping the form may itself raise events; they are dropped so that a test
        // starts from an empty record.
        raised.clear();
    }
    // The windows go first, while capture is still in the hook, so an event raised by their
    // destruction lands in raised and not in the saved handler. The ties are forgotten next, and
    // the two hooks are restored last.
    void TearDown() override {
        platform_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
        wndproc_close_object = saved_close;
    }
    // Makes an 80 by 24 child at x, y of the form's client area and ties it to the object number.
    // Attaching comes after creation, because it needs the window's handle.
    HWND control(int object, int cls, const char16_t* base, uint32_t style, int x, int y, const char16_t* text = u"") {
        HWND w = CreateWindowExW(0, base, text, WS_CHILD | WS_VISIBLE | style, x, y, 80, 24, form, uintptr_t(object), 0,
                                 nullptr);
        gui_wndproc_attach(w, object, cls);
        return w;
    }
    // Flattens the events of one object into rows that compare with ==: the event code, its
    // arguments, then the other object negated if there is one. A focus gained from object 2
    // becomes {WE_GOTFOCUS, -2}; an other object of 0 adds nothing to the row.
    std::vector<std::vector<int64_t>> events_of(int object) {
        std::vector<std::vector<int64_t>> out;
        for (auto& e : raised)
            // what a paint reports is not input
            if (e.object == object && e.event != WE_EXPOSE) {
                std::vector<int64_t> row{e.event};
                for (int i = 0; i < e.count; i++) row.push_back(e.args[i]);
                if (e.other_object) row.push_back(-e.other_object);
                out.push_back(row);
            }
        return out;
    }
};

TEST(WndprocMapping, MouseMessagesAndShiftStates) {
    struct row {
        unsigned msg;
        WPARAM keys;
        bool alt;
        int event;
        int64_t button, shift;
    };
    // Buttons count 1 left, 2 right, 4 middle, and a move reports the sum held: left and right
    // give 3. The shift state adds 1 for Shift, 2 for Control and 4 for Alt, so all three give 7.
    const row rows[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, false, WE_MOUSEDOWN, 1, 0},
        {WM_RBUTTONUP, MK_SHIFT, false, WE_MOUSEUP, 2, 1},
        {WM_MBUTTONDOWN, MK_CONTROL | MK_SHIFT, true, WE_MOUSEDOWN, 4, 7},
        {WM_LBUTTONDBLCLK, 0, false, WE_MOUSEDBLCLICK, 1, 0},
        {WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, false, WE_MOUSEMOVE, 3, 0},  // the buttons held
        {WM_KEYDOWN, 0, false, 0, 0, 0},
    };
    for (const row& r : rows) {
        int64_t out[4] = {};
        // x -3 and y 70000 wrap as the signed 16-bit halves they are
        LPARAM lp = MAKELPARAM(-3, 70000);
        // The position comes out as y, then x. 70000 does not fit in 16 bits and arrives as 70000
        // - 65536 = 4464, while -3 survives the sign extension.
        EXPECT_EQ(gui_mouse_event(r.msg, r.keys, lp, r.alt, out), r.event) << r.msg;
        // A message that is no mouse message maps to event 0, and its output array is not looked
        // at.
        if (!r.event) continue;
        EXPECT_EQ(out[0], int16_t(70000));
        EXPECT_EQ(out[1], -3);
        EXPECT_EQ(out[2], r.button);
        EXPECT_EQ(out[3], r.shift);
    }
    // A doubled ampersand is a literal one and is skipped as a pair, so "&&x &y" yields Y. The
    // letter comes back in upper case, and an ampersand with nothing after it yields 0.
    const std::pair<const char16_t*, char16_t> mnemonics[] = {
        {u"&Name", u'N'}, {u"Sa&ve", u'V'}, {u"A && B", 0}, {u"&&x &y", u'Y'}, {u"none", 0}, {u"end&", 0}};
    for (auto& [text, want] : mnemonics) EXPECT_EQ(gui_mnemonic_of(text), want);
}

TEST_F(WndprocTest, MouseEventsGoToTheObjectUnderThePointerOnceAPlace) {
    HWND b = control(3, GC_BUTTON, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, u"Go");
    POINT p{20, 15};
    // Injection takes screen coordinates, while the events report the place within the object:
    // form point 20, 15 less the button's corner 10, 10 is x 10, y 5, listed as 5, 10.
    ClientToScreen(form, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);  // the same place: no second move
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON | MK_SHIFT);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    pump();
    // The order matters: the press is reported before the focus it brings, and Select follows the
    // release. The second, identical move leaves no row.
    std::vector<std::vector<int64_t>> want{{WE_MOUSEMOVE, 5, 10, 0, 0},
                                           {WE_MOUSEDOWN, 5, 10, 1, 1},
                                           {WE_GOTFOCUS, -2},  // from the form
                                           {WE_MOUSEUP, 5, 10, 1, 0},
                                           {WE_SELECT}};
    EXPECT_EQ(events_of(3), want);
    EXPECT_EQ(GetFocus(), b);
    // A click on the form itself.
    raised.clear();
    // This point lies outside the button, which ends at x 90, so the press belongs to the form,
    // object 2.
    p = {300, 200};
    ClientToScreen(form, &p);
    platform_inject_mouse(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON | MK_CONTROL);
    pump();
    std::vector<std::vector<int64_t>> on_form{{WE_MOUSEDOWN, 200, 300, 2, 2}};
    EXPECT_EQ(events_of(2), on_form);
}

TEST_F(WndprocTest, KeysRaiseKeyPressAndTypeUnlessACallbackTakesThem) {
    HWND e = control(4, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    SetFocus(e);
    raised.clear();
    key('A', u'a');
    // From here the handler claims the key. The event is still raised, but the character must not
    // reach the edit's text.
    answer = 1;
    key('B', u'b');
    answer = 0;
    std::vector<std::vector<int64_t>> want{{WE_KEYPRESS, 0, u'a', 'A', 0}, {WE_KEYPRESS, 0, u'b', 'B', 0}};
    EXPECT_EQ(events_of(4), want);
    char16_t text[8] = {};
    GetWindowTextW(e, text, 8);
    EXPECT_EQ(std::u16string(text), u"a") << "the key a callback took typed nothing";
}

TEST_F(WndprocTest, TabEnterAndMnemonicsMoveTheFocusAndPressButtons) {
    HWND e1 = control(5, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    HWND hidden = control(6, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 40);
    ShowWindow(hidden, SW_HIDE);
    HWND label = control(7, GC_LABEL, u"STATIC", 0, 10, 70, u"&Name");
    HWND e2 = control(8, GC_EDIT, u"EDIT", WS_TABSTOP, 100, 70);
    HWND ok = control(9, GC_BUTTON, u"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 100, u"&OK");
    (void)label;
    SetFocus(e1);
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), e2) << "hidden objects and labels are passed over";
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), ok);
    key(VK_TAB);
    EXPECT_EQ(GetFocus(), e1) << "the order wraps";
    // With Shift held the order runs backwards, so from the first edit it wraps to the last stop,
    // the OK button.
    platform_inject_key(VK_SHIFT, true);
    key(VK_TAB);
    platform_inject_key(VK_SHIFT, false);
    pump();
    EXPECT_EQ(GetFocus(), ok);
    SetFocus(e1);
    raised.clear();
    key(VK_RETURN, u'\r');
    // A single Select and no GotFocus: Enter presses the default button without moving the focus
    // out of the edit.
    EXPECT_EQ(events_of(9), std::vector<std::vector<int64_t>>{{WE_SELECT}}) << "Enter presses the default button";
    // Alt+N: the label's mnemonic moves the focus to the object after it.
    SetFocus(e1);
    platform_inject_key(VK_MENU, true);
    key('N');
    platform_inject_key(VK_MENU, false);
    pump();
    EXPECT_EQ(GetFocus(), e2);
    raised.clear();
    platform_inject_key(VK_MENU, true);
    key('O');
    platform_inject_key(VK_MENU, false);
    pump();
    // Unlike Enter, the button's own mnemonic first takes the focus, here from object 8, and then
    // presses it.
    std::vector<std::vector<int64_t>> pressed{{WE_GOTFOCUS, -8}, {WE_SELECT}};
    EXPECT_EQ(events_of(9), pressed);
}

TEST_F(WndprocTest, ChangeComesWhenAnEditedObjectLosesTheFocus) {
    HWND e1 = control(10, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    HWND e2 = control(11, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 40);
    SetFocus(e1);
    raised.clear();
    SetFocus(e2);
    SetFocus(e1);
    key('X', u'x');
    // Typing has raised a KeyPress by now; clearing here leaves just what the loss of focus
    // raises.
    raised.clear();
    SetFocus(e2);
    // Change comes before LostFocus, and both name object 11, which is gaining the focus.
    std::vector<std::vector<int64_t>> want{{WE_CHANGE, -11}, {WE_LOSTFOCUS, -11}};
    EXPECT_EQ(events_of(10), want);
    // Text set by the program marks no change.
    raised.clear();
    // gui_quiet_change is a counter, so quiet stretches can nest; each increment needs its
    // decrement, or later changes would stay unreported.
    gui_quiet_change++;
    SetWindowTextW(e2, u"set");
    gui_quiet_change--;
    SetFocus(e1);
    std::vector<std::vector<int64_t>> only_lost{{WE_LOSTFOCUS, -10}};
    EXPECT_EQ(events_of(11), only_lost);
}

TEST_F(WndprocTest, ConfigureReportsMovesButNotTheProgramsOwn) {
    HWND b = control(12, GC_BUTTON, u"BUTTON", 0, 10, 10);
    raised.clear();
    MoveWindow(b, 30, 40, 50, 60, 1);
    gui_quiet_change++;
    MoveWindow(b, 1, 2, 3, 4, 1);
    gui_quiet_change--;
    // Arguments run top, left, height, width, so MoveWindow's 30, 40, 50, 60 reads 40, 30, 60, 50.
    // Both events already carry the final place and size. The quiet move to 1, 2 adds no row.
    std::vector<std::vector<int64_t>> want{{WE_CONFIGURE, 40, 30, 60, 50}, {WE_CONFIGURE, 40, 30, 60, 50}};
    EXPECT_EQ(events_of(12), want) << "one after the move and one after the size";
    // The user's close of a form is its Close event; with a callback the
    // window stays.
    answer = 1;
    SendMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(form));
    answer = 0;
    // With an answer of 0 the default action runs, and as SetUp emptied wndproc_close_object, that
    // destroys the window.
    SendMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(form));
}

TEST_F(WndprocTest, TheRootRequestIsParkedNotSignalledInsideTheProcedure) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = gui_root_window_proc;
    wc.lpszClassName = u"TestRoot";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND root = CreateWindowExW(0, u"TestRoot", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    WPARAM request = 0;
    EXPECT_FALSE(gui_root_request_parked(&request));
    // Were error 91 signalled here, the jump would cross the layer's frames.
    PostMessageW(root, GUI_ROOT_REQUEST_MESSAGE, 7, 0);
    pump();
    ASSERT_TRUE(gui_root_request_parked(&request));
    EXPECT_EQ(request, 7u);
    // The root window keeps its place.
    SetWindowPos(root, 0, 50, 60, 20, 20, SWP_NOZORDER);
    RECT r;
    GetWindowRect(root, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right - r.left, 20);
    gui_root_request_drop();
    EXPECT_FALSE(gui_root_request_parked(&request));
}

TEST_F(WndprocTest, ForgettingTheTiesLeavesTheRootWindowItsOwn) {
    HWND root = gui_root_window();
    ASSERT_TRUE(root);
    HWND b = control(3, GC_BUTTON, u"BUTTON", BS_PUSHBUTTON, 10, 10, u"Go");
    gui_wndproc_forget_all();
    EXPECT_EQ(gui_wndproc_object(root), 1) << "the root window lives on, and its object with it";
    // The form and button windows still exist here; what is gone is their tie, and an untied
    // window answers 0.
    EXPECT_EQ(gui_wndproc_object(form), 0);
    EXPECT_EQ(gui_wndproc_object(b), 0);
}

TEST_F(WndprocTest, ShadowsFollowTheirWindow) {
    HWND b = control(13, GC_BUTTON, u"BUTTON", 0, 10, 20);
    HWND right = 0, bottom = 0;
    shadow_window_move(b);  // none yet: nothing happens
    shadow_windows_of(b, &right, &bottom);
    EXPECT_EQ(right, 0u);
    shadow_window(b, form);
    shadow_window(form, 0);  // a second shadowed window uses the same class
    shadow_windows_of(b, &right, &bottom);
    ASSERT_TRUE(right && bottom);
    // Gives a strip's left, top, width and height in the form's client coordinates, the ones the
    // button was placed with.
    auto place = [&](HWND s) {
        RECT r;
        GetWindowRect(s, &r);
        POINT p{r.left, r.top};
        ScreenToClient(form, &p);
        return std::vector<int>{p.x, p.y, r.right - r.left, r.bottom - r.top};
    };
    // The button spans 10 to 90 across and 20 to 44 down. The right strip starts at 90, two pixels
    // below the top, so its height is 24 - 2 = 22; the bottom one starts at 12, 44 and keeps the
    // full width of 80, which fills the corner.
    EXPECT_EQ(place(right), (std::vector<int>{90, 22, 2, 22}));
    EXPECT_EQ(place(bottom), (std::vector<int>{12, 44, 80, 2}));
    // The strips are created hidden and appear when shadow_window_show is called.
    EXPECT_FALSE(IsWindowVisible(right));
    shadow_window_show(b);
    EXPECT_TRUE(IsWindowVisible(right));
    EXPECT_NE(GetFocus(), right);
    MoveWindow(b, 100, 100, 40, 40, 1);
    // The strips are placed again from the button's new rectangle: 100 + 40 = 140 across, 102
    // down, height 40 - 2 = 38.
    shadow_window_move(b);
    EXPECT_EQ(place(right), (std::vector<int>{140, 102, 2, 38}));
    shadow_window_destroy(b);
    EXPECT_FALSE(IsWindow(right));
    EXPECT_FALSE(IsWindow(bottom));
}

}  // namespace

}  // namespace gui_wndproc_test
