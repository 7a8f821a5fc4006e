// Selective assignment (f A)←V: the parser's hooks. The target name inside
// the parenthesis yields an array of its ravel positions; the structural
// functions rearrange it like any array; the group's closing wraps the result
// into the reference the store of indexed assignment takes.
#pragma once
#include <cstdint>
#include "pocket.h"

// A bit of an evaluation frame's cell word: the group is a selective target.
constexpr word SELASSI_GROUP_CELL = 16;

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
