// The events the window procedures raise from the list, combo, track bar and
// up-down controls when the user clicks and types (input injected): Select,
// DropDown, Scroll, ThumbDrag and Spin, and what a handler that takes them holds back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../gui/ctl_lists.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_list_events_test {

using window_test_support::pump;
using window_test_support::tied_form;

namespace {

std::vector<gui_raised_event> raised;
int answer = 0;   // the action code the handlers of Scroll and Spin answer with

int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return e.event == 37 || e.event == 420 ? answer : 0;
}

constexpr int LIST = 10, COMBO = 13, TRACKBAR = 46, UPDOWN = 52;
constexpr int SELECT = 30, DROPDOWN = 45, SCROLL = 37, SPIN = 420, THUMBDRAG = 440;

// The events raised for object, each as its number and its arguments, whole or not.
std::vector<std::vector<double>> events(int object, std::initializer_list<int> wanted) {
    std::vector<std::vector<double>> out;
    for (auto& e : raised)
        if (e.object == object && std::find(wanted.begin(), wanted.end(), e.event) != wanted.end()) {
            std::vector<double> row{double(e.event)};
            for (int i = 0; i < e.count; i++) row.push_back(double(e.args[i]));
            for (int i = 0; i < e.real_count; i++) row.push_back(e.reals[i]);
            out.push_back(row);
        }
    return out;
}

struct ListEvents : ::testing::Test {
    HWND form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        // no objects of an earlier test answer to the numbers the windows are tied to
        test_support::fresh_workspace();
        platform_windows_reset();
        platform_reset_facts();
        ctl_lists_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        answer = 0;
        form = tied_form(u"ListEventsForm");
        ASSERT_NE(form, 0u);
        pump();
    }
    void TearDown() override {
        platform_windows_reset();
        gui_wndproc_forget_all();
        gui_raise_event = saved;
    }
    HWND control(int object, int cls, const char16_t* base, uint32_t style, int w, int h) {
        HWND c = CreateWindowExW(0, base, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, form, uintptr_t(object), 0,
                                 nullptr);
        gui_wndproc_attach(c, object, cls);
        pump();
        raised.clear();
        return c;
    }
    void key(HWND c, int vk) {
        SetFocus(c);
        pump();
        raised.clear();
        platform_inject_key(vk, true);
        platform_inject_key(vk, false);
        pump();
    }
    void click(HWND c, int x, int y) {
        POINT p{x, y};
        ClientToScreen(c, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
    // The events of object, each as its number and arguments.
    std::vector<std::vector<double>> events_of(int object, std::initializer_list<int> wanted) { return events(object, wanted); }
};

using rows = std::vector<std::vector<double>>;

TEST_F(ListEvents, ListAndComboSelectionsRaiseSelectButTheProgramsOwnDoNot) {
    HWND l = control(3, LIST, u"ListBox", LBS_NOTIFY, 80, 80);
    for (const char16_t* t : {u"a", u"b", u"c"}) SendMessageW(l, LB_ADDSTRING, 0, LPARAM(t));
    click(l, 5, LIST_ITEM_HEIGHT + 2);
    EXPECT_EQ(events_of(3, {SELECT}), rows{{SELECT}});
    raised.clear();
    SendMessageW(l, LB_SETCURSEL, 2, 0);
    EXPECT_TRUE(events_of(3, {SELECT}).empty());
    HWND c = control(4, COMBO, u"ComboBox", CBS_DROPDOWNLIST, 80, 80);
    for (const char16_t* t : {u"x", u"y"}) SendMessageW(c, CB_ADDSTRING, 0, LPARAM(t));
    key(c, VK_DOWN);
    EXPECT_EQ(events_of(4, {SELECT, DROPDOWN}), rows{{SELECT}});
    key(c, VK_F4);
    EXPECT_EQ(events_of(4, {SELECT, DROPDOWN}), rows{{DROPDOWN}});
}

TEST_F(ListEvents, TrackBarScrollCarriesTheCodeAndPositionAndATakenOneHoldsTheThumb) {
    HWND t = control(5, TRACKBAR, u"msctls_trackbar32", 0, 116, 30);
    SendMessageW(t, TBM_SETRANGE, 1, MAKELPARAM(0, 10));
    key(t, VK_RIGHT);
    EXPECT_EQ(events_of(5, {SCROLL, THUMBDRAG}), (rows{{SCROLL, 1, 1}}));
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 1);
    key(t, VK_END);
    EXPECT_EQ(events_of(5, {SCROLL}), (rows{{SCROLL, 3, 10}}));
    // a handler that takes the event: the thumb waits for the default processing
    answer = 1;
    key(t, VK_HOME);
    EXPECT_EQ(events_of(5, {SCROLL}), (rows{{SCROLL, -3, 0}}));
    EXPECT_EQ(SendMessageW(t, TBM_GETPOS, 0, 0), 10);
    answer = 0;
    // dragging the thumb: ThumbDrag while it moves, then Scroll with code 0
    SendMessageW(t, TBM_SETPOS, 1, 0);
    raised.clear();
    POINT p{8, 15}, q{58, 15};
    ClientToScreen(t, &p);
    ClientToScreen(t, &q);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_MOUSEMOVE, q.x, q.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, q.x, q.y, 0);
    pump();
    EXPECT_EQ(events_of(5, {SCROLL, THUMBDRAG}), (rows{{THUMBDRAG, 5}, {SCROLL, 0, 5}}));
}

TEST_F(ListEvents, UpDownSpinGivesTheNewValueAndTheChange) {
    HWND u = control(6, UPDOWN, u"msctls_updown32", UDS_ARROWKEYS, 16, 24);
    SendMessageW(u, UDM_SETRANGE32, 0, 100);
    SendMessageW(u, UDM_SETPOS32, 0, 5);
    click(u, 8, 2);   // up
    EXPECT_EQ(events_of(6, {SPIN, SCROLL}), (rows{{SPIN, 6, 1}}));
    EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), 6);
    answer = 1;   // taken: the value waits for the default processing
    key(u, VK_DOWN);
    EXPECT_EQ(events_of(6, {SPIN}), (rows{{SPIN, 5, -1}}));
    EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), 6);
    answer = 0;
    SendMessageW(u, UDM_SETPOS32, 0, 0);
    key(u, VK_DOWN);   // made to wrap: past the lower limit to the upper
    EXPECT_EQ(events_of(6, {SPIN}), (rows{{SPIN, 100, -1}}));
    EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), 100);
}

}  // namespace

}  // namespace gui_list_events_test

namespace gui_list_events_test {

struct ListSelectionRecord : window_test_support::gui_test {};

// A selection the user makes is kept in the record as well, where a read of
// the object's member SelItems finds it.
TEST_F(ListSelectionRecord, TheUsersChoiceReachesTheRecord) {
    ctl_lists_install();
    int form = gui_new_record(GC_FORM, 1, nullptr);
    gui_window_make(form);
    int n = gui_new_record(LIST, form, nullptr);
    gui_other_store(n, 13, wide_string_array(u"a"));
    gui_window_make(n);
    HWND l = HWND(gui_window_handle(n));
    ASSERT_NE(l, HWND(0));
    for (const char16_t* t : {u"b", u"c"}) SendMessageW(l, LB_ADDSTRING, 0, LPARAM(t));
    POINT p{5, LIST_ITEM_HEIGHT + 2};
    ClientToScreen(l, &p);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    pump();
    ASSERT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
    word v = gui_other_value(n, 137);
    ASSERT_TRUE(v);
    ASSERT_EQ(pocket_element_count(as_pocket(v)), 3u);
    EXPECT_EQ(gui_num_at(v, 0), 0.0);
    EXPECT_EQ(gui_num_at(v, 1), 1.0);
    EXPECT_EQ(gui_num_at(v, 2), 0.0);
    gui_windows_reset();
}

// A user's spin of an UpDown steps and stops in its float Limits, not in the
// rounded range its control holds, and the Thumb keeps the fraction.
TEST_F(ListSelectionRecord, AnUpDownSpunByTheUserStaysInItsFloatLimits) {
    struct spin_case {
        double low, high, step, thumb;
        int wrap, vk;
        double next, change;
    };
    const spin_case cases[] = {
        {2.5, 9.5, 1, 9, 0, VK_UP, 9.5, 1},      // the control's range tops at 10
        {2.5, 9.5, 1, 3, 0, VK_DOWN, 2.5, -1},   // and starts at 3
        {2.5, 9.5, 1, 9, 1, VK_UP, 2.5, 1},      // wrapped round to the float minimum
        {0, 10, 0.5, 2.25, 0, VK_UP, 2.75, 0.5}, // a fractional step from a fractional Thumb
    };
    ctl_lists_install();
    auto saved = gui_raise_event;
    gui_raise_event = capture;
    answer = 0;
    int form = gui_new_record(GC_FORM, 1, nullptr);
    gui_window_make(form);
    for (const spin_case& c : cases) {
        int n = gui_new_record(UPDOWN, form, nullptr);
        gui_other_store(n, 136, gui_float_pair(c.low, c.high));
        gui_other_store(n, 132, float_scalar(c.step));
        gui_other_store(n, 130, float_scalar(c.thumb));
        gui_other_store(n, 135, int_scalar_from_i64(c.wrap));
        gui_window_make(n);
        HWND u = HWND(gui_window_handle(n));
        ASSERT_NE(u, HWND(0));
        SetFocus(u);
        pump();
        raised.clear();
        window_test_support::key(c.vk);
        EXPECT_EQ(events(n, {SPIN}), (rows{{SPIN, c.next, c.change}})) << c.thumb << " in " << c.low << ' ' << c.high;
        word t = gui_other_value(n, 130);
        ASSERT_TRUE(t);
        EXPECT_EQ(gui_num_at(t, 0), c.next);
        EXPECT_EQ(SendMessageW(u, UDM_GETPOS32, 0, 0), std::llround(c.next));
    }
    gui_raise_event = saved;
    gui_windows_reset();
}

}  // namespace gui_list_events_test
