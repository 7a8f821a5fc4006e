// Dyadic ⍕ and the argument registers: accessors of its own frames must not
// stay tied to a register once it returns, where the compactor and the
// interrupt handler would follow them into a dead stack.
#include <gtest/gtest.h>
#include "host.h"
#include "test_support.h"

namespace format_dyadic_test {

namespace {

using test_support::put;
using test_support::vec;

bool tied_to_a_live_accessor(word a) {
    return a == 0 || a == reinterpret_cast<word>(&left_accessor) || a == reinterpret_cast<word>(&right_accessor) ||
           a == reinterpret_cast<word>(&result_accessor);
}

TEST(FormatDyadic, LeavesNoRegisterTiedToAnAccessorOfItsOwn) {
    struct tie_case {
        const char* what;
        std::initializer_list<double> left;
        int right;  // 0 floats, 1 complex with no imaginary part, 2 nested scalars
    };
    const tie_case cases[] = {
        {"one number, floats", {2}, 0},
        {"one pair, complex", {8, 2}, 1},
        {"a pair a column, nested", {6, 1, 7, 2}, 2},
    };
    for (const tie_case& c : cases) {
        test_support::fresh_workspace();
        put(REG_LARG, vec(ET_INT32, c.left));
        if (c.right == 2) {
            pocket* n = test_support::nest({test_support::int_scalar(1), test_support::int_scalar(-3)});
            n->w[0] = 2;
            put(REG_RARG, n);
        } else {
            put(REG_RARG, vec(c.right ? ET_CMPX : ET_FLOAT64, {1, 2.5}));
        }
        format_dyadic_handler();
        EXPECT_TRUE(tied_to_a_live_accessor(Larg.accessor)) << c.what;
        EXPECT_TRUE(tied_to_a_live_accessor(Rarg.accessor)) << c.what;
        EXPECT_EQ(pocket_rank(test_support::R()), 1u) << c.what;
        release_register(Larg);
        release_register(Rarg);
        release_register(Rslt);
    }
}

}  // namespace

}  // namespace format_dyadic_test
