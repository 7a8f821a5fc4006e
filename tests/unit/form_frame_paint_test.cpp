// A form's own frame: the band in the face colour with its 3-D lines and
// the sunken caption bar, nothing when the frame's width and height differ
// or the form is minimised, and the region inside the frame.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/form_frame_paint.h"
#include "../../gui/owner_draw.h"
#include "../../platform/windows/winapi.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace form_frame_paint_test {

namespace {

constexpr int COLOR_WINDOWFRAME = 6, COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
constexpr COLORREF BACK = RGB(1, 2, 3);

struct FormFrame : ::testing::Test {
    HWND w = 0;
    HWND make(uint32_t style, uint32_t ex = 0) {
        w = CreateWindowExW(ex, u"FrameTest", u"F", style | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0, nullptr);
        return w;
    }
    void SetUp() override {
        platform_windows_reset();
        platform_reset_facts();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"FrameTest";
        RegisterClassW(&wc);
        gdi_cache_colours_changed();
    }
    void TearDown() override {
        platform_reset_facts();
        gdi_cache_colours_changed();
        platform_windows_reset();
    }
    void clear() {
        HDC dc = GetWindowDC(w);
        RECT r{0, 0, 200, 100};
        HBRUSH b = CreateSolidBrush(BACK);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(w, dc);
    }
    // One letter a pixel of the window along a row or a column.
    std::string line(int x, int y, int dx, int dy, int n) {
        HDC dc = GetWindowDC(w);
        std::string out;
        for (int i = 0; i < n; i++) {
            COLORREF c = GetPixel(dc, x + i * dx, y + i * dy);
            out += c == BACK ? '.' : c == GetSysColor(COLOR_BTNSHADOW) ? 'S' : c == GetSysColor(COLOR_BTNHIGHLIGHT) ? 'H'
                 : c == GetSysColor(COLOR_WINDOWFRAME) ? 'F' : c == GetSysColor(COLOR_BTNFACE) ? 'B' : '?';
        }
        ReleaseDC(w, dc);
        return out;
    }
};

}  // namespace

TEST_F(FormFrame, AThickFrameIsABandOfTheFaceWithRaisedLinesAndASunkenCaptionBar) {
    ASSERT_TRUE(make(WS_CAPTION | WS_THICKFRAME));   // the caption brings a border
    clear();
    EXPECT_EQ(paint_form_frame(w), 1);
    int f = GetSystemMetrics(SM_CXSIZEFRAME);
    ASSERT_EQ(f, 4);
    // across the left at mid height: border, highlight, face band, then the client
    EXPECT_EQ(line(0, 60, 1, 0, 7), "SHBBB..");
    EXPECT_EQ(line(193, 60, 1, 0, 7), "..BBBSF");
    EXPECT_EQ(line(100, 93, 0, 1, 7), "..BBBSF");
    // the caption bar below the top band: sunken, SM_CYCAPTION - 2 high
    int bottom = 1 + f + GetSystemMetrics(SM_CYCAPTION) - 2;
    EXPECT_EQ(line(100, 0, 0, 1, 6), "SHBBBS");
    EXPECT_EQ(line(100, bottom - 1, 0, 1, 2), "H.");
    EXPECT_EQ(line(1 + f, 10, 1, 0, 2), "S.");

    // colours changed: the band follows
    platform_set_sys_color(COLOR_BTNFACE, RGB(0, 200, 0));
    gdi_cache_colours_changed();
    clear();
    paint_form_frame(w);
    EXPECT_EQ(line(2, 60, 1, 0, 3), "BBB");
}

TEST_F(FormFrame, NoFrameIsPaintedWhenItsWidthAndHeightDifferOrTheFormIsMinimised) {
    ASSERT_TRUE(make(WS_THICKFRAME));
    platform_set_metric(SM_CYSIZEFRAME, 5);
    clear();
    EXPECT_EQ(paint_form_frame(w), 0);
    EXPECT_EQ(line(0, 60, 1, 0, 6), "......");
    platform_set_metric(SM_CYSIZEFRAME, 4);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_EQ(paint_form_frame(w), 0);
    // a window without a sizing or modal frame has none to paint
    HWND plain = make(WS_BORDER);
    EXPECT_EQ(paint_form_frame(plain), 0);
}

TEST_F(FormFrame, AModalFrameIsOneWiderThanTheFixedFrameAndTheInnerRegionLiesInsideIt) {
    ASSERT_TRUE(make(WS_POPUP, WS_EX_DLGMODALFRAME));
    clear();
    EXPECT_EQ(paint_form_frame(w), 1);
    int f = GetSystemMetrics(SM_CXFIXEDFRAME) + 1;
    EXPECT_EQ(line(0, 50, 1, 0, f + 1), "H" + std::string(size_t(f - 1), 'B') + ".");
    HRGN in = frame_inner_region(w);
    RECT box;
    GetRgnBox(in, &box);
    EXPECT_EQ(box.left, f);
    EXPECT_EQ(box.top, f);
    EXPECT_EQ(box.right, 200 - f);
    EXPECT_EQ(box.bottom, 100 - f);
    DeleteObject(in);
}

// The form window procedure paints its own frame at WM_NCPAINT for a Dialog
// edge only: the row across its left band, after the frame was cleared.
std::string frame_after_ncpaint() {
    HWND f = HWND(gui_window_handle(gui_script_support::object(u"F")));
    if (!f) return "no form";
    HDC dc = GetWindowDC(f);
    RECT r{0, 0, 20, 200};
    HBRUSH b = CreateSolidBrush(BACK);
    FillRect(dc, &r, b);
    DeleteObject(b);
    SendMessageW(f, WM_NCPAINT, 1, 0);
    std::string out = std::to_string(GetSystemMetrics(SM_CXSIZEFRAME)) + ":";
    for (int x = 0; x < 6; x++) {
        COLORREF c = GetPixel(dc, x, 60);
        out += c == BACK ? '.' : c == GetSysColor(COLOR_BTNSHADOW) ? 'S' : c == GetSysColor(COLOR_BTNHIGHLIGHT) ? 'H'
             : c == GetSysColor(COLOR_BTNFACE) ? 'B' : '?';
    }
    ReleaseDC(f, dc);
    return out;
}

TEST(FormFrameNcPaint, AFormWithADialogEdgePaintsItsOwnFrameAndOthersLeaveItToTheDefault) {
    static const char32_t* const dialog[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 150 200)('EdgeStyle' 'Dialog')", nullptr};
    EXPECT_EQ(gui_script_support::run(dialog, frame_after_ncpaint), "4:SHBBB.");
    static const char32_t* const inherited[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 150 200)", nullptr};
    EXPECT_EQ(gui_script_support::run(inherited, frame_after_ncpaint), "4:......");
}

}  // namespace form_frame_paint_test
