// Lines of a traditional function as the walk runs them: a statement a dfn
// carries over several lines runs on the line where it ends.
#pragma once
#include <cstdint>
#include "pocket.h"

// The first token byte of the statement left open at the end of line i (a
// dfn not closed there), or 0 when the line does not end inside a dfn.
uint64_t bc_open_tail(pocket* body, unsigned i);

// The line the walk runs the token at byte pos of body on, and the bytes
// around pos [first, last] that run on that line too.
void bc_token_line(pocket* body, uint64_t pos, uint64_t& line, uint64_t& first, uint64_t& last);

// The bytes of line i's own statements: the line without its open tail.
void bc_line_own_range(pocket* body, unsigned i, uint64_t& first, uint64_t& last);
