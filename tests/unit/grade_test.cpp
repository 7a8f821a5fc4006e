// Grade up and down on the registers: every kernel checked against a stable
// reference sort over each element type, cell shape and length on both sides
// of the kernel thresholds, with result types, the argument kept, and errors.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "decquad.h"
#include "error.h"
#include "grade.h"
#include "heap.h"
#include "op.h"
#include "root.h"
#include "test_support.h"

namespace grade_test {

namespace {

using test_support::put;
using test_support::R;
using test_support::op;

void fresh_workspace() { test_support::fresh_workspace(uint64_t(256) << 20); }
void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
}
// The bodies create their random generators themselves, so each run of a body starts from the same
// seed and sees the same data.
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}
using test_support::set_io;

// The items of an index vector of any result type.
std::vector<int64_t> items(pocket* p) {
    // Widening to int64 lets one expected vector serve for each result width; the width itself is
    // tested separately. The loop takes its length from the first axis, so an empty result returns
    // before its type is looked at.
    std::vector<int64_t> out;
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < p->w[0]; i++) {
        switch (pocket_type(p)) {
        // Booleans are packed with the first item in the highest bit: item 9 is bit 6 of byte 1.
        case ET_BOOLEAN: out.push_back((static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1); break;
        case ET_INT8: out.push_back(static_cast<const int8_t*>(d)[i]); break;
        case ET_INT16: out.push_back(static_cast<const int16_t*>(d)[i]); break;
        case ET_INT32: out.push_back(static_cast<const int32_t*>(d)[i]); break;
        case ET_FLOAT64: out.push_back(int64_t(static_cast<const double*>(d)[i])); break;
        default: ADD_FAILURE() << "result type " << pocket_type(p); return out;
        }
    }
    return out;
}

// Item i of a simple array compared as its type orders: -1, 0 or 1.
int item_compare(pocket* p, uint64_t i, uint64_t j) {
    // The type decides how the same bytes order: 0x80 is -128 as ET_INT8 but 128 as ET_CHAR8, so
    // signed and unsigned types need their own cases.
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    // Only < is used, so -0.0 and 0.0 give 0 and count as a tie.
    auto cmp = [](auto a, auto b) { return a < b ? -1 : b < a ? 1 : 0; };
    switch (pocket_type(p)) {
    case ET_BOOLEAN: return cmp((d[i / 8] >> (7 - i % 8)) & 1, (d[j / 8] >> (7 - j % 8)) & 1);
    case ET_CHAR8: case ET_WCHAR8: return cmp(d[i], d[j]);
    case ET_INT8: return cmp(int8_t(d[i]), int8_t(d[j]));
    case ET_INT16: return cmp(reinterpret_cast<const int16_t*>(d)[i], reinterpret_cast<const int16_t*>(d)[j]);
    case ET_WCHAR16: return cmp(reinterpret_cast<const uint16_t*>(d)[i], reinterpret_cast<const uint16_t*>(d)[j]);
    case ET_INT32: return cmp(reinterpret_cast<const int32_t*>(d)[i], reinterpret_cast<const int32_t*>(d)[j]);
    case ET_WCHAR32: return cmp(reinterpret_cast<const uint32_t*>(d)[i], reinterpret_cast<const uint32_t*>(d)[j]);
    case ET_INT64: return cmp(reinterpret_cast<const int64_t*>(d)[i], reinterpret_cast<const int64_t*>(d)[j]);
    case ET_FLOAT64: return cmp(reinterpret_cast<const double*>(d)[i], reinterpret_cast<const double*>(d)[j]);
    case ET_DECF_DPD:
        return dq_compare(reinterpret_cast<const decQuad*>(d)[i], reinterpret_cast<const decQuad*>(d)[j]);
    }
    ADD_FAILURE();
    return 0;
}

// Few distinct values, so that ties are common; signs, both zeros and the
// extremes of each width.
void fill_random(pocket* p, std::mt19937& g) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    uint64_t n = test_support::count(p);
    static const double floats[] = {-0.0, 0.0, -1.5, 1.5, -1e300, 1e300, 2.25, -2.25, 1e-300, 7};
    static const char* decimals[] = {"1.0", "1.00", "-0", "0", "-3.5", "12345678901234567890123", "2"};
    for (uint64_t i = 0; i < n; i++) {
        // One draw serves each item. Its parity picks a side of the sign boundary and its
        // remainder by 3 an offset; the two are independent, so the six combinations are about
        // equally likely.
        uint32_t r = g();
        switch (pocket_type(p)) {
        // The bit is cleared as well as set, so the data does not depend on what the payload held
        // before.
        case ET_BOOLEAN: if (r & 1) d[i / 8] |= uint8_t(0x80 >> (i % 8)); else d[i / 8] &= uint8_t(~(0x80 >> (i % 8))); break;
        // Both sides can give 0x80, so there are five distinct bytes, 0x7E to 0x82. Read as int8
        // they are 126, 127, -128, -127 and -126, so an unsigned comparison would put them in the
        // wrong order. The 16-bit and 32-bit cases follow the same pattern.
        case ET_CHAR8: case ET_WCHAR8: case ET_INT8: d[i] = uint8_t((r % 2) ? 0x80 + r % 3 : 0x7E + r % 3); break;
        case ET_INT16: case ET_WCHAR16: reinterpret_cast<uint16_t*>(d)[i] = uint16_t((r % 2 ? 0x8000 : 0x7FFE) + r % 3); break;
        case ET_INT32: case ET_WCHAR32: reinterpret_cast<uint32_t*>(d)[i] = (r % 2 ? 0x80000000u : 0x7FFFFFFEu) + r % 3; break;
        // The values are the three lowest int64 numbers and 5, 6 and 7.
        case ET_INT64: reinterpret_cast<uint64_t*>(d)[i] = (r % 2 ? uint64_t(1) << 63 : 5) + r % 3; break;
        case ET_FLOAT64: reinterpret_cast<double*>(d)[i] = floats[r % 10]; break;
        // The list holds numerically equal decimals written differently, "1.0" with "1.00" and
        // "-0" with "0", beside one of 23 digits.
        case ET_DECF_DPD: reinterpret_cast<decQuad*>(d)[i] = dq_from_string(decimals[r % 7]); break;
        }
    }
}

// Grades the cells along the first axis, taking c items for each cell: shape 97 2 4 has 776 items,
// so c is 8. The test on n avoids dividing by zero for an empty first axis.
std::vector<int64_t> reference(pocket* p, int direction) {
    uint64_t n = p->w[0], c = n ? test_support::count(p) / n : 0;
    std::vector<int64_t> s(n);
    for (uint64_t i = 0; i < n; i++) s[i] = int64_t(i);
    std::stable_sort(s.begin(), s.end(), [&](int64_t x, int64_t y) {
        for (uint64_t k = 0; k < c; k++) {
            int r = item_compare(p, uint64_t(x) * c + k, uint64_t(y) * c + k);
            // The first unequal item decides. Upward, x goes first when r is -1; downward, when r
            // is 1. This needs item_compare to return exactly -1, 0 or 1.
            if (r) return r == -direction;
        }
        // Equal cells are not less either way, which the sort requires of its comparison and which
        // leaves them in position order.
        return false;
    });
    return s;
}

struct shape_case {
    unsigned type;
    std::vector<uint64_t> cell;  // axes after the first
};

TEST(Grade, EveryKernelIsStableAndAgreesWithAReferenceSort) {
    // The cells vary in size as well as type. Boolean cells of 3, 12 or 70 bits do not end on a
    // byte boundary, so later cells start inside a byte, and the int8 cells go from one byte to
    // nine.
    const std::vector<shape_case> shapes = {
        {ET_BOOLEAN, {}},       {ET_BOOLEAN, {3}},     {ET_BOOLEAN, {8}},  {ET_BOOLEAN, {2, 6}},
        {ET_BOOLEAN, {16}},     {ET_BOOLEAN, {40}},    {ET_BOOLEAN, {70}}, {ET_CHAR8, {}},
        {ET_WCHAR8, {2}},       {ET_INT8, {}},         {ET_INT8, {2}},     {ET_INT8, {3}},
        {ET_INT8, {2, 4}},      {ET_INT8, {9}},        {ET_INT16, {}},     {ET_INT16, {2}},
        {ET_INT16, {5}},        {ET_WCHAR16, {}},      {ET_WCHAR16, {4}},  {ET_INT32, {}},
        {ET_INT32, {2}},        {ET_INT32, {3}},       {ET_WCHAR32, {}},   {ET_WCHAR32, {2}},
        {ET_FLOAT64, {}},       {ET_FLOAT64, {1}},     {ET_FLOAT64, {2}},  {ET_INT64, {}},
        {ET_DECF_DPD, {}},      {ET_DECF_DPD, {2}},
    };
    const uint64_t lengths[] = {1, 2, 4, 5, 6, 97, 5999, 6000, 11999, 12000, 20999, 21000};
    both_ways([&] {
        std::mt19937 g(11);
        for (int io = 0; io <= 1; io++) {
            set_io(io);
            for (const shape_case& sc : shapes) {
                for (uint64_t n : lengths) {
                    // the relocating pass checks the heap at each allocation: keep it short
                    if (test_support::relocating && n > 6000) continue;
                    // The length becomes the first axis and the cell axes follow: n = 97 with cell
                    // {2, 4} makes a 97 by 2 by 4 array.
                    std::vector<uint64_t> sh{n};
                    sh.insert(sh.end(), sc.cell.begin(), sc.cell.end());
                    pocket* a = pocket_alloc_shaped(sc.type, unsigned(sh.size()), sh.data());
                    fill_random(a, g);
                    put(REG_RARG, a);
                    for (int direction : {1, -1}) {
                        SCOPED_TRACE(testing::Message() << "type " << sc.type << " rank " << sh.size() << " n " << n
                                                        << " dir " << direction << " io " << io);
                        // The direction reaches grade_entry through this global, not as an
                        // argument, so it is set before each call.
                        grade_direction = direction;
                        op([] { grade_entry(); });
                        // The argument is read back through its register because the pointer a may
                        // be out of date once an operation has run in the relocating pass. The
                        // second direction also relies on the argument still being there.
                        std::vector<int64_t> want = reference(as_pocket(Rarg.pocket), direction);
                        // The reference counts positions from 0, while the grade counts from the
                        // index origin.
                        for (int64_t& x : want) x += io;
                        ASSERT_EQ(items(R()), want);
                    }
                }
            }
        }
        set_io(1);
    });
}

TEST(Grade, ZerosOfBothSignsKeepPositionOrderAtEveryLength) {
    both_ways([] {
        for (uint64_t n : {uint64_t(7), uint64_t(20999), uint64_t(21000), uint64_t(40000)}) {
            pocket* a = pocket_alloc(ET_FLOAT64, 1, n);
            double* d = static_cast<double*>(pocket_data(a));
            // The two zeros differ in their sign bit but compare equal, so a key made from the raw
            // bits would split them into two groups.
            for (uint64_t i = 0; i < n; i++) d[i] = i % 3 == 2 ? -1.0 : (i % 2 ? -0.0 : 0.0);
            put(REG_RARG, a);
            for (int direction : {1, -1}) {
                grade_direction = direction;
                op([] { grade_entry(); });
                std::vector<int64_t> g = items(R());
                // Every third item is -1.0, n / 3 in all. For n = 7 these are items 2 and 5,
                // leaving 5 zeros: upward they fill places 2 to 6 of the grade, downward places 0
                // to 4.
                uint64_t zeros = n - n / 3;
                // the zeros form one run, in ascending position order
                uint64_t from = direction == 1 ? n / 3 : 0;
                for (uint64_t k = from + 1; k < from + zeros; k++) ASSERT_LT(g[k - 1], g[k]) << n << " " << k;
            }
        }
    });
}

TEST(Grade, ResultTypesFollowTheKernelAndTheArgumentIsKept) {
    // The rows sit at the edges of the widths. With origin 0 the largest position of 128 items is
    // 127, which fits int8; with origin 1 it is 128 and needs int16. Where the type goes by the
    // number of items, 128 items give int16 even with origin 0.
    struct row {
        unsigned type;
        uint64_t n;
        int io;
        unsigned want;
    } rows[] = {
        {ET_INT8, 100, 1, ET_INT8},        // 256 buckets: by the largest position
        {ET_INT8, 128, 0, ET_INT8},
        {ET_FLOAT64, 200, 0, ET_INT16},    // comparison stage, squeezed
        {ET_FLOAT64, 5, 1, ET_INT8},
        {ET_INT16, 128, 0, ET_INT16},      // counting: by the number of items
        {ET_WCHAR16, 40000, 1, ET_INT32},  // radix: by the number of items
        {ET_FLOAT64, 30000, 1, ET_INT16},
        {ET_BOOLEAN, 127, 1, ET_INT8},
        {ET_BOOLEAN, 128, 1, ET_INT16},
    };
    both_ways([&] {
        for (const row& r : rows) {
            SCOPED_TRACE(testing::Message() << "type " << r.type << " n " << r.n);
            set_io(r.io);
            pocket* a = pocket_alloc(r.type, 1, r.n);
            // Boolean payloads are sized in packed bits rounded up to whole bytes: 127 items take
            // 16 bytes.
            memset(pocket_data(a), 0, r.type == ET_BOOLEAN ? (r.n + 7) / 8 : r.n * element_type_table[r.type].bytes);
            put(REG_RARG, a);
            release_register(reg(6));
            // A plain assignment does not release the register's old value, hence the release
            // before it. The added reference gives the argument two holders, so the count of 2
            // checked below shows that the grade neither dropped nor kept one.
            reg(6).pocket = as_word(add_ref(a));
            grade_direction = 1;
            op([] { grade_entry(); });
            EXPECT_EQ(pocket_type(R()), r.want);
            EXPECT_EQ(Rarg.pocket, reg(6).pocket);
            EXPECT_EQ(as_pocket(Rarg.pocket)->ref_count, 2u);
        }
        set_io(1);
        // An empty vector must still give a typed result: int8 with length 0.
        put(REG_RARG, pocket_alloc(ET_INT32, 1, 0));
        op([] { grade_entry(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_INT8));
        EXPECT_EQ(R()->w[0], 0u);
    });
}

TEST(Grade, ErrorsCarryTheirSourceLines) {
    both_ways([] {
        struct row {
            unsigned type;
            std::vector<uint64_t> shape;
            uint32_t en, line;
        } rows[] = {
            {ET_INT32, {}, ERR_RANK, 1012},
            {ET_INT64, {2, 2}, ERR_DOMAIN, 134},
            {ET_RATS, {3}, ERR_DOMAIN, 332},
            {ET_RATS, {2, 2}, ERR_DOMAIN, 134},
            {ET_CMPX, {2}, ERR_DOMAIN, 1007},
        };
        for (const row& r : rows) {
            pocket* a = pocket_alloc_shaped(r.type, unsigned(r.shape.size()), r.shape.data());
            memset(pocket_data(a), 1, test_support::count(a) * element_type_table[r.type].bytes);
            put(REG_RARG, a);
            grade_direction = 1;
            auto f = test_support::fails([] { grade_entry(); });
            EXPECT_EQ(f.en, r.en);
            EXPECT_EQ(f.line, r.line);
            EXPECT_STREQ(f.source, "grade");
            // Releases whatever the failed call left in the registers, so the next row starts with
            // registers 2 to 7 empty.
            clear_registers();
        }
        // a single cell of unordered items needs no comparison
        put(REG_RARG, pocket_alloc_matrix(ET_INT64, 1, 3));
        op([] { grade_entry(); });
        // The only cell has position 1, so this check relies on the index origin being 1.
        EXPECT_EQ(items(R()), std::vector<int64_t>{1});
    });
}

// Repeats the text cyclically until the shape is full, so text must not be empty: with 7
// characters, item 7 takes the first one again. A shape with a zero axis copies nothing.
pocket* wide_chars(unsigned type, std::vector<uint64_t> shape, const std::u32string& text) {
    pocket* p = pocket_alloc_shaped(type, unsigned(shape.size()), shape.data());
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (uint64_t i = 0; i < test_support::count(p); i++) {
        uint32_t c = text[i % text.size()];
        unsigned size = element_type_table[type].bytes;
        // Copies the low bytes of the character, which relies on little-endian order. A character
        // too wide for the type is cut: U+2603 in one byte would become 0x03.
        memcpy(d + i * size, &c, size);
    }
    return p;
}

// A∘⍋ with its cached table (reg 6 holds A, reg 7 the table) applied to B.
void bound_grade(pocket* b, int direction) {
    pocket* fn = token_pocket_new(direction == 1 ? 305 : 306);
    // The function pocket gets its own references, so registers 6 and 7 keep theirs when it is
    // released.
    tp_word(as_word(fn), TP_LEFT) = as_word(add_ref(as_pocket(reg(6).pocket)));
    tp_word(as_word(fn), TP_RIGHT) = as_word(add_ref(as_pocket(reg(7).pocket)));
    // The old function must be released before the slot is overwritten, or its reference would be
    // lost.
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(fn);
    put(REG_RARG, b);
    op([direction] { grade_bound_apply(direction); });
}

TEST(Grade, CachedCollationTableGradesAsTheGeneralPath) {
    // The second text contains x and y, which the first lacks. Both get the same table entry and
    // so tie, which tests position order among unlisted characters.
    const std::u32string a_text = U"c\u2603bAa", b_text = U"ab\u2603cxAy";
    both_ways([&] {
        for (int io = 0; io <= 1; io++) {
            set_io(io);
            put(6, wide_chars(ET_WCHAR16, {5}, a_text));
            // The table builder takes no parameters, so the characters are placed in the left
            // argument register before the call and released from it afterwards.
            put(REG_LARG, add_ref(as_pocket(reg(6).pocket)));
            release_register(reg(7));
            op([] { reg(7).pocket = as_word(collate_table_new()); });
            release_register(Larg);
            const int16_t* t = static_cast<const int16_t*>(pocket_data(as_pocket(reg(7).pocket)));
            // An entry is the place of the character in A, counted from 0 whatever the index
            // origin: c is first, U+2603 second.
            EXPECT_EQ(t['c'], 0);
            EXPECT_EQ(t[0x2603], 1);
            EXPECT_EQ(t['x'], 5);  // unlisted: the number of distinct characters
            struct row {
                unsigned type;
                std::vector<uint64_t> shape;
            } rows[] = {{ET_WCHAR8, {7}}, {ET_WCHAR16, {40}}, {ET_WCHAR16, {9, 3}}, {ET_WCHAR32, {30}},
                        {ET_WCHAR16, {0}}, {ET_WCHAR16, {4, 0}}};
            for (const row& r : rows) {
                // One-byte items cannot hold U+2603, so they get a text without it.
                std::u32string text = r.type == ET_WCHAR8 ? U"abcxAy" : b_text;
                for (int direction : {1, -1}) {
                    SCOPED_TRACE(testing::Message() << "type " << r.type << " dir " << direction << " io " << io);
                    bound_grade(wide_chars(r.type, r.shape, text), direction);
                    // The positions are copied out here because the general grade below leaves its
                    // own result in the same register.
                    std::vector<int64_t> cached = items(R());
                    // The bound grade uses up both its argument and the function, so the general
                    // path needs a newly built copy of the same characters.
                    EXPECT_EQ(Rarg.pocket, 0u);
                    EXPECT_EQ(PFUNCTION, 0u);
                    put(REG_LARG, add_ref(as_pocket(reg(6).pocket)));
                    put(REG_RARG, wide_chars(r.type, r.shape, text));
                    grade_direction = direction;
                    op([] { grade_dyadic(); });
                    EXPECT_EQ(cached, items(R()));
                    // This also empties registers 6 and 7, so the characters and their table are
                    // rebuilt for the next direction or row.
                    clear_registers();
                    put(6, wide_chars(ET_WCHAR16, {5}, a_text));
                    put(REG_LARG, add_ref(as_pocket(reg(6).pocket)));
                    release_register(reg(7));
                    op([] { reg(7).pocket = as_word(collate_table_new()); });
                    release_register(Larg);
                }
            }
        }
        set_io(1);
        release_slot(&PFUNCTION);
    });
}

TEST(Grade, CachedCollationGradeRefusesALeftArgumentScalarsAndNestedArrays) {
    both_ways([] {
        struct row {
            bool left;
            // Each row holds a function rather than an array, so the array is made only when its
            // turn comes and goes straight into the register.
            pocket* (*b)();
            uint32_t en, line;
        } rows[] = {
            {true, [] { return wide_chars(ET_WCHAR16, {2}, U"ab"); }, ERR_SYNTAX, 1375},
            {false, [] { return test_support::nest({wide_chars(ET_WCHAR16, {2}, U"ab")}); }, ERR_DOMAIN, 1376},
            {false, [] { return wide_chars(ET_WCHAR16, {}, U"a"); }, ERR_RANK, 1377},
        };
        for (const row& r : rows) {
            put(6, wide_chars(ET_WCHAR16, {2}, U"ba"));
            // An empty vector stands in for the table, since each row is expected to fail with an
            // error rather than produce a grade.
            put(7, pocket_alloc(ET_INT16, 1, 0));
            pocket* fn = token_pocket_new(305);
            tp_word(as_word(fn), TP_LEFT) = as_word(add_ref(as_pocket(reg(6).pocket)));
            release_slot(&PFUNCTION);
            PFUNCTION = as_word(fn);
            put(REG_RARG, r.b());
            if (r.left) put(REG_LARG, wide_chars(ET_WCHAR16, {1}, U"a"));
            auto f = test_support::fails([] { grade_bound_apply(1); });
            EXPECT_EQ(f.en, r.en);
            EXPECT_EQ(f.line, r.line);
            if (r.left) EXPECT_EQ(f.message, 24);
            clear_registers();
            // The function slot is not among the registers cleared above, so it is released on its
            // own before the next row.
            release_slot(&PFUNCTION);
        }
    });
}

// The counting grade of narrow int16 and int32 ranges, with runs of many
// items per value (counted in rows, placed with the next line fetched) and of
// a few: every result width, both origins, lengths off a multiple of four.
TEST(Grade, CountingOfNarrowRangesIsStableForLongAndShortRuns) {
    // Values run from lo to lo + values - 1, so {-20000, 40000} ends at 19999 and still fits
    // int16. At 70003 items, 3 values give runs of about 23000 items, while 60000 values give
    // little more than one each.
    struct range_case {
        unsigned type;
        int64_t lo;
        uint32_t values;
    } ranges[] = {{ET_INT16, -7, 3}, {ET_INT16, 100, 1000}, {ET_INT16, -20000, 40000},
                  {ET_INT32, -1000000, 1000}, {ET_INT32, 5, 37}, {ET_INT32, 70000, 60000}};
    // Divided by four, these lengths leave a remainder of 1 or 3, so a loop taking four items at a
    // time has a tail to finish.
    const uint64_t lengths[] = {3, 125, 4097, 40001, 70003};
    both_ways([&] {
        std::mt19937 g(5);
        for (int io = 0; io <= 1; io++) {
            set_io(io);
            for (const range_case& rc : ranges)
                for (uint64_t n : lengths) {
                    if (test_support::relocating && n > 5000) continue;
                    pocket* a = pocket_alloc(rc.type, 1, n);
                    a->w[0] = n;
                    for (uint64_t i = 0; i < n; i++) {
                        int64_t x = rc.lo + int64_t(g() % rc.values);
                        if (rc.type == ET_INT16) static_cast<int16_t*>(pocket_data(a))[i] = int16_t(x);
                        else static_cast<int32_t*>(pocket_data(a))[i] = int32_t(x);
                    }
                    put(REG_RARG, a);
                    for (int direction : {1, -1}) {
                        SCOPED_TRACE(testing::Message() << "type " << rc.type << " values " << rc.values << " n " << n
                                                        << " dir " << direction << " io " << io);
                        grade_direction = direction;
                        op([] { grade_entry(); });
                        // A misplaced tie shows up here, because the reference keeps equal values
                        // in position order and the whole vectors are compared.
                        std::vector<int64_t> want = reference(as_pocket(Rarg.pocket), direction);
                        for (int64_t& x : want) x += io;
                        ASSERT_EQ(items(R()), want);
                    }
                }
        }
        set_io(1);
    });
}

}  // namespace

}  // namespace grade_test
