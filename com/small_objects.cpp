// The advise sink that ignores every notification and keeps the hosted
// control's event-sink connections, the server's per-property browsing
// object (all E_NOTIMPL), and allocations that signal instead of failing.
#include <cerrno>
#include <cstdlib>
#include "small_objects.h"
#include "connection_points.h"
#include "error.h"
#include "ocx_site.h"
#include "server_objects.h"

namespace {

// Builds two small COM objects from method tables and holds the allocation helpers. The advise
// sink's notifications do nothing; its working part is a linked list that sink_connection_add
// fills and sink_connections_release empties, each entry keeping a connection point with the
// cookie that ends its connection. The browsing object borrows the server's IUnknown methods and
// answers its other four with E_NOTIMPL.
void as_on_data_change(com_iface*, void*, void*) {}
void as_on_view_change(com_iface*, uint32_t, int32_t) {}
void as_on_rename(com_iface*, void*) {}
void as_on_save(com_iface*) {}
void as_on_close(com_iface*) {}

// The order is the interface's slot order, with the three IUnknown methods first. The table's
// address also serves as the type mark that is_advise_sink_object compares.
const com_method advise_sink_methods[8] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&as_on_data_change),
    reinterpret_cast<com_method>(&as_on_view_change),
    reinterpret_cast<com_method>(&as_on_rename),
    reinterpret_cast<com_method>(&as_on_save),
    reinterpret_cast<com_method>(&as_on_close),
};

// Fills four slots whose methods take different parameters; it reads none of them.
HRESULT ppb_not_implemented(com_iface*) { return E_NOTIMPL; }

const com_method property_browsing_methods[7] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&ppb_not_implemented),
    reinterpret_cast<com_method>(&ppb_not_implemented),
    reinterpret_cast<com_method>(&ppb_not_implemented),
    reinterpret_cast<com_method>(&ppb_not_implemented),
};

}  // namespace

advise_sink_object* com_iface_new_iadvisesink(int32_t n) {
    return reinterpret_cast<advise_sink_object*>(
        com_iface_new(advise_sink_methods, "IADVISESINK", n, sizeof(advise_sink_object)));
}

bool is_advise_sink_object(const void* iface) {
    return iface && static_cast<const com_iface*>(iface)->impl_table == advise_sink_methods;
}

com_iface* com_iface_new_iperpropertybrowsing(int32_t n) {
    return com_iface_new(property_browsing_methods, "IPERPROPERTYBROWSING", n);
}

int sink_connection_add(advise_sink_object* sink, IUnknown* point, uint32_t cookie) {
    auto* c = static_cast<sink_connection*>(calloc(1, sizeof(sink_connection)));
    if (!c) return 0;
    // The reference is taken only once the node exists, so a failed allocation leaves nothing to
    // undo.
    point->AddRef();
    c->point = point;
    c->cookie = cookie;
    c->next = sink->connections;
    sink->connections = c;
    return 1;
}

void sink_connections_release(advise_sink_object* sink) {
    if (!sink) return;
    while (sink_connection* c = sink->connections) {
        // The node leaves the list before Unadvise and Release run outside code, so a nested call
        // would not meet it again.
        sink->connections = c->next;
        // The cast does no QueryInterface: the pointer given to sink_connection_add must already
        // be an IConnectionPoint.
        static_cast<IConnectionPoint*>(static_cast<void*>(c->point))->Unadvise(c->cookie);
        c->point->Release();
        free(c);
    }
}

void* alloc_or_signal(size_t bytes, const char* source, int line) {
    // malloc(0) may return null, which would pass for a lack of memory, so at least 1 byte is
    // asked for.
    void* p = malloc(bytes ? bytes : 1);
    if (!p) signal_error(ERR_LIMIT, 3, uint64_t(errno), source, line, u"Out of memory");
    return p;
}

void* realloc_or_signal(void* block, size_t bytes, const char* source, int line) {
    // never 0 bytes: a resize to 0 would free the block behind its owner
    void* p = realloc(block, bytes ? bytes : 1);
    // the old block stays its owner's to free: freeing it here as well would
    // free it twice
    if (!p) signal_error(ERR_LIMIT, 3, uint64_t(errno), source, line, u"Out of memory");
    return p;
}

// Null comes back without an error being signalled, so the caller must test for it.
void* zeroed_alloc(size_t bytes) { return calloc(1, bytes ? bytes : 1); }
