// The container's ambient values of an exported control, read once and kept
// until the container says one changed, and the names of the ambient DISPIDs.
#pragma once
#include "../platform/com/com_types.h"

// The name of an ambient DISPID ("DISPID_AMBIENT_BACKCOLOR" ...), "" when none.
const char16_t* ambient_name(int32_t dispid);
// The value from the cache, read from the site's ambient dispatch when stale;
// the container's failure while it stays stale. E_FAIL without a site.
HRESULT ambient_property_query(int n, DISPID id, VARIANT* out);
// -1 marks every cached value of n stale, another DISPID its own (none is made).
void ambient_mark_stale(int n, DISPID id);
// Drops the values kept for n (the object or its site went).
void ambient_cache_drop(int n);
