// Bit counts, fused counts, run lengths and bit expansion: both count methods
// against a bit-by-bit reference, the batch fold, the tail bits that never
// count, and the run length's limit.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "bitcount.h"
#include "cpufeatures.h"

namespace bitcount_test {

namespace {

// The counts choose their method by the processor's features.
const bool probed = (processor_features_probe(), true);

// Elements are numbered from the high bit of each byte: element 0 is 0x80 of byte 0, element 10 is
// 0x20 of byte 1. The masked value becomes a bool, so adding the result counts 1 and not the mask.
bool bit(const uint8_t* p, uint64_t i) { return p[i / 8] & (0x80 >> (i % 8)); }

TEST(BitCount, BothMethodsMatchTheBitsForEveryStartAndCount) {
    // 40 words hold 2560 bits. The furthest range read, start 130 with count 2100, ends at bit
    // 2230, so it stays inside the vector.
    std::vector<uint64_t> w(40);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    // The multiplication wraps modulo 2^64, so each run tests the same bits.
    for (auto& v : w) v = x = x * 6364136223846793005ull + 1442695040888963407ull;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(w.data());
    for (uint64_t start : {0, 3, 63, 64, 65, 130})
        for (uint64_t c : {0, 1, 5, 61, 64, 65, 128, 700, 2100}) {
            uint64_t want = 0;
            for (uint64_t i = start; i < start + c; i++) want += bit(b, i);
            // The range counts get an offset below 64, so whole words of the start move into the
            // pointer: start 130 becomes word 2, offset 2. bits_count takes the start undivided.
            const uint64_t* p = w.data() + start / 64;
            EXPECT_EQ(bits_count_range_bytes(p, start % 64, c), want) << start << " " << c;
            if (cpu_has_popcount()) EXPECT_EQ(bits_count_range(p, start % 64, c), want) << start << " " << c;
            EXPECT_EQ(bits_count(w.data(), start, c), want);
        }
}

TEST(BitCount, BatchFoldAndTailBits) {
    std::vector<uint64_t> ones(1001, ~uint64_t(0));
    for (uint64_t words : {31, 32, 1000}) EXPECT_EQ(bits_count_range_bytes(ones.data(), 0, words * 64), words * 64);
    // Bits after the last element never count.
    uint64_t w[2] = {0, ~uint64_t(0)};
    // Writing through a byte pointer puts elements 0-7 in the first byte in memory, whatever the
    // processor's byte order. The second word is all ones, so counting too far shows up in the
    // result.
    uint8_t* b = reinterpret_cast<uint8_t*>(w);
    b[0] = 0xE0;  // elements 0-2 are 1
    EXPECT_EQ(bits_count(w, 0, 3), 3u);
    EXPECT_EQ(bits_count(w, 3, 5), 0u);
    // Elements 1-63 end exactly at the word's edge and find two ones. One element more takes in
    // element 64, the first one of the second word, so the next count is 3.
    EXPECT_EQ(bits_count(w, 1, 63), 2u);
    EXPECT_EQ(bits_count(w, 1, 64), 3u);
}

TEST(BitCount, FusedCountsOfTheBooleanFunctions) {
    // 100 elements: one whole word and a tail of 36 (tail shift 28).
    uint64_t zero[2] = {0, 0};
    EXPECT_EQ(bits_count_fused(17, 1, zero, zero, 28), 100u);  // ⍱ of zeros: not 128
    uint64_t a[2] = {0x0123456789ABCDEFull, 0xFFFFFFFFFFFFFFFFull}, c[2] = {0xF0F0F0F0F0F0F0F0ull, 0};
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* pc = reinterpret_cast<const uint8_t*>(c);
    // Code 21 tests equality, so an array against itself counts all 100 elements, and code 24, its
    // opposite, counts none.
    EXPECT_EQ(bits_count_fused(21, 1, a, a, 28), 100u);
    EXPECT_EQ(bits_count_fused(24, 1, a, a, 28), 0u);
    EXPECT_EQ(bits_count_fused(0x100 + 24, 1, a, a, 28), 0u);
    // Code 25 lies past the ten functions checked below and counts 0, although the two arrays
    // differ.
    EXPECT_EQ(bits_count_fused(25, 1, a, c, 28), 0u);
    for (unsigned code = 15; code <= 24; code++) {
        uint64_t want = 0;
        for (uint64_t i = 0; i < 100; i++) {
            bool x = bit(pa, i), y = bit(pc, i);
            // The order follows the codes from 15: code 17 is f[2], neither x nor y, and code 24
            // is f[9], x different from y. An entry out of place would compare a code with another
            // function.
            bool f[] = {x || y, x && y, !(x || y), !(x && y), !x && y, !x || y, x == y, x || !y, x && !y, x != y};
            want += f[code - 15];
        }
        EXPECT_EQ(bits_count_fused(code, 1, a, c, 28), want) << code;
        // With one whole word, an index list holding just 0 must give the same total as the plain
        // count, tail included.
        uint64_t idx[1] = {0};
        EXPECT_EQ(bits_count_fused_indexed(code, 1, a, c, 28, 1, idx), want) << code;
    }
    // With no words, no tail and no indices the result is 0 and the null pointers must not be
    // read.
    EXPECT_EQ(bits_count_fused_indexed(24, 0, nullptr, nullptr, 0, 0, nullptr), 0u);
}

TEST(BitCount, RunLengthsStopAtTheLimit) {
    // Counting zeros from offset 2 of a byte whose last six bits are 0.
    uint8_t z[1] = {0xC0};
    EXPECT_EQ(bits_leading_run_length(3, z, 1, 2), 3u);
    // 200 ones then a zero.
    std::vector<uint8_t> b(40, 0);
    // Bits 0-199 fill bytes 0-24 with ones and leave bytes 25-39 zero.
    for (int i = 0; i < 200; i++) b[i / 8] |= uint8_t(0x80 >> (i % 8));
    EXPECT_EQ(bits_leading_run_length(300, b.data(), 0, 0), 200u);
    EXPECT_EQ(bits_leading_run_length(150, b.data(), 0, 0), 150u);
    // One byte on and offset 3 is bit 11, so 200 - 11 = 189 ones remain.
    EXPECT_EQ(bits_leading_run_length(300, b.data() + 1, 0, 3), 189u);
    // Bytes 25-39 hold exactly 120 zeros, so this limit ends with the vector. The next call stops
    // one bit earlier, inside the last byte.
    EXPECT_EQ(bits_leading_run_length(120, b.data() + 25, 1, 0), 120u);
    EXPECT_EQ(bits_leading_run_length(119, b.data() + 25, 1, 0), 119u);
    EXPECT_EQ(bits_leading_run_length(300, b.data(), 1, 0), 0u);
}

TEST(BitCount, ExpandsBitsToBytes) {
    if (!cpu_has_bmi2()) GTEST_SKIP() << "no bit-deposit instruction";
    uint8_t src[2] = {0xA0, 0xFF}, dst[16];
    // The filler 9 is neither 0 nor 1, so a byte that was not written can be told apart.
    memset(dst, 9, sizeof dst);
    EXPECT_EQ(bits_expand_to_bytes(dst, src, 8), 0u);
    const uint8_t want[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(dst, want, 8), 0);
    // Only whole source bytes are expanded. 13 bits make 8 output bytes, and the 5 left over are
    // returned for the caller to handle, so dst[8] keeps its filler.
    EXPECT_EQ(bits_expand_to_bytes(dst, src, 13), 5u);
    EXPECT_EQ(dst[8], 9);
}

// An entry is the number of zero bits above the highest one of its byte index: 0x3F is 00111111
// and gives 2, and 0 has no one bit and gives 8.
TEST(LeadingZeroTable, FollowsItsRule) {
    EXPECT_EQ(leading_zero_table[0], 8);
    EXPECT_EQ(leading_zero_table[1], 7);
    EXPECT_EQ(leading_zero_table[0x80], 0);
    EXPECT_EQ(leading_zero_table[0x3F], 2);
}

}  // namespace

}  // namespace bitcount_test
