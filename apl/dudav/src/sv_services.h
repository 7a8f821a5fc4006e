// The services of shared variables that the interpreter calls through: the
// module that owns shares fills the table at start-up.
#pragma once
#include <cstddef>
#include "pocket.h"

// Placeholder sub-kinds of a share and of its conversation.
constexpr unsigned PH_SV_SHARE = 2, PH_SV_CONVERSATION = 3;

struct sv_service_table {
    // The share in the slot is replaced by the value it stands for (counted).
    void (*reference)(word* slot);
    // Rarg becomes the value of the name's share.
    void (*assign)(pocket* node);
    // The value a share holds for an indexed or modified assignment
    // (uncounted: the share keeps it).
    word (*cached_value)(pocket* node);
    // Whether any variable is shared.
    bool (*any_shared)();
    // Appends the share's link "application|topic!item" to buf at n (size
    // cells, the last a terminator); the new length.
    size_t (*link_text)(pocket* share, char16_t* buf, size_t size, size_t n);
};
extern sv_service_table sv_services;
