// The NDISPATCH proxy: calls on it become request records, its count is
// kept right when several threads take and drop references at once, and the
// inner interface is let go exactly once.
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "../../interop/net_dispatch_proxy.h"
#include "test_support.h"

namespace com_net_dispatch_proxy_test {

namespace {

// A dispatch interface that counts its references and records its calls.
struct counted_dispatch : IDispatch {
    std::atomic<int> refs{1};
    int queries = 0, invokes = 0;
    DISPID last_id = 0;
    uint16_t last_flags = 0;
    HRESULT QueryInterface(const IID&, void** out) override {
        queries++;
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, uint32_t count, LCID, DISPID* ids) override {
        for (uint32_t i = 0; i < count; i++) ids[i] = DISPID(100 + i);
        return S_OK;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                   uint32_t*) override {
        invokes++;
        last_id = id;
        last_flags = flags;
        return S_OK;
    }
};

// The kinds of the requests sent, in order.
std::vector<int32_t> sent;
int64_t recording_send(int64_t, uint8_t* record) {
    sent.push_back(*reinterpret_cast<int32_t*>(record));
    return dispatch_request_run(record);
}

class DispatchProxy : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::fresh_workspace();
        sent.clear();
        saved = dispatch_request_send_hook;
        // the program keeps it running each request here; the record is what is checked
        dispatch_request_send_hook = recording_send;
    }
    void TearDown() override { dispatch_request_send_hook = saved; }
    int64_t (*saved)(int64_t, uint8_t*) = nullptr;
};

}  // namespace

TEST_F(DispatchProxy, CallsGoThroughRequestsOfTheirKind) {
    counted_dispatch inner;
    IDispatch* d = &inner;
    ASSERT_TRUE(ndispatch_wrap(&d));
    ASSERT_NE(d, static_cast<IDispatch*>(&inner));
    uint32_t count = 0;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    OLECHAR name[] = u"Go";
    OLECHAR* names[] = {name, name};
    DISPID ids[2] = {};
    EXPECT_EQ(d->GetIDsOfNames(IID_IUnknown, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[1], 101);
    EXPECT_EQ(d->Invoke(7, IID_IUnknown, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(inner.last_id, 7);
    EXPECT_EQ(inner.last_flags, DISPATCH_PROPERTYGET);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&inner);
    EXPECT_EQ(d->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(sent, (std::vector<int32_t>{DR_TYPEINFO_COUNT, DR_IDS, DR_INVOKE, DR_TYPEINFO}));
    // off the interpreter's thread a query goes straight to the inner interface
    void* out = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IDispatch, &out), S_OK);
    EXPECT_EQ(inner.queries, 1);
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_EQ(d->Release(), 0u);
}

TEST_F(DispatchProxy, TheLastReleaseLetsTheInnerGoOnceAndMoreReleasesDoNothing) {
    counted_dispatch inner;
    IDispatch* d = &inner;
    ASSERT_TRUE(ndispatch_wrap(&d));
    EXPECT_EQ(d->AddRef(), 2u);
    EXPECT_EQ(d->Release(), 1u);
    EXPECT_EQ(inner.refs.load(), 1);
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_EQ(inner.refs.load(), 0);
    EXPECT_EQ(sent, (std::vector<int32_t>{DR_RELEASE}));
}

TEST_F(DispatchProxy, ReferencesTakenAndDroppedOnManyThreadsKeepTheCount) {
    counted_dispatch inner;
    IDispatch* d = &inner;
    ASSERT_TRUE(ndispatch_wrap(&d));
    constexpr int THREADS = 8, ROUNDS = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++)
        threads.emplace_back([d] {
            for (int i = 0; i < ROUNDS; i++) {
                d->AddRef();
                d->Release();
            }
        });
    for (auto& t : threads) t.join();
    // the proxy still holds its first reference, and the inner its own
    EXPECT_EQ(inner.refs.load(), 1);
    EXPECT_EQ(d->AddRef(), 2u);
    EXPECT_EQ(d->Release(), 1u);
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_EQ(inner.refs.load(), 0);
}

TEST_F(DispatchProxy, AnEmptySlotIsNotWrapped) {
    IDispatch* d = nullptr;
    EXPECT_FALSE(ndispatch_wrap(&d));
    EXPECT_FALSE(ndispatch_wrap(nullptr));
    // kinds only a bridge's thread serves are refused here
    void* out = nullptr;
    EXPECT_FALSE(dispatch_request_object(&out, &out));
    EXPECT_FALSE(dispatch_request_proxy(&out, &out));
    EXPECT_EQ(out, nullptr);
}

}  // namespace com_net_dispatch_proxy_test
