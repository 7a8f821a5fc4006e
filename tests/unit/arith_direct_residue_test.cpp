// The integer residue loops on the direct-loop registers as the outer product
// leaves them: parity bits appended after bits a row already wrote, and a zero
// left element over a right argument that is the result itself.
#include <gtest/gtest.h>
#include <cstring>
#include "arith_direct.h"
#include "arith_direct_rest.h"
#include "test_support.h"

namespace arith_direct_residue_test {

namespace {

using test_support::fresh_workspace;

void registers(void* left, uint32_t left_is_array, void* right, uint64_t count, uint64_t offset) {
    left_operand = direct_operand{left_is_array, 0, 0, 0, left};
    right_operand = direct_operand{1, 0, 0, 0, right};
    direct_count = count;
    left_offset = 0;
    result_offset = offset;
    result_accessor.data = static_cast<uint8_t*>(pocket_data(test_support::R()));
}

TEST(DirectResidue, ParityBitsContinueAPartlyWrittenByte) {
    struct row { uint64_t offset, count; uint8_t want[3]; } rows[] = {
        {5, 6, {0xAD, 0xA0, 0}},   // 10101 then 101 | 101
        {5, 2, {0xAC, 0, 0}},      // 10101 then 10, the byte's last bit 0
        {0, 11, {0xB5, 0xA0, 0}},  // 1011 0101 | 101
        {8, 8, {0xA8, 0xB5, 0}},
    };
    int8_t right[16] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0};
    int8_t two = 2;
    for (const row& x : rows) {
        fresh_workspace();
        test_support::put(4, test_support::vec(ET_BOOLEAN, {1, 0, 1, 0, 1, 0, 0, 0}));
        pocket* r = test_support::R();
        uint8_t* bits = static_cast<uint8_t*>(pocket_data(r));
        memset(bits, 0, 8);
        bits[0] = 0xA8;  // 10101 written by an earlier row
        registers(&two, 0, right, x.count, x.offset);
        direct_residue_i8();
        for (int k = 0; k < 3; k++) EXPECT_EQ(bits[k], x.want[k]) << "offset " << x.offset << " byte " << k;
    }
}

TEST(DirectResidue, ZeroLeftLeavesOrCopiesTheRight) {
    fresh_workspace();
    test_support::put(4, test_support::vec(ET_INT16, {-7, 300, -32768, 5, 0, 1, 2, 3}));
    int16_t* z = static_cast<int16_t*>(pocket_data(test_support::R()));
    int16_t zero = 0, eight = 8;
    registers(&zero, 0, z, 8, 0);
    direct_residue_i16();  // the right argument is the result: nothing moves
    EXPECT_EQ((std::vector<int16_t>(z, z + 8)), (std::vector<int16_t>{-7, 300, -32768, 5, 0, 1, 2, 3}));

    int16_t right[8] = {-1, -2, -9, 9, 32767, -32768, 8, 0};
    registers(&zero, 0, right, 8, 0);
    direct_residue_i16();
    EXPECT_EQ((std::vector<int16_t>(z, z + 8)), (std::vector<int16_t>(right, right + 8)));
    registers(&eight, 0, right, 8, 0);
    direct_residue_i16();  // a power of two masks
    EXPECT_EQ((std::vector<int16_t>(z, z + 8)), (std::vector<int16_t>{7, 6, 7, 1, 7, 0, 0, 0}));
}

}  // namespace

}  // namespace arith_direct_residue_test
