// The identity object of an exported OLEServer or ActiveXControl: a plain
// COM object with only the IUnknown methods, bound to its GUI object.
#pragma once
#include "../platform/com/com_types.h"
#include "com_iface.h"

// A fresh object (count 0, no final-release callback, name "SUNKNOWN") for
// the object number; null when memory is short.
com_iface* server_unknown_new(int32_t object_number);
// Whether an interface pointer is such an object.
bool is_server_unknown(const void* iface);
