// Selective and modified selective assignment to a member of a GUI object
// ((2↑F.L.Items)←v, F.B.(Caption[1])←v): the member's whole value is read
// through the object into a holder beside it, the selection acts on the
// holder, and the merged value is set through the object as member←v sets it.
#pragma once
#include "pocket.h"

// true when node (a name of space, undefined there) is a member of the GUI
// object that space is; nothing is made or read.
bool selmember_target(pocket* space, pocket* node);
// The same for a space that has no node of the name yet: text is any node
// carrying the name.
bool selmember_named(pocket* space, pocket* text);
// Reads the member's value and returns the holder node (not counted) that
// now holds it.
pocket* selmember_holder(pocket* node);
// The GUI member whose holder node this is; nullptr for any other name.
pocket* selmember_of(pocket* holder);
// The store of the assignment whose reference (in Larg) names the holder:
// the selection's store, then the member set with the merged value. Rslt:
// the value given.
void selmember_store(pocket* member, pocket* holder);
// Takes the holder's value out and sets the member to it.
void selmember_commit(pocket* member, pocket* holder);
