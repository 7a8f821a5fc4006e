// Idiom routines on arrays no APL expression makes directly: ⊃⌽ and ⊢/ of
// int64 data, and the in-place append growing a block that other names share
// or that moves while it is read.
#include <gtest/gtest.h>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "idiom.h"
#include "names.h"
#include "root.h"
#include "test_support.h"
#include "tokens.h"

namespace idiom_test {

namespace {

using test_support::op;
using test_support::put;
using test_support::R;

void clear_registers() {
    for (int r = 2; r <= 7; r++) release_register(reg(r));
    PFUNCTION = 0;
}
template <class F> void both_ways(F body) {
    test_support::run_both_ways([] { test_support::fresh_workspace(uint64_t(64) << 20); },
                                [] { clear_registers(); }, body);
}

pocket* int64_matrix(uint64_t rows, uint64_t cols) {
    uint64_t shape[2] = {rows, cols};
    pocket* p = pocket_alloc_shaped(ET_INT64, 2, shape);
    int64_t* d = static_cast<int64_t*>(pocket_data(p));
    for (uint64_t i = 0; i < rows * cols; i++) d[i] = int64_t(i + 1) * 10000000000LL;
    return p;
}

int64_t scalar_int64(pocket* p) {
    EXPECT_EQ(pocket_type(p), unsigned(ET_INT64));
    EXPECT_EQ(pocket_rank(p), 0u);
    int64_t v;
    memcpy(&v, pocket_data(p), 8);
    return v;
}

void call(unsigned idiom) {
    PFUNCTION = TK_IDIOM_BASE + idiom;
    idiom_call(idiom, 0);
    PFUNCTION = 0;
}

TEST(Idiom, FirstOfReverseReadsInt64InPlace) {
    both_ways([] {
        // ⊃⌽ the end of the first row; ⊃⌽, the last element
        put(3, int64_matrix(2, 3));
        EXPECT_EQ(test_support::signalled([] { op([] { call(11); }); }), 0u);
        EXPECT_EQ(scalar_int64(R()), 30000000000LL);
        put(3, int64_matrix(2, 3));
        EXPECT_EQ(test_support::signalled([] { op([] { call(13); }); }), 0u);
        EXPECT_EQ(scalar_int64(R()), 60000000000LL);
    });
}

TEST(Idiom, RightSlashTakesTheLastColumnOfInt64) {
    both_ways([] {
        put(3, int64_matrix(3, 4));
        EXPECT_EQ(test_support::signalled([] { op([] { call(53); }); }), 0u);
        ASSERT_EQ(pocket_type(R()), unsigned(ET_INT64));
        ASSERT_EQ(pocket_rank(R()), 1u);
        ASSERT_EQ(R()->w[0], 3u);
        const int64_t* d = static_cast<const int64_t*>(pocket_data(R()));
        EXPECT_EQ(d[0], 40000000000LL);
        EXPECT_EQ(d[2], 120000000000LL);
    });
}

// X,←k through the routine as the walker calls it: Larg the name's node
// (looked up after the value is made: the allocation may move it).
void append(int k) {
    put(3, scalar_int_array(k));
    put(2, add_ref(test_support::node("X")));
    call(42);
}

TEST(Idiom, AppendLeavesASharedValueAlone) {
    both_ways([] {
        pocket* x = test_support::node("X");
        pocket* v = pocket_alloc(ET_INT32, 1, 3);
        for (int i = 0; i < 3; i++) static_cast<int32_t*>(pocket_data(v))[i] = 70000 + i;
        sn_value(x) = as_word(v);
        x->flags = (x->flags & ~(uint64_t(0xF) << SN_CLASS_SHIFT)) | uint64_t(NC_VARIABLE) << SN_CLASS_SHIFT;
        temps_node shared;
        temps_push(&shared, add_ref(v));  // another name holds the same array
        for (int k = 0; k < 300; k++) {
            EXPECT_EQ(test_support::signalled([&] { op([&] { append(k); }); }), 0u);
            clear_registers();
        }
        pocket* now = as_pocket(sn_value(test_support::node("X")));
        ASSERT_EQ(now->w[0], 303u);
        EXPECT_EQ(static_cast<int32_t*>(pocket_data(now))[302], 299);
        EXPECT_EQ(static_cast<int32_t*>(pocket_data(now))[0], 70000);
        pocket* old = as_pocket(shared.pocket);
        EXPECT_EQ(old->w[0], 3u);
        EXPECT_EQ(static_cast<int32_t*>(pocket_data(old))[2], 70002);
        temps_pop(&shared);
        release_slot(&shared.pocket);
    });
}

}  // namespace

}  // namespace idiom_test
