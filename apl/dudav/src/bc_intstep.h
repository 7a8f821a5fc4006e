// The integer scalar step compiled code takes itself: at run time in the
// executor and ahead of time when the compiler folds constants.
#pragma once
#include <cstdint>
#include "tokens.h"

// x f y for + - × and the comparisons (false for any other f); truth is set
// for a comparison. A sum, difference or product may leave the 32-bit range.
[[gnu::always_inline]] inline bool bc_int_step(unsigned f, int32_t x, int32_t y, int64_t& r, bool& truth) {
    truth = false;
    switch (f) {
    case TK_PLUS: r = int64_t(x) + y; return true;
    case TK_MINUS: r = int64_t(x) - y; return true;
    case TK_TIMES: r = int64_t(x) * y; return true;
    case TK_LESS: r = x < y; break;
    case TK_LESS_EQ: r = x <= y; break;
    case TK_EQUAL: r = x == y; break;
    case TK_GREAT_EQ: r = x >= y; break;
    case TK_GREATER: r = x > y; break;
    case TK_NOT_EQUAL: r = x != y; break;
    default: return false;
    }
    truth = true;
    return true;
}
