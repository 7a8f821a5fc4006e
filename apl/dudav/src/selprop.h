// Selective assignment to a simple property ((2↑i.P)←v): the property's
// value is read once through get into a holder beside it, the selection acts
// on the holder, and the merged value goes once through set.
#pragma once
#include "pocket.h"

// true when node is a property the selection may target; numbered and keyed
// properties are NONCE ERROR, one without set SYNTAX ERROR.
bool selprop_target(pocket* node);
[[noreturn]] void not_served_property();
// Runs the property's get and returns the holder node (not counted) that
// now holds its value.
pocket* selprop_holder(pocket* node);
// The property whose holder node this is; nullptr for any other name.
pocket* selprop_property_of(pocket* holder);
// The store of the assignment whose reference (in Larg) names the holder:
// the selection's store, then set with the merged value. Rslt: the value given.
void selprop_store(pocket* property, pocket* holder);
// Empties the holder (an assignment that does not reach set).
void selprop_drop(pocket* holder);
