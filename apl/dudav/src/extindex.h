// Brackets on outside objects (a COM member, a .NET indexer): every
// combination of one element from each axis's index, in row-major order,
// goes to the object's indexer, and the answers make the result.
#pragma once
#include <cstdint>

#include "pocket.h"

// Called once per combination: *args is a nested vector of one item per
// axis (0 for an elided axis), plus the value's
// element when storing. A read leaves the element in *out.
using external_indexer = void (*)(word* args, void* user, word* out);

// items: a nested vector of the indices in axis order; elided: a boolean
// vector, 1 where an axis was given (null: none elided). With
// elided_allowed 0 an elided axis is NONCE ERROR. value: the array to store
// (0 to read). A read's result goes to *out: the shape is the catenation of
// the indices' shapes, the empty numeric vector when it has no elements.
void external_indexed_access(word* out, word items, const uint8_t* given, bool elided_allowed, word value,
                             external_indexer indexer, void* user);
