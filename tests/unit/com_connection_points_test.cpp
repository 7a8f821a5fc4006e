// Connection points of exported objects and the events fired through them:
// cookies, Unadvise, the interface served, sinks that refuse it, frozen
// events, the order clients are called in and what the last call leaves.
#include <gtest/gtest.h>

#include <vector>

#include "../../com/connection_points.h"
#include "../../com/server_events.h"
#include "../../com/server_iids.h"
#include "../../com/server_objects.h"
#include "../../gui/gui_model.h"
#include "test_support.h"

namespace com_connection_points_test {

namespace {

// Connects client sinks to the connection points of a server object, fires events at them and
// checks who was called, in what order and with what effect on results and reference counts. The
// Points fixture builds the server and fills its interface table by hand; a test then calls
// Advise, puts a message in the right argument register with message() and calls
// fire_server_event. Each test_sink appends what it receives to calls, which SetUp empties. The
// later tests leave events aside and follow references through the server's IUnknown, an outer
// unknown and the hooks run on the last release.
const IID EVENTS_IID = {0x1234ABCD, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// One Invoke as a sink saw it. The order of the entries in calls is the order in which the sinks
// were called.
struct call {
    int sink;
    DISPID id;
    uint32_t args;
    int32_t first;   // the first argument in source order, as a whole number
};
std::vector<call> calls;

// A client's event sink: answers for the events interface unless told to
// refuse it, records each call and answers with its tag.
struct test_sink final : IDispatch {
    // Identifies the sink in calls and in its result, which is the tag times 100.
    int tag;
    // Makes the sink refuse every interface, IUnknown included.
    bool refuse = false;
    // What Invoke returns, so a test can make one chosen sink fail.
    HRESULT answer = S_OK;
    // Starts at 1 for the fixture's own hold, so one connection makes it 2.
    ULONG refs = 1;
    explicit test_sink(int t) : tag(t) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (refuse || !(IsEqualGUID(iid, EVENTS_IID) || IsEqualGUID(iid, IID_IUnknown) ||
                        IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IPropertyNotifySink)))
            return *out = nullptr, E_NOINTERFACE;
        AddRef();
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, because the sinks are members of the fixture.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(uint32_t* c) override { return *c = 0, S_OK; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override { return *out = nullptr, E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override {
        // Stays -1 when there are no arguments or the first one is not a number.
        int32_t first = -1;
        if (p->cArgs) {
            VARIANT v;
            VariantInit(&v);
            // COM passes arguments in reverse, so the first in source order is the last element:
            // with 7 and "x", rgvarg[1] is the 7. VariantCopyInd also follows a value passed by
            // reference.
            VariantCopyInd(&v, &p->rgvarg[p->cArgs - 1]);
            if (v.vt == VT_I4) first = v.lVal;
            else if (v.vt == VT_I2) first = v.iVal;
            else if (v.vt == VT_R8) first = int32_t(v.dblVal);
            VariantClear(&v);
        }
        // Recorded before the answer is given, so a sink that fails still counts as called.
        calls.push_back({tag, id, p->cArgs, first});
        if (result) {
            result->vt = VT_I4;
            // The value is set even when answer is a failure, so a test can tell whether the
            // caller keeps the result of a failed call.
            result->lVal = tag * 100;
        }
        return answer;
    }
};

struct Points : ::testing::Test {
    int n = 0;
    server_part* sp = nullptr;
    test_sink a{1}, b{2}, c{3};   // outlive the connections the tear-down releases
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        calls.clear();
        n = gui_new_record(GC_OLESERVER, 1, nullptr);
        sp = server_part_of(n);
        ASSERT_NE(sp, nullptr);
        sp->run_mode = RUN_MULTI_USE;   // a class object: its last release leaves it
        sp->server = server_object_new();
        sp->server->event_iid = EVENTS_IID;
        // Inside SetUp this name hides the sink a. The slots are filled by hand, and only those
        // the tests need.
        com_iface** a = sp->server->interfaces->own;
        a[SV_UNKNOWN] = server_inner_unknown_new(n);
        // The table holds com_iface pointers, so the point's head goes in; record() leads back
        // from it to the whole connection point.
        a[SV_EVENT_POINT] = &com_event_point_new(n)->head;
        a[SV_PROPSINK_POINT] = &com_propsink_point_new(n)->head;
    }
    void TearDown() override {
        // The server goes first, as it is found through the record's number.
        server_destroy(n);
        gui_drop_record(n);
    }
    IConnectionPoint* point() { return reinterpret_cast<IConnectionPoint*>(sp->server->interfaces->own[SV_EVENT_POINT]); }
    connection_point* record() { return as_connection_point(point()); }
    // The message of 4 ⎕NQ: object, event, then the event's arguments.
    void message(std::initializer_list<pocket*> args) {
        // The first two items, object and event name, are fixed. The cases below end at four
        // items, so a test can pass at most two event arguments.
        std::vector<pocket*> items = {gui_text_value(u"S"), gui_text_value(u"Done")};
        items.insert(items.end(), args);
        pocket* m;
        switch (items.size()) {
        case 2: m = test_support::nest({items[0], items[1]}); break;
        case 3: m = test_support::nest({items[0], items[1], items[2]}); break;
        default: m = test_support::nest({items[0], items[1], items[2], items[3]}); break;
        }
        // fire_server_event is given only the object, the name and the id; the event's arguments
        // reach it through this register.
        test_support::put(REG_RARG, m);
    }
};

TEST_F(Points, CookiesCountFromOneAndUnadviseFindsEachOnce) {
    uint32_t c1 = 0, c2 = 0;
    EXPECT_EQ(point()->Advise(&a, &c1), S_OK);
    EXPECT_EQ(point()->Advise(&b, &c2), S_OK);
    EXPECT_EQ(c1, 1u);
    EXPECT_EQ(c2, 2u);
    EXPECT_EQ(a.refs, 2u);   // the connection holds the sink
    EXPECT_EQ(point()->Unadvise(1), S_OK);
    EXPECT_EQ(a.refs, 1u);
    // The same cookie a second time finds nothing, and neither does 77, which was never given out.
    EXPECT_EQ(point()->Unadvise(1), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point()->Unadvise(77), CONNECT_E_NOCONNECTION);
    // Starts as a non-null value so that the check below proves it was cleared.
    void* e = reinterpret_cast<void*>(1);
    EXPECT_EQ(point()->EnumConnections(&e), E_NOTIMPL);
    EXPECT_EQ(e, nullptr);
    // a cookie is never given twice while the point lives
    uint32_t c3 = 0;
    EXPECT_EQ(point()->Advise(&a, &c3), S_OK);
    EXPECT_EQ(c3, 3u);
}

TEST_F(Points, EachPointServesItsOwnInterface) {
    IID got{};
    EXPECT_EQ(point()->GetConnectionInterface(&got), S_OK);
    EXPECT_TRUE(IsEqualGUID(got, EVENTS_IID));
    // The property sink point has its own fixed interface, while the event point takes the one set
    // in the server's event_iid.
    auto* prop = reinterpret_cast<IConnectionPoint*>(sp->server->interfaces->own[SV_PROPSINK_POINT]);
    EXPECT_EQ(prop->GetConnectionInterface(&got), S_OK);
    EXPECT_TRUE(IsEqualGUID(got, IID_IPropertyNotifySink));
    EXPECT_STREQ(record()->head.name, "ICONNECTIONPOINT");
    EXPECT_STREQ(reinterpret_cast<com_iface*>(prop)->name, "IPROPSINKCONNECTIONPOINT");
    // the container is the server's, which this one has not got
    IConnectionPointContainer* c = reinterpret_cast<IConnectionPointContainer*>(1);
    EXPECT_EQ(point()->GetConnectionPointContainer(&c), E_NOINTERFACE);
    EXPECT_EQ(c, nullptr);
}

TEST_F(Points, ASinkThatRefusesTheInterfaceLeavesNoConnection) {
    a.refuse = true;
    uint32_t cookie = 99;
    // A sink that does not offer the interface is reported as E_OUTOFMEMORY, with the cookie set
    // to 0 and no connection kept.
    EXPECT_EQ(point()->Advise(&a, &cookie), E_OUTOFMEMORY);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(record()->connections, nullptr);
    message({});
    EXPECT_EQ(fire_server_event(n, u"Done", 5), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(Points, EventsGoNewestFirstAndTheLastCallDecides) {
    // The first sink connected is the last one called, so its failure decides what
    // fire_server_event returns.
    a.answer = DISP_E_MEMBERNOTFOUND;
    uint32_t k;
    point()->Advise(&a, &k);
    point()->Advise(&b, &k);
    point()->Advise(&c, &k);
    message({int_scalar_from_i64(7), gui_text_value(u"x")});
    EXPECT_EQ(fire_server_event(n, u"Done", 16777216), DISP_E_MEMBERNOTFOUND);
    ASSERT_EQ(calls.size(), 3u);
    for (int i = 0; i < 3; i++) {
        // Sinks 3, 2 and 1 are called for i = 0, 1 and 2, the reverse of the order they connected
        // in. A failing sink does not take the event from the others.
        EXPECT_EQ(calls[i].sink, 3 - i);
        EXPECT_EQ(calls[i].id, 16777216);
        EXPECT_EQ(calls[i].args, 2u);
        EXPECT_EQ(calls[i].first, 7);
    }
    // the last call failed: no result is left
    EXPECT_EQ(Rslt.pocket, 0u);
    calls.clear();
    // Cookie 1 belongs to a. With it gone, b is called last and its result, 2 × 100, is the one
    // left.
    point()->Unadvise(1);
    EXPECT_EQ(fire_server_event(n, u"Done", 16777216), S_OK);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].sink, 2);
    ASSERT_TRUE(is_pocket_word(Rslt.pocket));
    EXPECT_EQ(test_support::values(test_support::R()), test_support::V({200}));
}

TEST_F(Points, FrozenEventsReachNobodyAndAreNotKept) {
    uint32_t k;
    point()->Advise(&a, &k);
    message({int_scalar_from_i64(1)});
    // A known value in the result register shows that a frozen event does not touch it.
    test_support::put(REG_RSLT, int_scalar_from_i64(42));
    com_point_freeze_events(n, 1);
    EXPECT_EQ(record()->events_frozen, 1);
    EXPECT_EQ(fire_server_event(n, u"Done", 1), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(test_support::values(test_support::R()), test_support::V({42}));   // unchanged
    com_point_freeze_events(n, 0);
    EXPECT_EQ(fire_server_event(n, u"Done", 1), S_OK);
    // One call in all: the event fired while frozen was not stored for later delivery.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Points, OtherObjectsAndServersWithoutObjectsFireNothing) {
    uint32_t k;
    point()->Advise(&a, &k);
    message({});
    // A form is not a server, so the event is turned away before any connection is looked at.
    int form = gui_new_record(GC_FORM, 1, nullptr);
    EXPECT_EQ(fire_server_event(form, u"Done", 1), 0);
    gui_drop_record(form);
    // no server object's IUnknown yet
    com_iface* u = sp->server->interfaces->own[SV_UNKNOWN];
    // Sink a is still connected here, so only the empty slot can stop the event.
    sp->server->interfaces->own[SV_UNKNOWN] = nullptr;
    EXPECT_EQ(fire_server_event(n, u"Done", 1), 0);
    // Put back so that the tear-down finds the server complete.
    sp->server->interfaces->own[SV_UNKNOWN] = u;
    EXPECT_TRUE(calls.empty());
}

TEST_F(Points, TheServerUnknownAnswersByTheTable) {
    auto* u = reinterpret_cast<IUnknown*>(sp->server->interfaces->own[SV_UNKNOWN]);
    com_iface** a = sp->server->interfaces->own;
    // A filled slot is not enough to be served: the query is refused although the interface is
    // there.
    a[SV_PROPERTY_BROWSING] = com_iface_new(nullptr, "IPERPROPERTYBROWSING", n);
    void* got = nullptr;
    EXPECT_EQ(u->QueryInterface(IID_IPerPropertyBrowsing, &got), E_NOINTERFACE);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(u->QueryInterface(IID_IConnectionPoint, &got), S_OK);
    // Both points are connection points, but the server answers this query with the event point.
    EXPECT_EQ(got, static_cast<void*>(a[SV_EVENT_POINT]));
    // The reference taken by the query is counted on the server, whichever of its interfaces was
    // handed out.
    EXPECT_EQ(sp->outstanding_refs, 1);
    static_cast<IUnknown*>(got)->Release();
    // the class's dispatch interface is entry 2
    const IID disp_iid = {0xAAAA0001, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    sp->server->dispatch_iid = disp_iid;
    // Only the pointer is compared below, so a second inner unknown will do in this slot.
    a[SV_DISPATCH] = server_inner_unknown_new(n);
    EXPECT_EQ(u->QueryInterface(disp_iid, &got), S_OK);
    EXPECT_EQ(got, static_cast<void*>(a[SV_DISPATCH]));
    static_cast<IUnknown*>(got)->Release();
}

TEST_F(Points, AnAggregatedServerAsksItsOuterUnknownAndStillCounts) {
    struct outer_unknown final : IUnknown {
        int asked = 0;
        ULONG refs = 1;
        HRESULT QueryInterface(const IID&, void** out) override {
            asked++;
            *out = this;
            return S_OK;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
    } outer;
    sp->server->outer_unknown = &outer;
    auto* p = point();
    void* got = nullptr;
    // The point passes the query to the outer unknown, which alone decides the answer.
    EXPECT_EQ(p->QueryInterface(IID_IDataObject, &got), S_OK);
    EXPECT_EQ(got, &outer);
    EXPECT_EQ(outer.asked, 1);
    int32_t before = sp->outstanding_refs;
    EXPECT_EQ(p->AddRef(), 2u);   // the outer unknown's answer
    // The reference counts twice, once on the outer unknown and once on the server, so the server
    // still knows that clients hold it.
    EXPECT_EQ(sp->outstanding_refs, before + 1);
    p->Release();
    EXPECT_EQ(sp->outstanding_refs, before);
    // outer is a local of this test and must be unhooked before the tear-down destroys the server.
    sp->server->outer_unknown = nullptr;
}

// closed keeps the number of the object the close hook was given, with 0 for no call.
int closed = 0, last_releases = 0;
void on_close(int n) { closed = n; }
void on_last_release() { last_releases++; }

TEST_F(Points, TheLastReleaseClosesAnInstanceButNotAClassObject) {
    // closes says whether the close hook runs, server_goes whether the server object is gone
    // afterwards. A single-use class object loses its server object without the hook being called.
    struct row {
        int32_t run_mode;
        bool instance;
        bool closes, server_goes;
    } rows[] = {
        {RUN_MULTI_USE, false, false, false},
        {RUN_MULTI_USE, true, true, true},
        {RUN_SINGLE_USE, false, false, true},
    };
    server_close_instance_hook = on_close;
    server_last_release_hook = on_last_release;
    for (const row& r : rows) {
        // The row before may have ended the server object, as the instance does, so the next row
        // builds a new one. Only the unknown's slot is used here.
        if (!sp->server) {
            sp->server = server_object_new();
            sp->server->interfaces->own[SV_UNKNOWN] = server_inner_unknown_new(n);
        }
        sp->run_mode = r.run_mode;
        sp->server_flags = r.instance ? SERVER_IS_INSTANCE : 0;
        closed = last_releases = 0;
        // The count is shared by all servers, so the checks compare with its value at the start of
        // the row.
        int32_t live = server_live_count;
        auto* u = reinterpret_cast<IUnknown*>(sp->server->interfaces->own[SV_UNKNOWN]);
        void* got = nullptr;
        // This is the one reference that the Release below gives back, which makes that Release
        // the last.
        ASSERT_EQ(u->QueryInterface(IID_IUnknown, &got), S_OK);
        EXPECT_EQ(server_live_count, live + 1);
        EXPECT_EQ(u->Release(), 0u);
        EXPECT_EQ(server_live_count, live);
        EXPECT_EQ(closed, r.closes ? n : 0) << r.run_mode << r.instance;
        // The release may have destroyed the server object and u with it, so from here only the
        // record is read.
        EXPECT_EQ(sp->server == nullptr, r.server_goes) << r.run_mode << r.instance;
        // nobody typed, no host: the interpreter is told its last client went
        if (live == 0) EXPECT_EQ(last_releases, 1);
    }
    // The hooks are global and would otherwise still be called in later tests.
    server_close_instance_hook = nullptr;
    server_last_release_hook = nullptr;
    sp->server_flags = 0;
}

}  // namespace

}  // namespace com_connection_points_test
