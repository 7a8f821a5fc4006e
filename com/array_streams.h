// An exported object's state value in a container's IStream, and the item
// container interface of a control site.
#pragma once
#include "../platform/com/com_types.h"
#include "com_iface.h"
#include "pocket.h"
#include "stream_iface.h"

// Reads one array from the stream into *slot (a slot the compactor updates;
// its old value released); 0, or -1 when the stream is short or not an array.
int array_from_stream(word* slot, IStream* s);
// Writes the value in *slot to the stream; 0, or -1 when the stream refuses.
int array_to_stream(word* slot, IStream* s);
// GetSizeMax: S_OK with the full byte count of object n's state value in
// stream form, E_FAIL when it has none.
HRESULT array_stream_size_max(int n, uint64_t* out);

// Filled by the exported object's code: its state value, not counted, 0
// when it has none.
extern word (*server_state_value_hook)(int n);

// The IOleItemContainer of a site, with the site's IUnknown; null when short.
com_iface* item_container_new(int32_t n);
