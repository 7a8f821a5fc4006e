// Catenate, laminate, ravel and table called on the registers: axis forms,
// result types, prototypes of empty results, the in-place paths (which must
// never change an array someone else holds) and the errors with their lines.
// The main paths also run with every pocket moved at each allocation, and
// every test ends with the heap check (reference counts included).
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "accessor.h"
#include "catenate.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "test_support.h"

namespace catenate_test {

namespace {

using test_support::put;
using test_support::R;
using test_support::count;
using test_support::shape;
using test_support::item;
using test_support::values;
using test_support::failure;
using test_support::dmx;
using test_support::fails;
using test_support::relocating;
using test_support::op;

// Raises the workspace limit to 64 MiB if it is lower and leaves a larger one alone; this comes
// before the heap is cleared.
void fresh_workspace() {
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    clear_ws_heap();
}
// Gives up what a test left in registers 2 to 7 and in the axis register, so a leftover axis
// cannot reach the next primitive and no stray reference upsets the heap check.
void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
    release_slot(&axis_register);
}

using test_support::vec;
// Makes the vector 1 to n. Any type but ET_INT8 is filled as 32-bit integers, so pass only ET_INT8
// or ET_INT32, and keep n within 127 for the narrow one.
pocket* iota(uint64_t n, unsigned type = ET_INT8) {
    pocket* p = pocket_alloc(type, 1, n);
    for (uint64_t i = 0; i < n; i++) {
        if (type == ET_INT8) static_cast<int8_t*>(pocket_data(p))[i] = int8_t(i + 1);
        else static_cast<int32_t*>(pocket_data(p))[i] = int32_t(i + 1);
    }
    return p;
}
// Copies the vector p into a new array of the given shape and uses up the caller's reference to p.
// The element count is taken from p's first extent, so p must be a vector and the shape must
// multiply out to the same count.
pocket* shaped(pocket* p, std::initializer_list<uint64_t> shape) {
    pocket* q = pocket_alloc_shaped(pocket_type(p), unsigned(shape.size()), shape.begin());
    uint64_t n = pocket_shape(p)[0];
    if (pocket_type(p) == ET_NESTED) {
        // An empty nested array still stores one item, its prototype, so one slot is copied even
        // when n is 0.
        uint64_t stored = n ? n : 1;
        for (uint64_t i = 0; i < stored; i++)
            static_cast<word*>(pocket_data(q))[i] = as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(p))[i])));
    } else {
        // Booleans are packed eight to a byte: 11 elements take (11 + 7) / 8 = 2 bytes. Other
        // simple types take their table width for each element.
        memcpy(pocket_data(q), pocket_data(p), pocket_type(p) == ET_BOOLEAN ? (n + 7) / 8 : n * element_type_table[pocket_type(p)].bytes);
    }
    // The copy is complete and nested items have gained their own counts, so the reference to p
    // can now be dropped.
    word w = as_word(p);
    _relpref(&w);
    return q;
}
// An empty nested vector whose prototype is the given array.
pocket* empty_of(pocket* prototype, std::initializer_list<uint64_t> shape = {0}) {
    // The shape must contain a zero extent, since only the prototype slot is filled in below.
    pocket* q = pocket_alloc_shaped(ET_NESTED, unsigned(shape.size()), shape.begin());
    if (pocket_block_words(q) < 4 + shape.size()) ADD_FAILURE() << "no prototype slot";
    // The caller's reference to the prototype passes to the new array; no count is added, so the
    // caller must not release it as well.
    static_cast<word*>(pocket_data(q))[0] = as_word(prototype);
    return q;
}

std::vector<double> up_to(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; i++) v.push_back(i);
    return v;
}
using U = std::vector<uint64_t>;
using V = std::vector<double>;

using test_support::set_io;
// Takes over the caller's reference to p. The old axis is released first, so setting an axis twice
// leaks nothing.
void set_axis(pocket* p) {
    release_slot(&axis_register);
    axis_register = as_word(p);
}


// The body runs under both regimes, so it has to build its own arrays and must not compare
// addresses taken before an allocation unless it looks at the relocating flag.
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

constexpr double NO_AXIS = -1e9;

// ===================== catenate and laminate =====================

TEST(Catenate, ShapesAndValuesAlongEveryAxisAndLaminated) {
    both_ways([] {
        struct {
            // Rows hold makers, not arrays: each argument is built when its row runs and goes
            // straight into a register, so no bare pointer waits while other rows allocate.
            pocket* (*left)();
            pocket* (*right)();
            // The axis is written in the row's own index origin, so 0.5 laminates before the first
            // axis in origin 1 but after it in origin 0.
            double axis;
            int io;
            U shape;
            V vals;
        } cases[] = {
            {[] { return int_scalar_from_i64(1); }, [] { return int_scalar_from_i64(2); }, NO_AXIS, 1, {2}, {1, 2}},
            {[] { return int_scalar_from_i64(1); }, [] { return int_scalar_from_i64(2); }, 0.5, 1, {2}, {1, 2}},
            {[] { return iota(3); }, [] { return int_scalar_from_i64(9); }, NO_AXIS, 1, {4}, {1, 2, 3, 9}},
            {[] { return int_scalar_from_i64(9); }, [] { return iota(2); }, NO_AXIS, 1, {3}, {9, 1, 2}},
            // a vector joins a matrix as one column, or (axis 1) as one row
            {[] { return shaped(iota(6), {2, 3}); }, [] { return vec(ET_INT8, {7, 8}); }, NO_AXIS, 1, {2, 4}, {1, 2, 3, 7, 4, 5, 6, 8}},
            {[] { return shaped(iota(6), {2, 3}); }, [] { return vec(ET_INT8, {7, 8, 9}); }, 1, 1, {3, 3}, up_to(9)},
            {[] { return shaped(iota(6), {2, 3}); }, [] { return int_scalar_from_i64(0); }, 1, 1, {3, 3}, {1, 2, 3, 4, 5, 6, 0, 0, 0}},
            {[] { return shaped(iota(4), {2, 2}); }, [] { return shaped(iota(4), {2, 2}); }, 0, 0, {4, 2}, {1, 2, 3, 4, 1, 2, 3, 4}},
            // lamination: 0.5 first, 1.5 second in origin 1; ¯0.5 and 0.5 in origin 0
            {[] { return iota(3); }, [] { return vec(ET_INT8, {4, 5, 6}); }, 0.5, 1, {2, 3}, up_to(6)},
            {[] { return iota(3); }, [] { return vec(ET_INT8, {4, 5, 6}); }, 1.5, 1, {3, 2}, {1, 4, 2, 5, 3, 6}},
            {[] { return iota(3); }, [] { return vec(ET_INT8, {4, 5, 6}); }, -0.5, 0, {2, 3}, up_to(6)},
            {[] { return iota(3); }, [] { return vec(ET_INT8, {4, 5, 6}); }, 0.5, 0, {3, 2}, {1, 4, 2, 5, 3, 6}},
            {[] { return iota(2); }, [] { return int_scalar_from_i64(0); }, 1.5, 1, {2, 2}, {1, 0, 2, 0}},
            // Booleans: whole bytes copied, and a split byte through the bit path
            {[] { return vec(ET_BOOLEAN, {1, 0, 1, 1, 0, 0, 1, 0}); }, [] { return vec(ET_BOOLEAN, {1, 1, 0}); }, NO_AXIS, 1,
             {11}, {1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0}},
            {[] { return vec(ET_BOOLEAN, {1, 0, 1}); }, [] { return vec(ET_BOOLEAN, {0, 1}); }, NO_AXIS, 1, {5}, {1, 0, 1, 0, 1}},
        };
        for (auto& c : cases) {
            // The origin goes in before the primitive runs, because the same axis number means a
            // different place in each origin.
            set_io(c.io);
            put(REG_LARG, c.left());
            put(REG_RARG, c.right());
            if (c.axis != NO_AXIS) set_axis(float_scalar(c.axis));
            op([] { prim_catenate(); });
            EXPECT_EQ(shape(R()), c.shape) << c.axis;
            EXPECT_EQ(values(R()), c.vals) << c.axis;
            // The primitive must use up its axis. One left behind would silently steer the next
            // catenate that names none.
            EXPECT_EQ(axis_register, 0u);
            clear_registers();
        }
        // Later steps count axes from 1, whatever origin the table used last.
        set_io(1);
        // ⍪ without an axis joins along the first
        put(REG_LARG, shaped(iota(4), {2, 2}));
        put(REG_RARG, vec(ET_INT8, {7, 8}));
        // The vector 7 8 becomes a third row here, giving 3 2; joined along the last axis it would
        // have become a column, giving 2 3.
        op([] { prim_catenate_first(); });
        EXPECT_EQ(shape(R()), U({3, 2}));
        EXPECT_EQ(values(R()), V({1, 2, 3, 4, 7, 8}));
    });
}

TEST(Catenate, ResultTypesSqueezeAndNothingContributed) {
    both_ways([] {
        // a long int8 side stays narrow beside a float64 holding a whole number
        put(REG_LARG, iota(20));
        put(REG_RARG, vec(ET_FLOAT64, {1.0}));
        op([] { prim_catenate(); });
        // 20 and 1 make 21 elements, enough for the squeeze to be tried, and 1.0 fits int8, so the
        // result does not take the float type of its right side.
        EXPECT_EQ(pocket_type(R()), unsigned(ET_INT8));
        EXPECT_EQ(values(R()).back(), 1);
        // fewer than 16 elements: no squeeze
        put(REG_LARG, iota(10));
        put(REG_RARG, vec(ET_FLOAT64, {1.0}));
        op([] { prim_catenate(); });
        // The same whole number beside 10 elements gives only 11, so the float64 type stays.
        EXPECT_EQ(pocket_type(R()), unsigned(ET_FLOAT64));
        // a real fraction widens
        put(REG_LARG, iota(20));
        put(REG_RARG, vec(ET_FLOAT64, {1.5}));
        op([] { prim_catenate(); });
        // Here the length of 21 would allow a squeeze, but 1.5 has no integer form.
        EXPECT_EQ(pocket_type(R()), unsigned(ET_FLOAT64));
        EXPECT_EQ(values(R()).back(), 1.5);
        // character beside number: nested, each element its own scalar
        put(REG_LARG, vec(ET_CHAR8, {'a', 'b'}));
        put(REG_RARG, iota(2));
        op([] { prim_catenate(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(values(item(R(), 0)), V({'a'}));
        // The items are 'a', 'b', 1 and 2, so looking at index 0 and index 3 checks one item from
        // each side.
        EXPECT_EQ(values(item(R(), 3)), V({2}));
        // a side that contributes nothing: the other side itself is the result
        pocket* abc = vec(ET_CHAR8, {'a', 'b', 'c'});
        put(REG_LARG, abc);
        put(REG_RARG, add_ref(shared_empty_numeric()));
        op([] { prim_catenate(); });
        EXPECT_EQ(R(), as_pocket(Rslt.pocket));
        // The left register ends empty: the array has one owner, the result, and is not counted in
        // both places.
        EXPECT_EQ(Larg.pocket, 0u);
        EXPECT_EQ(pocket_type(R()), unsigned(ET_CHAR8));
        // both empty: the left side's type
        put(REG_LARG, add_ref(shared_empty_numeric()));
        put(REG_RARG, add_ref(shared_empty_char()));
        op([] { prim_catenate(); });
        EXPECT_EQ(count(R()), 0u);
        // The class bit is tested, not an exact type, so any numeric type passes while the right
        // side's character type fails.
        EXPECT_TRUE(element_type_table[pocket_type(R())].class_bits & ETC_NUMERIC);
    });
}

TEST(Catenate, AppendsInPlaceOnlyToAnUnsharedLeftArgument) {
    // This test runs once and without relocation, since it proves growth in place by comparing
    // addresses.
    fresh_workspace();
    // room after the left argument: its pocket grows where it lies
    put(REG_RARG, iota(4, ET_INT32));
    // The left argument is made after the right one, so that the spacer comes next and leaves free
    // room behind the left when it is released.
    put(REG_LARG, iota(3, ET_INT32));
    pocket* spacer = pocket_alloc(ET_INT32, 1, 64);
    word s = as_word(spacer);
    _relpref(&s);
    pocket* left = as_pocket(Larg.pocket);
    prim_catenate();
    // An equal address shows that the left pocket itself grew from 3 elements to 7.
    EXPECT_EQ(R(), left);
    EXPECT_EQ(values(R()), V({1, 2, 3, 1, 2, 3, 4}));
    EXPECT_EQ(heap_check_guarded(), 0);
    clear_registers();
    // the same with a second holder: it keeps its value
    put(REG_RARG, iota(4, ET_INT32));
    put(REG_LARG, iota(3, ET_INT32));
    spacer = pocket_alloc(ET_INT32, 1, 64);
    s = as_word(spacer);
    _relpref(&s);
    // The second reference, kept in register 5, is the only difference from the case above: there
    // is again room behind the left argument, so only the count can forbid growing in place.
    put(5, add_ref(as_pocket(Larg.pocket)));
    prim_catenate();
    EXPECT_NE(R(), as_pocket(reg(5).pocket));
    // The holder must still see three elements; an append in place would have shown it seven.
    EXPECT_EQ(values(as_pocket(reg(5).pocket)), V({1, 2, 3}));
    EXPECT_EQ(values(R()), V({1, 2, 3, 1, 2, 3, 4}));
    EXPECT_EQ(heap_check_guarded(), 0);
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(Catenate, PrototypesOfEmptyResults) {
    both_ways([] {
        // both empty nested: the left prototype
        put(REG_LARG, empty_of(vec(ET_INT8, {0, 0})));
        put(REG_RARG, empty_of(vec(ET_CHAR8, {' ', ' ', ' '})));
        op([] { prim_catenate(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(shape(R()), U({0}));
        // Item 0 of an empty nested array is its prototype slot, so this reads the prototype and
        // not an element.
        EXPECT_EQ(values(item(R(), 0)), V({0, 0}));
        // the left side empty along the axis and the right not: the right's
        put(REG_LARG, empty_of(vec(ET_INT8, {0, 0}), {1, 0, 0}));
        put(REG_RARG, empty_of(vec(ET_CHAR8, {' ', ' ', ' '}), {1, 3, 0}));
        // Axis 2 joins the extents 0 and 3 to 3. The result is still empty because its last extent
        // is 0, so only its prototype tells which side it came from.
        set_axis(int_scalar_from_i64(2));
        op([] { prim_catenate(); });
        EXPECT_EQ(shape(R()), U({1, 3, 0}));
        EXPECT_EQ(values(item(R(), 0)), V({' ', ' ', ' '}));
        // characters beside numbers with a simple-scalar prototype: simple again
        put(REG_LARG, pocket_alloc_shaped(ET_CHAR8, 2, U({0, 2}).data()));
        put(REG_RARG, pocket_alloc_shaped(ET_INT8, 2, U({0, 3}).data()));
        op([] { prim_catenate(); });
        // The columns add up, 2 + 3 = 5, and the 0 rows keep the result empty. With elements
        // present, characters beside numbers would have given a nested array.
        EXPECT_EQ(shape(R()), U({0, 5}));
        EXPECT_EQ(pocket_kind_of(R()), unsigned(KIND_SIMPLE_ARRAY));
        EXPECT_TRUE(element_type_table[pocket_type(R())].class_bits & ETC_CHAR);
    });
}

TEST(Catenate, ArgumentAndAxisErrors) {
    fresh_workspace();
    struct {
        pocket* (*left)();
        pocket* (*right)();
        // A null maker means that the row sets no axis.
        pocket* (*axis)();
        uint32_t en;
        const char* source;
        // Several rows share an error number, so the reported position tells which check fired.
        // Moving a check in the primitive means changing these values too.
        uint32_t line;
        int32_t message;
    } cases[] = {
        {[] { return add_ref(as_pocket(root_slot(RS_ROOT_SPACE))); }, [] { return iota(2); }, nullptr, ERR_DOMAIN, "cat", 274, 0},
        {[] { return iota(2); }, [] { return add_ref(as_pocket(root_slot(RS_ROOT_SPACE))); }, nullptr, ERR_DOMAIN, "cat", 285, 0},
        {[] { return iota(2); }, [] { return iota(2); }, [] { return iota(2); }, ERR_RANK, "cat", 319, 43},
        {[] { return iota(2); }, [] { return iota(2); }, [] { return int_scalar_from_i64(0); }, ERR_RANK, "cat", 321, 43},
        {[] { return iota(2); }, [] { return iota(2); }, [] { return float_scalar(3e9); }, ERR_RANK, "cat", 322, 43},
        {[] { return int_scalar_from_i64(1); }, [] { return int_scalar_from_i64(2); }, [] { return int_scalar_from_i64(1); }, ERR_RANK, "cat", 327, 43},
        {[] { return iota(2); }, [] { return iota(2); }, [] { return float_scalar(2.5); }, ERR_RANK, "cat", 327, 43},
        {[] { return iota(2); }, [] { return shaped(iota(8), {2, 2, 2}); }, nullptr, ERR_RANK, "cat", 47, 0},
        {[] { return iota(2); }, [] { return shaped(iota(4), {2, 2}); }, [] { return float_scalar(0.5); }, ERR_RANK, "cat", 47, 0},
        {[] { return shaped(iota(6), {2, 3}); }, [] { return shaped(iota(6), {3, 2}); }, nullptr, ERR_LENGTH, "cat", 82, 0},
        {[] { return pocket_alloc_shaped(ET_INT8, 15, U(15, 1).data()); }, [] { return pocket_alloc_shaped(ET_INT8, 15, U(15, 1).data()); },
         [] { return float_scalar(0.5); }, ERR_LIMIT, "cat", 36, 46},
    };
    // The rows go from bad arguments through bad axes to shapes that do not fit. Axis 1 on two
    // scalars and axis 2.5 on two vectors fail in the same check. In the last row U(15, 1) is
    // fifteen extents of 1, and laminating would add a sixteenth axis.
    for (auto& c : cases) {
        put(REG_LARG, c.left());
        put(REG_RARG, c.right());
        if (c.axis) set_axis(c.axis());
        failure f = fails([] { prim_catenate(); });
        EXPECT_EQ(f.en, c.en) << c.line;
        EXPECT_STREQ(f.source, c.source) << c.line;
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.message, c.message) << c.line;
        // Clears whatever the failed call left, the axis included, so the next row starts from
        // nothing.
        clear_registers();
    }
    // a selective-assignment reference cannot be catenated
    put(REG_LARG, iota(2));
    put(REG_RARG, pocket_alloc(ET_INT8, 0, 1));
    // The low four bits of the flags hold the kind; they are replaced and the other bits kept,
    // which turns a plain scalar into an assignment reference.
    as_pocket(Rarg.pocket)->flags = (as_pocket(Rarg.pocket)->flags & ~uint64_t(0xF)) | KIND_ASSIGN_REF;
    failure f = fails([] { prim_catenate(); });
    EXPECT_EQ(f.en, uint32_t(ERR_SYNTAX));
    EXPECT_EQ(f.line, 283u);
    clear_registers();
    // an axis extent beyond 64 bits (only the shapes are read)
    put(REG_LARG, pocket_alloc(ET_BOOLEAN, 1, 1));
    put(REG_RARG, pocket_alloc(ET_BOOLEAN, 1, 1));
    // the error path releases the registers: both stay alive by an extra count
    word kept[2] = {as_word(add_ref(as_pocket(Larg.pocket))), as_word(add_ref(as_pocket(Rarg.pocket)))};
    // Both extents become 2 to the power 63, so their sum is 2 to the power 64, one more than 64
    // bits can hold. The storage is still that of one element, so the call must fail before it
    // touches any data.
    as_pocket(kept[0])->w[0] = as_pocket(kept[1])->w[0] = uint64_t(1) << 63;
    f = fails([] { prim_catenate(); });
    // The true extent of 1 goes back before the last references are dropped and the heap is
    // checked, since neither may see the false size.
    as_pocket(kept[0])->w[0] = as_pocket(kept[1])->w[0] = 1;
    _relpref(&kept[0]);
    _relpref(&kept[1]);
    EXPECT_EQ(f.en, uint32_t(ERR_LIMIT));
    EXPECT_EQ(f.line, 78u);
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(SingleAxisIndex, DefaultsAndChecks) {
    fresh_workspace();
    put(REG_RARG, shaped(iota(8), {2, 2, 2}));
    // Without an axis the argument picks the default: 0 gives the first axis and 1 the last, which
    // is index 2 for this rank 3 array.
    EXPECT_EQ(single_axis_index(0), 0u);
    EXPECT_EQ(single_axis_index(1), 2u);
    set_axis(int_scalar_from_i64(2));
    // Axis 2 in origin 1 is index 1 counted from zero, and the call empties the axis register as
    // it reads it.
    EXPECT_EQ(single_axis_index(1), 1u);
    EXPECT_EQ(axis_register, 0u);
    // The right argument still has three axes, so 4 and 0 lie just outside the valid 1 to 3. The 1
    // by 1 matrix fails on rank although it holds a single number, and the two-element vector on
    // length.
    struct { pocket* (*axis)(); uint32_t en, line; } bad[] = {
        {[] { return shaped(iota(1), {1, 1}); }, ERR_RANK, 368},
        {[] { return iota(2); }, ERR_LENGTH, 369},
        {[] { return int_scalar_from_i64(4); }, ERR_INDEX, 371},
        {[] { return int_scalar_from_i64(0); }, ERR_INDEX, 371},
    };
    for (auto& c : bad) {
        set_axis(c.axis());
        failure f = fails([] { single_axis_index(1); });
        EXPECT_EQ(f.en, c.en);
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.message, 43);
        EXPECT_STREQ(f.source, "cat");
        release_slot(&axis_register);
    }
    put(REG_RARG, int_scalar_from_i64(3));
    // A scalar has no last axis; the default must come out as 0 and not wrap below it.
    EXPECT_EQ(single_axis_index(1), 0u);
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ===================== ravel and table =====================

TEST(Ravel, UnsharedArraysChangeShapeWhereTheyLieSharedOnesAreCopied) {
    both_ways([] {
        for (int table = 0; table < 2; table++) {
            put(REG_RARG, shaped(iota(24), {2, 3, 4}));
            // Remembers where the elements lie before the call, to show afterwards that only the
            // shape was changed.
            void* data = pocket_data(as_pocket(Rarg.pocket));
            op([&] { table ? prim_table() : prim_ravel(); });
            // Table keeps the first extent and merges the rest, 3 × 4 = 12; ravel merges all of
            // them, 2 × 3 × 4 = 24.
            EXPECT_EQ(shape(R()), table ? U({2, 12}) : U({24}));
            EXPECT_EQ(values(R()), up_to(24));
            // With relocation on, the pocket may have moved for reasons of its own, so the address
            // says something only in the plain run.
            if (!relocating) EXPECT_EQ(pocket_data(R()), data);
            EXPECT_EQ(heap_check_guarded(), 0);
            // a second holder keeps its shape
            put(REG_RARG, shaped(iota(24), {2, 3, 4}));
            // A second reference forbids changing the shape in place, as register 5 would then see
            // its own array reshaped.
            put(5, add_ref(as_pocket(Rarg.pocket)));
            op([&] { table ? prim_table() : prim_ravel(); });
            EXPECT_EQ(shape(R()), table ? U({2, 12}) : U({24}));
            EXPECT_EQ(shape(as_pocket(reg(5).pocket)), U({2, 3, 4}));
            EXPECT_EQ(values(R()), up_to(24));
            clear_registers();
        }
        // scalars: the shared 0 maps onto the shared ,0; others become vectors
        put(REG_RARG, add_ref(shared_zero()));
        op([] { prim_ravel(); });
        // The result is compared by address: it has to be the shared one-element vector itself,
        // not a new array of equal value.
        EXPECT_EQ(R(), shared_constant(SC_VECTOR_0));
        put(REG_RARG, int_scalar_from_i64(-7));
        op([] { prim_ravel(); });
        EXPECT_EQ(shape(R()), U({1}));
        EXPECT_EQ(values(R()), V({-7}));
        put(REG_RARG, float_scalar(2.5));
        put(5, add_ref(as_pocket(Rarg.pocket)));
        op([] { prim_ravel(); });
        EXPECT_EQ(values(R()), V({2.5}));
        // The scalar held in register 5 must stay at rank 0 while the result becomes a vector.
        EXPECT_EQ(pocket_rank(as_pocket(reg(5).pocket)), 0u);
        put(REG_RARG, int_scalar_from_i64(5));
        op([] { prim_table(); });
        EXPECT_EQ(shape(R()), U({1, 1}));
        put(REG_RARG, iota(3));
        op([] { prim_table(); });
        // The three elements of a vector become three rows of one column, not one row.
        EXPECT_EQ(shape(R()), U({3, 1}));
        // a vector under ravel and a matrix under table are returned as they are
        pocket* v = iota(3);
        put(REG_RARG, v);
        op([] { prim_ravel(); });
        // The address is compared in the relocating run as well, where an allocation inside the
        // call would have moved v; this path must therefore make no new pocket.
        EXPECT_EQ(R(), v);
        // an empty nested array keeps its prototype
        put(REG_RARG, empty_of(vec(ET_INT8, {0, 0}), {0, 3}));
        op([] { prim_ravel(); });
        EXPECT_EQ(shape(R()), U({0}));
        EXPECT_EQ(values(item(R(), 0)), V({0, 0}));
        // a namespace becomes the one item
        put(REG_RARG, add_ref(as_pocket(root_slot(RS_ROOT_SPACE))));
        op([] { prim_table(); });
        EXPECT_EQ(shape(R()), U({1, 1}));
        // The item is the namespace pocket itself, held by reference and not copied. The root slot
        // is read again here instead of being kept from before the call.
        EXPECT_EQ(item(R(), 0), as_pocket(root_slot(RS_ROOT_SPACE)));
    });
}

TEST(Ravel, AxisFormsMergeAdjacentAxesOrAddAUnitAxis) {
    both_ways([] {
        // A run of whole axes merges them, as 2 3 turns 2 3 4 into 2 12, while one whole axis
        // changes nothing. A fraction adds an extent of 1 between its neighbours: 3.5 gives 2 3 4
        // 1. An empty axis adds one at the end.
        struct { pocket* (*arg)(); pocket* (*axis)(); int io; U shape; } cases[] = {
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return vec(ET_INT8, {2, 3}); }, 1, {2, 12}},
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return vec(ET_INT8, {1, 2}); }, 1, {6, 4}},
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return vec(ET_INT8, {0, 1}); }, 0, {6, 4}},
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return vec(ET_INT8, {1, 2, 3}); }, 1, {24}},
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return int_scalar_from_i64(2); }, 1, {2, 3, 4}},
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return float_scalar(3.5); }, 1, {2, 3, 4, 1}},
            {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return float_scalar(-0.5); }, 0, {1, 2, 3, 4}},
            {[] { return iota(24); }, [] { return float_scalar(0.5); }, 1, {1, 24}},
            {[] { return iota(24); }, [] { return float_scalar(1.5); }, 1, {24, 1}},
            {[] { return iota(24); }, [] { return add_ref(shared_empty_numeric()); }, 1, {24, 1}},
        };
        for (auto& c : cases) {
            set_io(c.io);
            put(REG_RARG, c.arg());
            set_axis(c.axis());
            op([] { prim_ravel(); });
            EXPECT_EQ(shape(R()), c.shape);
            // Only the shape may differ; the elements keep their order through each form of the
            // axis.
            EXPECT_EQ(values(R()), up_to(24));
            clear_registers();
        }
        set_io(1);
        put(REG_RARG, int_scalar_from_i64(5));
        set_axis(float_scalar(0.5));
        op([] { prim_ravel(); });
        // Between the axes of a scalar there is one place only, so 0.5 turns it into a one-element
        // vector.
        EXPECT_EQ(shape(R()), U({1}));
        put(REG_RARG, empty_of(vec(ET_CHAR8, {' '})));
        set_axis(add_ref(shared_empty_numeric()));
        op([] { prim_ravel(); });
        // The unit axis is added even to an empty vector, 0 to 0 1, and the prototype has to come
        // along.
        EXPECT_EQ(shape(R()), U({0, 1}));
        EXPECT_EQ(values(item(R(), 0)), V({' '}));
    });
    fresh_workspace();
    // Axes 1 3 leave a gap and 3 2 run backwards, so neither merges. A vector accepts 0.5 and 1.5
    // but not -0.5, and a scalar not even 1.5. Whole axis 4 of a rank 3 array is refused by a
    // different source, "op", and a unit axis on fifteen axes exceeds the rank limit.
    struct { pocket* (*arg)(); pocket* (*axis)(); uint32_t en; const char* source; uint32_t line; int32_t message; } bad[] = {
        {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return vec(ET_INT8, {1, 3}); }, ERR_INDEX, "ravel", 86, 43},
        {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return vec(ET_INT8, {3, 2}); }, ERR_INDEX, "ravel", 86, 43},
        {[] { return iota(3); }, [] { return float_scalar(-0.5); }, ERR_INDEX, "ravel", 69, 43},
        {[] { return int_scalar_from_i64(5); }, [] { return float_scalar(1.5); }, ERR_INDEX, "ravel", 69, 43},
        {[] { return shaped(iota(24), {2, 3, 4}); }, [] { return int_scalar_from_i64(4); }, ERR_RANK, "op", 1356, 43},
        {[] { return pocket_alloc_shaped(ET_INT8, 15, U(15, 1).data()); }, [] { return add_ref(shared_empty_numeric()); },
         ERR_LIMIT, "ravel", 33, 46},
    };
    for (auto& c : bad) {
        put(REG_RARG, c.arg());
        set_axis(c.axis());
        failure f = fails([] { prim_ravel(); });
        EXPECT_EQ(f.en, c.en) << c.line;
        EXPECT_STREQ(f.source, c.source);
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.message, c.message);
        clear_registers();
    }
    // Run after the last failing row, so a reference lost on any of these error paths shows up
    // here.
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace

}  // namespace catenate_test
