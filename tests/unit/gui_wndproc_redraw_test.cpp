// The rows that draw something again: the edge a parent draws round a child
// that goes or hides, the tab of a page whose state changes, and a Group or
// a TabBar enabled or disabled, drawn again at once.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_wndproc_redraw_test {

using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

struct RedrawRows : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 50, 50, 300, 400);
        pump();
    }
    void TearDown() override { gui_windows_reset(); }
};

}  // namespace

// A child with an edge of its parent's that is destroyed or hidden leaves
// the parent its edge to draw again: the parent's update area reaches past
// the child's window.
TEST_F(RedrawRows, TheParentDrawsAgainTheEdgeOfAChildThatGoesOrHides) {
    struct row {
        int cls;
        bool destroy;
        const char* what;
    } rows[] = {{GC_SUBFORM, true, "SubForm destroyed"}, {GC_BUTTON, true, "Button destroyed"},
                {GC_BUTTON, false, "Button hidden"}};
    HWND f = window(form);
    for (const row& r : rows) {
        int c = pixel_object(r.cls, form, 40, 40, 30, 60);
        gui_other_store(c, gui_property_id(u"EdgeStyle"), gui_text_value(u"Groove"));
        HWND w = window(c);
        ASSERT_TRUE(w) << r.what;
        pump();
        UpdateWindow(f);
        RECT u;
        ASSERT_FALSE(GetUpdateRect(f, &u, 0)) << r.what;
        if (r.destroy) DestroyWindow(w);
        else ShowWindow(w, SW_HIDE);
        ASSERT_TRUE(GetUpdateRect(f, &u, 0)) << r.what;
        EXPECT_LT(u.left, 40) << r.what;
        EXPECT_LT(u.top, 40) << r.what;
        EXPECT_GT(u.right, 100) << r.what;
        EXPECT_GT(u.bottom, 70) << r.what;
        if (IsWindow(w)) DestroyWindow(w);
        pump();
    }
}

namespace {

WNDPROC own = nullptr;
bool painted = false, parent_clipped = false;   // seen at the paint inside WM_ENABLE
LRESULT watching(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        painted = true;
        parent_clipped = (GetWindowLongPtrW(GetParent(w), GWL_STYLE) & WS_CLIPCHILDREN) != 0;
    }
    return CallWindowProcW(own, w, msg, wp, lp);
}

}  // namespace

// A Group or a TabBar enabled or disabled is drawn again before the message
// returns, its parent keeping off it meanwhile, and the parent's style back after.
TEST_F(RedrawRows, AGroupIsDrawnAgainAtOnceWhenEnabledOrDisabled) {
    HWND f = window(form);
    constexpr int TABBAR = 41;
    for (int cls : {int(GC_GROUP), TABBAR}) {
        int g = pixel_object(cls, form, 40, 40, 80, 120);
        HWND w = window(g);
        ASSERT_TRUE(w) << cls;
        pump();
        UpdateWindow(w);
        intptr_t before = GetWindowLongPtrW(f, GWL_STYLE);
        own = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(watching)));
        painted = parent_clipped = false;
        SendMessageW(w, WM_ENABLE, 0, 0);
        SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(own));
        EXPECT_TRUE(painted) << cls;
        EXPECT_TRUE(parent_clipped) << cls;
        EXPECT_EQ(GetWindowLongPtrW(f, GWL_STYLE), before) << cls;
        DestroyWindow(w);
        pump();
    }
}

// The tab of a page is drawn again when the page is enabled or disabled,
// takes new colours or loses the focus; a SubForm on no tab draws no tab.
TEST(RedrawRowsOfPages, ThePagesTabIsDrawnAgainWhenThePageChanges) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 300)",
        U"'F.B'⎕WC'TabBar' ⋄ 'F.B.A'⎕WC'TabBtn' 'One' ⋄ 'F.P'⎕WC'SubForm'('TabObj' 'F.B.A')",
        U"'F.Q'⎕WC'SubForm'('Posn' 200 200)('Size' 20 20)",
        U"'F.T'⎕WC'TabControl'('Posn' 120 0)('Size' 60 200) ⋄ 'F.T.A'⎕WC'TabButton' 'One'",
        U"'F.T.P'⎕WC'SubForm'('TabObj' 'F.T.A')",
        nullptr};
    auto look = [] {
        std::string out;
        struct pair {
            const char16_t *page, *tabs;
        } pages[] = {{u"F.P", u"F.B"}, {u"F.Q", u"F.B"}, {u"F.T.P", u"F.T"}};
        for (const pair& p : pages) {
            HWND page = HWND(gui_window_handle(gui_script_support::object(p.page)));
            HWND tabs = HWND(gui_window_handle(gui_script_support::object(p.tabs)));
            if (!page || !tabs) return std::string("no window");
            for (unsigned msg : {unsigned(WM_ENABLE), 2166u, unsigned(WM_KILLFOCUS)}) {
                UpdateWindow(tabs);
                RECT u;
                if (GetUpdateRect(tabs, &u, 0)) return std::string("not drawn");
                SendMessageW(page, msg, msg == WM_ENABLE ? 1 : msg == 2166u ? 2 : 0, 0);
                out += GetUpdateRect(tabs, &u, 0) ? "1" : "0";
            }
            out += " ";
        }
        return out;
    };
    EXPECT_EQ(gui_script_support::run(s, look), "111 000 111 ");
}

}  // namespace gui_wndproc_redraw_test
