// What a property kept as given reads on an object that was never given it,
// where that is not the empty vector.
#pragma once
#include "heap.h"

// Counted value, or nullptr when the property has no such default for object n's class cls.
pocket* gui_unset_default(int n, int cls, int id);
// What a Style given as the empty value reads for the classes that keep theirs apart: the class's own.
pocket* gui_empty_style_default(int n, int cls, int id);
// The first day of the week of the user's locale, 0 Monday to 6 Sunday:
// a Calendar's FirstDay when none is given.
int gui_locale_first_day();
// Whether object n takes an empty field as valid: as given, else on for the classes that have ValidIfEmpty.
bool gui_valid_if_empty(int n);
