// The outline of an edit window's text and what the editor builds on it:
// the queries and templates, the syntax check of a script's methods, the
// outline tree pane, the window-state messages and CH's name check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../platform/dialogs/questions.h"
#include "../../session/edit_type_dialog.h"
#include "../../session/editor.h"
#include "../../session/find_lines.h"
#include "../../session/outline_pane.h"
#include "../../session/outline_tree.h"
#include "../../session/syntax_check.h"
#include "../../session/window_state.h"

namespace editor_outline_test {

namespace {

using lines_t = std::vector<std::u32string>;

// ---- the outline ----

const lines_t script = {
    U":Class Shape",                 // 0
    U"    :Field Public Area←0",     // 1
    U"    ∇ r←Twice x",              // 2
    U"      :Access Public Shared",  // 3
    U"      :If x>0",                // 4
    U"          r←2×x",              // 5
    U"      :Else",                  // 6
    U"          r←0",                // 7
    U"      :EndIf",                 // 8
    U"    ∇",                        // 9
    U"    ∇ Make",                   // 10
    U"      :Implements Constructor",  // 11
    U"      :Access Instance",       // 12
    U"    ∇",                        // 13
    U"    :Namespace Inner",         // 14
    U"        sq←{",                 // 15
    U"            ⍵×⍵",              // 16
    U"        }",                    // 17
    U"        one←{⍵+1}",            // 18
    U"    :EndNamespace",            // 19
    U"    :Property Simple Size",    // 20
    U"        ∇ r←get",              // 21
    U"          r←1",                // 22
    U"        ∇",                    // 23
    U"    :EndProperty",             // 24
    U"    ∇ r←Plain",                // 25
    U"      r←1",                    // 26
    U"    ∇",                        // 27
    U":EndClass",                    // 28
};

const outline_item* named(const outline_items& l, const std::u32string& n) {
    for (const outline_item& e : l)
        if (e.name == n) return &e;
    return nullptr;
}

TEST(EditorOutline, BlocksHaveTheirKindsNamesLinesAndFlags) {
    outline_items l = outline_rebuild(script, true);
    struct row {
        std::u32string name;
        unsigned kind;
        long first, last;
        uint32_t flags;
    };
    const row rows[] = {
        {U"Shape", OK_CLASS, 0, 28, 0},        {U"Area", OK_FIELD, 1, 1, 0},
        {U"Twice", OK_FUNCTION, 2, 9, 0x41},   // Public Shared
        {U"Make", OK_FUNCTION, 10, 13, 0x2022},  // Instance, Private by default, a constructor
        {U"Inner", OK_NAMESPACE, 14, 19, 0},   {U"sq", OK_DFN, 15, 17, 0},
        {U"Size", OK_PROPERTY, 20, 24, 0},     {U"get", OK_FUNCTION, 21, 23, 0x18},  // an accessor
        {U"Plain", OK_FUNCTION, 25, 27, 0},
    };
    for (const row& r : rows) {
        const outline_item* e = named(l, r.name);
        ASSERT_NE(e, nullptr) << std::string(r.name.begin(), r.name.end());
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->first, r.first);
        EXPECT_EQ(e->last, r.last);
        EXPECT_EQ(e->flags, r.flags);
    }
    // a dfn on one line opens nothing; :If … :Else … :EndIf is one entry
    EXPECT_EQ(named(l, U"one"), nullptr);
    EXPECT_EQ(outline_count(l, OK_IF), 1);
    const outline_item* i = outline_entry_starting_at(l, 4);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->kind, OK_IF);
    EXPECT_EQ(i->last, 8);
    // ordered by first line
    for (size_t k = 1; k < l.size(); k++) EXPECT_LE(l[k - 1].first, l[k].first);
    // outside a script the outer :Class opens nothing
    EXPECT_EQ(named(outline_rebuild(script, false), U"Shape"), nullptr);
}

TEST(EditorOutline, AnUnmatchedKeywordIsOneLineUntilItsEndComes) {
    lines_t l = {U"r←f x", U":If x", U"r←1"};
    outline_items open = outline_rebuild(l, false);
    const outline_item* e = outline_entry_starting_at(open, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->last, 1);
    EXPECT_EQ(e->close_kind, OK_IF);
    l.push_back(U":EndIf");
    outline_items m = outline_rebuild(l, false);
    EXPECT_EQ(outline_entry_starting_at(m, 1)->last, 3);
    // a function left open by its ∇ closes what it left open
    outline_items n = outline_rebuild({U"∇ f", U":If 1", U"∇"}, false);
    EXPECT_EQ(named(n, U"f")->last, 2);
    EXPECT_EQ(outline_entry_starting_at(n, 1)->last, 1);
}

TEST(EditorOutline, QueriesFindContainersPathsAndMembers) {
    outline_items l = outline_rebuild(script, true);
    EXPECT_EQ(outline_innermost(l, 5, OK_IF)->first, 4);
    EXPECT_EQ(outline_innermost(l, 5, -1)->first, 4);
    EXPECT_EQ(outline_innermost(l, 5, OK_CONTAINER)->name, U"Shape");
    EXPECT_EQ(outline_innermost(l, 16, OK_CONTAINER)->name, U"Inner");
    EXPECT_EQ(outline_innermost(l, 29, -1), nullptr);
    EXPECT_EQ(outline_innermost_of_kinds(l, 16, {OK_FUNCTION, OK_DFN})->name, U"sq");
    EXPECT_EQ(outline_outermost_function(l, 22)->name, U"get");
    EXPECT_EQ(outline_outermost_function(l, 1), nullptr);
    EXPECT_EQ(outline_path(l, 16), U"Shape.Inner");
    EXPECT_EQ(outline_path(l, 5), U"Shape");
    const outline_item* inner = nullptr;
    EXPECT_EQ(outline_path_with_functions(l, 16, &inner), U"Shape.Inner.sq");
    EXPECT_EQ(inner->name, U"sq");
    // direct members only, component by component
    const outline_item* c = nullptr;
    const outline_item* f = outline_find_path(l, long(script.size()), U"Shape.Inner.sq", &c);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->first, 15);
    EXPECT_EQ(c->name, U"Inner");
    EXPECT_EQ(outline_find_path(l, long(script.size()), U"Shape.sq", nullptr), nullptr);
    EXPECT_EQ(outline_find_path(l, long(script.size()), U"Shape.Nothing", nullptr), nullptr);
    // the first function directly in the class (not the accessor, not in Inner)
    EXPECT_EQ(outline_first_of_kind_in_container(l, 5, OK_FUNCTION, OK_CONTAINER), 2);
    EXPECT_EQ(outline_first_of_kind_in_container(l, 16, OK_DFN, OK_CONTAINER), 15);
    EXPECT_EQ(outline_first_of_kind_in_container(l, 16, OK_FUNCTION, OK_CONTAINER), -1);
    // keywords under the cursor
    EXPECT_EQ(outline_entry_at_opener(l, 4, 6)->kind, OK_IF);
    EXPECT_EQ(outline_entry_at_closer(l, 8, 6)->kind, OK_IF);
    EXPECT_EQ(outline_entry_at_opener(l, 3, 6), nullptr);
    // lines inserted above move the entries below
    outline_items m = l;
    outline_shift(m, 3, 2);
    EXPECT_EQ(named(m, U"Twice")->first, 2);
    EXPECT_EQ(named(m, U"Twice")->last, 11);
    EXPECT_EQ(named(m, U"Plain")->first, 27);
}

TEST(EditorOutline, NewItemTemplatesAreNumberedAndMarkTheName) {
    struct row {
        unsigned kind;
        long number;
        std::u32string text;
        size_t name_at, kind_length;
    };
    const row rows[] = {
        {OK_CLASS, 2, U"Class2", 0, 5},          {OK_PROPERTY, 1, U"Property1", 0, 8},
        {OK_FIELD, 3, U"Field3", 0, 5},          {OK_FUNCTION, 4, U"r←Method4 args", 2, 6},
        {OK_OPERATOR, 1, U"r←Operator1 args", 2, 8}, {OK_CONSTRUCTOR, 2, U"Constructor2 args", 0, 11},
        {OK_IF, 1, U"", 0, 0},
    };
    for (const row& r : rows) {
        size_t at = 9, len = 9;
        EXPECT_EQ(outline_new_item_text(r.kind, r.number, &at, &len), r.text) << r.kind;
        EXPECT_EQ(at, r.name_at) << r.kind;
        EXPECT_EQ(len, r.kind_length) << r.kind;
    }
    // the count for a new method includes constructors and accessors
    EXPECT_EQ(outline_count(outline_rebuild(script, true), OK_FUNCTION), 4);
}

// ---- windows over a store of their own ----

std::map<std::u32string, std::pair<uint32_t, lines_t>> store;

int read(const char32_t* name, size_t n, uint32_t kind_wanted, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{kind_wanted ? kind_wanted : 1, 0, 0, 1};
    auto at = store.find(std::u32string(name, n));
    if (at == store.end()) {
        if (info->kind == 1) out->put(out->ctx, name, n);
        return 0;
    }
    info->kind = at->second.first;
    info->name_class = at->second.first == 1 ? 3 : 9;
    for (const auto& l : at->second.second) out->put(out->ctx, l.data(), l.size());
    return 0;
}

void fix(const char32_t* name, size_t n, const edit_object_info* info, edit_object_lines* in, edit_fix_result* r) {
    *r = edit_fix_result{};
    r->bad_line = -1;
    lines_t l;
    for (size_t i = 0; i < in->count; i++) {
        size_t k;
        const char32_t* t = in->get(in->ctx, i, &k);
        l.emplace_back(t, k);
    }
    store[std::u32string(name, n)] = {info->kind, l};
    memcpy(r->name, name, n * sizeof(char32_t));
    r->name_length = n;
}

// The check: each call's name and text are kept; a line with "zz" has a
// problem, a text with "bad" does not fix; a member of the script
// Missing.D, which does not exist, is a VALUE ERROR (3).
std::vector<std::pair<std::u32string, lines_t>> checks;
int check(const char32_t* name, size_t n, edit_object_lines* in,
          void (*problem)(void* ctx, long line, const char32_t* text, size_t n), void* ctx) {
    std::u32string nm(name, n);
    if (nm.find(U"Missing.D.") == 0) return 3;
    lines_t l;
    for (size_t i = 0; i < in->count; i++) {
        size_t k;
        const char32_t* t = in->get(in->ctx, i, &k);
        l.emplace_back(t, k);
    }
    checks.push_back({nm, l});
    for (size_t i = 0; i < l.size(); i++) {
        if (l[i].find(U"bad") != std::u32string::npos) return 0;
        if (l[i].find(U"zz") != std::u32string::npos) problem(ctx, long(i), U"Undefined name: zz", 18);
    }
    return 1;
}

int resolve(const char32_t* name, size_t n) {
    std::u32string s(name, n);
    return s.find(U"nowhere.") == std::u32string::npos;
}

std::vector<std::pair<int, int>> messages;
void record(int key, int code) { messages.push_back({key, code}); }

struct EditorOutlineWindows : ::testing::Test {
    editor_object_store saved;
    void SetUp() override {
        saved = editor_objects;
        editor_objects = {read, fix};
        editor_objects.check = check;
        editor_objects.resolve = resolve;
        store.clear();
        checks.clear();
        messages.clear();
        editor_close_all();
        setenv("Editor\\Columns\\Class", "506", 1);  // the default with the compiler-errors column
        editor_column_masks_reset();
    }
    void TearDown() override {
        editor_close_all();
        editor_objects = saved;
        window_state_hook = nullptr;
        unsetenv("Editor\\Columns\\Class");
        editor_column_masks_reset();
    }
};

edit_window* open(const std::u32string& name, uint32_t kind = 0, uint32_t options = 0) {
    return editor_window_by_key(editor_open(name.data(), name.size(), kind, options, true, 0));
}

const lines_t class_text = {
    U":Class C",       // 0
    U"    ∇ r←f x",    // 1
    U"      r←zz+x",   // 2
    U"    ∇",          // 3
    U"    :Field a",   // 4
    U"    g←{",        // 5
    U"        ⍵+1",    // 6
    U"    }",          // 7
    U"    ∇ h",        // 8
    U"      bad",      // 9
    U"    ∇",          // 10
    U":EndClass",      // 11
};

TEST_F(EditorOutlineWindows, AScriptHasEachMethodCheckedWhenItOpens) {
    store[U"C"] = {512, class_text};
    edit_window* w = open(U"C");
    ASSERT_NE(w, nullptr);
    // every method, in the script's namespace, a ∇ function without its
    // closing ∇ and with the header's ∇ read as a blank
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[0].first, U"C.f");
    EXPECT_EQ(checks[0].second, (lines_t{U"      r←f x", U"      r←zz+x"}));
    EXPECT_EQ(checks[1].first, U"C.g");
    EXPECT_EQ(checks[1].second, (lines_t{U"    g←{", U"        ⍵+1", U"    }"}));
    EXPECT_EQ(checks[2].first, U"C.h");
    std::vector<uint8_t> bars = editor_check_bars(w);
    // the compiler's line 1 of f is line 2 of the script; h does not fix;
    // lines outside methods never show a bar
    const std::vector<uint8_t> want = {0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    EXPECT_EQ(bars, want);
    char32_t m[64];
    ASSERT_EQ(editor_line_messages(w, 2, m, 64), 21u);
    EXPECT_EQ(std::u32string(m), U"\tUndefined name: zz");
    EXPECT_TRUE(w->tree);  // a script opens with its outline tree
    // a script that does not exist yet: its names are read where the window's name is
    checks.clear();
    store[U"Missing.D"] = {512, {U":Class D", U"∇ k", U"r←1", U"∇", U":EndClass"}};
    edit_window* d = open(U"Missing.D");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].first, U"Missing.D");
    EXPECT_EQ(editor_check_bars(d), (std::vector<uint8_t>{0, 0, 0, 0, 0}));
    // the options can keep the tree away, and so can the kind's columns
    EXPECT_FALSE(open(U"E", 512, 0x20000)->tree);
    setenv("Editor\\Columns\\Class", "250", 1);
    editor_column_masks_reset();
    EXPECT_FALSE(open(U"F", 512)->tree);
}

TEST_F(EditorOutlineWindows, AfterAnEditOnlyTheMethodAtTheCaretIsCheckedAgain) {
    store[U"C"] = {512, class_text};
    edit_window* w = open(U"C");
    checks.clear();
    edit_move_cursor(&w->text, 2, 0);
    editor_command(w, -18);  // RL: nothing changed, nothing checked
    EXPECT_TRUE(checks.empty());
    // the zz becomes yy: f is checked again, alone, and passes
    edit_move_cursor(&w->text, 2, 8);
    editor_command(w, -25);  // DI
    editor_command(w, -25);
    editor_command(w, 'y');
    editor_command(w, 'y');
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks.back().first, U"C.f");
    for (const auto& c : checks) EXPECT_EQ(c.first, U"C.f");
    std::vector<uint8_t> bars = editor_check_bars(w);
    EXPECT_EQ(bars[2], 0);
    EXPECT_EQ(bars[9], 1);  // h keeps its bar: it was not checked again
    // the caret outside any method checks nothing
    checks.clear();
    edit_move_cursor(&w->text, 4, 0);
    editor_command(w, 'x');
    EXPECT_TRUE(checks.empty());
}

TEST_F(EditorOutlineWindows, TheTreePaneListsTheMembersAndTakesTheCaretThere) {
    store[U"C"] = {512, class_text};
    edit_window* w = open(U"C");
    edit_move_cursor(&w->text, 6, 0);
    std::vector<outline_pane_row> rows = editor_outline_pane_rows(w);
    std::vector<std::u32string> texts;
    for (const auto& r : rows) texts.push_back(r.text);
    // the class tree: its groups, shown sorted, each open with its members
    EXPECT_EQ(texts, (std::vector<std::u32string>{U"⊟ C", U"  ⊟ [Dfns]", U"    g", U"  ⊟ [Fields]", U"    a",
                                                  U"  ⊟ [Methods]", U"    f", U"    h"}));
    EXPECT_TRUE(rows[2].current);
    EXPECT_FALSE(rows[0].current);
    EXPECT_TRUE(editor_outline_pane_select(w, 7));
    EXPECT_EQ(w->text.cursor_row, 8);
    EXPECT_TRUE(editor_outline_pane_select(w, 3));   // a group: its first member
    EXPECT_EQ(w->text.cursor_row, 4);
    EXPECT_FALSE(editor_outline_pane_select(w, 8));
    editor_toggle_outline_tree(w);
    EXPECT_FALSE(w->tree);
    // the width follows the setting, in cells
    EXPECT_EQ(editor_outline_pane_cells(8), 19);
    setenv("Editor\\TreeSize", "80", 1);
    EXPECT_EQ(editor_outline_pane_cells(8), 10);
    unsetenv("Editor\\TreeSize");
}

// With fewer rows than members the pane scrolls only as far as keeps the
// caret's member in view, and never past a full pane.
TEST_F(EditorOutlineWindows, TheTreePaneScrollsToKeepTheCaretsMember) {
    store[U"C"] = {512, class_text};
    edit_window* w = open(U"C");
    ASSERT_NE(w, nullptr);
    const struct {
        long caret;
        int visible;
        size_t top;
    } steps[] = {
        {0, 2, 0},  // C: no member holds the caret
        {6, 2, 1},  // g, row 2: down to it
        {4, 2, 3},  // a, row 4
        {9, 2, 6},  // h, the last row
        {5, 2, 2},  // g: back up to it
        {2, 2, 5},  // f, row 6: down to it
        {9, 10, 0},  // everything fits
    };
    for (const auto& step : steps) {
        edit_move_cursor(&w->text, step.caret, 0);
        std::vector<outline_pane_row> rows = editor_outline_pane_rows(w);
        EXPECT_EQ(editor_outline_pane_top(w, rows, step.visible), step.top) << step.caret << " " << step.visible;
    }
    w->tree_top = 6;  // the pane grew: no empty rows below the list
    EXPECT_EQ(editor_outline_pane_top(w, editor_outline_pane_rows(w), 4), 4u);
}

// The caption names the innermost function, dfn or container at the caret.
TEST_F(EditorOutlineWindows, TheCaptionNamesTheMemberAtTheCaret) {
    store[U"ns.C"] = {512, class_text};
    edit_window* w = open(U"ns.C");
    ASSERT_NE(w, nullptr);
    const struct {
        long caret;
        const char32_t* name;
    } cases[] = {{0, U"ns.C"}, {2, U"ns.C.f"}, {4, U"ns.C"}, {6, U"ns.C.g"}, {10, U"ns.C.h"}, {11, U"ns.C"}};
    for (const auto& c : cases) {
        edit_move_cursor(&w->text, c.caret, 0);
        EXPECT_EQ(editor_caption_member(w), c.name) << c.caret;
    }
}

// A method shown under its class's header lines: the header and the lines
// after the method become unnamed sections, only with the option on; the
// members and the caption's name stay as they were.
TEST_F(EditorOutlineWindows, AMethodUnderItsClassHeaderGetsHeaderAndFooterSections) {
    const struct {
        long h, m, count;
        std::vector<std::pair<long, long>> sections;
    } cases[] = {
        {3, 10, 20, {{0, 2}, {13, 19}}},
        {3, 10, 13, {{0, 2}}},  // nothing after the method
        {0, 10, 20, {}},
        {3, 0, 20, {}},
    };
    for (const auto& c : cases) {
        outline_items list(1);
        list[0].first = 5;
        list[0].last = 7;
        list[0].kind = OK_FUNCTION;
        outline_add_header_regions(list, c.h, c.m, c.count);
        std::vector<std::pair<long, long>> got;
        for (size_t i = 0; i < list.size(); i++) {
            if (i) EXPECT_LE(list[i - 1].first, list[i].first) << c.h << " " << c.m;
            if (list[i].kind == OK_SECTION) got.push_back({list[i].first, list[i].last});
            EXPECT_TRUE(list[i].kind == OK_SECTION || list[i].first == 5);
        }
        EXPECT_EQ(got, c.sections) << c.h << " " << c.m << " " << c.count;
    }

    store[U"C"] = {512, class_text};
    edit_window* w = open(U"C");
    ASSERT_NE(w, nullptr);
    w->class_header_lines = 1;  // ":Class C" above f's three lines
    w->method_lines = 3;
    auto sections = [&] {
        long n = 0;
        for (const outline_item& e : editor_window_outline(w)) n += e.kind == OK_SECTION && e.name.empty();
        return n;
    };
    EXPECT_EQ(sections(), 0);
    setenv("AddClassHeaders", "1", 1);
    EXPECT_EQ(sections(), 2);
    edit_move_cursor(&w->text, 2, 0);
    EXPECT_EQ(editor_caption_member(w), U"C.f");
    // the header's and footer's sections have no names: no members of the tree
    EXPECT_EQ(editor_outline_pane_rows(w).size(), 8u);
    unsetenv("AddClassHeaders");
}

TEST_F(EditorOutlineWindows, CommandsTellWhatTheyChanged) {
    window_state_hook = record;
    store[U"f"] = {1, {U"r←f x", U"r←x"}};
    edit_window* w = open(U"f");
    int k = w->key;
    editor_command(w, -9);  // DC
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{k, WS_CURSOR}}));
    messages.clear();
    editor_command(w, 'a');  // newly modified, and the cursor moved
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{k, WS_MODIFIED}, {k, WS_CURSOR}}));
    messages.clear();
    editor_command(w, 'b');  // modified already
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{k, WS_CURSOR}}));
    messages.clear();
    editor_command(w, -51);  // FX
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{k, WS_FIXED}, {k, WS_MODIFIED}}));
    EXPECT_EQ(editor_state_caption(k), U" Function");
    messages.clear();
    editor_command(w, -51);  // fixed again, unchanged
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{k, WS_FIXED}}));
    // a cursor move while the search-wrapped note waits takes the note
    messages.clear();
    find_wrapped_note = true;
    editor_command(w, -8);  // UC
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{k, WS_CURSOR_WRAPPED}}));
    EXPECT_EQ(editor_state_caption(k), U"  Search wrapped");
    EXPECT_FALSE(find_wrapped_note);
    editor_command(w, -9);
    EXPECT_EQ(editor_state_caption(k), U" Function");
    EXPECT_EQ(editor_state_status(k), status_position_text(w));
    // CH: the kind changed, and the text with it
    store[U"m"] = {2, {U"ab"}};
    edit_window* m = open(U"m");
    messages.clear();
    questions_reset();
    questions_script({108});
    questions_script_text({u"m"});
    editor_command(m, -97);
    EXPECT_EQ(messages, (std::vector<std::pair<int, int>>{{m->key, WS_MODIFIED}, {m->key, WS_KIND}}));
    questions_reset();
    // a closed window is forgotten
    editor_close(w);
    EXPECT_EQ(editor_state_caption(k), U"");
}

TEST_F(EditorOutlineWindows, CHTakesANewNameOnlyWhereItsPathLeads) {
    store[U"m"] = {2, {U"ab"}};
    edit_window* m = open(U"m");
    struct row {
        std::u32string name, after;
    };
    const row rows[] = {
        {U"nowhere.v", U"m"},  // the path does not lead into a namespace: the object stays
        {U"ns.v", U"ns.v"},
        {U"#.w", U"#.w"},
    };
    for (const row& r : rows) {
        editor_change_type(m, r.name, 0);
        EXPECT_EQ(m->name, r.after);
    }
    // the kind changes all the same, and a Class shows its tree
    EXPECT_FALSE(m->tree);
    editor_change_type(m, U"nowhere.x", EK_CLASS);
    EXPECT_EQ(m->name, U"#.w");
    EXPECT_EQ(m->info.kind, uint32_t(EK_CLASS));
    EXPECT_TRUE(m->tree);
}

}  // namespace

}  // namespace editor_outline_test
