// Interface identifiers the server objects answer to.
#pragma once
#include "../platform/com/com_types.h"
#include "../platform/com/typelib.h"   // IID_ITypeLib

// Shares one definition of each identifier among the files that compare them; extern here gives
// the const objects of server_iids.cpp external linkage, which const alone would deny them.
extern const IID IID_IOleObject, IID_IOleInPlaceObject, IID_IOleInPlaceActiveObject,
    IID_IViewObject2, IID_IViewObject, IID_IPersistStreamInit, IID_IPersist, IID_IPersistStorage,
    IID_IPersistPropertyBag, IID_IConnectionPointContainer, IID_IProvideClassInfo2, IID_IProvideClassInfo,
    IID_IOleControl, IID_IConnectionPoint, IID_IDataObject, IID_IEnumConnectionPoints, IID_IPerPropertyBrowsing,
    IID_IPropertyNotifySink, IID_IAdviseSink, IID_IOleItemContainer;
