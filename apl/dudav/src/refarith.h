// Scalar functions, match and grade on .NET object references: the core's
// side of the hand-over, and the hooks through which the bridge layer serves it.
#pragma once
#include <cstdint>
#include "pocket.h"

// Filled by the bridge layer (interop/net_operators.cpp); every entry may
// stay null, and then no value is a .NET object and no operation reaches a
// bridge.
struct net_bridge_hooks {
    // The object's .NET handle, or null for any value that is not one.
    void* (*object_of_space)(word value);
    // The bridge interface for the current APL thread and the given objects, or null.
    void* (*domain_for)(void* const* objects, uint64_t count);
    // Status 0 or an error number; a result, when there is one, is stored counted in *result.
    uint32_t (*dyadic_operator)(void* bridge, word* pair, void* x, void* y, word* result, unsigned code);
    // Replaces the value in *slot by the result.
    uint32_t (*monadic_operator)(void* bridge, word* slot, void* x, unsigned code);
    // Orders the handles in place; direction 0 up, 1 down.
    uint32_t (*order)(void* bridge, void** handles, uint64_t count, uint8_t direction);
    void (*load_library)();
};
extern net_bridge_hooks net_bridge;

// The value is a .NET object (never without a bridge).
bool net_object_value(word value);
// 1 when Rslt was produced, 0 when neither Larg nor Rarg is a .NET object.
int net_dyadic_scalar(unsigned code);
// Rslt from Rarg; DOMAIN ERROR when Rarg is no .NET object.
void net_monadic_scalar(unsigned code);
// Whether the two distinct namespace values in the slots are equal objects
// (match asks); the slots follow the heap while the bridge is asked.
int net_objects_equal(word* a, word* b);
// Grade of a vector of objects in Rarg into the prepared Rslt (0 up, 1 down).
void net_grade(int direction);
