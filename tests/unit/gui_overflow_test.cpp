// Overflow arrow strips of bars: shown only while the children do not fit,
// the frame giving them room, page and line steps within the range, a held
// arrow repeating only while the cursor stays on it, hit testing, painting,
// and the permanent strip of HScroll -1 that leaves scrolling to events.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/coords.h"
#include "../../gui/ctl_more.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/overflow_arrows.h"
#include "../../gui/owner_draw.h"
#include "../../gui/status_bar.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_overflow_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;

namespace {

constexpr int ID_VSCROLL = 133, ID_HSCROLL = 134;
constexpr unsigned WM_NCLBUTTONUP_MSG = 0x00A2;

pocket* ints(std::initializer_list<int32_t> xs) {
    pocket* p = pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

int client_width(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r.right - r.left;
}

int client_height(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    return r.bottom - r.top;
}

LPARAM packed(POINT p) { return MAKELPARAM(p.x, p.y); }

struct GuiOverflow : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        platform_clock_use_test(true, 1000);
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 400);
    }
    void TearDown() override {
        gui_windows_reset();
        platform_clock_use_test(false);
    }
    // A StatusBar 300 wide (and 40 high) whose scroll settings are given before its window is made.
    int bar(int hscroll, int vscroll, const char16_t* edge = nullptr) {
        int n = gui_new_record(CC_STATUSBAR, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(200, 0));
        give(n, PX_SIZE, pair(40, 300));
        if (hscroll) gui_other_store(n, ID_HSCROLL, ints({hscroll}));
        if (vscroll) gui_other_store(n, ID_VSCROLL, ints({vscroll}));
        if (edge) gui_other_store(n, gui_property_id(u"EdgeStyle"), gui_text_value(edge));
        gui_window_make(n);
        return n;
    }
    int field(int parent, int x, int width) {
        int f = gui_new_record(CC_STATUSFIELD, parent, nullptr);
        give(f, PX_COORD, gui_text_value(u"Pixel"));
        give(f, PX_POSN, pair(3, x));
        give(f, PX_SIZE, pair(20, width));
        gui_window_make(f);
        return f;
    }
    int field_left(int f) {
        RECT r;
        return statusfield_rect(f, &r) ? int(r.left) : -9999;
    }
    POINT button_centre(HWND w, int i) {
        RECT s, wr;
        EXPECT_TRUE(overflow_strip_rect(w, false, &s));
        GetWindowRect(w, &wr);
        return POINT{wr.left + s.left + i * OVERFLOW_BUTTON_WIDE + 8, wr.top + (s.top + s.bottom) / 2};
    }
};

}  // namespace

// Two fields 410 pixels across do not fit a bar of 300: the strip takes 65
// pixels of the client, the range covers the rest, page forward goes to the
// end and line back steps range ÷ 8; widened to fit, the strip goes.
TEST_F(GuiOverflow, TheStripComesAndGoesWithTheChildrenAndScrollsWithinTheRange) {
    int n = bar(-2, 0);
    HWND w = HWND(gui_window_handle(n));
    ASSERT_TRUE(w);
    EXPECT_EQ(client_width(w), 300);
    EXPECT_FALSE(overflow_arrows_shown(w, false)) << "no children, no strip";
    int a = field(n, 10, 200);
    int b = field(n, 220, 200);
    pump();
    ASSERT_TRUE(overflow_arrows_shown(w, false));
    EXPECT_FALSE(overflow_arrows_shown(w, true)) << "VScroll is not -2";
    EXPECT_EQ(overflow_strip_length(w), 65);
    EXPECT_EQ(client_width(w), 300 - 65);
    const overflow_axis* s = overflow_state(n, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->range, 410 - 235 + 1 + 1);   // the children reach past the client's right edge
    EXPECT_EQ(s->line, s->range / 8);
    EXPECT_EQ(s->position, 1);

    SendMessageW(w, WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(s->position, s->range) << "a page is the whole range";
    EXPECT_EQ(field_left(a), 10 - (s->range - 1));
    EXPECT_EQ(field_left(b), 220 - (s->range - 1));
    int end = s->position;
    SendMessageW(w, WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(s->position, end - s->range / 8);
    SendMessageW(w, WM_HSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(s->position, 1);
    EXPECT_EQ(field_left(a), 10);
    SendMessageW(w, WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(s->position, 1) << "never below 1";

    SendMessageW(w, WM_HSCROLL, SB_PAGEDOWN, 0);
    SetWindowPos(w, 0, 0, 0, 500, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
    EXPECT_FALSE(overflow_arrows_shown(w, false));
    EXPECT_EQ(client_width(w), 500) << "the frame gives the strip's room back";
    EXPECT_EQ(field_left(a), 10) << "fields scrolled away come back";
    EXPECT_EQ(field_left(b), 220);
    EXPECT_EQ(s->position, 1);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// A framed bar's strip is inset by one pixel and takes 2 + 65; the vertical
// strip stands at the bottom, centred, and takes its room from the height.
TEST_F(GuiOverflow, FrameWidthAndTheVerticalStrip) {
    int n = bar(0, -2, u"Plinth");
    HWND w = HWND(gui_window_handle(n));
    EXPECT_EQ(overflow_frame_width(n), 1);
    int f = gui_new_record(CC_STATUSFIELD, n, nullptr);
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    give(f, PX_POSN, pair(0, 10));
    give(f, PX_SIZE, pair(120, 50));
    gui_window_make(f);
    pump();
    ASSERT_TRUE(overflow_arrows_shown(w, true));
    EXPECT_EQ(overflow_strip_length(w), 67);
    RECT s;
    ASSERT_TRUE(overflow_strip_rect(w, true, &s));
    RECT wr;
    GetWindowRect(w, &wr);
    EXPECT_EQ(s.bottom, wr.bottom - wr.top - 1);
    EXPECT_EQ(s.bottom - s.top, 65);
    EXPECT_EQ(s.right - s.left, 17);
    EXPECT_EQ(s.left, (wr.right - wr.left - 17) / 2) << "centred across";

    // edge styles that give no frame of a bar's own
    struct row { const char16_t* edge; int width; };
    const row rows[] = {{u"None", 0}, {u"Default", 0}, {u"Recess", 0}, {u"Groove", 1}, {u"Shadow", 1}};
    for (const row& r : rows) {
        gui_other_store(n, gui_property_id(u"EdgeStyle"), gui_text_value(r.edge));
        EXPECT_EQ(overflow_frame_width(n), r.width) << std::u16string(r.edge).size();
    }
}

// A press scrolls once, then the timer scrolls again only while the cursor
// is on the button; the button-up ends the loop and the strip is released.
TEST_F(GuiOverflow, AHeldArrowRepeatsOnlyWhileTheCursorStaysOnIt) {
    int n = bar(-2, 0);
    HWND w = HWND(gui_window_handle(n));
    field(n, 10, 200);
    field(n, 220, 200);
    field(n, 430, 400);   // a long range: line steps stay within it
    pump();
    ASSERT_TRUE(overflow_arrows_shown(w, false));
    const overflow_axis* s = overflow_state(n, false);
    int line = s->line;
    ASSERT_GT(line, 0);
    POINT on = button_centre(w, 2);   // line forward
    POINT inside_client{on.x + 200, on.y};
    POINT client_off = inside_client;
    ScreenToClient(w, &client_off);
    // queued for the loop: a tick on the button, a move off it, a tick off
    // it, a move back (which scrolls at once), a tick, then the release
    PostMessageW(w, WM_TIMER, OVERFLOW_REPEAT_TIMER, 0);
    PostMessageW(w, WM_MOUSEMOVE, 0, packed(client_off));
    PostMessageW(w, WM_TIMER, OVERFLOW_REPEAT_TIMER, 0);
    PostMessageW(w, 0x00A0 /* WM_NCMOUSEMOVE */, HTCAPTION, packed(on));
    PostMessageW(w, WM_TIMER, OVERFLOW_REPEAT_TIMER, 0);
    PostMessageW(w, WM_LBUTTONUP, 0, 0);
    PostMessageW(w, WM_TIMER, OVERFLOW_REPEAT_TIMER, 0);   // after the release: not the loop's
    EXPECT_TRUE(overflow_arrow_press(n, w, on, false));
    EXPECT_EQ(s->position, 1 + 4 * line) << "the press, one tick, the move back, one more tick";
    EXPECT_EQ(overflow_pressed_button(w, false), -1);
    pump();
    EXPECT_EQ(s->position, 1 + 4 * line) << "the timer went with the loop";
    EXPECT_EQ(GetCapture(), HWND(0));

    // a press beside the buttons, or with no strip, hits nothing
    RECT wr;
    GetWindowRect(w, &wr);
    EXPECT_FALSE(overflow_arrow_press(n, w, POINT{wr.left + 150, on.y}, false));
    EXPECT_TRUE(overflow_arrow_press(n, w, on, true)) << "a release only redraws";
    EXPECT_EQ(s->position, 1 + 4 * line);
}

// The window answers HTCAPTION on the strip and HTCLIENT beside it, and a
// non-client press there scrolls through WM_HSCROLL.
TEST_F(GuiOverflow, HitTestingAndNonClientPresses) {
    int n = bar(-2, 0);
    HWND w = HWND(gui_window_handle(n));
    field(n, 10, 200);
    field(n, 220, 200);
    pump();
    POINT on = button_centre(w, 3);   // page forward
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, packed(on)), HTCAPTION);
    EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, packed(POINT{on.x + 100, on.y})), HTCLIENT);
    PostMessageW(w, WM_NCLBUTTONUP_MSG, HTCAPTION, packed(on));
    SendMessageW(w, WM_NCLBUTTONDOWN, HTCAPTION, packed(on));
    const overflow_axis* s = overflow_state(n, false);
    EXPECT_EQ(s->position, s->range);
}

// With HScroll -1 the strip is there from the start, children or not, and
// its arrows become HScroll events instead of moving the children.
TEST_F(GuiOverflow, APermanentStripLeavesScrollingToTheEvent) {
    int n = bar(-1, 0);
    HWND w = HWND(gui_window_handle(n));
    EXPECT_TRUE(overflow_arrows_shown(w, false));
    EXPECT_EQ(client_width(w), 300 - 65);
    EXPECT_FALSE(overflow_axis_active(n, false));
    EXPECT_FALSE(overflow_auto(n));
    std::vector<int> events;
    static std::vector<int>* seen;
    seen = &events;
    auto saved = gui_raise_event;
    gui_raise_event = [](const gui_raised_event& e) {
        seen->push_back(e.event);
        return 1;
    };
    SendMessageW(w, WM_HSCROLL, SB_LINEDOWN, 0);
    gui_raise_event = saved;
    EXPECT_EQ(events, std::vector<int>{39});
    EXPECT_TRUE(overflow_arrows_shown(w, false)) << "the strip stays";
}

// The strip paints its four buttons over the bar's background: arrow ink in
// every button, grey when the window is disabled, a pressed button sunken.
TEST_F(GuiOverflow, TheStripPaintsFourButtonsInTheirState) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bits = CreateCompatibleBitmap(dc, 80, 20);
    HGDIOBJ old = SelectObject(dc, bits);
    auto ink_in = [&](int i, COLORREF c) {
        int found = 0;
        // inside the button's outline and bevel
        for (int x = i * 16 + 3; x < (i + 1) * 16 - 2; x++)
            for (int y = 3; y < 14; y++) found += GetPixel(dc, x, y) == c;
        return found;
    };
    RECT strip{0, 0, 65, 17};
    auto draw = [&](bool enabled, int pressed) {
        RECT all{0, 0, 80, 20};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        draw_arrow_strip(dc, strip, true, enabled, EDGE_NONE, pressed);
    };
    draw(true, -1);
    for (int i = 0; i < 4; i++) EXPECT_GT(ink_in(i, GetSysColor(COLOR_BTNTEXT)), 0) << i;
    EXPECT_GT(ink_in(0, GetSysColor(COLOR_BTNTEXT)), ink_in(1, GetSysColor(COLOR_BTNTEXT))) << "a page arrow is double";
    constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
    EXPECT_EQ(GetPixel(dc, 1, 5), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised: light on the left";
    draw(true, 0);
    EXPECT_EQ(GetPixel(dc, 1, 5), GetSysColor(COLOR_BTNSHADOW)) << "pressed: dark on the left";
    EXPECT_EQ(GetPixel(dc, 17, 5), GetSysColor(COLOR_BTNHIGHLIGHT)) << "only the pressed button";
    draw(false, -1);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(ink_in(i, GetSysColor(COLOR_BTNTEXT)), 0) << i;
        EXPECT_GT(ink_in(i, GetSysColor(COLOR_GRAYTEXT)), 0) << i;
    }
    SelectObject(dc, old);
    DeleteObject(bits);
    DeleteDC(dc);
}

// A TabBar's tabs have no windows: they are scrolled by their stored places,
// and the bar's shapes follow them.
TEST_F(GuiOverflow, ATabBarScrollsItsWindowlessTabs) {
    gui_wndproc_install();
    more_controls_install();
    int n = gui_new_record(MC_TABBAR, form, nullptr);
    give(n, PX_COORD, gui_text_value(u"Pixel"));
    give(n, PX_POSN, pair(260, 0));
    give(n, PX_SIZE, pair(30, 200));
    gui_other_store(n, ID_HSCROLL, ints({-2}));
    gui_window_make(n);
    HWND w = HWND(gui_window_handle(n));
    ASSERT_TRUE(w);
    std::vector<int> tabs;
    for (int i = 0; i < 4; i++) {
        int t = gui_new_record(MC_TABBTN, n, nullptr);
        give(t, PX_CAPTION, gui_text_value(u"T"));
        give(t, PX_COORD, gui_text_value(u"Pixel"));
        give(t, PX_POSN, pair(2, 2 + 80 * i));
        give(t, PX_SIZE, pair(20, 80));
        gui_class_hook_of(MC_TABBTN)->created(t);
        tabs.push_back(t);
    }
    pump();
    ASSERT_TRUE(overflow_arrows_shown(w, false)) << "four tabs of 80 in a bar of 200";
    const overflow_axis* s = overflow_state(n, false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->range, 320 - 135 + 1 + 1);
    SendMessageW(w, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(s->position, 1 + s->range / 8);
    for (int i = 0; i < 4; i++) EXPECT_EQ(gui_object_pixels(tabs[size_t(i)]).left, 2 + 80 * i - s->range / 8) << i;
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace gui_overflow_test
