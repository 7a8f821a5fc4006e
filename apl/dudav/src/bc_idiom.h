// Where compiled code applies a phrase the tokeniser marked as an idiom by
// the phrase's own routine: shared by the compilers of both kinds of function.
#pragma once
#include <cstdint>

// What stands left of a marked phrase in the statement.
struct bc_idiom_left {
    bool none = false;              // nothing: the statement starts there
    bool arrow = false, open = false;  // ← or (
    bool function = false;          // a function compiled code applies to the phrase's value
    bool after_dyadic_operator = false;  // that function is a dyadic operator's right operand
    bool monadic_operator = false, dyadic_operator = false;
    bool value = false;             // a value ends there, no operator's operand
};

enum bc_idiom_use : uint8_t {
    BC_IDIOM_WALK,     // the walk declines it here: its tokens are read as written
    BC_IDIOM_MONADIC,  // applied to the value on its right alone
    BC_IDIOM_DYADIC,   // with the value on its left as left argument
    BC_IDIOM_REFUSED,  // not compiled here: the statement stays with the walk
};

// Idiom i applied by its routine in compiled code: the phrases of primitives
// that take their value on the right, B/⍳X and B/⍳⍴X, and the
// derived-function phrases; with direct, the small dfns ({⍵[⍋⍵]} …) too.
bool bc_idiom_compiled(unsigned i, bool direct);
// B/⍳X and B/⍳⍴X: their left argument is part of the phrase.
bool bc_idiom_takes_left(unsigned i);
// How idiom i is taken with left on its left, as the walk takes it.
bc_idiom_use bc_idiom_place(unsigned i, const bc_idiom_left& left, bool direct);
// Where the walk reports an error of idiom i: under the phrase's last
// token, except for +/∧\X and kin, whose errors inside the derived functions
// they apply stand left of the phrase in a traditional function's line (for
// some arguments: under the last token again).
bool bc_idiom_fails_left(unsigned i);
// Idiom i is a function value a name can take (name←{⍵[⍋⍵]}, name←,/).
bool bc_idiom_function_value(unsigned i);
