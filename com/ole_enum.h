// COM collections walked from APL through their IEnumVARIANT.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "pocket.h"

// The enumerator of object n (counted), or null: DISPID_NEWENUM read as a
// property, else called as a method.
IEnumVARIANT* com_get_enumerator(int n);
// One item into *out: 1, or 0 when the enumerator has no more.
uint32_t enum_variant_next(IEnumVARIANT* e, word* out);
// The value in *slot (an object or its enumerator) by the vector of all its
// items; false for an object without an enumerator, which stays. A left
// argument given one that has is NONCE ERROR.
bool enumerate_all(word* slot, bool has_left);
void ole_enum_install();
