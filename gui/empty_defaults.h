// The empty answers of properties that hold nothing and have no default of
// their own: the empty text, or an empty matrix for a report's columns.
#pragma once
#include "heap.h"

// Counted value for property id of object n, or nullptr when another rule
// answers it. A member read (member) takes only shared values, so it may
// get nullptr where ⎕WG gets a new matrix.
pocket* gui_empty_default(int n, int id, bool member);
// What an unset Value reads: ⍬ in a field that holds numbers, dates or
// times, else the empty text.
pocket* gui_unset_field_value(int n);
