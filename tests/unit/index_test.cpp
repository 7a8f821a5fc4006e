// Selection by index on the registers directly: the kernels' bit streams and
// reference counts, axis selection with every pocket moved at each
// allocation, and the errors of squad, pick, choose and reach.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "index.h"
#include "root.h"
#include "si.h"
#include "structural.h"
#include "test_support.h"

namespace index_test {

namespace {

using test_support::put;
using test_support::R;
using test_support::count;
using test_support::nest;
using test_support::relocating;
using test_support::op;

void fresh_workspace() {
    // The limit is raised to 64 MiB if it is lower and never reduced. This comes before the heap
    // is cleared, and the index origin goes back to 1 because some tests change it.
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    clear_ws_heap();
    selection_origin = 1;
}
// Drops what registers 2 to 7 and the axis register hold. Tests call it before the heap check, so
// that a count still wrong then does not come from an operand left in a register.
void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
    release_slot(&axis_register);
}

// Builds a vector, or an array if a shape is given. The shape is not compared with the list: its
// product has to equal the number of values, because the loop writes one element per value.
pocket* i32(std::initializer_list<int> xs, std::initializer_list<uint64_t> shape = {}) {
    uint64_t n = xs.size();
    pocket* p = shape.size() ? pocket_alloc_shaped(ET_INT32, unsigned(shape.size()), shape.begin())
                             : pocket_alloc(ET_INT32, 1, n);
    int i = 0;
    for (int x : xs) static_cast<int32_t*>(pocket_data(p))[i++] = x;
    return p;
}
// Stores each number in the element type asked for. Booleans are packed with the highest bit
// first, so element i is bit 0x80 >> (i % 8) of byte i / 8, and zeros are written as well as ones,
// so the result does not rely on the pocket's bytes starting at zero.
pocket* typed(unsigned t, std::initializer_list<double> xs) {
    pocket* p = pocket_alloc(t, 1, xs.size());
    uint64_t i = 0;
    for (double x : xs) {
        void* d = pocket_data(p);
        switch (t) {
            case ET_BOOLEAN: if (x) static_cast<uint8_t*>(d)[i / 8] |= uint8_t(0x80 >> (i % 8)); else static_cast<uint8_t*>(d)[i / 8] &= uint8_t(~(0x80 >> (i % 8))); break;
            case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(x); break;
            case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(x); break;
            case ET_INT64: static_cast<int64_t*>(d)[i] = int64_t(x); break;
            case ET_FLOAT64: static_cast<double*>(d)[i] = x; break;
            default: ADD_FAILURE(); break;
        }
        i++;
    }
    return p;
}
// Reads the elements back as doubles whatever their type, so one comparison serves all tests.
// Characters come out as their codes, and a nested array is reported as a failure, so tests unpack
// nested items first.
std::vector<double> values(pocket* p) {
    std::vector<double> out;
    const void* d = pocket_data(p);
    for (uint64_t i = 0; i < count(p); i++) switch (pocket_type(p)) {
            case ET_BOOLEAN: out.push_back((static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1); break;
            case ET_INT8: out.push_back(static_cast<const int8_t*>(d)[i]); break;
            case ET_INT16: out.push_back(static_cast<const int16_t*>(d)[i]); break;
            case ET_INT32: out.push_back(static_cast<const int32_t*>(d)[i]); break;
            case ET_INT64: out.push_back(double(static_cast<const int64_t*>(d)[i])); break;
            case ET_FLOAT64: out.push_back(static_cast<const double*>(d)[i]); break;
            case ET_CHAR8: case ET_WCHAR8: out.push_back(static_cast<const uint8_t*>(d)[i]); break;
            default: ADD_FAILURE() << "type " << pocket_type(p); break;
        }
    return out;
}
using V = std::vector<double>;

// Pushes one index frame per further axis (the last axis deepest), as the
// walk does for X[I;J;K]; a null entry is an elided axis.
void index_frames(std::initializer_list<pocket*> further) {
    std::vector<pocket*> v(further);
    // Counting down leaves the first further axis on top of the stack. The test before the
    // decrement lets an unsigned k end at 0 without wrapping.
    for (size_t k = v.size(); k-- > 0;) {
        temps_node hold;
        // Pushing a frame allocates, and an allocation may move pockets. The pocket is held on the
        // temporaries stack meanwhile, and the frame takes it from hold.pocket, not from v[k],
        // whose address could be out of date.
        temps_push(&hold, v[k]);
        pocket* f = push_frame_by_class(5, FC_INDEX_ITEM, 0);
        temps_pop(&hold);
        pword(f, 4) = hold.pocket;
    }
}
// Goes on the stack before the index frames and so lies under them. The order is marker, index
// frames, selection, pop_marker.
void marker() {
    pocket* f = push_frame_by_class(6, FC_MISC, 0);
    pword(f, 4) = 1;
    pword(f, 5) = 0;
}
// Frees whatever frame is on top, so it is right only once the selection has removed all its index
// frames; one left behind would be freed in the marker's place.
void pop_marker() { heap_free_block(pw(si_unlink_top())); }

using test_support::failure;
using test_support::fails;

// Runs body twice: as it is, and with every pocket moved and the heap
// checked at each allocation of the operation under test (run through op).
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

// ===================== kernels =====================

TEST(IndexKernels, BooleanStreamContinuesAcrossCallsAndEmptyRunsMoveNothing) {
    // source bits 1011 0010 1100 0001
    uint8_t src[2] = {0xB2, 0xC1};
    uint8_t dst[3] = {0, 0, 0xFF};
    // The position in the destination lives in this shared context, which is why the calls below
    // continue one bit stream. The context must be set again before an unrelated use.
    index_ctx = {src, dst, 0, 0, 0};
    const int32_t list[] = {0, 2, 3, 8, 9, 15};
    index_kernel_table[INDEX_GATHER][0][ET_BOOLEAN](0, 1, nullptr, 3);  // 1 0 1
    index_kernel_table[INDEX_GATHER][3][ET_BOOLEAN](0, 1, list, 6);     // 1 1 1 1 1 1
    index_kernel_table[INDEX_GATHER][3][ET_BOOLEAN](0, 1, list, 0);
    index_kernel_table[INDEX_GATHER][0][ET_BOOLEAN](4, 2, nullptr, 4);  // bits 4 6 8 10: 0 1 1 0
    // The calls add 3, 6, 0 and 4 bits, 13 in all. The second byte therefore has 5 bits in use,
    // and its last 3 stay zero.
    EXPECT_EQ(index_ctx.dst_pos, 13u);
    EXPECT_EQ(dst[0], 0xBF);  // 101 11111
    EXPECT_EQ(dst[1], 0xB0);  // 1 0110 000
    EXPECT_EQ(dst[2], 0xFF);  // beyond the stream: untouched

    // a single value given as a Boolean sets every selected bit
    uint8_t x[2] = {0, 0}, one = 0x80;
    // The final 1 marks the source as a single value, so the kernel reads the same bit for all
    // three positions. Bits 9 and 15 are bits 1 and 7 of the second byte: 0x40 + 0x01 = 0x41.
    index_ctx = {&one, x, 0, 0, 1};
    const int8_t at[] = {1, 9, 15};
    index_kernel_table[INDEX_SCATTER][1][ET_BOOLEAN](0, 1, at, 3);
    EXPECT_EQ(x[0], 0x40);
    EXPECT_EQ(x[1], 0x41);
}

TEST(IndexKernels, NestedScatterCountsEveryStoreAndRelease) {
    fresh_workspace();
    pocket* a = i32({1, 2});
    pocket* b = i32({3});
    // nest takes over the references it is given, so four are added first and a stands at 5: four
    // in x and one here.
    for (int k = 0; k < 4; k++) add_ref(a);
    pocket* x = nest({a, a, a, a});  // a held 4 times by x, once here
    word single = as_word(b);
    index_ctx = {reinterpret_cast<const uint8_t*>(&single), static_cast<uint8_t*>(pocket_data(x)), 0, 0, 1};
    const int16_t at[] = {0, 2, 3};
    index_kernel_table[INDEX_SCATTER][2][ET_NESTED](0, 1, at, 3);
    // Three of the four stores in x are replaced, so a falls from 5 to 2, while b rises from 1 to
    // 4.
    EXPECT_EQ(a->ref_count, 2u);
    EXPECT_EQ(b->ref_count, 4u);  // once here, three times in x
    // Releasing x drops one hold on a and three on b, which leaves the test's own reference on
    // each.
    word w = as_word(x);
    _relpref(&w);
    EXPECT_EQ(a->ref_count, 1u);
    EXPECT_EQ(b->ref_count, 1u);
    w = as_word(a);
    _relpref(&w);
    w = as_word(b);
    _relpref(&w);
    // With the last references gone, a missed release or a double one would show in this check.
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ===================== axis selection =====================

TEST(IndexSelect, AxesListsScalarsAndElidedRunsEveryIndexType) {
    both_ways([] {
        // 2×3×4 of 1..24
        std::initializer_list<uint64_t> s3 = {2, 3, 4};
        // The element at row i, column j, place k, counted from 1, is 12 * (i - 1) + 4 * (j - 1) +
        // k. That gives X[1;2;4] = 4 + 4 = 8 and makes the second plane start at 13.
        auto cube = [&] {
            pocket* p = pocket_alloc_shaped(ET_INT32, 3, s3.begin());
            for (int i = 0; i < 24; i++) static_cast<int32_t*>(pocket_data(p))[i] = i + 1;
            return p;
        };
        // The rows hold functions and not pockets, so the indexes are allocated when a row runs,
        // in the workspace of that run. A null first means an elided first axis, and rest gives
        // the other two.
        struct row {
            pocket* (*first)();
            std::vector<pocket*> (*rest)();
            std::vector<uint64_t> shape;
            V expect;
        } rows[] = {
            // X[2;;] elided runs merge: one block
            {[] { return int_scalar_from_i64(2); }, [] { return std::vector<pocket*>{nullptr, nullptr}; }, {3, 4},
             V{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
            // X[;2 3;,4] with a near-whole float list and a one-element int64 list
            {nullptr, [] { return std::vector<pocket*>{typed(ET_FLOAT64, {2, 3.000000000000001}), typed(ET_INT64, {4})}; },
             {2, 2, 1}, V{8, 12, 20, 24}},
            // X[2 1;,1;1 1]: a one-element list keeps its axis
            {[] { return typed(ET_INT16, {2, 1}); }, [] { return std::vector<pocket*>{typed(ET_INT8, {1}), typed(ET_BOOLEAN, {1, 1})}; },
             {2, 1, 2}, V{13, 13, 1, 1}},
            // X[⍬;;] is empty of shape 0 3 4
            {[] { return typed(ET_INT8, {}); }, [] { return std::vector<pocket*>{nullptr, nullptr}; }, {0, 3, 4}, V{}},
        };
        for (auto& r : rows) {
            put(REG_LARG, cube());
            // The first axis travels in the right register, and an empty register stands for an
            // elided one. The further axes go on the stack.
            if (r.first) put(REG_RARG, r.first());
            else release_register(Rarg);
            marker();
            std::vector<pocket*> rest = r.rest();
            index_frames({rest[0], rest[1]});
            op(index_select);
            pop_marker();
            // The axis lengths are the first words of w, one for each axis.
            EXPECT_EQ(std::vector<uint64_t>(R()->w, R()->w + pocket_rank(R())), r.shape);
            EXPECT_EQ(values(R()), r.expect);
            EXPECT_EQ(pocket_type(R()), unsigned(ET_INT32));
        }
    });
}

TEST(IndexSelect, BooleanCellsAndRowsMatchTheGeneralWalk) {
    both_ways([] {
        // a 1120-element Boolean index on a 2-row Boolean matrix of 8-bit rows,
        // taken both by the cell path (origin 0) and by the walk (origin 1)
        std::vector<uint8_t> bits(140);
        for (int i = 0; i < 140; i++) bits[i] = uint8_t(i * 37 + 11);
        // Both passes select the same rows. With origin 0 the bits themselves are the indexes 0
        // and 1; with origin 1 each bit is stored as bit + 1 in an 8-bit list, which takes the
        // other path.
        for (int origin = 0; origin < 2; origin++) {
            selection_origin = origin;
            uint64_t s[2] = {2, 8};
            pocket* x = pocket_alloc_shaped(ET_BOOLEAN, 2, s);
            // A row of 8 bits fills one byte, so the result has one byte per index, 0x5A for the
            // first row and 0xC3 for the second, and can be compared byte by byte.
            static_cast<uint8_t*>(pocket_data(x))[0] = 0x5A;
            static_cast<uint8_t*>(pocket_data(x))[1] = 0xC3;
            put(REG_LARG, x);
            pocket* b = pocket_alloc(origin ? ET_INT8 : ET_BOOLEAN, 1, 1120);
            for (int i = 0; i < 1120; i++) {
                int bit = (bits[i / 8] >> (7 - i % 8)) & 1;
                if (origin) static_cast<int8_t*>(pocket_data(b))[i] = int8_t(bit + 1);
                else if (bit) static_cast<uint8_t*>(pocket_data(b))[i / 8] |= uint8_t(0x80 >> (i % 8));
                else static_cast<uint8_t*>(pocket_data(b))[i / 8] &= uint8_t(~(0x80 >> (i % 8)));
            }
            put(REG_RARG, b);
            marker();
            index_frames({nullptr});
            op(index_select);
            pop_marker();
            ASSERT_EQ(pocket_rank(R()), 2u);
            EXPECT_EQ(R()->w[0], 1120u);
            const uint8_t* out = static_cast<const uint8_t*>(pocket_data(R()));
            for (int i = 0; i < 1120; i++) {
                int bit = (bits[i / 8] >> (7 - i % 8)) & 1;
                ASSERT_EQ(out[i], bit ? 0xC3 : 0x5A) << i;
            }
        }
    });
}

TEST(IndexSelect, NestedItemsAreCountedAndEmptyResultsKeepThePrototype) {
    both_ways([] {
        put(REG_LARG, nest({i32({1, 2}), i32({3})}));
        put(REG_RARG, typed(ET_INT8, {2, 2, 1}));
        marker();
        op(index_select);
        pop_marker();
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        word* items = static_cast<word*>(pocket_data(R()));
        // Selecting item 2 twice gives the same pocket twice: the items are shared by reference
        // count and not copied.
        EXPECT_EQ(items[0], items[1]);
        EXPECT_EQ(values(as_pocket(items[2])), (V{1, 2}));
        // X[2] on a nested vector: the item enclosed
        put(REG_RARG, int_scalar_from_i64(1));
        marker();
        op(index_select);
        pop_marker();
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(values(as_pocket(static_cast<word*>(pocket_data(R()))[0])), (V{1, 2}));
        // X[⍬] keeps X's prototype: a zero vector of length 2
        put(REG_RARG, typed(ET_INT8, {}));
        marker();
        op(index_select);
        pop_marker();
        EXPECT_EQ(count(R()), 0u);
        // An empty nested vector still stores one item, its prototype: the first item 1 2 with its
        // numbers set to zero.
        EXPECT_EQ(values(as_pocket(static_cast<word*>(pocket_data(R()))[0])), (V{0, 0}));
    });
}

TEST(IndexSelect, ErrorsWithTheirSourcesAndLines) {
    fresh_workspace();
    // A row fixes the error number, the source name and the line reported, so similar mistakes
    // stay distinct. For a float list 2.1 is a DOMAIN ERROR, while -1 and 4 are INDEX ERRORs
    // raised in different places.
    struct row {
        pocket* (*x)();
        pocket* (*i)();
        int frames;  // elided further axes
        uint32_t en;
        const char* source;
        uint32_t line;
    } rows[] = {
        {[] { return int_scalar_from_i64(5); }, [] { return typed(ET_INT8, {1}); }, 0, ERR_RANK, "index", 1712},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_INT8, {1}); }, 1, ERR_RANK, "index", 1712},
        {[] { return i32({1, 2, 3, 4}, {2, 2}); }, [] { return typed(ET_INT8, {1}); }, 0, ERR_RANK, "index", 1798},
        {[] { return i32({1, 2, 3}); }, [] { return int_scalar_from_i64(4); }, 0, ERR_INDEX, "index", 1744},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_INT64, {1, 300}); }, 0, ERR_INDEX, "index_template", 466},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_INT16, {0, 1}); }, 0, ERR_INDEX, "index_template", 466},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_BOOLEAN, {1, 0}); }, 0, ERR_INDEX, "index", 646},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_FLOAT64, {1, 2.1}); }, 0, ERR_DOMAIN, "acc", 129},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_FLOAT64, {1, -1}); }, 0, ERR_INDEX, "acc", 129},
        {[] { return i32({1, 2, 3}); }, [] { return typed(ET_FLOAT64, {1, 4}); }, 0, ERR_INDEX, "index", 660},
        {[] { return i32({1, 2, 3}); }, [] { return narrow_string_array("ab"); }, 0, ERR_DOMAIN, "index", 683},
        {[] { return i32({1, 2, 3}); }, [] { return nest({i32({1}), i32({2})}); }, 0, ERR_DOMAIN, "index", 1720},
    };
    for (auto& r : rows) {
        selection_origin = 1;
        failure f = fails([&] {
            put(REG_LARG, r.x());
            put(REG_RARG, r.i());
            marker();
            if (r.frames) index_frames({nullptr});
            // Called directly and not through op, because the call is expected to fail; these rows
            // run once, without moving pockets.
            index_select();
        });
        EXPECT_EQ(f.en, r.en) << r.line;
        EXPECT_STREQ(f.source, r.source) << r.line;
        EXPECT_EQ(f.line, r.line);
        clear_registers();
        // The check runs after each failure, so a hold lost on one error path is reported against
        // its own row.
        EXPECT_EQ(heap_check_guarded(), 0) << r.line;
    }
}

// ===================== squad, pick, choose and reach =====================

// An index out of range selects nothing in any of these: it is INDEX ERROR
// whatever frame happens to be on top of the state indicator.
TEST(Pick, OutOfRangeIsAlwaysIndexErrorNeverTheFirstItem) {
    fresh_workspace();
    for (int with_operator_frame = 0; with_operator_frame < 2; with_operator_frame++) {
        // The cases are item 4 of 3, column 5 of a 2 by 2 matrix, row 3 of one, and a path ending
        // in index 0 with origin 1. pick takes the index on the left; choose_or_reach and
        // reach_index take it on the right.
        struct row {
            void (*run)();
            uint32_t line;
        } rows[] = {
            {[] {
                 put(REG_LARG, int_scalar_from_i64(4));
                 put(REG_RARG, narrow_string_array("abc"));
                 pick();
             }, 2243},
            {[] {
                 put(REG_LARG, nest({i32({1, 5})}));
                 put(REG_RARG, i32({1, 2, 3, 4}, {2, 2}));
                 pick();
             }, 2365},
            {[] {
                 put(REG_LARG, i32({1, 2, 3, 4}, {2, 2}));
                 put(REG_RARG, nest({i32({3, 1})}));
                 selection_origin = 1;
                 choose_or_reach();
             }, 2365},
            {[] {
                 put(REG_LARG, nest({i32({1, 2}), i32({3})}));
                 put(REG_RARG, nest({nest({i32({1}), i32({0})})}));
                 selection_origin = 1;
                 reach_index();
             }, 2365},
        };
        for (auto& r : rows) {
            if (with_operator_frame) {
                pocket* f = push_frame_by_class(6, FC_MISC, 0x47);
                pword(f, 4) = 1;
                pword(f, 5) = 0;
            }
            failure f = fails(r.run);
            EXPECT_EQ(f.en, uint32_t(ERR_INDEX)) << r.line;
            EXPECT_EQ(f.line, r.line);
            clear_registers();
            EXPECT_EQ(heap_check_guarded(), 0);
        }
    }
}

TEST(Pick, LevelsOfDepthAndItsRankErrors) {
    both_ways([] {
        // 2 1⊃'abc' (1 2⍴'de'... ) : simple path through two vectors
        put(REG_LARG, i32({2, 1}));
        put(REG_RARG, nest({narrow_string_array("abc"), narrow_string_array("de")}));
        op(pick);
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(values(R()), (V{'d'}));
        // ((2 1) 3)⊃N: row 2 column 1 of a matrix of vectors, then element 3
        pocket* m = pocket_alloc_shaped(ET_NESTED, 2, std::initializer_list<uint64_t>{2, 2}.begin());
        // Item i holds 10i, 10i + 1, 10i + 2, and the matrix owns the new pockets. Items are
        // stored row by row, so row 2, column 1 is i = 2, with 20 21 22, and its third element is
        // 22.
        for (int i = 0; i < 4; i++) static_cast<word*>(pocket_data(m))[i] = as_word(i32({10 * i, 10 * i + 1, 10 * i + 2}));
        put(REG_RARG, m);
        put(REG_LARG, nest({i32({2, 1}), int_scalar_from_i64(3)}));
        op(pick);
        EXPECT_EQ(values(R()), (V{22}));
    });
    fresh_workspace();
    // All three are RANK ERRORs, told apart by line: a lone number for a matrix, an enclosed
    // one-element index for a matrix, and a path that is itself a matrix.
    struct row {
        void (*run)();
        uint32_t line;
    } rows[] = {
        {[] { put(REG_LARG, int_scalar_from_i64(1)); put(REG_RARG, i32({1, 2, 3, 4}, {2, 2})); pick(); }, 2232},
        {[] { put(REG_LARG, nest({i32({1})})); put(REG_RARG, i32({1, 2, 3, 4}, {2, 2})); pick(); }, 2258},
        {[] { put(REG_LARG, i32({1, 1, 1, 1}, {2, 2})); put(REG_RARG, i32({1, 2, 3})); pick(); }, 2216},
    };
    for (auto& r : rows) {
        failure f = fails(r.run);
        EXPECT_EQ(f.en, uint32_t(ERR_RANK)) << r.line;
        EXPECT_EQ(f.line, r.line);
        clear_registers();
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(Squad, AxesMapItemsAndRefuseRepeatsAndMiscounts) {
    both_ways([] {
        // (⊂2 1)⌷[2]M on a 2×3 matrix of 1..6 is M[;2 1]
        put(REG_RARG, i32({1, 2, 3, 4, 5, 6}, {2, 3}));
        put(REG_LARG, nest({i32({2, 1})}));
        // the axis register is no root of the heap: no pocket may move meanwhile
        axis_register = as_word(i32({2}));
        squad_dyadic();
        // The axis is released before the next squad, which would otherwise still be given it.
        release_slot(&axis_register);
        EXPECT_EQ(std::vector<uint64_t>(R()->w, R()->w + 2), (std::vector<uint64_t>{2, 2}));
        EXPECT_EQ(values(R()), (V{2, 1, 5, 4}));
        // 2⌷V is the scalar V[2]; ⌷X is X
        put(REG_RARG, i32({7, 8, 9}));
        put(REG_LARG, int_scalar_from_i64(2));
        op(squad_dyadic);
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(values(R()), (V{8}));
        release_register(Larg);
        put(REG_RARG, i32({7, 8}));
        // The address is noted so that the result can be shown to be the very same pocket and not
        // a copy. The direct call matters here, because under op the pocket could move.
        pocket* x = as_pocket(Rarg.pocket);
        squad_monadic();
        EXPECT_EQ(R(), x);
    });
    fresh_workspace();
    // The three mistakes are axis 2 named twice, two axes named for one index item, and three
    // items for a matrix without named axes. The message number separates the two LENGTH ERRORs
    // further.
    struct row {
        std::initializer_list<int> axes;
        int items;
        uint32_t en, line;
        int32_t message;
    } rows[] = {
        {{2, 2}, 2, ERR_INDEX, 2432, 39},
        {{1, 2}, 1, ERR_LENGTH, 2427, 43},
        {{}, 3, ERR_LENGTH, 2438, 0},
    };
    for (auto& r : rows) {
        failure f = fails([&] {
            put(REG_RARG, i32({1, 2, 3, 4}, {2, 2}));
            put(REG_LARG, r.items == 1 ? int_scalar_from_i64(1) : r.items == 2 ? i32({1, 2}) : i32({1, 1, 1}));
            // The register is set only if a row names axes, so the last row depends on finding it
            // empty.
            if (r.axes.size()) axis_register = as_word(i32(r.axes));
            squad_dyadic();
        });
        EXPECT_EQ(f.en, r.en);
        EXPECT_EQ(f.line, r.line);
        // The error record holds the message number of the failure just caught, so it is read
        // before the next row fails.
        pocket* d = as_pocket(*dmx_record_slot());
        EXPECT_EQ(int32_t(pword(d, DMX_MESSAGE_ID)), r.message);
        // This also releases the axis register, which keeps one row's axes from reaching the next.
        clear_registers();
        EXPECT_EQ(heap_check_guarded(), 0);
    }
}


// Selection releases only the holds it made itself: whatever the caller has
// on the temporaries stack stays counted and in place.
TEST(IndexSelect, CallersTemporariesSurvive) {
    both_ways([] {
        temps_node held;
        temps_push(&held, i32({5, 6, 7}));
        // The count is read through held.pocket, here and after the selection, because the pocket
        // may have moved while its node stays put.
        uint64_t before = as_pocket(held.pocket)->ref_count;
        put(REG_LARG, i32({10, 20, 30}));
        put(REG_RARG, typed(ET_INT8, {2}));
        marker();
        op(index_select);
        pop_marker();
        EXPECT_EQ(values(R()), (V{20}));
        // The node is a local variable, so its address is fixed. The stack must end with it on top
        // again, which shows that the selection took off exactly the holds it had pushed.
        EXPECT_EQ(g_temps_head, &held);
        EXPECT_EQ(held.pocket ? as_pocket(held.pocket)->ref_count : 0, before);
        temps_pop(&held);
        // Popping unlinks the node but does not give up its reference, which is released
        // separately.
        release_slot(&held.pocket);
    });
}

}  // namespace

}  // namespace index_test
