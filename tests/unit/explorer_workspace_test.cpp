// The workspace tree provider and the object list on the window layer: the
// roots and categories, refresh adding and removing items, the list's
// columns and descriptions, the merge fill keeping selection, sorting,
// hidden columns, view modes and activation.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "explorer_test_support.h"
#include "fncall.h"
#include "si.h"

namespace explorer_workspace_test {

namespace {

using namespace explorer_test_support;

// Each test starts from the same tree: # holds the namespaces a and v, a holds the variables m, s
// and c and the namespace b, and v holds one scalar named only. The workspace is rebuilt for every
// test, so one may expunge or swap names without upsetting the next.
struct ExplorerWorkspace : ::testing::Test {
    explorer_on_form ex;
    void SetUp() override {
        test_support::fresh_workspace();
        // The list's sort and view settings sit in the global object_list_state, which outlives a
        // fixture, so they are put back before the window opens.
        object_list_settings_reset();
        in_space(u"#");
        make_space(u"a");
        in_space(u"#.a");
        test_support::name_holding("m", int_matrix(2, 3));
        test_support::name_holding("s", real_scalar(2.5));
        test_support::name_holding("c", char_vector(U"hello"));
        make_space(u"b");
        in_space(u"#");
        make_space(u"v");
        in_space(u"#.v");
        test_support::name_holding("only", real_scalar(1));
        in_space(u"#");
        // Opened last, when the namespaces and their values already exist.
        ex.open();
    }
    void TearDown() override {
        platform_windows_reset();
        in_space(u"#");
    }
    // Selects the item at the path and returns its handle, 0 if there is none. The selection is
    // also what makes the container show that namespace, so tests call this before ex.list().
    HTREEITEM open(const char16_t* path) { return wstree_select_path(ex.host, path); }
};

TEST_F(ExplorerWorkspace, RootsAndCategoriesFollowTheNamespaces) {
    EXPECT_EQ(children(ex.tree, TVI_ROOT), (std::vector<std::u16string>{u"#", u"\u2395SE"}));
    HTREEITEM v = open(u"#.v");
    ASSERT_NE(v, 0u);
    // v holds a variable and no function, so a category without members gets no item.
    EXPECT_EQ(children(ex.tree, v), std::vector<std::u16string>{u"[Vars]"});
    // a function defined there and a refresh add "[Fns/Ops]"
    in_space(u"#.v");
    make_function({U"r←f x", U"r←x"}, U"f");
    in_space(u"#");
    wstree_refresh(&ex.context);
    // The handle taken before the refresh is used again here: a refresh has to update the existing
    // item in place, not rebuild the tree.
    EXPECT_EQ(children(ex.tree, v), (std::vector<std::u16string>{u"[Vars]", u"[Fns/Ops]"}));
    // expunging a namespace removes its item and subtree at the next refresh
    HTREEITEM a = open(u"#.a");
    ASSERT_NE(a, 0u);
    // A child namespace stands under its own name beside the categories, not inside one.
    EXPECT_EQ(children(ex.tree, a), (std::vector<std::u16string>{u"[Vars]", u"b"}));
    // The selection moves up to the root first, so the item about to vanish is not the selected
    // one.
    open(u"#");
    symbol_expunge(explorer_node_at(u"#.a"));
    wstree_refresh(&ex.context);
    EXPECT_EQ(tree_find_child(ex.tree, tree_find_child(ex.tree, TVI_ROOT, u"#"), u"a"), 0u);
    EXPECT_EQ(tree_find_path(ex.tree, u"#.a.b"), 0u);
}

TEST_F(ExplorerWorkspace, SelectingANamespaceListsItsObjectsWithTheirColumns) {
    open(u"#.a");
    HWND list = ex.list();
    ASSERT_NE(list, 0u);
    EXPECT_EQ(list_names(list), (std::vector<std::u16string>{u"b", u"c", u"m", u"s"}));
    EXPECT_EQ(seen.location, u"#.a");
    EXPECT_EQ(seen.suffix, u" (Global Scope)");
    EXPECT_EQ(seen.count, 4);
    EXPECT_GT(seen.used, 0);
    // In column order. The same index serves cell() below: 1 is Location, 2 Type, 3 Description
    // and 4 Size.
    const char16_t* titles[] = {u"Name", u"Location", u"Type", u"Description", u"Size", u"Modified on", u"Modified by"};
    for (int k = 0; k < OBJECT_LIST_COLUMNS; k++) {
        char16_t text[64] = {};
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT;
        col.pszText = text;
        col.cchTextMax = 64;
        SendMessageW(list, LVM_GETCOLUMNW, WPARAM(k), LPARAM(&col));
        EXPECT_EQ(std::u16string(text), titles[k]);
    }
    struct row {
        const char16_t* name;
        const char16_t *type, *description;
    } rows[] = {{u"m", u"Variable", u"2x3 int"}, {u"s", u"Variable", u"Scalar double"},
                {u"c", u"Variable", u"5 char"}, {u"b", u"Namespace", u"Namespace"}};
    for (const row& r : rows) {
        int i = find_item(list, r.name);
        EXPECT_EQ(cell(list, i, 1), u"#.a") << int(&r - rows);
        EXPECT_EQ(cell(list, i, 2), r.type) << int(&r - rows);
        EXPECT_EQ(cell(list, i, 3), r.description) << int(&r - rows);
    }
    // Only the last character is checked, so the test does not depend on how many bytes a matrix
    // takes.
    EXPECT_EQ(cell(list, find_item(list, u"m"), 4).back(), u'b');
    // a category lists its class only
    HTREEITEM vars = tree_find_child(ex.tree, tree_find_path(ex.tree, u"#.a"), u"[Vars]");
    SendMessageW(ex.tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(vars));
    // The namespace b drops out, leaving the three variables.
    EXPECT_EQ(list_names(ex.list()), (std::vector<std::u16string>{u"c", u"m", u"s"}));
}

TEST_F(ExplorerWorkspace, AFillMergesKeepingTheItemsThatStayed) {
    open(u"#.a");
    HWND list = ex.list();
    select_items(list, {u"m", u"s"});
    in_space(u"#.a");
    test_support::name_holding("n", real_scalar(3));
    symbol_expunge(test_support::find(u"c"));
    in_space(u"#");
    object_list_fill(list, u"#.a", MASK_ALL, 3);
    // Before the fill the order was b, c, m, s with m and s selected at 2 and 3. Losing c and
    // gaining n moves m to 1 and leaves s at 3.
    EXPECT_EQ(list_names(list), (std::vector<std::u16string>{u"b", u"m", u"n", u"s"}));
    for (const char16_t* name : {u"m", u"s"})
        EXPECT_TRUE(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(find_item(list, name)), LVIS_SELECTED)) << int(name[0]);
    // The new n lands at index 2, where the selected m used to be. A fill that kept selection by
    // position instead of by item would mark n.
    EXPECT_FALSE(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(find_item(list, u"n")), LVIS_SELECTED));
}

// The cells and sorts answer from what the last fill looked up: a name
// erased, made again or pointed at another namespace since shows its new state.
TEST_F(ExplorerWorkspace, CellsAndSortsFollowNamesChangedSinceTheFill) {
    open(u"#.a");
    HWND list = ex.list();
    EXPECT_EQ(cell(list, find_item(list, u"c"), 3), u"5 char");
    in_space(u"#.a");
    // c is erased and made afresh, while m merely takes a new value, so both ways of going stale
    // are covered.
    symbol_expunge(test_support::find(u"c"));
    test_support::name_holding("c", int_matrix(100, 100));
    test_support::name_holding("m", char_vector(U"ab"));
    in_space(u"#");
    // before any refill the same items show the new values
    EXPECT_EQ(cell(list, find_item(list, u"c"), 3), u"100x100 int");
    EXPECT_EQ(cell(list, find_item(list, u"m"), 3), u"2 char");
    object_list_apply_sort(list, SORT_SIZE, false);
    // At the fill c held five characters; now it holds 10000 integers. Ascending by size it must
    // come last, which a size remembered from the fill would not give.
    EXPECT_EQ(list_names(list).back(), u"c");
    // Back to name order, which the list compared after the next fill relies on.
    object_list_apply_sort(list, SORT_NAME, false);
    in_space(u"#.a");
    symbol_expunge(test_support::find(u"s"));
    in_space(u"#");
    object_list_fill(list, u"#.a", MASK_ALL, 3);
    EXPECT_EQ(list_names(list), (std::vector<std::u16string>{u"b", u"c", u"m"}));
    EXPECT_EQ(cell(list, find_item(list, u"c"), 3), u"100x100 int");

    // a name on the list's path that comes to refer to another namespace
    in_space(u"#.a.b");
    // Now b and v each have a name called only, a 2x3 matrix in b and a scalar in v, so the
    // description tells which namespace a cell was read from.
    test_support::name_holding("only", int_matrix(2, 3));
    in_space(u"#");
    object_list_fill(list, u"#.a.b", MASK_ALL, 3);
    EXPECT_EQ(cell(list, find_item(list, u"only"), 3), u"2x3 int");
    pocket* b = explorer_node_at(u"#.a.b");
    pocket* v = explorer_node_at(u"#.v");
    // Exchanging the two values makes #.a.b refer to v's namespace with no refill. As it is an
    // exchange, no reference is gained or lost, and the second swap restores the tree before
    // teardown.
    std::swap(sn_value(b), sn_value(v));
    EXPECT_EQ(cell(list, find_item(list, u"only"), 3), u"Scalar double");
    std::swap(sn_value(b), sn_value(v));
    EXPECT_EQ(cell(list, find_item(list, u"only"), 3), u"2x3 int");
}

TEST_F(ExplorerWorkspace, HeaderClicksToggleTheSortAndShortKeysComeFirst) {
    in_space(u"#.a");
    test_support::name_holding("ab", int_matrix(10, 10));
    test_support::name_holding("abc", real_scalar(1));
    test_support::name_holding("Ab", int_matrix(1, 1));
    in_space(u"#");
    open(u"#.a");
    HWND list = ex.list();
    HWND container = GetParent(list);
    // Sends the container the notification a real header click produces, with iSubItem as the
    // clicked column.
    auto click = [&](int column) {
        NMLISTVIEW nm{};
        nm.hdr.hwndFrom = list;
        nm.hdr.code = unsigned(LVN_COLUMNCLICK);
        nm.iSubItem = column;
        SendMessageW(container, WM_NOTIFY, 0, LPARAM(&nm));
    };
    // Ab precedes ab, and a key that is the start of another comes first, so ab precedes abc.
    EXPECT_EQ(list_names(list), (std::vector<std::u16string>{u"Ab", u"ab", u"abc", u"b", u"c", u"m", u"s"}));
    click(4);
    EXPECT_EQ(object_list_state.sort_command, SORT_SIZE);
    EXPECT_EQ(object_list_state.descending, 0);
    // Reads the real sizes in display order, so the sort is checked against the objects and not
    // against formatted cell text.
    auto sizes = [&] {
        std::vector<int64_t> out;
        for (const std::u16string& n : list_names(list))
            out.push_back(object_size_guarded(explorer_node_at((u"#.a." + n).c_str())));
        return out;
    };
    std::vector<int64_t> up = sizes();
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    // Without a real difference in size, equal values would pass both the ascending and the
    // descending check.
    EXPECT_LT(up.front(), up.back());
    // A second click on the same column reverses it; the later click on column 0 starts that one
    // ascending.
    click(4);
    EXPECT_EQ(object_list_state.descending, 1);
    std::vector<int64_t> down = sizes();
    EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
    click(0);
    EXPECT_EQ(object_list_state.sort_command, SORT_NAME);
    EXPECT_EQ(object_list_state.descending, 0);
    EXPECT_EQ(list_names(list), (std::vector<std::u16string>{u"Ab", u"ab", u"abc", u"b", u"c", u"m", u"s"}));
    // from the menu a sort is always ascending
    SendMessageW(container, WM_COMMAND, SORT_NAME, 0);
    // Name was already the sort in force, so a header click here would have turned it descending.
    EXPECT_EQ(object_list_state.descending, 0);
}

TEST_F(ExplorerWorkspace, HiddenColumnsAreNotComputedAndViewsAreStored) {
    open(u"#.a");
    HWND list = ex.list();
    HWND container = GetParent(list);
    SendMessageW(container, WM_COMMAND, 803, 0);   // hide Description
    // A hidden column stays in the list with width 0, so the indexes of the others do not shift.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0), 0);
    // Cleared after hiding, so cells computed earlier do not count.
    for (uint64_t& n : object_list_cells_computed) n = 0;
    for (int i = 0; i < 4; i++)
        for (int k = 1; k < OBJECT_LIST_COLUMNS; k++) cell(list, i, k);
    EXPECT_EQ(object_list_cells_computed[3], 0u);
    // Four items read once each give 4 for Type, while the hidden Description stays at 0.
    EXPECT_EQ(object_list_cells_computed[2], 4u);
    // The same command shows the column again at its former width.
    SendMessageW(container, WM_COMMAND, 803, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 3, 0), 120);
    struct row {
        int command;
        uint32_t style;
    } rows[] = {{VIEW_LARGE, LVS_ICON}, {VIEW_SMALL, LVS_SMALLICON}, {VIEW_LIST, LVS_LIST}, {VIEW_DETAILS, LVS_REPORT}};
    for (const row& r : rows) {
        SendMessageW(container, WM_COMMAND, WPARAM(r.command), 0);
        EXPECT_EQ(object_list_state.view_mode, r.command);
        // LVS_ICON is 0, so the type bits are masked out and compared whole; testing for a set bit
        // could not detect it.
        EXPECT_EQ(uint32_t(GetWindowLongPtrW(list, GWL_STYLE)) & LVS_TYPEMASK, r.style) << r.command;
    }
}

// A name localised in a function on the stack: global scope shows and
// copies its global value, local scope the local one.
TEST_F(ExplorerWorkspace, GlobalScopeShowsTheGlobalValueOfALocalisedName) {
    in_space(u"#");
    pocket* x = test_support::name_holding("x", char_vector(U"globl"));
    // The frame stands in for a running function: x is rebound in it to a 2x3 matrix while the
    // five characters remain its global value.
    pocket* f = push_frame_by_class(5 + 3, FC_LOCALS, 0);
    memset(pw(f) + 5, 0, sizeof(word) * 3);
    pword(f, 4) = 1;
    rebind_local_name(0, x, as_word(int_matrix(2, 3)), NC_VARIABLE);
    struct row {
        int command;
        // Local scope runs first so the loop ends in global scope, which the copy below depends
        // on.
        const char16_t *description, *suffix;
    } rows[] = {{513, u"2x3 int", u" (Local Scope)"}, {512, u"5 char", u" (Global Scope)"}};
    startup_finished = 1;   // the copy's guard takes the dispatcher's path
    explorer_refresh_hook = nullptr;
    open(u"#");
    for (const row& r : rows) {
        SendMessageW(GetParent(ex.list()), WM_COMMAND, WPARAM(r.command), 0);
        wstree_refresh(&ex.context);
        EXPECT_EQ(cell(ex.list(), find_item(ex.list(), u"x"), 3), r.description) << r.command;
        EXPECT_EQ(seen.suffix, r.suffix) << r.command;
    }
    // a copy under global scope takes the global value
    EXPECT_EQ(explorer_copy_object(u"#.x", u"#.v.x", false, false, 1), 1);
    char16_t text[64] = {};
    describe_value_type(explorer_node_at(u"#.v.x"), text, 64);
    EXPECT_EQ(std::u16string(text), u"5 char");
    // The copy must leave no scope switch open behind it.
    EXPECT_EQ(explorer_scope_depth(), 0);
    explorer_refresh_hook = nullptr;
    release_localisation_frame();
    EXPECT_EQ(frame_class_of(si_top()), unsigned(FC_BASE));
}

std::vector<int> container_commands;
WNDPROC container_proc = nullptr;
// Records each command and swallows it, so no editor or properties window opens; other messages go
// on to the real procedure. A window procedure cannot capture, hence the two variables above.
LRESULT spy(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) container_commands.push_back(int(wp));
    return msg == WM_COMMAND ? 0 : container_proc(w, msg, wp, lp);
}

TEST_F(ExplorerWorkspace, ActivationEditsAndWithAltOpensProperties) {
    open(u"#.a");
    HWND list = ex.list();
    HWND container = GetParent(list);
    container_proc = WNDPROC(SetWindowLongPtrW(container, GWLP_WNDPROC, intptr_t(spy)));
    struct row {
        unsigned key_flags;
        int command;
    } rows[] = {{0, 1}, {0x1, 21}};
    for (const row& r : rows) {
        container_commands.clear();
        NMITEMACTIVATE nm{};
        nm.hdr.hwndFrom = list;
        nm.hdr.code = unsigned(LVN_ITEMACTIVATE);
        nm.uKeyFlags = r.key_flags;
        // The notification goes straight to the original procedure, but the command it sends to
        // the window arrives at the spy.
        container_proc(container, WM_NOTIFY, 0, LPARAM(&nm));
        EXPECT_EQ(container_commands, std::vector<int>{r.command});
    }
    // Put back before TearDown resets the windows.
    SetWindowLongPtrW(container, GWLP_WNDPROC, intptr_t(container_proc));
}

}  // namespace

}  // namespace explorer_workspace_test
