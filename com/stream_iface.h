// The IStream interface as containers hand it to persisting objects.
#pragma once
#include "../platform/com/com_types.h"

// Declares the COM stream interfaces as abstract classes whose methods stand in binary slot order.
// Counted from 0, Read and Write take slots 3 and 4 after IUnknown's three, and IStream's own run
// from Seek at 5 to Clone at 13; moving one would send calls to the wrong method.
struct ISequentialStream : IUnknown {
    virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
    virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
};
struct IStream : ISequentialStream {
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* position) = 0;
    virtual HRESULT SetSize(uint64_t size) = 0;
    virtual HRESULT CopyTo(IStream* to, uint64_t bytes, uint64_t* read, uint64_t* written) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t offset, uint64_t bytes, uint32_t type) = 0;
    virtual HRESULT UnlockRegion(uint64_t offset, uint64_t bytes, uint32_t type) = 0;
    virtual HRESULT Stat(void* stat, uint32_t flags) = 0;
    virtual HRESULT Clone(IStream** out) = 0;
};
