// The form procedure's rows of menus, colours, notifications, docking and
// the system menu's Move and Size, and the keys no KeyPress handler took
// (GridKeyPress, KeyError), with injected mouse and keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_wndproc_form_rows_test {

using window_test_support::key;
using window_test_support::pump;
using window_test_support::tied_form;

namespace {

constexpr int GRID_CLASS = 43, DOCK_END = 484, DOCK_CANCEL = 485;

std::vector<gui_raised_event> raised;
std::map<int, int> answers;   // by event: what its handler answers (0 when absent)

int capture(const gui_raised_event& e) {
    raised.push_back(e);
    auto it = answers.find(e.event);
    return it == answers.end() ? 0 : it->second;
}

struct FormRowsTest : ::testing::Test {
    HWND form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void (*saved_close)(int) = nullptr;
    void SetUp() override {
        // no objects of an earlier test answer to the numbers the windows are tied to
        test_support::fresh_workspace();
        platform_windows_reset();
        platform_reset_facts();
        // Close's default here is the window's own end, as with no object model installed
        saved_close = wndproc_close_object;
        wndproc_close_object = nullptr;
        saved = gui_raise_event;
        gui_raise_event = capture;
        answers.clear();
        form = tied_form(u"TestForm");
        ASSERT_NE(form, 0u);
        pump();
        raised.clear();
    }
    void TearDown() override {
        platform_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
        wndproc_close_object = saved_close;
        gui_key_refused = nullptr;
    }
    HWND control(HWND parent, int object, int cls, const char16_t* base, uint32_t style, int x, int y,
                 const char16_t* text = u"") {
        HWND w = CreateWindowExW(0, base, text, WS_CHILD | WS_VISIBLE | style, x, y, 80, 24, parent, uintptr_t(object),
                                 0, nullptr);
        gui_wndproc_attach(w, object, cls);
        return w;
    }
    std::vector<std::vector<int64_t>> events_of(int object) {
        std::vector<std::vector<int64_t>> out;
        for (auto& e : raised)
            if (e.object == object && e.event != WE_EXPOSE) {
                std::vector<int64_t> row{e.event};
                for (int i = 0; i < e.count; i++) row.push_back(e.args[i]);
                if (e.other_object) row.push_back(-e.other_object);
                out.push_back(row);
            }
        return out;
    }
    RECT where(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        return r;
    }
};

using rows = std::vector<std::vector<int64_t>>;

// A screen point as a system command from the mouse carries it.
LPARAM at(int x, int y) { return LPARAM(uint16_t(x)) | LPARAM(uint16_t(y)) << 16; }

TEST_F(FormRowsTest, MenuCommandsPressTheDefaultButtonOrSelectTheirItem) {
    HWND ok = control(form, 9, GC_BUTTON, u"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 100, u"OK");
    raised.clear();
    SendMessageW(form, WM_COMMAND, 1, 0);   // IDOK, as Enter posts it
    pump();
    EXPECT_EQ(events_of(9), rows{{WE_SELECT}});
    // a disabled button, or one in a disabled form, is not pressed
    raised.clear();
    EnableWindow(ok, 0);
    SendMessageW(form, WM_COMMAND, 1, 0);
    EnableWindow(ok, 1);
    EnableWindow(form, 0);
    SendMessageW(form, WM_COMMAND, 1, 0);
    EnableWindow(form, 1);
    pump();
    EXPECT_EQ(events_of(9), rows{});
    // IDCANCEL without a cancel button does nothing; a menu item's id is its object
    raised.clear();
    SendMessageW(form, WM_COMMAND, 2, 0);
    SendMessageW(form, WM_COMMAND, 40, 0);
    SendMessageW(form, WM_COMMAND, 0x4000, 0);   // not one of the program's ids
    pump();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].object, 40);
    EXPECT_EQ(raised[0].event, WE_SELECT);
}

LRESULT brush_answer = -1, notify_answer = -1;
std::vector<int> asked;
LRESULT test_brush(int object, HWND, unsigned msg, HDC, HWND child) {
    asked.push_back(object);
    asked.push_back(int(msg));
    asked.push_back(gui_wndproc_object(child));
    return brush_answer;
}
LRESULT test_notify(int object, HWND, WPARAM wp, LPARAM) {
    asked.push_back(object);
    asked.push_back(int(wp));
    return notify_answer;
}

TEST_F(FormRowsTest, ColoursAndNotificationsGoToTheirHandlersAndMinusOneMeansTheDefault) {
    auto saved_brush = gui_colour_brush;
    auto saved_notify = gui_notify_handler;
    gui_colour_brush = test_brush;
    gui_notify_handler = test_notify;
    HWND e = control(form, 4, GC_EDIT, u"EDIT", 0, 10, 10);
    asked.clear();
    brush_answer = 777;
    EXPECT_EQ(SendMessageW(form, WM_CTLCOLOREDIT, 0, LPARAM(e)), 777);
    brush_answer = -1;
    EXPECT_EQ(SendMessageW(form, WM_CTLCOLORSTATIC, 0, LPARAM(e)), 0) << "the default procedure's answer";
    notify_answer = 5;
    EXPECT_EQ(SendMessageW(form, WM_NOTIFY, 31, 0), 5);
    std::vector<int> want{2, int(WM_CTLCOLOREDIT), 4, 2, int(WM_CTLCOLORSTATIC), 4, 2, 31};
    EXPECT_EQ(asked, want);
    gui_colour_brush = saved_brush;
    gui_notify_handler = saved_notify;
}

TEST_F(FormRowsTest, DockingMessagesKeepTheDockWordAndRaiseDockEndAndDockCancel) {
    EXPECT_EQ(SendMessageW(form, 2227, 0, 0), 0) << "not dockable";
    SendMessageW(form, 5189, 0, 1);
    SendMessageW(form, 3127, 0, 0);
    SendMessageW(form, 3129, 0, 0);
    EXPECT_EQ(events_of(2), (rows{{DOCK_CANCEL}, {DOCK_END, 0}})) << "a top-level window ends docked to nothing";
    HWND sub = CreateWindowExW(0, u"TestForm", u"S", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, form, 0, 0, nullptr);
    gui_wndproc_tie(sub, 3, GC_SUBFORM, nullptr);
    raised.clear();
    SendMessageW(sub, 5193, 0, 0);
    EXPECT_EQ(events_of(3), (rows{{DOCK_END, 1, -2}}));
}

TEST_F(FormRowsTest, MoveAndSizeFollowTheMouseAndConfigureCanRefuseThem) {
    // the pointer starts on the caption; moves and the release are queued before the command
    RECT r0 = where(form);
    platform_inject_mouse(WM_MOUSEMOVE, r0.left + 50, r0.top + 5, 0);
    pump();
    raised.clear();
    platform_inject_mouse(WM_MOUSEMOVE, r0.left + 60, r0.top + 25, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, r0.left + 80, r0.top + 35, 0);
    SendMessageW(form, WM_SYSCOMMAND, SC_MOVE, at(r0.left + 50, r0.top + 5));
    RECT r1 = where(form);
    EXPECT_EQ(r1.left - r0.left, 30);
    EXPECT_EQ(r1.top - r0.top, 30);
    EXPECT_EQ(r1.right - r1.left, r0.right - r0.left) << "a move keeps the size";
    EXPECT_EQ(events_of(2).size(), 2u) << "one Configure a step";
    // Size from the bottom-right corner (the press holds the mouse: input
    // beyond the window still comes to it); Escape puts the window back
    platform_inject_mouse(WM_MOUSEMOVE, r1.right - 1, r1.bottom - 1, 0);
    pump();
    SetCapture(form);
    platform_inject_mouse(WM_MOUSEMOVE, r1.right + 19, r1.bottom + 9, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, r1.right + 19, r1.bottom + 9, 0);
    SendMessageW(form, WM_SYSCOMMAND, SC_SIZE + 8, at(r1.right - 1, r1.bottom - 1));
    RECT r2 = where(form);
    EXPECT_EQ(r2.right - r1.right, 20);
    EXPECT_EQ(r2.bottom - r1.bottom, 10);
    EXPECT_EQ(r2.left, r1.left);
    SetCapture(form);
    platform_inject_mouse(WM_MOUSEMOVE, r2.right + 40, r2.bottom + 40, MK_LBUTTON);
    platform_inject_key(VK_ESCAPE, true);
    SendMessageW(form, WM_SYSCOMMAND, SC_SIZE + 8, at(r2.right - 1, r2.bottom - 1));
    platform_inject_key(VK_ESCAPE, false);
    pump();
    RECT r3 = where(form);
    EXPECT_EQ(r3.right, r2.right);
    EXPECT_EQ(r3.bottom, r2.bottom);
    EXPECT_EQ(GetCapture(), HWND(0)) << "the loop lets the mouse go";
    // a Configure handler that refuses keeps the window where it is
    answers[WE_CONFIGURE] = 1;
    platform_inject_mouse(WM_MOUSEMOVE, r3.left + 50, r3.top + 5, 0);
    pump();
    platform_inject_mouse(WM_LBUTTONUP, r3.left + 90, r3.top + 45, 0);
    SendMessageW(form, WM_SYSCOMMAND, SC_MOVE, at(r3.left + 50, r3.top + 5));
    RECT r4 = where(form);
    EXPECT_EQ(r4.left, r3.left);
    EXPECT_EQ(r4.top, r3.top);
}

bool refuse_x(int, int64_t ch, int) { return ch == u'x'; }

TEST_F(FormRowsTest, KeysNoHandlerTookGoToTheGridThenMayBeRefusedAsKeyError) {
    gui_key_refused = refuse_x;
    HWND e = control(form, 4, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    SetFocus(e);
    raised.clear();
    key('X', u'x');
    key('Y', u'y');
    rows want{{WE_KEYPRESS, 0, u'x', 'X', 0}, {WE_KEYERROR, 0, u'x', 'X', 0}, {WE_KEYPRESS, 0, u'y', 'Y', 0}};
    EXPECT_EQ(events_of(4), want);
    char16_t text[8] = {};
    GetWindowTextW(e, text, 8);
    EXPECT_EQ(std::u16string(text), u"y") << "the refused key typed nothing";
    // inside a Grid, the Grid sees the key first; when its handler takes it the edit gets nothing
    HWND grid = CreateWindowExW(0, u"TestForm", u"", WS_CHILD | WS_VISIBLE, 0, 50, 200, 100, form, 0, 0, nullptr);
    gui_wndproc_tie(grid, 20, GRID_CLASS, nullptr);
    HWND cell = control(grid, 21, GC_EDIT, u"EDIT", WS_TABSTOP, 5, 5);
    SetFocus(cell);
    raised.clear();
    key('A', u'a');
    answers[WE_GRIDKEYPRESS] = 1;
    key('B', u'b');
    EXPECT_EQ(events_of(20), (rows{{WE_GRIDKEYPRESS, 0, u'a', 'A', 0, -21}, {WE_GRIDKEYPRESS, 0, u'b', 'B', 0, -21}}));
    GetWindowTextW(cell, text, 8);
    EXPECT_EQ(std::u16string(text), u"a");
}

TEST_F(FormRowsTest, AltF4ClosesTheFormUnlessCtrlIsHeld) {
    HWND e = control(form, 4, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    SetFocus(e);
    raised.clear();
    platform_inject_key(VK_CONTROL, true);
    platform_inject_key(VK_MENU, true);
    key(115);
    platform_inject_key(VK_MENU, false);
    platform_inject_key(VK_CONTROL, false);
    pump();
    platform_inject_key(VK_MENU, true);
    key(VK_TAB);
    platform_inject_key(VK_MENU, false);
    pump();
    EXPECT_TRUE(IsWindow(form));
    EXPECT_EQ(events_of(2), rows{}) << "Ctrl+Alt+F4 and Alt+Tab leave the form alone";
    answers[WE_CLOSE] = 1;   // a Close handler keeps the form
    platform_inject_key(VK_MENU, true);
    key(115);
    platform_inject_key(VK_MENU, false);
    pump();
    EXPECT_TRUE(IsWindow(form));
    answers.clear();
    platform_inject_key(VK_MENU, true);
    key(115);
    platform_inject_key(VK_MENU, false);
    pump();
    EXPECT_EQ(events_of(2), (rows{{WE_CLOSE}, {WE_CLOSE}}));
    EXPECT_FALSE(IsWindow(form));
}

TEST_F(FormRowsTest, AButtonHeldDownWhenTheFocusLeavesComesBackUp) {
    HWND b = control(form, 9, GC_BUTTON, u"BUTTON", WS_TABSTOP, 10, 10, u"B");
    HWND e = control(form, 4, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 50);
    RECT r = where(b);
    platform_inject_mouse(WM_LBUTTONDOWN, r.left + 5, r.top + 5, MK_LBUTTON);
    pump();
    ASSERT_EQ(GetCapture(), b);
    EXPECT_TRUE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    SetFocus(e);
    EXPECT_EQ(GetCapture(), HWND(0));
    EXPECT_FALSE(SendMessageW(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    raised.clear();
    platform_inject_mouse(WM_LBUTTONUP, r.left + 5, r.top + 5, 0);
    pump();
    for (auto& ev : events_of(9)) EXPECT_NE(ev[0], WE_SELECT) << "a release after the focus left is no click";
}

TEST_F(FormRowsTest, TheRegisteredCustomMessageRaisesItsEventWithBothWords) {
    unsigned custom = RegisterWindowMessageW(u"TavrelCustomMessage1");
    EXPECT_GE(custom, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"tavrelcustommessage1"), custom) << "names match without regard to case";
    EXPECT_NE(RegisterWindowMessageW(u"SomethingElse"), custom);
    HWND b = control(form, 9, GC_BUTTON, u"BUTTON", 0, 10, 10, u"B");
    raised.clear();
    EXPECT_EQ(SendMessageW(b, custom, 7, -3), 1);
    EXPECT_EQ(SendMessageW(form, custom, 1, 2), 1);
    EXPECT_EQ(events_of(9), (rows{{WE_CUSTOM, 7, -3}}));
    EXPECT_EQ(events_of(2), (rows{{WE_CUSTOM, 1, 2}}));
}

}  // namespace

}  // namespace gui_wndproc_form_rows_test

namespace gui_wndproc_form_rows_test {

namespace {

HWND tracer_stand_in = 0;
bool is_stand_in_tracer(HWND w) { return w == tracer_stand_in; }

}  // namespace

// The focus passing between a form and the tracer is no GotFocus or
// LostFocus; the form keeps the mark of the tracer's focus until asked.
TEST_F(FormRowsTest, FocusToAndFromTheTracerRaisesNothingAndIsMarkedUntilAsked) {
    auto saved_hook = gui_trace_window_hook;
    gui_trace_window_hook = is_stand_in_tracer;
    tracer_stand_in = CreateWindowExW(0, u"TestForm", u"T", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    HWND other = CreateWindowExW(0, u"TestForm", u"O", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, 0, 0, 0, nullptr);
    constexpr int GOT = 40, LOST = 41;
    raised.clear();
    SendMessageW(form, WM_KILLFOCUS, WPARAM(tracer_stand_in), 0);
    SendMessageW(form, WM_SETFOCUS, WPARAM(tracer_stand_in), 0);
    EXPECT_TRUE(events_of(2).empty());
    // the mark stands until asked, read once
    EXPECT_EQ(SendMessageW(form, GM_FOCUS_FROM_TRACER, 0, 0), 1);
    EXPECT_EQ(SendMessageW(form, GM_FOCUS_FROM_TRACER, 0, 0), 0) << "cleared as it is read";
    // while it stands the one loss of the focus that follows is not reported
    // either, and that loss ends it: later losses are reported again
    SendMessageW(form, WM_SETFOCUS, WPARAM(tracer_stand_in), 0);
    SendMessageW(form, WM_KILLFOCUS, WPARAM(other), 0);
    EXPECT_TRUE(events_of(2).empty());
    EXPECT_EQ(SendMessageW(form, GM_FOCUS_FROM_TRACER, 0, 0), 0) << "the loss it covered ended it";
    SendMessageW(form, WM_SETFOCUS, WPARAM(other), 0);
    SendMessageW(form, WM_KILLFOCUS, WPARAM(other), 0);
    auto events = events_of(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0][0], GOT);
    EXPECT_EQ(events[1][0], LOST);
    DestroyWindow(other);
    DestroyWindow(tracer_stand_in);
    tracer_stand_in = 0;
    gui_trace_window_hook = saved_hook;
}

// A control given the focus by a form that took it from the tracer asks
// the form's mark once: it raises no GotFocus, and its later loss of the
// focus, and every change after, is reported as usual.
TEST_F(FormRowsTest, AControlAsksTheFormsTracerMarkOnceAndReportsAsUsualAfter) {
    auto saved_hook = gui_trace_window_hook;
    gui_trace_window_hook = is_stand_in_tracer;
    tracer_stand_in = CreateWindowExW(0, u"TestForm", u"T", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
    HWND e = control(form, 4, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    constexpr int GOT = 40, LOST = 41;
    raised.clear();
    SendMessageW(form, WM_SETFOCUS, WPARAM(tracer_stand_in), 0);
    SendMessageW(e, WM_SETFOCUS, WPARAM(form), 0);
    EXPECT_TRUE(events_of(4).empty());
    EXPECT_EQ(SendMessageW(form, GM_FOCUS_FROM_TRACER, 0, 0), 0) << "the control's question cleared it";
    SendMessageW(e, WM_KILLFOCUS, WPARAM(form), 0);
    SendMessageW(e, WM_SETFOCUS, WPARAM(form), 0);
    // the form's own losses are reported again too
    SendMessageW(form, WM_KILLFOCUS, WPARAM(tracer_stand_in + 0), 0);
    auto events = events_of(4);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0][0], LOST);
    EXPECT_EQ(events[1][0], GOT);
    // the focus going straight to the tracer raises nothing, and asks nothing
    raised.clear();
    SendMessageW(e, WM_KILLFOCUS, WPARAM(tracer_stand_in), 0);
    EXPECT_TRUE(events_of(4).empty());
    DestroyWindow(tracer_stand_in);
    tracer_stand_in = 0;
    gui_trace_window_hook = saved_hook;
}

}  // namespace gui_wndproc_form_rows_test
