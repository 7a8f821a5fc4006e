// TabControl and TabButton objects on the tab model: a click on a tab shows
// its page and hides the others, an invisible TabButton leaves the row and
// returns at its place, a deleted one takes its own tab, TabSize, and the
// display area past a column of vertical tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../../gui/ctl_more.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/tab_model.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_tabs_test {

using window_test_support::give;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

// Builds a form with one tab control for each case, adds tab buttons and pages as records, and
// checks the outcome chiefly on the windows themselves. A property is stored in its record first
// and then carried to the window by a separate call such as gui_window_sync or tabs_synced, so the
// order of the two matters. While a case runs, raised events go to capture, which fills this list
// for the click case to compare.
std::vector<int> selected;   // objects that reported Select

int capture(const gui_raised_event& e) {
    if (e.event == 30) selected.push_back(e.object);
    return 0;
}

struct GuiTabs : window_test_support::gui_test {
    int form = 0, tabs = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        gui_wndproc_install();
        more_controls_install();
        // Taken after the two installs, so TearDown puts back the handler that stands once they
        // have run.
        saved = gui_raise_event;
        gui_raise_event = capture;
        selected.clear();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 400);
        tabs = pixel_object(MC_TABCONTROL, form, 0, 0, 200, 300);
    }
    void TearDown() override {
        // The windows go while capture is still in place, so an event raised by their end does not
        // reach the restored handler.
        gui_windows_reset();
        gui_raise_event = saved;
    }
    // The caption is stored before tab_button_created, so it is there when the tab is made.
    int button(const char16_t* caption) {
        int n = gui_new_record(MC_TABBUTTON, tabs, nullptr);
        give(n, PX_CAPTION, gui_text_value(caption));
        tab_button_created(n);
        return n;
    }
    // The objects of the tabs, in row order.
    std::vector<int> row() {
        // Each tab carries its object's number in lParam, so the list shows what the control
        // itself holds; a control without tabs gives an empty list.
        std::vector<int> out;
        HWND w = window(tabs);
        for (int i = 0; i < SendMessageW(w, TCM_GETITEMCOUNT, 0, 0); i++) {
            TCITEMW it{};
            it.mask = TCIF_PARAM;
            SendMessageW(w, TCM_GETITEMW, WPARAM(i), LPARAM(&it));
            out.push_back(int(it.lParam));
        }
        return out;
    }
    void set_visible(int n, bool on) {
        give(n, PX_VISIBLE, int_scalar_from_i64(on));
        gui_window_sync(n, PX_VISIBLE);
    }
};

TEST_F(GuiTabs, AnInvisibleTabLeavesTheRowAndReturnsAtItsPlace) {
    int a = button(u"A"), b = button(u"B"), c = button(u"C");
    EXPECT_EQ(row(), (std::vector<int>{a, b, c}));
    set_visible(b, false);
    EXPECT_EQ(row(), (std::vector<int>{a, c}));
    // b comes back at index 1, between a and c; adding it at the end would give a, c, b.
    set_visible(b, true);
    EXPECT_EQ(row(), (std::vector<int>{a, b, c}));
    // a deleted button takes the tab that carries its number, wherever it stands
    gui_drop_record(a);
    EXPECT_EQ(row(), (std::vector<int>{b, c}));
    TCITEMW it{};
    char16_t text[8];
    it.mask = TCIF_TEXT | TCIF_IMAGE;
    it.pszText = text;
    it.cchTextMax = 8;
    SendMessageW(window(tabs), TCM_GETITEMW, 0, LPARAM(&it));
    EXPECT_EQ(std::u16string(text), u"B");
    EXPECT_EQ(it.iImage, -1) << "no ImageIndex: no image";
    // State is the tab's item state
    give(c, PX_STATE, int_scalar_from_i64(1));
    gui_window_sync(c, PX_STATE);
    it.mask = TCIF_STATE;
    // All state bits are asked for, so the value 1 below also proves that no other bit is set.
    it.dwStateMask = 0xFFFFFFFF;
    SendMessageW(window(tabs), TCM_GETITEMW, 1, LPARAM(&it));
    EXPECT_EQ(it.dwState, 1u);
}

TEST_F(GuiTabs, AClickOnATabShowsItsPageAndHidesTheOthers) {
    int a = button(u"One"), b = button(u"Two");
    int p1 = gui_new_record(GC_SUBFORM, tabs, nullptr), p2 = gui_new_record(GC_SUBFORM, tabs, nullptr);
    // The link is stored on both sides before the page windows are made: p1's path equals a's
    // REC_PATH, p2's equals b's.
    gui_other_store(p1, 216, gui_text_value(u"#.F.T.A"));
    gui_other_store(p2, 216, gui_text_value(u"#.F.T.B"));
    // the pages name their tabs by path
    gui_store(a, REC_PATH, gui_text_value(u"#.F.T.A"));
    gui_store(b, REC_PATH, gui_text_value(u"#.F.T.B"));
    gui_window_make(p1);
    gui_window_make(p2);
    // Asked of a button, tab_obj_of gives its page; asked of the control, it gives the button
    // whose page is showing.
    EXPECT_EQ(tab_obj_of(a), p1);
    EXPECT_EQ(tab_obj_of(tabs), a);
    EXPECT_TRUE(IsWindowVisible(window(p1)));
    EXPECT_FALSE(IsWindowVisible(window(p2)));
    RECT r;
    ASSERT_TRUE(SendMessageW(window(tabs), TCM_GETITEMRECT, 1, LPARAM(&r)));
    // The middle of b's tab in client coordinates; the injected mouse takes screen ones, hence the
    // conversion.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(window(tabs), &p);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    pump();
    EXPECT_FALSE(IsWindowVisible(window(p1)));
    EXPECT_TRUE(IsWindowVisible(window(p2)));
    EXPECT_EQ(selected, std::vector<int>{b});
    // the page fills the display area below the tabs
    RECT pr, area;
    GetWindowRect(window(p2), &pr);
    GetClientRect(window(tabs), &area);
    // With wParam 0 the message shrinks the client rectangle to the area left for pages.
    SendMessageW(window(tabs), TCM_ADJUSTRECT, 0, LPARAM(&area));
    POINT o{area.left, area.top};
    ClientToScreen(window(tabs), &o);
    EXPECT_EQ(pr.left, o.x);
    EXPECT_EQ(pr.top, o.y);
}

TEST_F(GuiTabs, TabSizeFixesTheTabsAndMinusOneFreesThem) {
    button(u"A");
    // The pair is height first, then width: the tab comes out 90 wide and 30 high.
    gui_other_store(tabs, 347, window_test_support::pair(30, 90));
    tabs_synced(tabs, 347);
    auto style = [&] { return uint32_t(GetWindowLongPtrW(window(tabs), GWL_STYLE)); };
    EXPECT_TRUE(style() & TCS_FIXEDWIDTH);
    RECT r;
    SendMessageW(window(tabs), TCM_GETITEMRECT, 0, LPARAM(&r));
    EXPECT_EQ(r.right - r.left, 90);
    EXPECT_EQ(r.bottom - r.top, 30);
    gui_other_store(tabs, 347, window_test_support::pair(-1, -1));
    tabs_synced(tabs, 347);
    EXPECT_FALSE(style() & TCS_FIXEDWIDTH);
}

TEST_F(GuiTabs, PagesStartPastTheWidestColumnOfLeftTabs) {
    HWND w = window(tabs);
    SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) | TCS_VERTICAL | TCS_MULTILINE);
    button(u"A");
    button(u"B");
    int p = gui_new_record(GC_SUBFORM, tabs, nullptr);
    gui_window_make(p);
    int widest = 0;
    for (int i = 0; i < 2; i++) {
        RECT r;
        SendMessageW(w, TCM_GETITEMRECT, WPARAM(i), LPARAM(&r));
        // r.right is measured from the control's left edge, so the largest one is where the column
        // ends.
        widest = std::max(widest, int(r.right));
    }
    RECT pr;
    GetWindowRect(window(p), &pr);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    EXPECT_EQ(pr.left - o.x, TAB_MARGIN + widest);
}

}  // namespace
}  // namespace gui_tabs_test
