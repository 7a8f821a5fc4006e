// The OLE data advise holder and the registered user type of a class.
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

// A new holder (one reference): Advise, Unadvise, EnumAdvise, SendOnDataChange
// in the interface's slots after IUnknown. E_OUTOFMEMORY when none is made.
HRESULT CreateDataAdviseHolder(IUnknown** out);
// The class key's default value, in memory from CoTaskMemAlloc; REGDB_E_CLASSNOTREG without one.
HRESULT OleRegGetUserType(const CLSID& clsid, uint32_t form, char16_t** out);
