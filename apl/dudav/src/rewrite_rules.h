// Which derived functions of primitives compiled code applies as the plain
// calls they stand for; shared by the compilers of both kinds of function.
#pragma once
#include "tokens.h"

// (f∘A) B runs as B f A, except where f's left argument is not the one it
// reads first.
inline bool binds_right_constant(unsigned f) { return f != TK_TILDE && f != TK_EPSILON && f != TK_DOWN_SHOE; }

// f∘g applied monadically as the phrase the tokeniser knows for it: the
// phrase's number, or -1 when there is none (⍴∘⍴ as ⍴⍴, ≢∘⍴ as ≢⍴).
inline int shape_phrase(unsigned f, unsigned g) {
    if (g != TK_RHO) return -1;
    return f == TK_RHO ? 0 : f == TK_NOT_MATCH ? 59 : -1;
}
