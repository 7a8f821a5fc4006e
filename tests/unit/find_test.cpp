// Find on the element types a session cannot make directly (8-bit and
// 64-bit integer arrays), called on the registers, plainly and with every
// pocket moved at each allocation.
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>
#include "find.h"
#include "heap.h"
#include "root.h"
#include "test_support.h"

namespace find_test {

namespace {

using test_support::op;
using test_support::put;
using test_support::R;
using test_support::values;
using test_support::vec;

void clear_registers() {
    for (int r = 2; r <= 8; r++) release_register(reg(r));
}
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { test_support::fresh_workspace(); }, [] { clear_registers(); }, body);
}

pocket* int64s(std::initializer_list<int64_t> xs) {
    pocket* p = pocket_alloc(ET_INT64, 1, xs.size());
    p->w[0] = xs.size();
    memcpy(pocket_data(p), xs.begin(), xs.size() * sizeof(int64_t));
    return p;
}

std::vector<double> find(pocket* pattern, pocket* array) {
    put(REG_LARG, pattern);
    put(REG_RARG, array);
    op([] { prim_find(); });
    EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN));
    return values(R());
}

using V = std::vector<double>;

TEST(Find, ByteCharactersSearchAmongThemselvesOnly) {
    both_ways([] {
        // 'ana' in 'banana' as 8-bit characters: overlapping starts
        EXPECT_EQ(find(vec(ET_CHAR8, {'a', 'n', 'a'}), vec(ET_CHAR8, {'b', 'a', 'n', 'a', 'n', 'a'})),
                  V({0, 1, 0, 1, 0, 0}));
        // 8-bit characters never equal wide ones, nor numbers
        EXPECT_EQ(find(vec(ET_CHAR8, {'a', 'n'}), vec(ET_WCHAR8, {'a', 'n', 'a'})), V({0, 0, 0}));
        EXPECT_EQ(find(vec(ET_CHAR8, {'a'}), vec(ET_INT8, {97, 97})), V({0, 0}));
        // bytes above 127 through the bad-character table
        EXPECT_EQ(find(vec(ET_CHAR8, {200, 255}), vec(ET_CHAR8, {255, 200, 255, 200, 255})), V({0, 1, 0, 1, 0}));
    });
}

TEST(Find, SixtyFourBitIntegersCompareByValueWithEveryNumber) {
    both_ways([] {
        const int64_t big = int64_t(1) << 40;
        EXPECT_EQ(find(int64s({big, 1}), int64s({1, big, 1, big, 1})), V({0, 1, 0, 1, 0}));
        // values that agree in their low 32 bits stay different
        EXPECT_EQ(find(int64s({big + 5}), int64s({5, big + 5})), V({0, 1}));
        EXPECT_EQ(find(vec(ET_INT8, {1, 2}), int64s({2, 1, 2})), V({0, 1, 0}));
        // the second window matches only within the tolerance
        EXPECT_EQ(find(int64s({1, 2}), vec(ET_FLOAT64, {1, 1.0000000000000002, 2})), V({0, 1, 0}));
        EXPECT_EQ(find(int64s({1, 2}), vec(ET_WCHAR32, {1, 2})), V({0, 0}));
    });
}

TEST(Find, EveryByteRoadMarksTheStartsTheNaiveSearchMarks) {
    std::mt19937_64 g(7);
    // a small alphabet, so patterns of every length recur and overlap
    std::vector<uint8_t> text(700);
    for (uint8_t& c : text) c = uint8_t('a' + g() % 3);
    text[650] = 0xFF;
    for (uint64_t m : {1, 2, 3, 5, 31, 32}) {
        for (uint64_t L : {uint64_t(1), uint64_t(40), uint64_t(97), uint64_t(350)}) {
            uint64_t rows = 700 / L;
            uint64_t at = g() % (700 - m);
            const uint8_t* p = text.data() + at;
            std::vector<uint8_t> want((rows * L + 7) / 8);
            for (uint64_t r = 0; r < rows; r++)
                for (uint64_t pos = 0; pos + m <= L; pos++)
                    if (memcmp(text.data() + r * L + pos, p, m) == 0) want[(r * L + pos) / 8] |= uint8_t(0x80 >> ((r * L + pos) % 8));
            for (int road = 0; road <= 2; road++) {
                std::vector<uint8_t> got(want.size());
                find_bytes(road, p, m, text.data(), rows, L, got.data());
                ASSERT_EQ(got, want) << "road " << road << " m " << m << " L " << L;
            }
        }
    }
}

// Runs of one letter make overlapping starts in every vector and at the very
// end of the text; the lengths walk across the widths of the vector roads,
// in one row and in rows that start inside a byte of the result.
TEST(Find, OverlappingStartsAcrossVectorEdgesAndAtTheEnd) {
    const char* patterns[] = {"a", "aa", "aaa", "aaaa", "ab", "ba", "aab", "aaaaab", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"};
    for (uint64_t n = 0; n <= 140; n++) {
        std::vector<uint8_t> text(n, 'a');
        for (uint64_t i = 37; i < n; i += 41) text[i] = 'b';  // a few breaks, one near each vector edge
        if (n) text[n - 1] = 'b';
        for (const char* pc : patterns) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(pc);
            const uint64_t m = strlen(pc);
            for (uint64_t rows : {1, 2, 3}) {
                const uint64_t L = n / rows;
                if (L == 0) continue;
                std::vector<uint8_t> want((rows * L + 7) / 8 + 4, 0);
                for (uint64_t r = 0; r < rows; r++)
                    for (uint64_t pos = 0; pos + m <= L; pos++)
                        if (memcmp(text.data() + r * L + pos, p, m) == 0)
                            want[(r * L + pos) / 8] |= uint8_t(0x80 >> ((r * L + pos) % 8));
                for (int road = 0; road <= 2; road++) {
                    std::vector<uint8_t> got(want.size(), 0);
                    find_bytes(road, p, m, text.data(), rows, L, got.data());
                    ASSERT_EQ(got, want) << "road " << road << " pattern " << pc << " n " << n << " rows " << rows;
                }
            }
        }
    }
}

TEST(Find, LeavesTheArgumentRegistersUnbound) {
    both_ways([] {
        find(vec(ET_INT16, {300, 301}), vec(ET_FLOAT64, {300, 301, 300.5}));
        EXPECT_EQ(Larg.accessor, 0u);
        EXPECT_EQ(Rarg.accessor, 0u);
        EXPECT_EQ(g_temps_head, g_temps_base_mark);
    });
}

}  // namespace

}  // namespace find_test
