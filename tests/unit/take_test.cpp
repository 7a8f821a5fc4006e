// Take and drop, reverse and rotate on the registers: results checked against
// plain index arithmetic over many shapes (Boolean bit-exact), with every
// pocket moved at each allocation, the heap checked after each test, and the
// errors with their source lines.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <random>
#include <vector>
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "root.h"
#include "startup.h"
#include "structural.h"
#include "take.h"
#include "test_support.h"

namespace take_test {

namespace {

using test_support::put;
using test_support::R;
using test_support::count;
using test_support::shape;
using test_support::relocating;
using test_support::op;

void fresh_workspace() {
    // Raises the limit to 64 MiB if it is lower and leaves a larger one alone.
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    clear_ws_heap();
}
// Covers register 6 too, where the tests keep a second reference to the argument, and the axis,
// which lives outside the registers.
void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
    release_slot(&axis_register);
}

// Element i of a simple array as a 64-bit pattern (Boolean: the bit).
uint64_t elem(pocket* p, uint64_t i) {
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    unsigned t = pocket_type(p);
    // Booleans are packed with the first element in the highest bit: element 10 is in byte 1,
    // shifted right by 7 - 2 = 5.
    if (t == ET_BOOLEAN) return (d[i / 8] >> (7 - i % 8)) & 1;
    uint64_t v = 0;
    unsigned size = element_type_table[t].bytes;
    // At most eight bytes are read, so for a 16-byte element this is only the first half. Narrower
    // ones are padded with zeros, not sign-extended: an 8-bit -1 reads as 255.
    memcpy(&v, d + i * size, size < 8 ? size : 8);
    return v;
}
// The inverse of elem. It stores a bit pattern and converts nothing, so 5 written to a float array
// is not the number 5.0. The kernels only move elements, and patterns are enough to compare them.
void set_elem(pocket* p, uint64_t i, uint64_t v) {
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    unsigned t = pocket_type(p);
    if (t == ET_BOOLEAN) {
        uint8_t m = uint8_t(0x80 >> (i % 8));
        // Only the one bit changes; its seven neighbours are other elements.
        d[i / 8] = v & 1 ? d[i / 8] | m : d[i / 8] & uint8_t(~m);
        return;
    }
    unsigned size = element_type_table[t].bytes;
    memcpy(d + i * size, &v, size < 8 ? size : 8);
}
// An array of the type and shape with distinct-ish elements (no zeros, so a
// fill is told from data; Booleans random).
pocket* make(unsigned type, std::vector<uint64_t> shape, std::mt19937& g) {
    pocket* p = pocket_alloc_shaped(type, unsigned(shape.size()), shape.data());
    uint64_t n = count(p);
    // Needed because setting a bit keeps the rest of its byte: the unused bits behind the last
    // element would otherwise hold whatever was in memory. 13 elements take (13+7)/8 = 2 bytes.
    if (type == ET_BOOLEAN) memset(pocket_data(p), 0, (n + 7) / 8);
    // Values run from 1 to 100, which fits the 8-bit types, and repeat after that: element 100
    // equals element 0.
    for (uint64_t i = 0; i < n; i++) set_elem(p, i, type == ET_BOOLEAN ? g() & 1 : (i % 100) + 1);
    return p;
}

// Runs the body twice, the second time with pockets moving at allocations, so a raw pointer kept
// across an allocation shows up as wrong data. A fatal assertion returns only from the body, so
// the registers are still emptied before the heap is checked.
template <class F> void both_ways(F body) {
    for (int relocate = 0; relocate < 2; relocate++) {
        SCOPED_TRACE(relocate ? "relocating" : "plain");
        fresh_workspace();
        relocating = relocate;
        body();
        // Switched off before the cleanup, so that the flag does not stay on for the next test.
        relocating = false;
        clear_registers();
        EXPECT_EQ(heap_check_guarded(), 0);
    }
}

// All zero means that the call finished without an error.
struct failure {
    uint32_t en, line;
    int32_t message;
};
// Runs f with the top level placed here. The jump skips the frames below it without running
// destructors, so f should be a bare call that owns nothing.
template <class F> failure fails(F f) {
    failure r{};
    startup_finished = 1;
    // Has to come before f, which would otherwise jump to an old point. The second arrival gives a
    // nonzero value and goes on below the block.
    if (setjmp(top_level_recovery_point) == 0) {
        f();
        startup_finished = 0;
        return r;
    }
    startup_finished = 0;
    pocket* d = as_pocket(*dmx_record_slot());
    r.en = uint32_t(error_number_word);
    r.line = uint32_t(pword(d, DMX_CATEGORY_LINE) >> 32);
    r.message = int32_t(pword(d, DMX_MESSAGE_ID));
    return r;
}

// Index arithmetic: the ravel position of multi-index idx in shape s.
uint64_t ravel_at(const std::vector<uint64_t>& s, const std::vector<uint64_t>& idx) {
    uint64_t p = 0;
    // For shape 2 3 5 and index 1 2 4 the steps give 1, then 1·3+2 = 5, then 5·5+4 = 29, the last
    // of 30 elements.
    for (size_t k = 0; k < s.size(); k++) p = p * s[k] + idx[k];
    return p;
}
// Steps the last axis fastest, as the elements lie in memory: in shape 2 3, index 0 2 is followed
// by 1 0. It returns false once the index has wrapped to zeros. The loops visit a cell before
// calling it, so an array with no elements must be kept out of them.
bool next_index(const std::vector<uint64_t>& s, std::vector<uint64_t>& idx) {
    for (size_t k = s.size(); k-- > 0;) {
        if (++idx[k] < s[k]) return true;
        idx[k] = 0;
    }
    return false;
}

// ===================== take and drop =====================

TEST(TakeDrop, RandomCountsOnEveryAxisMatchIndexArithmetic) {
    both_ways([] {
        // The seed is fixed and the generator is made inside the body, so the plain and the
        // relocating run see the same cases.
        std::mt19937 g(7);
        for (unsigned type : {unsigned(ET_BOOLEAN), unsigned(ET_INT8), unsigned(ET_INT32), unsigned(ET_WCHAR16),
                              unsigned(ET_FLOAT64)}) {
            for (int trial = 0; trial < 25; trial++) {
                std::vector<uint64_t> s;
                // Ranks 1 to 3 with extents 0 to 4, so empty arguments occur as well.
                unsigned rank = 1 + g() % 3;
                for (unsigned k = 0; k < rank; k++) s.push_back(g() % 5);
                int op_code = g() % 2;
                // The kernel takes a count in three parts: its size here, bit k of mask if axis k
                // has one, and bit k of negative for its sign. ¯5 on axis 0 is 5, 1 and 1.
                uint64_t counts[TAKE_MAX_AXES] = {};
                uint32_t mask = 0, negative = 0;
                int64_t c[3];
                for (unsigned k = 0; k < rank; k++) {
                    if (g() % 4 == 0) { c[k] = 0; continue; }  // no count for this axis
                    // From -6 to 6, so a count can exceed any extent on either side. A 0 drawn
                    // here is a real count and makes a take empty, unlike an axis without its mask
                    // bit, which stays whole.
                    c[k] = int64_t(g() % 13) - 6;
                    mask |= 1u << k;
                    counts[k] = uint64_t(c[k] < 0 ? -c[k] : c[k]);
                    if (c[k] < 0) negative |= 1u << k;
                }
                put(REG_RARG, make(type, s, g));
                // The second reference keeps the argument readable after the operation, for
                // comparison with the result.
                reg(6).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
                op([&] { take_drop_kernel(op_code, mask, counts, negative, 0, PROTO_INSTANTIATE); });
                // Both pointers are fetched only now, as the arrays may have moved during the
                // operation.
                pocket* a = as_pocket(reg(6).pocket);
                pocket* r = R();
                ASSERT_EQ(pocket_type(r), type);
                std::vector<uint64_t> rs = shape(r);
                ASSERT_EQ(rs.size(), rank);
                bool empty = false;
                for (unsigned k = 0; k < rank; k++) {
                    uint64_t m = s[k], want = m;
                    // Take has the count as its extent, drop what is left. The comparison comes
                    // first because the numbers are unsigned: 6 dropped from 4 has to give 0, not
                    // a huge value.
                    if ((mask >> k) & 1) want = op_code == 0 ? counts[k] : (counts[k] >= m ? 0 : m - counts[k]);
                    ASSERT_EQ(rs[k], want) << "axis " << k;
                    empty |= want == 0;
                }
                // An empty result has no first cell for the loop below to visit.
                if (!empty) {
                    std::vector<uint64_t> idx(rank, 0);
                    uint64_t i = 0;
                    do {
                        // the source index along each axis, or none (fill)
                        bool fill = false;
                        std::vector<uint64_t> src(rank);
                        for (unsigned k = 0; k < rank; k++) {
                            int64_t m = int64_t(s[k]), l = int64_t(rs[k]), x = int64_t(idx[k]);
                            // the kept part lies at the end for ¯n↑ and n↓
                            bool from_end = (mask >> k) & 1 && (op_code == 0 ? c[k] < 0 : c[k] > 0);
                            // Shifts the position so that the ends line up. For ¯5↑ of three
                            // elements, x = 0 gives 0+3-5 = -2, a fill, and x = 2 gives element 0.
                            // For 1↓ of four, x = 0 gives 0+4-3 = 1.
                            int64_t from = from_end ? x + m - l : x;
                            if (from < 0 || from >= m) fill = true;
                            // A negative position turns into a huge number here. That does no
                            // harm, since the source is looked up only when no axis asked for a
                            // fill.
                            src[k] = uint64_t(from);
                        }
                        // Characters are filled with blanks, the other types used here with zeros.
                        uint64_t want = fill ? (type == ET_WCHAR16 ? ' ' : 0) : elem(a, ravel_at(s, src));
                        ASSERT_EQ(elem(r, i), want) << "element " << i;
                        i++;
                    } while (next_index(rs, idx));
                }
                release_register(reg(6));
            }
        }
    });
}

TEST(TakeDrop, UnchangedArgumentScalarExtensionAndNestedPrototypes) {
    both_ways([] {
        std::mt19937 g(1);
        // no counts, or counts that keep every extent: the argument itself
        put(REG_RARG, make(ET_INT8, {2, 3}, g));
        reg(6).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
        uint64_t keep[TAKE_MAX_AXES] = {2, 3};
        op([&] { take_drop_kernel(0, 3, keep, 0, 1, PROTO_INSTANTIATE); });
        // The same word, not just equal contents: the kernel must hand back the argument without
        // copying it.
        EXPECT_EQ(Rslt.pocket, reg(6).pocket);
        uint64_t none[TAKE_MAX_AXES] = {};
        put(REG_RARG, add_ref(R()));
        op([&] { take_drop_kernel(1, 0, none, 0, 1, PROTO_INSTANTIATE); });
        EXPECT_EQ(Rslt.pocket, reg(6).pocket);
        release_register(reg(6));

        // 2 3↑ a scalar: rank 2, the scalar first then fill
        put(REG_RARG, int_scalar_from_i64(5));
        uint64_t c23[TAKE_MAX_AXES] = {2, 3};
        // Two mask bits on a scalar give a result of rank 2, so the rank comes from the counts.
        // The 5 lands in the first cell.
        op([&] { take_drop_kernel(0, 3, c23, 0, 1, PROTO_INSTANTIATE); });
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{2, 3}));
        for (uint64_t i = 0; i < 6; i++) EXPECT_EQ(elem(R(), i), i == 0 ? 5u : 0u);
        // the shared 1 gives a Boolean result
        put(REG_RARG, add_ref(shared_one()));
        uint64_t c3[TAKE_MAX_AXES] = {3};
        // The count is negative, ¯3↑1, so the fill comes first and the result is 0 0 1.
        op([&] { take_drop_kernel(0, 1, c3, 1, 1, PROTO_INSTANTIATE); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN));
        EXPECT_EQ(elem(R(), 2), 1u);
        EXPECT_EQ(elem(R(), 0), 0u);

        // (1 2)(3 4 5): overtake pads with 0 0; an empty take keeps 0 0 as prototype
        for (uint64_t n : {3u, 0u}) {
            // Rarg ← (1 2)(1 2 3), built in place so the compactor sees it
            pocket* v = pocket_alloc(ET_NESTED, 1, 2);
            v->w[0] = 2;
            // Has to happen before the array goes into a register: making the items allocates, and
            // a compactor that ran then would take leftover bytes for pointers.
            memset(pocket_data(v), 0, 16);
            put(REG_RARG, v);
            for (uint64_t i = 0; i < 2; i++) {
                pocket* item = make(ET_INT8, {2 + i}, g);
                // The array's address is read again from the register each time, as making the
                // item may have moved it.
                static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i] = as_word(item);
            }
            uint64_t cn[TAKE_MAX_AXES] = {n};
            op([&] { take_drop_kernel(0, 1, cn, 0, 1, PROTO_INSTANTIATE); });
            ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
            EXPECT_EQ(R()->w[0], n);
            // With a count of 3 this is the filled third item. With 0 the array has no items, but
            // its first word still holds the prototype. Both come from the first item, 1 2, with
            // its numbers replaced by zeros.
            pocket* last = as_pocket(static_cast<word*>(pocket_data(R()))[n ? 2 : 0]);
            EXPECT_EQ(shape(last), (std::vector<uint64_t>{2}));
            EXPECT_EQ(elem(last, 0), 0u);
            EXPECT_EQ(elem(last, 1), 0u);
        }
    });
}

TEST(TakeDrop, ErrorsCarryTheirLines) {
    fresh_workspace();
    std::mt19937 g(3);
    // The axis field is a code: 0 for none, 1 for [1], 2 for [1 1] with its repeated axis, 3 for
    // [1 2]. An empty right shape stands for the scalar 5. The expected lines have to be updated
    // when the kernel's source lines shift.
    struct { std::vector<uint64_t> left; int axis; std::vector<uint64_t> right; uint32_t en, line; int32_t msg; } cases[] = {
        {{1, 2}, 0, {3}, ERR_RANK, 1592, 0},               // 1 2↑1 2 3
        {{2}, 1, {}, ERR_RANK, 1592, 0},                   // 2↑[1]5
        {{1, 1}, 2, {2, 2}, ERR_INDEX, 1724, 39},          // 1 1↑[1 1]M
        {{1, 1, 1}, 3, {2, 2}, ERR_LENGTH, 1705, 0},       // 1 1 1↑[1 2]M
        {std::vector<uint64_t>(16, 1), 0, {}, ERR_LIMIT, 1712, 46},
    };
    for (auto& c : cases) {
        pocket* l = pocket_alloc(ET_INT8, 1, c.left.size());
        l->w[0] = c.left.size();
        for (size_t i = 0; i < c.left.size(); i++) set_elem(l, i, c.left[i]);
        put(REG_LARG, l);
        put(REG_RARG, c.right.empty() ? int_scalar_from_i64(5) : make(ET_INT8, c.right, g));
        release_slot(&axis_register);
        if (c.axis) {
            pocket* ax = pocket_alloc(ET_INT8, 1, c.axis == 1 ? 1 : 2);
            ax->w[0] = c.axis == 1 ? 1 : 2;
            set_elem(ax, 0, 1);
            if (c.axis > 1) set_elem(ax, 1, c.axis == 2 ? 1 : 2);
            axis_register = as_word(ax);
        }
        failure f = fails([] { dyadic_take(); });
        EXPECT_EQ(f.en, c.en) << c.line;
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.message, c.msg) << c.line;
        // The jump leaves the arguments in the registers, and they would still be there for the
        // next case.
        clear_registers();
    }
    // rotate: amounts of the wrong rank or shape
    put(REG_LARG, make(ET_INT8, {2, 2}, g));
    put(REG_RARG, make(ET_INT8, {3}, g));
    failure f = fails([] { rotate_last(); });
    EXPECT_EQ(f.en, uint32_t(ERR_RANK));
    EXPECT_EQ(f.line, 2631u);
    put(REG_LARG, make(ET_INT8, {3}, g));
    put(REG_RARG, make(ET_INT8, {2, 3}, g));
    // A 2 by 3 matrix needs one amount for each of its 2 rows. Three amounts have the right rank
    // but the wrong length.
    f = fails([] { rotate_last(); });
    EXPECT_EQ(f.en, uint32_t(ERR_LENGTH));
    EXPECT_EQ(f.line, 2644u);
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ===================== reverse and rotate =====================

// Every way the data are moved: byte, word and bit cells, Boolean blocks of
// 2, 4, 8, 16 and odd bit counts, each axis of matrices and 3-d arrays.
TEST(ReverseRotate, EveryAxisAndTypeMatchesIndexArithmetic) {
    both_ways([] {
        std::mt19937 g(11);
        std::vector<std::vector<uint64_t>> shapes = {{13}, {8}, {64}, {67}, {2}, {5, 2}, {9, 4}, {3, 8}, {3, 5},
                                                     {4, 16}, {7, 3}, {2, 3, 5}, {3, 2, 9}, {11, 13}};
        for (unsigned type : {unsigned(ET_BOOLEAN), unsigned(ET_INT8), unsigned(ET_INT16), unsigned(ET_INT32),
                              unsigned(ET_FLOAT64), unsigned(ET_CMPX)}) {
            for (auto& s : shapes) {
                for (unsigned axis = 0; axis < s.size(); axis++) {
                    // reverse, then rotate by one amount and by one amount per cell
                    for (int mode = 0; mode < 3; mode++) {
                        std::vector<int64_t> amounts;
                        // The shape of the amounts is that of the argument without the rotated
                        // axis: 2 3 5 along the middle axis needs 2 by 5 of them.
                        std::vector<uint64_t> ls;
                        for (unsigned k = 0; k < s.size(); k++)
                            if (k != axis) ls.push_back(s[k]);
                        // A vector has no other axes, so one amount per cell would be the single
                        // amount of mode 1 again.
                        if (mode == 2 && ls.empty()) continue;
                        put(REG_RARG, make(type, s, g));
                        reg(6).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
                        // From -20 to 19, so most shapes see amounts that go round more than once,
                        // in both directions.
                        if (mode == 1) amounts.push_back(int64_t(g() % 40) - 20);
                        if (mode == 2) {
                            uint64_t n = 1;
                            for (uint64_t x : ls) n *= x;
                            for (uint64_t i = 0; i < n; i++) amounts.push_back(int64_t(g() % 40) - 20);
                        }
                        if (mode) {
                            pocket* l = mode == 1 ? pocket_alloc(ET_INT8, 0, 1)
                                                  : pocket_alloc_shaped(ET_INT8, unsigned(ls.size()), ls.data());
                            // Only the low byte of the pattern is stored, which is right for a
                            // negative amount: -20 becomes EC, the same number in 8 bits.
                            for (size_t i = 0; i < amounts.size(); i++) set_elem(l, i, uint64_t(amounts[i]));
                            put(REG_LARG, l);
                        }
                        pocket* ax = pocket_alloc(ET_INT8, 0, 1);
                        // The loop counts axes from 0, the operation from 1.
                        set_elem(ax, 0, axis + 1);
                        release_slot(&axis_register);
                        axis_register = as_word(ax);
                        op([&] { mode ? rotate_array(1) : reverse_along_axis(-1, 1); });
                        pocket* a = as_pocket(reg(6).pocket);
                        pocket* r = R();
                        ASSERT_EQ(shape(r), s);
                        uint64_t n = s[axis];
                        std::vector<uint64_t> idx(s.size(), 0);
                        uint64_t i = 0;
                        do {
                            std::vector<uint64_t> src = idx;
                            if (mode == 0) {
                                // Mirrors the one axis and leaves the others: with 5 elements,
                                // cell 0 comes from 4.
                                src[axis] = n - 1 - idx[axis];
                            } else {
                                int64_t k = amounts[0];
                                if (mode == 2) {
                                    std::vector<uint64_t> li;
                                    for (unsigned x = 0; x < s.size(); x++)
                                        if (x != axis) li.push_back(idx[x]);
                                    // The amount is found by the cell's index with the rotated
                                    // axis left out, so cells along one line share an amount.
                                    k = amounts[ravel_at(ls, li)];
                                }
                                // The remainder is taken twice because % keeps the sign: for cell
                                // 0, amount -20 and 13 elements it gives -7, then -7+13 = 6. A
                                // positive amount reads further along, which rotates to the left.
                                int64_t m = ((int64_t(idx[axis]) + k) % int64_t(n) + int64_t(n)) % int64_t(n);
                                src[axis] = uint64_t(m);
                            }
                            uint64_t at = ravel_at(s, src);
                            ASSERT_EQ(elem(r, i), elem(a, at)) << "type " << type << " axis " << axis << " mode " << mode;
                            // elem sees only the first eight bytes, so a lost second half of a
                            // complex number would pass without this comparison of all 16.
                            if (type == ET_CMPX) {
                                const uint8_t* rd = static_cast<const uint8_t*>(pocket_data(r)) + 16 * i;
                                const uint8_t* ad = static_cast<const uint8_t*>(pocket_data(a)) + 16 * at;
                                ASSERT_EQ(memcmp(rd, ad, 16), 0);
                            }
                            i++;
                        } while (next_index(s, idx));
                        // Emptied in every round, as the next one puts new pockets into register 6
                        // and the axis.
                        clear_registers();
                    }
                }
            }
        }
    });
}

TEST(ReverseRotate, NestedItemsAreSharedAndTrivialCasesReturnTheArgument) {
    both_ways([] {
        std::mt19937 g(5);
        pocket* v = pocket_alloc(ET_NESTED, 1, 3);
        v->w[0] = 3;
        // The three words must be zero before the first item is allocated, for the same reason as
        // in the nested take above.
        memset(pocket_data(v), 0, 24);
        put(REG_RARG, v);
        for (uint64_t i = 0; i < 3; i++) {
            pocket* item = make(ET_INT8, {i + 2}, g);
            static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i] = as_word(item);
        }
        reg(6).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
        op([] { reverse_last(); });
        // The argument is still held by register 6, so reversing it in place would spoil it; the
        // result has to be a different array.
        EXPECT_NE(Rslt.pocket, reg(6).pocket);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(static_cast<word*>(pocket_data(R()))[i], static_cast<word*>(pocket_data(as_pocket(reg(6).pocket)))[2 - i]);
        // One reference from the old array and one from the new: the item itself was not copied.
        EXPECT_EQ(as_pocket(static_cast<word*>(pocket_data(R()))[0])->ref_count, 2u);
        release_register(reg(6));
        // ⌽ of a one-element vector and 0⌽ or 3⌽ of a 3-vector: no new array for 0
        put(REG_RARG, make(ET_INT8, {1}, g));
        reg(6).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
        op([] { reverse_last(); });
        EXPECT_EQ(Rslt.pocket, reg(6).pocket);
        put(REG_LARG, int_scalar_from_i64(0));
        put(REG_RARG, make(ET_INT8, {3}, g));
        // Frees the one-element vector of the previous step before the register is used for the
        // new argument.
        release_register(reg(6));
        reg(6).pocket = as_word(add_ref(as_pocket(Rarg.pocket)));
        op([] { rotate_last(); });
        EXPECT_EQ(Rslt.pocket, reg(6).pocket);
    });
}

}  // namespace

}  // namespace take_test
