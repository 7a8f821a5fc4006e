// Replicate and expand on the registers: the compress kernels against a plain
// model in every cell width, the shortcuts that return an argument or a
// shared constant, nested counts, and the errors; the main paths also run
// with every pocket moved at each allocation.
#include <gtest/gtest.h>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "replicate.h"
#include "root.h"
#include "startup.h"
#include "structural.h"
#include "test_support.h"

namespace replicate_test {

namespace {

using test_support::put;
using test_support::R;
using test_support::count;
using test_support::shape;
using test_support::nest;
using test_support::item;
using test_support::V;
using test_support::relocating;

// Raises the workspace limit to 64 << 20 if it is lower and leaves a higher one alone, then
// empties the heap.
void fresh_workspace() {
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    clear_ws_heap();
}
// A run leaves its arguments and result in registers for the checks, so they must be released
// before the next workspace starts.
void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
}

// Booleans are packed with the first element in the highest bit. Element 10 is in byte 1 and is
// shifted down by 7 - 2 = 5.
unsigned bit(const pocket* p, uint64_t i) {
    return (static_cast<const uint8_t*>(pocket_data(const_cast<pocket*>(p)))[i / 8] >> (7 - i % 8)) & 1;
}
// Reads any element type as a double, so that one model and one comparison serve them all; the
// integer types here fit a double exactly. A type it does not know is recorded as a failure.
double element(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: return bit(p, i);
    case ET_INT8: return static_cast<const int8_t*>(d)[i];
    case ET_INT16: return static_cast<const int16_t*>(d)[i];
    case ET_INT32: return static_cast<const int32_t*>(d)[i];
    case ET_FLOAT64: return static_cast<const double*>(d)[i];
    case ET_CMPX: {
        double re = static_cast<const double*>(d)[2 * i], im = static_cast<const double*>(d)[2 * i + 1];
        // 1e9 lies outside the data the tests use, so a cell whose two halves came apart cannot
        // match the expected value.
        return im == -re ? re : 1e9;  // built with the imaginary part the negated real part
    }
    case ET_CHAR8: case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
    default: ADD_FAILURE() << "type " << pocket_type(p); return 0;
    }
}
std::vector<double> values(pocket* p) {
    std::vector<double> out;
    for (uint64_t i = 0; i < count(p); i++) out.push_back(element(p, i));
    return out;
}
// The inverse of element. For a Boolean, any non-zero x sets the bit and zero clears it, leaving
// the other seven bits of the byte alone.
void set_element(pocket* p, uint64_t i, double x) {
    void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_BOOLEAN: {
        uint8_t m = uint8_t(0x80 >> (i % 8));
        uint8_t& b = static_cast<uint8_t*>(d)[i / 8];
        b = x != 0 ? (b | m) : (b & ~m);
        break;
    }
    case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(x); break;
    case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(x); break;
    case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(x); break;
    case ET_FLOAT64: static_cast<double*>(d)[i] = x; break;
    case ET_CMPX: static_cast<double*>(d)[2 * i] = x, static_cast<double*>(d)[2 * i + 1] = -x; break;
    case ET_CHAR8: case ET_WCHAR8: static_cast<uint8_t*>(d)[i] = uint8_t(x); break;
    default: ADD_FAILURE(); break;
    }
}
// Only as many elements as xs holds are written, so the shape must have room for them. The error
// cases pass a 2 by 2 shape with no values, because only the shape matters there.
pocket* array(unsigned type, std::vector<uint64_t> shp, std::vector<double> xs) {
    pocket* p = pocket_alloc_shaped(type, unsigned(shp.size()), shp.data());
    for (uint64_t i = 0; i < xs.size(); i++) set_element(p, i, xs[i]);
    return p;
}
pocket* vec(unsigned type, std::vector<double> xs) { return array(type, {xs.size()}, xs); }
// Stored in one byte per element, so the values must lie between -128 and 127.
pocket* ints(std::initializer_list<double> xs) { return vec(ET_INT8, xs); }
pocket* bools(std::vector<double> xs) { return vec(ET_BOOLEAN, xs); }

// Larg and Rarg set, then the routine (moving every pocket at each
// allocation when relocating).
void run(pocket* left, pocket* right, int axis, int expand) {
    // The registers hold the references passed in. Callers that keep their pointer or pass a
    // shared constant add a reference first.
    put(REG_LARG, left);
    put(REG_RARG, right);
    uint32_t saved = g_debug_flags;
    if (relocating) {
        // Switched on only after both arguments are built and in registers, where the heap can
        // update them. A pointer held in a local variable goes stale as soon as something moves.
        g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
        g_alloc_countdown = 0;
    }
    replicate_expand_axis(axis, 1, expand, PROTO_KEEP);
    // Restored before any result is examined, so that allocations by the checks or by the next
    // case's arguments move nothing.
    g_debug_flags = saved;
}
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

using test_support::failure;
using test_support::fails;

// The plain model of compress along axis k of an array of shape shp.
std::vector<double> model(const std::vector<double>& data, const std::vector<uint64_t>& shp, unsigned k,
                          const std::vector<int>& mask) {
    // F counts the frames before the axis and C the cells after it. For shape 2 11 4 and axis 1, F
    // is 2 and C is 4; frame 1, position 10 starts at (1 * 11 + 10) * 4 = 84 and copies elements
    // 84 to 87, the last of the 88.
    uint64_t F = 1, C = 1;
    for (unsigned j = 0; j < k; j++) F *= shp[j];
    for (unsigned j = k + 1; j < shp.size(); j++) C *= shp[j];
    std::vector<double> out;
    for (uint64_t f = 0; f < F; f++)
        for (uint64_t a = 0; a < shp[k]; a++)
            if (mask[a])
                for (uint64_t c = 0; c < C; c++) out.push_back(data[(f * shp[k] + a) * C + c]);
    return out;
}

}  // namespace

// Every kernel width, Boolean data in bits and bit cells, frames whose axis
// is no multiple of 8, against the model; the left argument is never
// changed, not even the pad bits of its last byte.
TEST(Replicate, CompressKernelsMatchTheModelInEveryWidth) {
    struct shape_case { unsigned type; std::vector<uint64_t> shp; unsigned axis; };
    const shape_case cases[] = {
        {ET_CHAR8, {19}, 0},        {ET_INT8, {3, 9}, 1},      {ET_INT16, {21}, 0},
        {ET_INT32, {4, 13}, 1},     {ET_FLOAT64, {17}, 0},     {ET_CMPX, {11}, 0},
        {ET_INT8, {10, 3}, 0},      {ET_INT16, {9, 3}, 0},     {ET_INT8, {2, 11, 4}, 1},
        {ET_BOOLEAN, {37}, 0},      {ET_BOOLEAN, {3, 5}, 1},   {ET_BOOLEAN, {7, 13}, 1},
        {ET_BOOLEAN, {4, 3}, 0},    {ET_BOOLEAN, {11, 5}, 0},  {ET_BOOLEAN, {4, 8}, 0},
        {ET_BOOLEAN, {9, 16}, 0},   {ET_BOOLEAN, {3, 12, 8}, 1},
    };
    both_ways([&] {
        // Set inside the body, so the plain pass and the relocating pass work on the same data.
        unsigned seed = 7;
        for (const auto& c : cases) {
            // The patterns are a full mask, one that drops positions 1, 4, 7 and so on, a
            // pseudo-random one, and one that keeps only the last position.
            for (int pattern = 0; pattern < 4; pattern++) {
                uint64_t n = 1;
                for (auto e : c.shp) n *= e;
                std::vector<double> data;
                for (uint64_t i = 0; i < n; i++) {
                    // A linear congruential generator; unsigned arithmetic makes the overflow well
                    // defined. The low bits of such a generator repeat quickly, so the value is
                    // taken from bit 16 upwards. Results of 0 to 99 fit every element type in the
                    // table.
                    seed = seed * 1103515245 + 12345;
                    data.push_back(c.type == ET_BOOLEAN ? (seed >> 16) & 1 : double((seed >> 16) % 100));
                }
                uint64_t A = c.shp[c.axis];
                std::vector<int> mask;
                for (uint64_t a = 0; a < A; a++) {
                    seed = seed * 1103515245 + 12345;
                    mask.push_back(pattern == 0 ? 1 : pattern == 1 ? int(a % 3 != 1) : int((seed >> 16) & 1));
                }
                if (pattern == 3) mask.assign(A, 0), mask[A - 1] = 1;
                pocket* left = bools(std::vector<double>(mask.begin(), mask.end()));
                // set pad bits beyond the last element: they must be ignored and kept
                uint8_t& last = static_cast<uint8_t*>(pocket_data(left))[(A - 1) / 8];
                // With 19 elements the last byte holds three of them, and 0xFF >> 3 = 0x1F sets
                // the five bits after them. A kernel that counted whole bytes would select cells
                // that do not exist.
                if (A % 8) last |= uint8_t(0xFF >> (A % 8));
                // A copy, because last refers into the heap and no longer points at the mask once
                // the run has moved it.
                const uint8_t last_before = last;
                pocket* right = array(c.type, c.shp, data);
                run(left, right, int(c.axis), 0);
                SCOPED_TRACE(testing::Message() << "type " << c.type << " axis " << c.axis << " pattern " << pattern);
                std::vector<uint64_t> want_shape = c.shp;
                // Only the compressed axis changes length, to the number of ones in the mask.
                want_shape[c.axis] = uint64_t(std::count(mask.begin(), mask.end(), 1));
                EXPECT_EQ(shape(R()), want_shape);
                EXPECT_EQ(values(R()), model(data, c.shp, c.axis, mask));
                EXPECT_NE(Rslt.pocket, Rarg.pocket) << "an all-ones mask copies";
                // With 10 result bits the last byte holds two, so the six bits under 0x3F must be
                // 0.
                if (c.type == ET_BOOLEAN && count(R()) % 8) {
                    EXPECT_EQ(static_cast<uint8_t*>(pocket_data(R()))[count(R()) / 8] & (0xFF >> (count(R()) % 8)), 0)
                        << "bits beyond the last element are 0";
                }
                // the argument moved with the heap: read it through Larg
                pocket* l = as_pocket(Larg.pocket);
                EXPECT_EQ(static_cast<uint8_t*>(pocket_data(l))[(A - 1) / 8], last_before) << "left argument changed";
            }
        }
    });
}

// Non-Boolean left arguments, fills, expand, and a scalar serving every cell.
TEST(Replicate, GeneralReplicateAndExpandWithFills) {
    both_ways([] {
        // Arguments are stored as functions, not pockets, so each pair is built just before its
        // run; pockets made in advance would be moved by earlier runs. A negative count differs by
        // operation: in replicate, 2 -1 1 on "abc" uses up b and puts one blank in its place,
        // while in expand, 1 -2 1 on "ab" inserts two blanks and uses up nothing. A 0 drops an
        // item in replicate and inserts one fill in expand.
        struct { pocket* (*l)(); pocket* (*r)(); int expand; std::vector<uint64_t> shp; std::vector<double> want; } cases[] = {
            {[] { return ints({2, -1, 1}); }, [] { return narrow_string_array("abc"); }, 0, {4}, {'a', 'a', ' ', 'c'}},
            {[] { return ints({1, -2, 1}); }, [] { return narrow_string_array("ab"); }, 1, {4}, {'a', ' ', ' ', 'b'}},
            {[] { return ints({1, 0, 1}); }, [] { return ints({1, 2}); }, 1, {3}, {1, 0, 2}},
            {[] { return int_scalar_from_i64(2); }, [] { return ints({1, 2, 3}); }, 0, {6}, {1, 1, 2, 2, 3, 3}},
            {[] { return ints({1, 0, 1}); }, [] { return int_scalar_from_i64(5); }, 1, {3}, {5, 0, 5}},
            {[] { return ints({3, 0, 2}); }, [] { return vec(ET_FLOAT64, {1.5}); }, 0, {5}, {1.5, 1.5, 1.5, 1.5, 1.5}},
            {[] { return bools({1, 0, 1, 1}); }, [] { return bools({1, 1, 0}); }, 1, {4}, {1, 0, 1, 0}},
            {[] { return ints({2, 0, 3}); }, [] { return array(ET_INT16, {2, 3}, {1, 2, 3, 4, 5, 6}); }, 0, {2, 5},
             {1, 1, 3, 3, 3, 4, 4, 6, 6, 6}},
            {[] { return ints({1, 0, 1}); }, [] { return array(ET_INT8, {1, 1}, {7}); }, 0, {1, 2}, {7, 7}},
            {[] { return vec(ET_FLOAT64, {2, -1}); }, [] { return array(ET_INT8, {2, 2}, {1, 2, 3, 4}); }, 0, {2, 3},
             {1, 1, 0, 3, 3, 0}},
            {[] { return int_scalar_from_i64(3); }, [] { return add_ref(shared_one()); }, 0, {3}, {1, 1, 1}},
        };
        for (auto& c : cases) {
            // An axis of -1 selects the last one: counts 2 0 3 on a 2 by 3 array give rows of 2 +
            // 3 = 5.
            run(c.l(), c.r(), -1, c.expand);
            EXPECT_EQ(shape(R()), c.shp);
            EXPECT_EQ(values(R()), c.want);
        }
        // The register still holds the result of the last case in the table.
        EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN)) << "3/1 is Boolean";
    });
}

// The shortcuts hand back the argument or a shared constant without a copy.
TEST(Replicate, ShortcutsReturnTheArgumentOrASharedEmpty) {
    both_ways([] {
        pocket* m = array(ET_INT8, {2, 2}, {1, 2, 3, 4});
        // The extra reference keeps m alive independently of the registers. Comparing pointers
        // works in the relocating pass too, as long as the shortcut allocates nothing; a copy
        // would fail in either pass.
        add_ref(m);
        run(add_ref(shared_one()), m, -1, 0);
        EXPECT_EQ(R(), m);
        word w = as_word(m);
        _relpref(&w);
        // The empty result takes its type from the right argument, numeric here and character
        // below, whether the zero is a scalar, a one-element mask or a whole vector.
        run(add_ref(shared_zero()), int_scalar_from_i64(5), -1, 0);
        EXPECT_EQ(R(), shared_empty_numeric());
        run(bools({0}), narrow_string_array("a"), -1, 0);
        EXPECT_EQ(R(), shared_empty_char());
        run(ints({0, 0}), ints({1, 2}), -1, 0);
        EXPECT_EQ(R(), shared_empty_numeric());
        // A scalar cannot be handed back as it is, even for a count of one, because the result has
        // to be a vector of length 1.
        run(add_ref(shared_one()), int_scalar_from_i64(5), -1, 0);
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{1}));
        EXPECT_EQ(values(R()), V({5}));
        // an empty matrix keeps its shape
        run(bools({1, 0, 1}), array(ET_INT8, {0, 3}, {}), -1, 0);
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{0, 2}));
    });
}

// Nested items are shared (counts raised) by the kernel and the general
// copier alike; emptied nested arrays keep their prototype; normal form.
TEST(Replicate, NestedItemsCountsPrototypeAndNormalForm) {
    both_ways([] {
        pocket* a = ints({1, 2});
        pocket* b = ints({3, 4});
        run(bools({1, 0, 1}), nest({a, b, ints({5, 6})}), -1, 0);
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(values(item(R(), 1)), V({5, 6}));
        // One reference from the right argument, still in its register, and one from the result.
        EXPECT_EQ(item(R(), 0)->ref_count, 2u);
        run(ints({2, 0, 1}), nest({ints({1, 2}), ints({3, 4}), ints({5, 6})}), -1, 0);
        EXPECT_EQ(item(R(), 0), item(R(), 1));
        // The first item appears twice in the result and once in the right argument, which makes
        // 3. A copier that forgot to raise a count would free the item too early.
        EXPECT_EQ(item(R(), 0)->ref_count, 3u);
        run(bools({0, 0, 0}), nest({ints({1, 2}), ints({3, 4}), ints({5, 6})}), -1, 0);
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{0}));
        // An empty nested array still has one item slot, which holds the prototype. It is modelled
        // on the first item, 1 2, with the numbers set to 0.
        EXPECT_EQ(values(item(R(), 0)), V({0, 0})) << "the stored prototype";
        // Only the simple scalar 1 is selected, so the result must turn into a simple array
        // instead of staying nested around it.
        run(bools({1, 0, 0}), nest({int_scalar_from_i64(1), narrow_string_array("a"), ints({2, 3})}), -1, 0);
        EXPECT_EQ(pocket_kind_of(R()), unsigned(KIND_SIMPLE_ARRAY));
        EXPECT_EQ(values(R()), V({1}));
        run(ints({1, -1, 1}), nest({ints({1, 2}), ints({3, 4})}), -1, 1);
        EXPECT_EQ(values(item(R(), 1)), V({0, 0})) << "the fill of a nested argument";
    });
}

TEST(Replicate, Errors) {
    // Runs once, without relocation, since the checks concern the error reported and not the
    // movement of pockets.
    fresh_workspace();
    // In expand the positive counts must match the right argument: 1 0 1 takes two items and
    // cannot use three. For the limits, 2^64 is about 1.845e19. Three counts of 9e18 add up to
    // 2.7e19 and overflow the axis; two make 1.8e19, which fits, but two rows of that do not.
    struct { pocket* (*l)(); pocket* (*r)(); int expand; uint32_t en; const char* src; uint32_t line; } cases[] = {
        {[] { return array(ET_INT8, {1, 1}, {1}); }, [] { return ints({1, 2, 3}); }, 0, ERR_RANK, "mixed", 1177},
        {[] { return ints({1, 0}); }, [] { return ints({1, 2, 3}); }, 0, ERR_LENGTH, "mixed", 1240},
        {[] { return ints({1}); }, [] { return ints({1, 2, 3}); }, 1, ERR_LENGTH, "mixed", 1240},
        {[] { return ints({1, 0, 1}); }, [] { return ints({1, 2, 3}); }, 1, ERR_LENGTH, "mixed", 1240},
        {[] { return vec(ET_FLOAT64, {9e18, 9e18, 9e18}); }, [] { return ints({1, 2, 3}); }, 0, ERR_LIMIT, "mixed", 1493},
        {[] { return vec(ET_FLOAT64, {9e18}); }, [] { return ints({1, 2, 3}); }, 0, ERR_LIMIT, "pockutil", 305},
        // the axis fits 64 bits, the element count does not
        {[] { return vec(ET_FLOAT64, {9e18, 9e18}); }, [] { return array(ET_INT8, {2, 2}, {}); }, 0, ERR_LIMIT, "pockutil", 355},
    };
    for (auto& c : cases) {
        // The arguments are built inside the guarded call and go straight into registers, so an
        // error that jumps out leaves them where the next run or the final clearing can release
        // them.
        failure f = fails([&] { run(c.l(), c.r(), -1, c.expand); });
        EXPECT_EQ(f.en, c.en);
        EXPECT_STREQ(f.source, c.src);
        EXPECT_EQ(f.line, c.line);
    }
    // expand: T + Z beyond 64 bits
    std::vector<double> big(2050, 0);
    // This is the largest double below 2^63, where neighbouring values are 1024 apart. The other
    // 2048 counts are zeros, each adding one fill, so the total is 2^64 - 2048 + 2048 = 2^64, one
    // more than 64 bits can hold.
    big[0] = 9223372036854774784.0;  // 2^63 less 1024, twice: 2048 short of 2^64
    big[1] = -big[0];
    pocket* big_vector = vec(ET_FLOAT64, big);  // built here: the error jumps over the lambda
    failure f = fails([&] { run(big_vector, ints({1}), -1, 1); });
    EXPECT_EQ(f.en, uint32_t(ERR_LIMIT));
    EXPECT_EQ(f.line, 1264u);
    clear_registers();
    // Checked after the registers are emptied, to show that the calls which ended in errors left
    // the heap consistent.
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace replicate_test
