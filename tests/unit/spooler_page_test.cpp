// Pages kept by runs read back exactly as they were drawn, whatever the runs'
// lengths, where they fall against the scanning steps and the rows, and how
// many colours the page has; taking a page leaves its surface blank.
#include <gtest/gtest.h>

#include <vector>

#include "../../platform/spooler/spooler_page.h"

namespace spooler_page_test {

namespace {

std::vector<uint32_t> page_of(std::initializer_list<std::pair<size_t, uint32_t>> runs) {
    std::vector<uint32_t> out;
    for (auto [n, c] : runs) out.insert(out.end(), n, c);
    return out;
}

}  // namespace

TEST(SpoolerPage, PagesReadBackPixelForPixelAndTakingLeavesThemBlank) {
    const uint32_t W = 0xFFFFFF, B = 0, R = 0xFF0000;
    std::vector<uint32_t> noisy(103 * 3);
    for (size_t i = 0; i < noisy.size(); i++) noisy[i] = uint32_t(i * 2654435761u % 5);
    std::vector<uint32_t> many(300 * 300);   // more colours than a palette holds
    for (size_t i = 0; i < many.size(); i++) many[i] = uint32_t(i * 7);
    for (size_t i = 0; i < 1000; i++) many[i] = W;
    const struct {
        std::vector<uint32_t> px;
        int width, height;
        size_t runs;   // 0: not checked
    } pages[] = {
        {{}, 0, 0, 0},
        {{W}, 1, 1, 1},
        {page_of({{640 * 20, W}}), 640, 20, 20},                           // a run per blank row
        {page_of({{7, W}, {1, B}, {8, W}, {9, R}, {1, W}}), 26, 1, 5},      // runs either side of each step
        {page_of({{8, W}, {8, B}, {20, W}, {12, R}}), 16, 3, 5},            // runs cut at the rows
        {page_of({{1, B}, {70000, W}, {1, B}}), 70002, 1, 4},               // a run longer than a length holds
        {noisy, 103, 3, 0},
        {many, 300, 300, 0},
    };
    for (const auto& t : pages) {
        SCOPED_TRACE(t.width);
        spooler_page p = spooler_page::from(t.px.data(), t.width, t.height);
        ASSERT_EQ(p.size(), t.px.size());
        EXPECT_EQ(p.pixels(), t.px);
        for (size_t i = 0; i < t.px.size(); i++) ASSERT_EQ(p[i], t.px[i]) << i;
        if (t.runs) EXPECT_EQ(p.runs(), t.runs);
        std::vector<uint32_t> surface = t.px;
        spooler_page q = spooler_page::take(surface.data(), t.width, t.height, true, W);
        EXPECT_EQ(q.pixels(), t.px);
        EXPECT_EQ(surface, std::vector<uint32_t>(t.px.size(), W));
    }
    EXPECT_FALSE(spooler_page::from(many.data(), 300, 300).raw.empty());
    EXPECT_TRUE(spooler_page::from(noisy.data(), 103, 3).raw.empty());
}

}  // namespace spooler_page_test
