// Scroll objects under injected input: a plain scroll-bar control whose
// range, page and thumb come from the object, clicks and keys that raise
// Scroll with the code and the place the bar moves to, and a handler that
// takes Scroll holding the thumb.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/ctl_lists.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_scroll_test {

using window_test_support::pump;
using window_test_support::window;

namespace {

constexpr int SCROLL = 12, WE_SCROLL = 37, ID_RANGE = 131, ID_STEP = 132, ID_HSCROLL = 134, ID_PAGESIZE = 434;

std::vector<gui_raised_event> raised;
int answer = 0;   // the action the Scroll handler answers with

// Only Scroll gets the answer a test has set; any other event gets 0. With answer at 0 the thumb
// moves, with 100 it is held.
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return e.event == WE_SCROLL ? answer : 0;
}

// One number makes a scalar and several make a vector: ints({20}) has rank 0, ints({2, 5}) rank 1
// with two elements.
pocket* ints(std::initializer_list<int> v) {
    pocket* p = pocket_alloc(ET_INT32, v.size() == 1 ? 0 : 1, v.size());
    int i = 0;
    for (int x : v) static_cast<int32_t*>(pocket_data(p))[i++] = x;
    return p;
}

// Each test makes a Scroll in the form prepared here, injects input and reads back both the raised
// events and the control's own thumb position. The form needs its window before made() can put a
// control in it.
struct GuiScroll : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        ctl_lists_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        answer = 0;
        raised.clear();
        form = gui_new_record(GC_FORM, 1, nullptr);
        window_test_support::give(form, PX_SIZE, window_test_support::pair(200, 300));
        gui_window_make(form);
    }
    void TearDown() override {
        // The saved handler is back before the windows go, so events of the clearing up do not
        // reach capture.
        gui_raise_event = saved;
        gui_windows_reset();
    }
    // A Scroll made as ⎕WC makes it, with the values kept as given.
    int made(std::initializer_list<std::pair<int, pocket*>> values) {
        int n = gui_new_record(SCROLL, form, nullptr);
        // The values are stored before the window is made, so the control is created with its
        // range, page and direction already known.
        for (auto& [id, v] : values) gui_other_store(n, id, v);
        gui_window_make(n);
        pump();
        // Whatever making the window raised is forgotten; a test starts from an empty list.
        raised.clear();
        return n;
    }
    static void click(HWND w, int x, int y) {
        // The place is given in the control's client coordinates, but injected input is in screen
        // coordinates.
        POINT p{x, y};
        ClientToScreen(w, &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
    static void key(HWND w, int vk) {
        SetFocus(w);
        pump();
        // Taking the focus may raise events too. Clearing here also drops those of earlier clicks,
        // so scrolls() afterwards shows this key's alone.
        raised.clear();
        platform_inject_key(vk, true);
        platform_inject_key(vk, false);
        pump();
    }
    // The Scroll events raised, as code and place.
    static std::vector<std::pair<int64_t, int64_t>> scrolls() {
        // Other events captured along the way are passed over, so the tests can compare the whole
        // list exactly.
        std::vector<std::pair<int64_t, int64_t>> out;
        for (auto& e : raised)
            if (e.event == WE_SCROLL) out.push_back({e.args[0], e.args[1]});
        return out;
    }
};

TEST_F(GuiScroll, TheControlIsAPlainScrollBarFromOneToTheRange) {
    int v = made({{ID_RANGE, ints({20})}, {ID_PAGESIZE, ints({4})}});
    HWND w = window(v);
    ASSERT_NE(w, HWND(0));
    char16_t name[32] = {};
    GetClassNameW(w, name, 32);
    // Window class names ignore case, so the name is raised to capitals before it is compared.
    for (char16_t& ch : name) ch = ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch;
    EXPECT_EQ(std::u16string(name), u"SCROLLBAR");   // the system's own class, not a superclass
    EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & SBS_VERT);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w, SB_CTL, &si);
    EXPECT_EQ(si.nMin, 1);
    EXPECT_EQ(si.nMax, 20);
    EXPECT_EQ(si.nPage, 4u);
    // No thumb was given, so it stands at the start of the range, which is 1 and not 0.
    EXPECT_EQ(si.nPos, 1);
    // a negative HScroll makes it horizontal, along the bottom of its form
    int h = made({{ID_HSCROLL, ints({-1})}});
    EXPECT_FALSE(GetWindowLongPtrW(window(h), GWL_STYLE) & SBS_VERT);
    RECT r, f;
    GetWindowRect(window(h), &r);
    GetClientRect(window(form), &f);
    // The form's bottom edge is turned into screen coordinates to match GetWindowRect. The widths
    // below need no conversion, as a client rectangle starts at 0.
    POINT corner{0, f.bottom};
    ClientToScreen(window(form), &corner);
    EXPECT_EQ(r.bottom, corner.y);
    EXPECT_EQ(r.right - r.left, f.right);
}

TEST_F(GuiScroll, ClicksAndKeysRaiseScrollWithTheCodeAndThePlaceTheThumbMovesTo) {
    int v = made({{ID_RANGE, ints({20})}, {ID_STEP, ints({2, 5})}});
    HWND w = window(v);
    RECT c;
    GetClientRect(w, &c);
    click(w, c.right / 2, c.bottom - 2);   // the lower arrow
    click(w, c.right / 2, c.bottom - 40);  // below the thumb
    click(w, c.right / 2, 2);              // the upper arrow
    // With steps of 2 and 5 the thumb goes from 1 to 3 by the lower arrow (code 1), to 8 by the
    // page below the thumb (code 2), and back to 6 by the upper arrow (code -1).
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {2, 8}, {-1, 6}}));
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 6);
    key(w, VK_END);
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int64_t, int64_t>>{{3, 20}}));
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 20);
    // at the end of the range a step down stays there
    key(w, VK_END);
    raised.clear();
    click(w, c.right / 2, c.bottom - 2);
    // A step of 2 from 20 would be 22, but the place is held to the range. The event is still
    // raised, with 20, although the thumb does not move.
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int64_t, int64_t>>{{1, 20}}));
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 20);
}

TEST_F(GuiScroll, DraggingTheThumbRaisesThumbDragThenScrollWithCodeZeroAtTheDrop) {
    int v = made({{ID_RANGE, ints({20})}});
    HWND w = window(v);
    RECT c;
    GetClientRect(w, &c);
    int arrow = GetSystemMetrics(SM_CYVSCROLL);
    // p is just below the upper arrow, on the thumb at place 1; q is halfway down the bar; e is
    // just above the lower arrow, at the end of the track.
    POINT p{c.right / 2, arrow + 2}, q{c.right / 2, c.bottom / 2}, e{c.right / 2, c.bottom - arrow - 2};
    ClientToScreen(w, &p);
    ClientToScreen(w, &q);
    ClientToScreen(w, &e);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_MOUSEMOVE, q.x, q.y, MK_LBUTTON);
    platform_inject_mouse(WM_MOUSEMOVE, e.x, e.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, e.x, e.y, 0);
    pump();
    std::vector<int64_t> drags;
    for (auto& r : raised)
        if (r.event == 440) drags.push_back(r.args[0]);
    // One ThumbDrag for each of the two moves. The place at the halfway point depends on the bar's
    // pixel size, so it is only required to lie inside the range, while the second must be exactly
    // 20.
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_GT(drags[0], 1);
    EXPECT_LT(drags[0], 20);
    EXPECT_EQ(drags[1], 20);
    // Dragging raises no Scroll on the way; the drop alone does, with code 0 and the final place.
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int64_t, int64_t>>{{0, 20}}));
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 20);
}

TEST_F(GuiScroll, AHandlerThatTakesScrollHoldsTheThumbUntilTheDefaultProcessing) {
    int v = made({{ID_RANGE, ints({20})}});
    HWND w = window(v);
    RECT c;
    GetClientRect(w, &c);
    answer = 100;
    click(w, c.right / 2, c.bottom - 2);
    // The event names the place the thumb would move to, 2, as no step was given and it moves by
    // 1. The control itself stays at 1 because the handler took the event.
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int64_t, int64_t>>{{1, 2}}));
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 1);
    // the event's default processing moves it by the message's code
    const gui_class_hook* hook = gui_class_hook_of(SCROLL);
    ASSERT_TRUE(hook && hook->method);
    pocket* message = pocket_alloc(ET_NESTED, 1, 4);
    // The message is laid out as the event gives it: the object, the event's name, then the code 1
    // and the place 2.
    word items[4] = {as_word(ints({0})), as_word(gui_text_value(u"Scroll")), as_word(ints({1})), as_word(ints({2}))};
    for (int i = 0; i < 4; i++) gui_items(as_word(message))[i] = items[i];
    int handled = 0;
    pocket* r = hook->method(v, WE_SCROLL, as_word(message), &handled);
    // No result together with handled set to 1 means that the hook carried out the processing and
    // has no value to return.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(GetScrollPos(w, SB_CTL), 2);
    word m = as_word(message);
    // Only the message is released here, not its four items one by one, since they were placed in
    // it.
    release_word(m);
}

}  // namespace
}  // namespace gui_scroll_test
