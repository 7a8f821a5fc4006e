// The Object Properties sheet on the layer: pages by name class with their
// fields, the value and monitor counts, a name that names nothing, Cancel
// and OK closing it, the export page's name check, and the form view that
// shows its pages as sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../appmain/app_main.h"
#include "../../com/comexport.h"
#include "../../com/comexport_member_editor.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/menu.h"
#include "../../session/explorer_workspace.h"
#include "../../session/object_properties_page.h"
#include "../../session/object_properties_pages.h"
#include "../../session/object_properties_sheet.h"
#include "describe.h"
#include "elemread.h"
#include "fnattr.h"
#include "explorer_test_support.h"
#include "fnbody.h"
#include "linemarks.h"
#include "gui_script_support.h"
#include "test_support.h"
#include "window_test_support.h"

namespace object_properties_sheet_test {

namespace {

using window_test_support::pump;

std::u16string text(HWND w) { return window_test_support::window_text(w); }

HWND newest_sheet() { return properties_sheet_at(properties_open_count() - 1); }

std::vector<std::u16string> page_titles(HWND sheet) {
    std::vector<std::u16string> out;
    for (int i = 0;; i++) {
        HWND p = HWND(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(i), 0));
        if (!p) break;
        out.push_back(text(p));
    }
    return out;
}

HWND page(HWND sheet, int i) { return HWND(SendMessageW(sheet, PSM_INDEXTOHWND, WPARAM(i), 0)); }

std::u16string field(HWND page, int id) { return text(GetDlgItem(page, id)); }

std::u16string cell(HWND list, int item, int sub) {
    char16_t buf[64] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&it));
    return buf;
}

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct ObjectPropertiesSheet : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        startup_finished = 1;   // the value's read traps its errors on the dispatcher's path
        platform_windows_reset();
        questions_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);
        test_support::name_holding("v", test_support::vec(ET_INT32, {1, 2, 3}));
        pocket* f = test_support::fix({U"r←f x", U"r←x+1", U"r←r×2"}, U"f");
        if (f) test_support::release(f);
        pocket* ns = new_namespace(test_support::enter(u"space"));
        word w = as_word(ns);
        release_slot(&w);
    }
    void TearDown() override {
        while (properties_open_count()) DestroyWindow(properties_sheet_at(0));
        form_view_script_reset();
        platform_windows_reset();
        startup_finished = 0;
    }
};

}  // namespace

TEST_F(ObjectPropertiesSheet, AVariableShowsItsNameSizeTypeAndValue) {
    ASSERT_TRUE(show_object_properties(0, u"#.v", -1));
    HWND sheet = newest_sheet();
    EXPECT_EQ(text(sheet), u"#.v - Properties");
    EXPECT_EQ(page_titles(sheet), (std::vector<std::u16string>{u"General", u"Value"}));
    HWND general = page(sheet, 0);
    EXPECT_EQ(field(general, OP_NAME), u"v");
    EXPECT_EQ(field(general, OP_SPACE), u"#");
    pocket* node = explorer_node_at(u"#.v");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(field(general, OP_SIZE), u16(format_byte_size(uint64_t(object_size_guarded(node)), true)));
    char16_t description[64] = {};
    describe_value_type(node, description, 64);
    EXPECT_EQ(field(general, OP_DESCRIPTION), description);
    EXPECT_EQ(field(general, OP_TYPE_LINE), description);
    // the check boxes say what the name is, and may not be changed here
    EXPECT_EQ(IsDlgButtonChecked(general, OP_LOCKED), 0u);
    EXPECT_EQ(IsDlgButtonChecked(general, OP_SHARED), 0u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(general, OP_LOCKED)));
    EXPECT_EQ(field(page(sheet, 1), OP_VALUE), u"1 2 3");
}

TEST_F(ObjectPropertiesSheet, PagesFollowTheNameClass) {
    struct row {
        const char16_t* name;
        std::vector<std::u16string> titles;
        const char16_t* icon;   // the sheet's and the General page's; small, with an "s"
    };
    const row rows[] = {
        {u"#.v", {u"General", u"Value"}, u"VarIcon"},
        {u"#.f", {u"General", u"Value", u"Monitor"}, u"FunIcon"},
        {u"#.space", {u"General"}, u"NSIcon"},
    };
    for (const row& r : rows) {
        ASSERT_TRUE(show_object_properties(0, r.name, -1)) << std::string(r.name, r.name + 3);
        HWND sheet = newest_sheet();
        EXPECT_EQ(page_titles(sheet), r.titles);
        std::u16string icon = r.icon;
        EXPECT_EQ(platform_resource_name(HANDLE(SendMessageW(sheet, WM_GETICON, 1, 0))), icon);
        EXPECT_EQ(platform_resource_name(HANDLE(SendMessageW(sheet, WM_GETICON, 0, 0))), u"s" + icon);
        EXPECT_EQ(platform_resource_name(HANDLE(SendMessageW(GetDlgItem(page(sheet, 0), OP_ICON), STM_GETICON, 0, 0))),
                  icon);
    }
    EXPECT_EQ(properties_open_count(), 3);
    // the start page is the first of the kind asked for
    ASSERT_TRUE(show_object_properties(0, u"#.f", 3));
    HWND sheet = newest_sheet();
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), page(sheet, 2));
    // a function's value is its text
    EXPECT_EQ(field(page(sheet, 1), OP_VALUE), u" r←f x\r\n r←x+1\r\n r←r×2");
}

TEST_F(ObjectPropertiesSheet, ALockedFunctionShowsNoLines) {
    pocket* f = as_pocket(sn_value(explorer_node_at(u"#.f")));
    f->flags |= FR_LOCKED;
    ASSERT_TRUE(show_object_properties(0, u"#.f", -1));
    HWND sheet = newest_sheet();
    EXPECT_EQ(IsDlgButtonChecked(page(sheet, 0), OP_LOCKED), unsigned(BST_CHECKED));
    EXPECT_EQ(field(page(sheet, 1), OP_VALUE), u"--Locked--");
}

TEST_F(ObjectPropertiesSheet, TheMonitorPageListsTheCountsOfMonitoredLines) {
    ASSERT_TRUE(show_object_properties(0, u"#.f", 3));
    HWND monitor = page(newest_sheet(), 2);
    HWND list = GetDlgItem(monitor, OP_MONITOR_LIST);
    ASSERT_NE(list, HWND(0));
    const char16_t* titles[] = {u"Line Number", u"Count", u"CPU time (ms)", u"Elapsed time (ms)"};
    for (int i = 0; i < 4; i++) {
        char16_t t[64] = {};
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT;
        c.pszText = t;
        c.cchTextMax = 64;
        ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, WPARAM(i), LPARAM(&c)));
        EXPECT_EQ(std::u16string(t), titles[i]);
    }
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    // Set All Lines: a row per line, counting nothing yet; Clear All Lines empties it
    SendMessageW(monitor, WM_COMMAND, MAKEWPARAM(OP_MONITOR_ALL, BN_CLICKED), 0);
    ASSERT_GE(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(cell(list, 0, 1), u"0");
    SendMessageW(monitor, WM_COMMAND, MAKEWPARAM(OP_MONITOR_NONE, BN_CLICKED), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ObjectPropertiesSheet, ANameThatNamesNothingIsRefused) {
    EXPECT_FALSE(show_object_properties(0, u"#.nothing", -1));
    EXPECT_EQ(properties_open_count(), 0);
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text, u"One of the selected object(s) does not exist.");
    EXPECT_EQ(questions_transcript().back().caption, u"Error");
}

TEST_F(ObjectPropertiesSheet, CancelAndOKCloseTheSheet) {
    for (unsigned button : {PSBTN_CANCEL, PSBTN_OK}) {
        ASSERT_TRUE(show_object_properties(0, u"#.f", -1));
        HWND sheet = newest_sheet();
        SendMessageW(sheet, PSM_PRESSBUTTON, button, 0);
        pump();
        EXPECT_FALSE(IsWindow(sheet)) << button;
        EXPECT_EQ(properties_open_count(), 0) << button;
    }
}

TEST_F(ObjectPropertiesSheet, AnExportPageRefusesANameOfOtherCharactersAndKeepsRefusedSettingsOpen) {
    gui_table_check();
    int n = gui_new_record(GC_OLESERVER, 0, nullptr);
    pocket* ns = explorer_space_at(u"#.space");
    ASSERT_NE(ns, nullptr);
    gui_link_space(ns, n);
    ASSERT_TRUE(show_object_properties(0, u"#.space", 9));
    HWND sheet = newest_sheet();
    HWND fns = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_EQ(text(fns), u"Exported Functions");
    SetDlgItemTextW(fns, OP_EXPORT_CHOICE, u"a b");
    SendMessageW(fns, WM_COMMAND, MAKEWPARAM(OP_EXPORT_ADD, BN_CLICKED), 0);
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text, u"Cannot export an object of this name");
    EXPECT_EQ(questions_transcript().back().caption, u"Object Properties");
    EXPECT_EQ(SendMessageW(GetDlgItem(fns, OP_EXPORTED), CB_GETCOUNT, 0, 0), 0);
    // a name of letters and digits is exported
    SetDlgItemTextW(fns, OP_EXPORT_CHOICE, u"Go2");
    SendMessageW(fns, WM_COMMAND, MAKEWPARAM(OP_EXPORT_ADD, BN_CLICKED), 0);
    EXPECT_EQ(SendMessageW(GetDlgItem(fns, OP_EXPORTED), CB_GETCOUNT, 0, 0), 1);
    export_member* m = nullptr;
    EXPECT_TRUE(comexport_find_member(comexport_list(n, EXPORT_FUNCTIONS), u"Go2", 3, &m));
    // the new member's settings show: a method
    EXPECT_EQ(IsDlgButtonChecked(fns, OP_METHOD), unsigned(BST_CHECKED));
    // a property without a name is refused by the export layer: OK keeps the sheet on the page
    SendMessageW(GetDlgItem(fns, OP_PROPERTY_GET), BM_CLICK, 0, 0);
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    pump();
    ASSERT_TRUE(IsWindow(sheet));
    EXPECT_EQ(HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), fns);
    EXPECT_EQ(questions_transcript().back().caption, u"COM Export Warning - [Go2]");
    EXPECT_EQ(m->export_flags, 0u);   // as it was
    // named, it is stored and the sheet closes
    SetDlgItemTextW(fns, OP_PROPERTY_NAME, u"Value");
    SetDlgItemTextW(fns, OP_HELP_ID, u"12");
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    pump();
    EXPECT_FALSE(IsWindow(sheet));
    ASSERT_TRUE(comexport_find_member(comexport_list(n, EXPORT_FUNCTIONS), u"Go2", 3, &m));
    EXPECT_EQ(m->export_flags, 2u);
    ASSERT_NE(m->property_name, nullptr);
    EXPECT_EQ(std::u16string(m->property_name), u"Value");
    ASSERT_NE(m->help, nullptr);
    EXPECT_EQ(m->help->help_id, 12);
}

TEST_F(ObjectPropertiesSheet, TheProgramsStartUpGivesAnExportedNamespaceItsExportPages) {
    properties_com = {};
    install_process_services();
    gui_table_check();
    int n = gui_new_record(GC_OLESERVER, 0, nullptr);
    pocket* ns = explorer_space_at(u"#.space");
    ASSERT_NE(ns, nullptr);
    gui_link_space(ns, n);
    ASSERT_TRUE(show_object_properties(0, u"#.space", 9));
    EXPECT_EQ(text(HWND(SendMessageW(newest_sheet(), PSM_GETCURRENTPAGEHWND, 0, 0))), u"Exported Functions");
}

// The member editor of an export page shows the member's rows, takes each
// cell under its input's rule, runs the OlePopup commands the current row
// allows, and OK stores the rows as the member's signature.
TEST_F(ObjectPropertiesSheet, TheMemberEditorEditsTheRowsOKStores) {
    gui_table_check();
    int n = gui_new_record(GC_OLESERVER, 0, nullptr);
    pocket* ns = explorer_space_at(u"#.space");
    ASSERT_NE(ns, nullptr);
    gui_link_space(ns, n);
    ASSERT_TRUE(show_object_properties(0, u"#.space", 9));
    HWND sheet = newest_sheet();
    HWND fns = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    SetDlgItemTextW(fns, OP_EXPORT_CHOICE, u"Go");
    SendMessageW(fns, WM_COMMAND, MAKEWPARAM(OP_EXPORT_ADD, BN_CLICKED), 0);
    HWND ed = GetDlgItem(fns, MEMBER_EDITOR_ID);
    ASSERT_NE(ed, HWND(0));
    EXPECT_TRUE(IsWindowVisible(ed));
    auto rows = [&] {
        std::vector<std::u16string> out;
        for (int r = 0, k = int(SendMessageW(ed, LVM_GETITEMCOUNT, 0, 0)); r < k; r++)
            out.push_back(cell(ed, r, 0) + u"|" + cell(ed, r, 1) + u"|" + cell(ed, r, 2) + u"|" + cell(ed, r, 3));
        return out;
    };
    auto set = [&](int row, int column, const char16_t* t) {
        return SendMessageW(ed, MEMBER_EDITOR_SET_CELL, MAKEWPARAM(column, row), LPARAM(t));
    };
    auto popup = [&](unsigned command) {
        menu_track_script({command});
        SendMessageW(ed, WM_CONTEXTMENU, WPARAM(ed), -1);
        pump();
    };
    for (int c = 0; c < 4; c++) {
        char16_t title[32] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = title;
        col.cchTextMax = 32;
        SendMessageW(ed, LVM_GETCOLUMNW, WPARAM(c), LPARAM(&col));
        EXPECT_EQ(std::u16string(title), MEMBER_EDITOR_TITLES[c]);
        EXPECT_EQ(col.cx, MEMBER_EDITOR_WIDTHS[c]);
    }
    // a name that is no function yet takes and gives a value
    EXPECT_EQ(rows(), (std::vector<std::u16string>{u"Result|VT_VARIANT||", u"Param1|VT_VARIANT||0"}));
    // inserted after the current row, each numbered by the parameters
    SendMessageW(ed, MEMBER_EDITOR_CURRENT, 1, 0);
    for (int i = 0; i < 3; i++) popup(PAGE_INSERT);
    ASSERT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows()[4], u"Param4|VT_VARIANT||0");
    EXPECT_EQ(SendMessageW(ed, MEMBER_EDITOR_CURRENT, WPARAM(-1), 0), 4);
    // Optional stays a trailing block
    const struct {
        int row;
        const char16_t* value;
        const char16_t* column;   // Optional of rows 1-4
    } optional[] = {{2, u"1", u"0111"}, {3, u"0", u"0001"}, {1, u"1", u"1111"}};
    for (const auto& o : optional) {
        EXPECT_EQ(set(o.row, 3, o.value), 1);
        std::u16string got;
        for (int r = 1; r <= 4; r++) got += cell(ed, r, 3);
        EXPECT_EQ(got, o.column) << o.row;
    }
    popup(PAGE_NONE_OPTIONAL);
    // cells refused by their input: the result's name, types not offered, modifiers a function has not
    const struct {
        int row, column;
        const char16_t* text;
        LRESULT taken;
        const char16_t* shown;
    } cells[] = {{0, 0, u"R", 0, u"Result"},      {0, 3, u"1", 0, u""},           {1, 1, u"VT_NONSENSE", 0, u"VT_VARIANT"},
                 {1, 1, u"vt_i4", 1, u"VT_I4"},    {1, 2, u"VT_PTR", 0, u""},      {1, 2, u"VT_ARRAY", 1, u"VT_ARRAY"},
                 {2, 0, u"Count", 1, u"Count"},    {2, 3, u"yes", 0, u"0"},        {9, 0, u"x", 0, u""}};
    for (const auto& c : cells) {
        EXPECT_EQ(set(c.row, c.column, c.text), c.taken) << c.row << "," << c.column;
        EXPECT_EQ(cell(ed, c.row, c.column), c.shown) << c.row << "," << c.column;
    }
    // moving and deleting follow the current row; row 0 allows neither
    SendMessageW(ed, MEMBER_EDITOR_CURRENT, 2, 0);
    popup(PAGE_UP);
    EXPECT_EQ(cell(ed, 1, 0), u"Count");
    EXPECT_EQ(cell(ed, 2, 1), u"VT_I4");
    SendMessageW(ed, MEMBER_EDITOR_CURRENT, 0, 0);
    popup(PAGE_DELETE);
    popup(PAGE_DELETE_PARAMS);
    EXPECT_EQ(rows().size(), 5u);
    SendMessageW(ed, MEMBER_EDITOR_CURRENT, 4, 0);
    popup(PAGE_DELETE);
    EXPECT_EQ(rows().size(), 4u);
    // an optional row without a name: OK is refused and the member kept as it was
    set(3, 0, u"");
    set(3, 3, u"1");
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    pump();
    ASSERT_TRUE(IsWindow(sheet));
    EXPECT_EQ(questions_transcript().back().text, u"An optional argument must be named.\r\n");
    export_member* m = nullptr;
    ASSERT_TRUE(comexport_find_member(comexport_list(n, EXPORT_FUNCTIONS), u"Go", 2, &m));
    EXPECT_EQ(m->signature, nullptr);
    set(3, 0, u"Last");
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    pump();
    EXPECT_FALSE(IsWindow(sheet));
    ASSERT_TRUE(comexport_find_member(comexport_list(n, EXPORT_FUNCTIONS), u"Go", 2, &m));
    ASSERT_NE(m->signature, nullptr);
    ASSERT_EQ(m->signature->count, 4u);
    EXPECT_EQ(std::u16string(m->signature->names[1]), u"Count");
    EXPECT_EQ(m->signature->types[2], uint64_t(0x2003));
    EXPECT_EQ(std::u16string(m->signature->names[3]), u"Last");
    EXPECT_NE(m->signature->types[3] & ENTRY_OPTIONAL, 0u);
    EXPECT_EQ(m->signature->types[2] & ENTRY_OPTIONAL, 0u);
}

// A function of a NetType namespace shows its attribute flags and help
// text; OK writes them back with the signatures it was given kept; a
// function without a record is a plain exported method.
TEST_F(ObjectPropertiesSheet, ANetFunctionShowsAndKeepsItsAttributeFlags) {
    gui_table_check();
    int n = gui_new_record(GC_NETTYPE, 0, nullptr);
    pocket* ns = explorer_space_at(u"#.space");
    ASSERT_NE(ns, nullptr);
    gui_link_space(ns, n);
    explorer_test_support::in_space(u"#.space");
    for (const char32_t* name : {U"g", U"h"}) {
        std::u32string header = std::u32string(U"r←") + name + U" x";
        pocket* f = test_support::fix({header.c_str(), U"r←x"}, name);
        if (f) test_support::release(f);
    }
    explorer_test_support::in_space(u"#");
    pocket* g = explorer_node_at(u"#.space.g");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(function_attributes_slot(g), nullptr);
    {
        temps_node record, holder;
        temps_push(&record, alloc_function_attributes());
        temps_push(&holder, new_signature_holder());
        pword(as_pocket(record.pocket), FS_FLAGS) = 0x10 | 0x01 | 0x40;   // property get, public, static
        pword(as_pocket(record.pocket), FS_SLOT2) = holder.pocket;
        holder.pocket = 0;
        pword(as_pocket(record.pocket), FS_SLOT3) = as_word(gui_text_value(u"Gets it"));
        function_attributes_set(g, record.pocket);
        temps_pop(&holder);
        temps_pop(&record);
        release_slot(&record.pocket);
    }
    word signatures = pword(function_attributes_of(g), FS_SLOT2);
    ASSERT_TRUE(show_object_properties(0, u"#.space.g", 13));
    HWND sheet = newest_sheet();
    HWND p = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(p, 0u);
    EXPECT_EQ(GetDlgItem(p, MEMBER_EDITOR_ID), HWND(0));   // no COM rows for a .NET member
    auto checked = [&](int id) { return IsDlgButtonChecked(p, id) == BST_CHECKED; };
    for (int id : {OP_PROPERTY_GET, OP_MEMBER_ON, OP_STATIC}) EXPECT_TRUE(checked(id)) << id;
    for (int id : {OP_PROPERTY_PUT, OP_METHOD, OP_WEB_METHOD, OP_OVERRIDABLE, OP_CONSTRUCTOR, OP_PROTECTED})
        EXPECT_FALSE(checked(id)) << id;
    EXPECT_EQ(field(p, OP_HELP_TEXT), u"Gets it");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(p, OP_PROPERTY_NAME)));
    // switched off, the member's settings are not to be changed
    SendMessageW(GetDlgItem(p, OP_MEMBER_ON), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, OP_STATIC)));
    SendMessageW(GetDlgItem(p, OP_MEMBER_ON), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, OP_STATIC)));
    SendMessageW(GetDlgItem(p, OP_WEB_METHOD), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(p, OP_STATIC), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(p, OP_PROTECTED), BM_CLICK, 0, 0);
    SendMessageW(GetDlgItem(p, OP_OVERRIDABLE), BM_CLICK, 0, 0);
    SetDlgItemTextW(p, OP_HELP_TEXT, u"Serves it");
    SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    pump();
    EXPECT_FALSE(IsWindow(sheet));
    pocket* a = function_attributes_of(g);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(uint32_t(pword(a, FS_FLAGS)), 0x100u | 0x01u | 0x80u | 0x8000u);
    EXPECT_EQ(pword(a, FS_SLOT2), signatures);
    char16_t help[32] = {};
    pocket* t = as_pocket(pword(a, FS_SLOT3));
    for (uint64_t i = 0; i < pocket_element_count(t) && i < 31; i++)
        help[i] = char16_t(element_char(pocket_data(t), pocket_type(t), i));
    EXPECT_EQ(std::u16string(help), u"Serves it");
    // no record: a public method
    ASSERT_TRUE(show_object_properties(0, u"#.space.h", 13));
    p = HWND(SendMessageW(newest_sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
    for (int id : {OP_METHOD, OP_MEMBER_ON}) EXPECT_TRUE(checked(id)) << id;
    for (int id : {OP_PROPERTY_GET, OP_STATIC, OP_PROTECTED}) EXPECT_FALSE(checked(id)) << id;
}

TEST_F(ObjectPropertiesSheet, AFormViewShowsThePagesAsSections) {
    form_view_script(u"\x1b");
    ASSERT_TRUE(show_object_properties(0, u"#.v", -1));
    std::vector<std::u16string> lines = form_view_last_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"== #.v - Properties ==");
    auto at = [&](const std::u16string& s) {
        for (size_t i = 0; i < lines.size(); i++)
            if (lines[i].find(s) != std::u16string::npos) return int(i);
        return -1;
    };
    int general = at(u"-- General --"), name = at(u"Name: v"), value = at(u"-- Value --"), shown = at(u"1 2 3");
    EXPECT_GT(general, 0);
    EXPECT_GT(name, general);
    EXPECT_GT(value, name);
    EXPECT_GT(shown, value);
    // Escape cancelled it: the sheet is gone
    EXPECT_EQ(properties_open_count(), 0);
    // a report list shows its titles and rows
    monitor_all(explorer_node_at(u"#.f"));
    form_view_script(u"\x1b");
    ASSERT_TRUE(show_object_properties(0, u"#.f", -1));
    lines = form_view_last_lines();
    int monitor = at(u"-- Monitor --"), titles = at(u"Line Number");
    EXPECT_GT(monitor, 0);
    EXPECT_EQ(titles, monitor + 1);
    for (const char16_t* t : {u"Count", u"CPU time (ms)", u"Elapsed time (ms)"})
        EXPECT_NE(lines[size_t(titles)].find(t), std::u16string::npos) << int(t[0]);
    ASSERT_GT(int(lines.size()), titles + 1);
    std::u16string row = lines[size_t(titles) + 1], cells;
    for (char16_t c : row)
        if (c != u' ' && c != u'*') cells += c;
    EXPECT_EQ(cells, u"0000");   // line 0: the whole call
}

}  // namespace object_properties_sheet_test

namespace object_properties_sheet_test {

namespace {

std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) out += char(c);
        else out += '?';
    }
    return out;
}

std::string events_seen() {
    std::string out;
    if (!show_object_properties(0, u"#.F", 4)) return "no sheet";
    HWND sheet = newest_sheet();
    for (const std::u16string& t : page_titles(sheet)) out += utf8(t) + ",";
    // the form is drawn on the Value page instead of a text
    HWND value = page(sheet, 1);
    bool drawn = GetWindowLongPtrW(GetDlgItem(value, OP_PREVIEW), GWL_STYLE) & WS_VISIBLE;
    bool text = GetWindowLongPtrW(GetDlgItem(value, OP_VALUE), GWL_STYLE) & WS_VISIBLE;
    out += drawn && !text ? "drawn," : "not drawn,";
    HWND events = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND list = GetDlgItem(events, OP_EVENT_LIST);
    out += "|";
    for (int r = 0; r < int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); r++) {
        for (int k = 0; k < 3; k++) out += utf8(cell(list, r, k)) + (k < 2 ? "/" : "");
        out += ";";
    }
    // the list's context menu opens the chosen row's callback, and only when a row is chosen
    int open = properties_open_count();
    menu_track_script({21});
    SendMessageW(events, WM_CONTEXTMENU, WPARAM(list), LPARAM(-1));
    pump();
    out += "|menu " + std::to_string(properties_open_count() - open);
    LVITEMW v{};
    v.state = v.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&v));
    menu_track_script({21});
    SendMessageW(events, WM_CONTEXTMENU, WPARAM(list), LPARAM(-1));
    pump();
    out += " " + std::to_string(properties_open_count() - open);
    if (properties_open_count() > open) out += " " + utf8(window_test_support::window_text(newest_sheet()));
    return out;
}

}  // namespace

// A form with handlers: its drawing on the Value page and one row per
// handler on the Events page, the left argument in the third column.
TEST(ObjectPropertiesSheetEvents, TheEventsPageListsEachHandler) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form' ('Visible' 0)", U"F.onMouseDown←'down'",
                                        U"'F'⎕WS'Event' 'Close' 'shut' 42", U"down←{⍵}", nullptr};
    std::string got = gui_script_support::run(s, events_seen);
    EXPECT_EQ(got, "General,Value,Events,drawn,|MouseDown/down/;Close/shut/42;|menu 0 1 #.down - Properties") << got;
}

}  // namespace object_properties_sheet_test

namespace object_properties_sheet_test {

// The Explorer's Properties command opens the sheet of the first name chosen in its list.
TEST(ObjectPropertiesSheetExplorer, PropertiesOnTheObjectListOpensTheChosenName) {
    using namespace explorer_test_support;
    test_support::fresh_workspace();
    platform_windows_reset();
    questions_reset();
    object_list_settings_reset();
    in_space(u"#");
    make_space(u"a");
    in_space(u"#.a");
    test_support::name_holding("m", int_matrix(2, 3));
    in_space(u"#");
    explorer_on_form ex;
    ex.open();
    wstree_select_path(ex.host, u"#.a");
    HWND list = ex.list();
    ASSERT_NE(list, HWND(0));
    select_items(list, {u"m"});
    SendMessageW(GetParent(list), WM_COMMAND, 21, 0);
    ASSERT_EQ(properties_open_count(), 1);
    EXPECT_EQ(text(properties_sheet_at(0)), u"#.a.m - Properties");
    EXPECT_EQ(field(page(properties_sheet_at(0), 0), OP_SPACE), u"#.a");
    DestroyWindow(properties_sheet_at(0));
    EXPECT_EQ(properties_open_count(), 0);
    platform_windows_reset();
}

}  // namespace object_properties_sheet_test
