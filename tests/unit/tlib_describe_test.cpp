// Member information kept in the workspace and member descriptions, over
// records read from a library the layer's module wrote: a lookup kept as a
// record survives a compaction and gives the same lookup back; access bits
// by result type and parameters; descriptions by exact name only (an empty
// name or a prefix describes nothing), by member information as the request
// orders the kinds, and of events by number across the sets.
#include <gtest/gtest.h>

#include <string>

#include "../../com/tlib_describe.h"
#include "../../com/tlib_lookup.h"
#include "../../com/tlib_member_info.h"
#include "../../com/tlib_read.h"
#include "../../com/tlib_records.h"
#include "heap.h"
#include "test_support.h"
#include "typelib_fixture.h"

namespace tlib_describe_test {
using namespace typelib_fixture;

std::string narrow16(const char16_t* s) {
    std::string r;
    for (; s && *s; s++) r += char(*s);
    return r;
}

struct TlibDescribe : ::testing::Test {
    scratch s;
    ITypeLib* lib = nullptr;
    member_doc_request r{};
    void SetUp() override {
        test_support::fresh_workspace();
        root_slot(RS_TYPE_LIBRARIES) = 0;
        write_library(s.file("shape.tlb"));
        ASSERT_EQ(LoadTypeLib(s.file("shape.tlb").c_str(), &lib), S_OK);
        ASSERT_EQ(RegisterTypeLib(lib, s.file("shape.tlb").c_str(), nullptr), S_OK);
        ASSERT_TRUE(tlib_load(nullptr, lib, 0));
    }
    void TearDown() override {
        member_doc_request_clear(&r);
        while (tlib_first_library()) tlib_unload(tlib_first_library());
        if (lib) lib->Release();
    }
    pocket* library() { return tlib_find_library(LIBID, 1, 0); }
    pocket* shape() { return tlib_find_in_list(tlib_at(library(), L_INTERFACES), IID_SHAPE); }
    int64_t entry_named(pocket* table, const char16_t* name) {
        for (uint64_t i = 0; i < tlib_entries(table); i++)
            if (tlib_name_matches(tlib_entry_names(table, i), name, std::char_traits<char16_t>::length(name), false))
                return int64_t(i);
        return -1;
    }
};

constexpr uint32_t ALL_FIELDS = MD_NAME | MD_HELP | MD_RESULT | MD_INTERFACE;

TEST_F(TlibDescribe, AKeptLookupSurvivesACompactionAndGivesTheSameLookupBack) {
    tlib_lookup l;
    gc_frame_push(&l);
    ASSERT_EQ(tlib_find_property(shape(), u"Caption", 7, &l, true, false, nullptr), 2 | 4);
    pocket* gets = lk_table(&l, LK_GETS);
    uint64_t get_index = lk_index(&l, LK_GETS), put_index = lk_index(&l, LK_PUTS);
    // the lookup's nodes leave the stack before the record is held above them
    pocket* info = tlib_new_info(&l);
    tlib_lookup_release(&l);
    temps_node held;
    temps_push(&held, info);
    EXPECT_TRUE(is_tlib(as_pocket(held.pocket), TK_INFO));
    compact(0, -1);
    tlib_lookup back;
    tlib_info_to_lookup(as_pocket(held.pocket), &back);
    // the tables moved with the heap: found again through the interface
    gets = tlib_at(shape(), I_GETS);
    EXPECT_EQ(lk_table(&back, LK_GETS), gets);
    EXPECT_EQ(lk_index(&back, LK_GETS), get_index);
    EXPECT_EQ(lk_table(&back, LK_PUTS), tlib_at(shape(), I_PUTS));
    EXPECT_EQ(lk_index(&back, LK_PUTS), put_index);
    for (int k : {LK_METHODS, LK_PROPERTIES, LK_PUTREFS, LK_CONSTANT, LK_ENUM, LK_EVENTS})
        EXPECT_EQ(lk_table(&back, k), nullptr) << k;
    tlib_lookup_release(&back);
    // a plain get of text and a one-value put
    EXPECT_EQ(tlib_member_access_mask(as_pocket(held.pocket)), 32u | 4u);
    temps_pop(&held);
    release_slot(&held.pocket);
}

TEST_F(TlibDescribe, AccessBitsFollowTheResultTypeAndTheParameters) {
    pocket* i = shape();
    const struct {
        int slot;
        const char16_t* name;
        int kind;
        uint32_t bits;
    } cases[] = {
        {I_METHODS, u"Move", 1, 36},   // a plain result, with parameters
        {I_METHODS, u"Value", 1, 32},  // a VARIANT without
        {I_GETS, u"Item", 2, 60},      // a VARIANT with
        {I_GETS, u"Caption", 2, 32},
        {I_PUTS, u"Caption", 4, 4},    // a put of one value
    };
    for (const auto& c : cases) {
        int64_t k = entry_named(tlib_at(i, c.slot), c.name);
        ASSERT_GE(k, 0) << narrow16(c.name);
        EXPECT_EQ(tlib_entry_access_mask(tlib_at(i, c.slot), uint64_t(k), c.kind), c.bits) << narrow16(c.name);
    }
    EXPECT_EQ(tlib_entry_access_mask(nullptr, 0, 1), 0u);
}

TEST_F(TlibDescribe, ByNameOnlyTheWholeNameDescribes) {
    r.flags = ALL_FIELDS;
    ASSERT_EQ(tlib_describe_by_name(library(), u"Move", 4, &r), 1);
    EXPECT_EQ(narrow16(r.member_name), "Move");
    EXPECT_EQ(narrow16(r.help_string), "Moves the shape");
    EXPECT_EQ(r.help_context, 42);
    EXPECT_EQ(narrow16(r.help_file), "shapes.chm");
    EXPECT_EQ(narrow16(r.interface_name), "IShape");
    EXPECT_EQ(narrow16(r.result_type_text), "VT_BOOL");
    EXPECT_EQ(r.result_type_code, VT_BOOL);
    ASSERT_EQ(tlib_describe_by_name(library(), u"Caption", 7, &r), 1);
    EXPECT_EQ(narrow16(r.result_type_text), "VT_BSTR");
    // events after the interfaces
    ASSERT_EQ(tlib_describe_by_name(library(), u"Moved", 5, &r), 1);
    EXPECT_EQ(narrow16(r.interface_name), "IShapeEvents");
    member_doc_request_clear(&r);
    for (const char16_t* name : {u"", u"Mov", u"move", u"Moves"})
        EXPECT_EQ(tlib_describe_by_name(library(), name, std::char_traits<char16_t>::length(name), &r), 0)
            << narrow16(name);
    EXPECT_EQ(r.member_name, nullptr);
}

TEST_F(TlibDescribe, MemberInformationIsDescribedInTheRequestsOrderOfKinds) {
    tlib_lookup l;
    gc_frame_push(&l);
    ASSERT_EQ(tlib_find_property(shape(), u"Caption", 7, &l, true, false, nullptr), 2 | 4);
    // the lookup's nodes leave the stack before the record is held above them
    pocket* info = tlib_new_info(&l);
    tlib_lookup_release(&l);
    temps_node held;
    temps_push(&held, info);
    const struct {
        uint32_t kinds;
        int done;
        const char* result;
    } cases[] = {
        {MD_GETS | MD_PUTS, 1, "VT_BSTR"},   // gets come before puts
        {MD_PUTS, 1, "VT_EMPTY"},
        {MD_METHODS | MD_EVENTS, 0, nullptr},
    };
    for (const auto& c : cases) {
        member_doc_request_clear(&r);
        r.flags = c.kinds | MD_NAME | MD_RESULT;
        EXPECT_EQ(tlib_describe_member(shape(), as_pocket(held.pocket), &r), c.done) << c.kinds;
        if (!c.done) continue;
        EXPECT_EQ(narrow16(r.member_name), "Caption");
        EXPECT_EQ(narrow16(r.result_type_text), c.result);
    }
    temps_pop(&held);
    release_slot(&held.pocket);
}

TEST_F(TlibDescribe, EventsByNumberAcrossTheSets) {
    // IMoreEvents' four events come first, then IShapeEvents'
    r.flags = ALL_FIELDS;
    EXPECT_EQ(tlib_describe_event(library(), 4, &r), VT_EMPTY);
    EXPECT_EQ(narrow16(r.member_name), "Clicked");
    EXPECT_EQ(narrow16(r.interface_name), "IShapeEvents");
    EXPECT_EQ(r.help_string, nullptr);   // no type information is asked
    EXPECT_EQ(tlib_describe_event(library(), 3, &r), VT_EMPTY);
    EXPECT_EQ(narrow16(r.member_name), "Gone");
    EXPECT_EQ(narrow16(r.interface_name), "IMoreEvents");
    member_doc_request_clear(&r);
    EXPECT_EQ(tlib_describe_event(library(), 7, &r), 0);
    EXPECT_EQ(r.member_name, nullptr);
}

}  // namespace tlib_describe_test
