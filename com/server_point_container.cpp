// Connection points an exported object offers: the container finds the
// event point by the object's event interface and the property point by
// IPropertyNotifySink; the enumerator walks the points the object has.
#include "server_point_container.h"
#include "server_iids.h"
#include "server_objects.h"

namespace {

// ---- the container ----
HRESULT cpc_enum_points(com_iface* p, void** out) {
    if (!out) return E_POINTER;
    return server_query_interface(p, IID_IEnumConnectionPoints, out);
}

HRESULT cpc_find_point(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    server_part* sp = server_part_of(p->object_number);
    if (!sp || !sp->server || !sp->server->interfaces) return CONNECT_E_NOCONNECTION;
    if (IsEqualGUID(iid, IID_IPropertyNotifySink))
        return SUCCEEDED(server_property_sink_point(p, out)) && *out ? S_OK : CONNECT_E_NOCONNECTION;
    com_iface* point = sp->server->interfaces->own[SV_EVENT_POINT];
    if (!point || !IsEqualGUID(iid, sp->server->event_iid)) return CONNECT_E_NOCONNECTION;
    auto* u = reinterpret_cast<IUnknown*>(point);
    u->AddRef();
    *out = u;
    return S_OK;
}

const com_method container_methods[5] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&cpc_enum_points),
    reinterpret_cast<com_method>(&cpc_find_point),
};

// ---- the enumerator: one per object, its place kept after the head ----
struct enum_points {
    com_iface head;
    uint32_t position;
};

constexpr int POINT_ENTRIES[] = {SV_EVENT_POINT, SV_PROPSINK_POINT};

// The object's points in order, as many as it has.
uint32_t points_of(com_iface* p, IUnknown** out) {
    server_interface_array* a = p->object_number ? server_of_object(p->object_number) : nullptr;
    uint32_t k = 0;
    if (!a) return 0;
    for (int e : POINT_ENTRIES)
        if (a->own[e]) out[k++] = reinterpret_cast<IUnknown*>(a->own[e]);
    return k;
}

HRESULT ecp_next(com_iface* p, uint32_t count, void** out, uint32_t* fetched) {
    if (!out || (count > 1 && !fetched)) return E_POINTER;
    auto* e = reinterpret_cast<enum_points*>(p);
    IUnknown* points[2];
    uint32_t have = points_of(p, points), given = 0;
    while (given < count && e->position < have) {
        IUnknown* u = points[e->position++];
        u->AddRef();
        out[given++] = u;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
}

HRESULT ecp_skip(com_iface* p, uint32_t count) {
    auto* e = reinterpret_cast<enum_points*>(p);
    IUnknown* points[2];
    uint32_t have = points_of(p, points);
    bool all = have - (e->position < have ? e->position : have) >= count;
    e->position = all ? e->position + count : have;
    return all ? S_OK : S_FALSE;
}

HRESULT ecp_reset(com_iface* p) {
    reinterpret_cast<enum_points*>(p)->position = 0;
    return S_OK;
}

// The enumerator is the object's one: there is no second to hand out.
HRESULT ecp_clone(com_iface*, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

const com_method enum_methods[7] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&ecp_next),
    reinterpret_cast<com_method>(&ecp_skip),
    reinterpret_cast<com_method>(&ecp_reset),
    reinterpret_cast<com_method>(&ecp_clone),
};

}  // namespace

com_iface* server_point_container_new(int32_t n) {
    return com_iface_new(container_methods, "ICONNECTIONPOINTCONTAINER", n);
}

com_iface* server_enum_points_new(int32_t n) {
    return com_iface_new(enum_methods, "IENUMCONNECTIONPOINTS", n, sizeof(enum_points));
}
