// The file-type filter of a FileBox (its Filters value): the check of a value
// being set and the text a file dialog takes from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// 0 when the value may be set, else the error: RANK ERROR for rank above 1
// (of the value or an item), LENGTH ERROR for an item of more than two
// elements, DOMAIN ERROR for anything that is not text.
int filter_value_check(word value);
// The dialog's text: for each (pattern [description]) item its description
// (the pattern when none is given) and its pattern, each ended by a 0, and
// one more 0 at the end; a text value stands for both. Writes at most cap
// units to out and returns the units the whole text needs.
size_t filter_text(word value, char16_t* out, size_t cap);
