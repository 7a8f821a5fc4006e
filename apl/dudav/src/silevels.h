// The state indicator's levels as the I-beams and the workspace code ask
// about them: ⎕LC of the first levels, and whether saved code still fits its
// name table.
#pragma once
#include "pocket.h"

// Rarg n: the line numbers of the first n levels (⎕LC cut to n), into Rslt.
void lc_of_levels();

// True when a code pocket (a tokenised line or a function body) refers to a
// name-table entry the table does not hold, or holds as the other sort (a
// name where a constant stands, or the reverse). No code matches any table.
bool code_matches_names(word code, word names);

// True when the running line, or the line saved by an immediate-execution or
// execute level, no longer fits its name table, or a context frame of kind 2
// is on the state indicator: the state indicator cannot then be kept.
bool si_code_stale();
