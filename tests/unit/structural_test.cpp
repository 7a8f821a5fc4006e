// Shape, reshape and tally, prototypes and fills, the index generator and the
// assignment driver, called on the registers directly; the main paths also
// run with every pocket moved at each allocation, and every test ends with
// the heap check (reference counts included).
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "structural.h"
#include "test_support.h"

namespace structural_test {

namespace {

using test_support::fresh_workspace;
using test_support::put;
using test_support::R;
using test_support::count;
using test_support::shape;
using test_support::nest;
using test_support::item;
using test_support::values;
using test_support::V;
using test_support::failure;
using test_support::dmx;
using test_support::fails;
using test_support::relocating;
using test_support::op;

void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
}

using test_support::vec;
pocket* ints(std::initializer_list<double> xs) { return vec(ET_INT8, xs); }
pocket* scalar(int v) { return int_scalar_from_i64(v); }
pocket* chars(const char* s) { return narrow_string_array(s); }
pocket* shaped(pocket* p, std::initializer_list<uint64_t> shape) {
    // a vector's data seen as an array of this shape (same count)
    pocket* q = pocket_alloc_shaped(pocket_type(p), unsigned(shape.size()), shape.begin());
    uint64_t n = pocket_shape(p)[0];
    if (pocket_type(p) == ET_NESTED) {
        for (uint64_t i = 0; i < n; i++)
            static_cast<word*>(pocket_data(q))[i] = as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(p))[i])));
    } else {
        memcpy(pocket_data(q), pocket_data(p), pocket_type(p) == ET_BOOLEAN ? (n + 7) / 8 : n * element_type_table[pocket_type(p)].bytes);
    }
    word w = as_word(p);
    _relpref(&w);
    return q;
}


// The elements of a simple array as numbers (characters as their codes).

#define EXPECT_FAILS(stmt, en_, src_, line_, msg_)                                  \
    do {                                                                          \
        failure f_ = fails([&] { stmt; });                                        \
        EXPECT_EQ(f_.en, uint32_t(en_)) << #stmt;                                 \
        EXPECT_STREQ(f_.source, src_) << #stmt;                                   \
        EXPECT_EQ(f_.line, uint32_t(line_)) << #stmt;                             \
        EXPECT_EQ(f_.message, int32_t(msg_)) << #stmt;                            \
    } while (0)

// Runs body twice: as it is, and with every pocket moved and the heap
// checked at each allocation of the operations under test (run through
// `op`; the test's own inputs are built without it).
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

using test_support::set_io;

// ===================== shape and tally =====================

TEST(Shape, SharedConstantsNewVectorsAndWideExtents) {
    both_ways([] {
        struct { pocket* (*make)(); int shared; } cases[] = {
            {[] { return scalar(5); }, SC_ZILDE},
            {[] { return chars("ab"); }, SC_VECTOR_2},
            {[] { return ints({}); }, SC_VECTOR_0},
            {[] { return chars("a"); }, SC_VECTOR_1},
        };
        for (auto& c : cases) {
            put(REG_RARG, c.make());
            op([] { shape_of(); });
            EXPECT_EQ(R(), shared_constant(c.shared));
        }
        put(REG_RARG, ints({1, 2, 3}));
        op([] { shape_of(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_INT32));
        EXPECT_EQ(values(R()), V({3}));
        put(REG_RARG, shaped(ints({1, 2, 3, 4, 5, 6}), {2, 1, 3}));
        op([] { shape_of(); });
        EXPECT_EQ(values(R()), V({2, 1, 3}));
    });
    // an extent above 2^31-1 makes the shape float64 (only the shape is read)
    fresh_workspace();
    put(REG_RARG, pocket_alloc(ET_BOOLEAN, 2, 1));
    as_pocket(Rarg.pocket)->w[0] = 1;
    as_pocket(Rarg.pocket)->w[1] = 3000000000ull;
    op([] { shape_of(); });
    as_pocket(Rarg.pocket)->w[1] = 1;
    EXPECT_EQ(pocket_type(R()), unsigned(ET_FLOAT64));
    EXPECT_EQ(values(R()), V({1, 3000000000.0}));
    // a selective-assignment reference has no shape
    clear_registers();
    put(REG_RARG, pocket_alloc(ET_INT8, 0, 1));
    as_pocket(Rarg.pocket)->flags = (as_pocket(Rarg.pocket)->flags & ~uint64_t(0xF)) | KIND_ASSIGN_REF;
    EXPECT_FAILS(shape_of(), ERR_SYNTAX, "mixed", 342, 0);
}

TEST(Tally, OfArraysNamespacesAndEachItem) {
    both_ways([] {
        struct { pocket* arg; double tally; } cases[] = {
            {scalar(5), 1}, {chars("abc"), 3}, {shaped(ints({1, 2, 3, 4, 5, 6}), {2, 3}), 2},
            {add_ref(as_pocket(root_slot(RS_ROOT_SPACE))), 1},
        };
        for (auto& c : cases) {
            put(REG_RARG, c.arg);
            op([] { prim_tally(); });
            EXPECT_EQ(pocket_rank(R()), 0u);
            EXPECT_EQ(values(R()), V({c.tally}));
        }
        put(REG_RARG, shaped(chars("abcdefghijkl"), {3, 4}));
        op([] { tally_each(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{3, 4}));
        EXPECT_EQ(values(R()), std::vector<double>(12, 1));
        put(REG_RARG, nest({ints({1, 2, 3}), ints({4, 5}), scalar(7)}));
        op([] { tally_each(); });
        EXPECT_EQ(values(R()), V({3, 2, 1}));
    });
    fresh_workspace();
    pocket* big = scalar_from_count(3000000000ull);
    EXPECT_EQ(pocket_type(big), unsigned(ET_FLOAT64));
    EXPECT_TRUE(big->flags & FLAG_SQUEEZED);
    word w = as_word(big);
    _relpref(&w);
}

// ===================== reshape =====================

void reshape(pocket* left, pocket* right) {
    put(REG_LARG, left);
    put(REG_RARG, right);
    op([] { reshape_handler(); });
}

TEST(Reshape, EmptyResultsAndTheSharedConstants) {
    both_ways([] {
        reshape(scalar(0), ints({1, 2, 3}));
        EXPECT_EQ(R(), shared_constant(SC_ZILDE));
        reshape(scalar(0), chars("abc"));
        EXPECT_EQ(R(), shared_constant(SC_EMPTY_CHAR));
        reshape(ints({0, 3}), chars("abc"));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{0, 3}));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_WCHAR8));
        // an empty nested result keeps its prototype
        reshape(scalar(0), nest({chars("abc"), ints({1})}));
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{0}));
        EXPECT_EQ(values(item(R(), 0)), V({' ', ' ', ' '}));
        // a scalar result from the first item, or from the fill
        reshape(ints({}), ints({1, 2, 3}));
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(values(R()), V({1}));
        reshape(ints({}), ints({}));
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(values(R()), V({0}));
        // from the shared 0 and 1: Boolean, whole bytes of zeros or ones
        reshape(scalar(5), ints({}));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN));
        EXPECT_EQ(values(R()), V({0, 0, 0, 0, 0}));
        reshape(scalar(9), add_ref(shared_one()));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN));
        EXPECT_EQ(static_cast<uint8_t*>(pocket_data(R()))[0], 0xFF);
        EXPECT_EQ(static_cast<uint8_t*>(pocket_data(R()))[1], 0xFF);
    });
}

TEST(Reshape, CyclingByWordFillAndByDoublingInEveryWidth) {
    both_ways([] {
        struct { pocket* (*left)(); pocket* (*right)(); std::vector<double> want; } cases[] = {
            {[] { return scalar(7); }, [] { return ints({1, 2, 3}); }, {1, 2, 3, 1, 2, 3, 1}},
            {[] { return scalar(5); }, [] { return chars("ab"); }, {'a', 'b', 'a', 'b', 'a'}},
            {[] { return scalar(5); }, [] { return vec(ET_INT16, {1000, -2}); }, {1000, -2, 1000, -2, 1000}},
            {[] { return scalar(3); }, [] { return vec(ET_FLOAT64, {1.5}); }, {1.5, 1.5, 1.5}},
            {[] { return scalar(5); }, [] { return vec(ET_FLOAT64, {1.5, 2.5}); }, {1.5, 2.5, 1.5, 2.5, 1.5}},
            {[] { return scalar(11); }, [] { return vec(ET_BOOLEAN, {1, 0, 1}); }, {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}},
            {[] { return scalar(20); }, [] { return vec(ET_BOOLEAN, {1, 0, 0, 0, 0, 0, 0, 1}); },
             {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
            // the argument is squeezed before it is cycled
            {[] { return scalar(4); }, [] { return vec(ET_INT32, {3, 4}); }, {3, 4, 3, 4}},
            {[] { return ints({2, 2}); }, [] { return ints({1, 2, 3, 4, 5}); }, {1, 2, 3, 4}},
        };
        for (auto& c : cases) {
            reshape(c.left(), c.right());
            EXPECT_EQ(values(R()), c.want);
        }
        reshape(scalar(100), ints({1, 2, 3, 4, 5, 6, 7}));
        std::vector<double> want;
        for (int i = 0; i < 100; i++) want.push_back(i % 7 + 1);
        EXPECT_EQ(values(R()), want);
        EXPECT_EQ(pocket_type(R()), unsigned(ET_INT8));
    });
}

TEST(Reshape, NestedItemsAreSharedAndNormalised) {
    both_ways([] {
        pocket* box = pocket_alloc(ET_NESTED, 0, 1);
        box->w[0] = as_word(chars("xy"));
        reshape(ints({2, 3}), box);
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{2, 3}));
        for (int i = 1; i < 6; i++) EXPECT_EQ(item(R(), i), item(R(), 0));
        EXPECT_EQ(item(R(), 0)->ref_count, 7u) << "the box and six items";
        reshape(ints({1, 2}), nest({ints({1, 2}), scalar(3)}));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        // 1⍴3,⊂1 2 loses its only nested item: a simple vector
        reshape(scalar(1), nest({scalar(3), ints({1, 2})}));
        EXPECT_EQ(pocket_kind_of(R()), unsigned(KIND_SIMPLE_ARRAY));
        EXPECT_EQ(values(R()), V({3}));
        // a namespace reshaped: an array of references to it
        reshape(scalar(2), add_ref(as_pocket(root_slot(RS_ROOT_SPACE))));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(item(R(), 0), as_pocket(root_slot(RS_ROOT_SPACE)));
        reshape(ints({}), add_ref(as_pocket(root_slot(RS_ROOT_SPACE))));
        EXPECT_EQ(R(), as_pocket(root_slot(RS_ROOT_SPACE)));
    });
}

TEST(Reshape, LeftArgumentErrors) {
    fresh_workspace();
    EXPECT_FAILS(reshape(scalar(-1), scalar(3)), ERR_DOMAIN, "acc", 129, 0);
    EXPECT_FAILS(reshape(vec(ET_FLOAT64, {1.5}), scalar(3)), ERR_DOMAIN, "acc", 129, 0);
    EXPECT_FAILS(reshape(shaped(ints({1, 2, 3, 4}), {2, 2}), scalar(3)), ERR_RANK, "mixed", 2831, 0);
    pocket* sixteen = pocket_alloc(ET_INT8, 1, 16);
    memset(pocket_data(sixteen), 1, 16);
    EXPECT_FAILS(reshape(sixteen, scalar(3)), ERR_LIMIT, "mixed", 2833, 46);
    EXPECT_FAILS(reshape(vec(ET_INT32, {1 << 30, 1 << 30, 1 << 30}), scalar(3)), ERR_LIMIT, "pockutil", 355, 0);
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ===================== prototypes and fills =====================

TEST(Prototype, FillsOfSimpleAndNestedArrays) {
    both_ways([] {
        put(REG_RARG, ints({1, 2}));
        int flag = 1;
        op([&] { flag = fill_element(); });
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(R(), shared_zero()) << "the fill of numbers is the scalar 0 itself";
        put(REG_RARG, chars("ab"));
        op([] { fill_element(); });
        EXPECT_EQ(R(), shared_constant(SC_BLANK));
        // vector of vectors: an enclosed vector of zeros
        put(REG_RARG, nest({ints({5, 6, 7}), ints({8})}));
        op([] { fill_element(); });
        ASSERT_EQ(pocket_rank(R()), 0u);
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(values(item(R(), 0)), V({0, 0, 0}));
        // a character matrix first: a wchar8 blank matrix of its shape
        put(REG_RARG, nest({shaped(chars("abcdef"), {2, 3}), scalar(1)}));
        op([] { array_prototype(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_WCHAR8));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{2, 3}));
        EXPECT_EQ(values(R()), std::vector<double>(6, ' '));
        // numbers and characters nested: zeros and blanks of the same structure,
        // the argument itself untouched
        put(REG_RARG, nest({nest({ints({1, 2}), chars("xyz")}), scalar(1)}));
        op([] { array_prototype(); });
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(pocket_type(item(R(), 0)), unsigned(ET_BOOLEAN));
        EXPECT_EQ(values(item(R(), 0)), V({0, 0}));
        EXPECT_EQ(values(item(R(), 1)), V({' ', ' ', ' '}));
        EXPECT_EQ(values(item(item(as_pocket(Rarg.pocket), 0), 1)), V({'x', 'y', 'z'}));
        // an empty nested array: from its stored prototype
        pocket* e = nest({ints({4, 4})});
        e->w[0] = 0;
        put(REG_RARG, e);
        op([] { array_prototype(); });
        EXPECT_EQ(values(R()), V({0, 0}));
    });
}

TEST(Prototype, EnclosureOfScalarsEmptiesAndArrays) {
    both_ways([] {
        put(REG_RARG, scalar(3));
        op([] { enclose_array(); });
        EXPECT_EQ(values(R()), V({3}));
        EXPECT_EQ(Rarg.pocket, 0u);
        put(REG_RARG, add_ref(shared_empty_numeric()));
        op([] { enclose_array(); });
        EXPECT_EQ(R(), shared_constant(SC_ENCLOSED_ZILDE));
        put(REG_RARG, add_ref(shared_empty_char()));
        op([] { enclose_array(); });
        EXPECT_EQ(R(), shared_constant(SC_ENCLOSED_EMPTY_CHAR));
        put(REG_RARG, ints({1, 2}));
        op([] { enclose_array(); });
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(values(item(R(), 0)), V({1, 2}));
    });
    // a class marker in a fill is refused in mode 0
    fresh_workspace();
    EXPECT_FAILS(prototype_finish(1, PROTO_REFUSE), ERR_NONCE, "mixed", 2248, 0);
}

// ===================== index generator =====================

void iota(pocket* arg) {
    put(REG_RARG, arg);
    op([] { index_generator(); });
}

TEST(IndexGenerator, NarrowestTypesInBothOrigins) {
    both_ways([] {
        struct { int io; double n; unsigned type; } cases[] = {
            {1, 127, ET_INT8}, {1, 128, ET_INT16}, {0, 128, ET_INT8},
            {0, 32768, ET_INT16}, {1, 32768, ET_INT32},
        };
        for (auto& c : cases) {
            set_io(c.io);
            iota(scalar(int(c.n)));
            EXPECT_EQ(pocket_type(R()), c.type) << c.n << " " << c.io;
            std::vector<double> v = values(R());
            EXPECT_EQ(v.front(), c.io);
            EXPECT_EQ(v.back(), c.n - 1 + c.io);
        }
        set_io(1);
        iota(ints({5}));
        EXPECT_EQ(values(R()), V({1, 2, 3, 4, 5}));
        iota(scalar(0));
        EXPECT_EQ(R(), shared_empty_numeric());
    });
}

TEST(IndexGenerator, ArraysOfIndexVectors) {
    both_ways([] {
        set_io(1);
        iota(ints({2, 3}));
        ASSERT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{2, 3}));
        std::vector<std::vector<double>> want = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
        for (int i = 0; i < 6; i++) {
            if (!relocating) {
                EXPECT_EQ(pocket_type(item(R(), i)), unsigned(ET_INT32));
            }
            EXPECT_EQ(values(item(R(), i)), want[i]);
            EXPECT_EQ(item(R(), i)->ref_count, 1u) << "items are distinct pockets";
        }
        iota(ints({0, 3}));
        EXPECT_EQ(shape(R()), (std::vector<uint64_t>{0, 3}));
        EXPECT_EQ(values(item(R(), 0)), V({0, 0})) << "the prototype";
        set_io(0);
        iota(ints({1, 1, 2}));
        EXPECT_EQ(values(item(R(), 1)), V({0, 0, 1}));
    });
}

TEST(IndexGenerator, EmptyVectorByStartupSettingAndErrors) {
    fresh_workspace();
    int saved = compat_5977;
    set_io(0);
    compat_5977 = 0;
    iota(ints({}));
    EXPECT_EQ(R(), shared_zero());
    compat_5977 = 1;
    iota(ints({}));
    EXPECT_EQ(R(), shared_constant(SC_ENCLOSED_ZILDE));
    compat_5977 = 2;
    EXPECT_FAILS(iota(ints({})), ERR_DOMAIN, "mixed", 764, 50);
    compat_5977 = saved;
    EXPECT_FAILS(iota(scalar(-1)), ERR_DOMAIN, "acc", 129, 0);
    EXPECT_FAILS(iota(vec(ET_FLOAT64, {2.5})), ERR_DOMAIN, "acc", 129, 0);
    EXPECT_FAILS(iota(chars("a")), ERR_DOMAIN, "acc", 129, 0);
    EXPECT_FAILS(iota(shaped(ints({1, 1, 1, 1}), {2, 2})), ERR_RANK, "mixed", 751, 0);
    pocket* sixteen = pocket_alloc(ET_INT8, 1, 16);
    memset(pocket_data(sixteen), 1, 16);
    EXPECT_FAILS(iota(sixteen), ERR_LIMIT, "mixed", 747, 46);
    EXPECT_FAILS(iota(nest({ints({1, 2})})), ERR_DOMAIN, "mixed", 740, 0);
    clear_registers();
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ===================== assignment =====================

pocket* name_node(const char* name) {
    pocket* n = symbol_lookup(name, strlen(name), ET_CHAR8, new_symbol_node, 0);
    return n;
}
pocket* value_of(const char* name) { return as_pocket(sn_value(name_node(name))); }
pocket* target(const char* name) { return add_ref(name_node(name)); }

void assign(pocket* t, pocket* v, bool wanted = true) {
    value_wanted_flag = wanted;
    put(REG_LARG, t);
    put(REG_RARG, v);
    op([] { assign_handler(); });
}

TEST(Assignment, NamesAndNameLists) {
    both_ways([] {
        assign(target("A"), ints({1, 2}));
        EXPECT_EQ(sn_class(name_node("A")), unsigned(NC_VARIABLE));
        EXPECT_EQ(values(value_of("A")), V({1, 2}));
        EXPECT_EQ(R(), value_of("A")) << "the value of an assignment is its right argument";
        EXPECT_EQ(Larg.pocket, 0u);
        EXPECT_EQ(Rarg.pocket, 0u);
        assign(target("A"), chars("new"), false);
        EXPECT_EQ(values(value_of("A")), V({'n', 'e', 'w'}));
        EXPECT_EQ(Rslt.pocket, 0u) << "released when not wanted";
        // (A B C)←1 2 3 and (A B C)←5
        assign(nest({target("A"), target("B"), target("C")}), ints({1, 2, 3}));
        EXPECT_EQ(values(value_of("A")), V({1}));
        EXPECT_EQ(values(value_of("C")), V({3}));
        EXPECT_EQ(values(R()), V({1, 2, 3})) << "the whole value";
        assign(nest({target("A"), target("B"), target("C")}), scalar(5));
        EXPECT_EQ(values(value_of("B")), V({5}));
        // (A (B C))←1 (2 3)
        assign(nest({target("A"), nest({target("B"), target("C")})}), nest({scalar(1), ints({2, 3})}));
        EXPECT_EQ(values(value_of("A")), V({1}));
        EXPECT_EQ(values(value_of("B")), V({2}));
        EXPECT_EQ(values(value_of("C")), V({3}));
        EXPECT_EQ(si_frame_count, 1) << "the strand frames are gone";
        // a namespace to a new name, then an array over it
        assign(target("N"), add_ref(as_pocket(root_slot(RS_ROOT_SPACE))));
        EXPECT_EQ(sn_class(name_node("N")), unsigned(NC_NAMESPACE));
        assign(target("N"), scalar(4));
        EXPECT_EQ(sn_class(name_node("N")), unsigned(NC_VARIABLE));
    });
}

TEST(Assignment, NameClassAndLengthErrors) {
    fresh_workspace();
    pocket* f = name_node("F");
    sn_set_class(f, NC_FUNCTION);
    EXPECT_FAILS(assign(target("F"), scalar(3)), ERR_SYNTAX, "iass", 609, 6);
    function_value_flag = 1;
    assign(target("V"), scalar(3), false);  // the flag is taken by the store: V becomes a function
    EXPECT_EQ(sn_class(name_node("V")), unsigned(NC_FUNCTION));
    assign(target("W"), scalar(1));
    function_value_flag = 1;
    EXPECT_FAILS(assign(target("W"), scalar(3)), ERR_SYNTAX, "iass", 517, 6);
    function_value_flag = 1;
    EXPECT_FAILS(assign(nest({target("A"), target("B")}), ints({1, 2})), ERR_SYNTAX, "iass", 153, 0);
    function_value_flag = 0;
    EXPECT_FAILS(assign(nest({target("A")}), ints({1, 2})), ERR_LENGTH, "iass", 160, 0);
    EXPECT_FAILS(assign(nest({target("A"), target("B")}), ints({1, 2, 3})), ERR_LENGTH, "arith", 86, 0);
    EXPECT_FAILS(assign(scalar(1), scalar(2)), ERR_SYNTAX, "iass", 448, 0);
    clear_registers();
    EXPECT_EQ(si_frame_count, 1);
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace

}  // namespace structural_test

#undef EXPECT_FAILS
