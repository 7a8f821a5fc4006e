// Small COM objects and services of the server and site code: the advise
// sink of a hosted control's site with its list of event-sink connections,
// the per-property browsing object of a server, and allocations that signal.
#pragma once
#include <cstddef>
#include "../platform/com/com_types.h"
#include "com_iface.h"

struct sink_connection {
    sink_connection* next;
    IUnknown* point;   // the connection point, one reference held
    uint32_t cookie;
};
struct advise_sink_object {
    com_iface head;
    sink_connection* connections;
};

// Null when memory is short.
advise_sink_object* com_iface_new_iadvisesink(int32_t n);
com_iface* com_iface_new_iperpropertybrowsing(int32_t n);
// 1 added (the point AddRef'd), 0 when no memory.
int sink_connection_add(advise_sink_object* sink, IUnknown* point, uint32_t cookie);
// Unadvises and releases every connection; sink may be null.
void sink_connections_release(advise_sink_object* sink);
bool is_advise_sink_object(const void* iface);

// LIMIT ERROR "Out of memory" under the caller's source and line when the
// block cannot be had; a request of 0 bytes may give null. A failed resize
// leaves the old block to its owner.
void* alloc_or_signal(size_t bytes, const char* source, int line);
void* realloc_or_signal(void* block, size_t bytes, const char* source, int line);
// Zero-filled, or null.
void* zeroed_alloc(size_t bytes);
