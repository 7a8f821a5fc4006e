// The IEnumUnknown of a control site: the hosted controls among the
// children of one GUI object, walked with Next, Skip, Reset and Clone.
#pragma once
#include <cstdint>
#include "../platform/com/com_types.h"
#include "com_iface.h"

struct enum_unknown_object {
    com_iface head;
    uint32_t flags;
    uint32_t position;   // controls handed out or skipped so far
};

// A new "IENUMUNKNOWN" for GUI object n, reference count 0, at position 0;
// null when memory is short. It frees itself when its count comes to 0.
enum_unknown_object* ienumunknown_new(int32_t object_number);
// The method slots after IUnknown.
enum : int { EU_NEXT = 3, EU_SKIP, EU_RESET, EU_CLONE, EU_METHODS };
