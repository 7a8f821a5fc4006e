// External functions: what every call of a function that lives outside the
// workspace (an auxiliary processor, a native library, a bridge) shares.
#pragma once
#include "pocket.h"

// Checks an array that an external call returned before the workspace uses
// it: an item that holds nothing is DOMAIN ERROR, an array whose block is too
// small for its shape LENGTH ERROR, a nested array with an empty slot VALUE
// ERROR, a floating element that is not finite DOMAIN ERROR. An empty nested
// array without a prototype gets the shared empty vector. The floating-point
// status is cleared first. A result the caller built itself from plain
// numbers (plain) has only the status cleared.
void external_result_check(word result, bool plain = false);
// Set by a member call whose result it built from plain numbers; the
// dispatcher takes and clears it.
extern bool external_result_plain;
