// The site's property-notification sink that a client gives an object's
// IPropertyNotifySink connection point.
#pragma once
#include <cstdint>

#include "com_iface.h"

// "SPROPERTYNOTIFYSINK" of object n (the caller frees it), or null.
com_iface* site_property_sink_new(int32_t n);
bool is_site_property_sink(const void* iface);
