// The glyph blocks of a line of text come out the same pixels by every road
// the processor offers (plain, AVX2, AVX-512 masks): the columns between
// glyphs, past the clip and beyond the text stay as they were.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

#include "../../platform/gdi/gdi.h"
#include "../../platform/gdi/gdi_internal.h"

namespace gdi_glyph_roads_test {

namespace {

constexpr int WIDTH = 400, HEIGHT = 12;

struct layout {
    std::u16string text;
    int gx, cw, lo, hi;
};

std::vector<uint32_t> painted(int way, const layout& c) {
    std::vector<uint32_t> px(size_t(WIDTH * HEIGHT));
    for (size_t i = 0; i < px.size(); i++) px[i] = uint32_t(i * 2654435761u);   // a background that differs everywhere
    // rows 2 to 9 of the canvas, so the rows around them show any stray store
    gdi_in::paint_glyphs(way, px.data() + 2 * WIDTH, c.text.data(), int(c.text.size()), c.gx, c.cw, c.lo, c.hi, 8,
                         WIDTH, 0x00ABCDEF);
    return px;
}

TEST(GdiGlyphRoads, EveryRoadLeavesThePixelsOfThePlainOne) {
    std::u16string long_text(40, u'8');   // 320 columns: past the widest mask
    long_text[7] = u' ';
    const layout cases[] = {
        {u"-123.45", 10, 8, 0, WIDTH},            // the common glyph width
        {u"-123.45", 10, 7, 0, WIDTH},
        {u"1 2  3", 3, 8, 0, WIDTH},              // blanks leave their columns
        {u"99999.99", 5, 8, 21, 50},              // clipped on both sides inside glyphs
        {u"abc", -9, 8, 0, WIDTH},                // starting left of the canvas
        {u"wide", 0, 20, 0, WIDTH},               // glyphs wider than a store of eight
        {u"xy", 30, 70, 0, WIDTH},                // and than a mask word
        {u"tiny", 60, 3, 0, WIDTH},               // narrower than four
        {u"ab", 100, 1, 0, WIDTH},                // a cell one column wide draws nothing
        {u"0123456789012345678901234567890", 4, 8, 0, WIDTH},   // 248 columns: the widest mask
        {long_text, 2, 8, 0, WIDTH},
        {u"edge", WIDTH - 30, 8, 0, WIDTH},       // the last columns of the row
        {u"gone", 50, 8, 60, 60},                 // an empty clip
    };
    std::vector<int> ways{0};
    for (int w = 1; w <= gdi_in::glyph_way(); w++) ways.push_back(w);
    for (const layout& c : cases) {
        std::vector<uint32_t> plain = painted(0, c);
        int inked = 0;
        for (int y = 2; y < 10; y++)
            for (int x = 0; x < WIDTH; x++) inked += plain[size_t(y * WIDTH + x)] == 0x00ABCDEF;
        if (c.cw > 1 && c.lo < c.hi) EXPECT_GT(inked, 0) << "the plain road drew the text";
        for (int w : ways) EXPECT_EQ(painted(w, c), plain) << "road " << w << " at " << c.gx << " width " << c.cw;
    }
}

}  // namespace

}  // namespace gdi_glyph_roads_test
