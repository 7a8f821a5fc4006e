// The connection-point container of an exported object and its point
// enumerator: which points each finds, the enumerator's place and its ends.
#include <gtest/gtest.h>

#include "../../com/server_iids.h"
#include "../../com/server_objects.h"
#include "../../com/server_point_container.h"
#include "../../gui/gui_model.h"
#include "test_support.h"

namespace com_point_container_test {

namespace {

const IID EVENTS_IID = {0x2345BCDE, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from EVENTS_IID only in its first field, so a lookup that skipped that field would
// wrongly find the event point.
const IID OTHER_IID = {0x3456CDEF, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Builds an exported object by hand, with just the interface entries these tests need, and takes
// it down again after each test.
struct PointContainer : ::testing::Test {
    int n = 0;
    server_part* sp = nullptr;
    // Each test calls this first, since the other helpers go through sp. property_point tells
    // whether the property-notification entry is filled in or left as server_object_new made it.
    void make(bool property_point) {
        test_support::fresh_workspace();
        gui_table_check();
        n = gui_new_record(GC_OLESERVER, 1, nullptr);
        sp = server_part_of(n);
        ASSERT_NE(sp, nullptr);
        sp->run_mode = RUN_MULTI_USE;   // a class object: its last release leaves it
        sp->server = server_object_new();
        // The interface id under which FindConnectionPoint is expected to find the event point.
        sp->server->event_iid = EVENTS_IID;
        // The object's interface table. The tests compare the pointers COM calls hand back with
        // these entries, so identity is checked as well as success.
        com_iface** a = sp->server->interfaces->own;
        a[SV_UNKNOWN] = server_inner_unknown_new(n);
        a[SV_EVENT_POINT] = &com_event_point_new(n)->head;
        if (property_point) a[SV_PROPSINK_POINT] = &com_propsink_point_new(n)->head;
        a[SV_POINT_CONTAINER] = server_point_container_new(n);
        a[SV_ENUM_POINTS] = server_enum_points_new(n);
    }
    void TearDown() override {
        // The server part is destroyed while its record still exists, because both calls go by the
        // record number.
        server_destroy(n);
        gui_drop_record(n);
    }
    IConnectionPointContainer* container() {
        return reinterpret_cast<IConnectionPointContainer*>(sp->server->interfaces->own[SV_POINT_CONTAINER]);
    }
    IUnknown* entry(int e) { return reinterpret_cast<IUnknown*>(sp->server->interfaces->own[e]); }
};

TEST_F(PointContainer, FindsTheEventPointAndAControlsPropertyPointOnly) {
    make(true);
    struct row {
        const IID* iid;
        int entry;   // -1: none
    } rows[] = {{&EVENTS_IID, SV_EVENT_POINT}, {&IID_IPropertyNotifySink, SV_PROPSINK_POINT}, {&OTHER_IID, -1},
                {&IID_IDispatch, -1}};
    for (const row& r : rows) {
        // A non-null junk value, so that null after a failed lookup proves the call wrote it. It
        // must never be dereferenced.
        IConnectionPoint* got = reinterpret_cast<IConnectionPoint*>(1);
        HRESULT h = container()->FindConnectionPoint(*r.iid, &got);
        if (r.entry < 0) {
            EXPECT_EQ(h, CONNECT_E_NOCONNECTION);
            EXPECT_EQ(got, nullptr);
            continue;
        }
        EXPECT_EQ(h, S_OK);
        EXPECT_EQ(static_cast<IUnknown*>(got), entry(r.entry));
        got->Release();
    }
    // Each point found added one reference and its Release gave it back; the failed lookups must
    // have added none.
    EXPECT_EQ(sp->outstanding_refs, 0);
}

TEST_F(PointContainer, AServerWithoutAPropertyPointHasNoneToFindOrEnumerate) {
    make(false);
    IConnectionPoint* got = reinterpret_cast<IConnectionPoint*>(1);
    EXPECT_EQ(container()->FindConnectionPoint(IID_IPropertyNotifySink, &got), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(got, nullptr);
    IEnumConnectionPoints* e = nullptr;
    ASSERT_EQ(container()->EnumConnectionPoints(&e), S_OK);
    IConnectionPoint* points[3] = {};
    // Starts at a value no call here could return, so the 1 below must have been written by Next.
    uint32_t fetched = 9;
    // Three were asked for and one exists: S_FALSE means fewer than requested, and the count tells
    // how many entries of points are valid.
    EXPECT_EQ(e->Next(3, points, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(static_cast<IUnknown*>(points[0]), entry(SV_EVENT_POINT));
    // Next hands out a reference with each point, so the caller releases each one separately from
    // the enumerator.
    points[0]->Release();
    e->Release();
    EXPECT_EQ(sp->outstanding_refs, 0);
}

TEST_F(PointContainer, TheEnumeratorKeepsItsPlaceAcrossCalls) {
    make(true);
    IEnumConnectionPoints* e = nullptr;
    ASSERT_EQ(container()->EnumConnectionPoints(&e), S_OK);
    // The enumerator is the entry in the object's own table, not a new one made for the call, so
    // the place it keeps lives with the server object.
    EXPECT_EQ(static_cast<IUnknown*>(e), entry(SV_ENUM_POINTS));
    IConnectionPoint* points[3] = {};
    uint32_t fetched = 0;
    EXPECT_EQ(e->Next(3, points, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(static_cast<IUnknown*>(points[0]), entry(SV_EVENT_POINT));
    EXPECT_EQ(static_cast<IUnknown*>(points[1]), entry(SV_PROPSINK_POINT));
    points[0]->Release();
    points[1]->Release();
    // at the end: nothing more, and Skip says so
    EXPECT_EQ(e->Next(1, points, nullptr), S_FALSE);
    EXPECT_EQ(e->Skip(1), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping one passes the event point, so the next call must give the property point.
    EXPECT_EQ(e->Skip(1), S_OK);
    EXPECT_EQ(e->Next(1, points, nullptr), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(points[0]), entry(SV_PROPSINK_POINT));
    points[0]->Release();
    EXPECT_EQ(e->Reset(), S_OK);
    // Skipping past the end reports S_FALSE and still moves the place there: with two points and
    // five to skip, the Next that follows finds nothing.
    EXPECT_EQ(e->Skip(5), S_FALSE);
    EXPECT_EQ(e->Next(1, points, nullptr), S_FALSE);
    // more than one asked for needs a place for the count
    EXPECT_EQ(e->Next(2, points, nullptr), E_POINTER);
    IEnumConnectionPoints* copy = reinterpret_cast<IEnumConnectionPoints*>(1);
    EXPECT_EQ(e->Clone(&copy), E_NOTIMPL);
    // A refused Clone must still clear its output, which is why copy starts as junk.
    EXPECT_EQ(copy, nullptr);
    e->Release();
    EXPECT_EQ(sp->outstanding_refs, 0);
}

}  // namespace

}  // namespace com_point_container_test
