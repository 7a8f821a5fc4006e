// The wrappers that decide a little: an edit's one-line formatting rectangle
// and its caret kept in sight, the cursor snapped to a default button,
// showing without redrawing, icons arranged, and the layer's formatting
// rectangle, snap setting and iconic arrangement under them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../../gui/win_wrappers.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/gdi/gdi.h"
#include "../../platform/windows/animate_window.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace gui_wrappers_edit_test {

namespace {

// Checks small window helpers by their visible results: formatting rectangles, cursor position,
// update regions and the places of minimised children. The fixture resets the platform layer,
// registers the system classes and makes a 400 by 300 parent that plain controls hang on. Tests
// that need real GUI objects call gui_fresh_start first, build them with pixel_object and end with
// gui_windows_reset. Repaint checks empty the update region before the step they measure, so that
// what is found afterwards comes from that step.
struct GuiWrappersEdit : ::testing::Test {
    HWND parent = 0;
    void SetUp() override {
        platform_windows_reset();
        platform_reset_facts();
        system_class_register(u"EDIT");
        system_class_register(u"BUTTON");
        parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
        // Creation fails while the STATIC class is unregistered, so the class is registered then
        // and the window is made a second time.
        if (!parent) {
            system_class_register(u"STATIC");
            parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, 0, nullptr);
        }
    }
    void TearDown() override {
        // One test switches snapping on. Setting it back here works even if that test stops early
        // at a failed assertion, since TearDown still runs.
        platform_set_snap_to_default_button(false);
        platform_windows_reset();
    }
    HWND edit(uint32_t style, int width, int height, const char16_t* text = u"") {
        return CreateWindowExW(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent, 0, 0,
                               nullptr);
    }
    // The edit writes its rectangle through the pointer in LPARAM; r starts as zeros, so an
    // unanswered message would give an empty rectangle.
    static RECT format_rect(HWND e) {
        RECT r{0, 0, 0, 0};
        SendMessageW(e, EM_GETRECT, 0, LPARAM(&r));
        return r;
    }
    // Measures one character with the edit's own device context, which must be released again, and
    // takes its height as that of a line.
    static int line_height(HWND e) {
        HDC dc = GetDC(e);
        SIZE s{0, 0};
        GetTextExtentPoint32W(dc, u"X", 1, &s);
        ReleaseDC(e, dc);
        return s.cy;
    }
};

bool same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A window procedure that answers 1024 with the window of its default button.
HWND default_button_of_test = 0;
// Stands in for a form that knows its default button. default_button_of_test must be set before
// the helper asks; other messages get the default treatment.
LRESULT answering_default(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == GM_DEFAULT_BUTTON) return LRESULT(default_button_of_test);
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

TEST_F(GuiWrappersEdit, TheFormattingRectangleIsTheClientAreaUntilOneIsSet) {
    HWND e = edit(0, 120, 30);
    RECT client;
    GetClientRect(e, &client);
    EXPECT_TRUE(same(format_rect(e), client));
    RECT set{2, 3, 50, 20};
    SendMessageW(e, EM_SETRECTNP, 0, LPARAM(&set));
    EXPECT_TRUE(same(format_rect(e), set));
    // Painting now empties the update region, so the dirty rectangle found below can be put down
    // to EM_SETRECT.
    UpdateWindow(e);
    RECT dirty;
    SendMessageW(e, EM_SETRECT, 0, LPARAM(&set));
    EXPECT_TRUE(GetUpdateRect(e, &dirty, 0)) << "the redrawing form invalidates";
    SendMessageW(e, EM_SETRECT, 0, 0);
    EXPECT_TRUE(same(format_rect(e), client)) << "none: the client area again";
}

TEST_F(GuiWrappersEdit, AnEditFitsOneLineOfItsFont) {
    struct row {
        uint32_t style;
        int height;
        bool centre;
        int left;   // 0: the margin
    };
    // The cases are a plain edit, a right-aligned one, a centred line, and an edit too low for its
    // line. In the right-aligned one the left edge goes out to -1024, while the right edge stays
    // at the margin.
    const row rows[] = {{0, 40, false, 0}, {ES_RIGHT, 40, false, -1024}, {0, 40, true, 0}, {0, 5, false, 0}};
    for (const row& r : rows) {
        HWND e = edit(r.style, 120, r.height);
        int line = line_height(e);
        edit_fit_rect(e, r.centre);
        RECT f = format_rect(e);
        // With a line of 16, a height of 40 gives top (40 - 16) / 2 = 12 when centred and 1 when
        // not. At height 5 the line and its one pixel above do not fit, so the top is -1.
        int top = r.centre ? (r.height - line) / 2 : line + 1 <= r.height ? 1 : -1;
        EXPECT_EQ(f.top, top) << r.height << " " << r.centre;
        // The rectangle stays exactly one line high, even where the edit itself is lower than
        // that.
        EXPECT_EQ(f.bottom - f.top, line);
        EXPECT_EQ(f.left, r.left ? r.left : 3);
        // The width of 120 less the margin of 3.
        EXPECT_EQ(f.right, 117);
    }
}

TEST_F(GuiWrappersEdit, AnEditWithAnOffsetMovesItsRectangleTowardsTheCaret) {
    window_test_support::gui_fresh_start();
    int object = window_test_support::pixel_object(GC_EDIT, 1, 10, 10, 24, 80);
    HWND e = HWND(gui_window_handle(object));
    ASSERT_TRUE(e);
    SetWindowTextW(e, u"a long text that runs past the edge");
    RECT client;
    GetClientRect(e, &client);
    // the text starts far left of the window: the caret at its end is out of sight
    RECT f{-1000, 0, client.right, client.bottom};
    SendMessageW(e, EM_SETRECTNP, 0, LPARAM(&f));
    // An empty selection at 0 puts the caret before the first character, which the shifted
    // rectangle draws far to the left of the window.
    SendMessageW(e, EM_SETSEL, 0, 0);
    edit_caret_rect(object);
    RECT moved = format_rect(e);
    // One call shifts both edges by a quarter of the rectangle's width, which keeps the width. If
    // the client is 80 wide, the rectangle is 1080 wide, the step 270, and the left edge goes from
    // -1000 to -730: a step towards the caret, not all the way.
    int quarter = (f.right - f.left) / 4;
    EXPECT_EQ(moved.left, f.left + quarter);
    EXPECT_EQ(moved.right, f.right + quarter);
    // the caret in sight: nothing moves
    SendMessageW(e, EM_SETRECTNP, 0, LPARAM(&client));
    edit_caret_rect(object);
    EXPECT_TRUE(same(format_rect(e), client));
    gui_windows_reset();
}

TEST_F(GuiWrappersEdit, TheCursorSnapsToADefaultButtonOnlyWhenTheSystemSaysSoAndForATopLevelWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = answering_default;
    wc.lpszClassName = u"SnapTestForm";
    RegisterClassW(&wc);
    HWND form = CreateWindowExW(0, u"SnapTestForm", u"", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 300, 200, 0, 0, 0,
                                nullptr);
    HWND b = CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 20, 30, 60, 20, form, 0, 0, nullptr);
    default_button_of_test = b;
    RECT r;
    GetWindowRect(b, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The cursor starts well away from the button, so a changed position can only mean a snap.
    SetCursorPos(5, 5);
    snap_cursor_to_default_button(form);
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 5) << "the setting is off";
    platform_set_snap_to_default_button(true);
    // The public system query must report the same setting that the platform call has just
    // switched on.
    int on = 0;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETSNAPTODEFBUTTON, 0, &on, 0));
    EXPECT_EQ(on, 1);
    snap_cursor_to_default_button(b);   // a child window never snaps
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 5);
    snap_cursor_to_default_button(form);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, centre.x);
    EXPECT_EQ(p.y, centre.y);
    // The handle dies with the windows in TearDown, but the variable outlives the test.
    default_button_of_test = 0;
}

TEST_F(GuiWrappersEdit, HidingWithoutRedrawLeavesItsPlaceToRepaintInTheParent) {
    struct row {
        int class_code;
        int extra;   // a Combo's list row counts too
    };
    // SetUp registers just the edit and button classes; the Combo row needs this one too.
    system_class_register(u"COMBOBOX");
    const row rows[] = {{2, 0}, {13, 1}, {4, 0}};
    for (const row& r : rows) {
        const char16_t* base = r.class_code == 2 ? u"BUTTON" : r.class_code == 13 ? u"COMBOBOX" : u"EDIT";
        HWND c = CreateWindowExW(0, base, u"", WS_CHILD | WS_VISIBLE, 20, 20, 80, 24, parent, 0, 0, nullptr);
        ASSERT_TRUE(c);
        // Pending painting of the parent is done first, so the dirty area below comes from the
        // hiding alone.
        UpdateWindow(parent);
        show_without_redraw(c, false, r.class_code);
        EXPECT_FALSE(IsWindowVisible(c));
        RECT dirty{0, 0, 0, 0};
        ASSERT_TRUE(GetUpdateRect(parent, &dirty, 0)) << r.class_code;
        EXPECT_EQ(dirty.top, 20);
        // The control covers 20 to 20 + 24 = 44. For a Combo the repainted area reaches one list
        // item's height further down.
        int bottom = 44 + (r.extra ? int(SendMessageW(c, CB_GETITEMHEIGHT, 0, 0)) : 0);
        EXPECT_EQ(dirty.bottom, bottom) << r.class_code;
        // The area left by the hiding is emptied; otherwise it would still be there after the
        // showing and look like a redraw.
        ValidateRect(parent, nullptr);
        show_without_redraw(c, true, r.class_code);
        EXPECT_TRUE(IsWindowVisible(c));
        EXPECT_FALSE(GetUpdateRect(parent, &dirty, 0)) << "showing redraws nothing";
        DestroyWindow(c);
    }
}

TEST_F(GuiWrappersEdit, MinimisedChildrenLineUpAlongTheBottom) {
    EXPECT_EQ(ArrangeIconicWindows(parent), 0u) << "no icons";
    HWND a = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 20, 20, 80, 24, parent, 0, 0, nullptr);
    HWND b = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 20, 60, 80, 24, parent, 0, 0, nullptr);
    HWND c = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 20, 90, 80, 24, parent, 0, 0, nullptr);
    ShowWindow(a, SW_MINIMIZE);
    ShowWindow(b, SW_MINIMIZE);
    // The result is the height of the icon row, which the first check below subtracts from the
    // client's bottom; with no minimised child it was 0.
    unsigned row = ArrangeIconicWindows(parent);
    ASSERT_GT(row, 0u);
    RECT ra, rb, rc, client;
    window_rect_in_parent(a, &ra);
    window_rect_in_parent(b, &rb);
    window_rect_in_parent(c, &rc);
    GetClientRect(parent, &client);
    EXPECT_EQ(ra.top, client.bottom - int(row));
    EXPECT_EQ(rb.top, ra.top);
    EXPECT_EQ(ra.left, 0);
    // The icons stand without a gap: the second starts where the first one's width ends.
    EXPECT_EQ(rb.left, ra.right - ra.left);
    EXPECT_EQ(rc.top, 90) << "a window that is not minimised stays";
}

TEST_F(GuiWrappersEdit, MDIArrangeOnAWindowThatIsNoMDIClientLinesUpItsMinimisedChildren) {
    window_test_support::gui_fresh_start();
    int form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 300, 400);
    // Places are given top first, then left, height and width, so the third SubForm has its top at
    // 90.
    int a = window_test_support::pixel_object(GC_SUBFORM, form, 10, 10, 100, 100);
    int b = window_test_support::pixel_object(GC_SUBFORM, form, 50, 150, 100, 100);
    int c = window_test_support::pixel_object(GC_SUBFORM, form, 90, 250, 50, 50);
    HWND f = HWND(gui_window_handle(form)), wa = HWND(gui_window_handle(a)), wb = HWND(gui_window_handle(b)),
         wc = HWND(gui_window_handle(c));
    ASSERT_TRUE(f && wa && wb && wc);
    ShowWindow(wa, SW_MINIMIZE);
    ShowWindow(wb, SW_MINIMIZE);
    RECT client, ra, rb, rc;
    GetClientRect(f, &client);
    // On a plain form method 112 still arranges the minimised children, whereas 110 is refused
    // below with a false result.
    EXPECT_TRUE(mdi_method(form, 112, 0));
    window_rect_in_parent(wa, &ra);
    window_rect_in_parent(wb, &rb);
    window_rect_in_parent(wc, &rc);
    EXPECT_EQ(ra.bottom, client.bottom);
    EXPECT_EQ(rb.top, ra.top);
    EXPECT_EQ(rb.left, ra.right);
    EXPECT_EQ(rc.top, 90) << "a window that is not minimised stays";
    EXPECT_FALSE(mdi_method(form, 110, 0)) << "only an MDIClient cascades";
    gui_windows_reset();
}

TEST_F(GuiWrappersEdit, MDIArrangeOnAnMDIClientLinesUpItsMinimisedSubForms) {
    window_test_support::gui_fresh_start();
    int form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 300, 400);
    int client = window_test_support::pixel_object(35 /* MDIClient */, form, 0, 0, 300, 400);
    int a = window_test_support::pixel_object(GC_SUBFORM, client, 10, 10, 100, 100);
    int b = window_test_support::pixel_object(GC_SUBFORM, client, 50, 150, 100, 100);
    int c = window_test_support::pixel_object(GC_SUBFORM, client, 90, 250, 50, 50);
    HWND m = HWND(gui_window_handle(client)), wa = HWND(gui_window_handle(a)), wb = HWND(gui_window_handle(b)),
         wc = HWND(gui_window_handle(c));
    ASSERT_TRUE(m && wa && wb && wc);
    // The children must really be MDI children, or the test would repeat the plain-form case.
    ASSERT_TRUE(GetWindowLongPtrW(wa, GWL_EXSTYLE) & WS_EX_MDICHILD);
    ShowWindow(wa, SW_MINIMIZE);
    ShowWindow(wb, SW_MINIMIZE);
    RECT area, ra, rb, rc, before;
    // The third SubForm's place is read before arranging and compared with itself afterwards, so
    // no fixed position is assumed inside the client.
    window_rect_in_parent(wc, &before);
    GetClientRect(m, &area);
    EXPECT_TRUE(mdi_method(client, 112, 0));
    window_rect_in_parent(wa, &ra);
    window_rect_in_parent(wb, &rb);
    window_rect_in_parent(wc, &rc);
    EXPECT_EQ(ra.bottom, area.bottom);
    EXPECT_EQ(rb.top, ra.top);
    // Either icon may be the leftmost; what counts is that they lie one icon width apart in the
    // same row.
    EXPECT_EQ(std::abs(rb.left - ra.left), ra.right - ra.left) << "side by side";
    EXPECT_EQ(rc.top, before.top) << "a SubForm that is not minimised stays";
    gui_windows_reset();
}

}  // namespace gui_wrappers_edit_test
