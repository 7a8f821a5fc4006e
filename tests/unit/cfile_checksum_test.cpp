// The component-file checksum: known values, the fold every 181 words, and
// the running form over chunks of any multiple-of-4 lengths.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "cfile.h"

namespace cfile_checksum_test {

namespace {

TEST(ComponentChecksum, OneWordFromEitherStart) {
    EXPECT_EQ(checksum_block("abcd", 4, 0), 0x2629C4C6u);
    EXPECT_EQ(checksum_block("abcd", 4, 1), 0x2629C4C6u);
}

TEST(ComponentChecksum, FoldsBeforeThe181stWord) {
    std::vector<uint8_t> ones(181 * 4, 0xFF);
    EXPECT_EQ(checksum_block(ones.data(), ones.size(), 0), 0xFFFFFFFFu);
    EXPECT_EQ(checksum_block(ones.data(), ones.size(), 1), 0xFFFFFFFFu);
    // 180 and 181 words differ only by the fold, which must not lose a carry
    std::vector<uint8_t> bytes(400 * 4);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 37 + 11);
    EXPECT_NE(checksum_block(bytes.data(), 180 * 4, 0), checksum_block(bytes.data(), 181 * 4, 0));
}

TEST(ComponentChecksum, PiecesGiveTheSameValueAsOneBlock) {
    std::vector<uint8_t> bytes(1032);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 91 + 7);
    uint32_t whole = checksum_block(bytes.data(), bytes.size(), 0);
    checksum_reset();
    checksum_add(bytes.data(), 4);
    checksum_add(bytes.data() + 4, 8);
    checksum_add(bytes.data() + 12, 1020);
    EXPECT_EQ(checksum_value(), whole);
}

// The sums word by word, as files already on disk were summed: the fast
// form must give the same value for any bytes, length and pieces.
uint32_t word_by_word(const uint8_t* p, size_t length, uint32_t start) {
    uint32_t a = start, b = start, c = 0;
    auto fold = [](uint32_t s) { return (s >> 16) + (s & 0xFFFF); };
    for (size_t i = 0; i + 4 <= length; i += 4) {
        if (c == 180) a = fold(a), b = fold(b), c = 0;
        else c++;
        uint32_t hi = uint32_t(p[i]) << 8 | p[i + 1], lo = uint32_t(p[i + 2]) << 8 | p[i + 3];
        a += hi, b += a, a += lo, b += a;
    }
    return fold(b) << 16 | fold(a);
}

TEST(ComponentChecksum, SameAsWordByWordForAnyBytes) {
    std::vector<uint8_t> bytes(4 * 1500);
    uint32_t x = 12345;
    for (auto& v : bytes) x = x * 1103515245 + 12345, v = uint8_t(x >> 16);
    for (size_t words : {0, 1, 2, 3, 179, 180, 181, 182, 361, 362, 363, 1000, 1499}) {
        EXPECT_EQ(checksum_block(bytes.data(), 4 * words, 0), word_by_word(bytes.data(), 4 * words, 0xFFFF)) << words;
        EXPECT_EQ(checksum_block(bytes.data(), 4 * words, 1), word_by_word(bytes.data(), 4 * words, 0)) << words;
    }
    std::vector<uint8_t> high(4 * 900, 0xFF);  // the largest halves, for carries
    EXPECT_EQ(checksum_block(high.data(), high.size(), 1), word_by_word(high.data(), high.size(), 0));
    // pieces of odd word counts cross the two-word steps and the folds
    checksum_reset();
    size_t at = 0;
    for (size_t piece : {1, 3, 177, 5, 1, 360, 7, 2}) {
        checksum_add(bytes.data() + at, 4 * piece);
        at += 4 * piece;
    }
    EXPECT_EQ(checksum_value(), word_by_word(bytes.data(), at, 0xFFFF));
}

TEST(ComponentChecksum, EveryRunLengthAfterAnyStartInTheFoldCycle) {
    // runs of each length from each of a few places in the 181-word cycle:
    // every mix of four-word, two-word and single-word steps and folds
    std::vector<uint8_t> bytes(4 * 600);
    uint32_t x = 777;
    for (auto& v : bytes) x = x * 1103515245 + 12345, v = uint8_t(x >> 16);
    for (size_t lead : {0, 1, 2, 3, 5, 170, 175, 178, 179, 180}) {
        for (size_t words = 0; words <= 40; words++) {
            checksum_reset();
            checksum_add(bytes.data(), 4 * lead);
            checksum_add(bytes.data() + 4 * lead, 4 * words);
            ASSERT_EQ(checksum_value(), word_by_word(bytes.data(), 4 * (lead + words), 0xFFFF)) << lead << ' ' << words;
        }
    }
}

}  // namespace

}  // namespace cfile_checksum_test
