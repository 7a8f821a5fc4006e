// Align and TickAlign kept as given, by their names.
#pragma once
#include "heap.h"

// 0, or DOMAIN ERROR with the align refusal when v names no alignment class cls takes.
int gui_align_check(int cls, int id, word v);
// The alignment v names, spelt as the list spells it (counted); nullptr when the property is not one of these.
pocket* gui_align_spelt(int cls, int id, word v);
