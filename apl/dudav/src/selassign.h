// Selective assignment (f A)←V: the parser's hooks. The target name inside
// the parenthesis yields an array of its ravel positions; the structural
// functions rearrange it like any array, while pick, first and enlist record
// paths into the items; the group's closing wraps the result into the
// reference the store takes.
#pragma once
#include <cstdint>
#include "pocket.h"

// Bits of an evaluation frame's cell word: the group is a selective target;
// the parenthesis holds the selection itself (not a left argument in it).
constexpr word SELASSI_GROUP_CELL = 16;
constexpr word SELASSI_CHAIN_CELL = 32;

// Offset + 1 (from the token base) of the cursor just before the target
// name's token while a selective group is open; 0 when none.
extern word selassi_target_offset;

// At the right parenthesis of an assignment target that is not a plain list
// of names; rp is the cursor (the byte below the parenthesis). 1: a selective
// group (the caller marks its frame); 0: refused, the parenthesis is an
// ordinary expression. Forms not served yet are NONCE ERROR.
int selassi_begin(const uint8_t* rp, const uint8_t* first, const uint8_t* base);

// The target name's value inside the group: its positions array, the name
// kept in the group's frame. 0 when no selective group is open.
word selassi_target_positions(pocket* node);

// At the left parenthesis, before the group's frame is discarded: a marked
// group with a value turns it into a reference.
void selassi_close_group();

// The open selective group when the function now applied has the selection
// on its right (the target was read and only groups holding it lie between);
// nullptr otherwise.
pocket* selassi_chain_group();

// The array the selection's positions count in (not counted): the target's
// value, or the item a pick descended to.
word selassi_chain_value(pocket* group);

// Handlers of ⊃ and monadic ↑: on a selection, pick and first descend into
// the target and record the path; elsewhere the ordinary primitives.
void selassi_dyadic_pick();
void selassi_monadic_right_shoe();
void selassi_monadic_up_arrow();

// The store at the arrow: a reference reached through a pick or holding
// paths goes through the path store, any other through the indexed store.
void selassi_store();

// Modified assignment reads positions only: a reference holding paths is
// NONCE ERROR there.
void selassi_refuse_paths(word ref);
