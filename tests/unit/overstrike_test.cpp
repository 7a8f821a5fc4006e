// The overstrike table and the composition rules that the display and the
// console's line renderer share.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "overstrike.h"
#include "disp1.h"
#include "pocket.h"

namespace overstrike_test {

namespace {

TEST(Overstrike, ComposeRules) {
    struct { char32_t a, b; uint32_t composed; } rows[] = {
        {U'_', U'A', U'Ⓐ'}, {U'A', U'_', U'Ⓐ'},   // either order
        {U'○', U'*', U'⍟'}, {U'*', U'○', U'⍟'},
        {U'⌸', U'⊤', U'⌶'}, {U'⊥', U'⊤', U'⌶'},   // two pairs give one character
        {U'x', U'x', U'x'},                       // the same character stays
        {U' ', U'Q', U'Q'}, {U'Q', U' ', U'Q'},   // a blank gives way
        {U'A', U'B', 0},                          // not in the table
        {0x1F600, U'_', 0},                       // beyond 16 bits
    };
    for (auto& r : rows) EXPECT_EQ(overstrike_compose(r.a, r.b), r.composed) << uint32_t(r.a) << ' ' << uint32_t(r.b);
    EXPECT_EQ(overstrike_pair_lookup(U'_', U'A'), uint32_t(U'Ⓐ'));
    EXPECT_EQ(overstrike_pair_lookup(U'A', U'_'), 0u);  // the lookup itself is ordered
    EXPECT_EQ(overstrike_strike(U'A', U'B'), uint32_t(U'B'));  // unknown pair: the later one
    EXPECT_EQ(overstrike_strike(0, U'B'), uint32_t(U'B'));
}

TEST(Overstrike, TheLineRendererComposes) {
    const char32_t in[] = {U'a', U'_', 8, U'A', U' ', U'○', 8, U'*', U'x', 8, U' '};
    char32_t out[16];
    size_t n = render_overstrike_line(out, in, ET_WCHAR32, sizeof in / sizeof in[0], 16);
    EXPECT_EQ(std::u32string(out, n), U"aⒶ ⍟x");
}

}  // namespace

}  // namespace overstrike_test
