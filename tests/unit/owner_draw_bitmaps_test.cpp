// The bitmap cache: its entries by identifier, arrow bitmaps taken from
// the resources with their greys turned to the 3-D colours and turned again
// at a change of them, empty entries where no picture is held, and the
// check-box entry drawn in the current colours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../gui/owner_draw.h"
#include "../../gui/owner_draw_bitmaps.h"
#include "../../gui/owner_draw_checks.h"
#include "../../platform/globalmem/globalmem.h"
#include "../../platform/imaging/dib.h"
#include "../../platform/resources/resources.h"
#include "../../platform/resources/system_bitmaps.h"
#include "../../platform/windows/winapi.h"

namespace owner_draw_bitmaps_test {

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

// A 3 by 1 picture of 24 bits: dark grey, light grey, white.
std::vector<uint8_t> greys() {
    // The buffer made by dib_alloc is addressed through GlobalLock, and dib_layout_of says where
    // its pixel bits begin.
    HGLOBAL h = dib_alloc(3, 1, 24, 0);
    auto* d = static_cast<uint8_t*>(GlobalLock(h));
    dib_layout l;
    dib_layout_of(d, GlobalSize(h), &l);
    // A pixel's three bytes are equal, so their order within the pixel does not matter.
    const uint8_t row[9] = {0x80, 0x80, 0x80, 0xC0, 0xC0, 0xC0, 0xFF, 0xFF, 0xFF};
    memcpy(d + l.bits_offset, row, sizeof row);
    // The bytes are copied out while the memory is still locked. The vector then owns them, so
    // they outlive GlobalFree.
    std::vector<uint8_t> bytes(d, d + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return bytes;
}

// Reads a pixel from the bitmap's stored rows, with no device context. A stored value holds red in
// bits 16 to 23, while a COLORREF holds it in the low byte, so 0x0A14C8 comes back as RGB(10, 20,
// 200). A bitmap without pixels, or a place beyond the right or bottom edge, gives CLR_INVALID.
COLORREF pixel_of(HBITMAP b, int x, int y = 0) {
    int w = 0, h = 0;
    const std::vector<uint32_t>* p = gdi_bitmap_pixels(b, &w, &h);
    if (!p || x >= w || y >= h) return CLR_INVALID;
    uint32_t argb = (*p)[size_t(y * w + x)];
    return RGB(int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255));
}

}  // namespace

TEST(OwnerDrawBitmaps, ArrowsComeFromTheResourcesInTheSystemColoursAndFollowAChange) {
    resources_reset();
    std::vector<uint8_t> picture = greys();
    // The picture must be registered before bitmap_cache_load, which looks for it. The vector
    // stays in scope until resources_reset at the end of the test.
    resource_add(RT_BITMAP, u"#1009", picture.data(), picture.size());
    bitmap_cache_load();
    const cached_bitmap& first = bitmap_cache_entry(BITMAP_CACHE_ARROWS);
    EXPECT_EQ(first.id, 1009);
    ASSERT_TRUE(first.bitmap);
    EXPECT_EQ(pixel_of(first.bitmap, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(pixel_of(first.bitmap, 1), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixel_of(first.bitmap, 2), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(bitmap_cache_entry(BITMAP_CACHE_ARROWS + 1).bitmap, HBITMAP(0)) << "no picture of 1010";
    EXPECT_EQ(bitmap_cache_entry(0).bitmap, HBITMAP(0));
    {
        // the overflow strip's first horizontal button shows the picture centred
        HDC dc = CreateCompatibleDC(0);
        HBITMAP canvas = CreateCompatibleBitmap(dc, 80, 20);
        HGDIOBJ old = SelectObject(dc, canvas);
        draw_arrow_strip(dc, RECT{0, 0, 80, 20}, true, true, EDGE_NONE, -1);
        // The 3 by 1 picture is centred in a 20 by 20 button: (20 - 3) / 2 = 8 across and (20 - 1)
        // / 2 = 9 down, so its pixels stand at x 8, 9 and 10.
        EXPECT_EQ(GetPixel(dc, 8, 9), GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(GetPixel(dc, 9, 9), GetSysColor(COLOR_BTNFACE));
        EXPECT_EQ(GetPixel(dc, 10, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
        // GDI does not delete a bitmap that is selected into a device context, so the old one goes
        // back first.
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
    }

    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The three channels differ, so a swap of red and blue would show in the comparison.
    platform_set_sys_color(COLOR_BTNSHADOW, RGB(10, 20, 200));
    gdi_cache_colours_changed();
    EXPECT_EQ(pixel_of(bitmap_cache_entry(BITMAP_CACHE_ARROWS).bitmap, 0), RGB(10, 20, 200));
    // System colours outlive this test, so the saved one is put back and the cache told of it. The
    // cache is then loaded again without the picture, so later tests do not meet it.
    platform_set_sys_color(COLOR_BTNSHADOW, shadow);
    gdi_cache_colours_changed();
    bitmap_cache_release();
    resources_reset();
    bitmap_cache_load();
}

TEST(OwnerDrawBitmaps, TheEntriesStandInTheirOrderAndTheCheckBoxEntryIsTheDrawnBitmap) {
    bitmap_cache_load();
    // A value's position is its cache index. The -1 at index 24 marks the system entry, whose
    // identifier is not compared. There are 26 values, so BITMAP_CACHE_COUNT cannot grow without
    // another one here.
    const int ids[] = {1, 2, 3, 4, 5, 6, 7, 8, 1009, 1010, 1014, 1013, 1008, 1011, 1015, 1012,
                       1001, 1002, 1006, 1005, 1000, 1003, 1007, 1004, -1, 1016};
    for (int i = 0; i < BITMAP_CACHE_COUNT; i++) {
        const cached_bitmap& e = bitmap_cache_entry(i);
        if (ids[i] < 0) {
            EXPECT_EQ(e.kind, BITMAP_FROM_SYSTEM);
        } else {
            EXPECT_EQ(e.id, ids[i]) << i;
            // Indexes 0 to 7 and 25, with identifiers 1 to 8 and 1016, have the other resource
            // kind.
            EXPECT_EQ(e.kind, i < 8 || i == 25 ? BITMAP_FROM_RESOURCE_TOO : BITMAP_FROM_RESOURCE) << i;
        }
    }
    const cached_bitmap& boxes = bitmap_cache_entry(BITMAP_CACHE_CHECKBOXES);
    ASSERT_TRUE(boxes.bitmap);
    // The cache hands out the very handle of check_box_bitmap, not a copy of the picture.
    EXPECT_EQ(boxes.bitmap, check_box_bitmap());
    BITMAP bm{};
    GetObjectW(boxes.bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4 * CHECK_CELL) << "four columns of cells";
    EXPECT_EQ(bm.bmHeight, 3 * CHECK_CELL);
    EXPECT_EQ(pixel_of(boxes.bitmap, 0), GetSysColor(COLOR_BTNSHADOW)) << "a box's sunken corner";
    // the radio cells' corners are the face colour, not white
    EXPECT_EQ(pixel_of(boxes.bitmap, 0, CHECK_CELL), GetSysColor(COLOR_BTNFACE));
    // This is the last pixel column of the sheet, three rows into the second row of cells.
    EXPECT_EQ(pixel_of(boxes.bitmap, 4 * CHECK_CELL - 1, CHECK_CELL + 3), GetSysColor(COLOR_BTNFACE));
    // An index just past the last entry gives an entry without a bitmap.
    EXPECT_EQ(bitmap_cache_entry(BITMAP_CACHE_COUNT).bitmap, HBITMAP(0));
}

TEST(OwnerDrawBitmaps, TheComboArrowIsTheSystemsAndIsDrawnInTheButtonColours) {
    // each load of the system bitmap is a bitmap of its own; unknown ones are none
    HBITMAP a = LoadBitmapW(0, MAKEINTRESOURCEW(OBM_COMBO)), b = LoadBitmapW(0, MAKEINTRESOURCEW(OBM_COMBO));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    DeleteObject(a);
    DeleteObject(b);
    EXPECT_EQ(LoadBitmapW(0, MAKEINTRESOURCEW(1)), HBITMAP(0));
    EXPECT_EQ(resource_last_error(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // Given a module, the search goes to that module's resources and does not fall back to the
    // system's bitmaps.
    EXPECT_EQ(LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(OBM_COMBO)), HBITMAP(0));

    bitmap_cache_load();
    int w = 0, h = 0;
    dropdown_arrow_size(&w, &h);
    EXPECT_EQ(w, OBM_COMBO_WIDTH);
    EXPECT_EQ(h, OBM_COMBO_HEIGHT);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 21, 14);
    HGDIOBJ old = SelectObject(dc, canvas);
    COLORREF text = RGB(1, 2, 3);
    // An unusual text colour is set before both drawings, so a colour left behind by
    // dropdown_arrow_draw would be noticed.
    SetTextColor(dc, text);
    for (bool enabled : {true, false}) {
        RECT all{0, 0, 21, 14};
        // The canvas is whitened in each round, so the enabled arrow cannot pass for the disabled
        // one and a stray pixel stands out.
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        dropdown_arrow_draw(dc, RECT{0, 0, 21, 14}, enabled);
        // centred: (21 - 7) / 2 = 7 across, (14 - 4) / 2 = 5 down; a downward triangle
        COLORREF ink = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT), face = GetSysColor(COLOR_BTNFACE);
        const char* rows[] = {"*******", ".*****.", "..***..", "...*..."};
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 7; x++)
                EXPECT_EQ(GetPixel(dc, 7 + x, 5 + y), rows[y][x] == '*' ? ink : face) << x << "," << y;
        // The bitmap covers x 7 to 13 and y 5 to 8. The two places tested lie just left of it and
        // just below it.
        EXPECT_EQ(GetPixel(dc, 6, 5), RGB(255, 255, 255)) << "nothing outside the bitmap";
        EXPECT_EQ(GetPixel(dc, 10, 9), RGB(255, 255, 255));
        EXPECT_EQ(GetTextColor(dc), text) << "the DC's colours are put back";
    }
    // a colour change loads it afresh
    HBITMAP before = combo_arrow_bitmap();
    gdi_cache_colours_changed();
    EXPECT_TRUE(combo_arrow_bitmap());
    // The earlier handle serves for comparison here and is not drawn with again.
    EXPECT_NE(combo_arrow_bitmap(), before);
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

}  // namespace owner_draw_bitmaps_test
