// The workspace search: names as whole words, ".*" taking the empty run,
// dates restricting to code, namespaces reached twice searched once, the
// names-only content search, nested text, the session namespace from the
// root, sizes beyond 32 bits, and the look-in and pattern errors.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "../../gui/gui_model.h"
#include "../../session/find_objects.h"
#include "../../session/workspace_search.h"
#include "explorer_test_support.h"
#include "oo.h"

namespace workspace_search_test {

namespace {

using namespace explorer_test_support;

std::vector<std::u16string> found;
int entered = 0;

void on_hit(pocket* node, void*) { found.push_back(sn_name(node)); }
int on_progress(int entering, void*) {
    entered += entering;
    return 1;
}

struct WorkspaceSearch : ::testing::Test {
    search_request r{};
    void SetUp() override {
        test_support::fresh_workspace();
        in_space(u"#");
        test_support::name_holding("a", char_vector(U"hello"));
        test_support::name_holding("ab", real_scalar(1));
        make_function({U"r←f x", U"r←goose x+1"}, U"f");
        pocket* matrix = test_support::lines({U"hay", U"needle"});
        test_support::name_holding("nv", test_support::nest({real_scalar(1), char_vector(U"x"), matrix}));
        make_space(u"sp");
        in_space(u"#.sp");
        test_support::name_holding("inner", char_vector(U"goose"));
        make_space(u"q");
        in_space(u"#.sp.q");
        pocket* sp = as_pocket(sn_value(explorer_node_at(u"#.sp")));
        test_support::name_holding("back", add_ref(sp), NC_NAMESPACE);
        in_space(u"#");
        found.clear();
        entered = 0;
        r.look_in = U"";
        r.name_pattern = U"";
        r.text_pattern = U"";
        r.owner_pattern = U"";
        r.extra_pattern = U"";
        r.modified_from = r.modified_before = -1;
        r.classes = MASK_ALL;
        r.hit = on_hit;
        r.progress = on_progress;
        workspace_search_stop = 0;
    }
    void TearDown() override { in_space(u"#"); }
    std::vector<std::u16string> run() {
        found.clear();
        search_clear_visited();
        EXPECT_EQ(workspace_search(&r), 0);
        search_clear_visited();
        std::vector<std::u16string> v = found;
        std::sort(v.begin(), v.end());
        return v;
    }
};

using names = std::vector<std::u16string>;

TEST_F(WorkspaceSearch, NamePatternsMatchWholeNames) {
    struct row {
        const char32_t* pattern;
        names want;
    } rows[] = {
        {U"a", {u"a"}},
        {U"a.*", {u"a", u"ab"}},
        {U"A", {u"a"}},
        {U"inn.*", {u"inner"}},
        {U"zz", {}},
    };
    r.flags = WSS_IGNORE_CASE;
    for (const row& c : rows) {
        r.name_pattern = c.pattern;
        EXPECT_EQ(run(), c.want) << std::u32string(c.pattern).size();
    }
    r.flags = 0;
    r.name_pattern = U"A";
    EXPECT_EQ(run(), names{});
}

TEST_F(WorkspaceSearch, EmptyNameFindsEveryObjectOfTheClassesOnce) {
    // #.sp is reached from # and again through #.sp.q.back: its names are
    // listed once, though the progress routine is asked for every entry
    names all = run();
    EXPECT_EQ(all, (names{u"a", u"ab", u"back", u"f", u"inner", u"nv", u"q", u"sp"}));
    EXPECT_EQ(entered, 4);   // #, sp, q and sp again through back
    r.classes = MASK_FNS_OPS;
    EXPECT_EQ(run(), names{u"f"});
    r.classes = MASK_SPACES;
    EXPECT_EQ(run(), (names{u"back", u"q", u"sp"}));
}

TEST_F(WorkspaceSearch, DatesRestrictToFunctionsAndOperators) {
    r.modified_from = 0;
    r.modified_before = INT64_MAX;
    EXPECT_EQ(run(), names{u"f"});
    r.modified_before = 1;
    EXPECT_EQ(run(), names{});
}

TEST_F(WorkspaceSearch, ContentSearchesValuesAndFunctionText) {
    r.text_pattern = U"needle";
    EXPECT_EQ(run(), names{u"nv"});   // the third item, a matrix
    r.text_pattern = U"goose";
    EXPECT_EQ(run(), (names{u"f", u"inner"}));
    // names only: variables never match; a function using the name does
    r.flags = WSS_NAMES_ONLY;
    EXPECT_EQ(run(), names{u"f"});
    r.flags = WSS_REGEX | WSS_NAMES_ONLY;
    r.text_pattern = U"goo.*";
    EXPECT_EQ(run(), names{u"f"});
    r.flags = WSS_WHOLE_WORD;
    r.text_pattern = U"hell";
    EXPECT_EQ(run(), names{});
}

TEST_F(WorkspaceSearch, LookInChoosesTheStartAndTheSessionNamespace) {
    r.look_in = U"#.sp";
    EXPECT_EQ(run(), (names{u"back", u"inner", u"q"}));
    r.look_in = U"#.nothere";
    search_clear_visited();
    EXPECT_EQ(workspace_search(&r), WSS_NO_PATH);
    if (pocket* se = session_namespace()) {
        set_current_space(as_word(se));
        test_support::name_holding("insession", real_scalar(3));
        in_space(u"#");
        r.name_pattern = U"insession";
        r.flags = WSS_SESSION_TOO;
        r.look_in = U"#";
        EXPECT_EQ(run(), names{u"insession"});
        r.look_in = U"#.sp";
        EXPECT_EQ(run(), names{});
        r.look_in = U"#";
        r.flags = 0;
        EXPECT_EQ(run(), names{});
    }
}

TEST_F(WorkspaceSearch, SizesAreSixtyFourBitAndExchangedWhenReversed) {
    search_request s{};
    struct row {
        int64_t low, high, size;
        bool want;
    } rows[] = {
        {0, 0, 5, true},                                  // no criterion
        {0, 3LL << 31, int64_t(5) << 31, false},          // beyond 2 GB still a bound
        {int64_t(4) << 31, int64_t(6) << 31, int64_t(5) << 31, true},
        {100, 10, 50, true},                              // reversed
        {10, 100, 101, false},
    };
    for (const row& c : rows) {
        s.min_size = c.low;
        s.max_size = c.high;
        EXPECT_EQ(search_size_match(&s, c.size), c.want) << c.low << " " << c.high;
    }
    r.min_size = 0;
    r.max_size = 1;
    EXPECT_EQ(run(), names{});   // nothing is that small
}

TEST_F(WorkspaceSearch, BadPatternsComeBackAsCodesBeforeSearching) {
    r.text_pattern = U"\\(ab";
    r.flags = WSS_REGEX;
    found.clear();
    EXPECT_EQ(workspace_search(&r), 42);   // \\( \\) imbalance
    EXPECT_TRUE(found.empty());
    int32_t buffer[WSS_PATTERN_WORDS];
    EXPECT_EQ(search_pattern_compile(U"ab", buffer, false, true, true), 0);
}

// The GUI filter: a namespace that is a Form is found by its class's flag or
// by its type name; a plain namespace never is.
TEST_F(WorkspaceSearch, GuiFilterReadsTheObjectsClassAndTypeName) {
    find_objects_gui_install();
    gui_table_check();
    make_space(u"frm");
    pocket* ns = explorer_space_at(u"#.frm");
    ASSERT_NE(ns, nullptr);
    int n = gui_new_record(GC_FORM, 1, nullptr);
    ASSERT_GT(n, 1);
    gui_link_space(explorer_space_at(u"#.frm"), n);
    uint8_t flags[WSS_GUI_CLASSES] = {};
    r.gui_classes = flags;
    struct row {
        int chosen;                 // the class flagged, -1 none
        const char32_t* extra;
        const char32_t* text;
        names want;
    } rows[] = {
        {GC_FORM, U"", U"", {u"frm"}},
        {GC_BUTTON, U"", U"", {}},
        {-1, U"Form", U"", {u"frm"}},           // the type name alone
        {-1, U"Butt.*", U"", {}},
        {GC_FORM, U"", U"needle", {}},          // a namespace's content never matches
        {-1, U"form", U"needle", {u"frm"}},     // the type name wins over the content
    };
    for (const row& c : rows) {
        for (uint8_t& f : flags) f = 0;
        if (c.chosen >= 0) flags[c.chosen] = 1;
        r.flags = WSS_GUI_FILTER;
        r.extra_pattern = c.extra;
        r.text_pattern = c.text;
        EXPECT_EQ(run(), c.want) << int(&c - rows);
    }
    char32_t type[64];
    EXPECT_EQ(std::u32string(type, search_gui_type_name_hook(explorer_space_at(u"#.frm"), type, 64)), U"Form");
    EXPECT_EQ(search_gui_class_hook(explorer_space_at(u"#.sp")), -1);
    search_gui_class_hook = nullptr;
    search_gui_type_name_hook = nullptr;
}

// A scripted namespace whose script holds the text is a hit itself, named
// from its parent; its names are searched as well.
TEST_F(WorkspaceSearch, ScriptsAreSearchedAndTheirNamespaceIsTheHit) {
    in_space(u"#.sp");
    make_space(u"scripted");
    in_space(u"#");
    temps_node hold;
    temps_push(&hold, add_ref(explorer_space_at(u"#.sp.scripted")));
    pocket* src = test_support::nest({test_support::nest({test_support::chars(U":Namespace scripted"),
                                                          test_support::chars(U"  marker←'haystack'"),
                                                          test_support::chars(U":EndNamespace"),
                                                          test_support::chars(U"⍝ straw past the end")}),
                                      test_support::int_scalar(0), test_support::int_scalar(3)});
    class_info_store(&hold.pocket, CI_SOURCE, as_word(src));
    test_support::release(src);
    temps_pop(&hold);
    release_word(hold.pocket);
    r.text_pattern = U"haystack";
    EXPECT_EQ(run(), names{u"scripted"});
    r.text_pattern = U"EndNamespace";
    EXPECT_EQ(run(), names{u"scripted"});
    // a line past the script's count is not its text
    r.text_pattern = U"straw";
    EXPECT_EQ(run(), names{});
    // the hit is reported from the parent
    std::vector<std::u16string> where;
    r.text_pattern = U"haystack";
    r.hit = [](pocket* node, void* user) {
        static_cast<std::vector<std::u16string>*>(user)->push_back(std::u16string(sn_name(node)));
        uint64_t n = space_path_length(current_space());
        std::u16string path(size_t(n), u' ');
        write_space_path(current_space(), path.data() + n);
        static_cast<std::vector<std::u16string>*>(user)->push_back(path);
    };
    r.user = &where;
    search_clear_visited();
    EXPECT_EQ(workspace_search(&r), 0);
    EXPECT_EQ(where, (std::vector<std::u16string>{u"scripted", u"#.sp"}));
}

// A tree a class level links to a namespace is searched after its own,
// its names reported in that namespace.
TEST_F(WorkspaceSearch, MemberTreesOfTheClassLevelsAreSearched) {
    make_space(u"obj");
    make_space(u"cls");
    in_space(u"#.cls");
    test_support::name_holding("member", char_vector(U"m"));
    in_space(u"#");
    temps_node hs, hc;
    temps_push(&hs, add_ref(explorer_space_at(u"#.obj")));
    temps_push(&hc, add_ref(explorer_space_at(u"#.cls")));
    EXPECT_EQ(class_member_tree(as_pocket(hs.pocket), 0), nullptr);
    oo_make_level(&hs.pocket, &hc.pocket);
    // the level made takes the namespace's own tree: nothing further
    EXPECT_EQ(class_member_tree(as_pocket(hs.pocket), 0), nullptr);
    pocket* level = oo_first_level(as_pocket(hs.pocket));
    ASSERT_NE(level, nullptr);
    store_counted(&pword(level, LV_TREE), pword(as_pocket(hc.pocket), NS_TREE));
    EXPECT_EQ(class_member_tree(as_pocket(hs.pocket), 0), as_pocket(pword(as_pocket(hc.pocket), NS_TREE)));
    EXPECT_EQ(class_member_tree(as_pocket(hs.pocket), 1), nullptr);
    temps_pop(&hc);
    release_word(hc.pocket);
    temps_pop(&hs);
    release_word(hs.pocket);
    r.look_in = U"#.obj";
    EXPECT_EQ(run(), names{u"member"});
}

TEST_F(WorkspaceSearch, StopFlagEndsTheTests) {
    workspace_search_stop = 1;
    EXPECT_EQ(run(), names{});
    workspace_search_stop = 0;
}

}  // namespace

}  // namespace workspace_search_test
