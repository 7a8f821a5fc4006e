// COM's registry keys in a private registry: name lookups (descriptions
// ignoring case, libraries through the interface key, versions), the lists
// of servers and controls, registration and its removal with the library a
// second class still names, the reports and their cut paths; and the
// arguments built from an indexed property name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../com/com_registry.h"
#include "../../com/ole_client.h"
#include "../../gui/gui_model.h"
#include "status.h"
#include "com_fixture_server.h"
#include "test_support.h"

void ole_client_adopt(int n, IDispatch* d);

namespace com_registry_test {

namespace {

// Messages caught by keep_report, with their channel, in the order they were sent. It is global
// because the status hook is a plain function and carries no state.
std::vector<std::pair<std::u16string, uint32_t>> reports;
void keep_report(const char16_t* text, uint32_t channel) {
    std::u16string t(text);
    while (!t.empty() && (t.back() == u'\n' || t.back() == u'\r')) t.pop_back();
    reports.emplace_back(t, channel);
}

// A malformed text marks the test as failed but does not stop it, because EXPECT is used where a
// value has to be returned.
GUID guid(const char16_t* text) {
    GUID g{};
    EXPECT_EQ(CLSIDFromString(text, &g), S_OK);
    return g;
}

// Gives each test an empty registry in its own temporary folder and catches what is reported to
// the status window.
struct ComRegistry : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("com_registry_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        reports.clear();
        status_window_hook = keep_report;
    }
    void TearDown() override {
        // Unhooked first, so nothing sent during the rest of the teardown is collected; the
        // registry then lets go of the folder before it is removed.
        status_window_hook = nullptr;
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // Writes one string value, creating the key if it is missing. The empty name means the key's
    // default value. A failed ASSERT leaves only this helper, so the test itself goes on.
    static void set(const std::u16string& path, const std::u16string& value, const char16_t* name = u"") {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator: "ISomething" has 10 characters, so (10
        // + 1) * 2 = 22.
        ASSERT_EQ(RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                                 DWORD((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    static bool exists(const std::u16string& path) {
        HKEY k = 0;
        // Opens without creating, so asking about a key never brings it into being.
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
        RegCloseKey(k);
        return true;
    }
};

const char16_t* const A = u"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}";
// Used as an interface id in the name lookups and as a second class in the listing and removal
// tests.
const char16_t* const B = u"{6D1E2F73-3A41-4C5B-9E7D-0123456789AB}";
const char16_t* const LIB = u"{6D1E2F7A-3A41-4C5B-9E7D-0123456789AB}";

TEST_F(ComRegistry, NamesResolveToClassesInterfacesAndLibraries) {
    set(u"Some.Server\\CLSID", A);
    set(std::u16string(u"CLSID\\") + A, u"Some Server Object");
    set(std::u16string(u"interface\\") + B, u"ISomething");
    CLSID c{};
    // a ProgID, a description in another case, and neither
    EXPECT_EQ(clsid_from_progid(u"Some.Server", &c), S_OK);
    EXPECT_TRUE(IsEqualGUID(c, guid(A)));
    // Cleared so that the second lookup cannot pass on the answer of the first.
    c = GUID{};
    EXPECT_EQ(clsid_from_progid(u"some server OBJECT", &c), S_OK);
    EXPECT_TRUE(IsEqualGUID(c, guid(A)));
    // Neither a ProgID nor a whole description: the beginning of "Some Server Object" is not
    // enough.
    EXPECT_EQ(clsid_from_progid(u"Some Server", &c), E_INVALIDARG);
    IID i{};
    EXPECT_TRUE(interface_iid_by_name(u"isomething", &i));
    EXPECT_TRUE(IsEqualGUID(i, guid(B)));
    EXPECT_FALSE(interface_iid_by_name(u"INothing", &i));

    // the class's own TypeLib key; an interface's when the class has none
    char16_t lib[128];
    int major = 0, minor = 0;
    // The class exists by now but has no TypeLib key, and no interface has its id either, so both
    // ways to a library fail.
    EXPECT_FALSE(typelib_of_class(guid(A), lib, &major, &minor));
    set(std::u16string(u"interface\\") + B + u"\\TypeLib", LIB);
    ASSERT_TRUE(typelib_of_class(guid(B), lib, &major, &minor));
    EXPECT_EQ(std::u16string(lib), LIB);
    // With no version stored anywhere the library counts as 1.0.
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    const struct {
        const char16_t *version, *where;
        // A part missing from the text takes its default: "3" gives 3.0 and ".7" gives 1.7, so the
        // major number falls back to 1 and the minor to 0.
        int major, minor;
    } versions[] = {{u"2.5", u"Version", 2, 5}, {u"3", u"Version", 3, 0}, {u".7", u"Version", 1, 7}};
    for (const auto& v : versions) {
        set(std::u16string(u"CLSID\\") + A + u"\\TypeLib", LIB);
        set(std::u16string(u"CLSID\\") + A + u"\\Version", v.version);
        ASSERT_TRUE(typelib_of_class(guid(A), lib, &major, &minor));
        EXPECT_EQ(major, v.major) << std::string(v.version, v.version + 1);
        EXPECT_EQ(minor, v.minor);
    }
    // the TypeLib key's own Version value when there is no Version key
    set(std::u16string(u"interface\\") + B + u"\\TypeLib", u"4.2", u"Version");
    ASSERT_TRUE(typelib_of_class(guid(B), lib, &major, &minor));
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 2);

    char16_t path[256];
    int index = -1;
    set(std::u16string(u"CLSID\\") + A + u"\\ToolboxBitmap32", u"/opt/x.so,12");
    // The stored value is a file and an index with a comma between them: "/opt/x.so,12" splits
    // into the path and 12.
    ASSERT_TRUE(toolbox_bitmap_index(guid(A), path, &index));
    EXPECT_EQ(std::u16string(path), u"/opt/x.so");
    EXPECT_EQ(index, 12);
    uint32_t v = 0;
    // The test never wrote this value for the class, and a non-zero result tells that it is
    // absent.
    EXPECT_NE(no_ole_initialize_value(guid(A), &v), 0);
}

TEST_F(ComRegistry, ServersAndControlsAreListedAsPairs) {
    test_support::fresh_workspace();
    // no classes: an empty vector whose prototype is two empty texts
    pocket* none = ole_controls_list();
    EXPECT_EQ(pocket_element_count(none), 0u);
    // An empty nested array still holds one item, its prototype, so its first word may be read
    // although the count is 0. The pointer is borrowed and goes when the list is released.
    pocket* proto = as_pocket(*static_cast<word*>(pocket_data(none)));
    ASSERT_EQ(pocket_element_count(proto), 2u);
    EXPECT_EQ(pocket_element_count(test_support::item(proto, 0)), 0u);
    EXPECT_TRUE(gui_is_text(as_word(test_support::item(proto, 1))));
    test_support::release(none);

    set(u"Some.Server\\CLSID", A);
    set(std::u16string(u"CLSID\\") + A, u"Some Server Object");
    set(u"Some.Control\\CLSID", B);
    set(std::u16string(u"CLSID\\") + B, u"Some Control");
    set(std::u16string(u"CLSID\\") + B + u"\\Control", u"");
    set(u"Dangling\\CLSID", u"{00000000-0000-0000-0000-0000000000AA}");
    // gui_text returns the number of characters, and the string is built from that count and not
    // from a terminator.
    auto text = [](pocket* p) {
        char32_t t[256];
        uint64_t n = gui_text(as_word(p), t, 256);
        return std::u32string(t, n);
    };
    pocket* servers = ole_servers_list();
    // Three ProgIDs exist but only one is a server: Some.Control has a Control key, and the class
    // Dangling names has no key under CLSID.
    ASSERT_EQ(pocket_element_count(servers), 1u);
    EXPECT_EQ(text(test_support::item(test_support::item(servers, 0), 0)), U"Some.Server");
    EXPECT_EQ(text(test_support::item(test_support::item(servers, 0), 1)), U"{6D1E2F72-3A41-4C5B-9E7D-0123456789AB}");
    pocket* controls = ole_controls_list();
    ASSERT_EQ(pocket_element_count(controls), 1u);
    // A control is listed by its description, where the server above is listed by its ProgID.
    EXPECT_EQ(text(test_support::item(test_support::item(controls, 0), 0)), U"Some Control");
    test_support::release(servers);
    test_support::release(controls);
    // more classes than the list's first room
    for (int k = 0; k < 12; k++) {
        std::u16string id = u"{6D1E2F72-3A41-4C5B-9E7D-0123456789";
        // The ids end in A0 to A9, then B0 and B1 for k = 10 and 11. None ends in AB like the
        // first server, so the total is 1 + 12 = 13.
        id += char16_t(u'A' + k / 10), id += char16_t(u'0' + k % 10), id += u"}";
        set(u"Many." + std::u16string(1, char16_t(u'a' + k)) + u"\\CLSID", id);
        set(u"CLSID\\" + id, u"many");
    }
    servers = ole_servers_list();
    EXPECT_EQ(pocket_element_count(servers), 13u);
    test_support::release(servers);
}

TEST_F(ComRegistry, RegistrationIsWrittenReportedAndRemoved) {
    // Zeroed, so control starts false and the first registration must leave out the Control key.
    com_class_registration r{};
    r.name = u"Thing";
    r.clsid = guid(A);
    r.library = guid(LIB);
    r.dispatch = guid(u"{6D1E2F7B-3A41-4C5B-9E7D-0123456789AB}");
    r.events = guid(u"{6D1E2F7C-3A41-4C5B-9E7D-0123456789AB}");
    r.progid = u"tavrel.Thing";
    r.description = u"Tavrel Thing Object";
    r.server = u"/opt/tavrel";
    ASSERT_EQ(com_class_register(r), S_OK);
    const std::u16string cls = std::u16string(u"CLSID\\") + A;
    for (const char16_t* k : {u"\\ProgID", u"\\TypeLib", u"\\LocalServer32", u"\\InProcHandler32",
                              u"\\VersionIndependentProgID", u"\\Programmable", u"\\TavrelDispInterface"})
        EXPECT_TRUE(exists(cls + k)) << std::string(k, k + 3);
    EXPECT_FALSE(exists(cls + u"\\Control"));
    EXPECT_TRUE(exists(u"tavrel.Thing\\CLSID"));
    ASSERT_FALSE(reports.empty());
    // The ProgID key is the first one written, and its report shows the default value along with
    // the full path.
    EXPECT_EQ(reports.front().first, u"Registry key created HKEY_CLASSES_ROOT\\tavrel.Thing [Value: Tavrel Thing Object]");
    EXPECT_EQ(reports.front().second, uint32_t(STATUS_INFO));

    // a second class naming the same library keeps it
    set(std::u16string(u"TypeLib\\") + LIB + u"\\1.0", u"lib");
    set(std::u16string(u"CLSID\\") + B + u"\\TypeLib", LIB);
    set(u"interface\\{6D1E2F7B-3A41-4C5B-9E7D-0123456789AB}", u"IThing");
    // Only the ProgID is given; the class, its interface and its library have to be found from the
    // registry before the keys that lead to them are deleted.
    EXPECT_EQ(com_class_unregister(u"tavrel.Thing", nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_FALSE(exists(cls));
    EXPECT_FALSE(exists(u"tavrel.Thing"));
    EXPECT_FALSE(exists(u"interface\\{6D1E2F7B-3A41-4C5B-9E7D-0123456789AB}"));
    EXPECT_TRUE(exists(std::u16string(u"TypeLib\\") + LIB));
    // nothing left to find counts as done; the library goes once unnamed
    EXPECT_EQ(com_class_unregister(u"tavrel.Thing", &r.clsid, nullptr, &r.library), ERROR_SUCCESS);
    EXPECT_FALSE(exists(std::u16string(u"TypeLib\\") + LIB));

    // an ActiveX control's keys
    r.control = true;
    r.bitmap = 3;
    ASSERT_EQ(com_class_register(r), S_OK);
    EXPECT_TRUE(exists(cls + u"\\Control"));
    EXPECT_TRUE(exists(cls + u"\\MiscStatus\\1"));
    char16_t path[256];
    int index = 0;
    ASSERT_TRUE(toolbox_bitmap_index(r.clsid, path, &index));
    // The bitmap number passed at registration comes back through the same lookup that reads other
    // controls' keys.
    EXPECT_EQ(index, 3);
    // An empty path would mean the whole of HKEY_CLASSES_ROOT, so the call answers with an error
    // code instead of success.
    EXPECT_EQ(registry_tree_delete(HKEY_CLASSES_ROOT, u"", nullptr), 1010);
}

TEST_F(ComRegistry, FailuresAreReportedWithCutPaths) {
    char16_t out[256];
    // With the root name and a backslash this makes 17 + 1 + 300 = 318 characters, more than the
    // buffer of 256 can hold.
    std::u16string sub(300, u'k');
    registry_report_path(u"HKEY_CLASSES_ROOT", sub.c_str(), out);
    std::u16string shown(out);
    // 255 characters and the terminator fill the buffer. The last four are a backslash and three
    // dots, so 233 of the 300 letters remain after the 18 of the root.
    ASSERT_EQ(shown.size(), 255u);
    EXPECT_EQ(shown.substr(0, 18), u"HKEY_CLASSES_ROOT\\");
    EXPECT_EQ(shown.substr(251), u"\\...");

    HKEY k = 0;
    // The report uses the root name the caller passes, here HKCR, and not the full name of the
    // key.
    EXPECT_EQ(registry_key_open(HKEY_CLASSES_ROOT, u"Missing", u"HKCR", KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(reports.size(), 1u);
    // an HRESULT outside the table is told by its hexadecimal digits
    EXPECT_EQ(reports[0].first, u"Could not open registry key HKCR\\Missing Error 2");
    // A key that cannot be opened is told as information, while the failed creation below goes to
    // the error channel.
    EXPECT_EQ(reports[0].second, uint32_t(STATUS_INFO));
    reports.clear();
    registry_set_read_only(true);
    EXPECT_NE(registry_key_create(HKEY_CLASSES_ROOT, u"Nope", nullptr, nullptr, REG_SZ, u"x", -1), ERROR_SUCCESS);
    ASSERT_EQ(reports.size(), 1u);
    // rfind from position 0 tests for a beginning only, so the error number at the end is left
    // open.
    EXPECT_EQ(reports[0].first.rfind(u"Failed to create registry key HKEY_CLASSES_ROOT\\Nope Error ", 0), 0u);
    EXPECT_EQ(reports[0].second, uint32_t(STATUS_ERROR));
    registry_set_read_only(false);
}

// The items of Rarg as text for comparison: numbers by value, texts quoted.
std::u32string describe_rarg() {
    // Each item is followed by a space, the last one too, so the expected texts end in one.
    std::u32string s;
    pocket* v = as_pocket(Rarg.pocket);
    for (uint64_t i = 0; i < pocket_element_count(v); i++) {
        word w = gui_items(Rarg.pocket)[i];
        if (gui_is_text(w)) {
            char32_t t[64];
            uint64_t n = gui_text(w, t, 64);
            s += U"'" + std::u32string(t, n) + U"' ";
        } else {
            std::string d = std::to_string(test_support::values(as_pocket(w))[0]);
            // to_string writes six decimals, so -1.500000 is cut to -1.5, and 7.000000 to "7."
            // whose point the next line removes.
            d.erase(d.find_last_not_of('0') + 1);
            if (d.back() == '.') d.pop_back();
            s += std::u32string(d.begin(), d.end()) + U" ";
        }
    }
    return s;
}

TEST(ComIndexedName, IndexTextsBecomeArguments) {
    test_support::fresh_workspace();
    const struct {
        const char16_t* name;
        bool value;
        // Items are split at semicolons, a numeric one becoming a number and any other a text, and
        // the value comes last. "Cell[2;abc]" with 7 gives 2, 'abc' and 7. A high minus is read as
        // a sign, and a missing closing bracket is accepted.
        const char32_t* items;
    } cases[] = {
        {u"Cell[2;abc]", true, U"2 'abc' 7 "},
        {u"Cell[2;abc]", false, U"2 'abc' "},
        {u"Cell[¯1.5;x y;3", false, U"-1.5 'x y' 3 "},
        {u"Plain", true, U"7 "},
    };
    for (const auto& c : cases) {
        pocket* v = test_support::int_scalar(7);
        // A zero word means no value was given. The test keeps its own reference to v either way
        // and releases it after Rarg.
        ocx_parse_indexed_name(c.name, c.value ? as_word(v) : 0);
        EXPECT_EQ(describe_rarg(), c.items);
        // Rarg is a global register; emptying it after each case lets the check below see that a
        // plain name built nothing.
        release_register(Rarg);
        test_support::release(v);
    }
    // a plain name without a value builds nothing
    ocx_parse_indexed_name(u"Plain", 0);
    EXPECT_EQ(Rarg.pocket, 0u);
    // An opened bracket with nothing inside is refused, whether or not it is closed.
    for (const char16_t* bad : {u"Cell[]", u"Cell["}) {
        EXPECT_EQ(test_support::signalled_dropping_temps([&] { ocx_parse_indexed_name(bad, 0); }), uint32_t(ERR_DOMAIN));
        // Emptied after the trap as well, in case arguments were already stored there when it was
        // signalled.
        release_register(Rarg);
    }
}

}  // namespace

namespace {

// The default member (DISPID 0) of a fixture object bound to a GUI record:
// read, set from a value, and a failure kept as the object's LastError.
TEST_F(ComRegistry, DefaultMemberReadsAndSets) {
    // Uses the registry fixture because the fixture class is registered and then created by its
    // id, which needs a private registry to write to.
    test_support::fresh_workspace();
    gui_table_check();
    ASSERT_TRUE(com_fixture_server::register_class(A));
    IDispatch* d = nullptr;
    ASSERT_EQ(CoCreateInstance(guid(A), nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
              S_OK);
    int n = gui_new_record(GC_OLECLIENT, 1, nullptr);
    ole_client_adopt(n, d);   // the reference moves in
    pocket* v = ole_default_value_get(n);
    ASSERT_NE(v, nullptr);
    // A new object's default member starts at 0, so the 12 read later can only come from the set
    // call.
    EXPECT_EQ(test_support::values(v), test_support::V({0}));
    test_support::release(v);
    pocket* x = test_support::int_scalar(12);
    EXPECT_TRUE(ole_default_value_set(n, as_word(x)));
    // Setting does not take the array over, so the test releases it, and the value read back next
    // must not depend on it.
    test_support::release(x);
    v = ole_default_value_get(n);
    EXPECT_EQ(test_support::values(v), test_support::V({12}));
    test_support::release(v);
    // two arguments where the member takes one: refused, and told as LastError
    pocket* two = test_support::nest({test_support::int_scalar(1), test_support::int_scalar(2)});
    EXPECT_FALSE(ole_default_value_set(n, as_word(two)));
    test_support::release(two);
    pocket* e = ole_last_error(n);
    char32_t t[64];
    uint64_t k = gui_text(as_word(test_support::item(e, 0)), t, 64);
    // The first item of the last error is the name of the HRESULT as text.
    EXPECT_EQ(std::u32string(t, k), U"DISP_E_BADPARAMCOUNT");
    test_support::release(e);
    // Record 0 has no object behind it and gives null instead of a trap.
    EXPECT_EQ(ole_default_value_get(0), nullptr);
    // The record owns the adopted reference, so dropping it ends the test's hold on the object and
    // d needs no Release here.
    gui_drop_record(n);
}

}  // namespace

}  // namespace com_registry_test
