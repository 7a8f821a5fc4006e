// The two connection-point objects of exported servers: Advise, Unadvise,
// the interface they serve, and the freeze value of a control's events.
#include <cstdlib>
#include <cstring>
#include "connection_points.h"
#include "server_iids.h"
#include "server_objects.h"

namespace {

HRESULT cp_get_interface(connection_point* p, IID* out) {
    if (!out) return E_POINTER;
    *out = p->iid;
    return S_OK;
}

HRESULT cp_get_container(connection_point* p, void** out) {
    return server_query_interface(&p->head, IID_IConnectionPointContainer, out);
}

// The cookie comes from a counter that Unadvise does not lower, so a dropped connection's number
// is not handed out again at once. A refused sink uses up a number too: after cookie 1, one
// refusal and one success give cookie 3.
HRESULT cp_advise(connection_point* p, IUnknown* sink, uint32_t* cookie) {
    if (cookie) *cookie = 0;
    if (!sink || !cookie) return E_POINTER;
    auto* node = static_cast<point_connection*>(calloc(1, sizeof(point_connection)));
    if (!node) return E_OUTOFMEMORY;
    node->cookie = ++p->connection_count;
    // The reference this query returns belongs to the node; cp_unadvise or connection_point_free
    // gives it back.
    void* got = nullptr;
    if (FAILED(sink->QueryInterface(p->iid, &got)) || !got) {
        // a sink that refuses the interface gets no connection: no node
        // without a sink is left in the list
        free(node);
        *cookie = 0;
        return E_OUTOFMEMORY;
    }
    node->sink = static_cast<IUnknown*>(got);
    node->next = p->connections;
    p->connections = node;
    *cookie = node->cookie;
    return S_OK;
}

HRESULT cp_unadvise(connection_point* p, uint32_t cookie) {
    // The walk holds the address of the link rather than the node, so removing the first
    // connection and a later one is the same assignment.
    for (point_connection **at = &p->connections; *at; at = &(*at)->next) {
        point_connection* c = *at;
        if (c->cookie != cookie) continue;
        *at = c->next;
        // The node is already out of the list here, so a sink that calls back into the point while
        // being released does not meet it.
        if (c->sink) c->sink->Release();
        free(c);
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT cp_enum_connections(connection_point*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

void cp_release_hook(com_iface*) {}

// The order must follow IConnectionPoint: three IUnknown methods, then its five. The table's
// address also serves as the type mark that as_connection_point compares.
const com_method point_methods[8] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&cp_get_interface),
    reinterpret_cast<com_method>(&cp_get_container),
    reinterpret_cast<com_method>(&cp_advise),
    reinterpret_cast<com_method>(&cp_unadvise),
    reinterpret_cast<com_method>(&cp_enum_connections),
};

// The size passed covers the whole connection_point; the cast holds because head is its first
// member.
connection_point* point_new(int32_t n, const char* name, const IID& iid) {
    auto* p = reinterpret_cast<connection_point*>(com_iface_new(point_methods, name, n, sizeof(connection_point)));
    if (!p) return nullptr;
    p->head.release_hook = cp_release_hook;
    p->iid = iid;
    return p;
}

}  // namespace

connection_point* com_event_point_new(int32_t n) {
    server_part* sp = server_part_of(n);
    IID iid = sp && sp->server ? sp->server->event_iid : GUID_NULL;
    return point_new(n, "ICONNECTIONPOINT", iid);
}

connection_point* com_propsink_point_new(int32_t n) {
    return point_new(n, "IPROPSINKCONNECTIONPOINT", IID_IPropertyNotifySink);
}

// Reads impl_table through the pointer, so the argument must be null or point to a live com_iface.
connection_point* as_connection_point(void* iface) {
    auto* p = static_cast<com_iface*>(iface);
    return p && p->impl_table == point_methods ? reinterpret_cast<connection_point*>(p) : nullptr;
}

void connection_point_free(connection_point* p) {
    if (!p) return;
    while (point_connection* c = p->connections) {
        p->connections = c->next;
        if (c->sink) c->sink->Release();
        free(c);
    }
    com_iface_free(&p->head);
}

// The object's own QueryInterface picks the point. If another implementation answers, the value is
// dropped, but the reference is still released.
void com_point_freeze_events(int32_t n, int32_t value) {
    IUnknown* u = server_object_unknown(n);
    void* got = nullptr;
    if (!u || FAILED(u->QueryInterface(IID_IConnectionPoint, &got)) || !got) return;
    if (connection_point* p = as_connection_point(got)) p->events_frozen = value;
    static_cast<IUnknown*>(got)->Release();
}
