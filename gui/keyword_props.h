// Keyword properties kept as given by name: input mode, selection, edge, translation and title alignments.
#pragma once
#include "heap.h"

// 0, or the error of the refusal when v is not a name (or names) property id of class cls takes.
int gui_keyword_prop_check(int cls, int id, word v);
// A single name of v spelt as its list spells it (counted); nullptr when v is kept as given.
pocket* gui_keyword_prop_spelt(int cls, int id, word v);
