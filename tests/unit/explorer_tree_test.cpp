// The workspace tools' tree host: provider ranges and routing (an empty
// routine lets the action proceed), paths found with ⎕ names case-blind,
// Expand All stopping at the depth limit, and the keys' commands.
#include <gtest/gtest.h>
#include <csetjmp>
#include <string>
#include <vector>
#include "../../session/explorer_tree.h"
#include "config.h"
#include "error.h"
#include "test_support.h"
#include "window_test_support.h"

namespace explorer_tree_test {

namespace {

// Command ids in order of arrival, taken from the low word of wParam; the notification code in the
// high word is dropped.
std::vector<int> commands;
LRESULT parent_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) commands.push_back(int(wp & 0xFFFF));
    return DefWindowProcW(w, msg, wp, lp);
}

// A chain of items a..., each with one child, as deep as asked.
int chain_depth = 0;
int expansions = 0;
// cChildren sets the expand mark without needing a child to exist, which lets a chain grow on
// demand. The id decides which provider's range the item falls in. Adding a text already present
// under the same parent updates that item instead of making a second one.
HTREEITEM add(HWND tree, HTREEITEM parent, const char16_t* text, uint32_t id, int children) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    in.item.pszText = const_cast<char16_t*>(text);
    in.item.cChildren = children;
    return tree_item_set_data(tree, &in, id, nullptr, 0);
}
int chain_expand(HWND tree, HTREEITEM item) {
    expansions++;
    // Growth ends at chain_depth: with 4, an item at depth 3 gets a child at depth 4, and that
    // child gets none. With the 0 that SetUp leaves, nothing is added. Expanding an item twice is
    // harmless, since add finds the existing "n".
    if (tree_item_depth(tree, item) < chain_depth) add(tree, item, u"n", 5, 1);
    return 1;
}
// The two expandable roots can carry a chain, while abc is a leaf whose plain name serves the
// case-sensitive lookups.
void chain_init(HWND tree, const char16_t*, void*) {
    add(tree, TVI_ROOT, u"#", 1, 1);
    add(tree, TVI_ROOT, u"\u2395SE", 2, 1);
    HTREEITEM abc = add(tree, TVI_ROOT, u"abc", 3, 0);
    (void)abc;
}
// The ids used by chain_init and chain_expand, 1, 2, 3 and 5, lie within 0 to 99, so events on
// those items come back to these routines.
const node_provider chain = {0, 99, nullptr, nullptr, chain_init, chain_expand, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
// A provider with every routine empty, owning 100 to 199.
const node_provider empty = {100, 199, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// A provider whose leave routine refuses: its select routine is not reached.
int selects = 0, leaves = 0;
// The comma expression counts the call and then answers 0, which is the refusal.
int refuse_leave(HWND, HTREEITEM, HTREEITEM, explorer_context*) { return leaves++, 0; }
void count_select(HWND, HTREEITEM, explorer_context*) { selects++; }
const node_provider stays = {200, 299, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, count_select, refuse_leave, nullptr, nullptr, nullptr, nullptr};

// The hook is a plain function with no argument for test data, so the value it should answer is
// handed over here.
const char16_t* depth_setting = nullptr;
const char16_t* config_with_depth(const char16_t* name) {
    std::u16string n = name;
    // Other names get null, so this hook supplies no setting but the depth limit.
    return n == u"EXPLORER_DEPTH_LIMIT" ? depth_setting : nullptr;
}

struct ExplorerTree : ::testing::Test {
    HWND form = 0, host = 0, tree = 0;
    explorer_context context{};
    void SetUp() override {
        test_support::fresh_workspace();
        form = window_test_support::parent_form(parent_proc, u"ExplorerTreeTestForm");
        ASSERT_NE(form, 0u);
        // Cleared after the form is made, so commands sent during its creation don't count.
        commands.clear();
        expansions = 0;
        chain_depth = 0;
        host = wstree_create(form, &context, 404);
        ASSERT_NE(host, 0u);
        tree = wstree_of(host)->tree;
    }
    void TearDown() override {
        // The hook goes back first and the limit is reset after it, so a later test reads its
        // limit through the initial hook and not through this test's setting.
        config_value_hook = test_support::initial_process_state().config_value_hook;
        explorer_depth_limit_reset();
        platform_windows_reset();
    }
};

TEST_F(ExplorerTree, RangesRouteEventsAndEmptyRoutinesLetThemProceed) {
    EXPECT_EQ(context.tree, host);
    wstree_add_provider(host, &chain, nullptr, nullptr);
    wstree_add_provider(host, &empty, nullptr, nullptr);
    // The ranges are 0 to 99 and 100 to 199, so 50 and 150 each find their owner, and 250 lies
    // outside both and gives null.
    EXPECT_EQ(wstree_provider_of_id(host, 50)->first, 0u);
    EXPECT_EQ(wstree_provider_of_id(host, 150)->first, 100u);
    EXPECT_EQ(wstree_provider_of_id(host, 250), nullptr);
    // an overlapping range is a consistency failure (750, run-time error 1)
    int code = setjmp(test_support::sys_jb);
    // setjmp first returns 0 and the overlapping range is tried; sys_hook jumps back with the
    // error code, so 750 skips this block. Reaching ADD_FAILURE means the call returned normally.
    // 150 to 300 collides with the empty provider on 150 to 199.
    if (code == 0) {
        system_error_hook = test_support::sys_hook;
        const node_provider overlap = {150, 300};
        wstree_add_provider(host, &overlap, nullptr, nullptr);
        ADD_FAILURE() << "no system error";
    }
    // Removed before the test goes on, so a later system error doesn't jump back to this setjmp.
    system_error_hook = nullptr;
    EXPECT_EQ(code, 750);
    // an item of the empty provider: expansion keeps its children, the
    // selection moves, a command and a rename answer 0
    HTREEITEM item = add(tree, TVI_ROOT, u"empty", 150, 1);
    HTREEITEM child = add(tree, item, u"kept", 150, 0);
    EXPECT_EQ(wstree_expand_item(host, item, true), 1);
    EXPECT_EQ(tree_first_child(tree, item), child);
    EXPECT_EQ(tree_caret(tree), item);
    EXPECT_EQ(wstree_command(host, 10, 0), 0);
    // With no leave routine to object, closing is allowed; a refusing routine turns this answer
    // into 0, as the next test shows.
    EXPECT_EQ(wstree_close_check(host), 1);
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(item)));
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(item)));
}

TEST_F(ExplorerTree, ALeaveRoutineThatRefusesKeepsTheContent) {
    wstree_add_provider(host, &stays, nullptr, nullptr);
    HTREEITEM one = add(tree, TVI_ROOT, u"one", 200, 0), two = add(tree, TVI_ROOT, u"two", 201, 0);
    selects = leaves = 0;
    // No item was left here, so only the select routine runs: selects is 1 and leaves is still 0.
    // Moving on to two asks the leave routine, which refuses, so leaves becomes 1 and selects
    // stays at 1.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(one));
    EXPECT_EQ(selects, 1);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(two));
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(selects, 1);   // the tree's selection moved, the content did not
    EXPECT_EQ(tree_caret(tree), two);
    EXPECT_EQ(wstree_close_check(host), 0);
}

TEST_F(ExplorerTree, PathsFindSystemNamesWithoutRegardToCaseOnly) {
    wstree_add_provider(host, &chain, nullptr, nullptr);
    // Set before the lookups, because "n" under ⎕SE doesn't exist until the path search expands
    // its parent.
    chain_depth = 4;
    HTREEITEM se = tree_find_path(tree, u"\u2395se");
    ASSERT_NE(se, 0u);
    EXPECT_EQ(std::u16string(tree_item_text(tree, se)), u"\u2395SE");
    HTREEITEM n = tree_find_path(tree, u"\u2395se.n");
    ASSERT_NE(n, 0u);
    EXPECT_EQ(tree_item_parent(tree, n), se);
    // The path is built from the items' own texts, so it reads ⎕SE although the search was typed
    // ⎕se.
    EXPECT_EQ(std::u16string(tree_item_path(tree, n)), u"\u2395SE.n");
    EXPECT_EQ(tree_find_path(tree, u"Abc"), 0u);
    EXPECT_NE(tree_find_path(tree, u"abc"), 0u);
    // the same text under one parent is the same item
    size_t before = size_t(SendMessageW(tree, TVM_GETCOUNT, 0, 0));
    add(tree, TVI_ROOT, u"abc", 7, 0);
    EXPECT_EQ(size_t(SendMessageW(tree, TVM_GETCOUNT, 0, 0)), before);
    // The id changed from 3 to 7 while the item count stood still, so the second add replaced the
    // data of the existing item.
    EXPECT_EQ(tree_item_id(tree, tree_find_path(tree, u"abc")), 7u);
    // a path prefix comes first; category texts are skipped
    HTREEITEM cat = add(tree, n, u"[Vars]", 5, 1);
    HTREEITEM x = add(tree, cat, u"x", 5, 0);
    EXPECT_EQ(std::u16string(tree_item_path(tree, x)), u"\u2395SE.n.x");
    wstree_set_path_prefix(host, u"pre");
    EXPECT_EQ(std::u16string(tree_item_path(tree, x)), u"pre.\u2395SE.n.x");
}

TEST_F(ExplorerTree, ExpandAllStopsAtTheDepthLimit) {
    struct row {
        const char16_t* setting;
        int deepest;
    } rows[] = {{nullptr, 48}, {u"", 48}, {u"10", 10}};
    for (const row& r : rows) {
        // Setting and hook are in place before the reset, so the next reading of the limit sees
        // this row's value.
        depth_setting = r.setting;
        config_value_hook = config_with_depth;
        explorer_depth_limit_reset();
        // This discards the windows made by SetUp or the previous row, so form, host, tree and
        // explorer_tree_host must all be set anew below.
        platform_windows_reset();
        form = window_test_support::parent_form(parent_proc, u"ExplorerTreeTestForm");
        host = wstree_create(form, &context, 404);
        tree = wstree_of(host)->tree;
        explorer_tree_host = host;
        wstree_add_provider(host, &chain, nullptr, nullptr);
        // Deeper than both expected limits, so the limit ends the expansion and not the end of the
        // chain.
        chain_depth = 60;
        HTREEITEM root = tree_find_child(tree, TVI_ROOT, u"#");
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(root));
        wstree_expand_all();
        int deepest = 0;
        // Each item below the root has at most one child, so following first children reaches the
        // bottom, and deepest keeps the depth of the last item visited.
        for (HTREEITEM h = root; h; h = tree_first_child(tree, h)) deepest = tree_item_depth(tree, h);
        EXPECT_EQ(deepest, r.deepest) << (r.setting ? "set" : "unset");
        // The marker must be back at 0 even though the expansion was cut short by the limit.
        EXPECT_EQ(wstree_of(host)->expanding_all, 0);
    }
}

TEST_F(ExplorerTree, KeysSendTheirCommandsToTheFrame) {
    wstree_add_provider(host, &chain, nullptr, nullptr);
    // Injected keys go to the window with the focus, so the tree must have it before the rows run.
    SetFocus(tree);
    struct row {
        int vk;
        bool ctrl;
        std::vector<int> sent;
    } rows[] = {
        {VK_F2, false, {18}}, {'C', true, {14}}, {'A', true, {31}}, {VK_DELETE, false, {12}},
        {VK_BACK, false, {22}}, {0x74, false, {10}}, {'C', false, {}},
    };
    for (const row& r : rows) {
        commands.clear();
        // Control is held only around its own row's key. 'C' appears both ways: with Control it
        // sends 14, without it sends nothing.
        if (r.ctrl) platform_inject_key(VK_CONTROL, true);
        window_test_support::key(r.vk);
        if (r.ctrl) platform_inject_key(VK_CONTROL, false);
        window_test_support::pump();
        // Comparing whole vectors also catches a command sent twice or an extra one.
        EXPECT_EQ(commands, r.sent) << r.vk;
    }
}

}  // namespace

}  // namespace explorer_tree_test
