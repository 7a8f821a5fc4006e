/*
 * Checks that a jump out of 51 nested calls lands back at the set point with its value, 7, intact.
 */
#include <gtest/gtest.h>
#include "error.h"
#include "test_support.h"
namespace smoke_test {

static fast_jmp_buf jb;
static int depth(int n) { if (n == 0) fast_longjmp(jb, 7); return depth(n - 1) + 1; }
TEST(FastJump, ReturnsValueUnchanged) {
    volatile int seen = -1;
    int v = fast_setjmp(jb);
    if (v == 0) { seen = 0; depth(50); }
    EXPECT_EQ(v, 7);
    EXPECT_EQ(seen, 0);
}

}  // namespace smoke_test
