// An in-process server for the COM layer's tests: a class factory whose
// objects keep a running total. It names its interface identifiers itself,
// as a server built apart from the interpreter would.
#include <cstring>

#include "../../platform/com/com_types.h"

namespace {

const IID unknown_iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID factory_iid = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {6D1E2F70-3A41-4C5B-9E7D-0123456789AB}
const CLSID total_clsid = {0x6D1E2F70, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
// {6D1E2F71-3A41-4C5B-9E7D-0123456789AB}
const IID total_iid = {0x6D1E2F71, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};

bool same(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) == 0; }

struct running_total : IUnknown {
    virtual int32_t Add(int32_t v) = 0;
};

struct total final : running_total {
    ULONG refs = 1;
    int32_t sum = 0;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (same(iid, unknown_iid) || same(iid, total_iid)) {
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG n = --refs;
        if (!n) delete this;
        return n;
    }
    int32_t Add(int32_t v) override { return sum += v; }
};

struct factory final : IClassFactory {
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (same(iid, unknown_iid) || same(iid, factory_iid)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        total* t = new total;
        HRESULT h = t->QueryInterface(iid, out);
        t->Release();
        return h;
    }
    HRESULT LockServer(int) override { return S_OK; }
};

factory the_factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                            void** out) {
    if (!same(clsid, total_clsid)) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return the_factory.QueryInterface(iid, out);
}
