// External variables (⎕XT): the system function and the fetch, store and
// release of a name's value kept in a file.
#pragma once
#include <cstdint>
#include "pocket.h"

void quad_xt_monadic();
void quad_xt_dyadic();
// The placeholder in the slot is replaced by the variable's value (counted).
void xvar_fetch(word* slot);
// Writes Rarg through the external-variable placeholder in the slot.
void xvar_store(word* placeholder_slot);
// The value of the external variable the name holds, read when not held
// (uncounted: the placeholder keeps it).
word xvar_held_value(pocket* node);
// A name read as the object of a bracket: an external variable's value is
// left in Rslt as read one level at a time (true); any other name is left to
// the ordinary evaluation (false).
bool xvar_bracket_object(pocket* node);
// Set while such a value is out: the selection settles its result.
extern uint8_t placeholder_items_flag;
// Replaces item placeholders in the value in the slot by their values.
void xvar_settle(word* slot);
// A workspace image names ties of the process that saved it: its external
// variables come in with no file (their name reads as a VALUE ERROR).
void xvar_detach_loaded(pocket* p);
void xvar_detach_all_loaded();
// Ties again the files of a loaded workspace's external variables, where the
// file is there and may be tied; the others stay without a file.
void xvar_retie_loaded();
uint64_t xt_file_size(pocket* placeholder);
// The file name a variable's own placeholder carries (uncounted); 0 for an
// item's placeholder or anything else.
word xvar_file_name(pocket* placeholder);
// The tie of the external variable the name (character text, a path as ⎕XT
// takes it) holds; nullptr when it holds none.
struct tie_record;
tie_record* xvar_tie_of_name(word name);
void xvar_install();
