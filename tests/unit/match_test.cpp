// Match, depth, enlist, transpose and the vector range, called on the
// registers directly; the walks also run with every pocket moved at each
// allocation, and every test ends with the heap check.
#include <gtest/gtest.h>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "accessor.h"
#include "dmx.h"
#include "error.h"
#include "heap.h"
#include "match.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "structural.h"
#include "test_support.h"

namespace match_test {

namespace {

using test_support::put;
using test_support::R;
using test_support::count;
using test_support::shape;
using test_support::values;
using test_support::V;
using test_support::relocating;
using test_support::op;

// Raises the workspace limit to at least 67108864 (64 shifted left by 20) and leaves a larger one
// alone. The limit is set before the heap is cleared.
void fresh_workspace() {
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    clear_ws_heap();
}
// Registers 2 to 8 are let go, so that arrays still held by them do not count as left behind when
// the heap is checked.
void clear_registers() {
    for (int r = 2; r <= 8; r++) release_register(reg(r));
}

using test_support::vec;
// The items are stored as 8-bit integers, so they must be whole numbers from -128 to 127.
pocket* ints(std::initializer_list<double> xs) { return vec(ET_INT8, xs); }
// Takes over the caller's reference to each item without adding one. To keep using an item, or to
// put it in two places, pass it through add_ref first.
pocket* nest(std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 1, items.size());
    // The allocator is given the rank and the item count; the length of the single axis has to be
    // filled in by hand.
    p->w[0] = items.size();
    uint64_t i = 0;
    for (pocket* q : items) static_cast<word*>(pocket_data(p))[i++] = as_word(q);
    return p;
}
// A nested scalar: rank 0, so there is no axis length to set. Like nest, it takes over the
// reference to its item.
pocket* enclosed(pocket* q) {
    pocket* p = pocket_alloc(ET_NESTED, 0, 1);
    static_cast<word*>(pocket_data(p))[0] = as_word(q);
    return p;
}
// A matrix of the given shape over a vector's data (the vector is consumed).
pocket* shaped(pocket* p, std::initializer_list<uint64_t> shape) {
    pocket* q = pocket_alloc_shaped(pocket_type(p), unsigned(shape.size()), shape.begin());
    // This counts the vector's items, not those of the new shape. With the shape {0} and one
    // nested item, that item is still copied into the first slot, where an empty nested array
    // keeps its prototype.
    uint64_t n = p->w[0];
    // Each nested item gets a reference of its own for the new array, because releasing the vector
    // below gives up the ones it held. Plain data can simply be copied.
    if (pocket_type(p) == ET_NESTED) {
        for (uint64_t i = 0; i < n; i++)
            static_cast<word*>(pocket_data(q))[i] = as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(p))[i])));
    } else {
        // Booleans are packed eight to a byte, so 11 of them take (11 + 7) / 8 = 2 bytes; other
        // types take their item size times the count.
        memcpy(pocket_data(q), pocket_data(p),
               pocket_type(p) == ET_BOOLEAN ? (n + 7) / 8 : n * element_type_table[pocket_type(p)].bytes);
    }
    word w = as_word(p);
    _relpref(&w);
    return q;
}

using test_support::failure;
using test_support::fails;
// Runs the statement expecting an error and compares the error number, the source name and the
// position it reports. The last two come from the tested code, so moving a check there means
// changing the expected value here.
#define EXPECT_FAILS(stmt, en_, src_, line_)              \
    do {                                                  \
        failure f_ = fails([&] { stmt; });                \
        EXPECT_EQ(f_.en, uint32_t(en_)) << #stmt;         \
        EXPECT_STREQ(f_.source, src_) << #stmt;           \
        EXPECT_EQ(f_.line, uint32_t(line_)) << #stmt;     \
    } while (0)

// The body is handed on to be run in more than one mode, each starting from a cleared workspace,
// so it has to build its arrays itself and keep no pointers from one run to the next.
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

// Compares what Larg and Rarg hold and gives 1 or 0. The arguments stay in their registers, and
// callers rely on that when they replace only one side or run prim_not_match straight afterwards.
int match_regs() {
    op([] { prim_match(); });
    return int(values(R())[0]);
}

// A chain of n enclosures around a vector.
pocket* chain(int n, double last) {
    // The vector lies innermost, so chains with different last items differ only at the bottom.
    // The depth is n + 1: chain(4000, 1) has depth 4001.
    pocket* p = ints({1, last});
    for (int i = 0; i < n; i++) p = enclosed(p);
    return p;
}

// ===================== the vector range =====================

TEST(VectorRange, EveryTypeLengthAndAlignment) {
    // plain loop below 16 elements, block form from 16, lanes from 64 (a
    // last block that overlaps the one before); a start 8 bytes past a
    // boundary; unsigned characters above the signed range
    alignas(16) uint8_t buf[8 + 512 * 8];
    // The extremes are kept as doubles, which hold all values of the 8, 16 and 32-bit types
    // exactly, so one table serves each type.
    struct row { unsigned type; unsigned bytes; double lo, hi; };
    row rows[] = {{ET_INT8, 1, -128, 127}, {ET_CHAR8, 1, 3, 255}, {ET_INT16, 2, -32768, 32767},
                  {ET_WCHAR16, 2, 3, 65535}, {ET_INT32, 4, -2147483647.0 - 1, 2147483647.0},
                  {ET_WCHAR32, 4, 3, 4294967295.0}, {ET_FLOAT64, 8, -1.5, 1e300}};
    for (const row& r : rows) {
        for (uint64_t n : {1, 2, 15, 16, 17, 33, 64, 67, 130, 511}) {
            for (unsigned offset : {0u, 8u}) {
                // The largest case still fits: 511 doubles starting at byte 8 end at byte 8 + 4088
                // = 4096, and the buffer has 4104.
                uint8_t* d = buf + offset;
                auto set = [&](uint64_t i, double x) {
                    switch (r.type) {
                    case ET_INT8: reinterpret_cast<int8_t*>(d)[i] = int8_t(x); break;
                    case ET_CHAR8: d[i] = uint8_t(x); break;
                    case ET_INT16: reinterpret_cast<int16_t*>(d)[i] = int16_t(x); break;
                    case ET_WCHAR16: reinterpret_cast<uint16_t*>(d)[i] = uint16_t(x); break;
                    case ET_INT32: reinterpret_cast<int32_t*>(d)[i] = int32_t(x); break;
                    case ET_WCHAR32: reinterpret_cast<uint32_t*>(d)[i] = uint32_t(x); break;
                    default: reinterpret_cast<double*>(d)[i] = x; break;
                    }
                };
                // The filler 5 lies strictly between the two extremes of each row. All n items are
                // written again because the buffer still holds the previous case, perhaps of
                // another type.
                for (uint64_t i = 0; i < n; i++) set(i, 5);
                // extremes at the far ends of the data, where a short tail would miss them
                set(n - 1, r.hi);
                // For n = 2 the low value goes to place 0 and the high one to place 1, so they do
                // not collide. With a single item there is room only for the high value, which is
                // then both extremes.
                if (n > 1) set(n / 3, r.lo);
                // Eight bytes hold the widest item type. The results come back in the type of the
                // data, so the switch below must read them through that same type.
                uint8_t lo[8] = {}, hi[8] = {};
                vector_max_min(r.type, n, d, lo, hi);
                double got_lo, got_hi;
                switch (r.type) {
                case ET_INT8: got_lo = *reinterpret_cast<int8_t*>(lo), got_hi = *reinterpret_cast<int8_t*>(hi); break;
                case ET_CHAR8: got_lo = lo[0], got_hi = hi[0]; break;
                case ET_INT16: got_lo = *reinterpret_cast<int16_t*>(lo), got_hi = *reinterpret_cast<int16_t*>(hi); break;
                case ET_WCHAR16: got_lo = *reinterpret_cast<uint16_t*>(lo), got_hi = *reinterpret_cast<uint16_t*>(hi); break;
                case ET_INT32: got_lo = *reinterpret_cast<int32_t*>(lo), got_hi = *reinterpret_cast<int32_t*>(hi); break;
                case ET_WCHAR32: got_lo = *reinterpret_cast<uint32_t*>(lo), got_hi = *reinterpret_cast<uint32_t*>(hi); break;
                default: got_lo = *reinterpret_cast<double*>(lo), got_hi = *reinterpret_cast<double*>(hi); break;
                }
                SCOPED_TRACE(testing::Message() << "type " << r.type << " n " << n << " offset " << offset);
                EXPECT_EQ(got_hi, r.hi);
                EXPECT_EQ(got_lo, n > 1 ? r.lo : r.hi);
            }
        }
    }
    // the single extremes agree with the range
    int16_t s[20];
    // Rises from -60 to 19 × 7 - 60 = 73, so the extremes are the first and the last item.
    for (int i = 0; i < 20; i++) s[i] = int16_t(i * 7 - 60);
    EXPECT_EQ(vector_max_int16(s, 20), 73);
    EXPECT_EQ(vector_min_int16(s, 20), -60);
    EXPECT_EQ(vector_min_by_type(ET_INT16, 20, s), -60);
    // The two zeros compare equal, so only the sign bit can tell which one was kept.
    double z[2] = {0.0, -0.0};
    double lo, hi;
    vector_max_min(ET_FLOAT64, 2, z, &lo, &hi);
    EXPECT_FALSE(std::signbit(lo));  // the first of equal extremes stays
}

TEST(VectorRange, AnExtremeAtEveryPlace) {
    // every item of a lane form's blocks, the single block before the last among them
    for (uint64_t n : {64, 65, 95, 127, 130}) {
        for (uint64_t at = 0; at < n; at++) {
            int16_t s[130];
            int32_t w[130];
            for (uint64_t i = 0; i < n; i++) s[i] = 5, w[i] = 5;
            // One array gets a new lowest item and the other a new highest, so a single pass over
            // the places tests both directions. The opposite extreme has to stay 5.
            s[at] = -7, w[at] = 9;
            int16_t lo16, hi16;
            int32_t lo32, hi32;
            vector_max_min(ET_INT16, n, s, &lo16, &hi16);
            vector_max_min(ET_INT32, n, w, &lo32, &hi32);
            SCOPED_TRACE(testing::Message() << "n " << n << " at " << at);
            EXPECT_EQ(lo16, -7);
            EXPECT_EQ(hi16, 5);
            EXPECT_EQ(lo32, 5);
            EXPECT_EQ(hi32, 9);
        }
    }
}

TEST(VectorRange, UnservedTypesAreInternalErrors) {
    fresh_workspace();
    uint64_t d[2] = {1, 2}, lo, hi;
    // The two words of d are enough data for either type; the call is expected to stop at the type
    // itself.
    EXPECT_FAILS(vector_max_min(ET_BOOLEAN, 2, d, &lo, &hi), ERR_INTERNAL, "maxmin", 215);
    EXPECT_FAILS(vector_max_min(ET_INT64, 2, d, &lo, &hi), ERR_INTERNAL, "maxmin", 215);
}

// ===================== match =====================

TEST(Match, TypesAcrossTheSimpleArrays) {
    both_ways([] {
        // The rows hold functions, not arrays, because each run starts from a cleared workspace
        // and needs new ones. Note the row with 1 + 1e-15 against 1: it matches, so the comparison
        // of numbers is tolerant.
        struct { pocket* (*l)(); pocket* (*r)(); int want; } cases[] = {
            // the same characters in narrow and wide storage
            {[] { return vec(ET_CHAR8, {97, 98, 99}); }, [] { return vec(ET_WCHAR32, {97, 98, 99}); }, 1},
            // Boolean against whole numbers and floats, the last byte's unused bits ignored
            {[] { return vec(ET_BOOLEAN, {1, 0, 1}); }, [] { return vec(ET_FLOAT64, {1, 0, 1}); }, 1},
            {[] { return vec(ET_BOOLEAN, {1, 0, 1}); }, [] { return vec(ET_INT32, {1, 0, 2}); }, 0},
            // complex with zero imaginary parts compares as real
            {[] { return vec(ET_CMPX, {1, 2}); }, [] { return ints({1, 2}); }, 1},
            {[] { return vec(ET_FLOAT64, {1, 1 + 1e-15}); }, [] { return ints({1, 1}); }, 1},
            {[] { return vec(ET_FLOAT64, {-0.0}); }, [] { return vec(ET_FLOAT64, {0.0}); }, 1},
            // character against number, even when both are empty
            {[] { return vec(ET_CHAR8, {}); }, [] { return ints({}); }, 0},
            {[] { return vec(ET_FLOAT64, {}); }, [] { return ints({}); }, 1},
            // rank and shape
            {[] { return int_scalar_from_i64(5); }, [] { return ints({5}); }, 0},
            {[] { return shaped(ints({1, 2, 3, 4}), {2, 2}); }, [] { return shaped(ints({1, 2, 3, 4}), {4, 1}); }, 0},
            // nested against simple of the same shape
            {[] { return nest({ints({1}), ints({2})}); }, [] { return ints({1, 2}); }, 0},
            // empty nested arrays compare their prototypes
            {[] { return shaped(nest({vec(ET_CHAR8, {97, 98})}), {0}); },
             [] { return shaped(nest({ints({1, 2})}), {0}); }, 0},
            {[] { return shaped(nest({vec(ET_CHAR8, {97, 98})}), {0}); },
             [] { return shaped(nest({vec(ET_WCHAR16, {99, 100})}), {0}); }, 0},
        };
        int i = 0;
        for (auto& c : cases) {
            SCOPED_TRACE(i++);
            put(REG_LARG, c.l());
            put(REG_RARG, c.r());
            EXPECT_EQ(match_regs(), c.want);
            // Runs on the arguments that match_regs left in the registers, and must give the
            // opposite answer.
            op([] { prim_not_match(); });
            EXPECT_EQ(values(R())[0], 1 - c.want);
        }
    });
}

TEST(Match, DeepNestingUsesFramesAndLeavesNothingBehind) {
    both_ways([] {
        // Noted before the walks and compared after both, so frames left over from either the
        // match or the mismatch would show.
        int64_t frames = si_frame_count;
        put(REG_LARG, chain(2500, 2));
        put(REG_RARG, chain(2500, 2));
        EXPECT_EQ(match_regs(), 1);
        // Only the innermost item differs, so the walk finds the mismatch at its deepest point and
        // has to give up all its frames from there.
        put(REG_RARG, chain(2500, 3));
        EXPECT_EQ(match_regs(), 0);
        EXPECT_EQ(si_frame_count, frames);
        // a sub-array shared between the two sides is not looked into
        pocket* shared = chain(100, 7);
        // The left side gets an added reference and the right side takes over the original one,
        // which makes two in all.
        put(REG_LARG, nest({add_ref(shared), ints({1})}));
        put(REG_RARG, nest({shared, ints({1})}));
        EXPECT_EQ(match_regs(), 1);
        // Fetched again through Larg, since the pocket may have been moved during the match and
        // the old pointer would then be stale.
        shared = as_pocket(static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[0]);
        EXPECT_EQ(as_pocket(Larg.pocket)->ref_count, 1u);
        // One reference from each side, as before the match: the walk leaves no count raised.
        EXPECT_EQ(shared->ref_count, 2u);
    });
}

TEST(Match, NamespacesMatchOnlyThemselves) {
    // two distinct namespaces (classes among them) are different values,
    // however alike they look inside
    fresh_workspace();
    put(REG_LARG, new_namespace(nullptr));
    put(REG_RARG, new_namespace(nullptr));
    EXPECT_EQ(match_regs(), 0);
    // Both registers now hold the same namespace, not an equal one, and this is what makes them
    // match.
    put(REG_RARG, add_ref(as_pocket(Larg.pocket)));
    EXPECT_EQ(match_regs(), 1);
    // The same rule one level down: the numbers beside them are equal, so the two different
    // namespaces alone decide the result.
    put(REG_LARG, nest({add_ref(as_pocket(Rarg.pocket)), ints({1})}));
    put(REG_RARG, nest({new_namespace(nullptr), ints({1})}));
    EXPECT_EQ(match_regs(), 0);
    put(REG_RARG, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[0])));
    int64_t d = depth_compute();
    // A namespace counts as a scalar here, so its depth is 0 whatever it contains.
    EXPECT_EQ(d, 0);
    // This test does not go through both_ways, so it empties the registers itself before the heap
    // check.
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ===================== depth and enlist =====================

TEST(Depth, SharedSubArraysChainsAndMixedDepths) {
    both_ways([] {
        // The size of the answer is the greatest depth and a minus sign marks items of unequal
        // depth: a scalar beside a simple vector gives -2. The empty nested array still gets 2,
        // through its prototype.
        struct { pocket* (*make)(); int64_t want; } cases[] = {
            {[] { return int_scalar_from_i64(5); }, 0},
            {[] { return vec(ET_CHAR8, {97}); }, 1},
            {[] { return nest({ints({1, 2}), ints({3, 4})}); }, 2},
            {[] { return nest({int_scalar_from_i64(1), ints({2, 3})}); }, -2},
            {[] { return enclosed(enclosed(ints({1, 2}))); }, 3},
            {[] { return shaped(nest({ints({1, 2})}), {0}); }, 2},
            {[] { return nest({enclosed(ints({1})), ints({2}), int_scalar_from_i64(3)}); }, -3},
            {[] { return chain(4000, 1); }, 4001},
        };
        for (auto& c : cases) {
            put(REG_RARG, c.make());
            int64_t d = 0;
            op([&] { d = depth_compute(); });
            EXPECT_EQ(d, c.want);
        }
        // one sub-array held many times: its count is the same afterwards
        pocket* sub = nest({ints({1}), ints({2})});
        pocket* outer = pocket_alloc(ET_NESTED, 1, 50);
        outer->w[0] = 50;
        // Each of the 50 slots needs its own reference. With the one the test keeps, the count is
        // 51.
        for (int i = 0; i < 50; i++) static_cast<word*>(pocket_data(outer))[i] = as_word(add_ref(sub));
        put(REG_RARG, outer);
        uint64_t held = sub->ref_count;
        EXPECT_EQ(depth_compute(), 3);
        EXPECT_EQ(sub->ref_count, held);
        // Gives back the test's own reference, which outer did not take over; otherwise the
        // sub-array would outlive the registers.
        word w = as_word(sub);
        _relpref(&w);
    });
}

TEST(Enlist, ResultTypesAndEmpties) {
    both_ways([] {
        put(REG_RARG, nest({ints({1, 2}), nest({int_scalar_from_i64(3), ints({4, 5})})}));
        op([] { enlist(); });
        EXPECT_EQ(values(R()), V({1, 2, 3, 4, 5}));
        put(REG_RARG, nest({ints({1, 2}), vec(ET_FLOAT64, {3.5})}));
        op([] { enlist(); });
        // One floating-point leaf is enough to turn the whole result into floats, the 8-bit
        // integers before it included.
        EXPECT_EQ(pocket_type(R()), unsigned(ET_FLOAT64));
        EXPECT_EQ(values(R()), V({1, 2, 3.5}));
        put(REG_RARG, nest({vec(ET_CHAR8, {97}), vec(ET_WCHAR16, {300, 98})}));
        op([] { enlist(); });
        // The character 300 does not fit in 8 bits, so the narrow leaf is widened to the type of
        // the other.
        EXPECT_EQ(pocket_type(R()), unsigned(ET_WCHAR16));
        // characters beside numbers: a nested vector of scalars
        put(REG_RARG, nest({vec(ET_CHAR8, {97, 98}), ints({1, 2})}));
        op([] { enlist(); });
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        ASSERT_EQ(count(R()), 4u);
        // Item 3 is the number 2 as a scalar of its own; the leaves have been taken apart and not
        // kept as two vectors.
        EXPECT_EQ(pocket_rank(as_pocket(static_cast<word*>(pocket_data(R()))[3])), 0u);
        // empties: the shared vectors, chosen by the first leaf
        put(REG_RARG, shaped(nest({vec(ET_CHAR8, {97, 98})}), {0}));
        op([] { enlist(); });
        // Compares addresses, not contents: the result must be the shared empty vector itself and
        // not a new one like it.
        EXPECT_EQ(R(), shared_empty_char());
        put(REG_RARG, enclosed(ints({})));
        op([] { enlist(); });
        EXPECT_EQ(R(), shared_empty_numeric());
    });
}

// ===================== transpose =====================

pocket* iota_matrix(std::initializer_list<uint64_t> sh) {
    // Items count up from 1 in row order, so each value in a result tells its place in the
    // argument.
    pocket* p = pocket_alloc_shaped(ET_INT32, unsigned(sh.size()), sh.begin());
    for (uint64_t i = 0; i < count(p); i++) static_cast<int32_t*>(pocket_data(p))[i] = int32_t(i + 1);
    return p;
}
// Entry k names the result axis that argument axis k goes to, counted from 0. Naming one result
// axis twice takes a diagonal. There is room for 16 axes.
void transpose_by(std::initializer_list<uint32_t> axes) {
    uint32_t a[16];  // no destructor: an error jumps over this frame
    size_t k = 0;
    for (uint32_t x : axes) a[k++] = x;
    op([&] { transpose_core(a); });
}

TEST(Transpose, PermutationsDiagonalsAndRuns) {
    both_ways([] {
        put(REG_RARG, iota_matrix({2, 3}));
        transpose_by({1, 0});
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{3, 2}));
        EXPECT_EQ(values(R()), V({1, 4, 2, 5, 3, 6}));
        // a diagonal of the first two axes, the last axis copied as runs
        put(REG_RARG, iota_matrix({3, 4, 5}));
        transpose_by({0, 0, 1});
        // Axes of 3 and 4 share one result axis, which gets the shorter length, 3. A step along it
        // skips 20 + 5 = 25 items, so the rows start at 1, 26 and 51.
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{3, 5}));
        EXPECT_EQ(values(R()), V({1, 2, 3, 4, 5, 26, 27, 28, 29, 30, 51, 52, 53, 54, 55}));
        put(REG_RARG, iota_matrix({2, 3, 2}));
        transpose_by({1, 0, 2});
        // The last axis stays in place, so items move in pairs: 1 2 from the first plane is
        // followed by 7 8 from the second.
        EXPECT_EQ(values(R()), V({1, 2, 7, 8, 3, 4, 9, 10, 5, 6, 11, 12}));
        // the identity shares the argument
        pocket* a = iota_matrix({2, 2});
        put(REG_RARG, a);
        transpose_by({0, 1});
        // The result is the very pocket passed in, and the empty Rarg shows that its reference was
        // handed over and not copied.
        EXPECT_EQ(R(), a);
        EXPECT_EQ(Rarg.pocket, 0u);
    });
}

TEST(Transpose, BooleanBlocksAgreeWithTheGeneralWalk) {
    both_ways([] {
        for (auto sh : {std::vector<uint64_t>{16, 8}, std::vector<uint64_t>{8, 24}, std::vector<uint64_t>{5, 11}}) {
            // In 16 by 8 and 8 by 24 both lengths are multiples of 8, so whole bytes can be turned
            // as blocks; 5 by 11 has rows that start in the middle of a byte.
            uint64_t rows = sh[0], cols = sh[1];
            pocket* b = pocket_alloc_shaped(ET_BOOLEAN, 2, sh.data());
            uint8_t* d = static_cast<uint8_t*>(pocket_data(b));
            // Item i is a bit of byte i / 8, the first item being the highest bit: item 10 is 0x20
            // in byte 1. The multiplication scatters the ones, so that a misplaced bit is likely
            // to show.
            for (uint64_t i = 0; i < rows * cols; i++)
                if ((i * 2654435761u >> 7) & 1) d[i / 8] |= uint8_t(0x80 >> (i % 8));
            // Read out before the transpose, while the test still has the argument at hand.
            std::vector<double> src = values(b);
            put(REG_RARG, b);
            transpose_by({1, 0});
            std::vector<double> got = values(R());
            // Row r, column c of the argument must become row c, column r of the result. In the 5
            // by 11 case, row 1 and column 2 compares item 13 of the source with item 11 of the
            // result.
            for (uint64_t r = 0; r < rows; r++)
                for (uint64_t c = 0; c < cols; c++)
                    ASSERT_EQ(got[c * rows + r], src[r * cols + c]) << rows << "x" << cols;
        }
    });
}

TEST(Transpose, NestedDiagonalEmptiesAndErrors) {
    both_ways([] {
        // the diagonal holds only simple scalars: a simple result
        put(REG_RARG, shaped(nest({int_scalar_from_i64(1), ints({2, 3}), ints({4, 5}), int_scalar_from_i64(6)}), {2, 2}));
        transpose_by({0, 0});
        EXPECT_EQ(pocket_kind_of(R()), unsigned(KIND_SIMPLE_ARRAY));
        // The diagonal of the 2 by 2 matrix takes items 0 and 3, the two scalars, and leaves both
        // vectors out.
        EXPECT_EQ(values(R()), V({1, 6}));
        // an empty nested matrix keeps its prototype
        put(REG_RARG, shaped(nest({vec(ET_CHAR8, {97, 98})}), {0, 3}));
        transpose_by({1, 0});
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{3, 0}));
        // Even with no items, an empty nested array has a first slot, and the prototype is read
        // from there.
        EXPECT_EQ(pocket_type(as_pocket(static_cast<word*>(pocket_data(R()))[0])), unsigned(ET_CHAR8));
    });
    fresh_workspace();
    put(REG_RARG, iota_matrix({2, 2, 2}));
    // Result axis 1 is not named by any argument axis, and such a gap is a rank error.
    EXPECT_FAILS(transpose_by({0, 2, 2}), ERR_RANK, "transpose", 221);
    // the error path releases the registers: each case sets both again
    struct { std::initializer_list<double> left; uint32_t en; int line; } errors[] = {
        {{1, 3}, ERR_RANK, 161}, {{0, 1}, ERR_DOMAIN, 160}, {{1, 2, 3}, ERR_LENGTH, 152}, {{1, 1.5}, ERR_DOMAIN, 160}};
    // The left arguments count axes from 1. For a matrix, {1, 3} leaves out axis 2, 0 lies below
    // the first axis, three items are too many for two axes, and 1.5 is not a whole number.
    for (auto& e : errors) {
        put(REG_RARG, iota_matrix({2, 2}));
        put(REG_LARG, vec(ET_FLOAT64, e.left));
        EXPECT_FAILS(prim_transpose(), e.en, "transpose", e.line);
    }
    clear_registers();
}

}  // namespace

}  // namespace match_test

#undef EXPECT_FAILS
