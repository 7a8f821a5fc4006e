// What the compilers of traditional functions and of dfns share: the
// primitives and primitive operators compiled code applies, and the walk
// from a bracket to its partner.
#pragma once
#include "tokens.h"

// Primitive functions that compiled code applies: each returns to its caller
// (none runs defined code or leaves through the execution machine).
inline bool compiled_primitive(unsigned t) {
    return (t >= TK_PLUS && t <= TK_CIRCLE) || (t >= TK_TILDE && t <= TK_NOT_EQUAL) ||
           (t >= TK_MATCH && t <= TK_ENCODE && t != TK_QUERY) || t == TK_FORMAT ||
           (t >= TK_LEFT_SHOE && t <= TK_EPSILON_UNDERBAR) || t == TK_LEFT_TACK || t == TK_RIGHT_TACK;
}

// The primitive operators whose derived functions compiled code builds.
inline bool primitive_monadic_operator(unsigned c) {
    return (c >= TK_SLASH && c <= TK_SLOPE_BAR) || c == TK_EACH || c == TK_COMMUTE || c == TK_KEY;
}
inline bool primitive_dyadic_operator(unsigned c) {
    return c == TK_JOT || c == TK_DOT || c == TK_RANK || c == TK_POWER_OP;
}

// The place of the bracket matching the one at `from`, walking by `step`
// (-1 leftward from a closer, +1 rightward from an opener) as far as
// `last`: the first place where the brackets passed balance, or -1.
// kind(i) is +1 for a bracket like the one walked from, -1 for its partner,
// 0 for anything else.
template <class Kind>
int matching_bracket(int from, int last, int step, Kind kind) {
    int depth = 0;
    for (int i = from; step < 0 ? i >= last : i <= last; i += step) {
        int k = kind(i);
        if (k > 0) depth++;
        else if (k < 0 && --depth == 0) return i;
    }
    return -1;
}
