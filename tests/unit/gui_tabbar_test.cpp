// TabBar and TabBtn objects: the tab's six-point shape, a click on a tab
// making it current and raising its page, the keyboard walk over the tabs
// (skipping hidden and inactive ones, wrapping at the ends), a caption taken
// from the page, side tabs drawing their caption one character a line, and
// the form procedure's rows for the bar's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../../gui/ctl_more.h"
#include "../../gui/gui_model.h"
#include "../../gui/gui_texts.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_tabbar_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

std::vector<int> selected, raised;
int select_answer = 0, mouse_down_answer = 0;   // what a handler of Select or MouseDown answers

int capture(const gui_raised_event& e) {
    raised.push_back(e.event);
    if (e.event == 30) selected.push_back(e.object);
    return e.event == 30 ? select_answer : e.event == 1 ? mouse_down_answer : 0;
}

struct GuiTabBar : window_test_support::gui_test {
    int form = 0, bar = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        gui_wndproc_install();
        more_controls_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        selected.clear();
        raised.clear();
        select_answer = mouse_down_answer = 0;
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 400);
        bar = pixel_object(MC_TABBAR, form, 260, 0, 40, 400);
    }
    void TearDown() override {
        gui_windows_reset();
        gui_raise_event = saved;
    }
    int tab(const char16_t* caption, double x, const char16_t* path) {
        int n = gui_new_record(MC_TABBTN, bar, nullptr);
        if (*caption) give(n, PX_CAPTION, gui_text_value(caption));
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(0, x));
        give(n, PX_SIZE, pair(20, 60));
        gui_store(n, REC_PATH, gui_text_value(path));
        tabbtn_created(n);
        return n;
    }
    int page(const char16_t* tied, const char16_t* caption) {
        int n = gui_new_record(GC_SUBFORM, form, nullptr);
        gui_other_store(n, 216, gui_text_value(tied));
        if (*caption) give(n, PX_CAPTION, gui_text_value(caption));
        // above the bar
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(0, 0));
        give(n, PX_SIZE, pair(250, 400));
        gui_window_make(n);
        tabs_synced(n, 216);
        return n;
    }
    void click(int x, int y) {
        POINT p{x, y};
        ClientToScreen(window(bar), &p);
        platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
        pump();
    }
    // The name the bar's TabObj holds: its current tab.
    std::string current() {
        word v = gui_other_value(bar, 216);
        uint64_t n = 0;
        char16_t* t = v ? gui_text16_alloc(v, &n) : nullptr;
        std::string s(t, t + n);
        free(t);
        return s;
    }
};

TEST_F(GuiTabBar, TheShapeCutsTheFreeCornersOnly) {
    HRGN r = tab_region_for(10, 10, 30, 30, 1);   // the page above: the bottom corners are cut
    EXPECT_TRUE(PtInRegion(r, 10, 10));
    EXPECT_TRUE(PtInRegion(r, 28, 10));
    EXPECT_FALSE(PtInRegion(r, 10, 29));
    EXPECT_TRUE(PtInRegion(r, 15, 28));
    DeleteObject(r);
    r = tab_region_for(10, 10, 30, 30, 4);   // the page below: the top corners are cut
    EXPECT_FALSE(PtInRegion(r, 10, 10));
    EXPECT_TRUE(PtInRegion(r, 10, 28));
    DeleteObject(r);
}

TEST_F(GuiTabBar, AClickMakesATabCurrentAndRaisesItsPage) {
    tab(u"One", 0, u"#.F.B.T1");
    int two = tab(u"Two", 60, u"#.F.B.T2");
    int p1 = page(u"#.F.B.T1", u""), p2 = page(u"#.F.B.T2", u"");
    EXPECT_EQ(current(), "#.F.B.T1") << "the first tab tied to a page";
    click(90, 10);
    EXPECT_EQ(selected, std::vector<int>{two});
    EXPECT_EQ(current(), "#.F.B.T2");
    EXPECT_EQ(GetWindow(window(form), GW_CHILD), window(p2)) << "its page on top";
    click(90, 10);
    EXPECT_EQ(current(), "#.F.B.T2") << "the current tab again: nothing moves";
    EXPECT_EQ(selected, (std::vector<int>{two, two})) << "it is activated again";
    (void)p1;
}

TEST_F(GuiTabBar, StepsSkipHiddenAndInactiveTabsAndWrap) {
    int a = tab(u"A", 0, u"#.F.B.A"), b = tab(u"B", 60, u"#.F.B.B"), c = tab(u"C", 120, u"#.F.B.C"),
        d = tab(u"D", 180, u"#.F.B.D");
    give(b, PX_VISIBLE, int_scalar_from_i64(0));
    give(c, PX_ACTIVE, int_scalar_from_i64(0));
    tabbar_step(a, true);
    EXPECT_EQ(selected, std::vector<int>{d});
    selected.clear();
    tabbar_step(d, true);
    EXPECT_EQ(selected, std::vector<int>{a}) << "past the last to the first";
    selected.clear();
    tabbar_step(a, false);
    EXPECT_EQ(selected, std::vector<int>{d});
    selected.clear();
    tabbar_step(c, true);
    EXPECT_TRUE(selected.empty()) << "no step from an inactive tab";
}

TEST_F(GuiTabBar, SideTabsStackTheirCaptionAndAnEmptyCaptionIsThePages) {
    gui_other_store(bar, 350, gui_text_value(u"Left"));
    int t = tab(u"abc", 0, u"#.F.B.T");
    gui_drop_record(t);
    int s = tab(u"abc", 0, u"#.F.B.S");
    gdi_call_log_enable(true);
    gdi_call_log_clear();
    HDC dc = GetDC(window(bar));
    tabbtn_paint(s, dc);
    ReleaseDC(window(bar), dc);
    std::vector<std::string> texts;
    for (const std::string& c : gdi_call_log())
        if (c.rfind("TextOut(", 0) == 0) texts.push_back(c);
    ASSERT_EQ(texts.size(), 3u);
    int x0, y0, x1, y1, x2, y2, n;
    sscanf(texts[0].c_str(), "TextOut(%d,%d,%d)", &x0, &y0, &n);
    sscanf(texts[1].c_str(), "TextOut(%d,%d,%d)", &x1, &y1, &n);
    sscanf(texts[2].c_str(), "TextOut(%d,%d,%d)", &x2, &y2, &n);
    EXPECT_EQ(n, 1);
    EXPECT_LT(y0, y1);
    EXPECT_LT(y1, y2);
    EXPECT_EQ(y1 - y0, y2 - y1);
    int u = tab(u"", 60, u"#.F.B.U");
    page(u"#.F.B.U", u"Page");
    EXPECT_EQ(tabbtn_text(u), u"Page");
}

// The focus coming into a page from outside makes the page's tab current;
// the focus moving inside the page, or the page's own window, leaves it.
TEST_F(GuiTabBar, TheFocusComingIntoAPageFromOutsideMakesItsTabCurrent) {
    tab(u"One", 0, u"#.F.B.T1");
    tab(u"Two", 60, u"#.F.B.T2");
    int p1 = page(u"#.F.B.T1", u""), p2 = page(u"#.F.B.T2", u"");
    ASSERT_EQ(current(), "#.F.B.T1");
    SetFocus(window(form));
    SetFocus(window(p2));
    EXPECT_EQ(current(), "#.F.B.T2");
    SetFocus(window(p1));
    EXPECT_EQ(current(), "#.F.B.T1");
    // a page inside the current page: the focus from its own parent page is no coming in
    int inner = gui_new_record(GC_SUBFORM, p1, nullptr);
    give(inner, PX_COORD, gui_text_value(u"Pixel"));
    give(inner, PX_POSN, pair(0, 0));
    give(inner, PX_SIZE, pair(20, 20));
    gui_window_make(inner);
    SetFocus(window(inner));
    SetFocus(window(p1));
    EXPECT_EQ(current(), "#.F.B.T1");
    (void)p2;
}

// The bar's window runs the form procedure. A press the bar's MouseDown
// handler takes leaves the tabs as they are; a command naming a tab raises
// Select, and a handler that takes it keeps the current tab.
TEST_F(GuiTabBar, APressOrCommandAHandlerTakesLeavesTheCurrentTab) {
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window(bar), GWLP_WNDPROC)), gui_form_wndproc);
    tab(u"One", 0, u"#.F.B.T1");
    int two = tab(u"Two", 60, u"#.F.B.T2");
    page(u"#.F.B.T1", u"");
    page(u"#.F.B.T2", u"");
    mouse_down_answer = 1;
    click(90, 10);
    EXPECT_EQ(current(), "#.F.B.T1") << "MouseDown taken";
    EXPECT_TRUE(selected.empty());
    mouse_down_answer = 0;
    select_answer = 1;
    EXPECT_EQ(SendMessageW(window(bar), WM_COMMAND, WPARAM(two), 0), 0);
    EXPECT_EQ(selected, std::vector<int>{two});
    EXPECT_EQ(current(), "#.F.B.T1") << "Select taken";
    select_answer = 0;
    SendMessageW(window(bar), WM_COMMAND, WPARAM(two), 0);
    EXPECT_EQ(current(), "#.F.B.T2");
}

// A press on the bar brings its form to the front; the bar is dragged by its
// body only when Moveable, and its system commands are the default's: no
// StateChange.
TEST_F(GuiTabBar, APressActivatesTheFormAndTheBarIsMovedOnlyWhenMoveable) {
    int other = pixel_object(GC_FORM, 1, 50, 500, 100, 100);
    pump();
    SetActiveWindow(window(other));
    ASSERT_EQ(GetActiveWindow(), window(other));
    SendMessageW(window(bar), WM_LBUTTONDOWN, MK_LBUTTON, LPARAM(10 | (5 << 16)));
    EXPECT_EQ(GetActiveWindow(), window(form));
    RECT r;
    GetWindowRect(window(bar), &r);
    LPARAM inside = LPARAM(uint32_t(r.left + 5) | (uint32_t(r.top + 5) << 16));
    EXPECT_EQ(SendMessageW(window(bar), WM_NCHITTEST, 0, inside), HTCLIENT);
    give(bar, PX_MOVEABLE, int_scalar_from_i64(1));
    EXPECT_EQ(SendMessageW(window(bar), WM_NCHITTEST, 0, inside), HTCAPTION);
    raised.clear();
    SendMessageW(window(bar), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(std::count(raised.begin(), raised.end(), 35), 0) << "StateChange";
    EXPECT_FALSE(IsIconic(window(bar)));
}

// The arrow keys on the bar step to the next or the previous tab, which
// becomes current.
TEST_F(GuiTabBar, ArrowKeysOnTheBarStepFromTheCurrentTab) {
    tab(u"One", 0, u"#.F.B.T1");
    tab(u"Two", 60, u"#.F.B.T2");
    page(u"#.F.B.T1", u"");
    page(u"#.F.B.T2", u"");
    pixel_object(GC_BUTTON, form, 200, 10, 20, 60);   // one the focus could step to
    SetFocus(window(bar));
    SendMessageW(window(bar), WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(current(), "#.F.B.T2");
    SendMessageW(window(bar), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(current(), "#.F.B.T1");
}

}  // namespace
}  // namespace gui_tabbar_test
