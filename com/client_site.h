// The IOleClientSite object of a control's site: it accepts every
// notification, offers no moniker and finds its container through the site.
#pragma once
#include <cstdint>
#include "com_iface.h"

// Null when memory is short; the site owns it (Release never frees it).
com_iface* client_site_new(int32_t object_number);
