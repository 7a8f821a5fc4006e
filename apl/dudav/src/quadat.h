// ⎕AT: the attributes of the functions and operators named in Rarg, and the
// reading of names arguments and definition fields that I-beam 1159 shares.
#pragma once
#include <cstdint>
#include "pocket.h"

void quad_at_monadic();
void quad_at_dyadic();
// I-beam 1159: fix stamps and fixed-by names from Larg for the names in Rarg.
void set_fix_stamps();

// ---- the names argument ----
// One name (a simple scalar or vector, or an enclosed one), a matrix with a
// name a row, or a nested vector with a name an item. DOMAIN ERROR for
// anything else that is not a simple character array, RANK ERROR above two
// dimensions (item ranks counted as mixing would).
struct name_rows {
    bool single;      // the result is reduced to one row
    uint64_t count;   // rows
};
name_rows names_argument(word names);
// The symbol node of row k of the checked argument, or nullptr when the
// text names nothing. The node is not counted: use it before allocating.
pocket* name_row_node(word names, uint64_t k);

// ---- the definition behind a name ----
enum definition_kind : int { DK_NONE, DK_DEFINED, DK_DIRECT, DK_OTHER_FUNCTION, DK_VARIABLE };
// The name's function value after following a namespace-bound reference (not
// counted, 0 when none) and what kind of thing the name stands for.
word definition_of(pocket* node, definition_kind* kind);
