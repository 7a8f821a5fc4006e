// The OLE data advise holder, the registered user type of a class and OLE colours.
#pragma once
#include "com_types.h"

struct FORMATETC_ {
    uint16_t cfFormat;
    void* ptd;
    uint32_t dwAspect;
    int32_t lindex;
    uint32_t tymed;
};
struct STGMEDIUM_ {
    uint32_t tymed;
    void* handle;
    IUnknown* pUnkForRelease;
};

// The data advise holder's interface.
struct IDataAdviseHolder : IUnknown {
    virtual HRESULT Advise(IUnknown* data_object, const FORMATETC_* format, uint32_t flags, IUnknown* sink,
                           uint32_t* connection) = 0;
    // OLE_E_NOCONNECTION for a connection it does not hold.
    virtual HRESULT Unadvise(uint32_t connection) = 0;
    virtual HRESULT EnumAdvise(IUnknown** out) = 0;
    virtual HRESULT SendOnDataChange(IUnknown* data_object, uint32_t reserved, uint32_t flags) = 0;
};

// A new holder (one reference); E_OUTOFMEMORY when none is made.
HRESULT CreateDataAdviseHolder(IDataAdviseHolder** out);
// An OLE colour as an RGB value (no palette); E_INVALIDARG for one that is none.
HRESULT OleTranslateColor(uint32_t colour, void* palette, uint32_t* out);
// The class key's default value, in memory from CoTaskMemAlloc; REGDB_E_CLASSNOTREG without one.
HRESULT OleRegGetUserType(const CLSID& clsid, uint32_t form, char16_t** out);
