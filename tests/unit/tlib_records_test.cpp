// Type-library records read from a library the layer's module wrote: what
// each member becomes (vararg widening, restricted and LCID parameters,
// property-get custom data, enum values by their own types), one record per
// LIBID and version, shallow reads, lookups strict and not, event numbers
// across two sets, signature texts, the root's list and unloading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../com/tlib_browser.h"
#include "../../com/tlib_lookup.h"
#include "../../com/tlib_read.h"
#include "../../com/tlib_records.h"
#include "../../com/tlib_unload.h"
#include "test_support.h"
#include "typelib_fixture.h"

namespace tlib_records_test {
using namespace typelib_fixture;

// The string is built from the returned length, so the text need not end in a null; the buffer has
// room for 1024 characters.
std::u16string text(pocket* p) {
    char16_t b[1024];
    uint64_t n = tlib_name_text(p, b, 1024);
    return std::u16string(b, n);
}
// Cuts each character to one byte, which is right for the ASCII names these tests expect and for
// nothing wider. A char16_t array passed here becomes a string up to its first null.
std::string narrow16(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Writes, opens and registers a small type library but makes no record of it. A test calls load()
// when it wants the records, which lets some tests look at the list while it is still empty or
// work from the registration alone.
struct TlibRecords : ::testing::Test {
    scratch s;
    ITypeLib* lib = nullptr;
    void SetUp() override {
        test_support::fresh_workspace();
        // Starts with no libraries listed; the tests that count the loaded ones or expect a
        // certain order depend on it.
        root_slot(RS_TYPE_LIBRARIES) = 0;
        write_library(s.file("shape.tlb"));
        ASSERT_EQ(LoadTypeLib(s.file("shape.tlb").c_str(), &lib), S_OK);
        // The registered items of the browser and loading by locale number work from this
        // registration, not from the loaded records.
        ASSERT_EQ(RegisterTypeLib(lib, s.file("shape.tlb").c_str(), nullptr), S_OK);
    }
    // Takes the first library off until the list is empty, whatever a test left loaded. A record
    // that a test still holds counts as in use, so tests drop their extra references before they
    // end.
    void TearDown() override {
        while (tlib_first_library()) tlib_unload(tlib_first_library());
        if (lib) lib->Release();
    }
    pocket* load(int flags = 0) { return tlib_load(nullptr, lib, flags); }
    // Finds the record anew through the list at each call, so load() must have run first. The
    // pointer is borrowed: callers do not release it.
    pocket* shape() { return tlib_find_in_list(tlib_at(tlib_find_library(LIBID, 1, 0), L_INTERFACES), IID_SHAPE); }
    // The entry of a table named name, or -1.
    static int64_t entry_named(pocket* table, const char16_t* name) {
        for (uint64_t i = 0; i < tlib_entries(table); i++)
            if (tlib_name_matches(tlib_entry_names(table, i), name, std::char_traits<char16_t>::length(name), false))
                return int64_t(i);
        // A caller that casts the result to uint64_t must rule out -1 first, or it becomes the
        // largest possible index.
        return -1;
    }
};

TEST_F(TlibRecords, MembersAreStoredAsTheirDescriptionsAsk) {
    ASSERT_TRUE(load());
    pocket* i = shape();
    ASSERT_TRUE(i);
    EXPECT_EQ(narrow16(text(tlib_at(i, I_NAME))), "IShape");
    pocket* methods = tlib_at(i, I_METHODS);
    pocket* gets = tlib_at(i, I_GETS);
    // the restricted function is in no table; Colour moved to the gets by its custom data
    EXPECT_EQ(entry_named(methods, u"Hidden"), -1);
    EXPECT_EQ(entry_named(gets, u"Hidden"), -1);
    EXPECT_EQ(entry_named(methods, u"Colour"), -1);
    int64_t colour = entry_named(gets, u"Colour");
    ASSERT_GE(colour, 0);
    // Masked, so the check holds whatever other flags the entry carries.
    EXPECT_EQ(tlib_entry(gets, uint64_t(colour)).entry_flags & EF_KIND_CHANGED, EF_KIND_CHANGED);
    pocket* result = tlib_entry_result(gets, uint64_t(colour));
    // The code says only that the result is a user-defined type; which one is told by the record
    // the result refers to, here the enum Colors.
    EXPECT_EQ(tlib_item_code(result, 0), VT_USERDEFINED);
    ASSERT_TRUE(tlib_at(result, 0));
    EXPECT_EQ(narrow16(text(tlib_at(tlib_at(result, 0), E_NAME))), "Colors");

    // Items: three declared, vararg: 35 parameters, the last 33 optional VARIANTs
    int64_t items = entry_named(methods, u"Items");
    ASSERT_GE(items, 0);
    pocket* p = tlib_entry_params(methods, uint64_t(items));
    ASSERT_EQ(tlib_items(p), 35u);
    EXPECT_EQ(tlib_item_code(p, 0), VT_BSTR);
    EXPECT_EQ(tlib_item_code(p, 1), VT_I4);
    int extra = 0, optional_variants = 0;
    // Items 2 to 34 make 33: the last declared parameter and the 32 added to it. All 33 are
    // optional VARIANTs, but the 0x8000 bit is on the added ones alone, 35 - 3 = 32.
    for (uint64_t j = 2; j < 35; j++) {
        optional_variants += tlib_item_code(p, j) == VT_VARIANT && (tlib_item_flags(p, j) & PARAMFLAG_FOPT);
        extra += (tlib_item_flags(p, j) & 0x8000) != 0;
    }
    EXPECT_EQ(optional_variants, 33);
    EXPECT_EQ(extra, 32);
    // The stored count has to agree with the flags counted above, the added parameters included.
    EXPECT_EQ(tlib_entry(methods, uint64_t(items)).optional_count, 33);

    // Local: its LCID parameter is dropped with its name
    int64_t local = entry_named(methods, u"Local");
    ASSERT_GE(local, 0);
    EXPECT_EQ(tlib_items(tlib_entry_params(methods, uint64_t(local))), 1u);
    char16_t name[64];
    // Name 0 is the member's own, so name 1 belongs to the first parameter. Had the dropped
    // parameter kept its name, the names and the parameters would no longer line up.
    tlib_name_at(tlib_entry_names(methods, uint64_t(local)), 1, name, 64);
    EXPECT_EQ(narrow16(name), "n");

    // Move: an optional second parameter; its DISPID and function index
    int64_t move = entry_named(methods, u"Move");
    ASSERT_GE(move, 0);
    // The DISPID comes from the library's description and the function index is a position, so the
    // two differ: 2 and 0 for the same member.
    EXPECT_EQ(tlib_entry(methods, uint64_t(move)).memid, 2);
    EXPECT_EQ(tlib_entry(methods, uint64_t(move)).optional_count, 1);
    EXPECT_EQ(tlib_entry(methods, uint64_t(move)).func_index, 0);
    EXPECT_EQ(tlib_entries(tlib_at(i, I_PROPERTIES)), 1u);
    // An entry without parameters may have null here and not an empty pocket, so code that walks
    // the parameters has to allow for it.
    EXPECT_EQ(tlib_entry_params(tlib_at(i, I_PROPERTIES), 0), nullptr);
}

TEST_F(TlibRecords, EnumConstantsKeepTheirTypesSigns) {
    ASSERT_TRUE(load());
    pocket* l = tlib_find_library(LIBID, 1, 0);
    pocket* e = tlib_find_in_list(tlib_at(l, L_ENUMS), GUID_COLORS);
    ASSERT_TRUE(e);
    pocket* m = tlib_at(e, E_CONSTANTS);
    ASSERT_EQ(pocket_rank(m), 2u);
    EXPECT_EQ(pocket_shape(m)[0], 3u);
    const struct {
        uint64_t row;
        double value;
    } cases[] = {{0, 0}, {1, 65535}, {2, -1}};
    // Rows are three items wide with the value in the last column, so row 1 has its value at 3 * 1
    // + 2 = 5. The values 65535 and -1 have the same low 16 bits; they stay apart only if the sign
    // follows the constant's own type.
    for (const auto& c : cases) {
        auto values = test_support::values(test_support::item(m, 3 * c.row + 2));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0], c.value) << c.row;
    }
    // a constant by its help string before its name: "Red" is Big's help text
    int vt = 0;
    pocket* v = typelib_enum_value(e, u"Red", 3, &vt);
    ASSERT_TRUE(v);
    EXPECT_EQ(test_support::values(v)[0], 65535);
    // The value comes with a reference for the caller, unlike e, which is borrowed from the
    // library's record.
    test_support::release(v);
    // prefixes: a whole name wins; an empty text names nothing
    EXPECT_EQ(tlib_find_enum_by_name(l, u"col", 3), e);
    EXPECT_EQ(tlib_find_enum_by_name(l, u"COLORS", 6), e);
    EXPECT_EQ(tlib_find_enum_by_name(l, u"", 0), nullptr);
    // Shape is the name of the library's coclass, which does not make it an enum.
    EXPECT_EQ(tlib_find_enum_by_name(l, u"Shape", 5), nullptr);
    // GetTypeInfo's triples: (name value help), found by a prefix of the enum's name
    pocket* triples = tlib_enum_constants(l, u"col", 3);
    ASSERT_TRUE(triples);
    ASSERT_EQ(test_support::count(triples), 3u);
    pocket* big = test_support::item(triples, 1);
    EXPECT_EQ(narrow16(text(test_support::item(big, 0))), "Big");
    EXPECT_EQ(test_support::values(test_support::item(big, 1))[0], 65535);
    EXPECT_EQ(narrow16(text(test_support::item(big, 2))), "Red");
    // big is borrowed from triples, so the release has to wait until the last check that uses it.
    test_support::release(triples);
    // An empty prefix gives null, not an empty list and not the first enum.
    EXPECT_EQ(tlib_enum_constants(l, u"", 0), nullptr);
}

TEST_F(TlibRecords, OneRecordPerLibidAndVersionAndShallowReadsStayEmpty) {
    pocket* first = load();
    ASSERT_TRUE(first);
    // The second load finds the record by LIBID and version and returns the same pocket, so
    // pointers from the first load stay good.
    EXPECT_EQ(load(), first);
    // the OLE Automation library and the pseudo library came first
    EXPECT_TRUE(tlib_find_library(LIBID_STDOLE, 2, 0));
    EXPECT_TRUE(tlib_find_library(tlib_unknown_types_libid(), 1, 0));
    scratch other;
    // The same LIBID as version 1.1, in a folder of its own: the version alone makes it a second
    // record.
    write_library(other.file("v11.tlb"), 1, 1);
    ITypeLib* v11 = nullptr;
    ASSERT_EQ(LoadTypeLib(other.file("v11.tlb").c_str(), &v11), S_OK);
    pocket* second = tlib_load(nullptr, v11, TLR_SHALLOW | TLR_QUIET);
    // The caller's reference can go as soon as the load returns; what follows looks at the record
    // alone.
    v11->Release();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    for (int slot : {L_INTERFACES, L_ENUMS, L_COCLASSES, L_EVENT_SETS}) EXPECT_EQ(tlib_ref(second, slot), 0u);
    // A major version of -1 accepts whichever version comes first in the list, here 1.1 because it
    // was loaded last.
    EXPECT_EQ(tlib_find_library(LIBID, -1, 0), second);   // newest first
    EXPECT_EQ(tlib_find_library(LIBID, 1, 0), tlib_find_library(LIBID, 1, 0));
    // With 1.0 and 1.1 loaded, asking for 1.2 gives null; the nearest version is not offered in
    // its place.
    EXPECT_EQ(tlib_find_library(LIBID, 1, 2), nullptr);
    // a type of its own library never links the library to itself
    EXPECT_EQ(tlib_ref(first, L_REFERENCED), 0u);
}

TEST_F(TlibRecords, LookupsStrictAndNot) {
    ASSERT_TRUE(load());
    pocket* i = shape();
    tlib_lookup l;
    // One lookup serves all the cases and the calls after them, so what an earlier call found must
    // not show in a later result. It is released once, at the end.
    gc_frame_push(&l);
    const struct {
        const char16_t* name;
        bool method_lookup, strict, ignore_case;
        int bits;
    } cases[] = {
        {u"Caption", false, true, false, 2 | 4},   // a plain get and a one-value put
        {u"caption", false, true, false, 0},
        {u"caption", false, true, true, 2 | 4},
        {u"Item", false, true, false, 0},          // a get with an argument is no plain property...
        {u"Item", true, true, false, 2},           // ...but reads like a function
        {u"Count", false, true, false, 2},         // only a [retval]: no parameters
        {u"Width", false, true, false, 1},
        {u"Move", true, true, false, 1},
        {u"Move", false, false, false, 0},
        {u"", true, false, true, 0},
    };
    for (const auto& c : cases) {
        uint64_t n = std::char_traits<char16_t>::length(c.name);
        int any = 0;
        // What bit 1 means depends on the function: a method for tlib_member_by_name, as with
        // Move, and a stored property for tlib_find_property, as with Width. Bit 2 is a get and
        // bit 4 a put, so Caption gives 2 | 4 = 6.
        int bits = c.method_lookup ? tlib_member_by_name(i, c.name, n, &l, c.strict, c.ignore_case, &any)
                                   : tlib_find_property(i, c.name, n, &l, c.strict, c.ignore_case, &any);
        EXPECT_EQ(bits, c.bits) << narrow16(c.name) << " " << c.method_lookup;
    }
    int any = 0;
    EXPECT_EQ(tlib_find_property(i, u"Item", 4, &l, true, false, &any), 0);
    // Tells a name that exists but was turned down from one that is not there: Item takes an
    // argument, so the strict lookup gives 0 yet still sets any.
    EXPECT_EQ(any, 1);
    // The default member is reported by a bit of its own, 16, apart from the 1, 2 and 4 of the
    // lookups by name.
    EXPECT_EQ(tlib_find_default_member(i, &l), 16);
    tlib_lookup_release(&l);
}

TEST_F(TlibRecords, EventsAreNumberedAcrossSetsInListOrder) {
    ASSERT_TRUE(load());
    pocket* lib = tlib_find_library(LIBID, 1, 0);
    // the list runs newest first: IMoreEvents (4 events), then IShapeEvents (3)
    pocket* first = tlib_at(lib, L_EVENT_SETS);
    ASSERT_TRUE(first);
    EXPECT_EQ(narrow16(text(tlib_at(first, I_NAME))), "IMoreEvents");
    uint64_t number = 99;
    ASSERT_TRUE(tlib_find_event(lib, u"Clicked", 7, false, nullptr, nullptr, &number));
    // Numbers start at 0 and run on from set to set: four events in IMoreEvents take 0 to 3, so
    // the first of IShapeEvents is 4.
    EXPECT_EQ(number, 4u);
    // a set without a sink keeps its numbers but is not searched
    auto no_more = [](const GUID& g, void*) { return !IsEqualGUID(g, IID_MORE); };
    EXPECT_FALSE(tlib_find_event(lib, u"Opened", 6, false, no_more, nullptr, &number));
    ASSERT_TRUE(tlib_find_event(lib, u"Closed", 6, false, no_more, nullptr, &number));
    // Still 4 + 2 = 6, although IMoreEvents was passed over. Numbers that moved with the filter
    // would point to other events as sinks come and go.
    EXPECT_EQ(number, 6u);
    ASSERT_TRUE(tlib_event_by_dispid(lib, IID_EVENTS, 101, nullptr, nullptr, &number));
    // A DISPID is looked up within the one set named by its GUID, but the number returned counts
    // across all sets: 4 + 1 = 5.
    EXPECT_EQ(number, 5u);
    EXPECT_FALSE(tlib_event_by_dispid(lib, IID_EVENTS, 103, nullptr, nullptr, &number));
    pocket* names = tlib_event_names(lib, nullptr, nullptr);
    ASSERT_EQ(test_support::count(names), 7u);
    // A name's place in this list is its event number, so item 4 must be the event found as number
    // 4 above.
    EXPECT_EQ(narrow16(text(test_support::item(names, 4))), "Clicked");
    test_support::release(names);
    // With every set refused the result is an empty list, not null, and it still has to be
    // released.
    pocket* none = tlib_event_names(lib, [](const GUID&, void*) { return false; }, nullptr);
    EXPECT_EQ(test_support::count(none), 0u);
    test_support::release(none);
}

TEST_F(TlibRecords, SignatureTextsBracketOptionalParameters) {
    ASSERT_TRUE(load());
    pocket* i = shape();
    pocket* methods = tlib_at(i, I_METHODS);
    int64_t move = entry_named(methods, u"Move");
    pocket* sig = tlib_member_signature(i, methods, uint64_t(move), true);
    // The result type and the help text come first, then one item for each parameter: 2 + 2 = 4
    // for Move.
    ASSERT_EQ(test_support::count(sig), 4u);
    EXPECT_EQ(narrow16(text(test_support::item(sig, 0))), "VT_BOOL");
    EXPECT_EQ(narrow16(text(test_support::item(sig, 1))), "Moves the shape");
    pocket* last = test_support::item(sig, 3);
    EXPECT_EQ(narrow16(text(test_support::item(last, 0))), "[y]");
    EXPECT_EQ(narrow16(text(test_support::item(last, 1))), "VT_VARIANT");
    test_support::release(sig);
    char16_t t[256];
    pocket* gets = tlib_at(i, I_GETS);
    // A user-defined result is shown by the name of its type; the other results checked here show
    // a VT_ name.
    tlib_type_text(tlib_entry_result(gets, uint64_t(entry_named(gets, u"Colour"))), 0, t, 256);
    EXPECT_EQ(narrow16(t), "Colors");
}

TEST_F(TlibRecords, ListAndUnloadByNameOrLibid) {
    pocket* list = tlib_loaded_list();
    EXPECT_EQ(test_support::count(list), 0u);
    test_support::release(list);
    ASSERT_TRUE(load());
    list = tlib_loaded_list();
    // Loading one library lists three, because two others are loaded ahead of it. The newest is
    // first, so the one asked for is item 0.
    ASSERT_EQ(test_support::count(list), 3u);
    pocket* newest = test_support::item(list, 0);
    EXPECT_EQ(narrow16(text(test_support::item(newest, 0))), "Shape Type Library");
    EXPECT_EQ(narrow16(text(test_support::item(newest, 1))), "{A1B2C3D0-0000-4000-8000-000000000001}");
    EXPECT_EQ(narrow16(text(test_support::item(test_support::item(list, 1), 0))), "Unknown Types");
    EXPECT_EQ(narrow16(text(test_support::item(test_support::item(list, 2), 0))), "OLE Automation");
    test_support::release(list);

    // The extra reference puts the record in use. The answers are then 0 for a library that is in
    // use, -1 when the text matches none, and 1 when it was unloaded.
    pocket* held = add_ref(tlib_find_library(LIBID, 1, 0));
    const std::u16string lower = u"{a1b2c3d0-0000-4000-8000-000000000001}";
    EXPECT_EQ(tlib_unload_by_text(lower.c_str(), lower.size()), 0);   // in use
    EXPECT_EQ(tlib_unload_by_text(u"Nothing", 7), -1);
    EXPECT_EQ(tlib_unload_by_text(u"{not a guid}", 12), -1);
    EXPECT_EQ(tlib_unload_by_text(u"", 0), -1);
    test_support::release(held);
    // The same text as before now succeeds, so it was the reference alone that kept the library.
    // The lower-case LIBID matches although the list shows it in capitals.
    EXPECT_EQ(tlib_unload_by_text(lower.c_str(), lower.size()), 1);
    EXPECT_EQ(tlib_find_library(LIBID, -1, 0), nullptr);
    EXPECT_EQ(tlib_unload_by_text(u"Unknown Types", 13), 1);
}

TEST_F(TlibRecords, CachedPointersAreFetchedAgainAfterTheyAreForgotten) {
    ASSERT_TRUE(load());
    pocket* i = shape();
    ITypeInfo* t = tlib_record_type_info(i);
    ASSERT_TRUE(t);
    // The same pointer twice shows that the record keeps it. It is borrowed: the test does not
    // release t, and must not use it once the interfaces are let go.
    EXPECT_EQ(tlib_record_type_info(i), t);
    tlib_release_interfaces();
    ITypeInfo* cached;
    // Reads the field straight from the record's bytes, since asking through tlib_record_type_info
    // would fetch the pointer again and hide that it had been cleared.
    memcpy(&cached, tlib_raw(i) + RR_TYPEINFO, sizeof cached);
    EXPECT_EQ(cached, nullptr);
    EXPECT_TRUE(tlib_record_type_info(i));
    EXPECT_TRUE(is_tlib_block(i->flags));
    // an int16 array shares every bit of a record's header but the kind
    EXPECT_FALSE(is_tlib_block((i->flags & ~uint64_t(0xF)) | KIND_SIMPLE_ARRAY));
}

TEST_F(TlibRecords, PromptsUnloadOnlyWhenAnsweredYesOrFree) {
    ASSERT_TRUE(load());
    // nobody answers here, whatever answerer an earlier test left: the
    // questions take their default, No
    setenv("TAVREL_NOPOPUPS", "1", 1);
    // No is the default, so the answer is 0 and the library must still be there.
    EXPECT_EQ(tlib_confirm_unload(0, u"Shape Type Library", LIBID), 0);
    EXPECT_TRUE(tlib_find_library(LIBID, 1, 0));
    pocket* held = add_ref(tlib_find_library(LIBID, 1, 0));
    EXPECT_EQ(tlib_unload_asking(LIBID, 0, false), 0);
    // While the record is held, neither value of the last argument unloads it, for nobody answers
    // yes.
    EXPECT_EQ(tlib_unload_asking(LIBID, 0, true), 0);
    test_support::release(held);
    // Free again, the record goes without a yes: the call that gave 0 while it was held now gives
    // 1.
    EXPECT_EQ(tlib_unload_asking(LIBID, 0, false), 1);
    EXPECT_EQ(tlib_find_library(LIBID, -1, 0), nullptr);
    // Nothing is left to unload and the answer is 0 again, so 0 alone does not tell a library that
    // was kept from one that was not loaded.
    EXPECT_EQ(tlib_unload_asking(LIBID, 0, false), 0);
    unsetenv("TAVREL_NOPOPUPS");
}

// Declared ahead because the next test uses it before its definition.
std::vector<std::string> texts(const std::vector<tlib_browser_item>& items);

// A second locale of the same version: its hex key is shown as a decimal
// number, and loading by that number finds that locale's file, not locale 0's.
TEST_F(TlibRecords, RegisteredLocalesAreShownAndLoadedByNumber) {
    write_library(s.file("shape409.tlb"), 1, 0, 0x409);
    ITypeLib* other = nullptr;
    ASSERT_EQ(LoadTypeLib(s.file("shape409.tlb").c_str(), &other), S_OK);
    ASSERT_EQ(RegisterTypeLib(other, s.file("shape409.tlb").c_str(), nullptr), S_OK);
    other->Release();
    std::vector<std::string> regs = texts(tlib_browser_children(TB_REGISTERED, {}));
    // Sorted so that the check does not depend on the order in which the registrations are listed.
    std::sort(regs.begin(), regs.end());
    EXPECT_EQ(regs, (std::vector<std::string>{"Shape Type Library. (Version:1.0,Locale:0)",
                                              "Shape Type Library. (Version:1.0,Locale:1033)"}));
    // The locale goes in as decimal text, as the browser shows it: 0x409 = 4 * 256 + 9 = 1033.
    // Read as hex digits, 1033 would name a different locale.
    for (auto [locale, lcid] : {std::pair{u"1033", LCID(0x409)}, std::pair{u"0", LCID(0)}}) {
        ITypeLib* tl = nullptr;
        char16_t id[40];
        StringFromGUID2(LIBID, id, 40);
        ASSERT_EQ(tlib_load_registered(id, u"1.0", locale, &tl), S_OK);
        TLIBATTR* a = nullptr;
        ASSERT_EQ(tl->GetLibAttr(&a), S_OK);
        // Both files have the same LIBID and version, so the locale in the opened library's own
        // attributes is what tells which file was found.
        EXPECT_EQ(a->lcid, lcid);
        // The attributes belong to the type library, so they are given back before it is released.
        tl->ReleaseTLibAttr(a);
        tl->Release();
    }
}

// A star after the text stands for bold, so one comparison checks the names, their order and the
// default member together.
std::vector<std::string> texts(const std::vector<tlib_browser_item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(narrow16(i.text) + (i.bold ? "*" : ""));
    return out;
}

TEST_F(TlibRecords, BrowserItemsAndRowsComeFromTheRecords) {
    ASSERT_TRUE(load());
    using V = std::vector<std::string>;
    // Names the library, the coclass and the interface. The same path serves every kind of item
    // below, although the list of loaded libraries needs none of its parts.
    tlib_browser_path at{u"Shape Type Library", u"Shape", u"IShape"};
    // the pseudo library is never shown among the loaded ones
    EXPECT_EQ(texts(tlib_browser_children(TB_LOADED, at)), (V{"Shape Type Library", "OLE Automation"}));
    EXPECT_EQ(texts(tlib_browser_children(TB_LIBRARY, at)), (V{"Object CoClasses", "Objects", "Enums", "Event Sets"}));
    EXPECT_EQ(texts(tlib_browser_children(TB_COCLASS, at)), (V{"Interfaces", "Event Sets"}));
    EXPECT_EQ(texts(tlib_browser_children(TB_COCLASS_EVENT_SETS, at)), (V{"IMoreEvents", "IShapeEvents"}));
    EXPECT_EQ(texts(tlib_browser_children(TB_INTERFACE, at)), (V{"Methods", "Properties"}));
    // the default member in bold; a property's name once
    EXPECT_EQ(texts(tlib_browser_children(TB_METHODS, at)), (V{"Move", "Items", "Value*", "Local"}));
    EXPECT_EQ(texts(tlib_browser_children(TB_PROPERTIES, at)), (V{"Width", "Colour", "Caption", "Item", "Count"}));
    // A path that names nothing gives an empty list, whether it is the interface or the library
    // that is unknown.
    EXPECT_TRUE(tlib_browser_children(TB_INTERFACE, {u"Shape Type Library", u"", u"Nothing"}).empty());
    EXPECT_TRUE(tlib_browser_children(TB_LIBRARY, {u"No Library", u"", u""}).empty());
    const auto regs = texts(tlib_browser_children(TB_REGISTERED, at));
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0], "Shape Type Library. (Version:1.0,Locale:0)");

    tlib_browser_table t = tlib_browser_rows(TB_METHOD, at, u"Move");
    // Rows up to index 9 are read below, so a shorter table has to stop the test here.
    ASSERT_GE(t.rows.size(), 10u);
    EXPECT_EQ(narrow16(t.rows[1][1]), "Moves the shape");
    // Move's help context, 42, in hex: 2 * 16 + 10 = 42. The next row is its DISPID, 2.
    EXPECT_EQ(narrow16(t.rows[2][1]), "0x0000002a");
    EXPECT_EQ(narrow16(t.rows[3][1]), "0x00000002");
    EXPECT_EQ(narrow16(t.rows[8][0]) + " " + narrow16(t.rows[8][2]), "x [in]");
    EXPECT_EQ(narrow16(t.rows[9][0]) + " " + narrow16(t.rows[9][2]), "y [Optional],[in]");
    t = tlib_browser_rows(TB_ENUM, at, u"Colors");
    ASSERT_EQ(t.rows.size(), 3u);
    // Constants are shown in decimal with their signs, unlike the hex numbers of a method's rows.
    EXPECT_EQ(narrow16(t.rows[1][1]), "65535");
    EXPECT_EQ(narrow16(t.rows[2][1]), "-1");
    t = tlib_browser_rows(TB_PROPERTY, at, u"Caption");
    ASSERT_FALSE(t.rows.empty());
    EXPECT_EQ(narrow16(t.rows[0][0]), "Get:");
    t = tlib_browser_rows(TB_INTERFACE, at, u"IShape");
    EXPECT_EQ(narrow16(t.rows.back()[0]) + narrow16(t.rows.back()[1]), "Refs:0");
}

}  // namespace tlib_records_test
