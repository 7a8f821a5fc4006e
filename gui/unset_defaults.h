// What a property kept as given reads on an object that was never given it,
// where that is not the empty vector.
#pragma once
#include "heap.h"

// Counted value, or nullptr when the property has no such default for object n's class cls.
pocket* gui_unset_default(int n, int cls, int id);
