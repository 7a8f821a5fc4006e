// Member lookups kept in the workspace (tlib_member_info records) and the
// access bits of the members they name.
#pragma once
#include <cstdint>

#include "pocket.h"
#include "tlib_lookup.h"

// A new record of what the lookup found (count 1).
pocket* tlib_new_info(tlib_lookup* l);
// The lookup pushed (gc_frame_push) and filled from the record; the caller releases it.
void tlib_info_to_lookup(pocket* info, tlib_lookup* l);
// Access bits of one entry (kind: 4 or 8 for a put or putref); 0 for no table.
uint32_t tlib_entry_access_mask(pocket* table, uint64_t entry, int kind);
// The OR of the access bits of every table the record names.
uint32_t tlib_member_access_mask(pocket* info);
