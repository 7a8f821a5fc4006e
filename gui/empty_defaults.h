// The empty answers of properties that hold nothing and have no default of
// their own: the empty text, or an empty matrix for a report's columns.
#pragma once
#include "heap.h"

// Counted value for property id of object n, or nullptr when another rule
// answers it; an empty matrix the object table keeps is taken before one is made.
pocket* gui_empty_default(int n, int id);
// What an unset Value reads: ⍬ in a field that holds numbers, dates or
// times, else the empty text.
pocket* gui_unset_field_value(int n);
