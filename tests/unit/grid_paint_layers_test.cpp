// The Grid's buffered paint lays its background column by column under the
// texts: its pixels must match the unbuffered paint, whose erase lays it first.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "../../platform/gdi/gdi.h"
#include "config.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_paint_layers_test {

using window_test_support::pixel_object;
using window_test_support::window;

namespace {

const char16_t* unbuffered(const char16_t* name) {
    return std::u16string(name) == u"GridDoubleBuffering" ? u"0" : nullptr;
}

pocket* numbers(int rows, int cols, double scale) {
    pocket* p = pocket_alloc_matrix(ET_FLOAT64, uint64_t(rows), uint64_t(cols));
    double* d = static_cast<double*>(pocket_data(p));
    for (int k = 0; k < rows * cols; k++) d[k] = double(7919 * k % 100000) / 100 * scale - 500;
    return p;
}

pocket* ints(std::initializer_list<int32_t> xs) {
    pocket* p = pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}

struct GridPaintLayers : window_test_support::gui_test {
    int form = 0, grid = 0;
    config_value_fn saved = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        saved = config_value_hook;
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 260, 470);
        ASSERT_NE(window(grid), HWND(0));
    }
    void TearDown() override {
        config_value_hook = saved;
        grid_double_buffering_forget();
        gui_windows_reset();
    }
    void set(int id, pocket* v) {
        gui_other_store(grid, id, v);
        grid_property_stored(grid, id);
    }
    std::vector<uint32_t> paint(bool buffered) {
        config_value_hook = buffered ? saved : unbuffered;
        grid_double_buffering_forget();
        InvalidateRect(window(grid), nullptr, 1);
        UpdateWindow(window(grid));
        int w, h;
        return *platform_window_pixels(window(form), &w, &h);
    }
};

TEST_F(GridPaintLayers, BufferedPixelsMatchErasedFirstAfterOtherContent) {
    // widths that clip (30), fit, and run past the window; a 3-pixel line type on some rows
    set(231, ints({30, 90, 70, 120, 200}));
    set(259, ints({1, 3}));
    set(261, ints({1, 2, 1, 1, 2}));
    struct view {
        int64_t left, top;
    };
    const view views[] = {{0, 0}, {1, 7}, {3, 2}};
    for (const view& v : views) {
        set(6, numbers(40, 5, 1));
        grid_scroll(grid, v.left, v.top, false);
        std::vector<uint32_t> erased = paint(false);
        // other texts first, so a pixel the buffered pass leaves unlaid shows
        set(6, numbers(40, 5, -3.7));
        paint(true);
        set(6, numbers(40, 5, 1));
        std::vector<uint32_t> buffered = paint(true);
        ASSERT_EQ(buffered.size(), erased.size());
        size_t differ = 0;
        for (size_t i = 0; i < erased.size(); i++) differ += erased[i] != buffered[i];
        EXPECT_EQ(differ, 0u) << "scrolled to column " << v.left << ", row " << v.top;
    }
}

TEST_F(GridPaintLayers, ClippedNumbersLeaveTheLineBeforeTheirColumn) {
    // a number too wide for its 30-pixel column is right-aligned and clipped inside
    // its cell: the first column's line, laid column by column, stays whole
    set(231, ints({100, 30, 60}));
    pocket* v = pocket_alloc_matrix(ET_FLOAT64, 2, 3);
    double* d = static_cast<double*>(pocket_data(v));
    for (int k = 0; k < 6; k++) d[k] = k == 1 ? 123456789 : k;
    set(6, v);
    paint(true);
    HWND w = window(grid);
    RECT area = grid_cells_rect(grid, w);
    HDC dc = GetDC(w);
    int line_x = area.left + 99, text_pixels = 0, line_pixels = 0;
    for (int y = area.top; y < area.top + 20; y++) {
        for (int x = line_x + 1; x < line_x + 9; x++) text_pixels += GetPixel(dc, x, y) == RGB(0, 0, 0);
        line_pixels += GetPixel(dc, line_x, y) == RGB(192, 192, 192);
    }
    ReleaseDC(w, dc);
    EXPECT_GT(text_pixels, 0) << "the number fills its column from the first pixel";
    EXPECT_EQ(line_pixels, 20);
}

}  // namespace
}  // namespace grid_paint_layers_test
