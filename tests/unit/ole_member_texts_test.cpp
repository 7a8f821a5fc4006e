// Descriptions of OLE members for the development tools, on an object of the
// test server that describes itself: prototypes, tips, the status line, the
// type of a named member and a property's position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../com/ole_client.h"
#include "../../com/ole_member_texts.h"
#include "../../com/tlib_records.h"
#include "../../com/tlib_unload.h"
#include "../../platform/html_help/html_help.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../platform/registry/registry.h"
#include "com_fixture_server.h"
#include "test_support.h"

// Runs the member description calls against a live object of the fixture server, held by an OLE
// client record. The fixture points the registry at a temporary folder, registers the server's
// class there, creates one instance and hands it to the record whose number is n. The member tests
// then ask by that number and compare the texts, codes and positions. The tip and help file tests
// need no object, so they stand outside the fixture.
void ole_client_adopt(int n, IDispatch* d);

namespace ole_member_texts_test {

// Each unit is cut to one byte, which is enough for the ASCII names used here. A null pointer
// gives an empty string, so a comparison with "" passes for a null text as well as for an empty
// one.
std::string narrow(const char16_t* s) {
    std::string r;
    for (; s && *s; s++) r += char(*s);
    return r;
}

// n stays 0 until the record exists, and TearDown relies on that: it also runs when an assertion
// in SetUp has ended the setup early.
struct OleMemberTexts : ::testing::Test {
    std::string dir;
    int n = 0;
    void SetUp() override {
        dir = test_support::make_temp_folder("ole_member_texts");
        registry_set_folder(dir.c_str());
        test_support::fresh_workspace();
        root_slot(RS_TYPE_LIBRARIES) = 0;
        gui_table_check();
        ole_install();
        ASSERT_TRUE(com_fixture_server::register_class(u"{6D1E2F73-3A41-4C5B-9E7D-0123456789AB}"));
        CLSID c{};
        ASSERT_EQ(CLSIDFromString(u"{6D1E2F73-3A41-4C5B-9E7D-0123456789AB}", &c), S_OK);
        IDispatch* d = nullptr;
        ASSERT_EQ(CoCreateInstance(c, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
        n = gui_new_record(GC_OLECLIENT, 1, nullptr);
        // The reference from CoCreateInstance goes to the record here, and the fixture never
        // releases d itself.
        ole_client_adopt(n, d);
    }
    void TearDown() override {
        if (n) {
            // The class's destroyed hook needs the record number, so it runs before the record is
            // dropped.
            if (const gui_class_hook* h = gui_class_hook_of(GC_OLECLIENT); h && h->destroyed) h->destroyed(n);
            gui_drop_record(n);
        }
        while (tlib_first_library()) tlib_unload(tlib_first_library());
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
};

// The lookup ignores case: "add" finds the member, and text[2] answers with the interface's own
// spelling, "Add". The low byte of kind_request carries the kind found, 1 for this method and 0x1E
// for the property Total. A filled description is freed before d is set up afresh for the next
// request.
TEST_F(OleMemberTexts, MembersAreDescribedFromTheObjectsInterface) {
    member_description d{0xD0000000u, {}, 0};
    ASSERT_TRUE(ole_member_info(n, u"add", 3, &d));
    EXPECT_EQ(d.kind_request & 0xFF, 1u);
    EXPECT_EQ(narrow(d.text[0]), "VT_I4 Add(VT_I4 a, [VT_I4 b])");
    EXPECT_EQ(narrow(d.text[2]), "Add");
    char16_t tip[64];
    ole_member_tip_text(d, tip, 64);
    EXPECT_EQ(narrow(tip), "Add:VT_I4 Add(VT_I4 a, [VT_I4 b])|");
    member_description_free(&d);
    d = member_description{0xD0000000u, {}, 0};
    ASSERT_TRUE(ole_member_info(n, u"Total", 5, &d));
    EXPECT_EQ(d.kind_request & 0xFF, 0x1Eu);
    member_description_free(&d);
    d = member_description{0xD0000000u, {}, 0};
    // An unknown name returns false and leaves the texts null, so there is nothing to free
    // afterwards.
    EXPECT_FALSE(ole_member_info(n, u"Nothing", 7, &d));
    EXPECT_EQ(d.text[0], nullptr);
    EXPECT_EQ(narrow(ole_member_status_text(n, u"Join", 4)), "VT_BSTR Join(VT_BSTR first, VT_BSTR second)");
    EXPECT_EQ(narrow(ole_member_status_text(n, u"Nothing", 7)), "");
    EXPECT_EQ(narrow(ole_member_status_text(0, u"Join", 4)), "");
}

TEST_F(OleMemberTexts, TypesAndPositionsOfNamedMembers) {
    // The kind asked for must fit the member: Small answers VT_I2 under kind 0 but 0 under kind 1.
    // VT_EMPTY is itself 0, so the code alone does not tell the answer for Rang from that for a
    // name not found.
    const struct {
        const char16_t* name;
        int kind, code;
    } cases[] = {{u"Small", 0, VT_I2}, {u"Total", 1, VT_I4}, {u"Rang", 2, VT_EMPTY}, {u"Nothing", 0, 0},
                 {u"Small", 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ole_member_value_type(n, c.name, std::char_traits<char16_t>::length(c.name), c.kind), c.code)
            << narrow(c.name) << " " << c.kind;
    EXPECT_EQ(ole_property_number(n, u"Total", 5), 0);
    // An index after the name is ignored, so Total[2] has the position of Total. A method, or an
    // index with no name before it, gives -1.
    EXPECT_EQ(ole_property_number(n, u"Total[2]", 8), 0);
    EXPECT_EQ(ole_property_number(n, u"Add", 3), -1);
    EXPECT_EQ(ole_property_number(n, u"[2]", 3), -1);
}

TEST(OleMemberTip, PartsJoinOnlyWhereGiven) {
    char16_t name[] = u"Caption", proto[] = u"VT_BSTR Caption", help[] = u"The title";
    // The capacity counts the terminator: 9 leaves room for the eight characters of "Caption:" and
    // cuts the rest. With neither name nor prototype the help text stands without separators.
    const struct {
        char16_t *name, *proto, *help;
        uint64_t capacity;
        const char* tip;
    } cases[] = {
        {name, proto, nullptr, 64, "Caption:VT_BSTR Caption|"},
        {name, proto, help, 64, "Caption:VT_BSTR Caption|The title"},
        {nullptr, nullptr, help, 64, "The title"},
        {name, proto, help, 9, "Caption:"},
        {nullptr, nullptr, nullptr, 64, ""},
    };
    for (const auto& c : cases) {
        member_description d{0, {c.proto, nullptr, c.name, c.help, nullptr}, 0};
        char16_t out[64];
        ole_member_tip_text(d, out, c.capacity);
        EXPECT_EQ(narrow(out), c.tip);
    }
}

TEST(OcxHelpFile, AnExistingFileGoesToTheHelpModuleAtItsContext) {
    std::string dir_path = test_support::make_temp_folder("ocx_help_test");
    char* dir = dir_path.data();
    ASSERT_FALSE(dir_path.empty());
    std::string file = std::string(dir) + "/shapes.chm";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::u16string path(file.begin(), file.end()), missing = path + u"x";
    // Emptying the request list first lets the next check prove that the missing file added no
    // request.
    html_help_reset();
    EXPECT_EQ(ocx_show_help_file(missing.c_str(), 42), 0u);
    EXPECT_TRUE(html_help_requests().empty());
    ocx_show_help_file(path.c_str(), 42);
    ASSERT_FALSE(html_help_requests().empty());
    EXPECT_TRUE(html_help_requests()[0].file == path);
    EXPECT_EQ(html_help_requests()[0].command, 15u);
    EXPECT_EQ(html_help_requests()[0].data, 42u);
    std::string cmd = std::string("rm -rf '") + dir + "'";
    (void)!system(cmd.c_str());
}

}  // namespace ole_member_texts_test
