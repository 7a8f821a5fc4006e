// Shortcuts of the scalar functions seen from the registers: which pocket the
// result is, and that no argument is ever left changed.
#include <gtest/gtest.h>
#include <cstring>
#include "arith.h"
#include "root.h"
#include "tokens.h"
#include "test_support.h"

namespace arith_precheck_test {

namespace {

using test_support::fresh_workspace;
using test_support::signalled;
using test_support::vec;

// Takes over the caller's reference without adding one; a pocket that something else also holds is
// therefore passed as add_ref(p).
void put(reg_slot& r, pocket* p) {
    release_register(r);
    r.pocket = as_word(p);
}

// Drops the old result but leaves the arguments alone, so a test can run several functions over
// the same registers as long as none of them moved an argument out.
uint32_t run(unsigned code) {
    release_register(Rslt);
    PFUNCTION = code;
    return signalled([] { dyadic_scalar_apply(); });
}

std::vector<int> ints(word w) {
    pocket* p = as_pocket(w);
    std::vector<int> out;
    // The count is the first shape word, so this reads vectors and not scalars; types not listed
    // are read as int32.
    for (uint64_t i = 0; i < p->w[0]; i++) {
        const void* d = pocket_data(p);
        switch (pocket_type(p)) {
        case ET_BOOLEAN: out.push_back((static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1); break;
        case ET_INT8: out.push_back(static_cast<const int8_t*>(d)[i]); break;
        case ET_INT16: out.push_back(static_cast<const int16_t*>(d)[i]); break;
        default: out.push_back(static_cast<const int32_t*>(d)[i]); break;
        }
    }
    return out;
}

TEST(ArithPrecheck, IncrementInPlaceOnlyOnAPrivateArrayAndNeverLeavesAWrappedElement) {
    struct row {
        const char* what;
        unsigned code;
        std::initializer_list<double> xs;
        bool shared;
        bool same_pocket;
        std::vector<int> result, left_after;
    } rows[] = {
        {"private A−1 in place", TK_MINUS, {1, 2, 3}, false, true, {0, 1, 2}, {}},
        {"shared A+1 on a copy", TK_PLUS, {1, 2, 3}, true, false, {2, 3, 4}, {1, 2, 3}},
        {"private 127 overflows: undone, widened", TK_PLUS, {1, 127, 2}, false, false, {2, 128, 3}, {1, 127, 2}},
        {"private ¯128−1 overflows", TK_MINUS, {5, -128}, false, false, {4, -129}, {5, -128}},
    };
    for (const row& r : rows) {
        fresh_workspace();
        put(Larg, vec(ET_INT8, r.xs));
        put(Rarg, add_ref(shared_one()));
        reg(5).pocket = as_word(add_ref(as_pocket(Larg.pocket)));  // a second holder sees the original
        // For a private row the count falls from 2 to 1 while register 5 still points to the
        // array, so the function is free to overwrite it and the test can still look at it.
        if (!r.shared) as_pocket(Larg.pocket)->ref_count--;        // ...but does not count as one
        word before = Larg.pocket;
        ASSERT_EQ(run(r.code), 0u) << r.what;
        EXPECT_EQ(ints(Rslt.pocket), r.result) << r.what;
        EXPECT_EQ(Rslt.pocket == before, r.same_pocket) << r.what;
        // Left empty for the row done in place, where the original is overwritten. For 1 127 2
        // plus 1 the array must read as before, although 127+1 does not fit int8 and the element
        // ahead of it may already have been raised to 2.
        if (!r.left_after.empty()) EXPECT_EQ(ints(reg(5).pocket), r.left_after) << r.what;
        // Gives back the count taken away above, so that releasing register 5 balances.
        if (!r.shared) as_pocket(reg(5).pocket)->ref_count++;
        release_register(reg(5));
    }
}

TEST(ArithPrecheck, ArgumentIdentitiesGiveTheirAnswerWithoutAKernel) {
    fresh_workspace();
    // A−A of float64 is Boolean zeros with clean padding bits.
    put(Larg, vec(ET_FLOAT64, {0.5, 1.5, 2.5}));
    // The same pocket on both sides is what makes these calls A−A, A≤A and A⌈A.
    Rarg.pocket = as_word(add_ref(as_pocket(Larg.pocket)));
    ASSERT_EQ(run(TK_MINUS), 0u);
    EXPECT_EQ(pocket_type(as_pocket(Rslt.pocket)), unsigned(ET_BOOLEAN));
    EXPECT_EQ(ints(Rslt.pocket), (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(run(TK_LESS_EQ), 0u);
    EXPECT_EQ(*static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket))), 0xE0) << "three ones, padding clear";
    ASSERT_EQ(run(TK_UPSTILE), 0u);
    EXPECT_EQ(Rslt.pocket, Larg.pocket) << "A⌈A is A itself";

    // 1 0 1∧1 and 0∨B are B itself; 0∧B is zeros.
    put(Larg, vec(ET_BOOLEAN, {1, 0, 1}));
    word b = Larg.pocket;
    put(Rarg, add_ref(shared_one()));
    ASSERT_EQ(run(TK_AND), 0u);
    EXPECT_EQ(Rslt.pocket, b);
    EXPECT_EQ(Larg.pocket, 0u) << "moved, not copied";
    put(Larg, add_ref(shared_zero()));
    // Rslt is released at the start of the next run, so the array needs a second reference to live
    // on as the right argument.
    put(Rarg, add_ref(as_pocket(Rslt.pocket)));
    b = Rarg.pocket;
    ASSERT_EQ(run(TK_OR), 0u);
    EXPECT_EQ(Rslt.pocket, b);
    put(Rarg, add_ref(as_pocket(Rslt.pocket)));
    ASSERT_EQ(run(TK_AND), 0u);
    EXPECT_EQ(ints(Rslt.pocket), (std::vector<int>{0, 0, 0}));

    // 0<x answers with a shared scalar.
    put(Larg, add_ref(shared_zero()));
    // A scalar has no shape word, so w[0] is not set here as it would be for a vector.
    pocket* five = pocket_alloc(ET_INT8, 0, 1);
    *static_cast<int8_t*>(pocket_data(five)) = 5;
    put(Rarg, five);
    ASSERT_EQ(run(TK_LESS), 0u);
    // Compared by address: 0<5 must give the shared 1 itself, not a new scalar equal to it.
    EXPECT_EQ(Rslt.pocket, as_word(shared_one()));
    ASSERT_EQ(run(TK_GREATER), 0u);
    EXPECT_EQ(Rslt.pocket, as_word(shared_zero()));
    registers_release_all();
}

}  // namespace

}  // namespace arith_precheck_test
