// Whether a dfn's error guard may take an error raised where the walk stands.
#pragma once
#include <cstdint>

// p points at a token's type byte in the code register's token pocket,
// normally at its cursor. Reading back over comments, blanks and lamp
// comments: 0 when the nearest token is the keyword node of a dfn's opening
// brace whose enclosing node is not ⍺←, else 1.
int dfn_tail_separator_test(const uint8_t* p);
