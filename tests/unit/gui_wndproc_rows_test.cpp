// The rows of the form and control window procedures with injected input:
// window-state commands and StateChange, the focus kept across activation,
// Close, Configure before a form moves, the form's own scroll bars, MDI
// activation, the simulated click and other private messages, a Static's
// border and Expose, a Label's text layout, and input that waits for its
// event's default processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/wndproc_internal.h"
#include "../../platform/windows/controls.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_wndproc_rows_test {

using window_test_support::pump;

namespace {

// Filled by capture in the order the events come. A test clears it just before the step it checks,
// so that events from its own preparations don't count.
std::vector<gui_raised_event> raised;
int answer = 0;  // the action code every event's handler has

// Stands in for gui_raise_event. The event is recorded before the answer goes back, so an event
// that a handler holds still shows in the list.
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return answer;
}

// Object numbers handed to wndproc_close_object. SetUp empties the list but does not install
// note_close; a test that wants it sets the hook itself, and TearDown clears the hook.
std::vector<int> closed;
void note_close(int object) { closed.push_back(object); }

using rows = std::vector<std::vector<int64_t>>;

// Each test starts with one visible form, object 2, at (100, 100) and 400 by 300, with
// gui_raise_event replaced by capture.
struct RowsTest : ::testing::Test {
    HWND form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        // the object numbers here name no object of the model: none left by another test
        test_support::fresh_workspace();
        gui_windows_reset();
        platform_windows_reset();
        platform_reset_facts();
        saved = gui_raise_event;
        gui_raise_event = capture;
        answer = 0;
        closed.clear();
        form = make_form(2, 100, 100);
        // Messages still waiting from the form's creation are served here and their events
        // dropped, so a test starts with an empty list.
        pump();
        raised.clear();
    }
    // The windows go while capture is still installed, so an event raised by their end lands in
    // the test's list and not in the saved handler. The saved handler is put back after that.
    void TearDown() override {
        platform_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
        wndproc_close_object = nullptr;
    }
    // The class is registered on first use only, as a second registration of the same name would
    // fail. The window is made with DefWindowProcW and attached afterwards, so the messages of its
    // creation come before the form procedure has it.
    HWND make_form(int object, int x, int y) {
        WNDCLASSW wc{};
        if (!GetClassInfoW(0, u"RowsForm", &wc)) {
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"RowsForm";
            RegisterClassW(&wc);
        }
        HWND f = CreateWindowExW(0, u"RowsForm", u"F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 400, 300, 0, 0, 0,
                                 nullptr);
        gui_wndproc_attach(f, object, GC_FORM);
        return f;
    }
    // Makes an 80 by 24 child at x, y in the parent's client area; a parent of 0 means the
    // fixture's form. The object number is also the child's control ID.
    HWND control(int object, int cls, const char16_t* base, uint32_t style, int x, int y, const char16_t* text = u"",
                 HWND parent = 0) {
        HWND w = CreateWindowExW(0, base, text, WS_CHILD | WS_VISIBLE | style, x, y, 80, 24, parent ? parent : form,
                                 uintptr_t(object), 0, nullptr);
        gui_wndproc_attach(w, object, cls);
        return w;
    }
    // The events of an object; a paint's Expose only when asked for.
    rows events_of(int object, bool expose = false) {
        rows out;
        for (auto& e : raised)
            if (e.object == object && (expose || e.event != WE_EXPOSE)) {
                std::vector<int64_t> row{e.event};
                for (int i = 0; i < e.count; i++) row.push_back(e.args[i]);
                if (e.other_object) row.push_back(-e.other_object);
                out.push_back(row);
            }
        return out;
    }
    // Reads at most 63 characters, as the buffer's last place is for the terminator.
    std::u16string text_of(HWND w) {
        char16_t t[64] = {};
        GetWindowTextW(w, t, 64);
        return t;
    }
};

TEST_F(RowsTest, WindowStateCommandsAskStateChangeAndWaitForAHandler) {
    struct row {
        unsigned command;
        int start;   // the state the form is put in first
        int action;  // the handler's action code
        rows events;
        int state;   // after the command
    };
    // States are 0 normal, 1 minimised and 2 maximised. Actions 0 and 101 let the command go on;
    // 100 and 103 leave the form as it was, though the event has been raised with the state asked
    // for.
    const row table[] = {
        {SC_MINIMIZE, 0, 0, {{WE_STATECHANGE, 1}}, 1},
        {SC_MINIMIZE, 0, 100, {{WE_STATECHANGE, 1}}, 0},  // the callback's default decides later
        {SC_MAXIMIZE, 0, 0, {{WE_STATECHANGE, 2}}, 2},
        {SC_MAXIMIZE, 0, 101, {{WE_STATECHANGE, 2}}, 2},  // an expression lets it happen
        {SC_RESTORE, 2, 0, {{WE_STATECHANGE, 0}}, 0},
        {SC_RESTORE, 1, 103, {{WE_STATECHANGE, 0}}, 1},
        {SC_RESTORE, 0, 0, {}, 0},  // already normal: nothing to ask
    };
    for (const row& r : table) {
        // The starting state is set before the list is cleared, so a StateChange from this step
        // can't be taken for the command's.
        wndproc_set_window_state(form, r.start);
        raised.clear();
        answer = r.action;
        SendMessageW(form, WM_SYSCOMMAND, r.command, 0);
        answer = 0;
        // Other events of the form are left out of the comparison; the row speaks for StateChange
        // alone.
        rows got;
        for (auto& e : events_of(2))
            if (e[0] == WE_STATECHANGE) got.push_back(e);
        EXPECT_EQ(got, r.events) << r.command << " " << r.action;
        EXPECT_EQ(wndproc_window_state(form), r.state) << r.command << " " << r.action;
    }
    // The default processing after a callback that let it go.
    wndproc_set_window_state(form, 0);
    // The members are the argument count, the arguments and a character. Here one argument, state
    // 1, asks for the minimised form.
    gui_window_default_args one{1, {1}, 0};
    EXPECT_TRUE(gui_window_default(2, WE_STATECHANGE, form, one));
    EXPECT_TRUE(IsIconic(form));
    gui_window_default_args none{0, {}, 0};
    // Back to normal first, or the form would still be minimised from the call above and the last
    // check would prove nothing.
    wndproc_set_window_state(form, 0);
    gui_window_default(2, WE_STATECHANGE, form, none);
    EXPECT_TRUE(IsIconic(form)) << "a StateChange without its state minimises";
}

TEST_F(RowsTest, ActivationGivesTheFocusBackToTheControlThatHadIt) {
    HWND e1 = control(3, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    HWND e2 = control(4, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 40);
    (void)e1;
    // The second edit is chosen on purpose: if activation merely went to the first tab stop, e1
    // would get the focus and the test would fail.
    SetFocus(e2);
    HWND other = make_form(5, 500, 100);
    SetActiveWindow(other);
    EXPECT_NE(GetFocus(), e2);
    SetActiveWindow(form);
    EXPECT_EQ(GetFocus(), e2) << "the keyboard's activation restores the focus";
    // A form never left keeps the default: the form itself gets the focus.
    HWND fresh = make_form(6, 10, 10);
    SetActiveWindow(fresh);
    EXPECT_EQ(GetFocus(), fresh);
}

TEST_F(RowsTest, CloseDestroysTheObjectUnlessAHandlerTakesIt) {
    wndproc_close_object = note_close;
    HWND group = control(7, GC_GROUP, u"BUTTON", BS_GROUPBOX, 10, 10, u"G");
    // Actions 100 and 103 keep the form, so nothing is closed; 101 and 0 pass object 2 to the
    // close hook. The Close event itself is raised in all four cases.
    const std::pair<int, std::vector<int>> table[] = {{100, {}}, {103, {}}, {101, {2}}, {0, {2}}};
    for (auto& [action, want] : table) {
        closed.clear();
        raised.clear();
        answer = action;
        // note_close only notes the number and destroys nothing, which is why the same form can be
        // closed again on the next turn.
        SendMessageW(form, WM_CLOSE, 0, 0);
        answer = 0;
        EXPECT_EQ(closed, want) << action;
        EXPECT_EQ(events_of(2), (rows{{WE_CLOSE}})) << action;
    }
    raised.clear();
    SendMessageW(group, WM_CLOSE, 0, 0);
    EXPECT_TRUE(events_of(7).empty()) << "a Group is no window one closes";
    EXPECT_TRUE(IsWindow(form));
    SendMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The list is not cleared after the loop: its last turn, action 0, left one entry, the Group
    // added none, and SC_CLOSE makes the second.
    EXPECT_EQ(closed.size(), 2u) << "the system menu's Close is WM_CLOSE";
}

TEST_F(RowsTest, ConfigureComesOnceBeforeAFormMovesAndMayHoldIt) {
    raised.clear();
    MoveWindow(form, 50, 60, 300, 200, 1);
    // Configure's arguments run top, left, height, width, the reverse of MoveWindow's pairs: a
    // move to x 50, y 60, 300 wide and 200 high gives 60, 50, 200, 300.
    EXPECT_EQ(events_of(2), (rows{{WE_CONFIGURE, 60, 50, 200, 300}}));
    raised.clear();
    SetWindowPos(form, 0, 0, 0, 320, 200, SWP_NOMOVE | SWP_NOZORDER);
    // SWP_NOMOVE makes the zeros passed for x and y meaningless, so the event must carry the
    // form's present place, 60 and 50.
    EXPECT_EQ(events_of(2), (rows{{WE_CONFIGURE, 60, 50, 200, 320}})) << "the place it keeps";
    raised.clear();
    MoveWindow(form, 50, 60, 320, 200, 1);
    EXPECT_TRUE(events_of(2).empty()) << "no change, no event";
    // A handler that takes Configure holds the window while the user sizes it.
    wndproc_tie_of(form)->arranging = 0;
    answer = 100;
    MoveWindow(form, 1, 2, 30, 40, 1);
    RECT r;
    GetWindowRect(form, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right - r.left, 320);
    // Outside a sizing or moving loop the change goes ahead.
    wndproc_tie_of(form)->arranging = -1;
    // The answer is still 100 here, so what lets the form move is arranging alone.
    MoveWindow(form, 1, 2, 300, 240, 1);
    GetWindowRect(form, &r);
    EXPECT_EQ(r.left, 1);
    answer = 0;
    // A counter and not a flag: it is raised and lowered in pairs around the move. The move itself
    // is a real one, left going from 1 to 5, so the silence comes from the counter and not from an
    // unchanged place.
    gui_quiet_change++;
    raised.clear();
    MoveWindow(form, 5, 5, 300, 240, 1);
    gui_quiet_change--;
    EXPECT_TRUE(events_of(2).empty()) << "the program's own move";
}

TEST_F(RowsTest, AFormsOwnScrollBarsRaiseScrollEventsAndMoveByTheirCodes) {
    // Range 0 to 100, page 10, position 50, the same for both bars.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    SetScrollInfo(form, SB_VERT, &si, 0);
    SetScrollInfo(form, SB_HORZ, &si, 0);
    struct row {
        unsigned msg, request;
        int thumb, start;
        int64_t code, target;
    };
    // The code's sign gives the direction and its size the step: 1 a line, 2 a page, 3 an end; a
    // thumb's position has code 0. Targets are clamped: a page up from 5 would be -5 and becomes
    // 0.
    const row table[] = {
        {WM_VSCROLL, SB_LINEDOWN, 0, 50, 1, 51},   {WM_VSCROLL, SB_LINEUP, 0, 50, -1, 49},
        {WM_VSCROLL, SB_PAGEDOWN, 0, 50, 2, 60},   {WM_HSCROLL, SB_PAGEUP, 0, 5, -2, 0},
        // the last position leaves a page in view: 100 - 10 + 1
        {WM_VSCROLL, SB_TOP, 0, 50, -3, 0},        {WM_HSCROLL, SB_BOTTOM, 0, 50, 3, 91},
        {WM_VSCROLL, SB_LINEDOWN, 0, 91, 1, 91},  // at the end it stays there
        {WM_VSCROLL, SB_THUMBPOSITION, 33, 50, 0, 33},
    };
    for (const row& r : table) {
        int bar = r.msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
        int64_t event = r.msg == WM_VSCROLL ? WE_VSCROLL : WE_HSCROLL;
        // Each request runs twice. With action 0 the bar moves at once; with 100 it stays at its
        // start until gui_window_default is given the same code and target.
        for (int action : {0, 100}) {
            SetScrollPos(form, bar, r.start, 0);
            raised.clear();
            answer = action;
            SendMessageW(form, r.msg, MAKEWPARAM(r.request, unsigned(r.thumb)), 0);
            answer = 0;
            EXPECT_EQ(events_of(2), (rows{{event, r.code, r.target}})) << r.request;
            EXPECT_EQ(GetScrollPos(form, bar), action ? r.start : r.target) << r.request << " " << action;
            if (!action) continue;
            // the default processing after the callback moves it
            gui_window_default_args a{2, {double(r.code), double(r.target)}, 0};
            gui_window_default(2, int(event), form, a);
            EXPECT_EQ(GetScrollPos(form, bar), r.target) << r.request;
        }
    }
    raised.clear();
    // The end of a scroll and the thumb's tracking are not reported; the thumb counts once it is
    // put down, as SB_THUMBPOSITION.
    SendMessageW(form, WM_VSCROLL, SB_ENDSCROLL, 0);
    SendMessageW(form, WM_VSCROLL, SB_THUMBTRACK, 0);
    EXPECT_TRUE(events_of(2).empty());
}

TEST_F(RowsTest, MdiChildrenHearWhichOfThemIsActive) {
    // No window menu, and 100 as the first child's ID.
    CLIENTCREATESTRUCT ccs{0, 100};
    HWND client = CreateWindowExW(0, u"MDICLIENT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 380, 260, form, 0, 0, &ccs);
    ASSERT_TRUE(client);
    EXPECT_EQ(gui_mdi_client_of(form), client);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"RowsChild";
    RegisterClassW(&wc);
    HWND a = CreateMDIWindowW(u"RowsChild", u"A", WS_VISIBLE, 0, 0, 100, 100, client, 0, 0);
    gui_wndproc_attach(a, 10, GC_FORM);
    HWND b = CreateMDIWindowW(u"RowsChild", u"B", WS_VISIBLE, 20, 20, 100, 100, client, 0, 0);
    gui_wndproc_attach(b, 11, GC_FORM);
    // Makes A the active child first, so that activating B is a true change from A to B whichever
    // child was active after creation.
    SendMessageW(client, WM_MDIACTIVATE, WPARAM(a), 0);
    raised.clear();
    SendMessageW(client, WM_MDIACTIVATE, WPARAM(b), 0);
    // Keeps the two MDI events and drops whatever else activation raises for the child, such as
    // focus or paint.
    auto mdi_events = [&](int object) {
        rows out;
        for (auto& e : events_of(object))
            if (e[0] == WE_MDIACTIVATE || e[0] == WE_MDIDEACTIVATE) out.push_back(e);
        return out;
    };
    // Each child is told of the other: object 10 hears that 11 took over, and 11 that it followed
    // 10.
    EXPECT_EQ(mdi_events(10), (rows{{WE_MDIDEACTIVATE, -11}}));
    EXPECT_EQ(mdi_events(11), (rows{{WE_MDIACTIVATE, -10}}));
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), b);
    // MDIActivate's default makes the child active.
    gui_window_default_args none{0, {}, 0};
    gui_window_default(10, WE_MDIACTIVATE, a, none);
    EXPECT_EQ(HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)), a);
}

TEST_F(RowsTest, TheSimulatedClickActsByClassAndStyle) {
    HWND push = control(20, GC_BUTTON, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, u"P");
    HWND check = control(21, GC_BUTTON, u"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 40, u"C");
    // Both radio buttons start a group with WS_GROUP, so by style neither belongs with the other.
    // The check below that R1 is cleared when R2 is clicked therefore shows that the click goes by
    // parent and not by group.
    HWND r1 = control(22, GC_BUTTON, u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 70, u"R1");
    HWND r2 = control(23, GC_BUTTON, u"BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 10, 100, u"R2");
    HWND off = control(24, GC_BUTTON, u"BUTTON", BS_PUSHBUTTON, 10, 130, u"X");
    EnableWindow(off, 0);
    HWND label = control(25, GC_LABEL, u"STATIC", 0, 100, 10, u"L");
    HWND edit = control(26, GC_EDIT, u"EDIT", WS_TABSTOP, 100, 40);
    // Checked by message before the table runs, so the click on R1 meets a button already set.
    SendMessageW(r1, BM_SETCHECK, BST_CHECKED, 0);
    struct row {
        HWND w;
        int object;
        LRESULT answer;
        rows events;  // after the posted command is served
    };
    const row table[] = {
        {push, 20, 1, {{WE_SELECT}}},
        {check, 21, 1, {{WE_SELECT}}},
        {r1, 22, 1, {}},  // already checked: no command
        {r2, 23, 1, {{WE_SELECT}}},
        {off, 24, 1, {}},  // inactive
    };
    for (const row& r : table) {
        raised.clear();
        EXPECT_EQ(SendMessageW(r.w, GM_CLICK, 0, 0), r.answer) << r.object;
        // The click answers before its command is served; without the pump the Select events would
        // not be in the list yet.
        pump();
        EXPECT_EQ(events_of(r.object), r.events) << r.object;
    }
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED) << "the other radio buttons of the parent";
    SetFocus(push);
    // The edit was made straight after the Label and is next in order, so it is where the focus
    // should land.
    SendMessageW(label, GM_CLICK, 0, 0);
    EXPECT_EQ(GetFocus(), edit) << "a Label passes the focus on";
    SetFocus(push);
    SendMessageW(edit, GM_CLICK, 0, 0);
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(RowsTest, PrivateMessagesAnswerFromTheWindowAndItsObject) {
    HWND ok = control(30, GC_BUTTON, u"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, u"OK");
    HWND e1 = control(31, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 40);
    HWND e2 = control(32, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 70);
    SetWindowTextW(form, u"Title");
    char16_t buffer[8] = {};
    struct row {
        HWND w;
        unsigned msg;
        WPARAM wp;
        LPARAM lp;
        LRESULT want;
    };
    // Rows run in this order on shared windows. GM_POINT_OK takes a point in client coordinates,
    // and a negative x or y is outside. GM_COPY_TEXT gets the buffer's size, 8, which holds
    // "Title" and its terminator. GM_FOCUS_NEXT stands last because it moves the focus from e1 to
    // e2, which is checked after the loop.
    const row table[] = {
        {e1, GM_OBJECT, 0, 0, 31},
        {form, GM_OBJECT, 0, 0, 2},
        {e1, GM_POINT_OK, 0, MAKELPARAM(3, 4), 1},
        {e1, GM_POINT_OK, 0, MAKELPARAM(-3, 4), 0},
        {form, GM_POINT_OK, 0, MAKELPARAM(3, -4), 0},
        {form, GM_DEFAULT_BUTTON, 0, 0, LRESULT(ok)},
        {form, GM_COPY_TEXT, 8, LPARAM(buffer), 1},
        {form, GM_FOCUS_NEXT, 0, 0, 1},
    };
    SetFocus(e1);
    for (const row& r : table) EXPECT_EQ(SendMessageW(r.w, r.msg, r.wp, r.lp), r.want) << r.msg;
    EXPECT_EQ(std::u16string(buffer), u"Title");
    EXPECT_EQ(GetFocus(), e2) << "the form moved the focus on";
    SendMessageW(e1, GM_TAKE_FOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), e1);
    // A form's state message leaves a form in the state asked for.
    SendMessageW(form, GM_WINDOW_STATE, 2, 0);
    EXPECT_TRUE(IsZoomed(form));
    SendMessageW(form, GM_WINDOW_STATE, 0, 0);
    EXPECT_FALSE(IsZoomed(form));
}

TEST_F(RowsTest, StaticsAndLabelsDrawThemselves) {
    HWND plain = control(40, GC_STATIC, u"STATIC", 0, 10, 10);
    HWND framed = control(41, GC_STATIC, u"STATIC", WS_BORDER, 10, 40);
    RECT c;
    GetClientRect(plain, &c);
    EXPECT_EQ(c.right, 80);
    GetClientRect(framed, &c);
    // Both Statics are made 80 by 24, so the framed one has 80 - 2 = 78 by 24 - 2 = 22 left
    // inside.
    EXPECT_EQ(c.right, 78) << "a border is a pixel on each side";
    EXPECT_EQ(c.bottom, 22);
    UpdateWindow(form);
    raised.clear();
    RECT part{5, 6, 25, 16};
    InvalidateRect(plain, &part, 1);
    UpdateWindow(plain);
    // Expose gives top, left, height, width: the rectangle from (5, 6) to (25, 16) becomes 6, 5,
    // 10, 20.
    EXPECT_EQ(events_of(40, true), (rows{{WE_EXPOSE, 6, 5, 10, 20}}));
    raised.clear();
    gui_window_default_args box{4, {6, 5, 10, 20}, 0};
    EXPECT_TRUE(gui_window_default(40, WE_EXPOSE, plain, box));
    EXPECT_TRUE(events_of(40, true).empty()) << "the redraw Expose asks for is not reported";
    // A Label: one line centred, lines from the top wrapped.
    constexpr unsigned WORDBREAK = 0x10;
    // A line break in the caption takes away both the vertical centring and the single-line flag.
    // An empty caption counts as one line.
    const std::pair<const char16_t*, unsigned> formats[] = {
        {u"One", WORDBREAK | DT_VCENTER | DT_SINGLELINE},
        {u"One\nTwo", WORDBREAK},
        {u"", WORDBREAK | DT_VCENTER | DT_SINGLELINE},
    };
    for (auto& [caption, want] : formats) EXPECT_EQ(gui_label_format(caption, false, 0), want);
    // The mask keeps the two horizontal bits, DT_CENTER (1) and DT_RIGHT (2), so the vertical
    // flags don't disturb the comparison.
    EXPECT_EQ(gui_label_format(u"x", false, 2) & 3, DT_RIGHT);
    EXPECT_EQ(gui_label_format(u"x", false, 4) & 3, DT_CENTER);
}

TEST_F(RowsTest, KeysAHandlerTookReachTheControlThroughTheDefault) {
    HWND e1 = control(50, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 10);
    HWND e2 = control(51, GC_EDIT, u"EDIT", WS_TABSTOP, 10, 40);
    SetFocus(e1);
    raised.clear();
    // The handler takes the key, so the edit must stay empty until the default processing is asked
    // for below.
    answer = 100;
    platform_inject_key('A', true, u'a');
    platform_inject_key('A', false);
    pump();
    answer = 0;
    EXPECT_EQ(text_of(e1), u"") << "nothing is typed before the callback";
    // The second argument is the character and the third the key code, the same four values the
    // event was raised with.
    gui_window_default_args a{4, {0, 'a', 'A', 0}, 0};
    gui_window_default(50, WE_KEYPRESS, e1, a);
    EXPECT_EQ(text_of(e1), u"a");
    // The list was last cleared before the key was injected, so this single row covers both the
    // injected key and its replay.
    EXPECT_EQ(events_of(50), (rows{{WE_KEYPRESS, 0, 'a', 'A', 0}})) << "the replay raises no second KeyPress";
    // A message with only the character (as ⎕NQ gives it) types it.
    gui_window_default_args only{1, {0}, u'b'};
    gui_window_default(50, WE_KEYPRESS, e1, only);
    EXPECT_EQ(text_of(e1), u"ab");
    // Tab replayed moves the focus and types nothing.
    gui_window_default_args tab{4, {0, '\t', VK_TAB, 0}, 0};
    gui_window_default(50, WE_KEYPRESS, e1, tab);
    EXPECT_EQ(GetFocus(), e2);
    EXPECT_EQ(text_of(e1), u"ab");
}

TEST_F(RowsTest, AClickAHandlerTookReachesTheButtonThroughTheDefault) {
    HWND b = control(60, GC_BUTTON, u"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, u"Go");
    // In the form's client area the button starts at (10, 10), so (20, 15) is 10 across and 5 down
    // inside it. The mouse events give the vertical place first: 5, 10.
    POINT p{20, 15};
    ClientToScreen(form, &p);
    raised.clear();
    answer = 100;
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    pump();
    answer = 0;
    rows want{{WE_MOUSEDOWN, 5, 10, 1, 0}, {WE_MOUSEUP, 5, 10, 1, 0}};
    EXPECT_EQ(events_of(60), want) << "the button was not pressed yet";
    raised.clear();
    // The third argument is the button, 1 for the left one; 3 stands for two together. That row
    // still returns true but must press nothing, or the events below would come twice.
    const std::pair<int, gui_window_default_args> table[] = {
        {WE_MOUSEDOWN, {4, {5, 10, 3, 0}, 0}},  // two buttons at once: nothing to replay
        {WE_MOUSEDOWN, {4, {5, 10, 1, 0}, 0}},
        {WE_MOUSEUP, {4, {5, 10, 1, 0}, 0}},
    };
    for (auto& [event, args] : table) EXPECT_TRUE(gui_window_default(60, event, b, args));
    // The press brings the focus over from the form, object 2, hence -2, and the release completes
    // the click as one Select.
    EXPECT_EQ(events_of(60), (rows{{WE_GOTFOCUS, -2}, {WE_SELECT}})) << "pressed once, and no mouse event again";
}

TEST_F(RowsTest, TheRootWindowReportsSettingsAndGoesOffTheScreen) {
    HWND root = gui_root_window();
    ASSERT_TRUE(root);
    EXPECT_EQ(gui_root_window(), root) << "made once";
    RECT r;
    GetWindowRect(root, &r);
    // The screen is 1024 by 768 here, and the root is put 200 further out: left -1224, top -968.
    EXPECT_EQ(r.left, -1024 - 200);
    EXPECT_EQ(r.top, -768 - 200);
    // The root's own procedure has to undo this move, as nothing in the call's flags prevents it.
    SetWindowPos(root, 0, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(root, &r);
    EXPECT_EQ(r.left, -1224) << "no one else moves it";
    raised.clear();
    SendMessageW(root, 0x001A, 0, 0);
    SendMessageW(root, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
    SendMessageW(root, WM_CLOSE, 0, 0);
    // WM_DISPLAYCHANGE packs width 800 and height 600 in lParam, while the event gives height,
    // width and then the 32 bits of colour. Closing the root, object 1, raises ExitApp and leaves
    // the window standing.
    EXPECT_EQ(events_of(1), (rows{{WE_WININICHANGE}, {WE_DISPLAYCHANGE, 600, 800, 32}, {WE_EXITAPP}}));
    EXPECT_TRUE(IsWindow(root));
}

}  // namespace

}  // namespace gui_wndproc_rows_test
