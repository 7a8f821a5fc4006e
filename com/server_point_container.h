// The connection-point container of an exported object and the enumerator
// of its points: the event point, and the property-notification point of a
// control that has one.
#pragma once
#include "connection_points.h"

struct IEnumConnectionPoints : IUnknown {
    virtual HRESULT Next(uint32_t count, IConnectionPoint** out, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** out) = 0;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) = 0;
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** out) = 0;
};

// "ICONNECTIONPOINTCONTAINER" and "IENUMCONNECTIONPOINTS" of object n.
com_iface* server_point_container_new(int32_t n);
com_iface* server_enum_points_new(int32_t n);
