// A plain COM object for the COM tests: answers for IUnknown only and counts
// its references without ever freeing itself, so tests read the count.
#pragma once
#include "../../platform/com/com_types.h"

struct counted_test_object final : IUnknown {
    ULONG refs = 1;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!IsEqualGUID(iid, IID_IUnknown)) return *out = nullptr, E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};
