// The small routines over the window layer: style bits, unset rectangles,
// wheel notches, extensions of the last path component and the version check.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gui/win_wrappers.h"
#include "../../platform/clipboard/clipboard.h"

namespace win_wrappers_test {

namespace {

// The wParam of each vertical scroll message the test window gets, in order of arrival. It
// outlives a single test, so SetUp empties it, and the wheel test clears it between steps to
// compare one turn at a time.
std::vector<WPARAM> scrolls;
LRESULT recorder(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == 0x0115) scrolls.push_back(wp);
    return DefWindowProcW(w, m, wp, lp);
}

// Each test starts with a fresh top-level window whose left and right edges are 5 and 105. The
// wheel state is global too: part of a notch left by an earlier test would change the next count,
// and the expected messages assume three lines to a notch.
struct WinWrappers : ::testing::Test {
    HWND w = 0;
    void SetUp() override {
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = recorder;
        wc.lpszClassName = u"WrapperTest";
        RegisterClassW(&wc);
        w = CreateWindowExW(0, u"WrapperTest", u"", WS_OVERLAPPED, 5, 6, 100, 50, 0, 0, 0, nullptr);
        scrolls.clear();
        wheel_scroll_reset();
        wheel_scroll_lines = 3;
    }
};

TEST_F(WinWrappers, StyleBitsAnswerWhetherTheyWereThere) {
    EXPECT_FALSE(window_add_style(w, WS_BORDER));
    auto style = GetWindowLongPtrW(w, GWL_STYLE);
    // One bit already present is enough for a true answer, and then the missing WS_VSCROLL is left
    // out as well. A caller that needs both bits must add them one by one.
    EXPECT_TRUE(window_add_style(w, WS_BORDER | WS_VSCROLL)) << "one of them was set";
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE), style) << "and nothing was added";
    EXPECT_TRUE(window_remove_style(w, WS_BORDER));
    EXPECT_FALSE(window_remove_style(w, WS_BORDER));
    EXPECT_FALSE(window_set_client_edge(w));
    EXPECT_TRUE(window_clear_client_edge(w));
}

TEST_F(WinWrappers, AnUnsetRectangleMovesNothing) {
    // RECT_UNSET in the left edge alone marks the rectangle as unset, though the other three edges
    // hold ordinary numbers.
    RECT unset{RECT_UNSET, 1, 2, 3}, r;
    EXPECT_EQ(move_window_rect(w, &unset, 1), 0);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 105);
    // The rectangle gives edges, not a size: the bottom lands on 60, so the window is 40 high.
    RECT to{10, 20, 30, 60};
    EXPECT_NE(move_window_rect(w, &to, 1), 0);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 60);
}

TEST_F(WinWrappers, WheelNotchesScrollLinesAndRemainderWaits) {
    // The turn travels in the high word of wParam. Going through 16 bits keeps a negative delta
    // from spilling its sign above that word, and the low word, which holds the keys, stays 0.
    auto wheel = [&](int delta) { return wheel_scroll(w, WPARAM(uint16_t(int16_t(delta))) << 16); };
    EXPECT_TRUE(wheel(120));
    // One notch of 120 gives three line-up messages (0) and then the end of scrolling (8).
    EXPECT_EQ(scrolls, (std::vector<WPARAM>{0, 0, 0, 8}));
    scrolls.clear();
    wheel(60);
    // Only whole notches scroll: 60 does not become one line and a half, but the end message is
    // still sent. The next 60 completes the notch and gives all three lines.
    EXPECT_EQ(scrolls, std::vector<WPARAM>{8}) << "half a notch is remembered";
    scrolls.clear();
    wheel(60);
    EXPECT_EQ(scrolls, (std::vector<WPARAM>{0, 0, 0, 8}));
    scrolls.clear();
    wheel(-240);
    EXPECT_EQ(scrolls, (std::vector<WPARAM>{1, 1, 1, 1, 1, 1, 8}));
    scrolls.clear();
    EXPECT_FALSE(wheel_scroll(w, MK_SHIFT | WPARAM(120) << 16)) << "a modifier held leaves it to others";
    EXPECT_TRUE(scrolls.empty());
}

TEST_F(WinWrappers, ExtensionsLookAtTheLastComponentOnly) {
    // The size counts characters with the terminator. "pic.bmp" takes 8 of them, yet a size of 8
    // leaves the name alone and 9 is the first that lets the extension on.
    struct {
        const char16_t* name;
        int size;
        const char16_t* want;
    } cases[] = {
        {u"a.b\\c", 64, u"a.b\\c.bmp"}, {u"a\\c.d", 64, u"a\\c.d"}, {u"x/y.z/w", 64, u"x/y.z/w.bmp"},
        {u"d:pic", 64, u"d:pic.bmp"},   {u"pic", 8, u"pic"},        {u"pic", 9, u"pic.bmp"},
    };
    for (auto& c : cases) {
        // The zeroed buffer supplies the terminator, which copy does not write.
        char16_t buf[64] = {};
        std::u16string(c.name).copy(buf, 63);
        ensure_extension(buf, u".bmp", c.size);
        EXPECT_EQ(std::u16string(buf), std::u16string(c.want));
    }
}

TEST_F(WinWrappers, CommonControlsVersion) {
    common_controls_set_version(4, 70);
    EXPECT_FALSE(need_common_controls(71, false));
    common_controls_set_version(4, 71);
    EXPECT_TRUE(need_common_controls(71, false));
    common_controls_set_version(5, 0);
    EXPECT_TRUE(need_common_controls(80, false)) << "above 4 the minor version is not looked at";
    // SetUp does not touch the version, so the test leaves 6.0 behind rather than its last trial
    // value.
    common_controls_set_version(6, 0);
}

TEST_F(WinWrappers, RelationsAndClassNames) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    // The odd capitals show that the class name is matched without regard to case.
    wc.lpszClassName = u"bUtToN";
    RegisterClassW(&wc);
    HWND b = CreateWindowExW(0, u"bUtToN", u"", WS_CHILD, 1, 1, 5, 5, w, 1, 0, nullptr);
    HWND c = CreateWindowExW(0, u"WrapperTest", u"", WS_CHILD, 10, 20, 5, 5, b, 2, 0, nullptr);
    EXPECT_TRUE(window_is_button(b));
    EXPECT_FALSE(window_is_button(c));
    EXPECT_EQ(top_level_window(c), w);
    RECT r;
    // The bounds are in the parent's own coordinates: the only child, 5 by 5 at 10, 20, gives 10,
    // 20, 15, 25. A window without children answers false.
    ASSERT_TRUE(child_windows_bounds(b, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 15);
    EXPECT_EQ(r.bottom, 25);
    EXPECT_FALSE(child_windows_bounds(c, &r));
    // the predefined button class comes back for the suites that run later
    DestroyWindow(b);
    // A class can be unregistered only once its windows are gone, so the button is destroyed
    // first.
    EXPECT_TRUE(UnregisterClassW(u"bUtToN", 0));
}

TEST_F(WinWrappers, FontSizesBetweenPixelsAndPoints) {
    // Points are pixels times 72/96 with the fraction dropped: 13 pixels are 9.75 points and give
    // 9.
    struct {
        int pixels, points;
    } screen[] = {{16, 12}, {13, 9}, {1, 0}, {0, 0}, {-16, -12}, {200, 150}};
    for (auto c : screen) EXPECT_EQ(pixels_to_points(c.pixels, 0), c.points) << c.pixels;
    // This way the result is rounded to the nearest: 8 points are 10.67 pixels and give 11. The
    // two are not exact inverses, as 13 pixels become 9 points and then 12 pixels.
    struct {
        int points, pixels;
    } back[] = {{12, 16}, {9, 12}, {10, 13}, {8, 11}, {-12, -16}, {0, 0}};
    for (auto c : back) EXPECT_EQ(points_to_pixels(c.points, 0), c.pixels) << c.points;
}

TEST_F(WinWrappers, WindowTextsGoToTheClipboardSeparatedByABlankLine) {
    clipboard_reset();
    HWND a = CreateWindowExW(0, u"WrapperTest", u"first", WS_CHILD, 0, 0, 5, 5, w, 1, 0, nullptr);
    HWND b = CreateWindowExW(0, u"WrapperTest", u"", WS_CHILD, 0, 0, 5, 5, w, 2, 0, nullptr);
    HWND c = CreateWindowExW(0, u"WrapperTest", u"third", WS_CHILD, 0, 0, 5, 5, w, 3, 0, nullptr);
    HWND all[] = {a, b, c};
    EXPECT_NE(copy_windows_text(3, all), 0);
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(h, HGLOBAL(0));
    // The memory still belongs to the clipboard, so the text is copied out before the unlock and
    // close.
    std::u16string got(static_cast<const char16_t*>(GlobalLock(h)));
    GlobalUnlock(h);
    CloseClipboard();
    EXPECT_EQ(got, u"first\r\n\r\n\r\n\r\nthird") << "an empty text still has its separators";
    // the clipboard held by another window: nothing is copied
    HWND other = CreateWindowExW(0, u"WrapperTest", u"", WS_CHILD, 0, 0, 5, 5, w, 4, 0, nullptr);
    ASSERT_TRUE(OpenClipboard(other));
    EXPECT_EQ(copy_windows_text(1, all), 0);
    CloseClipboard();
    clipboard_reset();
}

}  // namespace

}  // namespace win_wrappers_test
