// The right argument an exported function gets from a client's arguments:
// one alone, several as a vector in source order, missing trailing ones
// dropped and a missing one before a given one kept in its place as ⎕NULL.
#include <gtest/gtest.h>

#include <vector>

#include "../../com/server_dispatch.h"
#include "../../com/server_objects.h"
#include "../../gui/gui_model.h"
#include "structural.h"
#include "test_support.h"

namespace com_server_calls_test {

namespace {

VARIANT number(int32_t x) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = x;
    return v;
}

VARIANT missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The arguments given in source order, passed last first as COM does.
uint32_t arguments(std::vector<VARIANT> source) {
    std::vector<VARIANT> rg(source.rbegin(), source.rend());
    DISPPARAMS p{rg.data(), nullptr, uint32_t(rg.size()), 0};
    return server_arguments(&p);
}

struct ServerArguments : ::testing::Test {
    void SetUp() override { test_support::fresh_workspace(); }
};

TEST_F(ServerArguments, OneAloneSeveralAsAVectorInSourceOrder) {
    EXPECT_EQ(arguments({number(5)}), 1u);
    EXPECT_EQ(pocket_rank(as_pocket(Rarg.pocket)), 0u);
    EXPECT_EQ(test_support::values(as_pocket(Rarg.pocket)), test_support::V({5}));
    EXPECT_EQ(arguments({number(1), number(2), number(3)}), 3u);
    EXPECT_EQ(test_support::values(as_pocket(Rarg.pocket)), test_support::V({1, 2, 3}));
}

TEST_F(ServerArguments, MissingOnesKeepTheirPlaceUnlessTrailing) {
    constexpr int NULL_OBJECT = 8;   // the shared constant ⎕NULL names
    word null_object = as_word(shared_constant(NULL_OBJECT));
    struct row {
        std::vector<VARIANT> given;
        uint32_t count;
        int null_at;   // the item that is ⎕NULL, -1 none
    } rows[] = {
        {{number(1), missing(), number(3)}, 3, 1},
        {{missing(), number(2)}, 2, 0},
        {{number(1), missing(), missing()}, 1, -1},
        {{number(1), number(2), missing()}, 2, -1},
        {{missing(), missing()}, 0, -1},
    };
    for (const row& r : rows) {
        release_register(Rarg);
        uint32_t n = arguments(r.given);
        EXPECT_EQ(n, r.count);
        if (n < 2) continue;
        pocket* v = as_pocket(Rarg.pocket);
        ASSERT_EQ(test_support::count(v), n);
        for (uint32_t i = 0; i < n; i++) {
            word item = static_cast<word*>(pocket_data(v))[i];
            EXPECT_EQ(item == null_object, int(i) == r.null_at) << "item " << i;
        }
    }
}

// The server's IDispatch before any library names its members.
struct ServerDispatch : ::testing::Test {
    int n = 0;
    IDispatch* d = nullptr;
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        n = gui_new_record(GC_OLESERVER, 1, nullptr);
        server_part* sp = server_part_of(n);
        ASSERT_NE(sp, nullptr);
        sp->run_mode = RUN_MULTI_USE;
        sp->server = server_object_new();
        sp->server->interfaces->own[SV_DISPATCH] = sdispatch_new(n);
        d = reinterpret_cast<IDispatch*>(sp->server->interfaces->own[SV_DISPATCH]);
    }
    void TearDown() override {
        server_destroy(n);
        gui_drop_record(n);
    }
};

TEST_F(ServerDispatch, RefusesBeforeRunningAnything) {
    uint32_t count = 0;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(d->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    info = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(d->GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);   // no registered library
    EXPECT_EQ(info, nullptr);
    const IID some = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(d->Invoke(1, some, 0, DISPATCH_METHOD, &none, &out, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(d->Invoke(12345, GUID_NULL, 0, DISPATCH_METHOD, &none, &out, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
    OLECHAR* names[1] = {const_cast<OLECHAR*>(u"Twice")};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), E_NOTIMPL);
}

// A client may hold an interface past its server: it answers as of no server,
// and its last release frees the interfaces (the sanitizer tree sees a leak).
TEST_F(ServerDispatch, AHeldInterfaceOutlivesItsServerAndGoesWithItsLastRelease) {
    EXPECT_EQ(d->AddRef(), 1u);
    server_destroy(n);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(d->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    OLECHAR* names[1] = {const_cast<OLECHAR*>(u"Twice")};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), E_NOTIMPL);
    EXPECT_EQ(d->Release(), 0u);
}

// Stock properties answer before any member is looked for; an object
// without a window is enabled and has handle 0.
TEST_F(ServerDispatch, StockPropertiesComeFirst) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    struct row {
        DISPID id;
        HRESULT h;
        VARTYPE vt;
        int64_t value;   // for the whole-number answers
    } rows[] = {
        {-500, S_OK, VT_I4, 0},                    // auto size
        {-514, S_OK, VT_I4, 1},                    // enabled, without a window
        {-515, S_OK, VT_I8, 0},                    // window handle
        {-518, S_OK, VT_BSTR, 0},                  // caption
        {-517, S_OK, VT_BSTR, 0},                  // text
        {-501, S_OK, VT_I4, -1},                   // back colour, any value
        {-513, S_OK, VT_I4, -1},                   // fore colour, any value
        {-800, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
        {-709, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
        {-516, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
        {-503, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
        {-499, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},   // no stock property: goes on to the members, of which none
    };
    for (const row& r : rows) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(d->Invoke(r.id, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr), r.h) << r.id;
        EXPECT_EQ(out.vt, r.vt) << r.id;
        if (r.vt == VT_I4 && r.value >= 0) EXPECT_EQ(out.lVal, r.value) << r.id;
        if (r.vt == VT_I8) EXPECT_EQ(out.llVal, r.value) << r.id;
        if (r.vt == VT_BSTR) EXPECT_EQ(SysStringLen(out.bstrVal), 0u) << r.id;
        VariantClear(&out);
    }
    // a value asked for without a place for it
    EXPECT_EQ(d->Invoke(-500, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
}

}  // namespace

}  // namespace com_server_calls_test
