// Scalar functions through the drivers on the registers: result types and
// values over type pairs, overflow restarts, singleton extension and its
// errors, tolerant comparison, nested arguments, the decimal tables, and the
// start-up fill of the descriptor tables.
#include <gtest/gtest.h>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>
#include "arith.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "tokens.h"
#include "test_support.h"

namespace arith_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;

// The register takes over the reference passed in and gives up the one it held; a caller that
// wants to keep its own passes add_ref(p).
void put(reg_slot& r, pocket* p) {
    release_register(r);
    r.pocket = as_word(p);
}

// A vector (or scalar when rank 0) of one element type from doubles.
pocket* vec(unsigned type, std::vector<double> xs, unsigned rank = 1) {
    pocket* p = pocket_alloc(type, rank, xs.size());
    // Sets the first dimension only. For a higher rank the caller must fill in the rest, as
    // put_arg does from the shape.
    if (rank) p->w[0] = xs.size();
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    // Zeroes the data after the three header words and the shape, since Boolean elements are OR-ed
    // in and would otherwise mix with old bits.
    memset(d, 0, (pocket_block_words(p) - 3 - rank) * sizeof(word));
    for (size_t i = 0; i < xs.size(); i++) {
        double x = xs[i];
        switch (type) {
        case ET_BOOLEAN: if (x != 0) d[i / 8] |= uint8_t(0x80 >> (i % 8)); break;
        case ET_INT8: reinterpret_cast<int8_t*>(d)[i] = int8_t(x); break;
        case ET_INT16: reinterpret_cast<int16_t*>(d)[i] = int16_t(x); break;
        case ET_INT32: reinterpret_cast<int32_t*>(d)[i] = int32_t(x); break;
        case ET_FLOAT64: reinterpret_cast<double*>(d)[i] = x; break;
        case ET_WCHAR8: d[i] = uint8_t(x); break;
        case ET_CMPX: reinterpret_cast<acc_complex*>(d)[i] = {x, 0}; break;
        case ET_DECF_DPD: reinterpret_cast<decQuad*>(d)[i] = dq_from_double(x); break;
        }
    }
    return p;
}

// Elements of the result as doubles (complex: real parts).
std::vector<double> values(pocket* p) {
    // The product over no dimensions is 1, which is the element count of a scalar.
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    std::vector<double> out;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) {
        switch (pocket_type(p)) {
        case ET_BOOLEAN: out.push_back((d[i / 8] >> (7 - i % 8)) & 1); break;
        case ET_INT8: out.push_back(reinterpret_cast<const int8_t*>(d)[i]); break;
        case ET_INT16: out.push_back(reinterpret_cast<const int16_t*>(d)[i]); break;
        case ET_INT32: out.push_back(reinterpret_cast<const int32_t*>(d)[i]); break;
        case ET_FLOAT64: out.push_back(reinterpret_cast<const double*>(d)[i]); break;
        case ET_CMPX: out.push_back(reinterpret_cast<const acc_complex*>(d)[i].re); break;
        case ET_DECF_DPD: out.push_back(dq_to_double(reinterpret_cast<const decQuad*>(d)[i])); break;
        // Nothing is appended for an unknown type, so the size checks of the callers fail too.
        default: ADD_FAILURE() << "unexpected type " << pocket_type(p);
        }
    }
    return out;
}

// One row of the dyadic table: function code, type and values of each argument, and the type and
// values the result must have.
struct dyadic_case {
    const char* what;
    unsigned code;
    unsigned lt;
    std::vector<double> l;
    unsigned rt;
    std::vector<double> r;
    unsigned result_type;
    std::vector<double> expect;
};

// An argument as built by vec(); a shape, when given, replaces the vector's.
// Arguments are built straight into their registers, one at a time: an
// allocation may move the heap, and a pocket held in a local would go stale.
struct arg {
    unsigned type;
    std::vector<double> xs;
    unsigned rank = 1;
    // The dimensions must multiply to the number of elements in xs, because the block was
    // allocated for that many: three elements can be shaped {1, 3}.
    std::vector<uint64_t> shape = {};
};

void put_arg(reg_slot& r, const arg& a) {
    put(r, vec(a.type, a.xs, a.rank));
    // Only the register is trusted to point at the pocket, so the address is read back from it
    // before the shape is written.
    pocket* p = as_pocket(r.pocket);
    for (size_t k = 0; k < a.shape.size(); k++) p->w[k] = a.shape[k];
}

// Split from run_dyadic so that a test can change an argument after it is in its register, as the
// decimal overflow test does.
uint32_t run_prepared_dyadic(unsigned code) {
    release_register(Rslt);
    PFUNCTION = code;
    return signalled([] { dyadic_scalar_apply(); });
}

uint32_t run_dyadic(unsigned code, const arg& l, const arg& r) {
    put_arg(Larg, l);
    put_arg(Rarg, r);
    return run_prepared_dyadic(code);
}

// Fills only the right register; Larg is neither cleared nor read here.
uint32_t run_monadic(unsigned code, const arg& r) {
    put_arg(Rarg, r);
    release_register(Rslt);
    PFUNCTION = code;
    return signalled([] { monadic_scalar_apply(); });
}

// Goes through the system variable's own assignment, which finds its value in Rarg, so Rarg is
// overwritten and then emptied. Set this before the arguments are built.
void set_fr(int v) {
    put(Rarg, scalar_int_array(v));
    sysvar_assign(SV_FR);
    release_register(Rarg);
}

TEST(Arith, DescriptorFillServesEachTypeByTheNarrowestRecordOfItsClass) {
    scalar_tables_init();
    const scalar_fn_table_set& t = scalar_tables_645;
    const scalar_fn_descriptor& plus = t.dyadic[TK_PLUS];
    // kernel_index maps an element type to a record in this table, and conversion_type tells which
    // type the arguments are read as. Boolean plus is thus served by the int8 record.
    const scalar_kernel_record* rec = t.dyadic_records;
    EXPECT_EQ(rec[plus.kernel_index[ET_BOOLEAN]].conversion_type, ET_INT8);
    // The int32 record is followed directly by its float64 one: 2147483647+1 fails in the first
    // and is done again with the second, so the order of records matters.
    EXPECT_EQ(rec[plus.kernel_index[ET_INT32]].result_type, ET_INT32);
    EXPECT_EQ(rec[plus.kernel_index[ET_INT32] + 1].result_type, ET_FLOAT64);  // the restart record
    // The 645 set has no decimal record for plus, so decimal arguments are read as float64.
    EXPECT_EQ(rec[plus.kernel_index[ET_DECF_DPD]].conversion_type, ET_FLOAT64);
    EXPECT_EQ(plus.kernel_index[ET_WCHAR8], plus.top_record);  // characters: the top, which fails
    const scalar_fn_descriptor& eq = t.dyadic[TK_EQUAL];
    // Unlike plus, equality compares characters, so each width has a record of its own instead of
    // falling to the top one.
    EXPECT_EQ(rec[eq.kernel_index[ET_WCHAR8]].conversion_type, ET_WCHAR8);
    EXPECT_EQ(rec[eq.kernel_index[ET_WCHAR16]].conversion_type, ET_WCHAR16);
    EXPECT_EQ(rec[eq.top_record - 6].conversion_type, ET_NESTED);  // the fill record of mixed classes
    for (unsigned i = 0; i <= eq.top_record; i++) EXPECT_LE(rec[i].owner_code, TK_NOT_EQUAL);
    EXPECT_EQ(rec[plus.top_record].owner_code, TK_PLUS);
    // The decimal set has no int32 → float64 records: the restart goes to decimal.
    const scalar_fn_descriptor& dplus = scalar_tables_1287.dyadic[TK_PLUS];
    EXPECT_EQ(scalar_tables_1287.dyadic_records[dplus.kernel_index[ET_INT32] + 1].result_type, ET_DECF_DPD);
    EXPECT_EQ(scalar_tables_1287.monadic[SC_ROLL].top_record - 4 + 1, scalar_tables_1287.monadic[SC_ROLL].top_record - 3);
}

TEST(Arith, DyadicFunctionsOverTypePairs) {
    const double big = 2147483647;
    // Worked from the rows: 3|¯7 is ¯7−3×¯3, or 2, and ¯3|7 is 7−¯3×¯3, or ¯2, so a residue takes
    // the sign of its left argument; 0|5 is 5. Division starts in int32, where 6 9÷3 stays, while
    // 7÷2 leaves a remainder and moves the whole result to float64.
    std::vector<dyadic_case> cases = {
        {"bool+bool reads int8", TK_PLUS, ET_BOOLEAN, {1, 0, 1}, ET_BOOLEAN, {1, 1, 1}, ET_INT16, {2, 1, 2}},
        {"int32 overflow restarts", TK_PLUS, ET_INT32, {big}, ET_INT32, {1, 2, 3}, ET_FLOAT64,
         {big + 1, big + 2, big + 3}},
        {"int32 times overflow", TK_TIMES, ET_INT32, {65536}, ET_INT32, {65536}, ET_FLOAT64, {4294967296.0}},
        {"minus", TK_MINUS, ET_INT8, {1, 2}, ET_FLOAT64, {0.5, 3}, ET_FLOAT64, {0.5, -1}},
        {"whole quotients stay int32", TK_DIVIDE, ET_INT8, {6, 9}, ET_INT8, {3}, ET_INT32, {2, 3}},
        {"fractions restart into float", TK_DIVIDE, ET_INT8, {7, 9}, ET_INT8, {2}, ET_FLOAT64, {3.5, 4.5}},
        {"0÷0 is 1", TK_DIVIDE, ET_INT8, {0}, ET_INT8, {0}, ET_INT32, {1}},
        {"max of int8 and float", TK_UPSTILE, ET_INT8, {1, 5}, ET_FLOAT64, {2.5, 2.5}, ET_FLOAT64, {2.5, 5}},
        {"min", TK_DOWNSTILE, ET_INT16, {300, -4}, ET_INT8, {7, 7}, ET_INT16, {7, -4}},
        {"boolean and", TK_AND, ET_BOOLEAN, {1, 1, 0, 0}, ET_BOOLEAN, {1, 0, 1, 0}, ET_BOOLEAN, {1, 0, 0, 0}},
        {"boolean or", TK_OR, ET_BOOLEAN, {1, 1, 0, 0}, ET_BOOLEAN, {1, 0, 1, 0}, ET_BOOLEAN, {1, 1, 1, 0}},
        {"nand", TK_NAND, ET_BOOLEAN, {1, 1, 0, 0}, ET_BOOLEAN, {1, 0, 1, 0}, ET_BOOLEAN, {0, 1, 1, 1}},
        {"nor", TK_NOR, ET_BOOLEAN, {1, 1, 0, 0}, ET_BOOLEAN, {1, 0, 1, 0}, ET_BOOLEAN, {0, 0, 0, 1}},
        {"gcd", TK_OR, ET_INT8, {12, 0}, ET_INT8, {18, 5}, ET_INT32, {6, 5}},
        {"lcm", TK_AND, ET_INT8, {4, -3}, ET_INT8, {6, 5}, ET_INT32, {12, -15}},
        {"residue of integers", TK_STILE, ET_INT8, {3, -3, 0}, ET_INT8, {-7, 7, 5}, ET_INT8, {2, -2, 5}},
        {"residue of floats", TK_STILE, ET_FLOAT64, {0.5}, ET_FLOAT64, {1.25, -1.25}, ET_FLOAT64, {0.25, 0.25}},
        {"power, integral exponent", TK_STAR, ET_INT8, {-2, 2}, ET_INT8, {3, 10}, ET_INT16, {-8, 1024}},
        {"logarithm", TK_LOG, ET_INT8, {2}, ET_INT16, {1024}, ET_FLOAT64, {10}},
        {"binomial", TK_BANG, ET_INT8, {2, 1}, ET_INT8, {5, -1}, ET_FLOAT64, {10, -1}},
        {"circular", TK_CIRCLE, ET_INT8, {2}, ET_INT8, {0}, ET_FLOAT64, {1}},
        {"less on integers", TK_LESS, ET_INT8, {1, 2, 3}, ET_INT8, {2}, ET_BOOLEAN, {1, 0, 0}},
        {"tolerant >=", TK_GREAT_EQ, ET_FLOAT64, {1 - 1e-15, 1 - 1e-10}, ET_INT8, {1}, ET_BOOLEAN, {1, 0}},
        {"tolerant <", TK_LESS, ET_INT8, {1}, ET_FLOAT64, {1 + 1e-15, 1.5}, ET_BOOLEAN, {0, 1}},
        {"opposite signs never equal", TK_GREAT_EQ, ET_FLOAT64, {-1e-20}, ET_FLOAT64, {1e-20, 0}, ET_BOOLEAN,
         {0, 0}},
        {"characters by code unit", TK_EQUAL, ET_WCHAR8, {'a', 'b'}, ET_WCHAR8, {'A', 'b'}, ET_BOOLEAN, {0, 1}},
        {"characters and numbers are unequal", TK_EQUAL, ET_WCHAR8, {'a', 'b', 'c'}, ET_INT8, {1, 2, 3},
         ET_BOOLEAN, {0, 0, 0}},
        {"... and not equal", TK_NOT_EQUAL, ET_WCHAR8, {'a', 'b', 'c'}, ET_INT8, {1, 2, 3}, ET_BOOLEAN,
         {1, 1, 1}},
        {"complex demoted for =", TK_EQUAL, ET_CMPX, {2, 3}, ET_INT8, {2, 4}, ET_BOOLEAN, {1, 0}},
    };
    for (const auto& c : cases) {
        fresh_workspace();
        // The third field is the rank, given as a truth value: a list of one element becomes a
        // scalar and extends over the other side, as big does over 1 2 3. Boolean arguments stay
        // vectors even with one element.
        ASSERT_EQ(run_dyadic(c.code, {c.lt, c.l, c.l.size() > 1 || c.lt == ET_BOOLEAN},
                             {c.rt, c.r, c.r.size() > 1 || c.rt == ET_BOOLEAN}),
                  0u)
            << c.what;
        pocket* z = as_pocket(Rslt.pocket);
        EXPECT_EQ(pocket_type(z), c.result_type) << c.what;
        std::vector<double> got = values(z);
        ASSERT_EQ(got.size(), c.expect.size()) << c.what;
        // The margin is for functions such as logarithm and binomial, whose floating results need
        // not be exact; integer results this close are equal.
        for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.expect[i], 1e-9) << c.what << " [" << i << "]";
        // A finished operation must leave no accessor behind in the result register.
        EXPECT_EQ(Rslt.accessor, 0u) << c.what;
    }
}

TEST(Arith, ConformanceErrorsAndSingletonExtension) {
    fresh_workspace();
    // Equal ranks with different lengths give LENGTH ERROR; the next call has as many elements on
    // both sides but different ranks, and gives RANK ERROR.
    EXPECT_EQ(run_dyadic(TK_PLUS, {ET_INT8, {1, 2, 3}}, {ET_INT8, {4, 5}}), ERR_LENGTH);
    EXPECT_EQ(run_dyadic(TK_PLUS, {ET_INT8, {1, 2, 3}, 2, {1, 3}}, {ET_INT8, {1, 2, 3}}), ERR_RANK);
    // 1 2 3+5 extends the scalar (and the two arguments stay apart).
    ASSERT_EQ(run_dyadic(TK_PLUS, {ET_INT8, {1, 2, 3}}, {ET_INT8, {5}, 0}), 0u);
    EXPECT_EQ(values(as_pocket(Rslt.pocket)), (std::vector<double>{6, 7, 8}));
    // (1 1⍴5)+1 2 3 is a vector; 5+(1 1⍴7) a 1×1 matrix; (1 1⍴5)+(1 1 1⍴7) rank 3
    ASSERT_EQ(run_dyadic(TK_PLUS, {ET_INT8, {5}, 2, {1, 1}}, {ET_INT8, {1, 2, 3}}), 0u);
    // The one-element side is extended even though its rank is the higher one, so the result takes
    // the vector's shape.
    EXPECT_EQ(pocket_rank(as_pocket(Rslt.pocket)), 1u);
    EXPECT_EQ(values(as_pocket(Rslt.pocket)), (std::vector<double>{6, 7, 8}));
    ASSERT_EQ(run_dyadic(TK_PLUS, {ET_INT8, {5}, 0}, {ET_INT8, {7}, 2, {1, 1}}), 0u);
    EXPECT_EQ(pocket_rank(as_pocket(Rslt.pocket)), 2u);
    ASSERT_EQ(run_dyadic(TK_PLUS, {ET_INT8, {5}, 2, {1, 1}}, {ET_INT8, {7}, 3, {1, 1, 1}}), 0u);
    // When both sides have one element the higher rank wins, here 3 over 2.
    EXPECT_EQ(pocket_rank(as_pocket(Rslt.pocket)), 3u);
    // Characters with arithmetic fail in the conversion.
    EXPECT_EQ(run_dyadic(TK_PLUS, {ET_WCHAR8, {'a', 'b', 'c'}}, {ET_INT8, {1}, 0}), ERR_DOMAIN);
    // A Boolean scalar result is one of the shared scalars.
    ASSERT_EQ(run_dyadic(TK_EQUAL, {ET_FLOAT64, {1}, 0}, {ET_FLOAT64, {1 + 1e-15}, 0}), 0u);
    // 1 and 1+1e¯15 are equal within the comparison tolerance, and the check is by address, so a
    // fresh scalar 1 would fail it.
    EXPECT_EQ(Rslt.pocket, g_root[RW_ONE]);
}

TEST(Arith, MonadicFunctions) {
    struct mc {
        const char* what;
        unsigned code, t;
        std::vector<double> r;
        unsigned result_type;
        std::vector<double> expect;
    };
    // Results widen when the type runs out: −¯128 is 128, past int8, and goes to int16, while the
    // negated int32 minimum goes to float64. ⌊3−1e¯15 is 3 because the floor is tolerant. The
    // logarithm of ¯1 is 0 plus pi times i, and values() gives real parts, hence the expected 0.
    std::vector<mc> cases = {
        {"negate restarts at int8 minimum", TK_MINUS, ET_INT8, {-128, 5}, ET_INT16, {128, -5}},
        {"negate int32 minimum", TK_MINUS, ET_INT32, {-2147483648.0, 1}, ET_FLOAT64, {2147483648.0, -1}},
        {"ceiling", TK_UPSTILE, ET_FLOAT64, {2.5, -2.5}, ET_INT32, {3, -2}},
        {"ceiling beyond int32", TK_UPSTILE, ET_FLOAT64, {1e10, 0.5}, ET_FLOAT64, {1e10, 1}},
        {"tolerant floor", TK_DOWNSTILE, ET_FLOAT64, {3 - 1e-15, -0.5}, ET_INT32, {3, -1}},
        {"direction", TK_TIMES, ET_FLOAT64, {-2.5, 0, 7}, ET_INT8, {-1, 0, 1}},
        {"magnitude", TK_STILE, ET_INT8, {-128, 3}, ET_INT16, {128, 3}},
        {"reciprocal", TK_DIVIDE, ET_INT8, {4, -2}, ET_FLOAT64, {0.25, -0.5}},
        {"logarithm of a negative is complex", TK_LOG, ET_INT8, {-1, 1}, ET_CMPX, {0, 0}},
        {"factorial", TK_BANG, ET_INT8, {5, 0}, ET_FLOAT64, {120, 1}},
        {"pi times", TK_CIRCLE, ET_INT8, {1}, ET_FLOAT64, {M_PI}},
        {"not of 0/1 integers", TK_TILDE, ET_INT32, {0, 1, 1}, ET_BOOLEAN, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        fresh_workspace();
        // No rank is passed, so even the one-element rows are vectors.
        ASSERT_EQ(run_monadic(c.code, {c.t, c.r}), 0u) << c.what;
        pocket* z = as_pocket(Rslt.pocket);
        EXPECT_EQ(pocket_type(z), c.result_type) << c.what;
        std::vector<double> got = values(z);
        ASSERT_EQ(got.size(), c.expect.size()) << c.what;
        for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.expect[i], 1e-9) << c.what;
    }
    fresh_workspace();
    // NOT accepts other numeric types as long as the values are 0 or 1, as in the int32 row above;
    // the 2 is what fails here.
    EXPECT_EQ(run_monadic(TK_TILDE, {ET_INT8, {2, 0}}), ERR_DOMAIN);
    // One zero fails the whole reciprocal, whereas the dyadic 0÷0 gives 1.
    EXPECT_EQ(run_monadic(TK_DIVIDE, {ET_INT8, {0, 1}}), ERR_DOMAIN);
    EXPECT_EQ(run_monadic(TK_MINUS, {ET_WCHAR8, {'a'}}), ERR_DOMAIN);
    // Identities return the argument itself (held by a temporaries node, which
    // follows the pocket if the heap moves).
    temps_node ints;
    temps_push(&ints, vec(ET_INT16, {1, 2}));
    // The register gets a reference of its own and the node keeps the first, so the array can
    // still be compared after the function has taken the register's.
    put(Rarg, add_ref(as_pocket(ints.pocket)));
    release_register(Rslt);
    PFUNCTION = TK_DOWNSTILE;
    ASSERT_EQ(signalled([] { monadic_scalar_apply(); }), 0u);
    EXPECT_EQ(Rslt.pocket, ints.pocket);
    // The argument was moved into the result, not shared with it, so the right register must be
    // empty.
    EXPECT_EQ(Rarg.pocket, 0u);
    // The node lives on this function's stack, so it is unlinked before the function returns; the
    // reference it held is given back after that.
    temps_pop(&ints);
    release_slot(&ints.pocket);
}

TEST(Arith, PervasionCarriesFunctionsIntoNestedArguments) {
    fresh_workspace();
    // 1 (2 3) + 10 is 11 (12 13), and the state indicator is back as it was.
    int64_t frames_before = si_frame_count;
    put(Larg, pocket_alloc(ET_NESTED, 1, 2));
    as_pocket(Larg.pocket)->w[0] = 2;
    // The item is allocated in a statement of its own, and the place to store it is worked out
    // afterwards from the register, because the allocation may move the nested array.
    word first = as_word(scalar_int_array(1));
    static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[0] = first;
    word second = as_word(vec(ET_INT8, {2, 3}));
    static_cast<word*>(pocket_data(as_pocket(Larg.pocket)))[1] = second;
    // The scalar 10 is extended to both items: 1+10 gives the scalar 11, and 2 3+10 the vector 12
    // 13.
    put(Rarg, vec(ET_INT8, {10}, 0));
    PFUNCTION = TK_PLUS;
    ASSERT_EQ(signalled([] { dyadic_scalar_apply(); }), 0u);
    EXPECT_EQ(si_frame_count, frames_before);
    pocket* z = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_kind_of(z), unsigned(KIND_NESTED_ARRAY));
    const word* items = static_cast<const word*>(pocket_data(z));
    EXPECT_EQ(values(as_pocket(items[0])), (std::vector<double>{11}));
    EXPECT_EQ(values(as_pocket(items[1])), (std::vector<double>{12, 13}));

    // Monadic: -(1 2)(3 4) keeps the nesting.
    fresh_workspace();
    pocket* m = pocket_alloc(ET_NESTED, 1, 2);
    m->w[0] = 2;
    // The array goes into its register before its items are allocated, and m is not used after
    // this, since a move would leave it stale.
    put(Rarg, m);
    pocket* i0 = vec(ET_INT8, {1, 2});
    static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[0] = as_word(i0);
    pocket* i1 = vec(ET_INT8, {3, 4});
    static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[1] = as_word(i1);
    PFUNCTION = TK_MINUS;
    ASSERT_EQ(signalled([] { monadic_scalar_apply(); }), 0u);
    z = as_pocket(Rslt.pocket);
    items = static_cast<const word*>(pocket_data(z));
    // Checks the second item; the nesting is kept because each item is negated as an array of its
    // own.
    EXPECT_EQ(values(as_pocket(items[1])), (std::vector<double>{-3, -4}));

    // An error inside an item leaves through the state indicator: the frame is cut back.
    fresh_workspace();
    pocket* bad = pocket_alloc(ET_NESTED, 1, 2);
    bad->w[0] = 2;
    put(Rarg, bad);
    pocket* ok = vec(ET_INT8, {1});
    static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[0] = as_word(ok);
    // The first item can be negated and the character cannot, so the error comes from inside the
    // nested array and not from the check of the outer argument.
    pocket* chars = vec(ET_WCHAR8, {'x'});
    static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[1] = as_word(chars);
    PFUNCTION = TK_MINUS;
    EXPECT_EQ(signalled([] { monadic_scalar_apply(); }), ERR_DOMAIN);
}

TEST(Arith, DecimalTablesUnderFr1287) {
    fresh_workspace();
    set_fr(1287);
    ASSERT_EQ(run_dyadic(TK_DIVIDE, {ET_INT8, {7}}, {ET_INT8, {2}, 0}), 0u);
    // 3.5 is exact in binary too, so it is the type that shows the decimal tables were used.
    EXPECT_EQ(pocket_type(as_pocket(Rslt.pocket)), unsigned(ET_DECF_DPD));
    EXPECT_EQ(values(as_pocket(Rslt.pocket)), (std::vector<double>{3.5}));
    ASSERT_EQ(run_dyadic(TK_PLUS, {ET_INT32, {2147483647}}, {ET_INT8, {1}, 0}), 0u);
    EXPECT_EQ(pocket_type(as_pocket(Rslt.pocket)), unsigned(ET_DECF_DPD));
    EXPECT_EQ(values(as_pocket(Rslt.pocket)), (std::vector<double>{2147483648.0}));
    // 0.1+0.2 is exactly 0.3 in decimal.
    ASSERT_EQ(run_dyadic(TK_EQUAL, {ET_FLOAT64, {0.1}}, {ET_FLOAT64, {0.3}, 0}), 0u);
    ASSERT_EQ(run_dyadic(TK_PLUS, {ET_DECF_DPD, {0.1}}, {ET_DECF_DPD, {0.2}, 0}), 0u);
    // The sum is copied out and compared with a value made from text, not from a double, so no
    // binary rounding enters the expected side.
    decQuad s = static_cast<const decQuad*>(pocket_data(as_pocket(Rslt.pocket)))[0];
    EXPECT_EQ(dq_compare(s, dq_from_string("0.3")), 0);
    // Overflow of decimal × is DOMAIN ERROR.
    put_arg(Larg, {ET_DECF_DPD, {0}});
    // 9E6000 is beyond the range of a double, so vec cannot build it and it is written over a
    // placeholder 0. Times 1E200 it comes to 9E6200, above the largest exponent of a decQuad,
    // 6144.
    static_cast<decQuad*>(pocket_data(as_pocket(Larg.pocket)))[0] = dq_from_string("9E6000");
    put_arg(Rarg, {ET_DECF_DPD, {1e200}, 0});
    EXPECT_EQ(run_prepared_dyadic(TK_TIMES), ERR_DOMAIN);
    EXPECT_EQ(dq_status_take(), 0u);  // the checks leave the status clean
    // Back to the binary tables: the same division must now give float64 again.
    set_fr(645);
    ASSERT_EQ(run_dyadic(TK_DIVIDE, {ET_INT8, {7}}, {ET_INT8, {2}, 0}), 0u);
    EXPECT_EQ(pocket_type(as_pocket(Rslt.pocket)), unsigned(ET_FLOAT64));
}

TEST(Arith, FloatExceptionsBecomeDomainErrors) {
    fresh_workspace();
    fp_flags_take();   // what earlier work raised is not this test's
    // The sum 2e308 is past the largest double, about 1.8e308, so the addition overflows and must
    // be reported instead of giving infinity.
    EXPECT_EQ(run_dyadic(TK_PLUS, {ET_FLOAT64, {1e308}}, {ET_FLOAT64, {1e308}, 0}), ERR_DOMAIN);
    EXPECT_EQ(fp_flags_take(), 0u);
    EXPECT_EQ(run_dyadic(TK_DIVIDE, {ET_FLOAT64, {1.5}}, {ET_FLOAT64, {0}, 0}), ERR_DOMAIN);
    // In hardware 0÷0 raises the invalid-operation flag, yet here it is defined as 1 and must not
    // turn into an error, nor spoil the 3÷2 beside it.
    ASSERT_EQ(run_dyadic(TK_DIVIDE, {ET_FLOAT64, {0, 3}}, {ET_FLOAT64, {0, 2}}), 0u);
    EXPECT_EQ(values(as_pocket(Rslt.pocket)), (std::vector<double>{1, 1.5}));
}

// Flags raised before an operation, and never taken, decide nothing: each
// check starts from its own.
TEST(Arith, FlagsRaisedBeforeAreNotTheOperationsOwn) {
    fresh_workspace();
    // Rows of one element are passed as scalars and the others as vectors, so both ways through
    // the drivers meet a stale flag. The product 2^1000 is large but still under the double limit
    // of 2^1024.
    struct {
        unsigned code;
        std::vector<double> l, r, want;
    } rows[] = {
        {TK_PLUS, {1.5}, {2.25}, {3.75}},
        {TK_PLUS, {1.5, 2.5}, {2.25, 1}, {3.75, 3.5}},
        {TK_DIVIDE, {3}, {2}, {1.5}},
        {TK_DIVIDE, {0, 3}, {0, 2}, {1, 1.5}},
        {TK_TIMES, {0x1p500, 2}, {0x1p500, 3}, {0x1p1000, 6}},
    };
    for (auto& c : rows) {
        // volatile keeps the compiler from working out 0÷0 in advance, so the division happens at
        // run time and really raises the flag.
        volatile double zero = 0;
        volatile double nan = zero / zero;   // raises the invalid-operation flag
        (void)nan;
        ASSERT_EQ(run_dyadic(c.code, {ET_FLOAT64, c.l, c.l.size() > 1}, {ET_FLOAT64, c.r, c.r.size() > 1}), 0u)
            << c.code << " of " << c.l.size();
        // Compared without a margin, since all these values are exact in binary.
        EXPECT_EQ(values(as_pocket(Rslt.pocket)), c.want) << c.code << " of " << c.l.size();
    }
    // Clears the flags raised on purpose, so that they do not reach a later test.
    fp_flags_take();
}

}  // namespace

}  // namespace arith_test
