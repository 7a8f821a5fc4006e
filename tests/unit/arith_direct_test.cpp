// The direct path of the dyadic scalar functions: the result block keeps no
// room for converted copies, arguments squeezed to bits (in place only when
// no one else can see it), clean padding after Boolean results, and loops
// called with the offsets an outer product uses.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "arith.h"
#include "arith_direct.h"
#include "heap.h"
#include "root.h"
#include "tokens.h"
#include "test_support.h"

namespace arith_direct_test {

namespace {

using namespace test_support;

// The function code travels in the PFUNCTION global, because the lambda captures nothing. The old
// result is dropped first, so what Rslt holds afterwards comes from this run; 0 means nothing was
// signalled.
uint32_t run(unsigned code) {
    release_register(Rslt);
    PFUNCTION = code;
    return signalled([] { dyadic_scalar_apply(); });
}

// Bits of a Boolean pocket's last data word after its last element.
uint64_t padding_bits(pocket* p) {
    uint64_t n = count(p);
    // Three header words and one word per dimension come before the data, so taking them off the
    // block size leaves the data words.
    uint64_t words = pocket_size_words(ET_BOOLEAN, pocket_rank(p), n) - 3 - pocket_rank(p);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    uint64_t bad = 0;
    // Element i sits in byte i / 8 counted from the top bit. With 9 elements in one data word,
    // bits 9 to 63 are read; the answer is 1 if some bit is set, not a count.
    for (uint64_t i = n; i < words * 64; i++) bad |= (d[i / 8] >> (7 - i % 8)) & 1;
    return bad;
}

// Multiplies instead of adding the step repeatedly, so rounding does not pile up: ramp(9, 1.5, 1)
// can be compared exactly, and the two ramps of the worker test meet at 0.
std::vector<double> ramp(int n, double start, double step) {
    std::vector<double> v;
    for (int i = 0; i < n; i++) v.push_back(start + i * step);
    return v;
}

pocket* vec_of(unsigned type, const std::vector<double>& xs) {
    pocket* p = pocket_alloc(type, 1, xs.size());
    p->w[0] = xs.size();
    // The 4 is three header words plus the one shape word of a vector. Boolean elements are OR-ed
    // in below, so the data must start as zeros, padding bits included.
    memset(pocket_data(p), 0, (pocket_block_words(p) - 4) * sizeof(word));
    for (size_t i = 0; i < xs.size(); i++) {
        void* d = pocket_data(p);
        switch (type) {
        // The first element takes the top bit of the first byte: 1 0 1 becomes 0xA0.
        case ET_BOOLEAN: if (xs[i] != 0) static_cast<uint8_t*>(d)[i / 8] |= uint8_t(0x80 >> (i % 8)); break;
        case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(xs[i]); break;
        case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(xs[i]); break;
        case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(xs[i]); break;
        // Writes eight bytes per element, so of the types not listed above this suits ET_FLOAT64.
        default: static_cast<double*>(d)[i] = xs[i]; break;
        }
    }
    return p;
}

TEST(ArithDirect, ResultBlockKeepsNoRoomForCopies) {
    scalar_tables_init();
    run_both_ways([] { fresh_workspace(); }, [] { registers_release_all(); }, [] {
        op([] {
            put(REG_LARG, vec_of(ET_INT8, ramp(9, 1, 1)));
            put(REG_RARG, float_scalar(0.5));
            ASSERT_EQ(run(TK_PLUS), 0u);
        });
        pocket* z = R();
        EXPECT_EQ(pocket_type(z), ET_FLOAT64);
        EXPECT_EQ(values(z), ramp(9, 1.5, 1));
        // The int8 left argument has to be widened to float64, yet the block must be exactly as
        // large as a plain vector of 9 float64 elements, with no space left behind for a widened
        // copy.
        EXPECT_EQ(pocket_block_words(z), pocket_size_words(ET_FLOAT64, 1, 9));
        EXPECT_EQ(Rslt.accessor, 0u);
    });
}

TEST(ArithDirect, TypePairsAgreeWithTheAccessorLoops) {
    // Each case once with 9 elements (direct) and once with 3 (accessor loops).
    struct c {
        const char* what;
        unsigned code, lt, rt;
        std::vector<double> l, r;
    };
    const double big = 2147483647;
    // The expected answers are not listed, since the two paths are checked against each other. The
    // overflow rows leave int32 on purpose: 2147483647+1 does not fit, nor does 0−¯2147483648. In
    // the tolerant row 1−1e¯15 lies just above 1−1e¯13, so both paths must apply the same
    // tolerance.
    std::vector<c> cases = {
        {"int8 + int16", TK_PLUS, ET_INT8, ET_INT16, {100, -100, 7}, {30000, -30000, 0}},
        {"int32 + overflows to float", TK_PLUS, ET_INT32, ET_INT32, {big, 5, -big}, {1, 5, -2}},
        {"int32 − overflows", TK_MINUS, ET_INT32, ET_INT32, {-big - 1, 5, 0}, {1, 6, -big - 1}},
        {"int32 × overflows", TK_TIMES, ET_INT32, ET_INT8, {65536, -3, 70000}, {100, 4, -2}},
        {"float ⌈ int", TK_UPSTILE, ET_FLOAT64, ET_INT16, {2.5, -1, 0}, {2, -3, 0}},
        {"int ⌊ int", TK_DOWNSTILE, ET_INT32, ET_INT8, {100000, -5, 3}, {7, 7, 3}},
        {"≤ on floats, tolerant", TK_LESS_EQ, ET_FLOAT64, ET_FLOAT64, {1 - 1e-15, 2, -1}, {1 - 1e-13, 1, -1}},
        {"> on int16", TK_GREATER, ET_INT16, ET_INT8, {300, -4, 5}, {7, 7, 5}},
        {"≠ bits", TK_NOT_EQUAL, ET_BOOLEAN, ET_BOOLEAN, {1, 0, 1}, {1, 1, 0}},
        {"⍲ squeezes int8", TK_NAND, ET_INT8, ET_BOOLEAN, {1, 0, 1}, {1, 1, 0}},
    };
    for (const auto& k : cases) {
        std::vector<double> results[2];
        unsigned types[2];
        for (int direct = 0; direct < 2; direct++) {
            fresh_workspace();
            std::vector<double> l, r;
            // The direct run gets the same three elements three times over, which makes the 9 that
            // take the direct path.
            for (int rep = 0; rep < (direct ? 3 : 1); rep++) {
                l.insert(l.end(), k.l.begin(), k.l.end());
                r.insert(r.end(), k.r.begin(), k.r.end());
            }
            put(REG_LARG, vec_of(k.lt, l));
            put(REG_RARG, vec_of(k.rt, r));
            ASSERT_EQ(run(k.code), 0u) << k.what;
            types[direct] = pocket_type(R());
            results[direct] = values(R());
            if (types[direct] == ET_BOOLEAN) EXPECT_EQ(padding_bits(R()), 0u) << k.what;
        }
        EXPECT_EQ(types[0], types[1]) << k.what;
        std::vector<double> once(results[1].begin(), results[1].begin() + 3);
        EXPECT_EQ(once, results[0]) << k.what;
        // Elements 6 to 8 must repeat the short run as well. In a Boolean result element 8 is
        // alone in the second byte, so this also covers the tail after a full byte.
        EXPECT_EQ(std::vector<double>(results[1].begin() + 6, results[1].end()), results[0]) << k.what;
    }
}

TEST(ArithDirect, SqueezeToBitsInPlaceOnlyWhenNoOneElseCanSee) {
    scalar_tables_init();
    // held by a variable as well: rewritten in place as bits, values kept
    fresh_workspace();
    pocket* a = vec_of(ET_INT16, {1, 0, 1, 1, 0, 0, 1, 0, 1});
    // With the register's own reference the array now has two holders. The extra one keeps it
    // alive for the checks after the run and is given back by the release below.
    add_ref(a);  // the variable's reference
    put(REG_LARG, a);
    put(REG_RARG, shared_zero());
    // The register gives up a reference when it is released, so the shared scalar is given one to
    // match.
    add_ref(shared_zero());
    // NOR with 0 is NOT, so the result is the left argument with its bits flipped.
    ASSERT_EQ(run(TK_NOR), 0u);
    EXPECT_EQ(as_pocket(Larg.pocket), a);
    EXPECT_EQ(pocket_type(a), ET_BOOLEAN);
    EXPECT_TRUE(a->flags & FLAG_SQUEEZED);
    // The block shrinks with the type: nine int16 elements become nine bits, and the size must be
    // that of a Boolean vector made afresh.
    EXPECT_EQ(pocket_block_words(a), pocket_size_words(ET_BOOLEAN, 1, 9));
    // The other holder sees a new element type but the same values, which is what makes the
    // rewrite acceptable for a shared array.
    EXPECT_EQ(values(a), V({1, 0, 1, 1, 0, 0, 1, 0, 1}));
    EXPECT_EQ(padding_bits(a), 0u);
    EXPECT_EQ(values(R()), V({0, 1, 0, 0, 1, 1, 0, 1, 0}));
    release(a);

    // float64, or marked unsqueezable: left as it was
    for (int variant = 0; variant < 2; variant++) {
        fresh_workspace();
        // Variant 0 is refused for its type; variant 1 has a type that could be squeezed and is
        // held back by the flag alone. NAND with 1 is again NOT, so the result must still be right
        // without the rewrite.
        pocket* b = vec_of(variant == 0 ? ET_FLOAT64 : ET_INT8, {1, 0, 1, 1, 0, 0, 1, 0});
        if (variant == 1) b->flags |= FLAG_NO_SQUEEZE;
        add_ref(b);
        put(REG_LARG, b);
        put(REG_RARG, shared_one());
        add_ref(shared_one());
        ASSERT_EQ(run(TK_NAND), 0u) << variant;
        EXPECT_NE(pocket_type(b), ET_BOOLEAN) << variant;
        EXPECT_EQ(values(b), V({1, 0, 1, 1, 0, 0, 1, 0})) << variant;
        EXPECT_EQ(values(R()), V({0, 1, 0, 0, 1, 1, 0, 1})) << variant;
        release(b);
    }

    // the same array on both sides: right and left agree, values kept
    fresh_workspace();
    pocket* s = vec_of(ET_INT8, {1, 0, 1, 1, 0, 0, 1, 0, 1});
    put(REG_LARG, s);
    // One pocket fills both registers with a reference for each. If the left side is squeezed in
    // place the right side changes type with it, and the function must not go on reading it as
    // int8.
    put(REG_RARG, add_ref(s));
    ASSERT_EQ(run(TK_NOR), 0u);
    EXPECT_EQ(values(R()), V({0, 1, 0, 0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(values(s), V({1, 0, 1, 1, 0, 0, 1, 0, 1}));

    // a value other than 0 or 1 stops before anything changes
    fresh_workspace();
    // The 2 comes last, after eight elements that would pass, so a squeeze that wrote while it was
    // still checking would already have changed the front of the array.
    pocket* c = vec_of(ET_INT8, {1, 0, 1, 1, 0, 0, 1, 0, 2});
    add_ref(c);
    put(REG_LARG, c);
    put(REG_RARG, shared_one());
    add_ref(shared_one());
    EXPECT_EQ(signalled_dropping_temps([] {
                  PFUNCTION = TK_NAND;
                  dyadic_scalar_apply();
              }),
              uint32_t(ERR_DOMAIN));
    EXPECT_EQ(pocket_type(c), ET_INT8);
    EXPECT_EQ(values(c), V({1, 0, 1, 1, 0, 0, 1, 0, 2}));
    release(c);
}

// Rows of an outer product: the left operand one element at left_offset, the
// result written from bit result_offset, earlier bits of the shared byte kept.
TEST(ArithDirect, RowsAtBitOffsetsKeepTheEarlierBits) {
    fresh_workspace();
    // 13 is not a multiple of 8, so row 0 ends five bits into byte 1 and row 1 starts at bit 13 of
    // the same byte.
    const uint64_t n = 13;
    uint8_t left_bits[8] = {0x40};  // 0 1
    int8_t left_ints[2] = {5, 6};
    uint8_t right_bits[8] = {};
    int8_t right_ints[13];
    for (uint64_t i = 0; i < n; i++) {
        // True where i is a multiple of 3: bits 0, 3, 6, 9 and 12, which gives the bytes 0x92 and
        // 0x48.
        bool b = (i * 7) % 3 == 0;
        if (b) right_bits[i / 8] |= uint8_t(0x80 >> (i % 8));
        // Runs 0 to 7 and then 0 to 4, so both left values, 5 and 6, meet an equal element once.
        right_ints[i] = int8_t(i % 8);
    }
    struct row_case {
        const char* what;
        void (*kernel)();
        const void* left;
        const void* right;
        // Works out one answer element by element from the right data; a case reads whichever of
        // the two arrays its kernel was given.
        bool (*expect)(uint64_t row, uint64_t i, const uint8_t* rb, const int8_t* ri);
    };
    const row_case cases[] = {
        {"and", direct_and_bool, left_bits, right_bits,
         [](uint64_t row, uint64_t i, const uint8_t* rb, const int8_t*) {
             return row == 1 && ((rb[i / 8] >> (7 - i % 8)) & 1);
         }},
        {"nor", direct_nor_bool, left_bits, right_bits,
         [](uint64_t row, uint64_t i, const uint8_t* rb, const int8_t*) {
             return row == 0 && !((rb[i / 8] >> (7 - i % 8)) & 1);
         }},
        {"int8 ≠ (complement mask)", direct_ne_i8, left_ints, right_ints,
         [](uint64_t row, uint64_t i, const uint8_t*, const int8_t* ri) { return ri[i] != int8_t(5 + row); }},
        {"int8 ≤", direct_le_i8, left_ints, right_ints,
         [](uint64_t row, uint64_t i, const uint8_t*, const int8_t* ri) { return int8_t(5 + row) <= ri[i]; }},
    };
    for (const auto& k : cases) {
        uint8_t result[16];
        // Stale bits of both kinds are laid down first, so a kernel that merely OR-ed its bits in
        // would show.
        memset(result, 0xA5, sizeof result);
        result_accessor.data = result;
        for (uint64_t row = 0; row < 2; row++) {
            // The first field is 0 for a single element, taken at left_offset, and 1 for an array
            // that advances with the result. These globals are the kernel's whole input, so they
            // are set again before each call.
            left_operand = direct_operand{0, 0, 0, 0, const_cast<void*>(k.left)};
            right_operand = direct_operand{1, 0, 0, 0, const_cast<void*>(k.right)};
            left_offset = row;
            result_offset = row * n;
            direct_count = n;
            k.kernel();
        }
        // Compared after both rows are written, so damage done by row 1 to bits 8 to 12 of row 0
        // is caught.
        for (uint64_t row = 0; row < 2; row++)
            for (uint64_t i = 0; i < n; i++) {
                uint64_t b = row * n + i;
                EXPECT_EQ(bool((result[b / 8] >> (7 - b % 8)) & 1), k.expect(row, i, right_bits, right_ints))
                    << k.what << " row " << row << " element " << i;
            }
        // bits after the second row in its last byte are 0
        EXPECT_EQ(result[3] & 0x3F, 0) << k.what;
    }
    // nothing to do writes nothing
    uint8_t untouched[8];
    memset(untouched, 0x5A, sizeof untouched);
    result_accessor.data = untouched;
    left_operand = direct_operand{1, 0, 0, 0, right_bits};
    right_operand = direct_operand{1, 0, 0, 0, right_bits};
    // With a count of 0 even the byte at result_offset must stay as it is, although a kernel
    // otherwise clears the rest of its last byte.
    left_offset = result_offset = direct_count = 0;
    direct_ne_bool();
    direct_eq_i8();
    for (uint8_t b : untouched) EXPECT_EQ(b, 0x5A);
}

TEST(ArithDirect, WorkerSplitGivesTheSameElements) {
    scalar_tables_init();
    // 1003 leaves three elements over after the last full byte, so the padding check has something
    // to look at.
    const int n = 1000 + 3;
    std::vector<double> l = ramp(n, -3, 0.01), r = ramp(n, 3, -0.01);
    std::vector<double> got[2];
    for (int split = 0; split < 2; split++) {
        fresh_workspace();
        // The second round lowers the threshold to 64, far below the 1003 elements.
        parallel_threshold = split ? 64 : PARALLEL_THRESHOLD_DEFAULT;
        for (unsigned code : {unsigned(TK_LESS), unsigned(TK_EQUAL)}) {
            put(REG_LARG, vec_of(ET_FLOAT64, l));
            put(REG_RARG, vec_of(ET_FLOAT64, r));
            ASSERT_EQ(run(code), 0u);
            std::vector<double> v = values(R());
            EXPECT_EQ(padding_bits(R()), 0u);
            // Answers of both functions go into one vector: those of < at 0 to 1002 and those of =
            // from 1003 on, which is why the equality of element 300 is read at n + 300.
            got[split].insert(got[split].end(), v.begin(), v.end());
        }
    }
    // The threshold is a global, so the default is put back for later tests.
    parallel_threshold = PARALLEL_THRESHOLD_DEFAULT;
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0][0], 1);           // ¯3 < 3
    EXPECT_EQ(got[0][n + 300], 1);     // 0 = 0 in the middle
    EXPECT_EQ(got[0][n - 1], 0);       // 7.02 < ¯7.02 is false
}

}  // namespace

}  // namespace arith_direct_test
