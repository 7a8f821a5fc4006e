// Enclose with an axis, first, mix, split, partitioned enclose and partition,
// called on the registers directly (the session cannot give a bracket axis
// yet). The main paths also run with every pocket moved at each allocation,
// and each ends with the heap check, reference counts included.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <initializer_list>
#include <vector>
#include "accessor.h"
#include "enclose.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "sysvars.h"
#include "test_support.h"

namespace enclose_test {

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

void put_axis(pocket* p) {
    release_slot(&axis_register);
    axis_register = as_word(p);
}
void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
    release_slot(&axis_register);
}

using test_support::vec;
pocket* ints(std::initializer_list<double> xs) { return vec(ET_INT8, xs); }
pocket* bits(std::initializer_list<double> xs) { return vec(ET_BOOLEAN, xs); }
pocket* chars(const char* s) { return narrow_string_array(s); }
// 1 2 3 … n of int8 as an array of the given shape.
pocket* iota_shaped(std::initializer_list<uint64_t> shape) {
    uint64_t n = shape_product_checked(unsigned(shape.size()), shape.begin());
    pocket* q = pocket_alloc_shaped(ET_INT8, unsigned(shape.size()), shape.begin());
    for (uint64_t i = 0; i < n; i++) static_cast<int8_t*>(pocket_data(q))[i] = int8_t(i + 1);
    return q;
}
pocket* empty_nested(pocket* prototype) {
    pocket* p = pocket_alloc(ET_NESTED, 1, 1);
    p->w[0] = 0;
    static_cast<word*>(pocket_data(p))[0] = as_word(prototype);
    return p;
}

std::vector<uint64_t> S(std::initializer_list<uint64_t> xs) { return xs; }

struct error_case {
    const char* what;
    void (*run)();
    uint32_t en;
    const char* source;
    uint32_t line;
    int32_t message;
};
void expect_errors(std::initializer_list<error_case> cases) {
    for (const error_case& c : cases) {
        fresh_workspace();
        failure f = fails(c.run);
        EXPECT_EQ(f.en, c.en) << c.what;
        EXPECT_STREQ(f.source, c.source) << c.what;
        EXPECT_EQ(f.line, c.line) << c.what;
        EXPECT_EQ(f.message, c.message) << c.what;
        clear_registers();
    }
}

template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { fresh_workspace(); }, [] { clear_registers(); }, body);
}

void set_ml(int ml) {
    release_register(Rarg);
    Rarg.pocket = as_word(int_scalar_from_i64(ml));
    sysvar_assign(SV_ML);
    release_register(Rarg);
}

void mix(pocket* arg, pocket* axis = nullptr) {
    put(REG_RARG, arg);
    if (axis) put_axis(axis);
    op([] { mix_nested(PROTO_INSTANTIATE); });
}

// ===================== mix =====================

TEST(Mix, PaddingTypesAndShapes) {
    both_ways([] {
        struct {
            pocket* (*make)();
            unsigned type;
            std::vector<uint64_t> shape;
            std::vector<double> values;
        } cases[] = {
            // short items padded with zeros, characters with blanks
            {[] { return nest({ints({1, 2}), ints({3, 4, 5})}); }, ET_INT8, {2, 3}, {1, 2, 0, 3, 4, 5}},
            {[] { return nest({chars("ab"), chars("cde")}); }, ET_WCHAR8, {2, 3}, {'a', 'b', ' ', 'c', 'd', 'e'}},
            // a scalar item is its value followed by fill
            {[] { return nest({int_scalar_from_i64(1), ints({2, 3})}); }, ET_INT8, {2, 2}, {1, 0, 2, 3}},
            // items of lower rank gain leading axes of 1
            {[] {
                 pocket* m = iota_shaped({2, 2});
                 return nest({ints({1, 2}), m});
             },
             ET_INT8, {2, 2, 2}, {1, 2, 0, 0, 1, 2, 3, 4}},
            // types combine: Boolean with float
            {[] { return nest({bits({1, 0}), vec(ET_FLOAT64, {2.5, 3})}); }, ET_FLOAT64, {2, 2}, {1, 0, 2.5, 3}},
            // equal items need no padding; a matrix of them keeps its shape in front
            {[] {
                 pocket* p = pocket_alloc(ET_NESTED, 2, 2);
                 p->w[0] = 1, p->w[1] = 2;
                 static_cast<word*>(pocket_data(p))[0] = as_word(ints({1, 2}));
                 static_cast<word*>(pocket_data(p))[1] = as_word(ints({3, 4}));
                 return p;
             },
             ET_INT8, {1, 2, 2}, {1, 2, 3, 4}},
            // an empty nested vector: its prototype's shape with 0 in front
            {[] { return empty_nested(ints({0, 0, 0})); }, ET_INT8, {0, 3}, {}},
        };
        for (auto& c : cases) {
            mix(c.make());
            EXPECT_EQ(pocket_type(R()), c.type);
            EXPECT_EQ(shape(R()), c.shape);
            EXPECT_EQ(values(R()), c.values);
        }
        // numbers meeting characters give a nested matrix of scalars
        mix(nest({ints({1, 2}), chars("ab")}));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(shape(R()), S({2, 2}));
        EXPECT_EQ(values(item(R(), 2)), V({'a'}));
        // nested items are padded with their own fill and shared, not copied
        mix(nest({nest({ints({7, 8})}), nest({ints({1}), ints({2})})}));
        EXPECT_EQ(shape(R()), S({2, 2}));
        EXPECT_EQ(values(item(R(), 0)), V({7, 8}));
        EXPECT_EQ(values(item(R(), 1)), V({0, 0}));
        EXPECT_EQ(values(item(R(), 3)), V({2}));
        // a simple argument is itself
        mix(ints({4, 5}));
        EXPECT_EQ(values(R()), V({4, 5}));
        EXPECT_EQ(Rarg.pocket, 0u);
    });
}

TEST(Mix, BooleanPaddingIgnoresStaleBitsAndArgumentsStayUntouched) {
    both_ways([] {
        // the short item's storage holds set bits past its end
        pocket* shortbits = bits({1, 0, 1, 1, 1, 1, 1, 1});
        shortbits->w[0] = 2;
        pocket* arg = nest({shortbits, bits({0, 1, 1, 0, 1})});
        put(REG_LARG, add_ref(arg));  // the user still sees the argument
        mix(arg);
        EXPECT_EQ(pocket_type(R()), unsigned(ET_BOOLEAN));
        EXPECT_EQ(values(R()), V({1, 0, 0, 0, 0, 0, 1, 1, 0, 1}));
        EXPECT_EQ(count(item(as_pocket(Larg.pocket), 0)), 2u);
        EXPECT_EQ(pocket_type(item(as_pocket(Larg.pocket), 1)), unsigned(ET_BOOLEAN));
    });
}

TEST(Mix, AxisForms) {
    both_ways([] {
        // ⎕IO 1: [0.5] puts the item axis first (the laminate fast path)
        mix(nest({ints({1, 2, 3}), ints({4, 5, 6})}), float_scalar(0.5));
        EXPECT_EQ(shape(R()), S({3, 2}));
        EXPECT_EQ(values(R()), V({1, 4, 2, 5, 3, 6}));
        EXPECT_EQ(axis_register, 0u);
        // [1.5] keeps it last
        mix(nest({ints({1, 2, 3}), ints({4, 5, 6})}), float_scalar(1.5));
        EXPECT_EQ(shape(R()), S({2, 3}));
        EXPECT_EQ(values(R()), V({1, 2, 3, 4, 5, 6}));
        // padded items through the general path, then reordered
        mix(nest({ints({1, 2}), ints({3, 4, 5})}), float_scalar(0.5));
        EXPECT_EQ(shape(R()), S({3, 2}));
        EXPECT_EQ(values(R()), V({1, 3, 2, 4, 0, 5}));
        // ⎕ML 3: a whole-number axis names the item axis position
        set_ml(3);
        mix(nest({ints({1, 2, 3}), ints({4, 5, 6})}), int_scalar_from_i64(1));
        EXPECT_EQ(shape(R()), S({3, 2}));
        EXPECT_EQ(values(R()), V({1, 4, 2, 5, 3, 6}));
        // and a vector gives each item axis its place: a matrix of vectors
        pocket* m = pocket_alloc(ET_NESTED, 2, 2);
        m->w[0] = 1, m->w[1] = 2;
        static_cast<word*>(pocket_data(m))[0] = as_word(ints({1, 2, 3}));
        static_cast<word*>(pocket_data(m))[1] = as_word(ints({4, 5, 6}));
        mix(m, ints({2}));
        EXPECT_EQ(shape(R()), S({1, 3, 2}));
        EXPECT_EQ(values(R()), V({1, 4, 2, 5, 3, 6}));
    });
    expect_errors({
        {"whole axis below ⎕ML 2", [] { mix(nest({ints({1}), ints({2})}), int_scalar_from_i64(1)); }, ERR_INDEX, "mixed", 2324, 43},
        {"axis past the argument", [] { mix(nest({ints({1}), ints({2})}), float_scalar(2.5)); }, ERR_INDEX, "mixed", 2336, 43},
        {"axis matrix", [] {
             pocket* a = pocket_alloc_shaped(ET_FLOAT64, 2, S({1, 1}).data());
             static_cast<double*>(pocket_data(a))[0] = 0.5;
             mix(nest({ints({1}), ints({2})}), a);
         }, ERR_RANK, "mixed", 2314, 0},
        {"axis vector below ⎕ML 2", [] { mix(nest({ints({1}), ints({2})}), ints({1, 2})); }, ERR_LENGTH, "mixed", 2380, 0},
        {"axis vector of the wrong length", [] { set_ml(2); mix(nest({ints({1}), ints({2})}), ints({1, 2})); }, ERR_LENGTH, "mixed", 2349, 0},
        {"axis vector repeated", [] {
             set_ml(2);
             pocket* m = pocket_alloc(ET_NESTED, 1, 1);
             m->w[0] = 1;
             static_cast<word*>(pocket_data(m))[0] = as_word(iota_shaped({2, 2}));
             mix(m, ints({2, 2}));
         }, ERR_INDEX, "mixed", 2366, 43},
        {"result rank 16", [] {
             uint64_t ones[15];  // no destructor: the error jumps over this frame
             for (uint64_t& o : ones) o = 1;
             pocket* deep = pocket_alloc_shaped(ET_INT8, 15, ones);
             mix(nest({deep, ints({1})}));
         }, ERR_LIMIT, "mixed", 2091, 46},
    });
}

// ===================== enclose with an axis, split =====================

void enclose_on(pocket* arg, pocket* axis) {
    put(REG_RARG, arg);
    put_axis(axis);
    op([] { enclose_handler(); });
}

TEST(EncloseAxis, CellsAlongChosenAxes) {
    both_ways([] {
        // ⊂[2] gives the rows, ⊂[1] the columns
        enclose_on(iota_shaped({2, 3}), ints({2}));
        EXPECT_EQ(shape(R()), S({2}));
        EXPECT_EQ(values(item(R(), 1)), V({4, 5, 6}));
        enclose_on(iota_shaped({2, 3}), ints({1}));
        EXPECT_EQ(shape(R()), S({3}));
        EXPECT_EQ(values(item(R(), 2)), V({3, 6}));
        // both axes: the whole matrix, or its transpose when listed backwards
        enclose_on(iota_shaped({2, 3}), ints({1, 2}));
        EXPECT_EQ(pocket_rank(R()), 0u);
        EXPECT_EQ(shape(item(R(), 0)), S({2, 3}));
        enclose_on(iota_shaped({2, 3}), ints({2, 1}));
        EXPECT_EQ(shape(item(R(), 0)), S({3, 2}));
        EXPECT_EQ(values(item(R(), 0)), V({1, 4, 2, 5, 3, 6}));
        // a leading transposition with a natural tail: ⊂[3 1] of 2 2 3
        enclose_on(iota_shaped({2, 2, 3}), ints({1, 3}));
        EXPECT_EQ(shape(R()), S({2}));
        EXPECT_EQ(shape(item(R(), 1)), S({2, 3}));
        EXPECT_EQ(values(item(R(), 1)), V({4, 5, 6, 10, 11, 12}));
        // no axes: a simple array is itself, a nested one has each item enclosed
        enclose_on(iota_shaped({2, 3}), add_ref(shared_empty_numeric()));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_INT8));
        EXPECT_EQ(shape(R()), S({2, 3}));
        enclose_on(nest({ints({1, 2}), int_scalar_from_i64(3)}), add_ref(shared_empty_numeric()));
        EXPECT_EQ(pocket_type(R()), unsigned(ET_NESTED));
        EXPECT_EQ(pocket_rank(item(R(), 0)), 0u);
        EXPECT_EQ(values(item(item(R(), 0), 0)), V({1, 2}));
        EXPECT_EQ(values(item(R(), 1)), V({3}));
        // Boolean cells of 5 bits keep their bit offsets
        pocket* b = pocket_alloc_shaped(ET_BOOLEAN, 2, S({3, 5}).data());
        memset(pocket_data(b), 0, 2);
        static_cast<uint8_t*>(pocket_data(b))[0] = 0b10011011;  // 10011 01100 111..
        static_cast<uint8_t*>(pocket_data(b))[1] = 0b00111000;
        enclose_on(b, ints({2}));
        EXPECT_EQ(values(item(R(), 0)), V({1, 0, 0, 1, 1}));
        EXPECT_EQ(values(item(R(), 1)), V({0, 1, 1, 0, 0}));
        EXPECT_EQ(values(item(R(), 2)), V({1, 1, 1, 0, 0}));
    });
}

TEST(EncloseAxis, EmptyArgumentsAndSplit) {
    both_ways([] {
        // cells of a 0-by-3 matrix: an empty vector whose prototype is 0 0 0
        enclose_on(iota_shaped({0, 3}), ints({2}));
        EXPECT_EQ(shape(R()), S({0}));
        EXPECT_EQ(values(item(R(), 0)), V({0, 0, 0}));
        // of a 3-by-0 matrix: three empty vectors, or an empty vector of 3-zero vectors
        enclose_on(iota_shaped({3, 0}), ints({2}));
        EXPECT_EQ(shape(R()), S({3}));
        EXPECT_EQ(shape(item(R(), 2)), S({0}));
        enclose_on(iota_shaped({3, 0}), ints({1}));
        EXPECT_EQ(shape(R()), S({0}));
        EXPECT_EQ(values(item(R(), 0)), V({0, 0, 0}));
        // split: rows by default, columns along the first axis, a scalar is itself
        put(REG_RARG, iota_shaped({2, 3}));
        op([] { split_array(); });
        EXPECT_EQ(values(item(R(), 0)), V({1, 2, 3}));
        put(REG_RARG, iota_shaped({2, 3}));
        put_axis(ints({1}));
        op([] { split_array(); });
        EXPECT_EQ(shape(R()), S({3}));
        EXPECT_EQ(values(item(R(), 0)), V({1, 4}));
        put(REG_RARG, int_scalar_from_i64(5));
        op([] { split_array(); });
        EXPECT_EQ(values(R()), V({5}));
        // split of an empty nested matrix: each item holds the prototype
        pocket* e = pocket_alloc_shaped(ET_NESTED, 2, S({2, 0}).data());
        static_cast<word*>(pocket_data(e))[0] = as_word(ints({0, 0}));
        put(REG_RARG, e);
        op([] { split_array(); });
        EXPECT_EQ(shape(R()), S({2}));
        EXPECT_EQ(shape(item(R(), 1)), S({0}));
        EXPECT_EQ(values(item(item(R(), 1), 0)), V({0, 0}));
    });
    expect_errors({
        {"repeated axis", [] { enclose_on(iota_shaped({2, 3}), ints({1, 1})); }, ERR_INDEX, "op", 1370, 39},
        {"axis beyond the rank", [] { enclose_on(iota_shaped({2, 3}), ints({3})); }, ERR_RANK, "op", 1356, 43},
        {"split axis beyond the rank", [] {
             put(REG_RARG, iota_shaped({2, 3}));
             put_axis(ints({3}));
             split_array();
         }, ERR_INDEX, "cat", 371, 43},
    });
}

// ===================== first =====================

TEST(First, ItemsElementsAndPrototypes) {
    both_ways([] {
        put(REG_RARG, ints({3, 4, 5}));
        op([] { first_handler(); });
        EXPECT_EQ(values(R()), V({3}));
        EXPECT_EQ(pocket_rank(R()), 0u);
        put(REG_RARG, nest({ints({1, 2}), int_scalar_from_i64(3)}));
        op([] { first_handler(); });
        EXPECT_EQ(values(R()), V({1, 2}));
        put(REG_RARG, add_ref(shared_empty_numeric()));
        op([] { first_handler(); });
        EXPECT_EQ(values(R()), V({0}));
        put(REG_RARG, chars(""));
        op([] { first_handler(); });
        EXPECT_EQ(values(R()), V({' '}));
        put(REG_RARG, empty_nested(ints({0, 0})));
        op([] { first_handler(); });
        EXPECT_EQ(values(R()), V({0, 0}));
    });
    expect_errors({
        {"first with an axis", [] {
             put(REG_RARG, ints({1}));
             put_axis(ints({1}));
             first_handler();
         }, ERR_SYNTAX, "mixed", 409, 0},
    });
}

// ===================== partitioned enclose and partition =====================

void cut(pocket* left, pocket* right, pocket* axis = nullptr) {
    put(REG_LARG, left);
    put(REG_RARG, right);
    if (axis) put_axis(axis);
    op([] { dyadic_partition(); });
}

TEST(Partition, PartitionedEncloseAlongEitherAxis) {
    both_ways([] {
        cut(bits({0, 1, 0, 1, 0}), chars("abcde"));
        EXPECT_EQ(shape(R()), S({2}));
        EXPECT_EQ(values(item(R(), 0)), V({'b', 'c'}));
        EXPECT_EQ(values(item(R(), 1)), V({'d', 'e'}));
        // rows of a matrix: a 2-row and a 1-row piece
        cut(ints({1, 0, 1}), iota_shaped({3, 2}), ints({1}));
        EXPECT_EQ(shape(item(R(), 0)), S({2, 2}));
        EXPECT_EQ(values(item(R(), 1)), V({5, 6}));
        // along the last axis of a matrix each piece keeps both rows
        cut(bits({1, 0, 1}), iota_shaped({2, 3}));
        EXPECT_EQ(shape(item(R(), 0)), S({2, 2}));
        EXPECT_EQ(values(item(R(), 0)), V({1, 2, 4, 5}));
        // a scalar left argument: one piece per position, or none
        cut(int_scalar_from_i64(1), chars("abc"));
        EXPECT_EQ(shape(R()), S({3}));
        cut(int_scalar_from_i64(0), chars("abc"));
        EXPECT_EQ(shape(R()), S({0}));
        EXPECT_EQ(shape(item(R(), 0)), S({0}));
        // a scalar right argument stands for as many copies as the left has items
        cut(bits({1, 1, 0, 1}), int_scalar_from_i64(5));
        EXPECT_EQ(shape(R()), S({3}));
        EXPECT_EQ(values(item(R(), 1)), V({5, 5}));
        // no pieces of a matrix: the prototype is the matrix with 0 columns
        cut(bits({0, 0}), iota_shaped({3, 2}));
        EXPECT_EQ(shape(R()), S({0}));
        EXPECT_EQ(shape(item(R(), 0)), S({3, 0}));
    });
    expect_errors({
        {"left length", [] { cut(bits({1, 0}), chars("abc")); }, ERR_LENGTH, "mixed", 621, 0},
        {"left matrix", [] { cut(iota_shaped({2, 2}), chars("abcd")); }, ERR_RANK, "mixed", 625, 0},
        {"left not Boolean", [] { cut(ints({2, 0, 1}), chars("abc")); }, ERR_DOMAIN, "acc", 129, 0},
    });
}

TEST(Partition, RisingValuesStartPieces) {
    both_ways([] {
        set_ml(3);
        struct {
            std::initializer_list<double> left;
            const char* right;
            std::vector<std::vector<double>> pieces;
        } cases[] = {
            {{1, 1, 2, 2}, "abcd", {{'a', 'b'}, {'c', 'd'}}},
            {{1, 1, 0, 2}, "abcd", {{'a', 'b'}, {'d'}}},
            {{2, 1}, "ab", {{'a', 'b'}}},
            {{1, 2}, "ab", {{'a'}, {'b'}}},
            {{0, 3, 3, 0, 0, 1}, "abcdef", {{'b', 'c'}, {'f'}}},
        };
        for (auto& c : cases) {
            cut(ints(c.left), chars(c.right));
            ASSERT_EQ(count(R()), c.pieces.size());
            for (uint64_t i = 0; i < c.pieces.size(); i++) EXPECT_EQ(values(item(R(), i)), c.pieces[i]);
        }
        // a matrix keeps its rows: one item per row and piece
        cut(ints({1, 1, 2}), iota_shaped({2, 3}));
        EXPECT_EQ(shape(R()), S({2, 2}));
        EXPECT_EQ(values(item(R(), 2)), V({4, 5}));
        EXPECT_EQ(values(item(R(), 3)), V({6}));
        // along the first axis, the pieces are columns of rows
        cut(ints({1, 2, 2}), iota_shaped({3, 2}), ints({1}));
        EXPECT_EQ(shape(R()), S({2, 2}));
        EXPECT_EQ(values(item(R(), 2)), V({3, 5}));
        // all zeros: no pieces
        cut(ints({0, 0}), chars("ab"));
        EXPECT_EQ(shape(R()), S({0}));
    });
    expect_errors({
        {"negative value", [] { set_ml(3); cut(ints({1, -1}), chars("ab")); }, ERR_DOMAIN, "mixed", 540, 0},
        {"scalar right", [] { set_ml(3); cut(ints({1}), int_scalar_from_i64(4)); }, ERR_RANK, "mixed", 428, 0},
        {"left length", [] { set_ml(3); cut(ints({1, 1, 1}), chars("ab")); }, ERR_LENGTH, "mixed", 431, 0},
    });
}

}  // namespace

}  // namespace enclose_test
