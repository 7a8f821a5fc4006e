// Internal records kept as reference pockets (kind 10) of the workspace heap.
#pragma once
#include "pocket.h"

// A new record of the subtype, words long (header included): reference
// count 1, its data words zero, the flags' third byte 1 (a property
// definition's words 9 to 12 then hold references).
pocket* alloc_ref_pocket(unsigned words, unsigned subtype);
