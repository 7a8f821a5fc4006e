// Event sinks of OLE clients: a dual sink's method-table entries reach its
// Invoke with each argument read by its declared type (floating-point ones
// included, wherever the caller put them), only types of 1 to 256 functions
// get one; the property-notification sink takes every notice; the incoming-
// call filter holds off Invokes on the program's own dispatch objects while
// APL cannot run, except for objects whose events are queued anyway.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../com/client_events.h"
#include "../../com/connection_points.h"
#include "../../com/event_sink_dual.h"
#include "../../com/incoming_calls.h"
#include "../../com/property_sink.h"
#include "../../com/ole_client.h"
#include "../../com/server_dispatch.h"
#include "../../com/server_iids.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "com_fixture_server.h"
#include "test_support.h"
#include "wrapcall.h"
#include "typelib_fixture.h"

void ole_client_adopt(int n, IDispatch* d);

namespace com_event_sinks_test {
using namespace typelib_fixture;

// What the sink's Invoke was given, last call.
struct seen_call {
    int calls = 0;
    DISPID id = 0;
    uint16_t flags = 0;
    std::vector<VARIANT> args;   // as given: rgvarg order
};
seen_call seen;

HRESULT record_invoke(com_iface*, DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                      uint32_t*) {
    seen.calls++;
    seen.id = id;
    seen.flags = flags;
    seen.args.assign(p->rgvarg, p->rgvarg + p->cArgs);
    return hr(0x80020003);   // whatever Invoke answers, the caller gets S_FALSE
}
HRESULT no_method(com_iface*) { return E_NOTIMPL; }
const com_method recording[7] = {
    reinterpret_cast<com_method>(&no_method), reinterpret_cast<com_method>(&no_method),
    reinterpret_cast<com_method>(&no_method), reinterpret_cast<com_method>(&no_method),
    reinterpret_cast<com_method>(&no_method), reinterpret_cast<com_method>(&no_method),
    reinterpret_cast<com_method>(&record_invoke),
};

const GUID EVENTS = fixture_guid(0x40), EMPTY = fixture_guid(0x41), WIDE = fixture_guid(0x42);

struct DualSink : ::testing::Test {
    scratch s;
    ITypeLib* lib = nullptr;
    void SetUp() override {
        ICreateTypeLib2* c = nullptr;
        ASSERT_EQ(CreateTypeLib2(SYS_WIN64, s.file("events.tlb").c_str(), &c), S_OK);
        c->SetGuid(fixture_guid(0x3F));
        c->SetName(u"EventLib");
        ICreateTypeInfo* e = nullptr;
        ASSERT_EQ(c->CreateTypeInfo(u"IFiring", TKIND_DISPATCH, &e), S_OK);
        e->SetGuid(EVENTS);
        // seven integer-class arguments with the interface pointer: the last goes on the stack
        add_func(e, 0, 7, INVOKE_FUNC, {VT_EMPTY, 0},
                 {{VT_I4, 1}, {VT_R8, 1}, {VT_BSTR, 1}, {VT_R4, 1}, {VT_I2, 1}, {VT_R8, 1}, {VT_I4, 1}, {VT_I4, 1},
                  {VT_I8, 1}, {VT_R8, 1}},
                 {u"Fired", u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i", u"j"});
        add_func(e, 1, 8, INVOKE_FUNC, {VT_EMPTY, 0}, {}, {u"Ping"});
        add_func(e, 2, 9, INVOKE_FUNC, {VT_EMPTY, 0}, {{VT_VARIANT, 1}, {VT_PTR, 1, VT_I4}, {VT_BOOL, 1}},
                 {u"Value", u"v", u"r", u"b"});
        e->Release();
        ASSERT_EQ(c->CreateTypeInfo(u"INothing", TKIND_DISPATCH, &e), S_OK);
        e->SetGuid(EMPTY);
        e->Release();
        ASSERT_EQ(c->CreateTypeInfo(u"IWide", TKIND_DISPATCH, &e), S_OK);
        e->SetGuid(WIDE);
        for (uint32_t i = 0; i <= DUAL_SINK_MAX_FUNCTIONS; i++)
            add_func(e, i, MEMBERID(i + 1), INVOKE_FUNC, {VT_EMPTY, 0}, {}, {u"F"});
        e->Release();
        ASSERT_EQ(c->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&lib)), S_OK);
        c->Release();
        seen = seen_call{};
    }
    void TearDown() override {
        if (lib) lib->Release();
    }
    com_iface* sink_of(const GUID& g) {
        ITypeInfo* t = nullptr;
        EXPECT_EQ(lib->GetTypeInfoOfGuid(g, &t), S_OK);
        com_iface* p = dual_sink_new(3, g, t, recording);
        t->Release();
        return p;
    }
};

template <class F> F entry(com_iface* p, int k) { return reinterpret_cast<F>(const_cast<com_method>(p->public_table[k])); }

TEST_F(DualSink, TableEntriesReachInvokeWithEveryArgumentByItsType) {
    com_iface* p = sink_of(EVENTS);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(is_dual_sink(p));
    EXPECT_EQ(reinterpret_cast<event_sink_head*>(p)->iid.Data4[7], 0x40);
    EXPECT_EQ(p->object_number, 3);
    OLECHAR text[] = u"hi";
    using fired = HRESULT (*)(com_iface*, int32_t, double, OLECHAR*, float, int16_t, double, int32_t, int32_t, int64_t,
                              double);
    EXPECT_EQ(entry<fired>(p, 7)(p, -5, 2.5, text, 0.75f, -2, -1e300, 70000, 8, int64_t(1) << 40, 3.25), 1);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.id, 7);
    EXPECT_EQ(seen.flags, DISPATCH_METHOD);
    ASSERT_EQ(seen.args.size(), 10u);
    // rgvarg holds the last argument first
    const VARIANT* a = seen.args.data();
    EXPECT_EQ(a[9].vt, VT_I4); EXPECT_EQ(a[9].lVal, -5);
    EXPECT_EQ(a[8].vt, VT_R8); EXPECT_EQ(a[8].dblVal, 2.5);
    EXPECT_EQ(a[7].vt, VT_BSTR); EXPECT_EQ(a[7].bstrVal, text);
    EXPECT_EQ(a[6].vt, VT_R4); EXPECT_EQ(a[6].fltVal, 0.75f);
    EXPECT_EQ(a[5].vt, VT_I2); EXPECT_EQ(a[5].iVal, -2);
    EXPECT_EQ(a[4].vt, VT_R8); EXPECT_EQ(a[4].dblVal, -1e300);
    EXPECT_EQ(a[3].vt, VT_I4); EXPECT_EQ(a[3].lVal, 70000);
    EXPECT_EQ(a[2].vt, VT_I4); EXPECT_EQ(a[2].lVal, 8);
    EXPECT_EQ(a[1].vt, VT_I8); EXPECT_EQ(a[1].llVal, int64_t(1) << 40);
    EXPECT_EQ(a[0].vt, VT_R8); EXPECT_EQ(a[0].dblVal, 3.25);

    // no arguments
    EXPECT_EQ(entry<HRESULT (*)(com_iface*)>(p, 8)(p), 1);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.id, 8);
    EXPECT_TRUE(seen.args.empty());

    // a VARIANT by value, a pointer by reference, a VARIANT_BOOL
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8, v.dblVal = 0.5;
    int32_t out = 4;
    EXPECT_EQ(entry<HRESULT (*)(com_iface*, VARIANT, int32_t*, VARIANT_BOOL)>(p, 9)(p, v, &out, VARIANT_BOOL(-1)), 1);
    ASSERT_EQ(seen.args.size(), 3u);
    EXPECT_EQ(seen.args[2].vt, VT_R8); EXPECT_EQ(seen.args[2].dblVal, 0.5);
    EXPECT_EQ(seen.args[1].vt, VT_BYREF | VT_I4); EXPECT_EQ(seen.args[1].byref, &out);
    EXPECT_EQ(seen.args[0].vt, VT_BOOL); EXPECT_EQ(seen.args[0].boolVal, VARIANT_BOOL(-1));
    dual_sink_free(p);
}

TEST_F(DualSink, OnlyTypesOfOneTo256FunctionsGetOne) {
    EXPECT_EQ(sink_of(EMPTY), nullptr);
    EXPECT_EQ(sink_of(WIDE), nullptr);
    EXPECT_EQ(dual_sink_new(3, EVENTS, nullptr, recording), nullptr);
}

// An interface object of the program's own whose QueryInterface answers
// IDispatch with itself.
HRESULT self_query(com_iface* p, const IID&, void** out) {
    *out = p;
    return S_OK;
}
ULONG no_count(com_iface*) { return 1; }
const com_method own_dispatch[3] = {reinterpret_cast<com_method>(&self_query), reinterpret_cast<com_method>(&no_count),
                                    reinterpret_cast<com_method>(&no_count)};

// A foreign object whose IDispatch is another pointer.
struct foreign : IUnknown {
    IUnknown* other;
    HRESULT QueryInterface(const IID&, void** out) override {
        *out = other;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

struct IncomingCalls : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        com_callbacks_allowed = 0;
    }
    void TearDown() override { com_callbacks_allowed = 0; }
};

TEST_F(IncomingCalls, InvokesOnOwnDispatchWaitUnlessTheOwnerQueuesOrAPLCanRun) {
    int client = gui_new_record(GC_OLECLIENT, 1, nullptr);
    int control = gui_new_record(GC_OCXCONTROL, 1, nullptr);
    com_iface* to_client = com_iface_new(own_dispatch, "IDISPATCH", client);
    com_iface* to_control = com_iface_new(own_dispatch, "IDISPATCH", control);
    com_iface* to_nobody = com_iface_new(own_dispatch, "IDISPATCH", 0);
    auto as_unknown = [](com_iface* c) { return reinterpret_cast<IUnknown*>(c); };
    foreign f;
    f.other = as_unknown(to_nobody);
    const struct {
        IUnknown* p;
        uint32_t method;
        bool taken;
    } rows[] = {
        {as_unknown(to_client), 6, true},     // an OLEClient always
        {as_unknown(to_control), 6, false},   // a control that does not queue its events
        {as_unknown(to_nobody), 6, false},    // an owner that no longer exists
        {as_unknown(to_nobody), 4, true},     // not Invoke
        {&f, 6, true},                        // not an IDispatch of the program
    };
    for (const auto& r : rows) EXPECT_EQ(ocx_accept_incoming_call(r.p, r.method), r.taken) << r.method;
    // the filter's answers follow
    com_iface* filter = message_filter_new();
    ASSERT_NE(filter, nullptr);
    using handle_fn = uint32_t (*)(com_iface*, uint32_t, void*, uint32_t, INTERFACEINFO*);
    INTERFACEINFO info{as_unknown(to_nobody), IID_IDispatch, 6};
    auto handle = reinterpret_cast<handle_fn>(const_cast<com_method>(filter->impl_table[3]));
    EXPECT_EQ(handle(filter, 0, nullptr, 0, &info), SERVERCALL_RETRYLATER);
    info.pUnk = as_unknown(to_client);
    EXPECT_EQ(handle(filter, 0, nullptr, 0, &info), SERVERCALL_ISHANDLED);
    // while APL can run, every call is taken
    com_callbacks_allowed = 1;
    for (const auto& r : rows) EXPECT_TRUE(ocx_accept_incoming_call(r.p, r.method));
    info.pUnk = as_unknown(to_nobody);
    EXPECT_EQ(handle(filter, 0, nullptr, 0, &info), SERVERCALL_ISHANDLED);
    reinterpret_cast<IUnknown*>(filter)->Release();
    com_iface_free(to_client), com_iface_free(to_control), com_iface_free(to_nobody);
    gui_drop_record(control), gui_drop_record(client);
}

// OLE start-up registers the filter with the layer; a call from outside
// takes it off and puts it back, its reference passing with the state.
TEST_F(IncomingCalls, TheFilterIsRegisteredAndTakenOffAndBack) {
    message_filter_register();
    IUnknown* held = nullptr;
    ASSERT_EQ(CoRegisterMessageFilter(nullptr, &held), S_OK);
    ASSERT_NE(held, nullptr);
    auto* filter = reinterpret_cast<com_iface*>(held);
    EXPECT_STREQ(filter->name, "IMESSAGEFILTER");
    EXPECT_EQ(filter->ref_count, 1);
    CoRegisterMessageFilter(held, nullptr);
    held->Release();
    uintptr_t state = message_filter_set(0);
    EXPECT_EQ(state, uintptr_t(filter));
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    CoRegisterMessageFilter(nullptr, &none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(message_filter_set(state), 0u);
    EXPECT_EQ(filter->ref_count, 1);
    EXPECT_EQ(message_filter_set_hook, &message_filter_set);
    message_filter_set_hook = nullptr;
    CoRegisterMessageFilter(nullptr, nullptr);
}

// A client connected to an object's property-notification point gives it
// the site's property sink, which the client frees when it goes.
struct PropertySink : ::testing::Test {
    std::string dir;
    int n = 0;
    void SetUp() override {
        dir = test_support::make_temp_folder("com_event_sinks_test");
        registry_set_folder(dir.c_str());
        test_support::fresh_workspace();
        gui_table_check();
        ole_install();
    }
    void TearDown() override {
        if (n) {
            if (const gui_class_hook* h = gui_class_hook_of(GC_OLECLIENT); h && h->destroyed) h->destroyed(n);
            gui_drop_record(n);
        }
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    void bind_fixture() {
        const char16_t* clsid = u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}";
        ASSERT_TRUE(com_fixture_server::register_class(clsid));
        CLSID c{};
        ASSERT_EQ(CLSIDFromString(clsid, &c), S_OK);
        IDispatch* d = nullptr;
        ASSERT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
                  S_OK);
        n = gui_new_record(GC_OLECLIENT, 1, nullptr);
        ole_client_adopt(n, d);
    }
};

TEST_F(PropertySink, APropertyPointGetsTheSitesSinkWhichTakesEveryNotice) {
    bind_fixture();
    connection_point* point = com_propsink_point_new(0);
    ASSERT_NE(point, nullptr);
    auto* as_point = reinterpret_cast<IUnknown*>(point);
    ASSERT_EQ(ocx_connect_event_interface(n, as_point, IID_IPropertyNotifySink), 0);
    ASSERT_NE(point->connections, nullptr);
    IUnknown* sink = point->connections->sink;
    EXPECT_TRUE(is_site_property_sink(sink));
    EXPECT_STREQ(reinterpret_cast<com_iface*>(sink)->name, "SPROPERTYNOTIFYSINK");
    // OnChanged and OnRequestEdit, called as the object calls them
    using notice = HRESULT (*)(IUnknown*, DISPID);
    for (int slot : {3, 4}) EXPECT_EQ(reinterpret_cast<notice>((*reinterpret_cast<void***>(sink))[slot])(sink, 5), S_OK);
    // connected once
    EXPECT_EQ(ocx_connect_event_interface(n, as_point, IID_IPropertyNotifySink), 2);
    // the client's going unadvises the point before the sink is freed
    if (const gui_class_hook* h = gui_class_hook_of(GC_OLECLIENT); h && h->destroyed) h->destroyed(n);
    gui_drop_record(n);
    n = 0;
    EXPECT_EQ(point->connections, nullptr);
    connection_point_free(point);
}

}  // namespace com_event_sinks_test
