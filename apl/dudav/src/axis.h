// Reading an axis specification from the axis register: the shared checks
// and the list of 0-based axes every primitive with an axis starts from.
#pragma once
#include <cstdint>
#include "accessor.h"

constexpr unsigned AXIS_LIST_MAX = 15;   // most axes an axis list may name

// The axis register as 0-based axes below limit, in their order, written to
// out (room for AXIS_LIST_MAX); the register is consumed and the count
// answered. Repeats are the caller's concern.
unsigned axis_to_index_list(uint32_t* out, unsigned limit);

// The checks on the axis value itself (at most a vector, at most
// AXIS_LIST_MAX items), for readers that take the items another way.
void axis_list_shape_check(const accessor* a);

// An axis already less the index origin must lie in [0, limit).
void axis_range_check(int64_t d, unsigned limit);
