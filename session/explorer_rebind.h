// A defined function copied or moved to another name is fixed anew from its
// text, its header naming the new name, so that the copy owns its records.
#pragma once
#include "pocket.h"

// Run with the destination's namespace current; the node already holds the
// source's value. A hidden or unfixable function keeps the shared value.
void explorer_rebind_function(pocket* definition, const char16_t* old_name, const char16_t* new_name);
