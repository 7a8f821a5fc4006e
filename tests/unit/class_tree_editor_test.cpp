// The class tree beside an edit window on a class script: choosing a member
// selects its lines, a group only shows the object, and the pop-up inserts a
// new member where the outline places it (or nothing when dismissed).
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "../../platform/dialogs/questions.h"
#include "../../session/class_tree.h"
#include "../../session/editor.h"
#include "../../session/editor_insert.h"
#include "../../session/outline_pane.h"
#include "window_test_support.h"

namespace class_tree_editor_test {

namespace {

using lines_t = std::vector<std::u32string>;

// Row numbers in the tests count from zero in this list, so a line added or moved here shifts
// them. The one field and two methods also decide the numbers in the preset names.
const lines_t class_text = {
    U":Class C",        // 0
    U"    :Field a",    // 1
    U"    ∇ r←f x",     // 2
    U"      r←x",       // 3
    U"    ∇",           // 4
    U"    ∇ g",         // 5
    U"    ∇",           // 6
    U":EndClass",       // 7
};

// Gives class_text for whatever name is asked, handing it over one line at a time through the
// caller's put callback.
int read(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{EK_CLASS, 0, 9, 1};
    for (const auto& l : class_text) out->put(out->ctx, l.data(), l.size());
    return 0;
}
void fix(const char32_t*, size_t, const edit_object_info*, edit_object_lines*, edit_fix_result* r) {
    *r = edit_fix_result{};
    // Has to follow the reset above, which would overwrite it.
    r->bad_line = -1;
}

LRESULT plain(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

std::u16string owner_name;
int owner_calls = 0;
// Records the name on every call but counts only the calls whose text is empty.
void owner(const char16_t* name, const char16_t* text) {
    owner_name = name;
    owner_calls += *text == 0;
}

// Each test gets an edit window on class_text and a class tree in a form of its own, tied together
// by class_tree_panel, which holds the window's key, and by class_tree_outline, which points into
// this fixture.
struct ClassTreeEditor : ::testing::Test {
    editor_object_store saved;
    HWND form = 0, host = 0, tree = 0;
    explorer_context context{};
    outline_items outline;
    edit_window* w = nullptr;
    HTREEITEM top = 0;
    void SetUp() override {
        saved = editor_objects;
        // Must be in place before editor_open, which gets the class's lines through it.
        editor_objects = {read, fix};
        questions_reset();
        editor_close_all();
        w = editor_window_by_key(editor_open(U"C", 1, EK_CLASS, 0, true, 0));
        ASSERT_NE(w, nullptr);
        form = window_test_support::parent_form(plain, u"ClassTreeEditorForm");
        context.caption = owner;
        host = wstree_create(form, &context, 1);
        tree = wstree_of(host)->tree;
        wstree_add_provider(host, &class_tree_provider, nullptr, nullptr);
        outline = editor_window_outline(w);
        class_tree_outline = &outline;
        class_tree_script = true;
        class_tree_panel = {w->key, 0, 0};
        top = tree_insert_class_path(tree, u"C");
        // Zeroed after the tree is built, so that a test counts only the calls it causes itself.
        owner_calls = 0;
        // No editor is current when a test starts, so finding w current later shows that the
        // tree's action did it.
        editor_make_current(0);
    }
    void TearDown() override {
        // The outline belongs to the fixture, so the global pointer to it must not outlive the
        // test.
        class_tree_outline = nullptr;
        class_tree_panel = {};
        questions_reset();
        menu_track_script({});
        editor_close_all();
        editor_objects = saved;
        platform_windows_reset();
    }
    // Expands the group before searching it, since its members may not be in the tree until then.
    // Returns 0 when the group itself is not found.
    HTREEITEM member(const char16_t* group, const char16_t* name) {
        HTREEITEM g = tree_find_child(tree, top, group);
        if (!g) return 0;
        wstree_expand_item(host, g, false);
        return tree_find_child(tree, g, name);
    }
};

TEST_F(ClassTreeEditor, ChoosingAMemberSelectsItsLinesAndAGroupOnlyShowsTheObject) {
    HTREEITEM f = member(u"[Methods]", u"f");
    ASSERT_NE(f, 0u);
    // Selecting the lines depends on the tree having the focus; the same choice made with the
    // focus on the form, further down, selects nothing.
    SetFocus(tree);
    tree_select(tree, f, &context);
    EXPECT_EQ(editor_current(), w);
    long first = -1, last = -1;
    ASSERT_TRUE(edit_selection_rows(&w->text, &first, &last));
    // from its first line to its last, the closing ∇ with it
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(w->text.cursor_row, 2);
    EXPECT_EQ(owner_name, u"C");
    EXPECT_EQ(owner_calls, 1);
    // a group shows the object and leaves the selection as it was
    editor_make_current(0);
    edit_selection_clear(&w->text);
    // Row 7 lies outside both methods and the field, so a caret still there shows that the choice
    // did not move it.
    edit_move_cursor(&w->text, 7, 0);
    tree_select(tree, tree_find_child(tree, top, u"[Fields]"), &context);
    EXPECT_EQ(editor_current(), w);
    EXPECT_FALSE(edit_selection_rows(&w->text, &first, &last));
    EXPECT_EQ(w->text.cursor_row, 7);
    // without the focus a member only shows the object too
    SetFocus(form);
    tree_select(tree, member(u"[Methods]", u"g"), &context);
    EXPECT_FALSE(edit_selection_rows(&w->text, &first, &last));
    EXPECT_EQ(w->text.cursor_row, 7);
    // the tree's selection change reaches it through the provider
    SetFocus(tree);
    wstree_on_select_change(host, 0, member(u"[Methods]", u"g"));
    ASSERT_TRUE(edit_selection_rows(&w->text, &first, &last));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 6);
}

TEST_F(ClassTreeEditor, LeavingClosesTheFormOnlyWhenAskedAndForAnotherTreesItem) {
    HWND ed = CreateWindowExW(0, u"ClassTreeEditorForm", u"E", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, 0, nullptr);
    class_tree_panel.form = ed;
    HTREEITEM f = member(u"[Methods]", u"f");
    // The panel's flags are still 0 here, so the form stays. The call returns 1 in all three
    // cases, which leaves the form's existence as the only difference to test.
    EXPECT_EQ(tree_leave(tree, f, 0, &context), 1);
    EXPECT_TRUE(IsWindow(ed));
    class_tree_panel.flags = CLASS_TREE_CLOSE_ON_LEAVE;
    EXPECT_EQ(tree_leave(tree, f, 0, &context), 1);
    EXPECT_TRUE(IsWindow(ed)) << "one of this tree's items keeps the form";
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char16_t*>(u"other");
    // Added straight at the root with data of its own rather than through tree_insert_class_path,
    // so it stands for an item the class tree did not make.
    HTREEITEM other = tree_item_set_data(tree, &in, 5, nullptr, 0);
    EXPECT_EQ(tree_leave(tree, other, 0, &context), 1);
    EXPECT_FALSE(IsWindow(ed));
}

TEST_F(ClassTreeEditor, ThePopupInsertsAMethodWhereTheOutlinePlacesIt) {
    // This menu choice leads to the question for a method; 256 + 61 is used for methods
    // throughout, and 256 + 60 below for a field.
    menu_track_script({256 + 61});
    questions_script_text({u"r←Three y"});
    edit_move_cursor(&w->text, 1, 0);
    tree_popup(tree, top, 3, 4);
    const auto& asked = questions_transcript();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().caption, u"Insert Item");
    lines_t want = class_text;
    // before the class's first method, the caret on its body
    want.insert(want.begin() + 2, {U"∇r←Three y", U"∇"});
    EXPECT_EQ(edit_all_lines(&w->text), want);
    // The new header takes row 2 and its closing line row 3, so the caret has moved from row 1 to
    // the second inserted line.
    EXPECT_EQ(w->text.cursor_row, 3);
    EXPECT_EQ(editor_current(), w);
    // one step back undoes it all, the caret where it stood
    editor_undo_step(&w->text, 1);
    EXPECT_EQ(edit_all_lines(&w->text), class_text);
    EXPECT_EQ(w->text.cursor_row, 1);
}

TEST_F(ClassTreeEditor, EscapeFirstGoesBackToWhereTheMemberWasAskedFor) {
    menu_track_script({256 + 61});
    questions_script_text({u"r←Three y"});
    edit_move_cursor(&w->text, 7, 3);
    tree_popup(tree, top, 3, 4);
    ASSERT_EQ(w->text.cursor_row, 3);
    // the two lines went in above it: it follows its line
    EXPECT_EQ(editor_command(w, -7), 0);
    EXPECT_EQ(editor_window_by_key(w->key), w) << "the window stays open";
    // Asked for at row 7, with two lines inserted at row 2: 7 + 2 = 9, and the column stays 3.
    EXPECT_EQ(w->text.cursor_row, 9);
    EXPECT_EQ(w->text.cursor_column, 3);
    EXPECT_EQ(edit_line_at(&w->text, 9), U":EndClass");
    // Going back uses up the remembered place.
    EXPECT_TRUE(w->text.back.empty());
    // lines taken out above it move it up; one inside the cut stops at the cut
    w->text.back = {{9, 0}, {2, 1}};
    // Takes out rows 1 to 3. Row 9 becomes 9 - 3 = 6, while row 2 was among those cut and falls
    // back to row 1, keeping its column.
    edit_cut_lines(&w->text, 1, 3);
    EXPECT_EQ(w->text.back, (std::vector<std::pair<long, long>>{{6, 0}, {1, 1}}));
}

// The asker sees the preset text and cancels.
std::u16string seen, asked_prompt;
long seen_from = -1, seen_length = -1;
int take_and_cancel(const char16_t*, const char16_t* prompt, std::u16string* v, long from, long length) {
    seen = *v;
    asked_prompt = prompt;
    seen_from = from;
    seen_length = length;
    return 0;
}

TEST_F(ClassTreeEditor, TheQuestionIsPresetWithTheNumberedTemplate) {
    questions_set_text_asker(take_and_cancel);
    menu_track_script({256 + 61});
    tree_popup(tree, top, 0, 0);
    // two methods already; "Method2" selected, after the result's arrow
    EXPECT_EQ(seen, u"r←Method2 args");
    // The selection skips the two characters of "r←" and covers the seven of "Method2", leaving "
    // args" unselected.
    EXPECT_EQ(seen_from, 2);
    EXPECT_EQ(seen_length, 7);
    menu_track_script({256 + 60});
    tree_popup(tree, top, 0, 0);
    questions_set_text_asker(nullptr);
    EXPECT_EQ(seen, u"Field1");  // one field already
    // A field's template has no result arrow, so the selection starts at 0 and covers the whole
    // name.
    EXPECT_EQ(seen_from, 0);
    EXPECT_EQ(seen_length, 6);
    EXPECT_EQ(asked_prompt, u"Enter new item name or header");
    EXPECT_EQ(edit_all_lines(&w->text), class_text) << "cancelled: nothing goes in";
}

TEST_F(ClassTreeEditor, ADismissedPopupChangesNothing) {
    menu_track_script({});
    tree_popup(tree, top, 0, 0);
    EXPECT_TRUE(questions_transcript().empty());
    EXPECT_EQ(edit_all_lines(&w->text), class_text);
    // An empty undo list shows that nothing was inserted and then taken back.
    EXPECT_TRUE(w->text.undo.empty());
    // Dismissing the menu does not make the editor current either.
    EXPECT_EQ(editor_current(), nullptr);
}

TEST(ClassTreeEditorPlacement, NewMembersGoWithTheirKindElseAtTheLine) {
    outline_items l = outline_rebuild(class_text, true);
    const struct {
        unsigned kind;
        long line, row;
    } rows[] = {
        {OK_FUNCTION, 1, 2}, {OK_FIELD, 6, 1}, {OK_CONSTRUCTOR, 6, 2},
        {OK_PROPERTY, 6, 6}, {OK_CLASS, 0, 1},
    };
    for (const auto& r : rows) EXPECT_EQ(editor_member_row(l, r.line, r.kind), r.row) << r.kind;
}

}  // namespace

}  // namespace class_tree_editor_test
