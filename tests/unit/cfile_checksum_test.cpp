// The component-file checksum: known values, the fold every 181 words, and
// the running form over chunks of any multiple-of-4 lengths.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "cfile.h"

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

}  // namespace
