// Hover tracking with injected mouse on the layer's clock: window relations,
// the leave and enter messages and their records, MouseEnter and MouseLeave,
// the tip after the mouse rests (100 or 400 ms) and its hiding, ContextMenu
// and FrameContextMenu, MouseWheel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../gui/coords.h"
#include "../../gui/ctl_views.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/hover.h"
#include "../../gui/tip_window.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/shell_drop/shell_drop.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_hover_test {

using window_test_support::pump;
using window_test_support::give;
using window_test_support::pair;

namespace {

// Drives the hover code with an injected mouse on a test clock and records what comes out at its
// hooks: events raised, tips asked for and files dropped. The first fixture ties bare windows to
// object numbers and replaces those hooks with recorders; the last one makes objects with records
// and lets the real tip appear. Moving the mouse and pumping messages produces leave and enter,
// and advancing the clock and pumping again lets a waiting tip fall due. The hooks and the clock
// are global, so what a test replaces has to be put back before the next one runs.
constexpr int WE_MOUSEENTER = 6, WE_MOUSELEAVE = 7, WE_MOUSEWHEEL = 8;

std::vector<gui_raised_event> raised;
// What the recorders answer in place of a handler: 1 means the event was taken, 0 that the message
// should go on to its default handling. A test that sets 0 affects only itself, since the fixture
// sets 1 again.
int answer = 1;
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return answer;
}

// One drop as plain C++ values, so that a test can compare it after the event's own data is no
// longer at hand.
struct dropped {
    int n, event;
    std::vector<std::u16string> files;
    std::vector<double> numbers;
};
std::vector<dropped> drops;
// The extra value holds three items: the file names, the item under the drop point, and a number
// for the keys held. The buffer of 600 characters has room for the longest name used here, 409
// characters.
int record_drop(int n, int event, word extra) {
    dropped d{n, event, {}, {}};
    word names = gui_items(extra)[0];
    for (uint64_t i = 0; i < gui_count(names); i++) {
        char32_t t[600] = {};
        uint64_t len = gui_text(gui_items(names)[i], t, 600);
        d.files.push_back(std::u16string(t, t + len));
    }
    for (int i = 1; i < 3; i++) d.numbers.push_back(gui_num_at(gui_items(extra)[i], 0));
    drops.push_back(d);
    return answer;
}

std::vector<std::pair<int, HWND>> tips_asked;
// Notes the request and shows nothing, so the timing of a tip can be tested without a tip window
// getting under the mouse.
void tip_asked(int object, HWND w) { tips_asked.push_back({object, w}); }

// The change record is kept by value: the message carries only a pointer to it, and the tests look
// at it after the message has been answered.
struct seen {
    HWND to;
    unsigned msg;
    hover_change c;
};
std::vector<seen> messages;
// Handles nothing itself: each message goes on to the default procedure after it is noted.
LRESULT recording_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == GM_MOUSE_ENTERED || msg == GM_MOUSE_LEFT)
        messages.push_back({w, msg, *reinterpret_cast<const hover_change*>(lp)});
    return DefWindowProcW(w, msg, wp, lp);
}

struct GuiHover : window_test_support::gui_test {
    HWND form = 0, button = 0, other = 0;
    int tip = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        platform_windows_reset();
        platform_reset_facts();
        // Time stands still from here unless a test advances it, so waits are exact to the
        // millisecond and do not depend on the machine's speed.
        platform_clock_use_test(true, 1000);
        hover_install();
        tip_install();
        saved = gui_raise_event;
        // The recorders go in after the two installs, so they stay in place whatever hooks the
        // installs set.
        gui_raise_event = capture;
        hover_show_tip = tip_asked;
        drop_files_post = record_drop;
        drops.clear();
        answer = 1;
        WNDCLASSW wc{};
        wc.lpfnWndProc = gui_form_wndproc;
        wc.lpszClassName = u"HoverForm";
        RegisterClassW(&wc);
        form = CreateWindowExW(0, u"HoverForm", u"F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, 0, 0, 0,
                               nullptr);
        // Objects 2 (the form), 3 (the button) and 4 (the other form) are the numbers expected in
        // the events. They are tied to windows directly, without gui_new_record.
        gui_wndproc_tie(form, 2, GC_FORM, nullptr);
        button = CreateWindowExW(0, u"BUTTON", u"Go", WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, form, 3, 0, nullptr);
        gui_wndproc_attach(button, 3, GC_BUTTON);
        other = CreateWindowExW(0, u"HoverForm", u"G", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100, 0, 0, 0, nullptr);
        gui_wndproc_tie(other, 4, GC_FORM, nullptr);
        pump();
        // Making and showing the windows can raise events too; after the pump they are dropped, so
        // a test starts with empty lists.
        raised.clear();
        tips_asked.clear();
        messages.clear();
    }
    void TearDown() override {
        // Only a test that made a tip object sets this number; it is destroyed through its class
        // hook before the windows go.
        if (tip) gui_class_hook_of(39)->destroyed(tip);
        // windows of its own go too: left on the screen they would lie over
        // the next suite's windows
        for (HWND w : {other, form})
            if (IsWindow(w)) DestroyWindow(w);
        gui_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
        hover_show_tip = object_show_tip;
        drop_files_post = gui_post_event;
        platform_clock_use_test(false);
    }
    POINT screen_of(HWND w, int x, int y) {
        POINT p{x, y};
        ClientToScreen(w, &p);
        return p;
    }
    // The point is in the client area of w and is turned into screen coordinates for the injected
    // mouse. The default, 5 5, lies inside the button, the smallest window of the fixture.
    void move_to(HWND w, int x = 5, int y = 5) {
        POINT p = screen_of(w, x, y);
        platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
        pump();
    }
    // Advancing the clock alone delivers nothing; the pump lets the messages that have fallen due
    // be handled.
    void wait_ms(uint64_t ms) {
        platform_clock_advance(ms);
        pump();
    }
    // (event, object, other) of the hover events raised
    std::vector<std::vector<int>> hover_events() {
        // Other events may be raised along the way, so the list is cut down to enter and leave, in
        // the order they came.
        std::vector<std::vector<int>> out;
        for (auto& e : raised)
            if (e.event == WE_MOUSEENTER || e.event == WE_MOUSELEAVE) out.push_back({e.event, e.object, e.other_object});
        return out;
    }
};

}  // namespace

TEST_F(GuiHover, WindowRelationsAndTheRecordsOfLeaveAndEnter) {
    HWND group = CreateWindowExW(0, u"HoverForm", u"", WS_CHILD | WS_VISIBLE, 100, 100, 100, 100, form, 0, 0, nullptr);
    HWND inner = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 1, 1, 10, 10, group, 0, 0, nullptr);
    HWND gone = CreateWindowExW(0, u"BUTTON", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // The handle is kept after its window is destroyed. Even compared with itself it gives 0, not
    // the 6 of a live window.
    DestroyWindow(gone);
    struct row { HWND p, q; int code; };
    // The code tells what p is to q: 1 its parent, 2 its child, 3 and 4 the same over more than
    // one level, 5 when they share a parent, 6 the same window, 0 none of these. Two top-level
    // windows count as sharing a parent, so form and other give 5.
    const row rows[] = {{form, other, 5}, {form, form, 6}, {form, button, 1}, {button, form, 2},
                        {button, group, 5}, {form, inner, 3}, {inner, form, 4}, {button, inner, 0},
                        {form, gone, 0}, {gone, gone, 0}};
    for (const row& r : rows) EXPECT_EQ(window_relation(r.p, r.q), r.code) << r.p << " " << r.q;

    WNDCLASSW wc{};
    wc.lpfnWndProc = recording_proc;
    wc.lpszClassName = u"HoverRecorder";
    RegisterClassW(&wc);
    HWND a = CreateWindowExW(0, u"HoverRecorder", u"", WS_POPUP | WS_VISIBLE, 0, 500, 50, 50, 0, 0, 0, nullptr);
    HWND b = CreateWindowExW(0, u"HoverRecorder", u"", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, a, 0, 0, nullptr);
    // The child is entered first, so that the next move both leaves a window and enters one. The
    // point 30 30 of a is clear of b, which ends at 15.
    move_to(b, 1, 1);
    messages.clear();
    move_to(a, 30, 30);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].to, b);
    EXPECT_EQ(messages[0].msg, GM_MOUSE_LEFT);
    EXPECT_EQ(messages[0].c.other, a);
    // The relation is that of the other window to the one receiving the message: a is b's parent,
    // so b hears 1 and a hears 2.
    EXPECT_EQ(messages[0].c.relation, 1);   // the window entered is its parent
    EXPECT_EQ(messages[1].to, a);
    EXPECT_EQ(messages[1].msg, GM_MOUSE_ENTERED);
    EXPECT_EQ(messages[1].c.other, b);
    EXPECT_EQ(messages[1].c.relation, 2);
    EXPECT_EQ(hover_window(), a);
    // the same window again sends nothing; a capture window gets both
    messages.clear();
    move_to(a, 31, 31);
    EXPECT_TRUE(messages.empty());
    // With b holding the capture, leaving a and entering form are both told to b. The window each
    // message concerns is then found in about.
    SetCapture(b);
    hover_track(form);
    // Released before the checks, since a failing ASSERT returns at once and would leave the mouse
    // captured.
    ReleaseCapture();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].to, b);
    EXPECT_EQ(messages[0].c.about, a);
    EXPECT_EQ(messages[1].to, b);
    EXPECT_EQ(messages[1].c.about, form);
}

TEST_F(GuiHover, MovingBetweenObjectsRaisesLeaveAndEnterWithTheOtherObject) {
    move_to(button);
    // The point 200 200 is clear of the button, which ends at 90 34, so the form itself is
    // entered.
    move_to(form, 200, 200);
    move_to(other);
    const std::vector<std::vector<int>> expected = {
        {WE_MOUSEENTER, 3, -1},   // from no object
        {WE_MOUSELEAVE, 3, 2}, {WE_MOUSEENTER, 2, 3},
        {WE_MOUSELEAVE, 2, 4}, {WE_MOUSEENTER, 4, 2}};
    EXPECT_EQ(hover_events(), expected);
    for (auto& e : raised)
        if (e.event == WE_MOUSEENTER || e.event == WE_MOUSELEAVE) EXPECT_TRUE(e.other_first);
    // while an object is dragged nothing is raised
    raised.clear();
    hover_drag_in_progress = true;
    move_to(button);
    // The flag is global, so it is cleared before the check.
    hover_drag_in_progress = false;
    EXPECT_TRUE(hover_events().empty());
}

TEST_F(GuiHover, WindowsInsideAComboAreTheCombosOwnAndMovingAmongThemRaisesNothing) {
    HWND combo = CreateWindowExW(0, u"HoverForm", u"", WS_CHILD | WS_VISIBLE, 10, 100, 120, 24, form, 6, 0, nullptr);
    // Only the combo is tied to an object; the edit and the drop button inside it have no number
    // and are taken as part of object 6.
    gui_wndproc_tie(combo, 6, gui_class_of_name(U"Combo", 5), nullptr);
    HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 24, combo, 0, 0, nullptr);
    HWND drop = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 100, 0, 20, 24, combo, 0, 0, nullptr);
    move_to(form, 300, 250);
    raised.clear();
    // Entering the edit leaves the form with no other object (-1), while the combo hears that the
    // mouse came from object 2. The two moves between edit and drop button add nothing, so the
    // four moves give four events rather than eight.
    move_to(edit);
    move_to(drop);
    move_to(edit);
    move_to(form, 300, 250);
    const std::vector<std::vector<int>> expected = {
        {WE_MOUSELEAVE, 2, -1}, {WE_MOUSEENTER, 6, 2},   // the form hears of the edit, no object
        {WE_MOUSELEAVE, 6, 2}, {WE_MOUSEENTER, 2, -1}};
    EXPECT_EQ(hover_events(), expected);
}

TEST_F(GuiHover, TheTipComesAfterTheMouseRestsAndNotAfterItLeft) {
    move_to(other);
    move_to(button);   // from an unrelated window: 400 ms
    // One millisecond short of the wait nothing is asked for, and the next millisecond brings the
    // request. That pins the limit exactly.
    wait_ms(HOVER_TIP_MS - 1);
    EXPECT_TRUE(tips_asked.empty());
    wait_ms(1);
    ASSERT_EQ(tips_asked.size(), 1u);
    EXPECT_EQ(tips_asked[0].first, 3);
    EXPECT_EQ(tips_asked[0].second, button);
    wait_ms(1000);
    EXPECT_EQ(tips_asked.size(), 1u) << "once";

    // from its parent (relation 2) it is 400 ms too; from a sibling 100 ms
    HWND sibling = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 200, 10, 80, 24, form, 5, 0, nullptr);
    gui_wndproc_attach(sibling, 5, GC_BUTTON);
    move_to(sibling);
    tips_asked.clear();
    // The sibling is entered first and its requests are cleared, so the single request after the
    // short wait can be put down to the button.
    move_to(button);
    wait_ms(HOVER_TIP_NEAR_MS);
    EXPECT_EQ(tips_asked.size(), 1u);

    // leaving before the time ends the wait; a click does too
    tips_asked.clear();
    move_to(sibling);
    move_to(button);
    // The button is left with no time passed. The full wait that follows is spent on the form,
    // which asks for its own tip.
    move_to(form, 300, 200);
    wait_ms(HOVER_TIP_MS);
    move_to(button);
    POINT p = screen_of(button, 5, 5);
    // This time the button was entered from the form and would be due after 400 ms, but the click
    // ends the wait and the time passes without a request for object 3.
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    pump();
    wait_ms(HOVER_TIP_MS);
    // the form, rested on meanwhile, had its own
    for (auto& t : tips_asked) EXPECT_NE(t.first, 3);
    // The form's request shows that waits were running at all; without it the loop above could
    // pass on an empty list.
    EXPECT_FALSE(tips_asked.empty());
}

TEST_F(GuiHover, AShownTipHidesWhenTheMouseLeavesButNotOntoTheTip) {
    // 39 is the class number under which the tip code has its hooks. The created hook is called by
    // hand here, and it gives the object its window.
    tip = gui_new_record(39, 1, nullptr);
    gui_class_hook_of(39)->created(tip);
    HWND tw = tip_window_of(tip);
    tip_set_text(tip, u"Starts it");
    move_to(button);
    // Shown directly, because in this fixture the hook for showing tips only records the request.
    tip_show(tip, true, button, screen_of(button, 5, 5));
    ASSERT_TRUE(IsWindowVisible(tw));
    raised.clear();
    // onto the tip: the object is not left
    RECT r;
    GetWindowRect(tw, &r);
    // Two pixels inside the tip's corner. The tip window is not an object of its own, so the
    // button still counts as the one under the mouse.
    platform_inject_mouse(WM_MOUSEMOVE, r.left + 2, r.top + 2, 0);
    pump();
    EXPECT_TRUE(hover_events().empty());
    EXPECT_TRUE(IsWindowVisible(tw));
    // from the tip onto the form: the tip's owner is left
    move_to(form, 300, 250);
    // The button is told it was left for object 2, although the mouse came off the tip. The form
    // hears -1, because the window it was entered from has no object.
    const std::vector<std::vector<int>> expected = {{WE_MOUSELEAVE, 3, 2}, {WE_MOUSEENTER, 2, -1}};
    EXPECT_EQ(hover_events(), expected);
    EXPECT_FALSE(IsWindowVisible(tw));
    EXPECT_EQ(tip_current(), HWND(0));
}

TEST_F(GuiHover, ContextMenuAndFrameContextMenuWithTheirPoints) {
    POINT p = screen_of(button, 7, 9);
    // The message carries screen coordinates and the event gives client coordinates with the row
    // first: the point 7 9 comes out as 9, then 7.
    EXPECT_EQ(SendMessageW(button, WM_CONTEXTMENU, WPARAM(button), MAKELPARAM(p.x, p.y)), 1);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].event, 410);
    EXPECT_EQ(raised[0].object, 3);
    ASSERT_EQ(raised[0].count, 2);
    EXPECT_EQ(raised[0].args[0], 9);
    EXPECT_EQ(raised[0].args[1], 7);
    EXPECT_EQ(raised[0].other_object, -1);
    EXPECT_TRUE(raised[0].other_first);

    // over the form's caption: FrameContextMenu; from the keyboard (Shift+F10)
    // ContextMenu at the cursor even when that is over the caption
    RECT wr;
    GetWindowRect(form, &wr);
    POINT caption{wr.left + 60, wr.top + 5};
    raised.clear();
    SendMessageW(form, WM_CONTEXTMENU, WPARAM(form), MAKELPARAM(caption.x, caption.y));
    // The cursor is placed on the caption first, because the keyboard form of the message has no
    // point and takes the cursor's.
    platform_inject_mouse(WM_MOUSEMOVE, caption.x, caption.y, 0);
    pump();
    raised.clear();
    SendMessageW(form, WM_CONTEXTMENU, WPARAM(form), MAKELPARAM(caption.x, caption.y));
    // An lParam of -1 marks a request from the keyboard. It raises 410 even over the caption, with
    // the point in client coordinates, so its row is negative there.
    SendMessageW(form, WM_CONTEXTMENU, WPARAM(form), -1);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].event, 411);
    EXPECT_EQ(raised[1].event, 410);
    POINT c = caption;
    ScreenToClient(form, &c);
    EXPECT_EQ(raised[1].args[0], c.y);
    EXPECT_EQ(raised[1].args[1], c.x);

    // without a handler the message goes on
    answer = 0;
    EXPECT_EQ(SendMessageW(button, WM_CONTEXTMENU, WPARAM(button), MAKELPARAM(p.x, p.y)), 0);
}

TEST_F(GuiHover, MouseWheelGivesPointButtonsShiftAndDelta) {
    POINT p = screen_of(button, 4, 6);
    // The wheel distance is a signed value in the high word, hence the cast of -240 to 16 bits.
    EXPECT_EQ(SendMessageW(button, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT | MK_MBUTTON, uint16_t(-240)), MAKELPARAM(p.x, p.y)), 1);
    ASSERT_EQ(raised.size(), 1u);
    const gui_raised_event& e = raised[0];
    EXPECT_EQ(e.event, WE_MOUSEWHEEL);
    ASSERT_EQ(e.count, 6);
    // Row 6, column 4, 4 for the middle button, 1 for Shift, the distance as it was sent, and 3
    // lines a notch. The 120 in the real argument is the size of one notch.
    const int64_t args[6] = {6, 4, 4, 1, -240, 3};
    for (int i = 0; i < 6; i++) EXPECT_EQ(e.args[i], args[i]) << i;
    ASSERT_EQ(e.real_count, 1);
    EXPECT_EQ(e.reals[0], 120);
    EXPECT_EQ(e.other_object, 0);
}

TEST_F(GuiHover, AWheelNoHandlerTookScrollsTheContainerAndTheDefaultScrollsLater) {
    // The button has no scroll bar of its own, so its wheel message has to find the form's. The
    // range of 0 to 100 gives the position room to move.
    SetWindowLongPtrW(form, GWL_STYLE, GetWindowLongPtrW(form, GWL_STYLE) | WS_VSCROLL);
    SetScrollRange(form, SB_VERT, 0, 100, 0);
    POINT p = screen_of(button, 4, 6);
    answer = 0;
    SendMessageW(button, WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-120)), MAKELPARAM(p.x, p.y));
    // One notch of -120 moves 3 lines down.
    EXPECT_EQ(GetScrollPos(form, SB_VERT), 3);
    SendMessageW(form, WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(240)), MAKELPARAM(p.x, p.y));
    // Two notches up would be 6 lines from position 3; the position stops at 0.
    EXPECT_EQ(GetScrollPos(form, SB_VERT), 0);
    // a handler that took it: nothing until its default runs
    answer = 1;
    SendMessageW(button, WM_MOUSEWHEEL, MAKEWPARAM(0, uint16_t(-240)), MAKELPARAM(p.x, p.y));
    EXPECT_EQ(GetScrollPos(form, SB_VERT), 0);
    // The same six arguments the event carried, with no real arguments. Object 3's default scrolls
    // the form around it: two notches of 3 lines give 6.
    gui_window_default_args a{6, {6, 4, 0, 0, -240, 3}, 0};
    EXPECT_TRUE(gui_window_default(3, WE_MOUSEWHEEL, button, a));
    EXPECT_EQ(GetScrollPos(form, SB_VERT), 6);
}

TEST_F(GuiHover, DroppedFilesComeWithTheirWholeNamesAndTheDropIsFinished) {
    // 409 characters, well past the 260 of MAX_PATH, so a name cut to a buffer of that size would
    // show.
    std::u16string long_name = u"/tmp/" + std::u16string(400, u'n') + u".txt";
    // Control is held for the drop so that the last number of the event is 2. It is released
    // before the checks, since a failing ASSERT would leave it down.
    platform_inject_key(VK_CONTROL, true);
    pump();
    // The empty name in the middle must keep its place in the list, neither skipped nor taken as
    // its end.
    platform_drop_files(button, POINT{3, 4}, {u"/tmp/a.txt", u"", long_name});
    pump();
    platform_inject_key(VK_CONTROL, false);
    pump();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].n, 3);
    EXPECT_EQ(drops[0].event, 450);
    EXPECT_EQ(drops[0].files, (std::vector<std::u16string>{u"/tmp/a.txt", u"", long_name}));
    EXPECT_EQ(drops[0].numbers, (std::vector<double>{-1, 2}));   // no item; Ctrl
    // No drop data is left once the event has been answered; the second drop checks the same for
    // an answer of 0.
    EXPECT_EQ(platform_drops_alive(), 0);
    // with no handler the drop is finished all the same
    answer = 0;
    platform_drop_files(form, POINT{50, 50}, {u"/tmp/b"});
    pump();
    EXPECT_EQ(drops.size(), 2u);
    EXPECT_EQ(platform_drops_alive(), 0);
}

struct GuiDropItems : window_test_support::gui_test {};

// Files dropped on a ListView or TreeView name the item under the drop point.
TEST_F(GuiDropItems, TheItemUnderTheDropPointOrMinusOne) {
    // This fixture does not touch the drop hook, so the test sets it and puts the real one back
    // itself.
    drop_files_post = record_drop;
    drops.clear();
    answer = 1;
    int form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 300, 400);
    struct view_case {
        int cls;
        const char* what;
    } cases[] = {{VC_LISTVIEW, "ListView"}, {VC_TREEVIEW, "TreeView"}};
    for (const view_case& c : cases) {
        drops.clear();
        int v = window_test_support::pixel_object(c.cls, form, 10, 10, 200, 200);
        HWND w = window_test_support::window(v);
        ASSERT_NE(w, 0u) << c.what;
        RECT second{};
        for (int i = 0; i < 3; i++) {
            // A writable array, because pszText in both item structures points to characters that
            // are not const.
            char16_t text[] = u"item";
            if (c.cls == VC_LISTVIEW) {
                LVITEMW it{};
                it.mask = LVIF_TEXT;
                it.iItem = i;
                it.pszText = text;
                SendMessageW(w, LVM_INSERTITEMW, 0, LPARAM(&it));
            } else {
                TVINSERTSTRUCTW ins{};
                ins.hParent = TVI_ROOT;
                ins.hInsertAfter = TVI_LAST;
                ins.item.mask = TVIF_TEXT;
                ins.item.pszText = text;
                HTREEITEM h = HTREEITEM(SendMessageW(w, TVM_INSERTITEMW, 0, LPARAM(&ins)));
                // TVM_GETITEMRECT reads the item's handle from the start of the rectangle it is
                // about to fill, so the handle is written over it first. The 1 in wParam asks for
                // the rectangle of the text alone.
                if (i == 1) {
                    *reinterpret_cast<HTREEITEM*>(&second) = h;
                    SendMessageW(w, TVM_GETITEMRECT, 1, LPARAM(&second));
                }
            }
        }
        if (c.cls == VC_LISTVIEW) {
            // LVM_GETITEMRECT reads which part is wanted from left and then overwrites it; 0 asks
            // for the item's whole bounds.
            second.left = 0;   // the whole item
            SendMessageW(w, LVM_GETITEMRECT, 1, LPARAM(&second));
        }
        // Two pixels inside the second item, whose index counted from 0 is 1. The second drop, at
        // row 190 of a control 200 high, is below all three items.
        platform_drop_files(w, POINT{second.left + 2, second.top + 2}, {u"/tmp/a"});
        platform_drop_files(w, POINT{150, 190}, {u"/tmp/b"});
        window_test_support::pump();
        ASSERT_EQ(drops.size(), 2u) << c.what;
        EXPECT_EQ(drops[0].numbers[0], 1) << c.what << ": the second item";
        EXPECT_EQ(drops[1].numbers[0], -1) << c.what << ": below every item";
    }
    drop_files_post = gui_post_event;
    gui_windows_reset();
}

namespace {

// A named namespace that carries object n.
void name_object(const char* name, int n) {
    // The reference returned by new_namespace is given up at once. The namespace is then reached
    // through the value of its symbol, looked up without creating one, and the link lets the name
    // lead to object n.
    pocket* ns = new_namespace(test_support::node(name));
    word w = as_word(ns);
    release_slot(&w);
    pocket* node = symbol_lookup(name, strlen(name), ET_CHAR8, lookup_no_insert, 0);
    gui_link_space(space_of_ref(sn_value(node)), n);
}

// Objects with records: a Form holding two Buttons, a TipField named TT.
struct GuiHoverTips : window_test_support::gui_test {
    // The tip object hangs under object 1, not under the form, so it is found by the name TT and
    // not by its place in the tree.
    int form = 0, with_tip = 0, without = 0, tip = 0;
    HWND tip_window = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        platform_windows_reset();
        platform_reset_facts();
        platform_clock_use_test(true, 1000);
        hover_install();
        tip_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        form = object(GC_FORM, 1, 50, 50, 300, 200);
        with_tip = object(GC_BUTTON, form, 10, 10, 80, 30);
        without = object(GC_BUTTON, form, 10, 100, 80, 30);
        tip = gui_new_record(39, 1, nullptr);
        gui_class_hook_of(39)->created(tip);
        tip_window = tip_window_of(tip);
        name_object("TT", tip);
        // Only one of the two buttons has a Tip, so the other serves as a resting place that shows
        // nothing.
        give(with_tip, PX_TIP, gui_text_value(u"Starts it"));
        gui_other_store(form, 215, gui_text_value(u"TT"));   // TipObj, found up the chain
    }
    void TearDown() override {
        // The tip object goes through its own hook while the other windows are still there; the
        // reset then clears the rest.
        gui_class_hook_of(39)->destroyed(tip);
        gui_windows_reset();
        gui_raise_event = saved;
        platform_clock_use_test(false);
    }
    // Arguments come as x, y, width, height, but Posn and Size take the vertical value first, so
    // both pairs are swapped. Coord is given before them so that the numbers count as pixels.
    int object(int cls, int parent, int x, int y, int cx, int cy) {
        int n = gui_new_record(cls, parent, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(y, x));
        give(n, PX_SIZE, pair(cy, cx));
        gui_window_make(n);
        return n;
    }
    HWND window(int n) { return HWND(gui_window_handle(n)); }
    // Waits the longer of the two delays, so a tip falls due whether the mouse came from a sibling
    // or from elsewhere.
    void rest_on(int n) {
        POINT p{5, 5};
        ClientToScreen(window(n), &p);
        platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
        pump();
        platform_clock_advance(HOVER_TIP_MS);
        pump();
    }
};

}  // namespace

TEST_F(GuiHoverTips, TheRestedObjectsTipShowsInTheTipFieldOfItsChain) {
    ASSERT_TRUE(window(with_tip) && tip_window);
    // The button has no TipObj of its own; the search goes up to the form, reads the name TT there
    // and arrives at the tip object.
    EXPECT_EQ(tip_find_tipfield(with_tip), tip);
    rest_on(without);   // no Tip: nothing shows
    EXPECT_FALSE(IsWindowVisible(tip_window));
    rest_on(with_tip);
    ASSERT_TRUE(IsWindowVisible(tip_window));
    // The tip remembers the window it was shown for, not the object number.
    EXPECT_EQ(HWND(SendMessageW(tip_window, TIP_GET_OWNER, 0, 0)), window(with_tip));
    RECT r;
    GetWindowRect(tip_window, &r);
    POINT mouse{5, 5};
    ClientToScreen(window(with_tip), &mouse);
    EXPECT_EQ(r.top, mouse.y + TIP_BELOW_MOUSE);
    // a key hides it
    SendMessageW(tip_window, WM_KEYDOWN, 'A', 0);
    EXPECT_FALSE(IsWindowVisible(tip_window));
    // an empty Tip shows nothing; nor does a chain without TipObj
    give(with_tip, PX_TIP, gui_text_value(u""));
    // The mouse goes to the other button first, so that coming back counts as a new entry and
    // starts a new wait. Staying on the same window would start none, and the check would prove
    // nothing.
    rest_on(without);
    rest_on(with_tip);
    EXPECT_FALSE(IsWindowVisible(tip_window));
    give(with_tip, PX_TIP, gui_text_value(u"Starts it"));
    // The Tip text is back, so an empty TipObj on the form is now the reason that nothing shows.
    gui_other_store(form, 215, gui_text_value(u""));
    rest_on(without);
    rest_on(with_tip);
    EXPECT_FALSE(IsWindowVisible(tip_window));
}

TEST_F(GuiHoverTips, AButtonWithAPictureIsRedrawnAsTheMouseComesAndGoes) {
    pump();
    // The tracker is called directly with the window, so no mouse movement is injected. The pump
    // before it has dealt with pending painting, so an update region found now comes from the
    // tracking.
    hover_track(window(with_tip));
    RECT r{0, 0, 0, 0};
    EXPECT_FALSE(GetUpdateRect(window(with_tip), &r, 0)) << "no picture";
    hover_track(window(form));
    gui_other_store(with_tip, gui_property_id(u"Picture"), gui_text_value(u"BM"));
    pump();
    hover_track(window(with_tip));
    EXPECT_TRUE(GetUpdateRect(window(with_tip), &r, 0));
    // Painting clears the update region; the second check therefore sees only the redraw caused by
    // leaving the button.
    pump();
    hover_track(window(form));
    EXPECT_TRUE(GetUpdateRect(window(with_tip), &r, 0));
}

}  // namespace gui_hover_test
