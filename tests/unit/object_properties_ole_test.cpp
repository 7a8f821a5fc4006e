// The Object Properties sheet on members of an OLE client, which are no
// workspace names: the pages a method, a property and an enumerated property
// get, the rows of the parameter and constant lists, the prototype line, the
// Help button's enabling and what it opens; workspace names keep their pages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "../../com/ole_client.h"
#include "../../com/tlib_read.h"
#include "../../com/tlib_records.h"
#include "../../com/tlib_unload.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/html_help/html_help.h"
#include "../../platform/resources/resources.h"
#include "../../session/explorer_workspace.h"
#include "../../session/object_properties_sheet.h"
#include "test_support.h"
#include "typelib_fixture.h"
#include "window_test_support.h"

namespace object_properties_ole_test {
using namespace typelib_fixture;

namespace {

std::u16string text(HWND w) { return window_test_support::window_text(w); }
// Relies on new sheets being added at the end of the open ones. At least one must be open, or the
// index is -1, so the tests assert that showing succeeded first.
HWND newest_sheet() { return properties_sheet_at(properties_open_count() - 1); }
// Gives 0 for an index that has no page window; page_titles depends on that to end its loop.
HWND page(HWND sheet, int i) { return HWND(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(i), 0)); }

std::vector<std::u16string> page_titles(HWND sheet) {
    std::vector<std::u16string> out;
    for (int i = 0; page(sheet, i); i++) out.push_back(text(page(sheet, i)));
    return out;
}

// The list's rows, cells joined by "|".
std::vector<std::u16string> rows(HWND list) {
    // Columns are counted by asking for one after another until the list refuses, then every row
    // is read across that many cells.
    std::vector<std::u16string> out;
    int columns = 0;
    for (;; columns++) {
        LVCOLUMNW c{};
        char16_t t[64] = {};
        // The mask tells the control which fields are wanted; the text buffer is used because
        // LVCF_TEXT is set.
        c.mask = LVCF_TEXT;
        c.pszText = t;
        c.cchTextMax = 64;
        if (!SendMessageW(list, LVM_GETCOLUMNW, WPARAM(columns), LPARAM(&c))) break;
    }
    for (int i = 0, n = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) {
        std::u16string row;
        for (int k = 0; k < columns; k++) {
            // Cleared for every cell, so a cell that yields no text comes out empty and does not
            // repeat its neighbour.
            char16_t buf[128] = {};
            LVITEMW it{};
            it.iSubItem = k;
            it.pszText = buf;
            it.cchTextMax = 128;
            SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(i), LPARAM(&it));
            // The bar goes before every cell but the first, so an empty last cell still shows: a
            // required parameter reads x|VT_I4| with nothing after the second bar.
            row += (k ? u"|" : u"") + std::u16string(buf);
        }
        out.push_back(row);
    }
    return out;
}

// Builds a workspace where C is an OLE client whose members exist in a type library alone, and v
// is an ordinary variable. The name lookup can thus be tried on both kinds side by side.
struct ObjectPropertiesOle : ::testing::Test {
    scratch s;
    ITypeLib* lib = nullptr;
    int n = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        // Starts with no library records, so those found below come from the library this test
        // loads.
        root_slot(RS_TYPE_LIBRARIES) = 0;
        platform_windows_reset();
        questions_reset();
        html_help_reset();
        gui_table_check();
        // The library goes through a real file: written to the scratch directory, loaded back and
        // registered, then turned into workspace records by tlib_load.
        write_library(s.file("shape.tlb"));
        ASSERT_EQ(LoadTypeLib(s.file("shape.tlb").c_str(), &lib), S_OK);
        ASSERT_EQ(RegisterTypeLib(lib, s.file("shape.tlb").c_str(), nullptr), S_OK);
        ASSERT_TRUE(tlib_load(nullptr, lib, 0));
        pocket* library = tlib_find_library(LIBID, 1, 0);
        ASSERT_NE(library, nullptr);
        // The interface record is looked up inside the library's own list, so the library has to
        // be loaded first.
        pocket* shape = tlib_find_in_list(tlib_at(library, L_INTERFACES), IID_SHAPE);
        ASSERT_NE(shape, nullptr);
        // C: an OLEClient typed by the shape interface; v: a plain variable
        n = gui_new_record(GC_OLECLIENT, 1, nullptr);
        pocket* ns = new_namespace(test_support::enter(u"C"));
        gui_link_space(ns, n);
        // Once the namespace is entered under its name and linked to the record, the test gives up
        // its own reference. release_slot takes the address of a slot, hence the local word.
        word w = as_word(ns);
        release_slot(&w);
        // Ties the object to its interface. Without this step #.C.Move would have no type
        // information to be found in.
        ole_type_info_keep(n, library, shape);
        test_support::name_holding("v", test_support::vec(ET_INT32, {1, 2, 3}));
    }
    // Runs even when an assertion in SetUp failed, so n and lib may still be 0. Sheets go first,
    // while the objects they show still exist; closing the one at index 0 shortens the list until
    // none is left.
    void TearDown() override {
        while (properties_open_count()) DestroyWindow(properties_sheet_at(0));
        platform_windows_reset();
        if (n) gui_drop_record(n);
        // the libraries give back the interfaces they keep before the workspace goes
        while (tlib_first_library()) tlib_unload(tlib_first_library());
        // Comes after the unloading loop, which needs the library records, and before the test's
        // own reference to the library is released.
        test_support::fresh_workspace();
        if (lib) lib->Release();
    }
};

}  // namespace

// colour in lower case still finds the member Colour, and being typed by an enumeration it gets a
// third page.
TEST_F(ObjectPropertiesOle, MembersGetTheirPagesAndWorkspaceNamesTheirOwn) {
    const struct {
        const char16_t* name;
        std::vector<std::u16string> titles;
    } cases[] = {
        {u"#.C.Move", {u"General", u"OLE Member"}},
        {u"#.C.Caption", {u"General", u"OLE Member"}},
        {u"#.C.colour", {u"General", u"OLE Member", u"Enumeration"}},
        {u"#.v", {u"General", u"Value"}},
    };
    // The sheets stay open from turn to turn, which is what the count of 4 further down rests on.
    for (const auto& c : cases) {
        ASSERT_TRUE(show_object_properties(0, c.name, -1)) << std::string(c.name, c.name + 8);
        EXPECT_EQ(page_titles(newest_sheet()), c.titles);
    }
    // a name the object's type information lacks, or a path to no OLE object, names nothing
    for (const char16_t* none : {u"#.C.Nothing", u"#.v.Move", u"#.Nothing.Move"}) {
        // Empties the record of messages, so the last one read below belongs to this name and not
        // to the one before.
        questions_reset();
        EXPECT_FALSE(show_object_properties(0, none, -1));
        // Ends the test if no message came, since back() on an empty list is undefined.
        ASSERT_FALSE(questions_transcript().empty());
        EXPECT_EQ(questions_transcript().back().text, u"One of the selected object(s) does not exist.");
    }
    // Still the four sheets from the first loop: a refused name opens none.
    EXPECT_EQ(properties_open_count(), 4);
    // from the session: the name read in the current namespace
    ASSERT_TRUE(show_name_properties(0, U"C.Move", 6, -1));
    // The title shows the full path although the name was given relative to the current namespace.
    // The 6 is the length of C.Move.
    EXPECT_EQ(text(newest_sheet()), u"#.C.Move - Properties");
    EXPECT_FALSE(show_name_properties(0, U"C.Nothing", 9, -1));
    EXPECT_EQ(properties_open_count(), 5);
}

TEST_F(ObjectPropertiesOle, TheMemberPageListsTheParametersUnderThePrototypeAndHelpLine) {
    // The last argument picks the page shown first: 5 opens at OLE Member, checked below against
    // page 1, and 11 opens at Enumeration in the test of the constants.
    ASSERT_TRUE(show_object_properties(0, u"#.C.Move", 5));
    HWND sheet = newest_sheet();
    EXPECT_EQ(text(sheet), u"#.C.Move - Properties");
    HWND general = page(sheet, 0);
    // The path is split at its last dot: Move is the name and #.C the space that holds it.
    EXPECT_EQ(text(GetDlgItem(general, OP_NAME)), u"Move");
    EXPECT_EQ(text(GetDlgItem(general, OP_SPACE)), u"#.C");
    EXPECT_EQ(text(GetDlgItem(general, OP_DESCRIPTION)), u"OLE method");
    EXPECT_EQ(text(GetDlgItem(general, OP_SIZE)), u"N/A");
    EXPECT_EQ(platform_resource_name(HANDLE(SendMessageW(sheet, WM_GETICON, 1, 0))), u"MethodIcon");
    HWND member = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_EQ(member, page(sheet, 1));
    // The parts are the result type, the name, the parameters with an optional one in brackets,
    // and the description after a colon.
    EXPECT_EQ(text(GetDlgItem(member, OP_MEMBER_PROTOTYPE)), u"VT_BOOL Move(VT_I4 x, [VT_VARIANT y]): Moves the shape");
    EXPECT_EQ(rows(GetDlgItem(member, OP_MEMBER_LIST)),
              (std::vector<std::u16string>{u"x|VT_I4|", u"y|VT_VARIANT|Optional"}));
    // the list lies from 50 pixels down to 100 above the page's bottom
    RECT p{}, l{};
    GetClientRect(member, &p);
    GetWindowRect(GetDlgItem(member, OP_MEMBER_LIST), &l);
    RECT at = l;
    // The rectangle is in screen coordinates. Passing it as two points converts both corners to
    // the page's client area, where the layout is measured.
    MapWindowPoints(0, member, reinterpret_cast<POINT*>(&at), 2);
    EXPECT_EQ(at.top, 50);
    EXPECT_EQ(at.bottom, p.bottom - 100);
    // the library names a help file: Help opens it at the member's context
    HWND help = GetDlgItem(member, OP_MEMBER_HELP);
    ASSERT_TRUE(IsWindowEnabled(help));
    // The library's help file is named without a directory, so the test works from the scratch
    // directory, puts an empty shapes.chm there, and returns to where it was afterwards.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(s.dir.c_str()), 0);
    if (FILE* f = fopen("shapes.chm", "w")) fclose(f);
    // Sends what a click on the button would send. SendMessageW returns after the page has handled
    // it, so the request is made before the directory changes back.
    SendMessageW(member, WM_COMMAND, MAKEWPARAM(OP_MEMBER_HELP, BN_CLICKED), LPARAM(help));
    ASSERT_EQ(chdir(here), 0);
    ASSERT_FALSE(html_help_requests().empty());
    EXPECT_TRUE(html_help_requests()[0].file == u"shapes.chm");
    EXPECT_EQ(html_help_requests()[0].data, 42u);
}

// F1 on a member of an OLE object opens its type library's help; a workspace
// name, a member without help or a name that reaches no member leave F1 to
// the name's own help topic.
TEST_F(ObjectPropertiesOle, HelpOnAMemberNameOpensItsLibrarysHelp) {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(s.dir.c_str()), 0);
    if (FILE* f = fopen("shapes.chm", "w")) fclose(f);
    // One name that should work and three that should not: a member the interface lacks, a plain
    // variable, and a member name without the object in front.
    const std::u32string move = U"C.Move", none = U"C.Nothing", plain = U"v", undotted = U"Move";
    bool others = ole_member_help_by_name(none.data(), none.size()) ||
                  ole_member_help_by_name(plain.data(), plain.size()) ||
                  ole_member_help_by_name(undotted.data(), undotted.size());
    // Noted before the good name is tried, to show that the three refused names asked for no help.
    bool asked_before = !html_help_requests().empty();
    bool shown = ole_member_help_by_name(move.data(), move.size());
    // Results are kept in variables until the directory is restored; a failed assertion further up
    // would leave the later tests running in the scratch directory.
    ASSERT_EQ(chdir(here), 0);
    EXPECT_FALSE(others);
    EXPECT_FALSE(asked_before);
    EXPECT_TRUE(shown);
    ASSERT_FALSE(html_help_requests().empty());
    EXPECT_TRUE(html_help_requests()[0].file == u"shapes.chm");
    EXPECT_EQ(html_help_requests()[0].data, 42u);
}

// A library that names no help file: its members' Help stays disabled.
TEST_F(ObjectPropertiesOle, AMemberWithoutAHelpFileHasNoHelp) {
    // Builds a second library with one interface and one method, and never gives it a help file.
    ICreateTypeLib2* c = nullptr;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN64, s.file("plain.tlb").c_str(), &c), S_OK);
    c->SetGuid(fixture_guid(0x50));
    c->SetName(u"PlainLib");
    ICreateTypeInfo* t = nullptr;
    ASSERT_EQ(c->CreateTypeInfo(u"IPlain", TKIND_DISPATCH, &t), S_OK);
    t->SetGuid(fixture_guid(0x51));
    add_func(t, 0, 1, INVOKE_FUNC, {VT_EMPTY, 0}, {}, {u"Go"});
    // The type is finished and released before the library is saved, and the file is then loaded
    // back like the fixture's own.
    t->Release();
    ASSERT_EQ(c->SaveAllChanges(), S_OK);
    c->Release();
    ITypeLib* plain = nullptr;
    ASSERT_EQ(LoadTypeLib(s.file("plain.tlb").c_str(), &plain), S_OK);
    pocket* library = tlib_load(nullptr, plain, 0);
    ASSERT_NE(library, nullptr);
    // A second client beside C, set up in the same steps as in SetUp but typed by the new
    // interface.
    int d = gui_new_record(GC_OLECLIENT, 1, nullptr);
    pocket* ns = new_namespace(test_support::enter(u"D"));
    gui_link_space(ns, d);
    word w = as_word(ns);
    release_slot(&w);
    ole_type_info_keep(d, library, tlib_find_in_list(tlib_at(library, L_INTERFACES), fixture_guid(0x51)));
    ASSERT_TRUE(show_object_properties(0, u"#.D.Go", 5));
    HWND member = HWND(SendMessageW(newest_sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
    // Without parameters or a description the prototype has neither parentheses nor a colon.
    EXPECT_EQ(text(GetDlgItem(member, OP_MEMBER_PROTOTYPE)), u"VT_EMPTY Go");
    EXPECT_TRUE(rows(GetDlgItem(member, OP_MEMBER_LIST)).empty());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(member, OP_MEMBER_HELP)));
    while (properties_open_count()) DestroyWindow(properties_sheet_at(0));
    // TearDown drops just the record in n, so this one is dropped here, after its sheet is closed.
    // The library's records are left to the unloading loop there.
    gui_drop_record(d);
    plain->Release();
}

TEST_F(ObjectPropertiesOle, AnEnumeratedPropertyListsItsConstants) {
    ASSERT_TRUE(show_object_properties(0, u"#.C.Colour", 11));
    HWND sheet = newest_sheet();
    HWND e = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_EQ(text(e), u"Enumeration");
    // 65535 must not wrap to a negative number, and -1 is shown with the APL high minus.
    EXPECT_EQ(rows(GetDlgItem(e, OP_MEMBER_LIST)),
              (std::vector<std::u16string>{u"Red|0", u"Big|65535", u"Below|¯1"}));
    // The prototype gives the enumeration's name, Colors, as the type. A property without
    // parameters leaves the member page's list empty.
    EXPECT_EQ(text(GetDlgItem(page(sheet, 1), OP_MEMBER_PROTOTYPE)), u"Colors Colour");
    EXPECT_TRUE(rows(GetDlgItem(page(sheet, 1), OP_MEMBER_LIST)).empty());
    EXPECT_EQ(text(GetDlgItem(page(sheet, 0), OP_DESCRIPTION)), u"OLE property");
    // The icon follows the kind of member: PropIcon here, MethodIcon for Move.
    EXPECT_EQ(platform_resource_name(HANDLE(SendMessageW(sheet, WM_GETICON, 1, 0))), u"PropIcon");
}

}  // namespace object_properties_ole_test
