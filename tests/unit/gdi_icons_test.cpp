// Icons made of colour and mask bitmaps: drawn through the mask, read back,
// destroyed; the standard icons have pictures.
#include <gtest/gtest.h>

#include <vector>

#include "../../platform/gdi/gdi_icons.h"
#include "../../platform/resources/resources.h"

namespace gdi_icons_test {

// Builds a 2x2 cursor from a colour and a mask bitmap, draws it at its own size and stretched,
// reads it back with GetIconInfo and destroys it, then runs a standard icon through the same
// calls. A white mask pixel lets the background through and a black one shows the colour. The
// white fill has to come first, because the masked pixel is recognised by the background left
// there.
TEST(GdiIcons, AnIconDrawsThroughItsMaskAndReadsBack) {
    std::vector<uint32_t> colour = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
    std::vector<uint32_t> mask = {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
    HBITMAP c = CreateBitmap(2, 2, 1, 32, colour.data()), m = CreateBitmap(2, 2, 1, 32, mask.data());
    ICONINFO info{0, 1, 0, m, c};
    HICON icon = CreateIconIndirect(&info);
    // Both bitmaps go before the first draw, so the icon has to hold its own copy of the pixels.
    DeleteObject(c);
    DeleteObject(m);
    ASSERT_TRUE(icon);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 8, 8);
    SelectObject(dc, canvas);
    RECT all{0, 0, 8, 8};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255)) << "masked out";
    // Stretched to 4x4, a source pixel covers a 2x2 block: (5, 7) is (1, 3) inside the icon, hence
    // source pixel (0, 1), the blue one.
    ASSERT_TRUE(DrawIconEx(dc, 4, 4, icon, 4, 4, 0, 0, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 5, 7), RGB(0, 0, 255));
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    EXPECT_EQ(back.fIcon, 0);
    EXPECT_EQ(back.xHotspot, 1u);
    int w, h;
    EXPECT_EQ((*gdi_bitmap_pixels(back.hbmColor, &w, &h))[2] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ((*gdi_bitmap_pixels(back.hbmMask, &w, &h))[1] & 0xFFFFFF, 0xFFFFFFu);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    EXPECT_EQ(DestroyCursor(icon), 1);
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL)) << "gone";
    // a standard icon has a picture and stays after DestroyIcon
    HICON hand = LoadIconW(0, MAKEINTRESOURCEW(IDI_HAND));
    ASSERT_TRUE(GetIconInfo(hand, &back));
    EXPECT_EQ((*gdi_bitmap_pixels(back.hbmColor, &w, &h))[16 * 32 + 16] & 0xFFFFFF, 0xD02020u);
    EXPECT_EQ(w, 32);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    EXPECT_EQ(DestroyIcon(hand), 1);
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, hand, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(platform_resource_name(icon), u"");
    // The DC goes first because the canvas is still selected into it.
    DeleteDC(dc);
    DeleteObject(canvas);
}

}  // namespace gdi_icons_test
