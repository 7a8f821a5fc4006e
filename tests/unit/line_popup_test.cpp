// The line pop-up: its placement over a line, wrapping onto rows, the
// bracketed line number over the gutter, and its life from press to release.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/windows/controls.h"
#include "../../session/line_popup.h"
#include "window_test_support.h"

namespace line_popup_test {

TEST(LinePopup, PlacementFitsOneRowOrWraps) {
    RECT work{0, 0, 1024, 740};
    struct row {
        int n;
        RECT source;
        int x, y, width, height, per_row, rows;
    } rows[] = {
        {20, {100, 50, 400, 300}, 97, 50 + 32 - 1, 162, 18, 115, 1},        // keeps the source's left edge
        {20, {950, 50, 1000, 300}, 861, 81, 162, 18, 20, 1},                // pulled in from the right edge
        {300, {100, 50, 400, 300}, 9, 81, 8 * 126 + 2, 16 * 3 + 2, 126, 3},  // wraps from 12 pixels in
    };
    for (const row& r : rows) {
        line_popup_place p = line_popup_geometry(r.n, r.source, work, 8, 16, 2);
        EXPECT_EQ(p.x, r.x) << r.n;
        EXPECT_EQ(p.y, r.y) << r.n;
        EXPECT_EQ(p.width, r.width) << r.n;
        EXPECT_EQ(p.height, r.height) << r.n;
        EXPECT_EQ(p.rows, r.rows) << r.n;
    }
}

TEST(LinePopup, TextCarriesTheLineNumberOverTheGutter) {
    EXPECT_EQ(line_popup_text(5, 12, U"x←1", 100), U"[12] x←1");
    EXPECT_EQ(line_popup_text(0, 12, U"x←1", 100), U"x←1");
    EXPECT_EQ(line_popup_text(3, 12, U"abc", 100), U"[12abc");   // the number is cut to the gutter
    EXPECT_EQ(line_popup_text(5, 1, U"abcdefgh", 7), U"[1]  ab");
}

int source_keys = 0;

LRESULT source_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_CHAR) source_keys++;
    return DefWindowProcW(w, msg, wp, lp);
}

TEST(LinePopup, KeysAreLostAndTheReleaseClosesIt) {
    platform_windows_reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = source_proc;
    wc.lpszClassName = u"LineSource";
    RegisterClassW(&wc);
    HWND source = CreateWindowExW(0, u"LineSource", u"", WS_POPUP | WS_VISIBLE, 100, 50, 300, 250, 0, 0, 0, nullptr);
    SetFocus(source);
    line_popup_params p{source, 3, 2, 8, 16, 0, U"a line wider than its window"};
    HWND pop = line_popup_create(&p);
    ASSERT_TRUE(pop);
    RECT r;
    GetWindowRect(pop, &r);
    EXPECT_EQ(r.left, 97);
    EXPECT_EQ(r.top, 50 + 32 - 1);
    EXPECT_EQ(r.right - r.left, 8 * 30 + 2);
    EXPECT_EQ(GetCapture(), pop);
    EXPECT_TRUE(GetWindowLongPtrW(pop, GWL_EXSTYLE) & WS_EX_TOPMOST);
    platform_inject_key('A', true, u'a');
    platform_inject_key('A', false);
    window_test_support::pump();
    EXPECT_EQ(source_keys, 0);
    platform_inject_mouse(WM_LBUTTONUP, 500, 500, 0);   // wherever the mouse is
    window_test_support::pump();
    EXPECT_FALSE(IsWindow(pop));
    EXPECT_EQ(GetCapture(), HWND(0));
    window_test_support::key('B', u'b');   // the keyboard is back
    EXPECT_GT(source_keys, 0);
    platform_windows_reset();
}

}  // namespace line_popup_test
