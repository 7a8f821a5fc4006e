// Dfn records of an older image, brought to today's layout after a load.
#pragma once
#include "pocket.h"

// Every dfn record of the heap with fewer reference words than today's is
// replaced by a record of today's layout: references and plain words moved,
// the new reference words empty, and every reference to the old record
// (the state indicator's included) turned to the new one.
void dfn_records_widen();
