// Connection points of exported objects: the event point every exported
// server has and the property-notification point of controls, with their
// connections (newest first) and the freeze value a container sets.
#pragma once
#include "../platform/com/com_types.h"
#include "com_iface.h"

struct IConnectionPointContainer;
struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* out) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
    virtual HRESULT EnumConnections(void** out) = 0;
};

constexpr HRESULT CONNECT_E_NOCONNECTION = hr(0x80040200);

struct point_connection {
    point_connection* next;
    uint32_t cookie;
    IUnknown* sink;
};

struct connection_point {
    com_iface head;
    uint32_t connection_count;   // numbers the cookies
    int32_t events_frozen;
    point_connection* connections;
    IID iid;
};

// The event point of object n (its event interface from the server object,
// when there is one); null when memory is short.
connection_point* com_event_point_new(int32_t n);
connection_point* com_propsink_point_new(int32_t n);
// Frees the point and its connections, releasing their sinks.
void connection_point_free(connection_point* p);
// Whether an interface pointer is one of these points.
connection_point* as_connection_point(void* iface);
// IOleControl::FreezeEvents of an exported control.
void com_point_freeze_events(int32_t n, int32_t value);
