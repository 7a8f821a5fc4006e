// The class tree of a script window: groups in their order and only for
// kinds with members, constructors and property accessors kept out of
// "[Methods]", public and private icons, nested classes with their own
// groups, and groups removed when their last member goes.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../session/class_tree.h"
#include "test_support.h"
#include "window_test_support.h"

namespace class_tree_test {

namespace {

// The fixture builds a script window's tree over a small hand-made outline, and each test inserts
// the path C, opens groups and compares what the tree then holds. The tree code reads the outline
// through the global class_tree_outline, so that pointer must be set before a path is inserted.
// Group members are read only after open() has expanded their group. One test checks the first
// filling, the other edits the outline in place and refreshes.
LRESULT plain(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

outline_item entry(long first, long last, unsigned kind, int level, const char32_t* name, uint32_t flags = 0) {
    outline_item e;
    e.first = first;
    e.last = last;
    e.kind = kind;
    e.level = level;
    e.name = name;
    e.flags = flags;
    return e;
}

// Walks only the direct children, in the order the tree shows them, so the expected lists below
// are in sorted order and not in outline order.
std::vector<std::u16string> texts(HWND tree, HTREEITEM item) {
    std::vector<std::u16string> out;
    for (HTREEITEM c = tree_first_child(tree, item); c; c = tree_next_sibling(tree, c)) out.push_back(tree_item_text(tree, c));
    return out;
}

// The mask asks for the image alone. The structure starts zeroed, so a failed request gives 0,
// which is none of the icons expected below (8, 12, 13, 14).
int icon(HWND tree, HTREEITEM item) {
    TVITEMW t{};
    t.mask = TVIF_IMAGE;
    t.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&t));
    return t.iImage;
}

struct ClassTree : ::testing::Test {
    HWND form = 0, host = 0, tree = 0;
    explorer_context context{};
    outline_items outline;
    void SetUp() override {
        form = window_test_support::parent_form(plain, u"ClassTreeTestForm");
        host = wstree_create(form, &context, 1);
        tree = wstree_of(host)->tree;
        wstree_add_provider(host, &class_tree_provider, nullptr, nullptr);
        outline = {
            entry(0, 30, OK_CLASS, 0, U"C"),
            entry(1, 1, OK_FIELD, 1, U"f1"),
            entry(2, 2, OK_FIELD, 1, U"f2"),
            entry(3, 5, OK_FUNCTION, 1, U"make", 0x3),
            entry(6, 8, OK_FUNCTION, 1, U"Go", 0x1),
            entry(9, 10, OK_FUNCTION, 1, U"Hid"),
            entry(11, 16, OK_PROPERTY, 1, U"P"),
            entry(12, 13, OK_FUNCTION, 2, U"get", 0x18),
            entry(17, 20, OK_CLASS, 1, U"Inner"),
            entry(18, 18, OK_FIELD, 2, U"g"),
        };
        // Points at the fixture's own vector, not a copy, so later edits of outline are what a
        // refresh sees. TearDown clears the pointer before the vector is destroyed.
        class_tree_outline = &outline;
        class_tree_script = true;
    }
    void TearDown() override {
        class_tree_outline = nullptr;
        platform_windows_reset();
    }
    // Returns 0 and expands nothing when the parent has no such group. The comma keeps both
    // expanding calls under the one if.
    HTREEITEM open(HTREEITEM parent, const char16_t* text) {
        HTREEITEM g = tree_find_child(tree, parent, text);
        if (g) SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(g)), wstree_expand_item(host, g, false);
        return g;
    }
};

TEST_F(ClassTree, GroupsComeInTheirOrderWithTheRightMembers) {
    HTREEITEM top = tree_insert_class_path(tree, u"C");
    ASSERT_NE(top, 0u);
    EXPECT_EQ(tree_item_id(tree, top), uint32_t(CT_CLASS));
    EXPECT_EQ(icon(tree, top), 12);
    // made in the groups' order, shown sorted
    EXPECT_EQ(texts(tree, top), (std::vector<std::u16string>{u"[Classes]", u"[Constructors]", u"[Fields]",
                                                             u"[Methods]", u"[Properties]"}));
    HTREEITEM methods = open(top, u"[Methods]");
    // make is a function too, but its flags 0x3 send it to [Constructors]; get lies inside P and
    // is left out as well.
    EXPECT_EQ(texts(tree, methods), (std::vector<std::u16string>{u"Go", u"Hid"}));
    EXPECT_EQ(icon(tree, tree_find_child(tree, methods, u"Go")), 13);
    EXPECT_EQ(icon(tree, tree_find_child(tree, methods, u"Hid")), 14);
    EXPECT_EQ(icon(tree, methods), 8);
    HTREEITEM ctors = open(top, u"[Constructors]");
    EXPECT_EQ(texts(tree, ctors), std::vector<std::u16string>{u"make"});
    HTREEITEM classes = open(top, u"[Classes]");
    HTREEITEM inner = tree_find_child(tree, classes, u"Inner");
    ASSERT_NE(inner, 0u);
    // Inner itself was never opened: its groups are already there once [Classes] is. Its one
    // member is a field, so there is one group.
    EXPECT_EQ(texts(tree, inner), std::vector<std::u16string>{u"[Fields]"});
    // a member keeps its lines
    tree_item_data* d = tree_item_param(tree, tree_find_child(tree, methods, u"Go"));
    // The length is checked first, because extra may be read as class_member_data only when it has
    // that size.
    ASSERT_EQ(d->length, sizeof(class_member_data));
    EXPECT_EQ(reinterpret_cast<class_member_data*>(d->extra)->first, 6);
}

TEST_F(ClassTree, ARefreshAddsAndRemovesGroups) {
    HTREEITEM top = tree_insert_class_path(tree, u"C");
    HTREEITEM methods = open(top, u"[Methods]");
    ASSERT_NE(methods, 0u);
    // the methods go, a dfn comes
    outline.erase(outline.begin() + 4, outline.begin() + 6);
    outline.push_back(entry(21, 21, OK_DFN, 1, U"d"));
    tree_refresh_item(tree, top);
    EXPECT_EQ(tree_find_child(tree, top, u"[Methods]"), 0u);
    EXPECT_NE(tree_find_child(tree, top, u"[Dfns]"), 0u);
    EXPECT_EQ(icon(tree, tree_find_child(tree, open(top, u"[Dfns]"), u"d")), 14);
    // the same path again reuses the item
    size_t count = size_t(SendMessageW(tree, TVM_GETCOUNT, 0, 0));
    EXPECT_EQ(tree_insert_class_path(tree, u"C"), top);
    // The count is taken after [Dfns] was opened, so an item added by the second insert would show
    // here.
    EXPECT_EQ(size_t(SendMessageW(tree, TVM_GETCOUNT, 0, 0)), count);
}

}  // namespace

}  // namespace class_tree_test
