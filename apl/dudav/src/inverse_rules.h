// The inverse dispatcher's own frame and the builders its rules share: the
// rules for primitives (inverse_prim.cpp) and for derived functions, trains
// and functions with an axis (inverse_derived.cpp) fill in the frame's
// replacement; inverse.cpp runs it.
#pragma once
#include <cstdint>
#include "pocket.h"
#include "root.h"

namespace inv {

extern const char SRC[];

// Frame slots (references) and plain words.
enum {
    IS_REQUEST = 1,  // the request being served
    IS_CAND,         // the candidate (check), the estimate x (Newton)
    IS_OMEGA,        // ⍵ as first given (b for a left inverse)
    IS_ALPHA,        // ⍺ as first given (y for a left inverse)
    IS_G,            // the replacement function
    IS_GL,           // its left argument, or 0
    IS_GR,           // its right argument
    IS_CHECK,        // the function that must give the target back
    IS_TARGET,       // the value it must give (or Newton's y)
    IS_FX,           // Newton: f x
    IS_S1,           // scratch
    IS_S2,
    IS_S3,
    IS_L,            // the derived function's operands (its tines for a train)
    IS_M,
    IS_R,
    IS_REFS = IS_R
};
enum { IP_STEP, IP_KIND, IP_COUNT, IP_WANTED, IP_CHECK_KIND, IP_J, IP_N, IP_PLAIN };

enum : word {
    ST_APPLY = 1,        // apply G to GL and GR
    ST_AFTER_G,          // G gave the answer (or the candidate)
    ST_AFTER_CHECK,      // f gave its value for the candidate
    ST_NEWTON,           // apply F to x
    ST_NEWTON_FX,        // F x is in Rslt
    ST_NEWTON_FH,        // F (x + h) is in Rslt
    ST_SCAN_NEXT,        // the general scan rule: the next application
    ST_SCAN_AFTER,       // its value is in Rslt
};

constexpr double NEWTON_STEP = 1e-7;       // tuned: the finite difference of the slope
constexpr word NEWTON_LIMIT = 1000;        // tuned: updates before giving up
constexpr uint64_t NEWTON_START_BITS = 0x3FF000000000002Dull;  // 1.00000000000001

pocket* frame();
word& slot(unsigned i);
word& plain(unsigned j);
// One number of a simple numeric array (the array does not move).
double num_at(pocket* p, uint64_t i);
void set_slot(unsigned i, word v);

// Operands for the builders: a negative number names a frame slot, any other
// value is a token code (0: none).
using operand = int64_t;
constexpr operand S(unsigned i) { return -operand(i); }
word value_of(operand s);

// A closed token pocket of the code with the operands given, into slot dst.
void build(unsigned dst, word code, operand left, operand right);
// An inverse request for the function given, of the kind given, into dst.
void build_request(unsigned dst, operand f, unsigned kind);
// Runs a function that returns at once (a primitive, never one that hands
// its call to a text) and puts its value in dst.
void run_now(unsigned dst, operand fn, operand left, operand right);
void put_value(unsigned dst, pocket* p);
// The replacement: G applied to GL (or monadic) and GR, checked by f when
// check_kind is not 0 (1 f c ≡ ⍵; 2 ⍺ f c ≡ ⍵; 3 c f b ≡ y).
void replace(operand g, operand gl, operand gr, int check_kind);
// The answer is already made (in slot s): checked like a replacement.
void answer_in(unsigned s, int check_kind);
// Newton for F x ≡ y, started at x0.
void newton(operand fn, operand y, operand x0);
void newton_start_value(unsigned dst);
int migration_level();
[[noreturn]] void domain(int line);

// Wrappers (code 0) stand for what they hold.
word unwrapped(word f);
bool built_from_primitives(word f);
// A dfn whose one statement is exactly the text given, blanks aside.
bool dfn_is(word f, const char32_t* body);

// The function under the request (unwrapped), read afresh from the frame.
word D();
// A left inverse of a form without a rule.
[[noreturn]] void form_without_rule();
// Item i (from 0) of the vector in slot src, into dst.
void pick_item(unsigned dst, unsigned src, uint64_t i);

// The rules: each sets the frame's replacement or Newton request.
void monadic_primitive(word f);
void right_primitive(word f);
void left_primitive(word f);
void derived_rule(unsigned kind);
// Drops the known argument's part from the front (right inverse) or the end
// (left inverse) of w along the axis; code , or ⍪. Answer into IS_S1.
void catenation_inverse(word code, word axis, bool from_end);

}  // namespace inv
