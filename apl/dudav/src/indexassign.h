// Indexed and modified assignment: the selection reference a bracket makes
// for an assignment target, the store of values at ravel positions, and the
// modified-assignment operator (target f← value).
#pragma once
#include <cstdint>
#include "pocket.h"

// Words of a selection reference (a pocket of kind 4); the first four are
// counted references the heap walkers visit.
constexpr int REF_NAME = 3, REF_VALUE = 4, REF_POSITIONS = 5, REF_PATH = 6, REF_FLAGS = 7;
constexpr unsigned REF_WORDS = 8;

// The bracket of an assignment target, A[I]←: Larg the target's name node,
// Rarg the first-axis index, one index frame per further axis. Leaves in
// Rslt a reference holding the name and the selected ravel positions.
void indexed_target_select();

// The store sequence: Larg a reference, Rarg the value. Writes the value at
// the reference's positions (in place when only the name holds the array)
// and leaves the value in Rslt. Nothing is written when a check fails.
void store_through_reference();

// A new array holding the array in the node converted to element type t
// (the node keeps its own).
struct temps_node;
pocket* iass_converted_copy(temps_node* src, unsigned t);

// A new array: the target in *target with the values in *value at the ravel
// positions (1-based, int64) in *positions, of the element type that holds
// both; LENGTH ERROR when the values do not fit the positions.
pocket* iass_store_copy(temps_node* target, temps_node* positions, temps_node* value);
// The same for brackets on a value: the stash of the bracket's items (origin,
// which axes were given, the items) gives the positions; RANK, INDEX and
// DOMAIN ERROR as for A[I;J]←V.
pocket* bracket_store_value(word target, word stash, word value);
// For A[I;J] f←V on a value: a reference naming node (counted in) with the
// positions the stash's items select from target, as A[I;J] f←V makes for a
// variable; the same errors as bracket_store_value.
pocket* bracket_reference(pocket* node, word target, word stash);
// A new empty reference (as an indexed target makes), counted.
pocket* iass_reference_new();

// LENGTH ERROR unless the values V fit the selection P (extents of 1 aside).
void assign_shape_check(pocket* P, pocket* V);
// The same test without the error: 0 when they fit, else the line the error carries.
int assign_shape_mismatch(pocket* P, pocket* V);

// The current value of a target name node (not counted); VALUE ERROR when
// it has none. ⎕RL cannot be a selective target.
word target_current_value(pocket* node);

// The operator body of target f← value (operator code 58); resuming after
// a call of f that left through the machine.
void modified_assign_apply(int resuming);
// The monadic handler of ←: f← becomes the modified-assignment operator.
void modified_assign_handler();
// A store through the reference in Larg is complete: its positions go first
// (freed without a walk), then Larg; Rslt becomes the value vw.
void iass_reference_done(pocket* ref, word vw);

