// Parameters of exported members typed as another exported class of the
// workspace ("VT_DISPATCH Name"): the class found by its name when the
// member is described, kept by the object's full name, and its class
// identifier handed to the type library.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"

// The full name (display path) of the exported object serving the class,
// into out (room units); false when no live class object of the workspace serves it.
bool export_class_full_name(const CLSID& clsid, char16_t* out, uint32_t room);
// The class identifier of the exported object of that full name; false when there is none.
bool export_class_of_full_name(const char16_t* name, CLSID* out);

// Fills the type parser's hook for exported objects (others keep what they had).
void export_class_types_install();
