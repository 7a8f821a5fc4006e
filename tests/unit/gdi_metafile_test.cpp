// Metafiles on the drawing layer: what a metafile DC records plays back as
// the same pixels, scaled by the target's mapping; bits round trip and are
// checked record by record; placeable .WMF headers are read with their sizes
// checked; a metafile's palette holds its pens' and brushes' colours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../gui/metafile_object.h"
#include "../../platform/gdi/gdi_metafile.h"
#include "../../platform/imaging/wmf_file.h"
#include "window_test_support.h"

namespace gdi_metafile_test {

using window_test_support::Canvas;

namespace {

// A red-filled rectangle with a black outline, then a line, recorded.
HMETAFILE sample() {
    HDC m = CreateMetaFileW(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(m, red);
    Rectangle(m, 1, 1, 5, 4);
    MoveToEx(m, 0, 5, nullptr);
    LineTo(m, 6, 5);
    SelectObject(m, old);
    DeleteObject(red);
    return CloseMetaFile(m);
}

std::vector<uint8_t> bits_of(HMETAFILE mf) {
    std::vector<uint8_t> b(GetMetaFileBitsEx(mf, 0, nullptr));
    GetMetaFileBitsEx(mf, unsigned(b.size()), b.data());
    return b;
}

}  // namespace

TEST(GdiMetafile, RecordedDrawingPlaysBackAsTheSamePixelsAndScaled) {
    HMETAFILE mf = sample();
    ASSERT_NE(mf, HMETAFILE(0));
    Canvas c(7, 6);
    PlayMetaFile(c.dc, mf);
    EXPECT_EQ(c.picture(), window_test_support::rows({".......", ".####..", ".#oo#..", ".####..", ".......", "######."}));
    // the DC's own brush is back after the playing
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    // twice the size through the mapping
    Canvas big(14, 12);
    SetMapMode(big.dc, MM_ANISOTROPIC);
    SetWindowExtEx(big.dc, 7, 6, nullptr);
    SetViewportExtEx(big.dc, 14, 12, nullptr);
    PlayMetaFile(big.dc, mf);
    std::string p = big.picture();
    EXPECT_EQ(p.substr(15 * 4, 15), "..#oooooo#....\n") << p;   // a cosmetic pen stays one pixel wide
    RECT box;
    ASSERT_TRUE(gdi_metafile_bounds(mf, &box));
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 6);
    DeleteMetaFile(mf);
}

// Bitmaps blitted or stretched onto a metafile DC are kept as bitmap records
// and drawn again when it plays; a bitmap record cut short draws nothing.
TEST(GdiMetafile, BlitsAndStretchesAreRecordedAsBitmaps) {
    Canvas src(2, 2);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 1, RGB(0, 0, 0));
    HDC m = CreateMetaFileW(nullptr);
    ASSERT_TRUE(BitBlt(m, 1, 1, 2, 2, src.dc, 0, 0, SRCCOPY));
    ASSERT_TRUE(StretchBlt(m, 4, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    HMETAFILE mf = CloseMetaFile(m);
    Canvas c(9, 5);
    PlayMetaFile(c.dc, mf);
    EXPECT_EQ(c.picture(), window_test_support::rows({"....oo...", ".o..oo...", "..#...##.", "......##.", "........."}));
    RECT box;
    ASSERT_TRUE(gdi_metafile_bounds(mf, &box));
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 4);

    std::vector<uint8_t> b = bits_of(mf);
    ASSERT_GT(b.size(), 18u + 6u);
    // the first record's bitmap claims more rows than it carries
    ASSERT_EQ(b[18 + 4] | b[18 + 5] << 8, META_STRETCHDIB);
    b[18 + 6 + 22 + 8] = 200;
    HMETAFILE cut = SetMetaFileBitsEx(unsigned(b.size()), b.data());
    ASSERT_NE(cut, HMETAFILE(0));
    Canvas d(9, 5);
    PlayMetaFile(d.dc, cut);
    EXPECT_EQ(d.picture(), window_test_support::rows({"....oo...", "....oo...", "......##.", "......##.", "........."}));
    DeleteMetaFile(cut);
    DeleteMetaFile(mf);
}

TEST(GdiMetafile, BitsRoundTripAndRecordsArePassedInOrder) {
    HMETAFILE mf = sample();
    std::vector<uint8_t> b = bits_of(mf);
    ASSERT_GE(b.size(), 18u);
    EXPECT_EQ(b[0], 1);   // a memory metafile
    EXPECT_EQ(b[2], 9);   // of nine header words
    HMETAFILE again = SetMetaFileBitsEx(unsigned(b.size()), b.data());
    ASSERT_NE(again, HMETAFILE(0));
    EXPECT_EQ(bits_of(again), b);
    static std::vector<uint16_t> seen;
    seen.clear();
    Canvas c(2, 2);
    EnumMetaFile(c.dc, again, [](HDC, HANDLETABLE*, METARECORD* r, int, intptr_t) {
        seen.push_back(r->rdFunction);
        return 1;
    }, 0);
    std::vector<uint16_t> want{META_CREATEBRUSHINDIRECT, META_SELECTOBJECT, META_RECTANGLE, META_MOVETO, META_LINETO,
                               META_CREATEBRUSHINDIRECT, META_SELECTOBJECT, META_DELETEOBJECT};
    EXPECT_EQ(seen, want);
    DeleteMetaFile(again);
    DeleteMetaFile(mf);
}

TEST(GdiMetafile, BitsWhoseRecordsOverrunTheirSizeAreRefused) {
    HMETAFILE mf = sample();
    std::vector<uint8_t> b = bits_of(mf);
    DeleteMetaFile(mf);
    struct {
        const char* why;
        std::vector<uint8_t> bits;
    } cases[] = {
        {"cut inside a record", std::vector<uint8_t>(b.begin(), b.begin() + 24)},
        {"no end record", std::vector<uint8_t>(b.begin(), b.end() - 6)},
        {"a record longer than the bits", b},
        {"a record of fewer than three words", b},
        {"header too short", std::vector<uint8_t>(b.begin(), b.begin() + 10)},
        {"type 3", b},
    };
    cases[2].bits[18] = 0xFF, cases[2].bits[19] = 0x7F;
    cases[3].bits[18] = 2, cases[3].bits[19] = 0;
    cases[5].bits[0] = 3;
    for (auto& c : cases) EXPECT_EQ(SetMetaFileBitsEx(unsigned(c.bits.size()), c.bits.data()), HMETAFILE(0)) << c.why;
}

TEST(GdiMetafile, PlaceableFilesGiveTheirSizeAndBadHeadersAreMalformed) {
    HMETAFILE mf = sample();
    std::vector<uint8_t> b = bits_of(mf);
    DeleteMetaFile(mf);
    std::vector<uint8_t> f = wmf_file_bytes(b.data(), b.size(), 2540, 5080);   // 1 × 2 inches
    ASSERT_EQ(f.size(), 22 + b.size());
    uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= uint16_t(f[size_t(i)] | f[size_t(i) + 1] << 8);
    EXPECT_EQ(f[20] | f[21] << 8, sum);
    wmf_picture p;
    ASSERT_EQ(wmf_parse(f.data(), f.size(), &p), 1);
    EXPECT_EQ(p.width, 2540);
    EXPECT_EQ(p.height, 5080);
    EXPECT_EQ(p.px_width, 96);
    EXPECT_EQ(p.px_height, 192);
    EXPECT_EQ(p.bits, b);
    // without the key: 100 mm square, the whole file its bits
    ASSERT_EQ(wmf_parse(b.data(), b.size(), &p), 1);
    EXPECT_EQ(p.width, 10000);
    EXPECT_EQ(p.px_width, 0);
    std::vector<uint8_t> units0 = f, cut(f.begin(), f.begin() + 12), type3 = f;
    units0[14] = units0[15] = 0;
    type3[22] = 3;
    EXPECT_EQ(wmf_parse(units0.data(), units0.size(), &p), -2);
    EXPECT_EQ(wmf_parse(cut.data(), cut.size(), &p), -2);
    EXPECT_EQ(wmf_parse(type3.data(), type3.size(), &p), -2);
}

TEST(GdiMetafile, ThePaletteStartsBlackAndKeepsAtMost256OfThePenAndBrushColours) {
    HDC m = CreateMetaFileW(nullptr);
    for (int i = 0; i < 300; i++) {
        // 150 pens and 150 brushes, every colour new, none black
        HGDIOBJ o = i % 2 ? HGDIOBJ(CreatePen(PS_SOLID, 1, RGB(1 + i % 250, i / 250 + 1, 7)))
                          : HGDIOBJ(CreateSolidBrush(RGB(1 + i % 250, i / 250 + 1, 7)));
        HGDIOBJ old = SelectObject(m, o);
        SelectObject(m, old);
        DeleteObject(o);
    }
    HMETAFILE mf = CloseMetaFile(m);
    HPALETTE pal = metafile_palette(mf);
    ASSERT_NE(pal, HPALETTE(0));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 256u);
    PALETTEENTRY e[2];
    GetPaletteEntries(pal, 0, 2, e);
    EXPECT_EQ(e[0].peRed | e[0].peGreen | e[0].peBlue, 0) << "black first";
    EXPECT_EQ(e[1].peRed, 1);   // then the first brush's colour
    DeleteObject(pal);
    // a repeated colour takes one entry
    m = CreateMetaFileW(nullptr);
    for (int i = 0; i < 3; i++) {
        HPEN p = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
        HGDIOBJ old = SelectObject(m, p);
        SelectObject(m, old);
        DeleteObject(p);
    }
    HMETAFILE same = CloseMetaFile(m);
    pal = metafile_palette(same);
    // the DC's own black pen selected back is recorded too: black is there already
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 2u);
    DeleteObject(pal);
    DeleteMetaFile(same);
    DeleteMetaFile(mf);
}

}  // namespace gdi_metafile_test
