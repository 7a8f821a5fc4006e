// A window's non-client area on the layer: the window DC reaches its frame
// (clipped by the parent's client area), and WM_NCPAINT comes when the frame
// changes, when asked for, and before the client is painted again under a
// parent's repaint; never to a hidden window.
#include <gtest/gtest.h>
#include <vector>
#include "../../platform/gdi/gdi.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "window_test_support.h"

namespace window_frame_paint_test {

namespace {

std::vector<unsigned> seen;   // WM_NCPAINT and WM_PAINT of the framed child, in order

LRESULT framed_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCPAINT || msg == WM_PAINT) seen.push_back(msg);
    if (msg == WM_NCCALCSIZE && lp) {
        LRESULT r = DefWindowProcW(w, msg, wp, lp);
        reinterpret_cast<RECT*>(lp)->top += 10;   // a strip of 10 along the top
        return r;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

struct WindowFramePaint : ::testing::Test {
    HWND top = 0, child = 0;
    void SetUp() override {
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"FramePaintTop";
        RegisterClassW(&wc);
        wc.lpfnWndProc = framed_proc;
        wc.lpszClassName = u"FramePaintChild";
        RegisterClassW(&wc);
        top = CreateWindowExW(0, u"FramePaintTop", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
        child = CreateWindowExW(0, u"FramePaintChild", u"", WS_CHILD | WS_VISIBLE, 20, 30, 100, 50, top, 0, 0,
                                nullptr);
        window_test_support::pump();
        seen.clear();
    }
    void TearDown() override { platform_windows_reset(); }
    uint32_t pixel(int x, int y) {
        int width = 0, height = 0;
        const std::vector<uint32_t>* px = platform_window_pixels(top, &width, &height);
        return (*px)[size_t(y * width + x)] & 0xFFFFFF;
    }
};

}  // namespace

TEST_F(WindowFramePaint, TheWindowDcStartsAtTheWindowsCornerAndStopsAtTheParentsClient) {
    RECT c;
    GetClientRect(child, &c);
    EXPECT_EQ(c.bottom, 40);   // the strip is outside the client area
    HDC dc = GetWindowDC(child);
    ASSERT_NE(dc, 0u);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 5, 9, RGB(0, 255, 0));
    SetPixel(dc, 100, 5, RGB(0, 0, 255));   // past the window's right edge: clipped
    ReleaseDC(child, dc);
    EXPECT_EQ(pixel(20, 30), 0xFF0000u);
    EXPECT_EQ(pixel(25, 39), 0x00FF00u);
    EXPECT_NE(pixel(120, 35), 0x0000FFu);
    // the client DC cannot reach the strip
    dc = GetDC(child);
    SetPixel(dc, 0, -5, RGB(0, 0, 255));
    ReleaseDC(child, dc);
    EXPECT_NE(pixel(20, 35), 0x0000FFu);
}

TEST_F(WindowFramePaint, NcPaintComesWithFrameChangesRequestsAndParentRepaints) {
    SetWindowPos(child, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_EQ(seen, std::vector<unsigned>{WM_NCPAINT});
    seen.clear();
    MoveWindow(child, 20, 30, 120, 50, 1);
    window_test_support::pump();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), unsigned(WM_NCPAINT));
    seen.clear();
    RedrawWindow(child, nullptr, 0, RDW_FRAME | RDW_INVALIDATE);
    EXPECT_EQ(seen, std::vector<unsigned>{WM_NCPAINT});
    seen.clear();
    // the parent painted over the child: its frame first, then its client
    InvalidateRect(top, nullptr, 1);
    window_test_support::pump();
    EXPECT_EQ(seen, (std::vector<unsigned>{WM_NCPAINT, WM_PAINT}));
    seen.clear();
    // the parent painted beside the child: neither
    RECT away{150, 0, 200, 20};
    InvalidateRect(top, &away, 1);
    window_test_support::pump();
    EXPECT_TRUE(seen.empty());
    // hidden, nothing comes
    ShowWindow(child, SW_HIDE);
    seen.clear();
    SetWindowPos(child, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    RedrawWindow(child, nullptr, 0, RDW_FRAME | RDW_INVALIDATE);
    EXPECT_TRUE(seen.empty());
}

}  // namespace window_frame_paint_test
