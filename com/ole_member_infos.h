// The name and number records of COM member functions, one per row of the
// memo of members known to be functions, kept so that each use of a member
// makes one small function object around the record instead of a new record.
#pragma once
#include <cstdint>

#include "pocket.h"

// The record kept at row, or 0, when it names member id by name (0-ended).
word ole_member_info(int row, const char16_t* name, int32_t id);
// Keeps the record of function f at row (of rows).
void ole_member_info_keep(int row, int rows, pocket* f);
// The record kept at row when it is member id's, else 0 (the name is not
// compared: the caller knows the row still serves that member).
word ole_member_info_of(int row, int32_t id);
